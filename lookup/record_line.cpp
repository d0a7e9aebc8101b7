/*
 * Builds the one-line record from a request and its result: the name and server entry, then the
 * download's failure words, the not-found words, or level, combat power, an optional title, each
 * mode's win rate and the last games. The fixed words are converted once and shared by every call.
 * The last games appear only when the first icon's two downloads are equal byte for byte.
 */
#include "lookup/record_line.h"

#include <algorithm>

#include "lookup/texts.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

// Each word is converted by Utf8ToAnsi, so the line is built in the same encoding as the page's
// values and the request's texts.
struct LineWords {
  Text level = Utf8ToAnsi("级");
  Text power = Utf8ToAnsi(" 战斗力");
  Text notFound = Utf8ToAnsi(" 查无此人");
  Text failed = Utf8ToAnsi(" 查询失败：");
  Text modeEnd = Utf8ToAnsi("赛");
  Text games = Utf8ToAnsi(" 近五场:");
  Text won = Utf8ToAnsi("胜");
  Text lost = Utf8ToAnsi("负");
  Text lostCell = Utf8ToAnsi("失");
};

// The static is built on the first call and then shared; C++ makes that initialisation
// thread-safe, so RecordLine may run on any thread.
const LineWords& Words() {
  static const LineWords words;
  return words;
}

// Compares only the first start.size() bytes; a text shorter than `start` cannot match and gives
// false.
bool StartsWith(const Text& text, const Text& start) { return text.compare(0, start.size(), start) == 0; }

// 胜 or 负 for each game the window shows a result line of, in page order.
Text LastGames(const QueryResult& result) {
  const LineWords& w = Words();
  const auto& first = result.icons[0];
  // With no second download, no first icon, or two icons that differ, the empty text makes
  // RecordLine leave the games out.
  if (!result.firstIconAgain || !first || !BytesEquals(*result.firstIconAgain, *first)) return {};
  Text games;
  for (int game = 1; game <= 5; ++game) {
    if (!GameLine(result.page.cells, game)) continue;
    // A game's outcome is the cell right after its icon cell.
    const Text& outcome = Cell(result.page.cells, IconCell(game) + 1);
    if (StartsWith(outcome, w.won)) {
      games += w.won;
    } else if (StartsWith(outcome, w.lost) || StartsWith(outcome, w.lostCell)) {
      games += w.lost;
    } else {
      // An outcome that is neither a win nor a loss still takes one place, so there is one mark
      // per listed game, in page order.
      games += "-";
    }
  }
  return games;
}

}  // namespace

Text RecordLine(const QueryRequest& request, const QueryResult& result) {
  const LineWords& w = Words();
  Text line = ConcatText(request.playerName, " ", request.serverEntry);
  // A failed download is checked first, so its failure words are written whatever `page` holds.
  if (result.pageDownload.Failed()) return ConcatText(line, w.failed, FailureWords(result.pageDownload));
  const PageValues& page = result.page;
  if (!page.Found()) return ConcatText(line, w.notFound);

  line = ConcatText(line, " ", page.level, w.level, w.power, page.combatPower);
  if (!page.powerTitle.empty()) line = ConcatText(line, "(", page.powerTitle, ")");
  if (const auto modes = Statistics(page.cells)) {
    for (const ModeStatistics& mode : *modes) {
      Text name = TrimBoth(mode.mode);
      // Only a name longer than the suffix loses it: 匹配赛 becomes 匹配, while a name that is just 赛
      // is kept.
      if (name.size() > w.modeEnd.size() && name.ends_with(w.modeEnd)) name.resize(name.size() - w.modeEnd.size());
      // The window's four bytes of the cell run past a rate under 10% ("0.0" and what the
      // decoded "%</" became): the line keeps the number only.
      Text rate = TrimBoth(mode.winRate);
      // find_first_not_of gives npos when every byte is a digit or dot, and the min then keeps the
      // whole text: "52.3" stays, "48.0%x" becomes "48.0".
      rate.resize(std::min(rate.size(), rate.find_first_not_of("0123456789.")));
      line = ConcatText(line, " ", name, rate, "%");
    }
  }
  if (const Text games = LastGames(result); !games.empty()) line = ConcatText(line, w.games, games);
  return line;
}

}  // namespace brenvik
