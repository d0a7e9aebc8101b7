// The detail page: the values the lookup cuts out of it, by fixed marker texts, and the table
// cells it reads. Bytes in, values out; touches no form and runs on any thread.
#pragma once

#include <optional>

#include "text/text.h"

namespace brenvik {

// The table cells the lookup reads: cells 1 to 41 (statistics 1-15, games 22-41).
inline constexpr int kCellsRead = 41;

// The marker texts the values are cut out between (GBK), each pair a start and an end.
struct PageMarkers {
  Text avatarStart, avatarEnd;
  Text levelStart, levelEnd;
  Text likesStart, likesEnd;
  Text powerStart, powerEnd;  // the combat-power block; its value and title lie inside
  Text heroStart, heroEnd;
  Text cellStart, cellEnd;
};
// The markers, converted to GBK once.
[[nodiscard]] const PageMarkers& Markers();

// The values cut out of one detail page.
struct PageValues {
  Text avatarUrl;
  Text level;  // empty: the player was not found
  Text likes;
  Text combatPower;
  Text powerTitle;
  TextArray heroNames;  // the most-played heroes, in page order
  TextArray cells;      // the page's first table cells, at most kCellsRead of them

  [[nodiscard]] bool Found() const { return !level.empty(); }
};

// The detail page's bytes, percent-decoded from UTF-8 into GBK and cut.
[[nodiscard]] PageValues CutPage(const Bytes& page);
// The same, releasing the bytes as soon as they are decoded.
[[nodiscard]] PageValues CutPage(Bytes&& page);

// Game 1-5's icon address, when its cell is there.
[[nodiscard]] std::optional<Text> GameIconAddress(const TextArray& cells, int game);
// Cell `i` (1-based) of the page's table cells; game 1-5's icon cell (its three result cells follow).
[[nodiscard]] const Text& Cell(const TextArray& cells, int i);
[[nodiscard]] constexpr int IconCell(int game) { return 18 + 4 * game; }

}  // namespace brenvik
