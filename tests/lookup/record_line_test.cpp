// The one-line record: found with every part, and each part left out where the window shows
// nothing for it; not found and failed say so and nothing else.
#include <gtest/gtest.h>

#include "lookup/record_line.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

// A found player's result as the sample site's 青石过客R2 gives it, with every cell.
QueryResult Found() {
  QueryResult result;
  result.pageArrived = true;
  PageValues& page = result.page;
  page.level = "30";
  page.likes = "128";
  page.combatPower = "5821";
  page.powerTitle = Utf8ToAnsi("超凡大师");
  const char* modes[3][5] = {{"匹配赛", "1342", "52.3%702", "640", "312:05"},
                             {"排位赛", "  486", "48.0%> 57", "429", "118:40"},
                             {"大乱斗", "  97", "60.8%> 59", "38", "21:15"}};
  for (const auto& mode : modes)
    for (const char* cell : mode) page.cells.push_back(Utf8ToAnsi(cell));
  while (page.cells.size() < 21) page.cells.push_back("");
  const char* outcomes[5] = {"胜利", "失败", "胜利", "胜利", "失败"};
  for (const char* outcome : outcomes) {
    page.cells.push_back("icon");
    page.cells.push_back(Utf8ToAnsi(outcome));
    page.cells.push_back(Utf8ToAnsi("<b>匹配赛</b>"));
    page.cells.push_back("2026-12-10 08:00");
  }
  for (auto& icon : result.icons) icon = Bytes{1, 2, 3};
  result.firstIconAgain = Bytes{1, 2, 3};
  return result;
}

TEST(RecordLine, SaysWhatTheWindowShowsInOneLine) {
  const QueryRequest request{Utf8ToAnsi("青石过客R2"), Utf8ToAnsi("艾欧尼亚(电信一)"), "http://s.test/"};
  const std::string head = "青石过客R2 艾欧尼亚(电信一) ";
  const std::string stats = " 匹配52.3% 排位48.0% 大乱斗60.8%";

  QueryResult noTitle = Found();
  noTitle.page.powerTitle.clear();
  QueryResult iconCheckFailed = Found();
  iconCheckFailed.firstIconAgain = Bytes{9};
  QueryResult threeGames = Found();
  threeGames.page.cells.resize(33);  // cells 22 to 33: three games
  QueryResult lowRate = Found();
  lowRate.page.cells[7] = "0.0\xA3>";  // a rate under 10%: the four bytes take what "%</" became
  QueryResult fewCells = Found();
  fewCells.page.cells.resize(10);
  QueryResult notFound;
  notFound.pageArrived = true;
  QueryResult refused;
  refused.pageDownload.failure = FetchFailure::kConnectionRefused;
  QueryResult serverError;
  serverError.pageDownload.failure = FetchFailure::kServerError;
  serverError.pageDownload.status = 503;
  serverError.page = Found().page;  // never a record from a page that failed

  const struct {
    const char* what;
    QueryResult result;
    std::string line;
  } rows[] = {
      {"found", Found(), head + "30级 战斗力5821(超凡大师)" + stats + " 近五场:胜负胜胜负"},
      {"no title", noTitle, head + "30级 战斗力5821" + stats + " 近五场:胜负胜胜负"},
      {"the icon check failed: no games", iconCheckFailed, head + "30级 战斗力5821(超凡大师)" + stats},
      {"three games listed", threeGames, head + "30级 战斗力5821(超凡大师)" + stats + " 近五场:胜负胜"},
      {"a rate under 10%", lowRate,
       head + "30级 战斗力5821(超凡大师) 匹配52.3% 排位0.0% 大乱斗60.8% 近五场:胜负胜胜负"},
      {"too few cells for statistics or games", fewCells, head + "30级 战斗力5821(超凡大师)"},
      {"not found", notFound, head + "查无此人"},
      {"no answer", refused, head + "查询失败：连接被拒绝"},
      {"a server error", serverError, head + "查询失败：网站返回错误 503"},
  };
  for (const auto& row : rows) EXPECT_EQ(AnsiToUtf8(RecordLine(request, row.result)), row.line) << row.what;
}

}  // namespace
}  // namespace brenvik
