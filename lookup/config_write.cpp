/*
 * Rewrites the configuration text with changed settings and then replaces the file on disk without
 * leaving it half written. ChangedConfig splits the text into lines, uses SettingName to find
 * which setting each line sets, and rebuilds the text with the changes made. WriteFileAtomically
 * makes the folder, picks a randomly suffixed name beside the target, and has WriteNew create,
 * fill and flush that file. Replace then renames it over the target, and Remove deletes it after
 * either step fails. The Windows branch converts paths from the ANSI code page to wide strings and
 * words errors with FormatMessage; the other branch uses POSIX calls and strerror.
 */
#include "lookup/config_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace brenvik {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlank = " \t";

// Only spaces and tabs are trimmed, and a text of blanks alone gives an empty view: "  a b\t"
// gives "a b".
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The name a line sets, or "" for a comment, a blank line or a line without "=".
std::string_view SettingName(std::string_view line) {
  // The LF is already gone, so dropping the CR makes CR LF lines match like LF ones.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = Trimmed(line);
  if (line.empty() || line.front() == '#') return {};
  const std::size_t equals = line.find('=');
  // The name is the trimmed text before the first "=": " stats-origin = x" gives "stats-origin",
  // while "= x" gives "", which no change matches.
  return equals == std::string_view::npos ? std::string_view() : Trimmed(line.substr(0, equals));
}

#ifdef _WIN32
std::wstring WidePath(const std::string& path) {
  // The first call only measures the converted length and the second fills the string; CP_ACP
  // matches the narrow encoding the path arrives in.
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<char*>(&text), 0, nullptr);
  // The buffer FormatMessageA allocated is freed with LocalFree. The trailing line ends and full
  // stop are cut so that the text fits the one-line message.
  std::string message = text != nullptr ? text : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

// The new file written and flushed at `temporary`; false with `error` set when it was not.
bool WriteNew(const std::wstring& temporary, std::string_view contents, std::string& error) {
  // CREATE_NEW fails when the name already exists, so the temporary never overwrites a file.
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemMessage(GetLastError());
    return false;
  }
  bool written = true;
  while (written && !contents.empty()) {
    DWORD done = 0;
    // A write that reports zero bytes counts as a failure, so the loop cannot spin forever.
    written = WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &done, nullptr) && done > 0;
    contents.remove_prefix(done);
  }
  // The flush comes before the rename, so the file that takes the target's name already has its
  // contents on disk.
  if (written) written = FlushFileBuffers(file) != 0;
  if (!written) error = SystemMessage(GetLastError());
  // A close error is reported only when nothing failed earlier, so the first error is kept.
  if (!CloseHandle(file) && written) {
    error = SystemMessage(GetLastError());
    written = false;
  }
  return written;
}

bool Replace(const std::wstring& temporary, const std::wstring& target, std::string& error) {
  if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  error = SystemMessage(GetLastError());
  return false;
}

void Remove(const std::wstring& temporary) { DeleteFileW(temporary.c_str()); }
#else
bool WriteNew(const std::string& temporary, std::string_view contents, std::string& error) {
  // O_EXCL, like CREATE_NEW, refuses an existing name; the 0666 mode is reduced by the umask.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool written = true;
  while (written && !contents.empty()) {
    const ssize_t done = ::write(fd, contents.data(), contents.size());
    // An interrupted write is retried and is not a failure.
    if (done < 0 && errno == EINTR) continue;
    written = done > 0;
    if (written) contents.remove_prefix(static_cast<std::size_t>(done));
  }
  if (written) written = ::fsync(fd) == 0;
  // A write of zero bytes may leave errno at 0, so it is reported as EIO.
  if (!written) error = std::strerror(errno != 0 ? errno : EIO);
  if (::close(fd) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  return written;
}

bool Replace(const std::string& temporary, const std::string& target, std::string& error) {
  if (::rename(temporary.c_str(), target.c_str()) == 0) return true;
  error = std::strerror(errno);
  return false;
}

void Remove(const std::string& temporary) { ::unlink(temporary.c_str()); }
#endif

}  // namespace

