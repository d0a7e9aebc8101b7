// The sample site's player-detail pages, in UTF-8 as the statistics site writes them.
#pragma once

#include <string>
#include <vector>

namespace brenvik::demo {

// The players the site knows (UTF-8), on every server: 青石过客R2, 疾风之影 and 新来的小兵,
// then the ten of a whole game, the blue team's five and the red team's five. Among them a
// new player with three games, one who plays no ranked games, and long names.
std::vector<std::string> KnownPlayers();
// The demo lobby's text as the game's chat shows it (UTF-8): the ten players of the game in
// the lines a lobby writes (time stamps, join notices, a line of several names), for the
// team view and brenvik-lookup's lobby mode.
std::string DemoLobby();

// The page for a player on a server (both UTF-8); players the site does not know get a
// not-found page. `origin` is the site's own scheme, host and port, for picture addresses.
std::string DetailPage(const std::string& server, const std::string& player, const std::string& origin);

// A found player's page (青石过客R2's) whose most-played list holds `heroes` heroes instead of
// its own three, for tests, benchmarks and fuzz seeds of long lists.
std::string HeroListPage(int heroes, const std::string& origin);
// The name of hero `i` (0-based) of HeroListPage, UTF-8: a hero's name and its number, so
// that every name of the list is different.
std::string HeroListName(int i);

}  // namespace brenvik::demo
