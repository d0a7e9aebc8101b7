// What brenvik-lookup writes after a query: the window's captions as labelled lines, or one
// JSON object built from the same pieces the window's captions are made of. UTF-8. The labels
// and the messages are in the language cli/messages.h has chosen; the captions, the JSON and
// the one-line record are the same in every language.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/command_line.h"
#include "cli/lookup_form.h"
#include "lookup/query_stages.h"

namespace brenvik::cli {

// One line per thing the window shows, in this order: the status line, the profile (level,
// likes and combat power; the most-played heroes) or the not-found message, the combat-power
// title, the statistics of the three modes, and the five game lines or the no-data message.
// Captions the query did not write are left out; the empty lines of a caption too. Every
// control character but the tab is shown escaped (EscapeControls).
[[nodiscard]] std::string TextReport(const LookupForm& form, const QueryResult& result);

// The page's values with their control bytes but the tab written as escapes ("\x0D"), before
// the captions are made of them for a text report: so that a value cannot break its line or
// forge another (a line of the report is a line of a caption). GBK: the second byte of a
// character is never below 0x40, so every byte below 0x20 is one of its own.
void EscapeControlBytes(PageValues& page);

// {"name", "server", "address", "found", "status", "profile", "statistics", "games",
//  "gamesNote"}: "profile" is null when the player was not found; "statistics" is there when
// the window writes the statistics; "games" holds a {"iconUrl", "result"} object for each
// game whose icon cell the page has, "result" null where the window writes no line;
// "gamesNote" is there when the icon check fails (the window's no-data message).
// A page that could not be downloaded gives {"name", "server", "address", "error"}, the error
// in a few English words.
[[nodiscard]] nlohmann::ordered_json JsonReport(const QueryRequest& request, const QueryResult& result);

// The one line for standard error when the page could not be downloaded: the reason, the
// statistics site's origin and, when nothing configured it, how to.
// Example: "no page from the statistics site http://stats.example: HTTP 503", in Chinese
// "无法从战绩网站 http://stats.example 下载页面：网站返回错误 503" (the window's words for the reason).
[[nodiscard]] std::string FailureLine(const QueryResult& result);

// What one player's lookup writes on standard output and standard error.
struct WrittenReport {
  std::string out;
  std::string err;
};

// The reports of a run, one player after another in the order they are handed in, and the
// exit status they add up to. With one player: the text report or one indented object, and
// for a page that could not be downloaded nothing on standard output in text, the failure
// object as JSON and the FailureLine on standard error. With several: each text report
// begins with a line naming the player and the server, a blank line between two, and each
// JSON object takes one line; a page that could not be downloaded gives its heading and the
// reason as text (escaped as the text report is), the failure object as JSON, and the FailureLine after the player's name and
// server on standard error.
class ReportWriter {
 public:
  ReportWriter(bool json, bool several) : ReportWriter(json ? ReportKind::kJson : ReportKind::kText, several) {}
  // kLine: one line a player on standard output, the record (lookup/record_line.h), which
  // says so for a player not found or a page that failed; standard error as for text.
  ReportWriter(ReportKind kind, bool several) : kind_(kind), several_(several) {}

  // `form` after ShowQuery.
  [[nodiscard]] WrittenReport Write(const LookupForm& form, const QueryRequest& request, const QueryResult& result);
  // 0 every player found, 1 one not found and no page failed, 3 a page failed.
  [[nodiscard]] int ExitCode() const;

 private:
  ReportKind kind_;
  bool several_;
  bool first_ = true;
  bool notFound_ = false;
  bool failed_ = false;
};

}  // namespace brenvik::cli
