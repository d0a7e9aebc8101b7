// brenvik-lookup's text and JSON on the paths the sample site never takes: first-icon
// downloads that differ, and found pages with too few table cells, with the labels in English
// and in Chinese. The query runs through the real stages on the command's own form, its
// downloads answered from memory.
#include <gtest/gtest.h>

#include <map>

#include "cli/lookup_form.h"
#include "cli/messages.h"
#include "cli/report.h"
#include "lookup/downloads.h"
#include "lookup/form_names.h"
#include "lookup/texts.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

// Every address that starts with this stats origin is answered with the test page, and the promo
// address with "promo"; the routing is in Query.
const Site kSite{"http://stats.test", "http://img.test/promo.jpg"};

// Copies each character as one byte with no conversion, so the UTF-8 page reaches the downloads
// unchanged.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A found player's page (UTF-8) with `statisticsRows` rows of six cells, the six unused
// cells, and `games` games of four cells.
std::string FoundPage(int statisticsRows, int games) {
  // The head every test relies on: an avatar address, 12 in the first em, the title 黄金 and one
  // hero, 亚索; the table opens last.
  std::string page = "<a href=\"/\"><img src=\"http://img.test/avatar.jpg\" /></a><em>12</em>被赞7次"
                     "<p><em><span title='黄金'>900</span></em></p>"
                     "<li><a alt=\"点击查看相关比赛\"  title=\"亚索\"></a></li><table>";
  // Each statistics row has six cells, so two rows give twelve cells and three rows give eighteen.
  for (int r = 0; r < statisticsRows; ++r) page += "<tr><td>匹配赛</td><td>10</td><td>50.0%</td><td>5</td><td>5</td><td>1:00</td></tr>";
  // The six filler cells come only with games; a page with no games ends right after its
  // statistics rows.
  if (games > 0) {
    for (int i = 16; i <= 21; ++i) page += "<td>-</td>";
  }
  for (int g = 1; g <= games; ++g) {
    // Game g's icon is icon<g>.bmp, so only game 1 hits the special answer in Query; every other
    // icon gets "BM" plus its address.
    page += "<tr><td><img src=\"http://img.test/icon" + std::to_string(g) +
            ".bmp\" /></td><td>胜利</td><td><b>匹配赛</b></td><td>2026-12-11 10:00</td></tr>";
  }
  return page + "</table>";
}

// The labels' language for one scope; English again after it.
class LabelLanguage {
 public:
  // An empty catalog is English, as the "Game 1" and "Status: " cases below show; the destructor
  // sets English back.
  explicit LabelLanguage(std::string_view catalog) { cli::SetLanguage({catalog}); }
  ~LabelLanguage() { cli::SetLanguage({}); }
  // Copying is deleted, so the reset to English runs once, when the one scope ends.
  LabelLanguage(const LabelLanguage&) = delete;
  LabelLanguage& operator=(const LabelLanguage&) = delete;
};

struct LookupRun {
  // The form starts from the player name in the ANSI code page. Query fills request and result,
  // and the reports read all three.
  cli::LookupForm form{Utf8ToAnsi("玩家"), 0};
  QueryRequest request;
  QueryResult result;
};

// The query as brenvik-lookup runs it; the first icon answers `firstIcon` the first time
// and `firstIconAgain` the second.
void Query(LookupRun& run, const std::string& page, const std::string& firstIcon = "BM1",
           const std::string& firstIconAgain = "BM1") {
  // Counts the downloads of icon1.bmp. The first answer is firstIcon and every later one is
  // firstIconAgain, so "BM1" then "BM-other" gives two downloads of one icon that differ.
  int firstIconAsked = 0;
  SequentialDownloads downloads([&](const Text& address) -> Bytes {
    // rfind at position 0 tests only for a prefix: any path under the stats origin gets the page.
    if (address.rfind(kSite.statsOrigin, 0) == 0) return B(page);
    if (address == "http://img.test/icon1.bmp") return B(firstIconAsked++ == 0 ? firstIcon : firstIconAgain);
    if (address == kSite.promoUrl) return B("promo");
    return B("BM" + address);
  });
  // The order matters: BeginQuery reads the form, FetchQuery downloads with that request, and
  // ShowQuery writes the result back onto the form.
  run.request = BeginQuery(run.form, kSite);
  run.result = FetchQuery(run.request, kSite, downloads);
  ShowQuery(run.form, run.result);
}

