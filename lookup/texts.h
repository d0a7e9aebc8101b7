// Every text the window shows after a query, built from the values cut out of the page
// (lookup/page.h): the profile text, the statistics caption, the game lines, the status line
// and the messages. GBK; the window and brenvik-lookup both show them.
#pragma once

#include <array>
#include <optional>

#include "lookup/page.h"
#include "net/fetch_result.h"
#include "text/text.h"

namespace brenvik {

// The fixed messages of the lookup (GBK).
struct LookupMessages {
  Text stillWaiting;  // status: the avatar is the promotional picture
  Text found;         // status: an avatar of the player's own
  Text notFound;      // the red message of 标签3
  Text noData;        // 标签7 when the games are not trusted
  Text failed;        // status: the detail page could not be downloaded
};
[[nodiscard]] const LookupMessages& Messages();

// A download's failure in a few words, e.g. 连接被拒绝, 网站返回错误 503.
[[nodiscard]] Text FailureWords(const FetchResult& download);
// 标签3's red message for a detail page that could not be downloaded from `origin`: the
// reason, the origin on a line of its own and, when nothing configured it, how to set one.
[[nodiscard]] Text FailureMessage(const FetchResult& download, const Text& origin, bool nothingConfigured);

// 标签3's red note at start when nothing configured the statistics site: one line that
// points at the settings (the window's context menu).
[[nodiscard]] const Text& FirstLaunchNote();

// The status line for a result whose avatar box now holds `avatarShown`.
[[nodiscard]] const Text& StatusText(const Bytes& avatarShown, const Bytes& promo);

// The profile text of 标签3 for a found player; `heroes` is what the hero collector holds.
[[nodiscard]] Text ProfileText(const PageValues& page, const Text& heroes);
// One hero name as the hero collector takes it.
[[nodiscard]] Text HeroEntry(const Text& hero);

// One game mode's column of the statistics caption, without the caption's padding.
struct ModeStatistics {
  Text mode;
  Text games;    // the last five bytes of the cell (trimmed first for the second and third mode)
  Text winRate;  // the first four bytes of the cell
  Text wins;     // the last three bytes of the win-rate cell, ">" made a space
  Text losses;
  Text time;  // trimmed
};

// The three modes, or nothing when the page has fewer than 15 cells.
[[nodiscard]] std::optional<std::array<ModeStatistics, 3>> Statistics(const TextArray& cells);
// The statistics caption of 标签5 built from the pieces.
[[nodiscard]] Text StatisticsCaption(const std::array<ModeStatistics, 3>& modes);
// Game 1-5's result line, when its three cells are there.
[[nodiscard]] std::optional<Text> GameLine(const TextArray& cells, int game);
// The result word that begins it (胜利, 失败 on the site's pages), as the page writes it.
[[nodiscard]] std::optional<Text> GameResultWord(const TextArray& cells, int game);

}  // namespace brenvik
