// The team view's rows made from results of the sample site's own pages (as --demo serves
// them), of failed downloads and of refused names; their sorting, the table of one query and
// its copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/pages.h"
#include "lookup/downloads.h"
#include "lookup/team_rows.h"
#include "lookup/texts.h"
#include "text/codepage.h"

namespace brenvik::team {
namespace {

const Site kSite{"http://stats.test", "http://img.test/promo.jpg"};
const Text kServer = Utf8ToAnsi("艾欧尼亚(电信一)");

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The team view's download: the player's detail page alone, as the sample site writes it.
QueryResult PageOfSampleSite(const std::string& player) {
  return PageOnlyResult(FetchResult{.body = B(demo::DetailPage("艾欧尼亚", player, kSite.statsOrigin)), .status = 200, .failure = FetchFailure::kNone, .reason = {}},
                        kSite);
}

QueryResult Failed(FetchFailure failure, long status = 0, std::string body = {}) {
  return PageOnlyResult(FetchResult{.body = B(body), .status = status, .failure = failure, .reason = "x"}, kSite);
}

std::vector<std::string> Texts(const Row& row) {
  std::vector<std::string> texts;
  for (const Cell& cell : row.cells) texts.push_back(cell.text);
  return texts;
}

TEST(TeamRows, AFoundPlayersRowHoldsTheValuesOfItsPage) {
  const struct {
    const char* player;
    std::vector<std::string> cells;
    std::vector<Mark> recent;
  } cases[] = {
      {"青石过客R2",
       {"青石过客R2", "30", "5821", "超凡大师", "1342", "52.3%", "486", "48.0%", "97", "60.8%", "胜负胜胜负",
        "疾风剑客、九尾妖狐、寒冰射手", "已查到"},
       {Mark::kWin, Mark::kLoss, Mark::kWin, Mark::kWin, Mark::kLoss}},
      // A win rate of three characters ("0.0%"): the rate alone, not the main window's fourth byte.
      {"新来的小兵",
       {"新来的小兵", "8", "412", "英勇黄铜", "21", "42.9%", "0", "0.0%", "3", "33.3%", "负胜", "寒冰射手", "已查到"},
       {Mark::kLoss, Mark::kWin}},
  };
  for (const auto& c : cases) {
    const Row row = ResultRow(c.player, PageOfSampleSite(c.player));
    EXPECT_EQ(row.state, RowState::kFound) << c.player;
    EXPECT_EQ(Texts(row), c.cells) << c.player;
    EXPECT_EQ(row.recent, c.recent) << c.player;
    EXPECT_EQ(row.name, c.player);
    EXPECT_FALSE(row.CanRetry());
    EXPECT_EQ(row.At(Column::kState).colour, kWinColour);
  }
  const Row row = ResultRow("青石过客R2", PageOfSampleSite("青石过客R2"));
  EXPECT_EQ(row.At(Column::kLevel).number, 30.0);
  EXPECT_EQ(row.At(Column::kWinRate2).number, 48.0);
  EXPECT_EQ(row.At(Column::kRecent).number, 3.0);  // wins
  EXPECT_FALSE(row.At(Column::kPowerTitle).number);
}

TEST(TeamRows, NotFoundFailedAndRefusedRowsSayWhyInRed) {
  // A found page that broke off half-way is not cut: its row is the failure, not half a record.
  const std::string page = demo::DetailPage("艾欧尼亚", "青石过客R2", kSite.statsOrigin);
  const struct {
    const char* what;
    Row row;
    RowState state;
    std::string text;
  } cases[] = {
      {"not found", ResultRow("没有这个人", PageOfSampleSite("没有这个人")), RowState::kNotFound, "查无此人"},
      {"site down", ResultRow("甲", Failed(FetchFailure::kConnectionRefused)), RowState::kFailed,
       "查询失败：连接被拒绝"},
      {"no such host", ResultRow("甲", Failed(FetchFailure::kHostNotFound)), RowState::kFailed, "查询失败：找不到主机"},
      {"HTTP error", ResultRow("甲", Failed(FetchFailure::kServerError, 503, "busy")), RowState::kFailed,
       "查询失败：网站返回错误 503"},
      {"cut page", ResultRow("甲", Failed(FetchFailure::kBrokenOff, 200, page.substr(0, page.size() / 2))),
       RowState::kFailed, "查询失败：连接中断，页面不完整"},
      {"timed out", ResultRow("甲", Failed(FetchFailure::kTimedOut)), RowState::kFailed, "查询失败：连接超时"},
      {"empty answer", ResultRow("甲", Failed(FetchFailure::kEmptyAnswer, 200)), RowState::kFailed,
       "查询失败：没有收到任何数据"},
      {"name refused", RefusedRow("😀", NameProblem{NameFault::kNoGbk, 0, U'\U0001F600', "😀"}),
       RowState::kNameRefused, "无法查询：召唤师名称含有无法查询的字符 U+1F600！"},
      {"name too long", RefusedRow("x", NameProblem{.fault = NameFault::kTooLong}), RowState::kNameRefused,
       "无法查询：召唤师名称太长，无法查询！"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.row.state, c.state) << c.what;
    EXPECT_EQ(c.row.At(Column::kState).text, c.text) << c.what;
    EXPECT_EQ(c.row.At(Column::kState).colour, layout::kRed) << c.what;
    EXPECT_EQ(c.row.CanRetry(), c.state == RowState::kFailed) << c.what;
    for (std::size_t i = 1; i + 1 < kColumnCount; ++i) EXPECT_EQ(c.row.cells[i].text, "") << c.what << " column " << i;
    EXPECT_TRUE(c.row.recent.empty()) << c.what;
  }
}

TEST(TeamRows, ResultsWithPicturesAreTrustedAsTheMainWindowTrustsThem) {
  // The whole query, pictures included, over the sample site's page: the first icon's second
  // download decides whether the results are shown, as in the main window.
  for (const bool steady : {true, false}) {
    int firstIcon = 0;
    SequentialDownloads downloads([&](const Text& address) -> Bytes {
      if (address.starts_with(kSite.statsOrigin + "/playerDetail")) {
        return B(demo::DetailPage("艾欧尼亚", "疾风之影", kSite.statsOrigin));
      }
      if (address.ends_with("hero-ahri.gif")) return B(steady || firstIcon++ == 0 ? "GIF89a" : "GIF89a-other");
      return B("BM" + address);
    });
    QueryRequest request{Utf8ToAnsi("疾风之影"), kServer, {}};
    request.address = DetailPageAddress(kSite, request.playerName, kServer);
    const Row row = ResultRow("疾风之影", FetchQuery(request, kSite, downloads));
    ASSERT_EQ(row.state, RowState::kFound);
    if (steady) {
      EXPECT_EQ(row.At(Column::kRecent).text, "胜胜胜负胜");
      EXPECT_EQ(row.At(Column::kRecent).number, 4.0);
    } else {
      EXPECT_EQ(row.At(Column::kRecent).text, AnsiToUtf8(Messages().noData));
      EXPECT_TRUE(row.recent.empty());
      EXPECT_FALSE(row.At(Column::kRecent).number);
    }
  }
}

TEST(TeamRows, AnOverlongNameIsShownCutBetweenCharacters) {
  std::string name;
  for (int i = 0; i < 40; ++i) name += "长";
  const Row row = QueryingRow(name);
  EXPECT_EQ(row.name, name);
  EXPECT_EQ(row.At(Column::kName).text, name.substr(0, 96) + "…");
  const Row longer = QueryingRow(std::string("x").append(name));  // byte 96 falls inside a character
  EXPECT_EQ(longer.At(Column::kName).text, std::string("x").append(name, 0, 93).append("…"));
  EXPECT_EQ(QueryingRow("甲").At(Column::kState).text, "查询中…");
}

// A table of one query: the three sample players, one not found, one that failed, one refused.
TeamTable FilledTable() {
  TeamTable table;
  const std::vector<TeamRequest> requests =
      table.Begin("青石过客R2\n没有这个人，疾风之影\n断线的人\n😀\n新来的小兵", kSite, kServer);
  for (const TeamRequest& r : requests) {
    const std::string name = AnsiToUtf8(r.request.playerName);
    table.SetResult(r.generation, r.row,
                    name == "断线的人" ? Failed(FetchFailure::kConnectionRefused) : PageOfSampleSite(name));
  }
  return table;
}

std::vector<std::string> NamesIn(const TeamTable& table, const std::vector<std::size_t>& order) {
  std::vector<std::string> names;
  for (const std::size_t i : order) names.push_back(table.Rows()[i].name);
  return names;
}

TEST(TeamRows, ColumnsSortNumbersAsNumbersTextAsGbkAndEmptyCellsLast) {
  const TeamTable table = FilledTable();
  using Names = std::vector<std::string>;
  const struct {
    Column column;
    bool ascending;
    Names order;
  } cases[] = {
      // "8" before "30"; two equal levels keep the text's order; rows without a level last.
      {Column::kLevel, true, {"新来的小兵", "青石过客R2", "疾风之影", "没有这个人", "断线的人", "😀"}},
      {Column::kLevel, false, {"青石过客R2", "疾风之影", "新来的小兵", "没有这个人", "断线的人", "😀"}},
      {Column::kWinRate1, true, {"新来的小兵", "青石过客R2", "疾风之影", "没有这个人", "断线的人", "😀"}},
      {Column::kRecent, false, {"疾风之影", "青石过客R2", "新来的小兵", "没有这个人", "断线的人", "😀"}},
      // GBK order (疾 ji, 青 qing, 新 xin), not the code points' (新 U+65B0 first).
      {Column::kName, true, {"😀", "断线的人", "疾风之影", "没有这个人", "青石过客R2", "新来的小兵"}},
      // 最强王者 (zui), 英勇黄铜 (ying), 超凡大师 (chao)
      {Column::kPowerTitle, false, {"疾风之影", "新来的小兵", "青石过客R2", "没有这个人", "断线的人", "😀"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesIn(table, table.Sorted(c.column, c.ascending)), c.order) << kColumns[static_cast<std::size_t>(c.column)].caption << (c.ascending ? " up" : " down");
  }
  // By no column: the order of the text, whichever way.
  for (const bool ascending : {true, false}) {
    EXPECT_EQ(NamesIn(table, table.Sorted(std::nullopt, ascending)),
              (Names{"青石过客R2", "没有这个人", "疾风之影", "断线的人", "😀", "新来的小兵"}));
  }
}

TEST(TeamRows, ATableHoldsOneRowPerNameAndRequestsOnlyTheNamesThatMayBeSent) {
  TeamTable table;
  std::string pasted = "[21:03] 青石过客R2 加入了队伍聊天\n😀\n";
  for (int i = 1; i <= 9; ++i) pasted += "玩家" + std::to_string(i) + "，";
  const std::vector<TeamRequest> requests = table.Begin(pasted, kSite, kServer);

  ASSERT_EQ(table.Rows().size(), 10u);
  EXPECT_EQ(table.LeftOut(), 1u);
  EXPECT_EQ(table.Notice(), "另有 1 个名字未查询（每次最多查询 10 个）");
  EXPECT_EQ(table.Rows()[1].state, RowState::kNameRefused);
  ASSERT_EQ(requests.size(), 9u);
  EXPECT_EQ(requests[0].row, 0u);
  EXPECT_EQ(requests[1].row, 2u);  // the refused row asks for nothing
  EXPECT_EQ(requests[0].request.address, DetailPageAddress(kSite, Utf8ToAnsi("青石过客R2"), kServer));
  EXPECT_EQ(requests[0].request.serverEntry, kServer);
  for (std::size_t i = 2; i < 10; ++i) EXPECT_EQ(table.Rows()[i].state, RowState::kQuerying);

  // A new query replaces it: the old query's results are ignored.
  const std::uint64_t old = requests[0].generation;
  const std::vector<TeamRequest> again = table.Begin("疾风之影", kSite, kServer);
  EXPECT_EQ(table.Notice(), "");
  EXPECT_FALSE(table.SetResult(old, 0, PageOfSampleSite("青石过客R2")));
  EXPECT_EQ(table.Rows()[0].state, RowState::kQuerying);

  // A failed row may be looked up again, with the same request; a found one may not.
  ASSERT_TRUE(table.SetResult(again[0].generation, 0, Failed(FetchFailure::kTimedOut)));
  EXPECT_FALSE(table.SetResult(again[0].generation, 0, PageOfSampleSite("疾风之影")));  // waits for nothing
  const std::optional<TeamRequest> retry = table.Retry(0);
  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->request.address, again[0].request.address);
  EXPECT_EQ(table.Rows()[0].state, RowState::kQuerying);
  ASSERT_TRUE(table.SetResult(retry->generation, 0, PageOfSampleSite("疾风之影")));
  EXPECT_EQ(table.Rows()[0].state, RowState::kFound);
  EXPECT_FALSE(table.Retry(0));
}

TEST(TeamRows, TheDemoLobbyGivesTheTenPlayersOfAGameAllFound) {
  TeamTable table;
  const std::vector<TeamRequest> requests = table.Begin(demo::DemoLobby(), kSite, kServer);
  const std::vector<std::string> known = demo::KnownPlayers();
  ASSERT_EQ(requests.size(), 10u);
  EXPECT_EQ(table.LeftOut(), 0u);
  for (const TeamRequest& r : requests) {
    const std::string name = AnsiToUtf8(r.request.playerName);
    EXPECT_EQ(name, known[3 + r.row]);
    ASSERT_TRUE(table.SetResult(r.generation, r.row, PageOfSampleSite(name)));
    EXPECT_EQ(table.Rows()[r.row].state, RowState::kFound) << name;
  }
  // The varied records: a new player with three games (and a win rate of 100.0%, of which the
  // main window shows "100."), one who plays no ranked games.
  const auto row = [&](const std::string& name) {
    for (const Row& r : table.Rows())
      if (r.name == name) return Texts(r);
    return std::vector<std::string>{};
  };
  EXPECT_EQ(row("初来乍到"), (std::vector<std::string>{"初来乍到", "3", "96", "坚韧黑铁", "4", "25.0%", "0", "0.0%", "1",
                                                     "100%", "负胜负", "黑暗之女", "已查到"}));
  EXPECT_EQ(row("只玩大乱斗")[static_cast<std::size_t>(Column::kGames2)], "0");
  EXPECT_EQ(row("只玩大乱斗")[static_cast<std::size_t>(Column::kGames3)], "2204");
}

TEST(TeamRows, CopyGivesTheSelectedRowsAsTabSeparatedText) {
  const TeamTable table = FilledTable();
  EXPECT_EQ(table.Copy({5, 1}, "\r\n"),
            "新来的小兵\t8\t412\t英勇黄铜\t21\t42.9%\t0\t0.0%\t3\t33.3%\t负胜\t寒冰射手\t已查到\r\n"
            "没有这个人\t\t\t\t\t\t\t\t\t\t\t\t查无此人\r\n");
  TeamTable odd;
  // A tab inside a name (pasted) is no cell boundary; the name check refuses it.
  (void)odd.Begin("a\tb", kSite, kServer);
  EXPECT_EQ(odd.Copy({0}), "a b\t\t\t\t\t\t\t\t\t\t\t\t无法查询：召唤师名称含有控制字符 U+0009！\n");
}

}  // namespace
}  // namespace brenvik::team
