/*
 * Builds the GBK texts the lookup window shows by joining fixed captions with pieces cut from the
 * page's cells. The captions are converted from UTF-8 once, into one function-local Captions
 * object that every builder reads. Statistics splits the first fifteen cells into three mode
 * columns, which StatisticsCaption then lays out. GameResultWord and GameLine read the three cells
 * after a game's icon cell, and the failure functions and StatusText choose among the messages.
 */
#include "lookup/texts.h"

#include "text/between.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

// The GBK literals of what the window shows, converted once from their UTF-8 spelling here.
struct Captions {
  LookupMessages messages{Utf8ToAnsi("正在查询，请稍候！！！"), Utf8ToAnsi("恭喜，以查询到结果！BY：Torvane"),
                          Utf8ToAnsi("\r\n\r\n    查无此人，请确认后再查找，谢谢！！！"), Utf8ToAnsi("暂无数据！！！"),
                          Utf8ToAnsi("查询失败，无法连接战绩网站！")};
  Text failureHead = Utf8ToAnsi("\r\n\r\n    无法连接战绩网站：");
  Text failureHint = Utf8ToAnsi("\r\n    未设置网站地址：右键 → 设置…");
  Text firstLaunch = Utf8ToAnsi("\r\n\r\n    未设置战绩网站：请在窗口空白处右键 → 设置…");
  Text profileLevel = Utf8ToAnsi("\r\n玩家等级：");
  Text profileLikes = Utf8ToAnsi("级  被赞：");
  Text profilePower = Utf8ToAnsi("次  战斗力：");
  Text profileHeroes = Utf8ToAnsi("\r\n\r\n最近常用英雄:");
  Text modes = Utf8ToAnsi("\r\n模式：    ");
  Text games = Utf8ToAnsi("\r\n\r\n总场次：   ");
  Text winRate = Utf8ToAnsi("\r\n\r\n胜率:      ");
  Text winsHead = Utf8ToAnsi("%\r\n\r\n胜场:      ");
  Text gamesSep = Utf8ToAnsi("场      ");
  Text lossesHead = Utf8ToAnsi("场\r\n\r\n负场：      ");
  Text timeHead = Utf8ToAnsi("场\r\n\r\n时间： ");
};

// The object is built on the first call and lives to the end of the program, so the references
// that Messages, FirstLaunchNote and StatusText return stay valid. C++ runs that first
// initialisation once even when threads call at the same time.
const Captions& GbkCaptions() {
  static const Captions captions;
  return captions;
}

// Fewer cells than a step needs: a step reads only cells that exist. The statistics need
// cells 1 to 15; each result line its three cells.
constexpr int kStatisticsCells = 15;

}  // namespace

const LookupMessages& Messages() { return GbkCaptions().messages; }

// kNone gives empty text. kServerError adds the HTTP status in decimal, e.g. 503. kOther, and any
// value the switch does not name, falls through to the generic wording at the end.
Text FailureWords(const FetchResult& download) {
  switch (download.failure) {
    case FetchFailure::kNone: return {};
    case FetchFailure::kNotSent: return Utf8ToAnsi("地址无法使用");
    case FetchFailure::kNotAllowed: return Utf8ToAnsi("地址不允许访问");
    case FetchFailure::kHostNotFound: return Utf8ToAnsi("找不到主机");
    case FetchFailure::kConnectionRefused: return Utf8ToAnsi("连接被拒绝");
    case FetchFailure::kTimedOut: return Utf8ToAnsi("连接超时");
    case FetchFailure::kTls: return Utf8ToAnsi("安全连接失败");
    case FetchFailure::kBrokenOff: return Utf8ToAnsi("连接中断，页面不完整");
    case FetchFailure::kCapReached: return Utf8ToAnsi("页面过大");
    case FetchFailure::kEmptyAnswer: return Utf8ToAnsi("没有收到任何数据");
    case FetchFailure::kServerError: return ConcatText(Utf8ToAnsi("网站返回错误 "), std::to_string(download.status));
    case FetchFailure::kCancelled: return Utf8ToAnsi("查询已取消");
    case FetchFailure::kOther: break;
  }
  return Utf8ToAnsi("下载失败");
}

