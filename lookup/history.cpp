/*
 * Reads, checks, merges and writes the lookup history, one tab-separated entry per line.
 * ParseHistory and ReadHistory turn a file into a History or a one-line problem. Remembered and
 * Matching work on the History in memory, and HistoryText writes back only entries that pass the
 * same Writable check the reader applies. HistoryKeeper owns one window's History on the calling
 * thread. It hands each new text through pending_, under mutex_, to a writer thread that starts on
 * the first change; the destructor stops that thread only after the last pending text is written.
 */
#include "lookup/history.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "lookup/config_write.h"
#include "lookup/form_names.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

// An empty value counts as unset, so an empty HOME or LOCALAPPDATA gives no path.
const char* Set(const Environment& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Whether `text` is well-formed UTF-8 without control characters.
bool PlainUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Tab and newline are control characters too, so a name that passes can never break the
    // tab-separated line format.
    if (byte < 0x20 || byte == 0x7F) return false;
    std::size_t length = 1;
    char32_t lowest = 0;
    if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4, lowest = 0x10000;
    } else if (byte >= 0xE0) {
      // Lead bytes 0xF5 to 0xFF get length 0 and are refused below; 0xC0, 0xC1 and lone
      // continuation bytes fall to the branch that returns false.
      length = byte <= 0xEF ? 3 : 0, lowest = 0x800;
    } else if (byte >= 0xC2) {
      length = 2, lowest = 0x80;
    } else if (byte >= 0x80) {
      return false;
    }
    if (length == 0 || i + length > text.size()) return false;
    // 0x7F >> length keeps 5, 4 or 3 payload bits of the lead byte; for example, E4 B8 AD gives
    // 0x4, then 0x138, then 0x4E2D.
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // lowest refuses overlong forms; for example, E0 80 80 decodes to 0, below 0x800. Surrogates
    // and values past U+10FFFF are refused as well.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Only an exact server list entry, brackets included, counts; a bare short name does not.
bool KnownServer(std::string_view server) {
  return std::find(names::kServerEntries.begin(), names::kServerEntries.end(), server) != names::kServerEntries.end();
}

bool Writable(const HistoryEntry& entry) {
  return !entry.name.empty() && PlainUtf8(entry.name) && KnownServer(entry.server);
}

// Only ASCII capitals fold; every byte of a multi-byte character is above 0x7F and passes
// unchanged.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

HistoryRead Problem(std::string_view path, const std::string& problem) {
  return HistoryRead{{}, std::string(path) + ": " + problem + "; the history is not used"};
}

}  // namespace

std::optional<std::string> DefaultHistoryPath(const Environment& environment, ConfigPlace place) {
  if (place == ConfigPlace::kWindows) {
    const char* local = Set(environment, "LOCALAPPDATA");
    if (local == nullptr) return std::nullopt;
    return std::string(local) + "\\Brenvik\\history";
  }
  // XDG_STATE_HOME counts only when it is absolute; a relative value falls back to HOME.
  if (const char* xdg = Set(environment, "XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/brenvik/history";
  }
  const char* home = Set(environment, "HOME");
  if (home == nullptr) return std::nullopt;
  return std::string(home) + "/.local/state/brenvik/history";
}

HistoryEntry EntryOf(const Text& playerName, const Text& serverEntry) {
  return HistoryEntry{AnsiToUtf8(playerName), AnsiToUtf8(serverEntry)};
}

// Example: with 20 entries and a new one, the insert makes 21 and the oldest is cut. If the entry
// is already present, erase removes its old place first, so the count stays the same.
History Remembered(History history, const HistoryEntry& found) {
  if (!Writable(found)) return history;
  std::erase(history, found);
  history.insert(history.begin(), found);
  if (history.size() > kHistoryLimit) history.resize(kHistoryLimit);
  return history;
}

std::vector<std::size_t> Matching(const History& history, std::string_view typed) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < history.size(); ++i) {
    const std::string& name = history[i].name;
    const auto found = std::search(name.begin(), name.end(), typed.begin(), typed.end(),
                                   [](char a, char b) { return Folded(a) == Folded(b); });
    // std::search finds an empty needle at name.begin(), which equals name.end() only for an empty
    // name, so the typed.empty() test keeps those entries too.
    if (found != name.end() || typed.empty()) positions.push_back(i);
  }
  return positions;
}

std::optional<std::string> LastServer(const History& history) {
  if (history.empty()) return std::nullopt;
  return history.front().server;
}

std::string HistoryText(const History& history) {
  std::string text = std::string(kHistoryHeader) + std::to_string(kHistoryVersion) + "\n";
  for (const HistoryEntry& entry : history) {
    if (!Writable(entry)) continue;
    text += entry.name + "\t" + entry.server + "\n";
  }
  return text;
}

