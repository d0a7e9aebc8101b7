// Writing the configuration file (lookup/config_file.h) as the settings dialog changes it:
// the settings it changes take their new values in place, every other line (comments, blank
// lines, settings of other programs' versions) stays as it was, byte for byte, and the file
// is replaced as a whole or not at all.
//
// Pure function and one file write; any thread may call them (the windows call them on the
// GUI thread: the file is small).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik {

// A setting's new value; nothing takes the setting out of the file.
struct SettingChange {
  std::string_view name;
  std::optional<std::string> value;
};

// `contents` with each change made: the first line setting that name becomes "name = value"
// (or goes, for nothing), later lines setting it again go, and a name no line sets is added
// at the end. Line ends follow the file's first one (CR LF or LF); a byte-order mark stays.
// Example: ChangedConfig("# mine\nstats-origin = http://a.test\n", {{"stats-origin", "http://b.test"}})
//          == "# mine\nstats-origin = http://b.test\n".
[[nodiscard]] std::string ChangedConfig(std::string_view contents, const std::vector<SettingChange>& changes);

// Replaces the file at `path` (made, with its folder, if missing) by `contents`: written to
// a new file in the same folder, flushed to the disk, then renamed over the old one (on
// Windows MoveFileExW with MOVEFILE_REPLACE_EXISTING), so that a reader sees the old file
// or the new one and a failed write leaves the old one whole. `path` is in the encoding the
// platform's narrow file functions take (UTF-8 on Linux, the ANSI code page on Windows, as
// DefaultConfigPath gives it). An empty string when it worked, else a one-line message
// naming the file and the problem.
[[nodiscard]] std::string WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace brenvik
