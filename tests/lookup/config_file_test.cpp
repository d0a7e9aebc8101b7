// The configuration file: where it is looked for, what a good one sets, every kind of bad
// line, and its place between the environment and the default.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "lookup/config_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include "tests/support/environment_map.h"
#include "tests/support/temp_directory.h"

namespace brenvik {
namespace {

using testing::Env;

// Each row gives the environment and the platform's rules, and the path expected, or nullopt when
// no base directory can be used. An absolute XDG_CONFIG_HOME wins; an empty or relative one falls
// back to HOME/.config; with neither usable there is no path. Under the Windows rules only APPDATA
// counts, so HOME alone gives nothing.
TEST(DefaultConfigPath, FollowsTheBaseDirectoryOfEachPlatform) {
  const struct {
    const char* what;
    std::map<std::string, std::string> env;
    ConfigPlace place;
    std::optional<std::string> path;
  } rows[] = {
      {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/u"}}, ConfigPlace::kXdg,
       "/x/conf/brenvik/brenvik.conf"},
      {"HOME without XDG_CONFIG_HOME", {{"HOME", "/home/u"}}, ConfigPlace::kXdg, "/home/u/.config/brenvik/brenvik.conf"},
      {"an empty XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, ConfigPlace::kXdg,
       "/home/u/.config/brenvik/brenvik.conf"},
      {"a relative XDG_CONFIG_HOME is ignored", {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/u"}}, ConfigPlace::kXdg,
       "/home/u/.config/brenvik/brenvik.conf"},
      {"neither", {{"XDG_CONFIG_HOME", "conf"}}, ConfigPlace::kXdg, std::nullopt},
      {"APPDATA", {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}, {"HOME", "/home/u"}}, ConfigPlace::kWindows,
       "C:\\Users\\u\\AppData\\Roaming\\Brenvik\\brenvik.conf"},
      {"no APPDATA", {{"HOME", "/home/u"}}, ConfigPlace::kWindows, std::nullopt},
  };
  // The row's own description is streamed with a failure, so a broken case is named rather than
  // shown only as an index.
  for (const auto& row : rows) EXPECT_EQ(DefaultConfigPath(Env(row.env), row.place), row.path) << row.what;
}

TEST(ParseConfig, ReadsSettingsAroundCommentsBlankLinesAndLineEnds) {
  // One input mixes the cases: a UTF-8 byte-order mark, CR LF and bare LF ends, spaces and tabs
  // around the name and the equals sign, trailing spaces, an indented comment, a whitespace-only
  // line and a last line with no end.
  const ConfigRead read = ParseConfig(
      "\xEF\xBB\xBF# the mirror\r\n"
      "\r\n"
      "  stats-origin\t=  http://stats.test:8080/  \r\n"
      "   # image-origin = nonsense\n"
      "\t\n"
      "image-origin=https://images.test",
      "brenvik.conf");
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.file.statsOrigin, std::optional<std::string>("http://stats.test:8080/"));
  EXPECT_EQ(read.file.imageOrigin, std::optional<std::string>("https://images.test"));

  // Nothing in the first input sets remember, so it defaults to true; the second input turns demo
  // on and remember off.
  EXPECT_TRUE(read.remember);
  const ConfigRead forget = ParseConfig("demo = yes\nremember = no\n", "brenvik.conf");
  EXPECT_EQ(forget.error, "");
  EXPECT_TRUE(forget.demo);
  EXPECT_FALSE(forget.remember);

  // A file of only comments and blank lines is no error and leaves both origins unset.
  const ConfigRead empty = ParseConfig("# nothing set\n\n", "brenvik.conf");
  EXPECT_EQ(empty.error, "");
  EXPECT_FALSE(empty.file.statsOrigin);
  EXPECT_FALSE(empty.file.imageOrigin);
}

TEST(ParseConfig, EveryKindOfBadLineIsNamedWithItsLineAndNothingIsUsed) {
  const std::string origin = ": an origin is http:// or https://, a host and an optional port";
  const struct {
    std::string contents;
    std::string error;
  } rows[] = {
      {"# ok\nstats-origin http://s.test\n", "f.conf, line 2: \"stats-origin http://s.test\" is not a setting: a line is name = value, a # comment or blank"},
      {"stat-origin = http://s.test", "f.conf, line 1: unknown setting \"stat-origin\" (the settings are stats-origin, image-origin, demo and remember)"},
      {"= http://s.test", "f.conf, line 1: unknown setting \"\" (the settings are stats-origin, image-origin, demo and remember)"},
      {"image-origin = http://i.test\n\nimage-origin =", "f.conf, line 3: image-origin is set again (first on line 1)"},
      {"image-origin =  \r\n", "f.conf, line 1: image-origin has no value"},
      {"stats-origin = http://s.test/playerDetail.php", "f.conf, line 1: bad stats-origin \"http://s.test/playerDetail.php\"" + origin},
      {"stats-origin = http://s.test # mirror", "f.conf, line 1: bad stats-origin \"http://s.test # mirror\"" + origin},
      {"image-origin = http://i\x01.test", "f.conf, line 1: bad image-origin \"http://i\\x01.test\"" + origin},
      {"demo = yes\ndemo = no", "f.conf, line 2: demo is set again (first on line 1)"},
      {"demo = true", "f.conf, line 1: bad demo \"true\": it is yes or no"},
      {"remember = no\nremember = no", "f.conf, line 2: remember is set again (first on line 1)"},
      {"remember = off", "f.conf, line 1: bad remember \"off\": it is yes or no"},
      {"remember = no\ndemo = maybe", "f.conf, line 2: bad demo \"maybe\": it is yes or no"},
  };
  for (const auto& row : rows) {
    const ConfigRead read = ParseConfig(row.contents, "f.conf");
    EXPECT_EQ(read.error, row.error);
    EXPECT_FALSE(read.file.statsOrigin) << row.error;
    EXPECT_FALSE(read.file.imageOrigin) << row.error;
    EXPECT_FALSE(read.demo) << row.error;
    EXPECT_TRUE(read.remember) << row.error;
  }
}

// A fresh directory standing in for the user's configuration folder.
class ConfigDirectory : public ::testing::Test {
 protected:
  // File() names the path the library resolves under the temporary directory, and With() points
  // the configuration-home variable there, so ChooseConfiguredSite finds the file each test
  // writes.
  std::string File() const { return (directory_.Path() / testing::kConfigFolder / "brenvik.conf").string(); }
  void Write(const std::string& contents) const { directory_.WriteConfig(contents); }
  Environment With(std::map<std::string, std::string> variables) const {
    variables[testing::kConfigHomeVariable] = directory_.Path().string();
    return Env(std::move(variables));
  }

