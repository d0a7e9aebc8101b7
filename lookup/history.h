// The names a user looked up before, and their servers: read once when a window starts,
// merged after each query that found a player, written back whole. Toolkit-free; the windows
// only show it.
//
// The file, UTF-8 text, a version line and one entry a line, the most recent first, the name
// and the server list's entry separated by a tab:
//
//   brenvik-history 1
//   青石过客R2<TAB>艾欧尼亚(电信一)
//   疾风之影<TAB>祖安(电信二)
//
// A file that is missing is an empty history. One that cannot be read, is not a regular file
// (a FIFO or a device in its place is never opened for a blocking read), is larger than
// kLargestHistoryFile, has a line that is not an entry (a name with control characters or not
// UTF-8, an unknown server) or comes from a newer version is ignored as a whole, with a
// one-line problem for standard error. Writing replaces the file whole (WriteFileAtomically):
// a failed write leaves the old file, and of two windows the last writer wins.
//
// The free functions are pure or one file access; any thread may call them. HistoryKeeper
// says which thread calls what.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lookup/config_file.h"
#include "lookup/site.h"
#include "text/text.h"

namespace brenvik {

// One query that found its player: the name as typed and the server list's entry, UTF-8.
struct HistoryEntry {
  std::string name;
  std::string server;

  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};
using History = std::vector<HistoryEntry>;  // the most recent first

inline constexpr std::size_t kHistoryLimit = 20;
inline constexpr std::size_t kLargestHistoryFile = 64 * 1024;
inline constexpr int kHistoryVersion = 1;
inline constexpr std::string_view kHistoryHeader = "brenvik-history ";

// Where the history lives. kXdg: $XDG_STATE_HOME/brenvik/history, or
// $HOME/.local/state/brenvik/history when XDG_STATE_HOME is not set, empty or not absolute.
// kWindows: %LOCALAPPDATA%\Brenvik\history. Nothing without a base directory.
[[nodiscard]] std::optional<std::string> DefaultHistoryPath(const Environment& environment,
                                                            ConfigPlace place = kThisPlatformConfig);

// The entry of a query (name and server list entry in GBK, as QueryRequest holds them).
[[nodiscard]] HistoryEntry EntryOf(const Text& playerName, const Text& serverEntry);

// `history` with `found` in front and any older entry of the same name and server gone,
// cut to kHistoryLimit. An entry that could not be written back (an empty name, control
// characters, an unknown server) leaves the history as it was.
[[nodiscard]] History Remembered(History history, const HistoryEntry& found);

// The positions of the entries whose name contains `typed` (ASCII letters folded, every
// other byte as it is), in history order; every entry for an empty `typed`.
// Example: Matching({{"Ahri", s}, {"青石过客R2", s}}, "r2") == {1}.
[[nodiscard]] std::vector<std::size_t> Matching(const History& history, std::string_view typed);

// The server of the most recent entry, or nothing.
[[nodiscard]] std::optional<std::string> LastServer(const History& history);

// The file's text for `history`.
[[nodiscard]] std::string HistoryText(const History& history);

struct HistoryRead {
  History history;
  std::string problem;  // one line for standard error, "" when the file was good or missing
};
// `contents` read as the file at `path` (the path only names it in messages).
[[nodiscard]] HistoryRead ParseHistory(std::string_view contents, std::string_view path);
// The file at `path`, read without ever waiting on it.
[[nodiscard]] HistoryRead ReadHistory(const std::string& path);

// The history of one window: read when it is made, changed in memory on the GUI thread and
// written by a thread of its own, so that the GUI thread never waits on the disk after start.
// With `remember` false (remember = no in brenvik.conf) or no path, nothing is read, kept or
// written.
//
// Threads: every member function is called on the thread that made the keeper; `report`
// runs there at construction and on the writer thread after a failed write. The destructor
// waits for the last write.
class HistoryKeeper {
 public:
  using Report = std::function<void(const std::string& problem)>;

  HistoryKeeper(std::optional<std::string> path, bool remember, Report report);
  ~HistoryKeeper();
  HistoryKeeper(const HistoryKeeper&) = delete;
  HistoryKeeper& operator=(const HistoryKeeper&) = delete;

  [[nodiscard]] const History& Entries() const { return history_; }
  [[nodiscard]] bool Enabled() const { return path_.has_value(); }

  // Each change is handed to the writer; nothing changes when the keeper is disabled.
  void Remember(const HistoryEntry& found);
  void Forget(std::size_t index);
  void Clear();

  // Waits until every change handed to the writer is written (tests, benchmarks).
  void Wait();

 private:
  void Hand();
  void Write();

  std::optional<std::string> path_;
  Report report_;
  History history_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> pending_;  // the next text to write
  bool writing_ = false;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace brenvik
