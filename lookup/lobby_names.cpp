#include "lookup/lobby_names.h"

#include <array>
#include <unordered_set>


namespace brenvik {
namespace {

constexpr std::array<std::string_view, 6> kBlanks = {" ", "\t", "\u3000", "\u00A0", "\u200B", "\uFEFF"};
constexpr std::array<std::string_view, 5> kSeparators = {"，", ",", "、", ";", "；"};
constexpr std::array<std::string_view, 4> kNotices = {"加入了队伍聊天", "进入了房间", "加入了房间", "joined the lobby"};
constexpr std::array<std::string_view, 4> kNoticeEnds = {"。", ".", "!", "！"};
constexpr std::array<std::string_view, 2> kColons = {":", "："};
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kBrackets = {{{"[", "]"}, {"【", "】"}}};

// The length of the first of `choices` that `text` begins with; 0 for none. (UTF-8 is
// self-synchronising: a character found at a character boundary is that character.)
template <std::size_t N>
std::size_t StartsWithOne(std::string_view text, const std::array<std::string_view, N>& choices) {
  if (text.empty()) return 0;
  for (std::string_view choice : choices) {
    // The first byte alone rules out almost every position of a long line.
    if (choice[0] == text[0] && text.starts_with(choice)) return choice.size();
  }
  return 0;
}

std::string_view TrimBlanks(std::string_view text) {
  while (const std::size_t n = StartsWithOne(text, kBlanks)) text.remove_prefix(n);
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view blank : kBlanks) {
      if (text.ends_with(blank)) {
        text.remove_suffix(blank.size());
        trimmed = true;
      }
    }
  }
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a number of `minDigits` to 2 digits not above `max` at `text[at]`, moving `at` past it.
bool ReadClockField(std::string_view text, std::size_t& at, std::size_t minDigits, int max) {
  std::size_t digits = 0;
  int value = 0;
  while (digits < 2 && at + digits < text.size() && IsDigit(text[at + digits])) {
    value = value * 10 + (text[at + digits] - '0');
    ++digits;
  }
  if (digits < minDigits || value > max) return false;
  at += digits;
  return true;
}

// The length of a clock time at the start of `text` (H:MM or HH:MM, seconds optional); 0 for none.
std::size_t ClockLength(std::string_view text) {
  std::size_t at = 0;
  if (!ReadClockField(text, at, 1, 23)) return 0;
  for (int field = 0; field < 2; ++field) {
    const std::size_t colon = StartsWithOne(text.substr(at), kColons);
    std::size_t after = at + colon;
    if (colon == 0 || !ReadClockField(text, after, 2, 59)) {
      if (field == 0) return 0;
      break;
    }
    at = after;
  }
  // A third digit would make it no clock ("21:035").
  return at < text.size() && IsDigit(text[at]) ? 0 : at;
}

// `line` (trimmed) without its leading time stamp.
std::string_view WithoutStamp(std::string_view line) {
  for (const auto& [open, close] : kBrackets) {
    if (!line.starts_with(open)) continue;
    const std::size_t clock = ClockLength(line.substr(open.size()));
    if (clock > 0 && line.substr(open.size() + clock).starts_with(close)) {
      return line.substr(open.size() + clock + close.size());
    }
  }
  const std::size_t clock = ClockLength(line);
  if (clock == 0) return line;
  const std::string_view rest = line.substr(clock);
  return rest.empty() || StartsWithOne(rest, kBlanks) > 0 ? rest : line;
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  const std::string_view tail = text.substr(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(tail[i]) != lower(end[i])) return false;
  }
  return true;
}

// `piece` (trimmed) without a trailing join notice.
std::string_view WithoutNotice(std::string_view piece) {
  std::string_view body = piece;
  for (std::string_view end : kNoticeEnds) {
    if (body.ends_with(end)) {
      body.remove_suffix(end.size());
      break;
    }
  }
  for (std::string_view notice : kNotices) {
    if (EndsWithIgnoringAsciiCase(body, notice)) return body.substr(0, body.size() - notice.size());
  }
  return piece;
}

// Calls `take` with each name of `line`, in order.
template <typename Take>
void ScanLine(std::string_view line, Take&& take) {
  line = TrimBlanks(WithoutStamp(TrimBlanks(line)));
  std::size_t start = 0;
  for (std::size_t at = 0; at <= line.size();) {
    const std::size_t separator = at < line.size() ? StartsWithOne(line.substr(at), kSeparators) : 1;
    if (separator == 0) {
      ++at;
      continue;
    }
    const std::string_view name = TrimBlanks(WithoutNotice(TrimBlanks(line.substr(start, at - start))));
    if (!name.empty()) take(name);
    at += separator;
    start = at;
  }
}

}  // namespace

LobbyNames ExtractLobbyNames(std::string_view pasted) {
  LobbyNames out;
  std::unordered_set<std::string_view> seen;
  const auto take = [&](std::string_view name) {
    if (!seen.insert(name).second) return;
    if (out.names.size() < kMaxLobbyNames) {
      out.names.emplace_back(name);
    } else {
      ++out.leftOut;
    }
  };
  while (!pasted.empty()) {
    std::size_t end = 0;
    while (end < pasted.size() && pasted[end] != '\n' && pasted[end] != '\r') ++end;
    ScanLine(pasted.substr(0, end), take);
    if (end == pasted.size()) break;
    pasted.remove_prefix(pasted.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
  }
  return out;
}

CheckedLobbyNames ReadLobbyNames(std::string_view pasted, const Site& site, const Text& serverEntry) {
  LobbyNames extracted = ExtractLobbyNames(pasted);
  CheckedLobbyNames out;
  out.leftOut = extracted.leftOut;
  for (std::string& name : extracted.names) {
    std::optional<NameProblem> problem = CheckName(name, site, serverEntry);
    out.names.push_back({std::move(name), std::move(problem)});
  }
  return out;
}

}  // namespace brenvik
