/*
 * Turns a finished query into the program's output: labelled caption lines for text, a JSON
 * object, or the standard-error failure line, with GBK values converted to UTF-8. TextReport reads
 * the form's captions after the query has been shown, while JsonReport rebuilds the same facts
 * from the page values and the result. ReportWriter::Write picks text, JSON or the one-line record
 * for each player and accumulates the failed and not-found flags that ExitCode turns into the
 * status. Write is meant to be called once per player in order, because first_ decides where the
 * blank separator lines go.
 */
#include "cli/report.h"

#include <algorithm>
#include <vector>

#include "cli/messages.h"
#include "lookup/form_names.h"
#include "lookup/record_line.h"
#include "lookup/texts.h"
#include "text/codepage.h"
#include "text/utf8.h"

namespace brenvik::cli {
namespace {

std::string Utf8(const Text& gbk) { return AnsiToUtf8(gbk); }

// The lines of a caption (CR LF between them, as the window writes them) without the empty ones.
std::vector<std::string> Lines(const Text& caption) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The `<=` lets a last line without a newline through. For "a\r\nb": start 0 finds end 1 and
  // gives "a" after the CR is dropped; start 2 takes "b" up to the size 3; start 4 ends the loop.
  // An empty caption or a trailing newline yields only an empty line, which is dropped.
  while (start <= caption.size()) {
    std::size_t end = caption.find('\n', start);
    if (end == Text::npos) end = caption.size();
    std::string line = caption.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The heading is repeated before every line of a caption with several lines, and a caption the
// query did not write gives no heading either.
void AddCaption(std::string& out, const LookupForm& form, std::string_view label, std::string_view heading = {}) {
  const std::optional<Text> caption = form.Caption(label);
  if (!caption) return;
  for (const std::string& line : Lines(Utf8(*caption))) {
    out += heading;
    out += EscapeControls(line);
    out += '\n';
  }
}

// Why a page could not be downloaded: in English the download's own words ("timed out after
// 15 s", "HTTP 503"), in another language the window's (连接超时, 网站返回错误 503).
std::string Reason(const FetchResult& download) {
  return CurrentLanguage().English() ? EscapeControls(download.reason) : Utf8(FailureWords(download));
}

}  // namespace

std::string TextReport(const LookupForm& form, const QueryResult& result) {
  std::string out;
  AddCaption(out, form, names::kStatusLabel, Tr("Status: "));
  AddCaption(out, form, names::kProfileLabel);
  AddCaption(out, form, names::kTitleLabel, Tr("Title: "));
  AddCaption(out, form, names::kStatisticsLabel);
  // A found page whose games are not trusted and whose first icon repeats writes only the first
  // result caption, under "Recent games: ", instead of five numbered lines.
  if (result.page.Found() && !GamesTrusted(result) && result.firstIconAgain) {
    AddCaption(out, form, names::kResultLabels[0], Tr("Recent games: "));
    return out;
  }
  for (std::size_t game = 0; game < names::kResultLabels.size(); ++game) {
    // Games are numbered from 1 for the reader, so index 0 is labelled "Game 1: ".
    AddCaption(out, form, names::kResultLabels[game], Tr("Game {1}: ", {std::to_string(game + 1)}));
  }
  return out;
}

void EscapeControlBytes(PageValues& page) {
  const auto escape = [](Text& value) {
    // The `c >= 0` test keeps bytes above 0x7F out where char is signed, so GBK's multi-byte
    // characters pass untouched. A value with no control byte returns at once and is not copied.
    if (std::none_of(value.begin(), value.end(), [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7F; })) {
      return;
    }
    Text out;
    for (const char c : value) {
      if ((c >= 0 && c < 0x20 && c != '\t') || c == 0x7F) {
        // Each control byte is escaped on its own, so a CR becomes "\x0D" and can no longer end a
        // line of the report.
        out += EscapeControls(std::string_view(&c, 1));
      } else {
        out += c;
      }
    }
    value = std::move(out);
  };
  for (Text* value : {&page.avatarUrl, &page.level, &page.likes, &page.combatPower, &page.powerTitle}) escape(*value);
  for (Text& value : page.heroNames) escape(value);
  for (Text& value : page.cells) escape(value);
}

nlohmann::ordered_json JsonReport(const QueryRequest& request, const QueryResult& result) {
  using nlohmann::ordered_json;
  const PageValues& page = result.page;
  ordered_json out;
  out["name"] = Utf8(request.playerName);
  out["server"] = Utf8(request.serverEntry);
  out["address"] = Utf8(request.address);
  // A failed download gets the request's three fields and the reason in English whatever the
  // language, and no "found" key.
  if (result.pageDownload.Failed()) {
    out["error"] = result.pageDownload.reason;
    return out;
  }
  out["found"] = page.Found();
  out["status"] = Utf8(StatusText(result.avatar, result.promo));
  // A player who was not found gets a null profile, an empty games array and no statistics key.
  if (!page.Found()) {
    out["profile"] = nullptr;
    out["games"] = ordered_json::array();
    return out;
  }

  ordered_json heroes = ordered_json::array();
  for (const Text& hero : page.heroNames) heroes.push_back(Utf8(hero));
  out["profile"] = {{"avatarUrl", Utf8(page.avatarUrl)}, {"level", Utf8(page.level)},
                    {"likes", Utf8(page.likes)},         {"combatPower", Utf8(page.combatPower)},
                    {"powerTitle", Utf8(page.powerTitle)}, {"heroes", heroes}};

  // The "statistics" key appears only when Statistics can read the mode table from the cells.
  if (const auto modes = Statistics(page.cells)) {
    ordered_json statistics = ordered_json::array();
    for (const ModeStatistics& m : *modes) {
      statistics.push_back({{"mode", Utf8(m.mode)},
                            {"games", Utf8(m.games)},
                            {"winRate", Utf8(m.winRate)},
                            {"wins", Utf8(m.wins)},
                            {"losses", Utf8(m.losses)},
                            {"time", Utf8(m.time)}});
    }
    out["statistics"] = statistics;
  }

  const bool trusted = GamesTrusted(result);
  ordered_json games = ordered_json::array();
  // At most five games, stopping at the first game without an icon cell, so the array always holds
  // games 1 to k. Untrusted games keep their icon but get a null result.
  for (int game = 1; game <= 5; ++game) {
    const std::optional<Text> icon = GameIconAddress(page.cells, game);
    if (!icon) break;
    const std::optional<Text> line = trusted ? GameLine(page.cells, game) : std::nullopt;
    games.push_back({{"iconUrl", Utf8(*icon)}, {"result", line ? ordered_json(Utf8(*line)) : ordered_json()}});
  }
  out["games"] = games;
  if (result.firstIconAgain && !trusted) out["gamesNote"] = Utf8(Messages().noData);
  return out;
}

std::string FailureLine(const QueryResult& result) {
  std::string line = Tr("no page from the statistics site {1}: {2}", {result.statsOrigin, Reason(result.pageDownload)});
  // The configuration hint is appended only when the origin came from the default rather than from
  // any setting.
  if (result.statsOriginDefault) {
    line += Tr(" (no site is configured: try --demo, or set --stats-origin, BRENVIK_STATS_ORIGIN or stats-origin in the "
               "configuration file)");
  }
  return line;
}

WrittenReport ReportWriter::Write(const LookupForm& form, const QueryRequest& request, const QueryResult& result) {
  const bool failed = result.pageDownload.Failed();
  // Both flags are sticky across players, so one failure anywhere in the run sets the exit status.
  failed_ = failed_ || failed;
  // A failed download does not count as not found; the page's Found is only meaningful after a
  // successful download.
  notFound_ = notFound_ || (!failed && !result.page.Found());

  const std::string player =
      several_ ? Tr("{1} ({2}): ", {Utf8(request.playerName), Utf8(request.serverEntry)}) : std::string();
  WrittenReport report;
  // The failure line goes to standard error in every report kind, including the one-line record.
  if (failed) report.err = "brenvik-lookup: " + player + FailureLine(result) + "\n";
  if (kind_ == ReportKind::kLine) {
    report.out = Utf8(RecordLine(request, result)) + "\n";
  } else if (kind_ == ReportKind::kJson) {
    // With several players the object is dumped without indentation (-1) so that it takes one
    // line; otherwise it is indented by two. The replace handler substitutes invalid UTF-8 instead
    // of throwing.
    report.out = JsonReport(request, result).dump(several_ ? -1 : 2, ' ', false,
                                                  nlohmann::json::error_handler_t::replace) +
                 "\n";
  } else {
    if (several_) {
      // Every player heading except the first is preceded by a blank line.
      report.out = first_ ? "" : "\n";
      report.out += EscapeControls(Tr("Player: {1}  Server: {2}", {Utf8(request.playerName), Utf8(request.serverEntry)})) + "\n";
    }
    if (!failed) {
      report.out += TextReport(form, result);
    } else if (several_) {
      report.out += Tr("Failed: {1}", {Reason(result.pageDownload)}) + "\n";
    }
  }
  first_ = false;
  return report;
}

// Failure outranks not found: one player failed and another not found gives 3.
int ReportWriter::ExitCode() const { return failed_ ? 3 : notFound_ ? 1 : 0; }
}  // namespace brenvik::cli
