// The optional configuration file: where it is, what it may say, and the site it gives
// together with the command line and the environment. The windows' settings dialog writes it
// (lookup/config_write.h); everything else only reads it.
//
//   # the statistics site of a mirror
//   stats-origin = http://stats.example:8080
//   image-origin = http://images.example
//   demo = no
//
// One setting a line, "name = value", spaces and tabs around either allowed; a line whose
// first non-blank character is "#" is a comment; blank lines are skipped; CR LF line ends and
// a UTF-8 byte-order mark are accepted. Each origin is one ParseOrigin accepts; demo is yes or no. Any other line,
// a setting given twice or a bad origin makes the whole file bad: nothing of it is used.
//
// Pure functions and one file read; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lookup/site.h"
#include "text/text.h"

namespace brenvik {

// The names of the settings.
inline constexpr std::string_view kStatsOriginSetting = "stats-origin";
inline constexpr std::string_view kImageOriginSetting = "image-origin";
// "yes" or "no": whether the programs run the sample site themselves and ask it, as --demo
// does, where no option or variable names the statistics site.
inline constexpr std::string_view kDemoSetting = "demo";

// Where the file is looked for. kXdg: $XDG_CONFIG_HOME/brenvik/brenvik.conf, or
// $HOME/.config/brenvik/brenvik.conf when XDG_CONFIG_HOME is not set, empty or not an
// absolute path. kWindows: %APPDATA%\Brenvik\brenvik.conf.
enum class ConfigPlace { kXdg, kWindows };
#ifdef _WIN32
inline constexpr ConfigPlace kThisPlatformConfig = ConfigPlace::kWindows;
#else
inline constexpr ConfigPlace kThisPlatformConfig = ConfigPlace::kXdg;
#endif

// The file's path on this kind of platform, or nothing when the environment gives no base
// directory (no HOME, no APPDATA).
[[nodiscard]] std::optional<std::string> DefaultConfigPath(const Environment& environment,
                                                           ConfigPlace place = kThisPlatformConfig);

// The settings (each a good origin, as written; one the file does not set is nothing), or a one-line message naming the file, the line and the problem:
//   "<path>, line 3: unknown setting \"stat-origin\" (the settings are stats-origin, image-origin and demo)"
struct ConfigRead {
  OriginOptions file;
  std::string error;
  bool demo = false;  // "demo = yes"
};

// `contents` read as the file at `path` (the path only names it in messages).
[[nodiscard]] ConfigRead ParseConfig(std::string_view contents, std::string_view path);
// The file at `path`, read as UTF-8 with or without a byte-order mark, UTF-16 with one, or on
// Windows, where it is not UTF-8, the ANSI code page (LocalTextToUtf8). A file that does not exist is an empty one; one that exists and cannot
// be read, is not a regular file (a directory, a FIFO, a device: refused at once, never
// waited on), or is larger than kLargestConfigFile, is an error.
[[nodiscard]] ConfigRead ReadConfig(const std::string& path);

inline constexpr std::size_t kLargestConfigFile = 64 * 1024;

// ChooseSite with the file at DefaultConfigPath(environment), as both programs choose their
// site. The file is read only when an option or a variable leaves an origin to it; then a bad
// file is an error (with `badFile` set), even where an option or a variable hides one of its
// values. A file that says "demo = yes" sets `demo` unless an option or a variable names the
// statistics site: the caller then runs the sample site and asks it instead of `site`.
[[nodiscard]] SiteChoice ChooseConfiguredSite(const OriginOptions& options, const Environment& environment);

}  // namespace brenvik
