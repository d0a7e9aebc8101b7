// brenvik-lookup: the window's query from a terminal or a script, on the Qt-free core.
// See HelpText() in cli/command_line.cpp for the options and the exit status.
#include <algorithm>
#include <chrono>
#include <optional>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/input_lines.h"
#include "cli/lookup_form.h"
#include "cli/messages.h"
#include "cli/report.h"
#include "lookup/config_file.h"
#include "lookup/downloads.h"
#include "lookup/form_names.h"
#include "lookup/lobby_names.h"
#include "lookup/lookup_many.h"
#include "lookup/name_check.h"
#include "lookup/query_stages.h"
#include "text/codepage.h"
#include "text/utf8.h"
#include "demo/sample_site.h"

#ifndef BRENVIK_VERSION
#error "BRENVIK_VERSION is set by the build"
#endif

namespace {

using namespace brenvik;
using cli::InputLines;

constexpr int kBadUsage = 2;
constexpr int kNoPage = 3;
constexpr int kOutputFailed = 4;

// A bad name's message quotes at most this many of its characters.
constexpr std::size_t kNameQuoted = 40;

// Set once a write or flush of standard output fails (a full disk, a closed pipe): the
// program then ends with kOutputFailed whatever it found.
int outputError = 0;

void Say(std::FILE* to, const std::string& text) {
  errno = 0;
  if (!cli::WriteText(to, text) && to == stdout && outputError == 0) outputError = errno != 0 ? errno : EIO;
}

// `text` with its control characters and the bytes that are not UTF-8 escaped
// (EscapeControls) but its line feeds: whatever part of a message came from a page, a file or
// an argument cannot drive the terminal.
std::string Safe(std::string_view text) {
  std::string out;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out += EscapeControls(text.substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

int Fail(int code, const std::string& message) {
  Say(stderr, Safe("brenvik-lookup: " + message) + "\n");
  return code;
}

// A name's problem in the user's language.
std::string Problem(const NameProblem& problem) {
  switch (problem.fault) {
    case NameFault::kEmpty: return cli::Tr("an empty or blank name");
    case NameFault::kNotUtf8: return cli::Tr("not UTF-8 (byte {1})", {std::to_string(problem.byte)});
    case NameFault::kNoGbk:
      return cli::Tr("{1} {2} has no GBK form", {CodePointName(problem.codePoint), problem.character});
    case NameFault::kTooLong:
      return cli::Tr("too long: its address would be longer than the {1} bytes a request may have",
                     {std::to_string(kLongestRequestTarget)});
    case NameFault::kControl: return cli::Tr("a control character, {1}", {CodePointName(problem.codePoint)});
  }
  return {};
}

std::string TooLong() { return Problem(NameProblem{.fault = NameFault::kTooLong}); }

std::string ReadFailed(const std::string& reason) {
  return cli::Tr("standard input could not be read: {1}", {reason});
}

// The names in their order: those given before "-", the lines of standard input, those given
// after it. The given names and the lines read ahead before the run are checked by the
// caller; a line read later is checked as it is pulled, and a bad one, a line too long or a
// read error ends the run (the cancel flag is set; Error() says why).
class NameSource final : public RequestSource {
 public:
  NameSource(std::deque<std::string> checked, InputLines* input, std::deque<std::string> after, std::size_t place,
             const Site& site, int server, std::atomic<bool>& cancel)
      : checked_(std::move(checked)),
        input_(input),
        after_(std::move(after)),
        place_(place),
        site_(site),
        server_(server),
        serverEntry_(Utf8ToAnsi(names::kServerEntries[static_cast<std::size_t>(server)])),
        cancel_(cancel) {}

  Pulled Next(std::chrono::milliseconds wait) override {
    if (!error_.empty()) return {};
    // A reader that has gone (| head -1) ends the run before the next write would tell.
    if (cli::OutputReaderGone()) {
      outputError = EPIPE;
      cancel_.store(true);
      return {};
    }
    if (checked_.empty() && input_ != nullptr) {
      const std::optional<InputLines::Item> item = input_->Next(wait);
      if (!item) return {State::kNotYet, {}};
      switch (item->kind) {
        case InputLines::Item::Kind::kLine:
          ++place_;
          if (const std::optional<NameProblem> problem = CheckName(item->text, site_, serverEntry_)) {
            return Stop(BadName(place_, item->text, Problem(*problem)));
          }
          checked_.push_back(item->text);
          break;
        case InputLines::Item::Kind::kTooLong: return Stop(BadName(place_ + 1, item->text, TooLong()));
        case InputLines::Item::Kind::kFailed: return Stop(ReadFailed(item->text));
        case InputLines::Item::Kind::kEnded:
          input_ = nullptr;
          checked_ = std::move(after_);
          break;
      }
    }
    if (checked_.empty()) return {};
    cli::LookupForm form(Utf8ToAnsi(checked_.front()), server_);
    checked_.pop_front();
    Pulled pulled{State::kRequest, BeginQuery(form, site_)};
    unreported_.push_back(pulled.request);
    ++pulled_;
    return pulled;
  }

  // The oldest request pulled and not yet reported: the one the next outcome is of.
  QueryRequest TakeOldest() {
    QueryRequest oldest = std::move(unreported_.front());
    unreported_.pop_front();
    return oldest;
  }

  [[nodiscard]] const std::string& Error() const { return error_; }
  [[nodiscard]] std::size_t Count() const { return pulled_; }

  // "bad NAME 3 \"...\": problem"; without the place for a single name.
  static std::string BadName(std::size_t place, std::string_view name, const std::string& problem) {
    const std::string quoted = QuotedValue(name, kNameQuoted);
    return place > 0 ? cli::Tr("bad NAME {1} {2}: {3}", {std::to_string(place), quoted, problem})
                     : cli::Tr("bad NAME {1}: {2}", {quoted, problem});
  }

 private:
  RequestSource::Pulled Stop(std::string error) {
    error_ = std::move(error);
    cancel_.store(true);
    return {};
  }

  std::deque<std::string> checked_;
  InputLines* input_;
  std::deque<std::string> after_;
  std::size_t place_;  // the place among all names of the last line read
  const Site& site_;
  int server_;
  Text serverEntry_;
  std::atomic<bool>& cancel_;
  std::deque<QueryRequest> unreported_;
  std::size_t pulled_ = 0;
  std::string error_;
};

// The lobby text on standard input is held whole, up to this much; its lines up to this long.
constexpr std::size_t kLongestLobbyText = 1024 * 1024;
constexpr std::size_t kLongestLobbyLine = 64 * 1024;

// --lobby: the names in the lobby text on standard input (read as "-" reads it: UTF-8 or
// UTF-16 with a byte-order mark), at most kMaxLobbyNames; how many more it held is said on
// standard error. An input that cannot be read or is too long is a message and kBadUsage.
std::optional<int> ReadLobby(std::deque<std::string>& names) {
  cli::InputLines input(cli::ReadStandardInput, kLongestLobbyLine);
  std::string text;
  for (;;) {
    const std::optional<cli::InputLines::Item> item = input.Next(std::chrono::hours(1));
    if (!item) continue;
    if (item->kind == cli::InputLines::Item::Kind::kEnded) break;
    if (item->kind == cli::InputLines::Item::Kind::kFailed) {
      return Fail(kBadUsage, ReadFailed(item->text));
    }
    if (item->kind == cli::InputLines::Item::Kind::kTooLong || text.size() + item->text.size() >= kLongestLobbyText) {
      return Fail(kBadUsage, cli::Tr("the lobby text on standard input is over {1} KiB or has a line over {2} KiB",
                                     {std::to_string(kLongestLobbyText / 1024), std::to_string(kLongestLobbyLine / 1024)}));
    }
    text += item->text;
    text += '\n';
  }
  LobbyNames lobby = ExtractLobbyNames(text);
  if (lobby.names.empty()) return Fail(kBadUsage, cli::Tr("no NAME in the lobby text on standard input"));
  if (lobby.leftOut > 0) {
    const std::string more = std::to_string(lobby.leftOut);
    const std::string first = std::to_string(kMaxLobbyNames);
    Say(stderr, "brenvik-lookup: " +
                    (lobby.leftOut > 1
                         ? cli::Tr("{1} more names in the lobby text left out: --lobby looks up the first {2}", {more, first})
                         : cli::Tr("{1} more name in the lobby text left out: --lobby looks up the first {2}", {more, first})) +
                    "\n");
  }
  for (std::string& name : lobby.names) names.push_back(std::move(name));
  return std::nullopt;
}

int Run(int argc, char** argv) {
  const cli::ParsedCommandLine parsed = cli::ParseCommandLine(cli::ProgramArguments(argc, argv));
  if (!parsed.options) return Fail(kBadUsage, cli::Tr("{1} (see brenvik-lookup --help)", {parsed.error}));
  const cli::LookupOptions& options = *parsed.options;
  if (options.help) {
    Say(stdout, cli::HelpText());
    return EXIT_SUCCESS;
  }
  if (options.version) {
    Say(stdout, "brenvik-lookup " BRENVIK_VERSION "\n");
    return EXIT_SUCCESS;
  }

  int server = 0;  // the list's first entry, as in the window
  if (options.server) {
    const std::optional<int> found = cli::FindServer(*options.server);
    if (!found) {
      std::string message = cli::Tr("unknown server {1}; the servers are (entry or short name):", {QuotedValue(*options.server)});
      for (std::string_view entry : names::kServerEntries) message += "\n  " + std::string(entry);
      return Fail(kBadUsage, message);
    }
    server = *found;
  }

  // The names given before "-" and after it.
  std::deque<std::string> before;
  std::deque<std::string> after;
  bool dash = false;
  for (const std::string& name : options.names) {
    if (name == "-") {
      if (dash) return Fail(kBadUsage, cli::Tr("standard input (-) given twice"));
      dash = true;
    } else {
      (dash ? after : before).push_back(name);
    }
  }
  if (options.lobby) {
    if (const std::optional<int> failed = ReadLobby(before)) return *failed;
  }
  const bool several = dash || before.size() + after.size() > 1;

  brenvik::demo::SampleSite demoSite;
  Site site;
  // The sample site: asked for by --demo, or by the configuration file's "demo = yes".
  SiteChoice choice;
  if (!options.demo) {
    choice = ChooseConfiguredSite(options.origins, ProcessEnvironment());
    if (!choice.site) return Fail(kBadUsage, choice.error);
  }
  if (options.demo || choice.demo) {
    if (!demoSite.Start()) return Fail(kNoPage, cli::Tr("the sample site could not start on 127.0.0.1"));
    site = SiteAt(demoSite.Origin(), demoSite.Origin());
  } else {
    site = *choice.site;
  }

  // The names given and the lines standard input holds ahead are checked before anything is
  // sent: one line for each bad one.
  const Text serverEntry = Utf8ToAnsi(names::kServerEntries[static_cast<std::size_t>(server)]);
  bool bad = false;
  std::size_t place = 0;
  const auto check = [&](const std::string& name) {
    ++place;
    if (const std::optional<NameProblem> problem = CheckName(name, site, serverEntry)) {
      Fail(kBadUsage, NameSource::BadName(several ? place : 0, name, Problem(*problem)));
      bad = true;
    }
  };
  for (const std::string& name : before) check(name);
  std::unique_ptr<cli::InputLines> input;
  std::deque<std::string> readAhead = std::move(before);
  bool inputEnded = !dash;
  if (dash) {
    input = std::make_unique<cli::InputLines>(cli::ReadStandardInput, kLongestName);
    for (cli::InputLines::Item& item : input->TakeReadAhead()) {
      switch (item.kind) {
        case cli::InputLines::Item::Kind::kLine:
          check(item.text);
          readAhead.push_back(std::move(item.text));
          break;
        case cli::InputLines::Item::Kind::kTooLong:
          Fail(kBadUsage, NameSource::BadName(place + 1, item.text, TooLong()));
          bad = true;
          break;
        case cli::InputLines::Item::Kind::kFailed:
          Fail(kBadUsage, ReadFailed(item.text));
          bad = true;
          break;
        case cli::InputLines::Item::Kind::kEnded: inputEnded = true; break;
      }
    }
  }
  const std::size_t readPlace = place;
  for (const std::string& name : after) check(name);
  if (bad) return kBadUsage;
  if (inputEnded && readAhead.empty() && after.empty()) return Fail(kBadUsage, cli::Tr("no NAME on standard input"));
  if (inputEnded) {
    input.reset();
    for (std::string& name : after) readAhead.push_back(std::move(name));
    after.clear();
  }

  // A failed write or a bad line read later stops everything at once.
  std::atomic<bool> stop{false};
  NameSource source(std::move(readAhead), input.get(), std::move(after), readPlace, site, server, stop);
  cli::ReportWriter writer(cli::KindOf(options), several);
  NetworkDownloads downloads(&stop);
  LookupMany(source, site, downloads, {.jobs = options.jobs, .timeout = options.timeout, .cancel = &stop},
             [&](std::size_t, LookupOutcome&& outcome) {
               const QueryRequest request = source.TakeOldest();
               cli::LookupForm form(request.playerName, server);
               (void)BeginQuery(form, site);
               if (!options.json) cli::EscapeControlBytes(outcome.result.page);
               ShowQuery(form, outcome.result);
               const cli::WrittenReport report = writer.Write(form, request, outcome.result);
               Say(stdout, report.out);
               if (outputError != 0) {
                 stop.store(true);
                 return;
               }
               if (!report.err.empty()) Say(stderr, Safe(report.err));
             });
  if (outputError != 0) return kOutputFailed;
  if (!source.Error().empty()) return Fail(kBadUsage, source.Error());
  if (source.Count() == 0) return Fail(kBadUsage, cli::Tr("no NAME on standard input"));
  return writer.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any other thread starts.
  brenvik::cli::SetLanguage(brenvik::cli::UserLanguage());
  // Before libcurl or the sample site open anything.
  if (brenvik::cli::OpenStandardStreams()) return Fail(kOutputFailed, brenvik::cli::Tr("standard output is closed"));
  const int code = Run(argc, argv);
  if (outputError == 0 && std::fflush(stdout) != 0) outputError = errno != 0 ? errno : EIO;
  // A closed pipe (a reader such as head that has had enough) ends the run without a word.
  if (outputError == EPIPE) return kOutputFailed;
  if (outputError != 0) {
    return Fail(kOutputFailed, brenvik::cli::Tr("standard output could not be written: {1}", {std::strerror(outputError)}));
  }
  return code;
}
