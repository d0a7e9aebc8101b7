// The team view's rows, made in the core from the lookup's results so that both windows show
// the same thing (lookup/team_view.h describes the view). A row's cells are UTF-8, each with
// its colour and, for a column sorted as a number, its value; the values are the pieces the
// main window's captions and brenvik-lookup's report are made of (lookup/texts.h).
//
// The row functions are pure and run on any thread. TeamTable belongs to one thread, the
// GUI thread of the view that shows it: a worker hands its results there, and the view writes
// the row SetResult changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/name_check.h"
#include "lookup/query_stages.h"
#include "lookup/site.h"
#include "lookup/team_view.h"

namespace brenvik::team {

// A name longer than this many bytes is shown cut, with "…" (the row keeps it whole).
inline constexpr std::size_t kLongestShownName = 96;
// The most-played heroes shown, the first of the page's list.
inline constexpr std::size_t kHeroesShown = 3;

enum class Mark { kWin, kLoss, kOther };

struct Cell {
  std::string text;  // UTF-8, as shown
  std::uint32_t colour = layout::kBlack;
  std::optional<double> number;  // what a SortAs::kNumber column sorts by
};

struct Row {
  std::string name;  // UTF-8 as it came out of the pasted text: what the main window is given
  RowState state = RowState::kQuerying;
  std::array<Cell, kColumnCount> cells;
  // Column::kRecent's marks, newest first, each shown in its colour (kWinColour, kLossColour,
  // black); empty when the page lists no game or its games are not trusted.
  std::vector<Mark> recent;

  [[nodiscard]] const Cell& At(Column column) const { return cells[static_cast<std::size_t>(column)]; }
  [[nodiscard]] bool CanRetry() const { return state == RowState::kFailed; }
};

// A row whose page is being downloaded: its name and the state 查询中….
[[nodiscard]] Row QueryingRow(std::string name);
// A row of a name that may not be sent: its name and 无法查询： with the name check's reason.
[[nodiscard]] Row RefusedRow(std::string name, const NameProblem& problem);
// The row of a finished lookup, with or without its pictures (PageOnlyResult): found, the
// values of the page; not found, 查无此人; a page that could not be had, 查询失败： and the
// reason in a few words (FailureWords). When the query did download the first game's icon
// twice and the two differ, the results are not trusted and kRecent shows the main window's
// no-data message instead of marks.
[[nodiscard]] Row ResultRow(std::string name, const QueryResult& result);

// Whether `a` comes before `b` in the table sorted by `column` in that direction: a number
// column by value, a text column by the GBK bytes of its text. A cell without a value (no
// number, no text) comes after every cell with one, in either direction. False both ways for
// equal cells, so that a stable sort keeps the text's order among them.
[[nodiscard]] bool SortsBefore(const Row& a, const Row& b, Column column, bool ascending);

// A download the table asks for: the row it fills, and the query it belongs to.
struct TeamRequest {
  std::uint64_t generation = 0;
  std::size_t row = 0;
  QueryRequest request;
};

// The rows of the view's current query, one per name, in the order of the pasted text.
class TeamTable {
 public:
  // Replaces the rows with those of the names in `pasted` (lookup/lobby_names.h), checked for
  // `serverEntry` (GBK) of `site`: a name that may not be sent gets its refused row, every
  // other a querying row and a request, in row order. Results of the query replaced are
  // ignored from now on.
  [[nodiscard]] std::vector<TeamRequest> Begin(std::string_view pasted, const Site& site, const Text& serverEntry);
  // Fills the row of a request with its result; false, and nothing changes, for a request of
  // a replaced query or a row that waits for nothing.
  bool SetResult(std::uint64_t generation, std::size_t row, const QueryResult& result);
  // A failed row back to querying, and its request; nothing for a row that may not be retried.
  [[nodiscard]] std::optional<TeamRequest> Retry(std::size_t row);

  [[nodiscard]] const std::vector<Row>& Rows() const { return rows_; }
  [[nodiscard]] std::uint64_t Generation() const { return generation_; }
  // How many further names the text held; Notice() says so ("" when none).
  [[nodiscard]] std::size_t LeftOut() const { return leftOut_; }
  [[nodiscard]] std::string Notice() const;
  // The row indexes in the order of the table sorted by `column` (a stable SortsBefore); by
  // none, the order of the names.
  [[nodiscard]] std::vector<std::size_t> Sorted(std::optional<Column> column, bool ascending) const;
  // The rows `rows` (indexes, in that order) as tab-separated text: every column's text, a
  // tab or line break inside one made a space, each row ended by `lineEnd`.
  [[nodiscard]] std::string Copy(const std::vector<std::size_t>& rows, std::string_view lineEnd = "\n") const;

 private:
  std::vector<Row> rows_;
  std::vector<std::optional<QueryRequest>> requests_;  // per row; none for a refused name
  std::uint64_t generation_ = 0;
  std::size_t leftOut_ = 0;
};

}  // namespace brenvik::team
