#include "lookup/name_check.h"

#include <cstdio>

#include "lookup/query_stages.h"
#include "net/page_fetch.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

// The code point of the well-formed UTF-8 sequence at `text[at]` and its length; nothing for
// a byte that begins none (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::pair<char32_t, std::size_t>> NextCodePoint(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return std::make_pair(char32_t{lead}, std::size_t{1});
  std::size_t length = 0;
  char32_t least = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, least = 0x80, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return std::make_pair(cp, length);
}

std::string CodePointName(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

}  // namespace

std::string NameProblem::English() const {
  switch (fault) {
    case NameFault::kEmpty: return "an empty or blank name";
    case NameFault::kNotUtf8: return "not UTF-8 (byte " + std::to_string(byte) + ")";
    case NameFault::kNoGbk: return CodePointName(codePoint) + " " + character + " has no GBK form";
    case NameFault::kTooLong:
      return "too long: its address would be longer than the " + std::to_string(kLongestRequestTarget) +
             " bytes a request may have";
  }
  return {};
}

Text NameProblem::ChineseLine() const {
  switch (fault) {
    case NameFault::kEmpty: return Utf8ToAnsi("请输入召唤师名称！");
    case NameFault::kNotUtf8: return Utf8ToAnsi("召唤师名称不是有效的文字！");
    case NameFault::kNoGbk: return Utf8ToAnsi("召唤师名称含有无法查询的字符 " + CodePointName(codePoint) + "！");
    case NameFault::kTooLong: return Utf8ToAnsi("召唤师名称太长，无法查询！");
  }
  return {};
}

Text NameProblem::Chinese() const { return ConcatText("\r\n\r\n    ", ChineseLine()); }

std::optional<NameProblem> CheckName(std::string_view name, const Site& site, const Text& serverEntry) {
  if (name.find_first_not_of(" \t") == std::string_view::npos) return NameProblem{.fault = NameFault::kEmpty};
  for (std::size_t at = 0; at < name.size();) {
    const auto next = NextCodePoint(name, at);
    if (!next || next->first == 0) return NameProblem{.fault = NameFault::kNotUtf8, .byte = at + 1};
    const std::string_view character = name.substr(at, next->second);
    if (next->second > 1 && AnsiToUtf8(Utf8ToAnsi(character)) != character) {
      return NameProblem{NameFault::kNoGbk, 0, next->first, std::string(character)};
    }
    at += next->second;
  }
  // The origin has no path: what follows it is the request target.
  const Text address = DetailPageAddress(site, Utf8ToAnsi(name), serverEntry);
  if (address.size() - site.statsOrigin.size() > kLongestRequestTarget) return NameProblem{.fault = NameFault::kTooLong};
  return std::nullopt;
}

}  // namespace brenvik
