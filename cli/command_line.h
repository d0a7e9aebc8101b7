// brenvik-lookup's command line:
//   brenvik-lookup [--server ENTRY] [--json | --line] [--jobs N] [--timeout SECONDS]
//                  [--stats-origin URL] [--image-origin URL] [--demo] NAME... | - | --lobby
// plus --help and --version. A value follows its option as the next argument or after "=";
// "--" ends the options, so that a NAME may begin with "-". A NAME of "-" stands for the
// names on standard input, one a line; --lobby reads standard input as text pasted from the
// game's lobby or chat and takes the names out of it (lookup/lobby_names.h), in place of NAME.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/config_file.h"
#include "lookup/site.h"

namespace brenvik::cli {

struct LookupOptions {
  bool help = false;
  bool version = false;
  bool json = false;
  bool line = false;  // --line: the one-line record (lookup/record_line.h) a player
  bool demo = false;
  bool lobby = false;  // --lobby: the names from the lobby text on standard input
  OriginOptions origins;
  std::optional<std::string> server;  // --server, UTF-8
  std::size_t jobs = 4;               // --jobs: players looked up at once
  std::optional<std::chrono::milliseconds> timeout;  // --timeout: each player's whole lookup
  std::vector<std::string> names;     // NAME..., UTF-8 as given; "-" reads standard input
};

inline constexpr std::size_t kMostJobs = 16;

// What a player's report is: labelled lines, a JSON object, or the one-line record.
enum class ReportKind { kText, kJson, kLine };
[[nodiscard]] constexpr ReportKind KindOf(const LookupOptions& options) {
  return options.json ? ReportKind::kJson : options.line ? ReportKind::kLine : ReportKind::kText;
}

// The options, or a one-line message on what is wrong with the arguments.
struct ParsedCommandLine {
  std::optional<LookupOptions> options;
  std::string error;
};

// `arguments` without the program's name.
[[nodiscard]] ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The index in the server list of an entry ("祖安(电信二)") or of the entry with that short
// name ("电信二"), both UTF-8; nothing for any other text.
[[nodiscard]] std::optional<int> FindServer(std::string_view entryOrShortName);

// The --help text for the platform whose configuration file is at `place`: the file's place,
// how the command line and the input are read.
[[nodiscard]] std::string HelpText(ConfigPlace place = kThisPlatformConfig);

}  // namespace brenvik::cli