HistoryRead ParseHistory(std::string_view contents, std::string_view path) {
  const std::size_t firstEnd = contents.find('\n');
  const std::string_view first = contents.substr(0, firstEnd);
  if (first.substr(0, kHistoryHeader.size()) != kHistoryHeader) return Problem(path, "not a history file");
  const std::string_view number = first.substr(kHistoryHeader.size());
  int version = 0;
  // from_chars must use up the whole rest of the first line, so "1 " or "1x" is a bad version
  // line, and so is any value below 1.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), version);
  if (error != std::errc() || end != number.data() + number.size() || version < 1) {
    return Problem(path, "bad version line");
  }
  if (version > kHistoryVersion) {
    return Problem(path, "written by a newer version (" + std::to_string(version) + ")");
  }
  HistoryRead read;
  // A header with no newline at all is a valid empty history.
  if (firstEnd == std::string_view::npos) return read;
  std::size_t start = firstEnd + 1;
  for (int line = 2; start < contents.size(); ++line) {
    std::size_t stop = contents.find('\n', start);
    if (stop == std::string_view::npos) stop = contents.size();
    const std::string_view text = contents.substr(start, stop - start);
    start = stop + 1;
    const std::size_t tab = text.find('\t');
    HistoryEntry entry;
    if (tab != std::string_view::npos) entry = {std::string(text.substr(0, tab)), std::string(text.substr(tab + 1))};
    if (!Writable(entry)) return Problem(path, "line " + std::to_string(line) + " is not a name and a server");
    // Every line is checked, but only the first kHistoryLimit distinct entries are kept; a
    // repeated entry keeps its first, most recent position.
    if (read.history.size() < kHistoryLimit && std::find(read.history.begin(), read.history.end(), entry) == read.history.end()) {
      read.history.push_back(std::move(entry));
    }
  }
  return read;
}

HistoryRead ReadHistory(const std::string& path) {
  // One byte more than the limit is read, so a full buffer shows that the file is too large
  // without asking its size first.
  std::string contents(kLargestHistoryFile + 1, '\0');
  std::size_t size = 0;
#ifdef _WIN32
  std::error_code status;
  const std::filesystem::file_status file = std::filesystem::status(path, status);
  if (file.type() == std::filesystem::file_type::not_found) return {};
  if (status) return Problem(path, "cannot be read: " + status.message());
  if (!std::filesystem::is_regular_file(file)) return Problem(path, "not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Problem(path, "cannot be read");
  in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (in.bad()) return Problem(path, "cannot be read");
  // gcount also counts a short read that hits end of file, which sets failbit but not badbit.
  size = static_cast<std::size_t>(in.gcount());
#else
  // Opened without waiting: a FIFO in the file's place would block an ordinary open until a
  // writer comes. Only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return {};
    return Problem(path, std::string("cannot be read: ") + std::strerror(error));
  }
  struct stat about {};
  // fstat on the opened descriptor checks the very file that is read, and refuses FIFOs, devices
  // and directories before any read.
  if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
    ::close(fd);
    return Problem(path, "not a regular file");
  }
  while (size < contents.size()) {
    const ssize_t got = ::read(fd, contents.data() + size, contents.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return Problem(path, std::string("cannot be read: ") + std::strerror(error));
    }
    // 0 means end of file; the loop also stops once all kLargestHistoryFile + 1 bytes are in.
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
#endif
  if (size > kLargestHistoryFile) {
    return Problem(path, "larger than " + std::to_string(kLargestHistoryFile / 1024) + " KiB");
  }
  contents.resize(size);
  return ParseHistory(contents, path);
}

HistoryKeeper::HistoryKeeper(std::optional<std::string> path, bool remember, Report report)
    : path_(remember ? std::move(path) : std::nullopt), report_(std::move(report)) {
  if (!path_) return;
  HistoryRead read = ReadHistory(*path_);
  // After a problem, read.history is empty, so the window starts with no history and its first
  // change replaces the file.
  if (!read.problem.empty() && report_) report_(read.problem);
  history_ = std::move(read.history);
}

HistoryKeeper::~HistoryKeeper() {
  {
    // stop_ is set under the mutex so the writer cannot miss it between checking its predicate and
    // starting its wait.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // If no change was ever handed, no thread was started and there is nothing to join.
  if (writer_.joinable()) writer_.join();
}

void HistoryKeeper::Remember(const HistoryEntry& found) {
  if (!path_) return;
  history_ = Remembered(std::move(history_), found);
  Hand();
}

void HistoryKeeper::Forget(std::size_t index) {
  if (!path_ || index >= history_.size()) return;
  history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(index));
  Hand();
}

void HistoryKeeper::Clear() {
  if (!path_) return;
  history_.clear();
  Hand();
}

void HistoryKeeper::Wait() {
  std::unique_lock lock(mutex_);
  // Returns at once when nothing was handed; the writer notifies after each write, so this wakes
  // when the last write ends.
  changed_.wait(lock, [this] { return !pending_ && !writing_; });
}

void HistoryKeeper::Hand() {
  {
    std::lock_guard lock(mutex_);
    pending_ = HistoryText(history_);  // a newer text replaces one not yet written
  }
  changed_.notify_all();
  // The thread captures this; the destructor's join keeps the keeper alive until the thread has
  // finished.
  if (!writer_.joinable()) writer_ = std::thread([this] { Write(); });
}

void HistoryKeeper::Write() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The last change is written even when the keeper is going: the destructor waits for it.
    changed_.wait(lock, [this] { return pending_ || stop_; });
    if (!pending_) return;
    const std::string text = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    // The lock is released during the disk write, so Hand only waits for pending_ to be swapped,
    // never for the disk.
    lock.unlock();
    const std::string error = WriteFileAtomically(*path_, text);
    // report_ runs here on the writer thread, not on the thread that made the keeper.
    if (!error.empty() && report_) report_(error);
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace brenvik
