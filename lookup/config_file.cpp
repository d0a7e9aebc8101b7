/*
 * Finds, reads and checks the configuration file and folds it into the choice of site.
 * DefaultConfigPath picks the path from the environment. ReadConfigText loads at most
 * kLargestConfigFile bytes of a regular file and turns them into UTF-8, and ParseConfig turns the
 * lines into settings. ReadConfig chains those two steps. ChooseConfiguredSite reads the file only
 * when an origin is missing from both its option and its variable, then hands the file's origins
 * to ChooseSite.
 */
#include "lookup/config_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lookup/message_text.h"
#include "text/codepage.h"
#include "text/utf8.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

constexpr std::string_view kBlank = " \t";

// Blanks are spaces and tabs only: "  a b\t" gives "a b", and an all-blank line gives "".
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Only a leading '/' counts, so a relative XDG_CONFIG_HOME is passed over and HOME is used
// instead.
bool AbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

// An unset variable and an empty one are treated alike: both give null.
const char* Set(const Environment& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

// Example: XDG_CONFIG_HOME="/x" gives "/x/brenvik/brenvik.conf"; with it unset and HOME="/home/u",
// the result is "/home/u/.config/brenvik/brenvik.conf".
std::optional<std::string> DefaultConfigPath(const Environment& environment, ConfigPlace place) {
  if (place == ConfigPlace::kWindows) {
    const char* appData = Set(environment, "APPDATA");
    if (appData == nullptr) return std::nullopt;
    return std::string(appData) + "\\Brenvik\\brenvik.conf";
  }
  if (const char* xdg = Set(environment, "XDG_CONFIG_HOME"); xdg != nullptr && AbsolutePath(xdg)) {
    return std::string(xdg) + "/brenvik/brenvik.conf";
  }
  const char* home = Set(environment, "HOME");
  if (home == nullptr) return std::nullopt;
  return std::string(home) + "/.config/brenvik/brenvik.conf";
}

ConfigRead ParseConfig(std::string_view contents, std::string_view path) {
  ConfigRead read;
  // A leading UTF-8 byte order mark is dropped before the first line is read.
  if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);
  int statsLine = 0;
  int imageLine = 0;
  int demoLine = 0;
  int rememberLine = 0;
  int number = 0;
  // The loop runs while start <= size, so a last line with no newline is still read; text ending
  // in '\n' adds one empty line, which is skipped. number counts from 0, and messages show number
  // + 1.
  for (std::size_t start = 0; start <= contents.size(); ++number) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = contents.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;

    // Any error throws away what was already read and resets demo and remember, so a bad file
    // gives no partial settings.
    const auto fail = [&](const std::string& problem) {
      read.file = {};
      read.demo = false;
      read.remember = true;
      read.error = MessageText("{1}, line {2}: {3}", {path, std::to_string(number + 1), problem});
      return read;
    };
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return fail(MessageText("{1} is not a setting: a line is name = value, a # comment or blank", {QuotedValue(line)}));
    }
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    // seen points to the 1-based line where that setting was first set (0 while unset); target
    // stays null for the yes/no settings.
    int* seen = nullptr;
    std::optional<std::string>* target = nullptr;
    if (name == kStatsOriginSetting) {
      seen = &statsLine, target = &read.file.statsOrigin;
    } else if (name == kImageOriginSetting) {
      seen = &imageLine, target = &read.file.imageOrigin;
    } else if (name == kDemoSetting) {
      seen = &demoLine;
    } else if (name == kRememberSetting) {
      seen = &rememberLine;
    } else {
      return fail(MessageText("unknown setting {1} (the settings are stats-origin, image-origin, demo and remember)",
                              {QuotedValue(name)}));
    }
    if (*seen != 0) return fail(MessageText("{1} is set again (first on line {2})", {name, std::to_string(*seen)}));
    if (value.empty()) return fail(MessageText("{1} has no value", {name}));
    if (target == nullptr) {
      if (value != "yes" && value != "no") {
        return fail(MessageText("bad {1} {2}: it is yes or no", {name, QuotedValue(value)}));
      }
      *seen = number + 1;
      (seen == &demoLine ? read.demo : read.remember) = value == "yes";
      continue;
    }
    // The value is only checked by ParseOrigin; the text as written is what gets stored.
    if (!ParseOrigin(value)) {
      return fail(MessageText("bad {1} {2}: an origin is http:// or https://, a host and an optional port",
                              {name, QuotedValue(value)}));
    }
    *seen = number + 1;
    *target = std::string(value);
  }
  return read;
}

