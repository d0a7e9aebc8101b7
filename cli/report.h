// What brenvik-lookup writes after a query: the window's captions as labelled lines, or one
// JSON object built from the same pieces the window's captions are made of. UTF-8.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/lookup_form.h"
#include "cli/lookup_many.h"
#include "lookup/query_stages.h"

namespace brenvik::cli {

// One line per thing the window shows, in this order: the status line, the profile (level,
// likes and combat power; the most-played heroes) or the not-found message, the combat-power
// title, the statistics of the three modes, and the five game lines or the no-data message.
// Captions the query did not write are left out; the empty lines of a caption too.
[[nodiscard]] std::string TextReport(const LookupForm& form, const QueryResult& result);

// {"name", "server", "address", "found", "status", "profile", "statistics", "games",
//  "gamesNote"}: "profile" is null when the player was not found; "statistics" is there when
// the window writes the statistics; "games" holds a {"iconUrl", "result"} object for each
// game whose icon cell the page has, "result" null where the window writes no line;
// "gamesNote" is there when the icon check fails (the window's no-data message).
[[nodiscard]] nlohmann::ordered_json JsonReport(const QueryRequest& request, const QueryResult& result);

// What one player's lookup writes on standard output and standard error.
struct WrittenReport {
  std::string out;
  std::string err;
};

// The reports of a run, one player after another in the order they are handed in, and the
// exit status they add up to. With one player, what a single lookup always wrote: the text
// report or one indented object, and for a page that did not arrive the report all the same
// and a line on standard error. With several, each text report begins with a line naming the
// player and the server, a blank line between two, and each JSON object takes one line. A
// player whose page did not arrive (or whose lookup timed out; with one player too) gets one
// line on standard error with the reason the download gives ("connection refused", "timed
// out" ...), {"name", "server", "address", "error"} as JSON and,
// with several, its heading and the reason as text.
class ReportWriter {
 public:
  ReportWriter(bool json, bool several) : json_(json), several_(several) {}

  // `form` after ShowQuery (untouched when the lookup timed out).
  [[nodiscard]] WrittenReport Write(const LookupForm& form, const QueryRequest& request, const LookupOutcome& outcome);
  // 0 every player found, 1 one not found and no page failed, 3 a page failed.
  [[nodiscard]] int ExitCode() const;

 private:
  bool json_;
  bool several_;
  bool first_ = true;
  bool notFound_ = false;
  bool failed_ = false;
};

}  // namespace brenvik::cli
