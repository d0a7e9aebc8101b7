// Writing the configuration file: the settings change in place and every other line stays,
// byte for byte; the file is replaced whole, and a write that fails leaves the old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>


#include "lookup/config_file.h"
#include "lookup/config_write.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif
#include "tests/support/temp_directory.h"

namespace brenvik {
namespace {

using ::brenvik::testing::Contents;

TEST(ChangedConfig, ReplacesAddsAndRemovesSettingsKeepingEveryOtherLine) {
  const std::optional<std::string> gone;
  const struct {
    const char* what;
    std::string before;
    std::vector<SettingChange> changes;
    std::string after;
  } rows[] = {
      {"an empty file gets the settings", "", {{"stats-origin", "http://s.test"}, {"demo", gone}},
       "stats-origin = http://s.test\n"},
      {"comments, blanks and odd spacing stay; the value changes in place",
       "# my mirror\n\n  stats-origin\t=  http://old.test  \n# image-origin = x\nimage-origin = http://i.test\n",
       {{"stats-origin", "http://new.test:8080"}},
       "# my mirror\n\nstats-origin = http://new.test:8080\n# image-origin = x\nimage-origin = http://i.test\n"},
      {"a setting taken out; a missing one added after a last line without its end",
       "stats-origin = http://s.test\n# end", {{"stats-origin", gone}, {"image-origin", "http://i.test"}},
       "# end\nimage-origin = http://i.test\n"},
      {"CR LF ends and the byte-order mark stay, new lines take CR LF",
       "\xEF\xBB\xBF# windows\r\nimage-origin = http://i.test\r\n", {{"image-origin", "http://j.test"}, {"demo", "yes"}},
       "\xEF\xBB\xBF# windows\r\nimage-origin = http://j.test\r\ndemo = yes\r\n"},
      {"a setting given twice keeps its first place only",
       "demo = no\nstats-origin = http://a.test\ndemo = yes\n", {{"demo", "yes"}},
       "demo = yes\nstats-origin = http://a.test\n"},
      {"lines the program does not know stay as they are",
       "colour = olive\nnot a setting\nstats-origin=http://a.test", {{"stats-origin", "http://b.test"}},
       "colour = olive\nnot a setting\nstats-origin = http://b.test"},
  };
  for (const auto& row : rows) EXPECT_EQ(ChangedConfig(row.before, row.changes), row.after) << row.what;

  // What it writes is read back as written.
  const ConfigRead read = ParseConfig(ChangedConfig("# x\r\n", {{kStatsOriginSetting, "http://s.test"},
                                                                 {kImageOriginSetting, "https://i.test:444"},
                                                                 {kDemoSetting, "yes"}}),
                                      "f");
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.file.statsOrigin, std::optional<std::string>("http://s.test"));
  EXPECT_EQ(read.file.imageOrigin, std::optional<std::string>("https://i.test:444"));
  EXPECT_TRUE(read.demo);
}

TEST(WriteFileAtomically, MakesTheFolderAndReplacesTheFileLeavingNothingElse) {
  testing::TempDirectory home;
  const std::filesystem::path file = home.Path() / "Brenvik" / "brenvik.conf";
  EXPECT_EQ(WriteFileAtomically(file.string(), "demo = yes\n"), "");
  EXPECT_EQ(Contents(file), "demo = yes\n");
  EXPECT_EQ(WriteFileAtomically(file.string(), "stats-origin = http://s.test\n"), "");
  EXPECT_EQ(Contents(file), "stats-origin = http://s.test\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

  // A folder where the file should be: nothing written, the reason named.
  const std::filesystem::path folder = home.Path() / "taken";
  std::filesystem::create_directories(folder / "inside");
  const std::string error = WriteFileAtomically(folder.string(), "x");
  EXPECT_EQ(error.rfind(folder.string() + ": cannot be written: ", 0), 0u) << error;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), {}), 2);  // Brenvik and taken
}

#ifndef _WIN32
// A disk that fills up in the middle of the write (a file size limit stands in for it, which
// holds for root too): the old file stays whole and no new file is left behind.
TEST(WriteFileAtomically, AFailedWriteLeavesTheOldFileWhole) {
  testing::TempDirectory home;
  const std::filesystem::path file = home.Path() / "brenvik.conf";
  const std::string old = "# mine\nstats-origin = http://s.test\n";
  ASSERT_EQ(WriteFileAtomically(file.string(), old), "");

  std::string error;
  {
    const testing::FileSizeLimit full(16);
    ASSERT_TRUE(full.Active());
    error = WriteFileAtomically(file.string(), std::string(4096, '#'));
  }

  EXPECT_EQ(error.rfind(file.string() + ": cannot be written: ", 0), 0u) << error;
  EXPECT_EQ(Contents(file), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), {}), 1);
}
#endif

}  // namespace
}  // namespace brenvik
