// The history of names looked up: its order, one entry per name and server, the cap, the
// file's place, every kind of bad file ignored without waiting on it, the whole-file write
// that a full disk cannot tear, and remember = no.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "lookup/history.h"
#include "tests/support/environment_map.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif
#include "tests/support/temp_directory.h"

namespace brenvik {
namespace {

// Two server names the history treats as known; the rows below show an entry on any other server
// is neither kept by Remembered nor accepted by ParseHistory.
const std::string kIonia = "艾欧尼亚(电信一)";
const std::string kZaun = "祖安(电信二)";

using testing::Env;

using ::brenvik::testing::Contents;

// Creates any missing parent folders, then writes the bytes in binary mode so no line-end
// translation happens; the temporary stream is flushed and closed at the end of the statement,
// before the file is read back.
void Write(const std::filesystem::path& file, const std::string& contents) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << contents;
}

// Builds entries named p0, p1 and so on up to p(count-1), all on one server, with p0 at the front;
// Numbered(20, ...) is a history exactly at the cap whose back entry is p19.
History Numbered(int count, const std::string& server) {
  History history;
  for (int i = 0; i < count; ++i) history.push_back({"p" + std::to_string(i), server});
  return history;
}

// The XDG rows show that only an absolute XDG_STATE_HOME is used, that HOME/.local/state is the
// fallback, and that with neither there is no path; the Windows rows show that only LOCALAPPDATA
// counts, and that APPDATA and HOME are never tried.
TEST(DefaultHistoryPath, FollowsTheStateDirectoryOfEachPlatform) {
  const struct {
    const char* what;
    std::map<std::string, std::string> env;
    ConfigPlace place;
    std::optional<std::string> path;
  } rows[] = {
      {"XDG_STATE_HOME", {{"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}}, ConfigPlace::kXdg,
       "/x/state/brenvik/history"},
      {"HOME without XDG_STATE_HOME", {{"HOME", "/home/u"}}, ConfigPlace::kXdg, "/home/u/.local/state/brenvik/history"},
      {"a relative XDG_STATE_HOME is ignored", {{"XDG_STATE_HOME", "st"}, {"HOME", "/home/u"}}, ConfigPlace::kXdg,
       "/home/u/.local/state/brenvik/history"},
      {"neither", {{"XDG_STATE_HOME", ""}}, ConfigPlace::kXdg, std::nullopt},
      {"LOCALAPPDATA", {{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}, {"APPDATA", "C:\\R"}}, ConfigPlace::kWindows,
       "C:\\Users\\u\\AppData\\Local\\Brenvik\\history"},
      {"no LOCALAPPDATA", {{"APPDATA", "C:\\R"}, {"HOME", "/home/u"}}, ConfigPlace::kWindows, std::nullopt},
  };
  // Each row's map is handed in through Env as the whole environment, so a variable absent from
  // the map counts as unset.
  for (const auto& row : rows) EXPECT_EQ(DefaultHistoryPath(Env(row.env), row.place), row.path) << row.what;
}

TEST(Remembered, PutsTheLatestFirstOncePerNameAndServerAndKeepsTwenty) {
  const struct {
    const char* what;
    History before;
    HistoryEntry found;
    History after;
  } rows[] = {
      {"into an empty history", {}, {"青石过客R2", kIonia}, {{"青石过客R2", kIonia}}},
      {"the latest first", {{"a", kIonia}}, {"b", kZaun}, {{"b", kZaun}, {"a", kIonia}}},
      {"the same name and server moves to the front",
       {{"a", kIonia}, {"b", kIonia}, {"c", kIonia}}, {"b", kIonia}, {{"b", kIonia}, {"a", kIonia}, {"c", kIonia}}},
      {"the same name on another server is another entry", {{"a", kIonia}}, {"a", kZaun}, {{"a", kZaun}, {"a", kIonia}}},
      {"names differing in case are two entries", {{"Ahri", kIonia}}, {"ahri", kIonia}, {{"ahri", kIonia}, {"Ahri", kIonia}}},
      {"an empty name is not kept", {{"a", kIonia}}, {"", kIonia}, {{"a", kIonia}}},
      {"a name with a control character is not kept", {{"a", kIonia}}, {"x\ty", kIonia}, {{"a", kIonia}}},
      {"an unknown server is not kept", {{"a", kIonia}}, {"b", "火星(电信九十)"}, {{"a", kIonia}}},
  };
  // Remembered returns a new history and leaves `before` untouched; entries are matched on name
  // and server compared byte for byte, so case is not folded.
  for (const auto& row : rows) EXPECT_EQ(Remembered(row.before, row.found), row.after) << row.what;

  // The cap: the oldest entry goes, a name already kept only moves.
  const History full = Numbered(20, kIonia);
  // full runs p0 to p19 with p0 at the front; putting "new" in front pushes the oldest entry, p19,
  // past the cap of 20, so p18 becomes the back entry.
  const History more = Remembered(full, {"new", kIonia});
  ASSERT_EQ(more.size(), kHistoryLimit);
  EXPECT_EQ(more.front().name, "new");
  EXPECT_EQ(more.back().name, "p18");
  // p19 is already kept, so it only moves to the front: the size stays 20, nothing is dropped, and
  // p18 becomes the back entry.
  const History moved = Remembered(full, {"p19", kIonia});
  ASSERT_EQ(moved.size(), kHistoryLimit);
  EXPECT_EQ(moved.front().name, "p19");
  EXPECT_EQ(moved.back().name, "p18");
}

// Matching returns positions in history order. Empty text matches every entry. Only ASCII letters
// are case-folded, so "hri" finds both "Ahri" and the all-capitals name, while other characters
// must match exactly. Text longer than a name never matches it.
TEST(Matching, FindsNamesContainingTheTypedTextAsciiCaseFolded) {
  const History history = {{"青石过客R2", kIonia}, {"Ahri", kZaun}, {"疾风之影", kIonia}, {"AHRI粉丝", kIonia}};
  const struct {
    std::string typed;
    std::vector<std::size_t> positions;
  } rows[] = {
      {"", {0, 1, 2, 3}}, {"r2", {0}}, {"hri", {1, 3}}, {"AHRI", {1, 3}}, {"之", {2}}, {"青石过客R2x", {}}, {"粉", {3}},
  };
  for (const auto& row : rows) EXPECT_EQ(Matching(history, row.typed), row.positions) << row.typed;
  // With entries, LastServer returns kIonia; an empty history has no last server.
  EXPECT_EQ(LastServer(history), std::optional<std::string>(kIonia));
  EXPECT_EQ(LastServer({}), std::nullopt);
}

TEST(ParseHistory, ReadsWhatItWritesAndRefusesEveryOtherFile) {
  const History history = {{"青石过客R2", kIonia}, {"Ahri Fan", kZaun}};
  // The format is a version header line, then one line per entry holding the name, a tab and the
  // server, every line ending in a single LF.
  const std::string text = HistoryText(history);
  EXPECT_EQ(text, "brenvik-history 1\n青石过客R2\t艾欧尼亚(电信一)\nAhri Fan\t祖安(电信二)\n");
  const HistoryRead back = ParseHistory(text, "h");
  EXPECT_EQ(back.problem, "");
  EXPECT_EQ(back.history, history);
  // A header alone is an empty history; with no final LF the header is still accepted and reports
  // no problem.
  EXPECT_EQ(ParseHistory("brenvik-history 1\n", "h").history, History{});
  EXPECT_EQ(ParseHistory("brenvik-history 1", "h").problem, "");
  // A hand-edited file with a name twice or more than twenty entries is read as it would be kept.
  EXPECT_EQ(ParseHistory("brenvik-history 1\na\t" + kIonia + "\na\t" + kIonia + "\n", "h").history,
            (History{{"a", kIonia}}));
  // 25 entries are written and read back as only the first 20, p0 to p19, the same entries
  // Remembered would have kept.
  EXPECT_EQ(ParseHistory(HistoryText(Numbered(25, kIonia)), "h").history, Numbered(20, kIonia));

  const struct {
    const char* what;
    std::string contents;
    std::string problem;
  } bad[] = {
      {"empty", "", "h: not a history file; the history is not used"},
      {"another file", "stats-origin = http://s.test\n", "h: not a history file; the history is not used"},
      {"a bad version", "brenvik-history one\n", "h: bad version line; the history is not used"},
      {"a newer version", "brenvik-history 2\na\t" + kIonia + "\n",
       "h: written by a newer version (2); the history is not used"},
      {"no tab", "brenvik-history 1\na " + kIonia + "\n", "h: line 2 is not a name and a server; the history is not used"},
      {"an unknown server", "brenvik-history 1\na\t" + kIonia + "\nb\t电信一\n",
       "h: line 3 is not a name and a server; the history is not used"},
      {"not UTF-8", "brenvik-history 1\n\xC7\xE0\xCA\xAF\t" + kIonia + "\n",
       "h: line 2 is not a name and a server; the history is not used"},
      {"CR LF", "brenvik-history 1\na\t" + kIonia + "\r\n", "h: line 2 is not a name and a server; the history is not used"},
      {"a blank line", "brenvik-history 1\n\na\t" + kIonia + "\n",
       "h: line 2 is not a name and a server; the history is not used"},
  };
  // Beyond the message, each bad file must also yield no entries at all, so no partly read history
  // is ever used.
  for (const auto& row : bad) {
    const HistoryRead read = ParseHistory(row.contents, "h");
    EXPECT_EQ(read.problem, row.problem) << row.what;
    EXPECT_TRUE(read.history.empty()) << row.what;
  }
}

// ReadHistory applies every check in ParseHistory and adds the filesystem checks: the file's type,
// its size, and whether it can be opened.
TEST(ReadHistory, IgnoresEveryBadFileWithOneLineAndNeverWaits) {
  testing::TempDirectory home;
  const std::filesystem::path good = home.Path() / "good";
  Write(good, HistoryText({{"a", kIonia}}));
  EXPECT_EQ(ReadHistory(good.string()).history, (History{{"a", kIonia}}));

  // A missing file is simply a first run: an empty history and an empty problem string.
  const HistoryRead missing = ReadHistory((home.Path() / "missing").string());
  EXPECT_EQ(missing.problem, "");
  EXPECT_TRUE(missing.history.empty());

  const std::filesystem::path big = home.Path() / "big";
  // The file is kLargestHistoryFile bytes longer than a valid history, so it is refused on size
  // alone, although its first lines are well formed.
  Write(big, HistoryText({{"a", kIonia}}) + std::string(kLargestHistoryFile, '#'));
  EXPECT_EQ(ReadHistory(big.string()).problem, big.string() + ": larger than 64 KiB; the history is not used");

  const std::filesystem::path folder = home.Path() / "folder";
  std::filesystem::create_directories(folder);
#ifndef _WIN32
  // Opening a path that runs through a regular file fails, and the message carries the system's
  // own error text.
  const std::filesystem::path underFile = good / "history";  // a file where a folder should be: not readable
  const std::filesystem::path fifo = home.Path() / "fifo";
  // The FIFO is created with owner read and write; ReadHistory must report it without opening it
  // in a way that blocks.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // with no writer, an ordinary open would wait for ever
  const std::filesystem::path device = home.Path() / "device";
  // The link points at a character device, so the type check must look at what the link points to.
  std::filesystem::create_symlink("/dev/zero", device);  // and reading it would never end
#endif
  // Each row holds only the end of its message; the path is put in front when the rows are checked
  // below.
  const struct {
    std::filesystem::path path;
    std::string problem;
  } bad[] = {
      {folder, ": not a regular file; the history is not used"},
#ifndef _WIN32
      {underFile, ": cannot be read: Not a directory; the history is not used"},
      {fifo, ": not a regular file; the history is not used"},
      {device, ": not a regular file; the history is not used"},
#endif
  };
  for (const auto& row : bad) {
    const HistoryRead read = ReadHistory(row.path.string());
    EXPECT_EQ(read.problem, row.path.string() + row.problem);
    EXPECT_TRUE(read.history.empty());
  }
}

// The keeper reads its file once when built and reports problems through the callback; after each
// change it writes the whole file again.
TEST(HistoryKeeper, ReadsOnceWritesEachChangeAndRemembersNothingWhenOff) {
  testing::TempDirectory home;
  const std::filesystem::path file = home.Path() / "brenvik" / "history";
  std::vector<std::string> problems;
  const auto report = [&problems](const std::string& problem) { problems.push_back(problem); };
  {
    // The folder for the file does not exist yet; the first write has to create it.
    HistoryKeeper keeper(file.string(), true, report);
    EXPECT_TRUE(keeper.Entries().empty());
    keeper.Remember({"a", kIonia});
    keeper.Remember({"b", kZaun});
    keeper.Remember({"a", kIonia});
    // Wait comes before the file is read, so that every change made so far is in it; remembering
    // "a" again has moved it back to the front.
    keeper.Wait();
    EXPECT_EQ(Contents(file), HistoryText({{"a", kIonia}, {"b", kZaun}}));
    keeper.Remember({"c", kIonia});
    // After "c" is remembered the order is c, a, b, so position 1 is "a".
    keeper.Forget(1);  // "a"
  }  // the last change is written before the keeper goes
  EXPECT_EQ(Contents(file), HistoryText({{"c", kIonia}, {"b", kZaun}}));
  {
    HistoryKeeper again(file.string(), true, report);
    EXPECT_EQ(again.Entries(), (History{{"c", kIonia}, {"b", kZaun}}));
    // Clear empties the history, and the file written next holds only the header line.
    again.Clear();
  }
  EXPECT_EQ(Contents(file), "brenvik-history 1\n");
  EXPECT_TRUE(problems.empty());
  // The only thing left in the folder is the history itself, so no temporary file from any write
  // remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

  // remember = no: the file is neither read nor written.
  const std::string kept = HistoryText({{"a", kIonia}});
  Write(file, kept);
  {
    // With remember off, nothing the file holds is loaded, and Remember and Clear leave both
    // memory and file as they were.
    HistoryKeeper off(file.string(), false, report);
    EXPECT_FALSE(off.Enabled());
    EXPECT_TRUE(off.Entries().empty());
    off.Remember({"b", kIonia});
    off.Clear();
    EXPECT_TRUE(off.Entries().empty());
  }
  EXPECT_EQ(Contents(file), kept);

  // A bad file is reported once and its place taken by the next write.
  Write(file, "brenvik-history 9\n");
  {
    // The version 9 header is reported through the callback once, at construction, and the history
    // starts empty; the one Remember replaces the bad file with a valid one.
    HistoryKeeper keeper(file.string(), true, report);
    EXPECT_TRUE(keeper.Entries().empty());
    keeper.Remember({"d", kIonia});
  }
  // `problems` is shared by every keeper in this test, so this single message is the only problem
  // reported across all of them.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], file.string() + ": written by a newer version (9); the history is not used");
  EXPECT_EQ(Contents(file), HistoryText({{"d", kIonia}}));
}

#ifndef _WIN32
// A disk that fills up while the history is written (a file size limit stands in for it):
// the old history stays whole, no temporary file is left, and the failure is reported.
TEST(HistoryKeeper, AFailedWriteLeavesTheOldHistoryWhole) {
  testing::TempDirectory home;
  const std::filesystem::path file = home.Path() / "history";
  const std::string old = HistoryText({{"a", kIonia}});
  Write(file, old);
  std::vector<std::string> problems;
  HistoryKeeper keeper(file.string(), true, [&problems](const std::string& problem) { problems.push_back(problem); });

  {
    // A limit of 16 bytes is shorter than any history holding a name and a server, so writing the
    // whole new text must fail; Active confirms that the limit really took effect.
    const testing::FileSizeLimit full(16);
    ASSERT_TRUE(full.Active());
    keeper.Remember({"b", kZaun});
    keeper.Wait();
  }

  ASSERT_EQ(problems.size(), 1u);
  // rfind with position 0 checks only that the message begins with the path and the fixed words,
  // leaving the system's reason free.
  EXPECT_EQ(problems[0].rfind(file.string() + ": cannot be written: ", 0), 0u) << problems[0];
  EXPECT_EQ(Contents(file), old);
  // The folder holds the old file alone: the failed write left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), {}), 1);
  // In memory the entry is kept; the next write that works brings the file up to date.
  keeper.Remember({"c", kZaun});
  keeper.Wait();
  // "b" survived the failed write in memory, so the next write that succeeds holds c, b and a in
  // that order.
  EXPECT_EQ(Contents(file), HistoryText({{"c", kZaun}, {"b", kZaun}, {"a", kIonia}}));
}
#endif

}  // namespace
}  // namespace brenvik
