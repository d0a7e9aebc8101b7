/*
 * Turns pasted lobby names and lookup results into the team view's rows and keeps the rows of one
 * query. Begin reads the names and makes a refused or querying row for each one, and returns the
 * requests tagged with the current generation. SetResult swaps a querying row for ResultRow's row,
 * but only while that generation is current. Retry sends a failed row's stored request again. Each
 * cell keeps the text converted with AnsiToUtf8, plus a parsed number for number columns;
 * SortsBefore uses it to order row indexes, and Copy writes the chosen rows as tab-separated
 * lines.
 */
#include "lookup/team_rows.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "lookup/lobby_names.h"
#include "lookup/texts.h"
#include "text/codepage.h"

namespace brenvik::team {
namespace {

// Column's values run from 0 in table order, so the cast indexes Row::cells directly.
std::size_t Index(Column column) { return static_cast<std::size_t>(column); }

// A value as a number column shows it: digits with at most one ".", spaces around it and a
// final "%" allowed. Example: " 52.3%" gives 52.3; "", "-" and "1:02" give none.
std::optional<double> Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.ends_with('%')) text.remove_suffix(1);
  double value = 0;
  double scale = 0;  // 0 before the point, then the place of the next digit
  bool digits = false;
  for (const char c : text) {
    // Only the first point is taken, and any later one fails the value. Example: "52.3" builds 52,
    // then adds 3 × 0.1, so "1.2.3" gives none and "5." gives 5.
    if (c == '.' && scale == 0) {
      scale = 0.1;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10;
      }
    } else {
      return std::nullopt;
    }
  }
  // A "%" or "." alone has no digit, so it gives none rather than 0.
  if (!digits) return std::nullopt;
  return value;
}

// The number `text` begins with, without a final point. The main window's win rate is the
// first four bytes of its cell: for a rate of three characters ("0.0%") they end in the byte
// the page's decoding made of "%</", for one of six ("100.0%") in the point. The view shows
// the rate alone: "0.0", "100".
std::string LeadingNumber(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
  // A lone "." becomes empty, and FillFound then leaves that cell without "%" and without a
  // number.
  if (n > 0 && text[n - 1] == '.') --n;
  return std::string(text.substr(0, n));
}

Cell TextCell(std::string text) { return Cell{.text = std::move(text), .number = std::nullopt}; }
Cell NumberCell(std::string text) {
  std::optional<double> number = Number(text);
  return Cell{.text = std::move(text), .number = number};
}

std::string ShownName(const std::string& name) {
  if (name.size() <= kLongestShownName) return name;
  std::size_t cut = kLongestShownName;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return name.substr(0, cut) + "…";
}

Row StateRow(std::string name, RowState state, std::string_view reason = {}) {
  Row row;
  row.cells[Index(Column::kName)] = TextCell(ShownName(name));
  row.name = std::move(name);
  row.state = state;
  const StateLook& look = Look(state);
  // The reason follows the state's text, as in 查询失败： plus FailureWords. Querying, found and
  // not-found rows pass none.
  row.cells[Index(Column::kState)] = Cell{.text = std::string(look.text).append(reason), .colour = look.colour, .number = std::nullopt};
  return row;
}

Mark MarkOf(const std::string& word) {
  // Compares UTF-8 prefixes, so any other word, an empty one included, counts as kOther.
  if (word.starts_with("胜")) return Mark::kWin;
  if (word.starts_with("负") || word.starts_with("失败")) return Mark::kLoss;
  return Mark::kOther;
}

void FillRecent(Row& row, const QueryResult& result) {
  Cell& cell = row.cells[Index(Column::kRecent)];
  // Untrusted games leave recent empty and the cell without a number, so the row sorts after every
  // row that has marks.
  if (result.firstIconAgain && !GamesTrusted(result)) {
    cell.text = AnsiToUtf8(Messages().noData);
    return;
  }
  int wins = 0;
  // Stops at the first game that has no result word, so recent holds 0 to 5 marks.
  for (int game = 1; game <= 5; ++game) {
    const std::optional<Text> word = GameResultWord(result.page.cells, game);
    if (!word) break;
    const Mark mark = MarkOf(AnsiToUtf8(*word));
    row.recent.push_back(mark);
    cell.text += mark == Mark::kWin ? kWinMark : mark == Mark::kLoss ? kLossMark : kOtherMark;
    wins += mark == Mark::kWin;
  }
  // Example: 胜负胜 gives 2. With no marks the cell gets no number, which is not the same as 0 wins.
  if (!row.recent.empty()) cell.number = wins;
}

void FillFound(Row& row, const PageValues& page) {
  row.cells[Index(Column::kLevel)] = NumberCell(AnsiToUtf8(page.level));
  row.cells[Index(Column::kCombatPower)] = NumberCell(AnsiToUtf8(page.combatPower));
  row.cells[Index(Column::kPowerTitle)] = TextCell(AnsiToUtf8(page.powerTitle));
  if (const auto modes = Statistics(page.cells)) {
    constexpr Column kGames[] = {Column::kGames1, Column::kGames2, Column::kGames3};
    constexpr Column kRates[] = {Column::kWinRate1, Column::kWinRate2, Column::kWinRate3};
    // Mode m fills the m-th games and rate columns; each array holds three columns, one per mode.
    for (std::size_t m = 0; m < modes->size(); ++m) {
      const ModeStatistics& mode = (*modes)[m];
      row.cells[Index(kGames[m])] = NumberCell(AnsiToUtf8(TrimBoth(mode.games)));
      const std::string rate = LeadingNumber(AnsiToUtf8(mode.winRate));
      // An empty rate stays empty, so the cell gets no "%" and no number. Otherwise "52.3" becomes
      // "52.3%", which Number reads back as 52.3.
      row.cells[Index(kRates[m])] = NumberCell(rate.empty() ? rate : rate + "%");
    }
  }
  std::string heroes;
  // Joins at most the first kHeroesShown names with 、.
  for (std::size_t i = 0; i < page.heroNames.size() && i < kHeroesShown; ++i) {
    if (i > 0) heroes += "、";
    heroes += AnsiToUtf8(page.heroNames[i]);
  }
  row.cells[Index(Column::kHeroes)] = TextCell(std::move(heroes));
}

}  // namespace

