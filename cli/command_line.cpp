#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "lookup/form_names.h"
#include "text/codepage.h"

namespace brenvik::cli {
namespace {

std::optional<long> WholeNumber(const std::string& text) {
  long n = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, n);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return n;
}

// Seconds as a whole or decimal number above 0, at most a day, in milliseconds (at least 1).
std::optional<std::chrono::milliseconds> Seconds(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
  if (error != std::errc() || stop != end || text.empty() || !(seconds > 0) || seconds > 86400) return std::nullopt;
  return std::chrono::milliseconds(std::max(1L, std::lround(seconds * 1000)));
}

bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The code point of the UTF-8 sequence at `text[at]` and its length; nothing for a byte that
// does not begin a well-formed sequence (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> NextCodePoint(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return std::make_pair(char32_t{lead}, std::size_t{1});
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return std::make_pair(cp, length);
}

}  // namespace

NameList ReadNames(const std::vector<std::string>& given, std::istream& input) {
  NameList list;
  bool read = false;
  for (const std::string& name : given) {
    if (name != "-") {
      list.names.push_back(name);
      continue;
    }
    if (read) {
      list.error = "standard input (-) given twice";
      return list;
    }
    read = true;
    std::string line;
    while (std::getline(input, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!Blank(line)) list.names.push_back(line);
    }
  }
  if (list.names.empty()) list.error = "no NAME on standard input";
  for (std::size_t i = 0; list.error.empty() && i < list.names.size(); ++i) {
    if (auto problem = NameProblem(list.names[i])) {
      list.error = "name " + std::to_string(i + 1) + " (\"" + list.names[i] + "\"): " + *problem;
    }
  }
  if (!list.error.empty()) list.names.clear();
  return list;
}

std::optional<std::string> NameProblem(std::string_view name) {
  if (Blank(name)) return "an empty name";
  for (std::size_t at = 0; at < name.size();) {
    const auto next = NextCodePoint(name, at);
    if (!next) return "not UTF-8 (byte " + std::to_string(at + 1) + ")";
    if (next->first == 0) return "a zero byte in the name";
    const std::string_view character = name.substr(at, next->second);
    if (next->second > 1 && AnsiToUtf8(Utf8ToAnsi(character)) != character) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(next->first));
      return std::string(code) + " " + std::string(character) + " has no GBK form";
    }
    at += next->second;
  }
  return std::nullopt;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  LookupOptions options;
  std::vector<std::string> names;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      names.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string option = argument.substr(0, equals);
    std::optional<std::string> attached;
    if (equals != std::string::npos) attached = argument.substr(equals + 1);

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
      if (attached) {
        *target = *attached;
      } else if (i + 1 < arguments.size()) {
        *target = arguments[++i];
      } else {
        parsed.error = "missing value after " + option;
        return parsed;
      }
      if (jobs) {
        const std::optional<long> n = WholeNumber(*jobs);
        if (!n || *n < 1 || *n > static_cast<long>(kMostJobs)) {
          parsed.error = "--jobs takes a whole number from 1 to " + std::to_string(kMostJobs) + ", not \"" + *jobs + "\"";
          return parsed;
        }
        options.jobs = static_cast<std::size_t>(*n);
      }
      if (timeout) {
        const std::optional<std::chrono::milliseconds> limit = Seconds(*timeout);
        if (!limit) {
          parsed.error = "--timeout takes a number of seconds above 0, such as 10 or 2.5, not \"" + *timeout + "\"";
          return parsed;
        }
        options.timeout = limit;
      }
      continue;
    }

    bool* flag = nullptr;
    if (option == "-h" || option == "--help") {
      flag = &options.help;
    } else if (option == "-v" || option == "--version") {
      flag = &options.version;
    } else if (option == "--json") {
      flag = &options.json;
    } else if (option == "--demo") {
      flag = &options.demo;
    }
    if (flag == nullptr) {
      parsed.error = "unknown option " + option;
      return parsed;
    }
    if (attached) {
      parsed.error = option + " takes no value";
      return parsed;
    }
    *flag = true;
  }

  if (!options.help && !options.version) {
    if (names.empty()) {
      parsed.error = "no NAME given";
      return parsed;
    }
    options.names = std::move(names);
    if (options.demo && (options.origins.statsOrigin || options.origins.imageOrigin)) {
      parsed.error = "--demo runs the sample site itself: it takes no --stats-origin or --image-origin";
      return parsed;
    }
  }
  parsed.options = std::move(options);
  return parsed;
}

