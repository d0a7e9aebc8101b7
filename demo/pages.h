// The sample site's player-detail pages, in UTF-8 as the statistics site writes them.
#pragma once

#include <string>

namespace brenvik::demo {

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