std::string ChangedConfig(std::string_view contents, const std::vector<SettingChange>& changes) {
  std::string out;
  // A byte-order mark is copied to the output first and kept out of the line parsing.
  if (contents.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    out = kByteOrderMark;
    contents.remove_prefix(kByteOrderMark.size());
  }
  // "a\r\nb" ends its first line in CR LF, so added lines get "\r\n"; text without any LF gets
  // "\n".
  const std::size_t firstEnd = contents.find('\n');
  const std::string_view lineEnd = firstEnd != std::string_view::npos && firstEnd > 0 && contents[firstEnd - 1] == '\r'
                                       ? "\r\n"
                                       : "\n";
  std::vector<bool> done(changes.size(), false);
  const auto written = [](const SettingChange& change) {
    // The value is only dereferenced after the checks that the change has one.
    return std::string(change.name) + " = " + *change.value;
  };
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    // The end is just past the LF, or the text's end for a last line that has none.
    end = end == std::string_view::npos ? contents.size() : end + 1;
    const std::string_view line = contents.substr(start, end - start);
    start = end;
    const std::string_view name = SettingName(line.substr(0, line.size() - (line.back() == '\n' ? 1 : 0)));
    std::size_t which = changes.size();
    // When two changes have the same name, the later one wins; a line that sets no name matches
    // none and is copied unchanged.
    for (std::size_t i = 0; i < changes.size() && !name.empty(); ++i)
      if (changes[i].name == name) which = i;
    if (which == changes.size()) {
      out += line;
      continue;
    }
    // A repeat of a setting that was already handled is dropped, as is every line of a setting
    // that is being removed.
    if (done[which] || !changes[which].value) {
      done[which] = true;
      continue;  // set again later in the file, or taken out
    }
    done[which] = true;
    // The line's own end kept: CR LF, LF or none at the end of the file.
    const std::string_view ending = line.substr(line.find_last_not_of("\r\n") + 1);
    out += written(changes[which]);
    out += ending;
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (done[i] || !changes[i].value) continue;
    // "a = 1" with b set to 2 becomes "a = 1\nb = 2\n"; no line end is added after a lone
    // byte-order mark or to empty output.
    if (!out.empty() && out.back() != '\n' && out != kByteOrderMark) out += lineEnd;
    out += written(changes[i]);
    out += lineEnd;
  }
  return out;
}

std::string WriteFileAtomically(const std::string& path, std::string_view contents) {
  const auto fail = [&path](const std::string& problem) { return path + ": cannot be written: " + problem; };
#ifdef _WIN32
  const std::wstring target = WidePath(path);
  const std::filesystem::path place(target);
#else
  const std::string& target = path;
  const std::filesystem::path place(path);
#endif
  std::error_code status;
  // Folders that already exist are not an error; a bare file name has no parent, so no folder is
  // made.
  if (place.has_parent_path()) std::filesystem::create_directories(place.parent_path(), status);
  if (status) return fail(status.message());

  // A name of its own in the same folder, so that the rename stays on one file system.
  std::random_device seed;
  const auto suffix = std::to_string(std::uniform_int_distribution<unsigned>(100000, 999999)(seed));
#ifdef _WIN32
  // The suffix is ASCII digits, so widening it byte by byte is exact.
  const std::wstring temporary = target + L".new-" + std::wstring(suffix.begin(), suffix.end());
#else
  const std::string temporary = target + ".new-" + suffix;
#endif
  std::string error;
  if (!WriteNew(temporary, contents, error)) {
    Remove(temporary);
    return fail(error);
  }
  // When the rename fails, the target is left as it was and only the temporary is removed.
  if (!Replace(temporary, target, error)) {
    Remove(temporary);
    return fail(error);
  }
  // An empty string means the file was replaced.
  return {};
}

}  // namespace brenvik