  testing::TempDirectory directory_;
};

// A missing file reads as empty with no error, while something that is not a file at that path is
// refused with its own message.
TEST_F(ConfigDirectory, ReadConfigTakesAMissingFileAsEmptyAndRefusesWhatCannotBeAFile) {
  std::filesystem::create_directories(directory_.Path() / "brenvik");
  const ConfigRead missing = ReadConfig(File());
  EXPECT_EQ(missing.error, "");
  EXPECT_FALSE(missing.file.statsOrigin);

  std::filesystem::create_directory(File());
  EXPECT_EQ(ReadConfig(File()).error, File() + ": a directory, not a file");
  std::filesystem::remove(File());

  // The comment line is three bytes longer than kLargestConfigFile, enough to be refused as too
  // large.
  Write("# " + std::string(kLargestConfigFile, 'x') + "\n");
  EXPECT_EQ(ReadConfig(File()).error, File() + ": larger than 64 KiB, not a configuration file");

  Write("stats-origin = http://s.test\n");
  const ConfigRead good = ReadConfig(File());
  EXPECT_EQ(good.error, "");
  EXPECT_EQ(good.file.statsOrigin, std::optional<std::string>("http://s.test"));
}

TEST_F(ConfigDirectory, ReadConfigReadsTheEncodingsAWindowsEditorSaves) {
  // "# 镜像\r\nstats-origin = http://s.test\r\n" in each form.
  const auto utf16 = [](bool little) {
    // The two Han characters make the text non-ASCII. Each UTF-16 unit is split into its high and
    // low byte and written after the byte-order mark in that form's order; '#' (0x0023) becomes 23
    // 00 little-endian and 00 23 big-endian.
    const std::u16string text = u"# \u955C\u50CF\r\nstats-origin = http://s.test\r\n";
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"UTF-8", "# 镜像\r\nstats-origin = http://s.test\r\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF# 镜像\r\nstats-origin = http://s.test\r\n"},
      {"UTF-16 LE with its mark", utf16(true)},
      {"UTF-16 BE with its mark", utf16(false)},
  };
  // All four encodings must yield the same single setting, with the comment line's characters
  // decoded without error.
  for (const auto& row : rows) {
    Write(row.bytes);
    const ConfigRead read = ReadConfig(File());
    EXPECT_EQ(read.error, "") << row.what;
    EXPECT_EQ(read.file.statsOrigin, std::optional<std::string>("http://s.test")) << row.what;
  }
  // A bad line of a UTF-16 file is quoted as text, not as its bytes.
  Write("\xFF\xFE" + std::string("x\0=\0", 4));
  // The bytes are the little-endian mark followed by "x=" in UTF-16; the unknown name is reported
  // before the missing value, and it is quoted as decoded text rather than with its zero bytes.
  EXPECT_EQ(ReadConfig(File()).error, File() + ", line 1: unknown setting \"x\" (the settings are stats-origin, image-origin, demo and remember)");
}

TEST_F(ConfigDirectory, ChooseConfiguredSiteReadsTheFileBelowTheEnvironment) {
  Write("stats-origin = http://s.file/\nimage-origin = http://i.file\n");
  // Each origin is chosen on its own: the statistics origin comes from the file, with its trailing
  // slash removed, and the image origin from the variable, which outranks the file. The
  // promotional URL is that image origin plus kPromoPath, and statsOriginDefault is false because
  // the file named a site.
  const SiteChoice choice = ChooseConfiguredSite({}, With({{"BRENVIK_IMAGE_ORIGIN", "http://i.env"}}));
  ASSERT_TRUE(choice.site) << choice.error;
  EXPECT_EQ(choice.site->statsOrigin, "http://s.file");
  EXPECT_EQ(choice.site->promoUrl, std::string("http://i.env") + kPromoPath);
  EXPECT_FALSE(choice.site->statsOriginDefault);
}

