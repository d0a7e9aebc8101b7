/*
 * Turns the argument list into LookupOptions or a single translated error, finds a server entry by
 * its full or short name, and assembles the help text. ParseCommandLine reads each argument once.
 * Words become names. Value options take their value after "=" or from the next argument, and
 * flags take none. --jobs and --timeout are checked the moment they are read, and the first error
 * ends the parse with only `error` filled in. Checks that involve several options run after the
 * loop, and are skipped for --help and --version. HelpText joins Tr paragraphs and picks the
 * Windows or other wording from the ConfigPlace.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cli/messages.h"
#include "lookup/form_names.h"
#include "lookup/lobby_names.h"
#include "text/utf8.h"

namespace brenvik::cli {
namespace {

// Seconds uses this as its upper bound, and the --timeout error message prints it as a whole
// number.
constexpr double kLongestTimeout = 86400;  // a day

// Succeeds only when from_chars consumes the whole text. "12x" stops early and "" fails outright.
// A leading "+", spaces, or a value beyond long's range also give nullopt.
std::optional<long> WholeNumber(const std::string& text) {
  long n = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, n);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return n;
}

// Seconds as a whole or decimal number above 0, at most kLongestTimeout, in milliseconds (at least 1).
std::optional<std::chrono::milliseconds> Seconds(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  // The fixed format reads no exponent, so "1e3" stops after "1" and is rejected. Writing
  // !(seconds > 0) rather than seconds <= 0 also turns away a NaN.
  const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
  if (error != std::errc() || stop != end || text.empty() || !(seconds > 0) || seconds > kLongestTimeout) return std::nullopt;
  // Rounds to whole milliseconds, clamped to at least 1. For example, "2.5" gives 2500 ms, and
  // "0.0004" rounds to 0 and becomes 1 ms.
  return std::chrono::milliseconds(std::max(1L, std::lround(seconds * 1000)));
}

}  // namespace

// Arguments are read left to right, and a later value option or flag overrides an earlier one. The
// returned value holds either the options or an error, never both.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  LookupOptions options;
  std::vector<std::string> names;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is shorter than two characters, so it lands among the names, where the help text
    // gives it its meaning of reading standard input. After "--", even "-x" counts as a name.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      names.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Splits at the first "=": "--jobs=4" becomes the option "--jobs" with the value "4".
    // "--jobs=" attaches an empty value, which WholeNumber then rejects.
    const std::size_t equals = argument.find('=');
    const std::string option = argument.substr(0, equals);
    std::optional<std::string> attached;
    if (equals != std::string::npos) attached = argument.substr(equals + 1);

    // These are declared inside the loop, so they start empty for each argument. The checks below
    // therefore run only for the option just read.
    std::optional<std::string> jobs;
    std::optional<std::string> timeout;
    std::optional<std::string>* target = nullptr;
    if (option == "--jobs") {
      target = &jobs;
    } else if (option == "--timeout") {
      target = &timeout;
    } else if (option == "--server") {
      target = &options.server;
    } else if (option == "--stats-origin") {
      target = &options.origins.statsOrigin;
    } else if (option == "--image-origin") {
      target = &options.origins.imageOrigin;
    }
    if (target != nullptr) {
      // With no "=", the next argument is always taken as the value, even one starting with "-":
      // "--server --json" names the server "--json". Origins and the server are stored here as
      // text, without any check.
      if (attached) {
        *target = *attached;
      } else if (i + 1 < arguments.size()) {
        *target = arguments[++i];
      } else {
        parsed.error = Tr("missing value after {1}", {option});
        return parsed;
      }
      if (jobs) {
        const std::optional<long> n = WholeNumber(*jobs);
        // The range is 1 to kMostJobs inclusive. The text is quoted in the message so that an
        // empty or odd value stays visible.
        if (!n || *n < 1 || *n > static_cast<long>(kMostJobs)) {
          parsed.error = Tr("--jobs takes a whole number from 1 to {1}, not {2}", {std::to_string(kMostJobs), QuotedValue(*jobs)});
          return parsed;
        }
        options.jobs = static_cast<std::size_t>(*n);
      }
      if (timeout) {
        const std::optional<std::chrono::milliseconds> limit = Seconds(*timeout);
        if (!limit) {
          parsed.error = Tr("--timeout takes a number of seconds above 0 and at most {1} (a day), such as 10 or 2.5, "
                            "not {2}",
                            {std::to_string(static_cast<long>(kLongestTimeout)), QuotedValue(*timeout)});
          return parsed;
        }
        options.timeout = limit;
      }
      continue;
    }

    // Each of these options only switches a flag on, which is why an attached value is an error
    // here.
    bool* flag = nullptr;
    if (option == "-h" || option == "--help") {
      flag = &options.help;
    } else if (option == "-v" || option == "--version") {
      flag = &options.version;
    } else if (option == "--json") {
      flag = &options.json;
    } else if (option == "--line") {
      flag = &options.line;
    } else if (option == "--demo") {
      flag = &options.demo;
    } else if (option == "--lobby") {
      flag = &options.lobby;
    }
    if (flag == nullptr) {
      // Control characters in an unknown option are escaped before they go into the message.
      parsed.error = Tr("unknown option {1}", {EscapeControls(option)});
      return parsed;
    }
    if (attached) {
      parsed.error = Tr("{1} takes no value", {option});
      return parsed;
    }
    *flag = true;
  }

  // With --help or --version the names and option combinations go unchecked, so "--help" alone
  // parses without error, and any names given are dropped.
  if (!options.help && !options.version) {
    if (options.lobby && !names.empty()) {
      parsed.error = Tr("--lobby reads the names from standard input: it takes no NAME");
      return parsed;
    }
    // Without --lobby at least one NAME is required, and with it none is allowed.
    if (names.empty() && !options.lobby) {
      parsed.error = Tr("no NAME given");
      return parsed;
    }
    options.names = std::move(names);
    if (options.json && options.line) {
      parsed.error = Tr("--json and --line are two kinds of report: give one");
      return parsed;
    }
    // Only origins given on the command line count here. The environment and the configuration
    // file are not consulted at this point.
    if (options.demo && (options.origins.statsOrigin || options.origins.imageOrigin)) {
      parsed.error = Tr("--demo runs the sample site itself: it takes no --stats-origin or --image-origin");
      return parsed;
    }
  }
  parsed.options = std::move(options);
  return parsed;
}

// Returns the index of the first entry in kServerEntries that matches the text exactly or whose
// short name does, so the list's order settles ties. Returns nullopt when nothing matches.
std::optional<int> FindServer(std::string_view entryOrShortName) {
  for (std::size_t i = 0; i < names::kServerEntries.size(); ++i) {
    const std::string_view entry = names::kServerEntries[i];
    if (entryOrShortName == entry || entryOrShortName == names::ServerShortName(entry)) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Each paragraph goes through Tr so that it can be translated. Values are filled in through the
// numbered placeholders {1}, {2} and so on, from the list passed alongside.
std::string HelpText(ConfigPlace place) {
  const bool windows = place == ConfigPlace::kWindows;
  std::string text = Tr(
      "Usage: brenvik-lookup [options] NAME...\n"
      "  or:  brenvik-lookup [options] --lobby < LOBBY-TEXT\n"
      "Looks players up on the game's statistics site the way the brenvik window does, and\n"
      "writes what the window shows: one labelled line per thing, or one JSON object.\n");
  // Only how names, input and output are encoded differs by place. The two wordings of each
  // paragraph follow the same layout.
  text += windows ? Tr("NAME and ENTRY are read from the command line as UTF-16, whatever the code page.\n"
                       "In a console the output shows as the console's own text; to a file or a pipe, UTF-8.\n")
                  : Tr("NAME and ENTRY are read as UTF-8. Output to a file or a pipe is UTF-8.\n");
  text += windows ? Tr("A NAME of - reads the names from standard input, one a line (blank lines are\n"
                       "skipped), as they are needed: a run of any length holds only the players under way\n"
                       "and a few ahead. Standard input and the configuration file may be UTF-8, with or\n"
                       "without a byte-order mark, or UTF-16 with one; what is not UTF-8 is read in the system's\n"
                       "ANSI code page (GBK on a Chinese system).\n")
                  : Tr("A NAME of - reads the names from standard input, one a line (blank lines are\n"
                       "skipped), as they are needed: a run of any length holds only the players under way\n"
                       "and a few ahead. Standard input and the configuration file may be UTF-8, with or\n"
                       "without a byte-order mark, or UTF-16 with one.\n");
  text += Tr(
      "\n"
      "With several names, the players are looked up side by side and their reports come in\n"
      "the order of the names, each as soon as it and those before it are done: as text, each\n"
      "begins with a line naming the player and the server, and a blank line comes between\n"
      "two; as JSON, one object a line (JSON Lines), as for any names from standard input.\n"
      "Every name given, and those standard input holds when the run begins (up to 64), is\n"
      "checked before anything is sent; a bad line read later, a line longer than a name can\n"
      "be or an input that cannot be read stops the run there (exit status 2), and so does a\n"
      "failed write (4): no lookup starts after it, those under way are given up.\n");
  // Here {1} is kMostJobs, {2} the default job count taken from a default-built LookupOptions, and
  // {3} kMaxLobbyNames, so the help always matches the code.
  text += Tr(
      "\n"
      "Options:\n"
      "  -h, --help            Show this help.\n"
      "  -v, --version         Show the program's version.\n"
      "  --server <ENTRY>      The server: an entry of the list below, e.g. 祖安(电信二),\n"
      "                        or its short name, e.g. 电信二. Default: the first entry.\n"
      "  --json                Write one JSON object a player instead of text.\n"
      "  --line                Write one line a player, the record as the window copies it\n"
      "                        for a chat, e.g. 青石过客R2 艾欧尼亚(电信一) 30级 ...\n"
      "  --jobs <N>            Look up at most N players at a time, 1 to {1}. Default: {2}.\n"
      "  --timeout <SECONDS>   Give up a player whose lookup (page and pictures) takes\n"
      "                        longer; it counts as a page that could not be downloaded.\n"
      "  --stats-origin <URL>  The statistics site's origin (detail pages).\n"
      "  --image-origin <URL>  The image server's origin (the promotional picture).\n"
      "  --demo                Run the bundled sample site inside the program, on a free\n"
      "                        loopback port, and look the players up there: thirteen,\n"
      "                        among them 青石过客R2, 疾风之影 and 新来的小兵.\n"
      "  --lobby               Read standard input as text pasted from the game's lobby or\n"
      "                        chat and look up the names in it, in place of NAME: one a\n"
      "                        line or several separated by ， , 、 ; ；, time stamps such as\n"
      "                        [21:03] and notices such as 加入了队伍聊天 or \"joined the\n"
      "                        lobby\" dropped, each name once. The first {3} are looked up\n"
      "                        as if given as NAMEs; how many more there were is said on\n"
      "                        standard error.\n",
      {std::to_string(kMostJobs), std::to_string(LookupOptions{}.jobs), std::to_string(kMaxLobbyNames)});
  text += Tr(
      "\n"
      "Each origin is http:// or https://, a host and an optional port, e.g.\n"
      "http://stats.example:8080.\n");
  text += "\n" + Tr("Servers:\n");
  // Four a line, joined by a comma and one space (help2man reads two spaces as a column).
  for (std::size_t i = 0; i < names::kServerEntries.size(); ++i) {
    // Each line of four starts with two spaces, and later entries get one. With six entries the
    // output is "  e0, e1, e2, e3,\n  e4, e5\n": the fourth entry of a line ends with ",\n", the
    // last entry with "\n", and every other one with ",".
    text += (i % 4 == 0 ? "  " : " ") + std::string(names::kServerEntries[i]);
    const bool last = i + 1 == names::kServerEntries.size();
    text += last ? "\n" : i % 4 == 3 ? ",\n" : ",";
  }
  text += Tr(
      "\n"
      "Environment:\n"
      "  BRENVIK_STATS_ORIGIN  The statistics site's origin when --stats-origin is not given.\n"
      "  BRENVIK_IMAGE_ORIGIN  The image server's origin when --image-origin is not given.\n");
  text += windows ? Tr("  The language of the messages is the user's display language: Chinese or English.\n")
                  : Tr("  LC_ALL, LC_MESSAGES, LANG\n"
                       "                        The first one set chooses the language of the messages:\n"
                       "                        Chinese for zh_CN or any other zh locale, else English.\n");
  text += "\n" + Tr("Configuration file:\n");
  // The sample site's port goes into both wordings of the configuration paragraph, as {1}.
  const std::string port = std::to_string(kSampleSitePort);
  text += windows ? Tr("  %APPDATA%\\Brenvik\\brenvik.conf, read when neither option nor variable gives an\n"
                       "  origin; shared with the brenvik window. A regular file of at most 64 KiB:\n"
                       "  lines \"stats-origin = URL\" and \"image-origin = URL\", # comments and blank\n"
                       "  lines. With no option, variable or file, the sample site on\n"
                       "  http://127.0.0.1:{1} (try --demo).\n",
                       {port})
                  : Tr("  $XDG_CONFIG_HOME/brenvik/brenvik.conf (~/.config/brenvik/brenvik.conf when\n"
                       "  XDG_CONFIG_HOME is not set), read when neither option nor variable gives an\n"
                       "  origin; shared with the brenvik window. A regular file of at most 64 KiB:\n"
                       "  lines \"stats-origin = URL\" and \"image-origin = URL\", # comments and blank\n"
                       "  lines. With no option, variable or file, the sample site on\n"
                       "  http://127.0.0.1:{1} (try --demo).\n",
                       {port});
  // These are the codes the program exits with, listed in the order of the checks they describe.
  text += Tr(
      "\n"
      "Exit status:\n"
      "  0  every player was found\n"
      "  1  a player was not found, and every page was downloaded\n"
      "  2  bad usage: an unknown option or server, a bad origin, a bad configuration\n"
      "     file, no NAME or a bad one (nothing is sent), or standard input could not\n"
      "     be read\n"
      "  3  a detail page could not be downloaded: no answer, a broken or empty one, a\n"
      "     server error (status 500 or more), or over --timeout\n"
      "  4  standard output could not be written, or is closed\n");
  return text;
}

}  // namespace brenvik::cli