std::optional<int> FindServer(std::string_view entryOrShortName) {
  for (std::size_t i = 0; i < names::kServerEntries.size(); ++i) {
    const std::string_view entry = names::kServerEntries[i];
    if (entryOrShortName == entry || entryOrShortName == names::ServerShortName(entry)) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string HelpText() {
  std::string text =
      "Usage: brenvik-lookup [options] NAME...\n"
      "Looks players up on the game's statistics site the way the brenvik window does, and\n"
      "writes what the window shows: one labelled line per thing, or one JSON object.\n"
      "NAME and ENTRY are read as UTF-8; the output is UTF-8. A NAME of - reads the names\n"
      "from standard input, one a line (blank lines are skipped).\n"
      "\n"
      "With several names, the players are looked up side by side and their reports come in\n"
      "the order of the names, each as soon as it and those before it are done: as text, each\n"
      "begins with a line naming the player and the server, and a blank line comes between\n"
      "two; as JSON, one object a line (JSON Lines). Every name is checked before anything is\n"
      "sent.\n"
      "\n"
      "Options:\n"
      "  -h, --help            Show this help.\n"
      "  -v, --version         Show the program's version.\n"
      "  --server <ENTRY>      The server: an entry of the list below, e.g. 祖安(电信二),\n"
      "                        or its short name, e.g. 电信二. Default: the first entry.\n"
      "  --json                Write one JSON object a player instead of text.\n"
      "  --jobs <N>            Look up at most N players at a time, 1 to 16. Default: 4.\n"
      "  --timeout <SECONDS>   Give up a player whose lookup (page and pictures) takes\n"
      "                        longer; it counts as a page that could not be downloaded.\n"
      "  --stats-origin <URL>  The statistics site's origin (detail pages).\n"
      "  --image-origin <URL>  The image server's origin (the promotional picture).\n"
      "  --demo                Run the bundled sample site inside the program, on a free\n"
      "                        loopback port, and look the players up there (青石过客R2,\n"
      "                        疾风之影 and 新来的小兵).\n"
      "\n"
      "Each origin is http:// or https://, a host and an optional port, e.g.\n"
      "http://stats.example:8080.\n"
      "\n"
    "Servers:\n";
  // Four a line, joined by a comma and one space (help2man reads two spaces as a column).
  for (std::size_t i = 0; i < names::kServerEntries.size(); ++i) {
    text += (i % 4 == 0 ? "  " : " ") + std::string(names::kServerEntries[i]);
    const bool last = i + 1 == names::kServerEntries.size();
    text += last ? "\n" : i % 4 == 3 ? ",\n" : ",";
  }
  text +=
      "\n"
      "Environment:\n"
      "  BRENVIK_STATS_ORIGIN  The statistics site's origin when --stats-origin is not given.\n"
      "  BRENVIK_IMAGE_ORIGIN  The image server's origin when --image-origin is not given.\n"
      "With neither option nor variable, the sample site on http://127.0.0.1:" +
      std::to_string(kSampleSitePort) +
      ".\n"
      "\n"
      "Exit status:\n"
      "  0  every player was found\n"
      "  1  a player was not found, and every page was downloaded\n"
      "  2  bad usage: an unknown option or server, a bad origin, no NAME or a bad one\n"
      "     (nothing is sent)\n"
      "  3  a detail page could not be downloaded (no answer, an empty one, or over\n"
      "     --timeout)\n";
  return text;
}

}  // namespace brenvik::cli