// "demo = yes" stands where the file's origins would: an option or a variable naming the
// statistics site wins over it.
TEST_F(ConfigDirectory, TheFilesDemoIsChosenUnlessTheStatisticsSiteIsNamedAbove) {
  Write("stats-origin = http://s.file\ndemo = yes\n");
  // An empty variable counts as unset, so demo still wins; a non-empty variable or an option
  // naming the statistics site turns demo off.
  EXPECT_TRUE(ChooseConfiguredSite({}, With({})).demo);
  EXPECT_TRUE(ChooseConfiguredSite({}, With({{"BRENVIK_STATS_ORIGIN", ""}})).demo);
  EXPECT_FALSE(ChooseConfiguredSite({}, With({{"BRENVIK_STATS_ORIGIN", "http://s.env"}})).demo);
  EXPECT_FALSE(ChooseConfiguredSite({.statsOrigin = "http://s.opt"}, With({})).demo);
  Write("demo = no\n");
  // With demo off and no origin anywhere, the site falls back to the default statistics origin.
  const SiteChoice off = ChooseConfiguredSite({}, With({}));
  EXPECT_FALSE(off.demo);
  ASSERT_TRUE(off.site);
  EXPECT_TRUE(off.site->statsOriginDefault);
}

TEST_F(ConfigDirectory, TheFileIsReadOnlyForAnOriginLeftToItAndThenABadOneIsAnError) {
  // The file's second line holds a bad origin, so it is an error only in the rows where the file
  // is actually read.
  Write("stats-origin = http://s.file\nimage-origin = ftp://i.file\n");
  const std::string bad = File() + ", line 2: bad image-origin \"ftp://i.file\": an origin is http:// or https://, "
                                   "a host and an optional port";
  const struct {
    const char* what;
    OriginOptions options;
    std::map<std::string, std::string> env;
    bool read;
  } rows[] = {
      {"both options", {.statsOrigin = "http://s.opt", .imageOrigin = "http://i.opt"}, {}, false},
      {"an option and a variable", {.statsOrigin = "http://s.opt"}, {{"BRENVIK_IMAGE_ORIGIN", "http://i.env"}}, false},
      {"both variables", {}, {{"BRENVIK_STATS_ORIGIN", "http://s.env"}, {"BRENVIK_IMAGE_ORIGIN", "http://i.env"}}, false},
      {"one option: the other is left to the file", {.statsOrigin = "http://s.opt"}, {}, true},
      {"an empty variable counts as none", {.statsOrigin = "http://s.opt"}, {{"BRENVIK_IMAGE_ORIGIN", ""}}, true},
  };
  for (const auto& row : rows) {
    const SiteChoice choice = ChooseConfiguredSite(row.options, With(row.env));
    // When the options and variables supply both origins, the file is never read and its bad line
    // costs nothing; otherwise the choice has no site, badFile is set and the error quotes the
    // file's line.
    EXPECT_EQ(choice.site.has_value(), !row.read) << row.what;
    EXPECT_EQ(choice.badFile, row.read) << row.what;
    EXPECT_EQ(choice.error, row.read ? bad : "") << row.what;
  }

  // A bad option leaves no site, yet badFile stays false, because the failure belongs to the
  // option and not to the file.
  const SiteChoice badOption = ChooseConfiguredSite({.statsOrigin = "nonsense"}, Env({{"HOME", directory_.Path().string()}}));
  EXPECT_FALSE(badOption.site);
  EXPECT_FALSE(badOption.badFile);
}

#ifndef _WIN32
TEST_F(ConfigDirectory, WhatIsNoRegularFileIsRefusedAtOnceNeverWaitedOn) {
  std::filesystem::create_directories(directory_.Path() / "brenvik");
  // A FIFO with no writer would block an open for reading, and one with a writer that never
  // writes would block the read.
  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  // The time bound catches a read that would block on the FIFO instead of refusing it, and it
  // covers both ReadConfig and ChooseConfiguredSite.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadConfig(File()).error, File() + ": a FIFO, not a file");
  EXPECT_EQ(ChooseConfiguredSite({}, With({})).error, File() + ": a FIFO, not a file");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // /dev/null is a device rather than a FIFO or directory, so it gets the general message.
  EXPECT_EQ(ReadConfig("/dev/null").error, "/dev/null: not a regular file");
  std::filesystem::remove(File());
  // A symbolic link to a regular file is that file.
  Write("stats-origin = http://s.test\n");
  std::filesystem::rename(File(), File() + ".real");
  // The configuration path becomes a link to the renamed file, and reading through it must still
  // give the setting.
  std::filesystem::create_symlink(File() + ".real", File());
  EXPECT_EQ(ReadConfig(File()).file.statsOrigin, std::optional<std::string>("http://s.test"));
}
#endif

}  // namespace
}  // namespace brenvik