ConfigText ReadConfigText(const std::string& path) {
  const auto failed = [&](const std::string& problem) { return ConfigText{{}, MessageText("{1}: {2}", {path, problem})}; };
  const auto cannotBeRead = [&](const char* reason) {
    return failed(MessageText("cannot be read: {1}", {reason}));
  };
  const std::string tooLarge =
      MessageText("larger than {1} KiB, not a configuration file", {std::to_string(kLargestConfigFile / 1024)});
  // One byte more than the limit, so a read that fills the buffer shows the file is too large.
  std::string contents(kLargestConfigFile + 1, '\0');
  std::size_t size = 0;
#ifdef _WIN32
  std::error_code status;
  const std::filesystem::file_status file = std::filesystem::status(path, status);
  // A missing file is not an error: the empty ConfigText is parsed as an empty file.
  if (file.type() == std::filesystem::file_type::not_found) return {};
  if (status) return cannotBeRead(status.message().c_str());
  if (std::filesystem::is_directory(file)) return failed(MessageText("a directory, not a file"));
  if (!std::filesystem::is_regular_file(file)) return failed(MessageText("not a regular file"));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int error = errno;
    return error != 0 ? cannotBeRead(std::strerror(error)) : failed(MessageText("cannot be read"));
  }
  in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (in.bad()) return failed(MessageText("cannot be read"));
  size = static_cast<std::size_t>(in.gcount());
#else
  // Opened without waiting (a FIFO or a device would block the open or the read for ever),
  // then looked at through the descriptor, so that what is read is what was looked at.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    // As on Windows, a file that does not exist gives empty contents and no error.
    if (error == ENOENT) return {};
    return cannotBeRead(std::strerror(error));
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat file {};
  if (fstat(fd, &file) != 0) return cannotBeRead(std::strerror(errno));
  if (S_ISDIR(file.st_mode)) return failed(MessageText("a directory, not a file"));
  if (S_ISFIFO(file.st_mode)) return failed(MessageText("a FIFO, not a file"));
  if (!S_ISREG(file.st_mode)) return failed(MessageText("not a regular file"));
  // The size is checked before reading; growth during the read is caught after the loop.
  if (static_cast<unsigned long long>(file.st_size) > kLargestConfigFile) return failed(tooLarge);
  // A file that grows while it is read is cut at one byte past the limit.
  while (size < contents.size()) {
    const ssize_t got = read(fd, contents.data() + size, contents.size() - size);
    // A read cut short by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return cannotBeRead(std::strerror(errno));
    // A return of zero means end of file, so the loop ends short of a full buffer.
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
#endif
  contents.resize(size);
  if (contents.size() > kLargestConfigFile) return failed(tooLarge);
  // As Windows' editors save it too: UTF-16 with its mark ("Unicode"), or the ANSI code page.
  return ConfigText{LocalTextToUtf8(ToUtf8(contents)), {}};
}

ConfigRead ReadConfig(const std::string& path) {
  const ConfigText text = ReadConfigText(path);
  if (!text.error.empty()) return ConfigRead{{}, text.error};
  return ParseConfig(text.utf8, path);
}

SiteChoice ChooseConfiguredSite(const OriginOptions& options, const Environment& environment) {
  // Read only for an origin that neither its option nor its variable gives.
  const auto given = [&](const std::optional<std::string>& option, const char* variable) {
    return option.has_value() || Set(environment, variable) != nullptr;
  };
  OriginOptions file;
  bool demo = false;
  // The file is read if either origin lacks both its option and its variable.
  if (!given(options.statsOrigin, kStatsOriginVariable) || !given(options.imageOrigin, kImageOriginVariable)) {
    if (const std::optional<std::string> path = DefaultConfigPath(environment)) {
      ConfigRead read = ReadConfig(*path);
      if (!read.error.empty()) return SiteChoice{std::nullopt, read.error, true};
      file = std::move(read.file);
      demo = read.demo;
    }
  }
  SiteChoice choice = ChooseSite(options, environment, file);
  const char* statsVariable = environment(kStatsOriginVariable);
  // The file's demo setting holds only when neither the stats-origin option nor a non-empty stats
  // variable is given; either one turns demo off.
  choice.demo = demo && !options.statsOrigin && (statsVariable == nullptr || *statsVariable == '\0');
  return choice;
}

bool RememberConfigured(const Environment& environment) {
  const std::optional<std::string> path = DefaultConfigPath(environment);
  // With no configuration path at all, remembering is on.
  return !path || ReadConfig(*path).remember;
}

}  // namespace brenvik