Row QueryingRow(std::string name) { return StateRow(std::move(name), RowState::kQuerying); }

Row RefusedRow(std::string name, const NameProblem& problem) {
  return StateRow(std::move(name), RowState::kNameRefused, AnsiToUtf8(problem.ChineseLine()));
}

Row ResultRow(std::string name, const QueryResult& result) {
  // A failed download is checked before the page's content, so only a page that was had and found
  // gets values.
  if (result.pageDownload.Failed()) {
    return StateRow(std::move(name), RowState::kFailed, AnsiToUtf8(FailureWords(result.pageDownload)));
  }
  if (!result.page.Found()) return StateRow(std::move(name), RowState::kNotFound);
  Row row = StateRow(std::move(name), RowState::kFound);
  FillFound(row, result.page);
  FillRecent(row, result);
  return row;
}

bool SortsBefore(const Row& a, const Row& b, Column column, bool ascending) {
  const Cell& x = a.At(column);
  const Cell& y = b.At(column);
  if (kColumns[Index(column)].sortAs == SortAs::kNumber) {
    // A cell without a number sorts after one with a number in either direction. Two cells without
    // one are false both ways, so the stable sort keeps their order.
    if (!x.number || !y.number) return x.number && !y.number;
    return ascending ? *x.number < *y.number : *y.number < *x.number;
  }
  // Empty text behaves like a missing number: it sorts last and ties with other empty text.
  if (x.text.empty() || y.text.empty()) return !x.text.empty() && y.text.empty();
  const Text gx = Utf8ToAnsi(x.text);
  const Text gy = Utf8ToAnsi(y.text);
  // As unsigned bytes: GBK's two-byte characters after ASCII.
  const auto less = [](const Text& p, const Text& q) {
    return std::lexicographical_compare(p.begin(), p.end(), q.begin(), q.end(), [](char c, char d) {
      return static_cast<unsigned char>(c) < static_cast<unsigned char>(d);
    });
  };
  return ascending ? less(gx, gy) : less(gy, gx);
}

std::vector<TeamRequest> TeamTable::Begin(std::string_view pasted, const Site& site, const Text& serverEntry) {
  // After the bump, SetResult rejects results tagged by an earlier Begin.
  ++generation_;
  rows_.clear();
  requests_.clear();
  const CheckedLobbyNames names = ReadLobbyNames(pasted, site, serverEntry);
  leftOut_ = names.leftOut;
  std::vector<TeamRequest> out;
  for (const CheckedLobbyName& name : names.names) {
    if (name.problem) {
      rows_.push_back(RefusedRow(name.name, *name.problem));
      // An empty request keeps requests_ aligned with rows_ by index, so Retry can look it up by
      // row.
      requests_.emplace_back();
      continue;
    }
    QueryRequest request{.playerName = Utf8ToAnsi(name.name), .serverEntry = serverEntry, .address = {}};
    request.address = DetailPageAddress(site, request.playerName, serverEntry);
    // rows_.size() before the push is the index of the row added next.
    out.push_back({generation_, rows_.size(), request});
    rows_.push_back(QueryingRow(name.name));
    requests_.emplace_back(std::move(request));
  }
  return out;
}

bool TeamTable::SetResult(std::uint64_t generation, std::size_t row, const QueryResult& result) {
  // The state check drops a second or late result for a row that already has one.
  if (generation != generation_ || row >= rows_.size() || rows_[row].state != RowState::kQuerying) return false;
  rows_[row] = ResultRow(std::move(rows_[row].name), result);
  return true;
}

std::optional<TeamRequest> TeamTable::Retry(std::size_t row) {
  // CanRetry holds only for kFailed rows; refused rows have no stored request anyway.
  if (row >= rows_.size() || !rows_[row].CanRetry() || !requests_[row]) return std::nullopt;
  rows_[row] = QueryingRow(std::move(rows_[row].name));
  return TeamRequest{generation_, row, *requests_[row]};
}

std::string TeamTable::Notice() const {
  if (leftOut_ == 0) return {};
  return std::string(kNoticePieces[0]) + std::to_string(leftOut_) + std::string(kNoticePieces[1]) +
         std::to_string(kMaxLobbyNames) + std::string(kNoticePieces[2]);
}

std::vector<std::size_t> TeamTable::Sorted(std::optional<Column> column, bool ascending) const {
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // With no column, the order is the names' order 0..n-1.
  if (!column) return order;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return SortsBefore(rows_[a], rows_[b], *column, ascending);
  });
  return order;
}

std::string TeamTable::Copy(const std::vector<std::size_t>& rows, std::string_view lineEnd) const {
  std::string out;
  for (const std::size_t index : rows) {
    // An index past the rows is skipped, and nothing is written for it.
    if (index >= rows_.size()) continue;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (c > 0) out += '\t';
      // Turning tabs and line breaks into spaces keeps each row on one line with exactly
      // kColumnCount fields.
      for (const char ch : rows_[index].cells[c].text) out += ch == '\t' || ch == '\r' || ch == '\n' ? ' ' : ch;
    }
    out += lineEnd;
  }
  return out;
}

}  // namespace brenvik::team
