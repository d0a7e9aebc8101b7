// The lookup command's language: chosen from the locale as gettext chooses it, the catalogs
// built into the program, and the numbered places a translation may reorder.
#include <gtest/gtest.h>

#include "cli/messages.h"
#include "lookup/message_text.h"
#include "tests/support/environment_map.h"

namespace brenvik {
namespace {

using testing::Env;

TEST(CommandLanguage, TheFirstLocaleVariableSetChoosesAndEveryChineseLocaleGetsTheChineseCatalog) {
  const struct {
    const char* what;
    std::map<std::string, std::string> environment;
    std::string_view catalog;  // empty: English
  } rows[] = {
      {"nothing set", {}, ""},
      {"LANG Chinese", {{"LANG", "zh_CN.UTF-8"}}, "zh_CN"},
      {"Singapore", {{"LANG", "zh_SG.UTF-8"}}, "zh_CN"},
      {"Taiwan", {{"LANG", "zh_TW.UTF-8"}}, "zh_CN"},
      {"Hong Kong, GBK", {{"LANG", "zh_HK.GBK"}}, "zh_CN"},
      {"the language alone", {{"LANG", "zh"}}, "zh_CN"},
      {"a modifier", {{"LANG", "zh_CN@pinyin"}}, "zh_CN"},
      {"C", {{"LANG", "C"}}, ""},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}, ""},
      {"POSIX", {{"LANG", "POSIX"}}, ""},
      {"American", {{"LANG", "en_US.UTF-8"}}, ""},
      {"a language with no catalog", {{"LANG", "de_DE.UTF-8"}}, ""},
      {"not Chinese though it begins with z", {{"LANG", "zu_ZA.UTF-8"}}, ""},
      {"LC_ALL first", {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, ""},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "zh_TW.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "zh_CN"},
      {"LC_MESSAGES English before LANG", {{"LC_MESSAGES", "C"}, {"LANG", "zh_CN.UTF-8"}}, ""},
      {"an empty LC_ALL counts as not set", {{"LC_ALL", ""}, {"LANG", "zh_CN.UTF-8"}}, "zh_CN"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cli::LanguageFromEnvironment(Env(row.environment)).catalog, row.catalog) << row.what;
  }
  // Windows' names of the user's UI language.
  EXPECT_EQ(cli::LanguageOfLocale("zh-CN").catalog, "zh_CN");
  EXPECT_EQ(cli::LanguageOfLocale("zh-TW").catalog, "zh_CN");
  EXPECT_TRUE(cli::LanguageOfLocale("en-US").English());
}

TEST(CommandLanguage, TextsTranslatedWithTheirPlacesFilledInTheTranslationsOrder) {
  const struct Scope {
    Scope() { cli::SetLanguage({"zh_CN"}); }
    ~Scope() { cli::SetLanguage({}); }
  } chinese;
  EXPECT_EQ(cli::CurrentLanguage().catalog, "zh_CN");
  // The catalog puts the option first: the places keep their values wherever they stand.
  EXPECT_EQ(cli::Tr("{1} takes no value", {"--json"}), "--json 不带值");
  EXPECT_EQ(cli::Tr("bad NAME {1} {2}: {3}", {"3", "\"x\"", "原因"}), "第 3 个 NAME \"x\" 有误：原因");
  // A value is never read as a place, and a text the catalog lacks stays English.
  EXPECT_EQ(cli::Tr("unknown option {1}", {"{2}"}), "未知选项 {2}");
  EXPECT_EQ(cli::Tr("no such text {1}", {"x"}), "no such text x");
  // The core's messages, from the same catalog.
  EXPECT_EQ(MessageText("{1}, line {2}: {3}", {"f.conf", "2", "x"}), "f.conf 第 2 行：x");
  EXPECT_EQ(cli::Translation("zh_CN", "Status: "), "状态：");
  EXPECT_EQ(cli::Translation("zh_CN", "no such text"), std::nullopt);
  EXPECT_EQ(cli::Translation("xx", "Status: "), std::nullopt);
}

TEST(CommandLanguage, EnglishIsTheTextAsWritten) {
  EXPECT_TRUE(cli::CurrentLanguage().English());
  EXPECT_EQ(cli::Tr("Game {1}: ", {"5"}), "Game 5: ");
  EXPECT_EQ(MessageText("{1}, line {2}: {3}", {"f.conf", "2", "x"}), "f.conf, line 2: x");
  EXPECT_EQ(FillPlaces("{2} before {1}, {3} has no value, {0} and {x} are no places", {"a", "b"}),
            "b before a, {3} has no value, {0} and {x} are no places");
}

}  // namespace
}  // namespace brenvik
