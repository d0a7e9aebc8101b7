// The names on standard input, read on a thread of their own a bounded number of lines ahead
// of the lookups, so that neither the whole input nor a whole overlong line is ever held, and
// a lookup under way never waits for the next line to be typed or piped in.
//
// One name a line, its end LF or CR LF; lines of only spaces and tabs are skipped. The input
// is UTF-8, with or without a byte-order mark, or UTF-16 (little- or big-endian) with one
// (Utf8Stream); on Windows a line that is not UTF-8 is read in the system's ANSI code page
// (LocalTextToUtf8). Every line comes as UTF-8, or as the bytes it was when none of these
// reads it (the name check then refuses it). A line longer than `longestLine` bytes is
// refused as soon as it is that long (kTooLong, with its first bytes), a read error ends the
// input (kFailed, with the reason); either ends the reading.
//
// Threads: the object is made, used and destroyed on one thread; the reading runs on its
// own. Destroying the object ends the reading and joins its thread; only when the reading
// still waits for input 0.2 s later is the thread left blocked in its read until the input
// has more or the process ends (a read cannot be called off).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brenvik::cli {

class InputLines {
 public:
  struct Item {
    enum class Kind { kLine, kTooLong, kFailed, kEnded };
    Kind kind = Kind::kEnded;
    std::string text;  // kLine: the name; kTooLong: the line's first bytes; kFailed: the reason
  };
  // Reads up to `size` bytes, waiting for some: their number, 0 at the end, -1 with the
  // reason in `error` (ReadStandardInput).
  using Read = std::function<long(char* buffer, std::size_t size, std::string& error)>;

  // Starts reading; at most `ahead` items are held before the reading waits for Next.
  InputLines(Read read, std::size_t longestLine, std::size_t ahead = 64);
  ~InputLines();
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;

  // The next item, waiting for it at most `wait`; nothing when none came by then. After
  // the last item (kEnded, kTooLong or kFailed) it gives kEnded.
  std::optional<Item> Next(std::chrono::milliseconds wait);

  // Waits until `ahead` items are read ahead, the input has ended, or the input has paused
  // (the reading has waited 0.1 s for more); then takes every item there is, in order.
  std::vector<Item> TakeReadAhead();

  struct Shared;  // what the two threads share (input_lines.cpp)

 private:
  std::shared_ptr<Shared> shared_;
  std::thread reader_;
};

}  // namespace brenvik::cli
