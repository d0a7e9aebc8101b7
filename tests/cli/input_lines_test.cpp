// Standard input's names read on a thread of their own: lines however the input is cut into
// reads, the byte-order mark, blank lines, a line too long (never held whole), a read error,
// and the bound on what is read ahead.
#include "cli/input_lines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenvik::cli {
namespace {

using Kind = InputLines::Item::Kind;
using namespace std::chrono_literals;
using namespace std::string_literals;

// An input that gives its chunks one read each, then the end, or an error in place of a
// chunk "!reason".
InputLines::Read Chunks(std::vector<std::string> chunks, std::shared_ptr<std::atomic<int>> reads = nullptr) {
  auto state = std::make_shared<std::pair<std::vector<std::string>, std::size_t>>(std::move(chunks), 0);
  return [state, reads](char* buffer, std::size_t size, std::string& error) -> long {
    if (reads) ++*reads;
    auto& [list, next] = *state;
    if (next == list.size()) return 0;
    const std::string chunk = list[next++];
    if (!chunk.empty() && chunk[0] == '!') {
      error = chunk.substr(1);
      return -1;
    }
    EXPECT_LE(chunk.size(), size);
    std::memcpy(buffer, chunk.data(), chunk.size());
    return static_cast<long>(chunk.size());
  };
}

std::vector<InputLines::Item> All(InputLines& lines) {
  std::vector<InputLines::Item> items;
  for (;;) {
    std::optional<InputLines::Item> item = lines.Next(5s);
    if (!item) {
      ADD_FAILURE() << "no item within 5 s";
      break;
    }
    items.push_back(*item);
    if (item->kind != Kind::kLine) break;
  }
  return items;
}

TEST(InputLines, LinesHoweverTheInputIsCut) {
  const std::string longLine(5000, 'x');
  const struct {
    const char* what;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    Kind last;
    std::string lastText;  // the last item's
  } rows[] = {
      {"CR LF, blank lines, no final line feed", {"a\r\n\n \t\nb c\nd"}, {"a", "b c", "d"}, Kind::kEnded, ""},
      {"a byte-order mark cut over three reads", {"\xEF", "\xBB", "\xBF" "a\n", "b\n"}, {"a", "b"}, Kind::kEnded, ""},
      {"a byte-order mark only at the start", {"a\n\xEF\xBB\xBF" "b\n"}, {"a", "\xEF\xBB\xBF" "b"}, Kind::kEnded, ""},
      {"a line cut over reads", {"ab", "c\r", "\nd\n"}, {"abc", "d"}, Kind::kEnded, ""},
      // UTF-16 with its mark, as Windows' Notepad saves "Unicode": 青石 CR LF x, a unit and
      // the mark cut between reads.
      {"UTF-16 LE", {"\xFF", "\xFE\x52\x97\xF3", "\x77\r\0\n\0x\0"s}, {"青石", "x"}, Kind::kEnded, ""},
      {"UTF-16 BE", {"\xFE\xFF\x97\x52\x77\xF3\0\n"s}, {"青石"}, Kind::kEnded, ""},
      {"a line at the limit, one over it", {"aaaaaaaaaa\r\nbbbbbbbbbbb\nc\n"}, {"aaaaaaaaaa"}, Kind::kTooLong,
       "bbbbbbbbbbb"},
      {"a long line over many reads", {"ok\n", longLine.substr(0, 8), longLine.substr(8), "\nnext\n"}, {"ok"},
       Kind::kTooLong, longLine.substr(0, 10)},
      {"a read error after two lines", {"a\nb\n", "!Connection reset by peer", "c\n"}, {"a", "b"}, Kind::kFailed,
       "Connection reset by peer"},
      {"nothing", {}, {}, Kind::kEnded, ""},
  };
  for (const auto& row : rows) {
    InputLines lines(Chunks(row.chunks), 10);
    const std::vector<InputLines::Item> items = All(lines);
    ASSERT_FALSE(items.empty()) << row.what;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) texts.push_back(items[i].text);
    EXPECT_EQ(texts, row.lines) << row.what;
    EXPECT_EQ(items.back().kind, row.last) << row.what;
    // (Of a line too long, its first bytes: at least as many as a line may have, far fewer
    // than it has.)
    if (row.last == Kind::kTooLong) {
      EXPECT_EQ(items.back().text.rfind(row.lastText, 0), 0u) << row.what;
      EXPECT_LT(items.back().text.size(), 300u) << row.what;
    } else {
      EXPECT_EQ(items.back().text, row.lastText) << row.what;
    }
    // After the last item, the end for ever.
    EXPECT_EQ(lines.Next(0ms)->kind, Kind::kEnded) << row.what;
  }
}

TEST(InputLines, ReadsOnlyABoundedNumberAhead) {
  std::vector<std::string> chunks;
  for (int i = 0; i < 100; ++i) chunks.push_back("name" + std::to_string(i) + "\n");
  auto reads = std::make_shared<std::atomic<int>>(0);
  InputLines lines(Chunks(chunks, reads), 64, 4);
  const std::vector<InputLines::Item> ahead = lines.TakeReadAhead();
  ASSERT_EQ(ahead.size(), 4u);
  EXPECT_EQ(ahead[0].text, "name0");
  EXPECT_EQ(ahead[3].text, "name3");
  std::this_thread::sleep_for(50ms);
  // Four more are held, and the reading waits: at most one read past them.
  EXPECT_LE(reads->load(), 4 + 4 + 1);
  const std::vector<InputLines::Item> rest = All(lines);
  ASSERT_EQ(rest.size(), 97u);
  EXPECT_EQ(rest[0].text, "name4");
  EXPECT_EQ(rest[95].text, "name99");
}

TEST(InputLines, WhatIsReadAheadOfAnInputThatPausesIsWhatThereIs) {
  // An input that gives two lines and then waits (a chat bot between messages).
  auto gate = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto open = std::make_shared<bool>(false);
  auto first = std::make_shared<bool>(true);
  InputLines lines(
      [gate, open, first](char* buffer, std::size_t, std::string&) -> long {
        if (*first) {
          *first = false;
          std::memcpy(buffer, "a\nb\n", 4);
          return 4;
        }
        std::unique_lock lock(gate->first);
        gate->second.wait(lock, [&] { return *open; });
        return 0;
      },
      64);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<InputLines::Item> ahead = lines.TakeReadAhead();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ASSERT_EQ(ahead.size(), 2u);
  EXPECT_EQ(ahead[1].text, "b");
  EXPECT_FALSE(lines.Next(10ms).has_value());
  {
    std::lock_guard lock(gate->first);
    *open = true;
  }
  gate->second.notify_all();
  EXPECT_EQ(lines.Next(5s)->kind, Kind::kEnded);
}

}  // namespace
}  // namespace brenvik::cli
