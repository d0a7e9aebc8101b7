#include "cli/input_lines.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "text/codepage.h"
#include "text/utf8.h"
#include <algorithm>

namespace brenvik::cli {

struct InputLines::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> items;
  std::size_t ahead = 64;
  bool finished = false;   // the last item is queued
  // Since when the reading has waited for input, everything before it queued.
  std::optional<std::chrono::steady_clock::time_point> starvingSince;
  bool abandoned = false;  // the object is gone: stop at the next chance
  bool exited = false;     // the reading is over, its thread about to end
};

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// What a kTooLong item keeps of its line: enough to show its first characters.
constexpr std::size_t kKeptOfLongLine = 256;
// How long the input may pause before the lines read ahead so far are all there is to take.
constexpr std::chrono::milliseconds kPause{100};
// How long the object's end waits for its reading to end before leaving it in its read.
constexpr std::chrono::milliseconds kLeaveReading{200};

bool Blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The reading thread's loop. Pushes items; returns when the last one is pushed or the object
// is gone.
void ReadLines(const std::shared_ptr<InputLines::Shared>& shared, const InputLines::Read& read,
               std::size_t longestLine) {
  using Item = InputLines::Item;
  // Queues `item`, waiting for room; false when the object is gone.
  const auto push = [&](Item item) {
    std::unique_lock lock(shared->mutex);
    shared->changed.wait(lock, [&] { return shared->abandoned || shared->items.size() < shared->ahead; });
    if (shared->abandoned) return false;
    const bool last = item.kind != Item::Kind::kLine;
    shared->items.push_back(std::move(item));
    shared->finished = last;
    shared->changed.notify_all();
    return true;
  };
  const auto finished = [&] {
    std::lock_guard lock(shared->mutex);
    return shared->finished;
  };
  std::string line;
  // A line's own limit, plus room for a CR not yet dropped. (A line read in the ANSI code
  // page grows as UTF-8, never shrinks: one over the limit here is over it there too.)
  const std::size_t longestHeld = longestLine + 1;
  const auto finishLine = [&]() {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = LocalTextToUtf8(line);
    Item item{Item::Kind::kLine, {}};
    if (line.size() > longestLine) {
      item = Item{Item::Kind::kTooLong, line.substr(0, kKeptOfLongLine)};
    } else if (Blank(line)) {
      line.clear();
      return true;
    } else {
      item.text = std::move(line);
    }
    line.clear();
    return push(std::move(item));
  };

  // Whatever the input's encoding (a byte-order mark says), its lines as UTF-8.
  Utf8Stream decoder;
  // Takes `bytes` (UTF-8) into lines; false when the reading is over.
  const auto take = [&](std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t end = bytes.find('\n', at);
      const std::string_view piece = bytes.substr(at, (end == std::string_view::npos ? bytes.size() : end) - at);
      // Only as much of a long line is kept as shows that it is too long.
      line.append(piece.substr(0, std::min(piece.size(), longestHeld + 1 - std::min(line.size(), longestHeld + 1))));
      if (line.size() > longestHeld) {
        push(Item{Item::Kind::kTooLong, line.substr(0, kKeptOfLongLine)});
        return false;
      }
      if (end == std::string_view::npos) break;
      if (!finishLine() || finished()) return false;  // gone, or the line was too long
      at = end + 1;
    }
    return true;
  };

  std::string chunk(kChunk, '\0');
  for (;;) {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->abandoned) return;
      shared->starvingSince = std::chrono::steady_clock::now();
    }
    std::string error;
    const long got = read(chunk.data(), chunk.size(), error);
    {
      std::lock_guard lock(shared->mutex);
      shared->starvingSince.reset();
    }
    if (got < 0) {
      push(Item{Item::Kind::kFailed, error});
      return;
    }
    if (got == 0) {
      if (!take(decoder.Finish())) return;
      if (!line.empty() && (!finishLine() || finished())) return;
      push(Item{Item::Kind::kEnded, {}});
      return;
    }
    if (!take(decoder.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got))))) return;
  }
}

}  // namespace

InputLines::InputLines(Read read, std::size_t longestLine, std::size_t ahead) : shared_(std::make_shared<Shared>()) {
  shared_->ahead = std::max<std::size_t>(1, ahead);
  reader_ = std::thread([shared = shared_, read = std::move(read), longestLine] {
    ReadLines(shared, read, longestLine);
    std::lock_guard lock(shared->mutex);
    shared->exited = true;
    shared->changed.notify_all();
  });
}

InputLines::~InputLines() {
  std::unique_lock lock(shared_->mutex);
  shared_->abandoned = true;
  shared_->changed.notify_all();
  // A reading that is not stuck in a read ends at once and is joined. One that still waits
  // for input is left to end with the process: a read cannot be called off. (Only then is
  // the thread detached: under Wine, threads detached at once and ending while others were
  // started have been seen to take a new thread with them before it ran.)
  const bool exited = shared_->changed.wait_for(lock, kLeaveReading, [&] { return shared_->exited; });
  lock.unlock();
  if (exited) {
    reader_.join();
  } else {
    reader_.detach();
  }
}

std::optional<InputLines::Item> InputLines::Next(std::chrono::milliseconds wait) {
  std::unique_lock lock(shared_->mutex);
  if (!shared_->changed.wait_for(lock, wait, [&] { return !shared_->items.empty(); })) {
    return std::nullopt;
  }
  Item item = std::move(shared_->items.front());
  shared_->items.pop_front();
  // The last item stays given: after it the input has ended.
  if (item.kind != Item::Kind::kLine) shared_->items.push_back(Item{Item::Kind::kEnded, {}});
  shared_->changed.notify_all();
  return item;
}

std::vector<InputLines::Item> InputLines::TakeReadAhead() {
  std::unique_lock lock(shared_->mutex);
  for (;;) {
    if (shared_->finished || shared_->items.size() >= shared_->ahead) break;
    const auto now = std::chrono::steady_clock::now();
    if (shared_->starvingSince && now - *shared_->starvingSince >= kPause) break;
    shared_->changed.wait_for(lock, kPause / 4);
  }
  std::vector<Item> taken(std::make_move_iterator(shared_->items.begin()), std::make_move_iterator(shared_->items.end()));
  shared_->items.clear();
  if (!taken.empty() && taken.back().kind != Item::Kind::kLine) shared_->items.push_back(Item{Item::Kind::kEnded, {}});
  shared_->changed.notify_all();
  return taken;
}

}  // namespace brenvik::cli