TEST(LookupReport, GamesNotTrustedGiveTheNoDataMessageAndNoResults) {
  LookupRun run;
  // Five games, with the first icon differing between its two downloads: the games are not
  // trusted.
  Query(run, FoundPage(3, 5), "BM1", "BM-other");
  ASSERT_EQ(run.form.Caption(names::kResultLabels[0]), Messages().noData);

  const struct {
    std::string_view catalog, note, firstGame;
  } languages[] = {{"", "\nRecent games: 暂无数据！！！\n", "Game 1"}, {"zh_CN", "\n最近战绩：暂无数据！！！\n", "第1场"}};
  for (const auto& language : languages) {
    const LabelLanguage scope(language.catalog);
    const std::string text = cli::TextReport(run.form, run.result);
    EXPECT_NE(text.find(language.note), std::string::npos) << text;
    // Neither language writes a line for game 1.
    EXPECT_EQ(text.find(language.firstGame), std::string::npos) << text;
  }

  // The JSON comes from the request and the result, not the form, so it still lists all five games
  // with null results.
  const nlohmann::ordered_json json = cli::JsonReport(run.request, run.result);
  EXPECT_EQ(json["gamesNote"], "暂无数据！！！");
  ASSERT_EQ(json["games"].size(), 5u) << json.dump();
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(json["games"][g]["iconUrl"], "http://img.test/icon" + std::to_string(g + 1) + ".bmp");
    EXPECT_TRUE(json["games"][g]["result"].is_null()) << json.dump();
  }
  // The three statistics rows are kept even when the games are not trusted.
  EXPECT_EQ(json["statistics"].size(), 3u);
}

TEST(LookupReport, TrustedGamesGiveOneLinePerGameTheWindowWrites) {
  LookupRun run;
  // The default icons answer "BM1" both times, so the two games are trusted.
  Query(run, FoundPage(3, 2));
  const struct {
    std::string_view catalog, games, third, title;
  } languages[] = {
      {"", "\nGame 1: 胜利  匹配赛 2026-12-11 \nGame 2: 胜利  匹配赛 2026-12-11 \n", "Game 3", "\nTitle: 黄金\n"},
      {"zh_CN", "\n第1场：胜利  匹配赛 2026-12-11 \n第2场：胜利  匹配赛 2026-12-11 \n", "第3场", "\n称号：黄金\n"}};
  std::string dumps[2];
  for (std::size_t i = 0; i < 2; ++i) {
    const LabelLanguage scope(languages[i].catalog);
    const std::string text = cli::TextReport(run.form, run.result);
    EXPECT_EQ(text.rfind(languages[i].catalog.empty() ? "Status: " : "状态：", 0), 0u) << text;
    EXPECT_NE(text.find(languages[i].games), std::string::npos) << text;
    EXPECT_NE(text.find(languages[i].title), std::string::npos) << text;
    // The page has two games, so no line is written for a third.
    EXPECT_EQ(text.find(languages[i].third), std::string::npos) << text;
    dumps[i] = cli::JsonReport(run.request, run.result).dump();
  }
  EXPECT_EQ(dumps[0], dumps[1]);  // the JSON never changes with the language
  const nlohmann::ordered_json json = cli::JsonReport(run.request, run.result);
  ASSERT_EQ(json["games"].size(), 2u) << json.dump();
  // The JSON result is the text line's content without its label, two inner spaces and trailing
  // space included.
  EXPECT_EQ(json["games"][1]["result"], "胜利  匹配赛 2026-12-11 ");
  EXPECT_FALSE(json.contains("gamesNote"));
}

TEST(LookupReport, TooFewCellsLeaveOutWhatTheWindowDoesNotWrite) {
  const struct {
    int rows, games;
    bool statistics;
  } shapes[] = {{2, 0, false}, {3, 0, true}};
  for (const auto& shape : shapes) {
    LookupRun run;
    Query(run, FoundPage(shape.rows, shape.games));
    ASSERT_TRUE(run.result.page.Found());
    EXPECT_EQ(run.form.Caption(names::kStatisticsLabel).has_value(), shape.statistics);
    const LabelLanguage chinese("zh_CN");
    const std::string text = cli::TextReport(run.form, run.result);
    EXPECT_EQ(text.find("模式：") != std::string::npos, shape.statistics) << text;
    // With no games there is no recent-games line at all, not even the no-data note.
    EXPECT_EQ(text.find("最近战绩"), std::string::npos) << text;
    EXPECT_NE(text.find("\n称号：黄金\n"), std::string::npos) << text;

    const nlohmann::ordered_json json = cli::JsonReport(run.request, run.result);
    EXPECT_EQ(json.contains("statistics"), shape.statistics) << json.dump();
    // The games key stays, as an empty array, while gamesNote is left out.
    EXPECT_EQ(json["games"], nlohmann::ordered_json::array()) << json.dump();
    EXPECT_FALSE(json.contains("gamesNote"));
    EXPECT_EQ(json["profile"]["heroes"], nlohmann::ordered_json::array({"亚索"}));
  }
}

}  // namespace
}  // namespace brenvik
