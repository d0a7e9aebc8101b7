// The configuration file: where it is looked for, what a good one sets, every kind of bad
// line, and its place between the environment and the default.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "lookup/config_file.h"
#include "tests/support/temp_directory.h"

namespace brenvik {
namespace {

Environment Env(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> const char* {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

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
  for (const auto& row : rows) EXPECT_EQ(DefaultConfigPath(Env(row.env), row.place), row.path) << row.what;
}

TEST(ParseConfig, ReadsSettingsAroundCommentsBlankLinesAndLineEnds) {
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

  EXPECT_TRUE(read.remember);
  const ConfigRead forget = ParseConfig("demo = yes\nremember = no\n", "brenvik.conf");
  EXPECT_EQ(forget.error, "");
  EXPECT_TRUE(forget.demo);
  EXPECT_FALSE(forget.remember);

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
  std::string File() const { return (directory_.Path() / testing::kConfigFolder / "brenvik.conf").string(); }
  void Write(const std::string& contents) const { directory_.WriteConfig(contents); }
  Environment With(std::map<std::string, std::string> variables) const {
    variables[testing::kConfigHomeVariable] = directory_.Path().string();
    return Env(std::move(variables));
  }

  testing::TempDirectory directory_;
};

TEST_F(ConfigDirectory, ReadConfigTakesAMissingFileAsEmptyAndRefusesWhatCannotBeAFile) {
  std::filesystem::create_directories(directory_.Path() / "brenvik");
  const ConfigRead missing = ReadConfig(File());
  EXPECT_EQ(missing.error, "");
  EXPECT_FALSE(missing.file.statsOrigin);

  std::filesystem::create_directory(File());
  EXPECT_EQ(ReadConfig(File()).error, File() + ": a directory, not a file");
  std::filesystem::remove(File());

  Write("# " + std::string(kLargestConfigFile, 'x') + "\n");
  EXPECT_EQ(ReadConfig(File()).error, File() + ": larger than 64 KiB, not a configuration file");

  Write("stats-origin = http://s.test\n");
  const ConfigRead good = ReadConfig(File());
  EXPECT_EQ(good.error, "");
  EXPECT_EQ(good.file.statsOrigin, std::optional<std::string>("http://s.test"));
}

TEST_F(ConfigDirectory, ChooseConfiguredSiteReadsTheFileBelowTheEnvironment) {
  Write("stats-origin = http://s.file/\nimage-origin = http://i.file\n");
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
  EXPECT_TRUE(ChooseConfiguredSite({}, With({})).demo);
  EXPECT_TRUE(ChooseConfiguredSite({}, With({{"BRENVIK_STATS_ORIGIN", ""}})).demo);
  EXPECT_FALSE(ChooseConfiguredSite({}, With({{"BRENVIK_STATS_ORIGIN", "http://s.env"}})).demo);
  EXPECT_FALSE(ChooseConfiguredSite({.statsOrigin = "http://s.opt"}, With({})).demo);
  Write("demo = no\n");
  const SiteChoice off = ChooseConfiguredSite({}, With({}));
  EXPECT_FALSE(off.demo);
  ASSERT_TRUE(off.site);
  EXPECT_TRUE(off.site->statsOriginDefault);
}

TEST_F(ConfigDirectory, ABadFileIsAnErrorEvenWhereOptionsWouldHideIt) {
  Write("stats-origin = http://s.file\nimage-origin = ftp://i.file\n");
  const SiteChoice choice =
      ChooseConfiguredSite({.statsOrigin = "http://s.opt", .imageOrigin = "http://i.opt"}, With({}));
  EXPECT_FALSE(choice.site);
  EXPECT_TRUE(choice.badFile);
  EXPECT_EQ(choice.error, File() + ", line 2: bad image-origin \"ftp://i.file\": an origin is http:// or https://, "
                                   "a host and an optional port");

  const SiteChoice badOption = ChooseConfiguredSite({.statsOrigin = "nonsense"}, Env({{"HOME", directory_.Path().string()}}));
  EXPECT_FALSE(badOption.site);
  EXPECT_FALSE(badOption.badFile);
}

}  // namespace
}  // namespace brenvik