Text FailureMessage(const FetchResult& download, const Text& origin, bool nothingConfigured) {
  const Captions& c = GbkCaptions();
  return ConcatText(c.failureHead, FailureWords(download), "\r\n    ", origin, nothingConfigured ? c.failureHint : Text());
}

const Text& FirstLaunchNote() { return GbkCaptions().firstLaunch; }

const Text& StatusText(const Bytes& avatarShown, const Bytes& promo) {
  // A byte-for-byte match with the promotional picture means the player's own avatar has not
  // replaced it yet.
  return BytesEquals(avatarShown, promo) ? Messages().stillWaiting : Messages().found;
}

Text ProfileText(const PageValues& page, const Text& heroes) {
  const Captions& c = GbkCaptions();
  return ConcatText(c.profileLevel, page.level, c.profileLikes, page.likes, c.profilePower, page.combatPower,
                    c.profileHeroes, heroes);
}

Text HeroEntry(const Text& hero) { return ConcatText(hero, "   "); }

// Each mode m reads five consecutive cells, 5*m+1 to 5*m+5. Mode 0 reads cells 1-5, mode 1 cells
// 6-10 and mode 2 cells 11-15, so fewer than 15 cells give nothing.
std::optional<std::array<ModeStatistics, 3>> Statistics(const TextArray& cells) {
  if (ArrayCount(cells) < kStatisticsCells) return std::nullopt;
  std::array<ModeStatistics, 3> modes;
  for (int m = 0; m < 3; ++m) {
    const auto c = [&](int i) -> const Text& { return Cell(cells, 5 * m + i); };
    ModeStatistics& s = modes[static_cast<std::size_t>(m)];
    s.mode = c(1);
    // Only the last five bytes are kept, so for the second and third modes trimming comes first
    // and padding at the cell's end cannot take up those five bytes.
    s.games = TextRight(m == 0 ? c(2) : TrimBoth(c(2)), 5);
    // Worked example for the wins below: if the win-rate cell ends in the four bytes "x>12", the
    // '>' becomes a space, giving "x 12", and the last three bytes " 12" become the wins.
    s.winRate = TextLeft(c(3), 4);
    // The wins are the last bytes of the win-rate cell: after page decoding, the "%</" before
    // the closing tag has become one byte, so the cell runs on into the wins cell.
    s.wins = TextRight(ReplaceText(TextRight(c(3), 4), ">", " ", 1, -1, true), 3);
    s.losses = c(4);
    s.time = TrimBoth(c(5));
  }
  return modes;
}

// Each row's caption opens with the unit that closes the third value of the row before it. The
// percent sign ends the third win rate, and the games unit ends the third wins and losses, so the
// last column needs no separator of its own.
Text StatisticsCaption(const std::array<ModeStatistics, 3>& m) {
  const Captions& l = GbkCaptions();
  const Text four(4, ' ');
  const Text five(5, ' ');
  const Text percent = "%      ";
  return ConcatText(l.modes, m[0].mode, four, m[1].mode, four, m[2].mode,                        // 1-6
                    l.games, m[0].games, five, m[1].games, five, m[2].games,                     // 7-12
                    l.winRate, m[0].winRate, percent, m[1].winRate, percent, m[2].winRate,       // 13-18
                    l.winsHead, m[0].wins, l.gamesSep, m[1].wins, l.gamesSep, m[2].wins,         // 19-24
                    l.lossesHead, m[0].losses, l.gamesSep, m[1].losses, l.gamesSep, m[2].losses,  // 25-30
                    l.timeHead, m[0].time, " ", m[1].time, " ", m[2].time);                      // 31-36
}

// The result word is the cell right after the game's icon cell. The line needs that cell and the
// two after it, so first+2 must not pass the cell count.
std::optional<Text> GameResultWord(const TextArray& cells, int game) {
  const int first = IconCell(game) + 1;
  if (game < 1 || game > 5 || first + 2 > ArrayCount(cells)) return std::nullopt;
  return Cell(cells, first);
}

std::optional<Text> GameLine(const TextArray& cells, int game) {
  std::optional<Text> word = GameResultWord(cells, game);
  if (!word) return std::nullopt;
  const int first = IconCell(game) + 1;
  return ConcatText(*word, "  ", TextBetween(Cell(cells, first + 1), ">", "<"), " ",
                    TextLeft(Cell(cells, first + 2), 11));
}

}  // namespace brenvik
