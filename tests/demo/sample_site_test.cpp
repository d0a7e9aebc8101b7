// The sample site as --demo serves it, over loopback: every player it knows is found on any
// server, with an avatar and hero icons it serves itself; every other name is not found.
#include <gtest/gtest.h>

#include <string>

#include "demo/pages.h"
#include "demo/sample_site.h"
#include "lookup/downloads.h"
#include "lookup/name_check.h"
#include "lookup/query_stages.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

bool IsPicture(const Bytes& bytes) {
  // The min keeps short downloads in bounds; an empty download gives an empty head and fails every
  // check.
  const std::string head(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 4));
  // Accepts bytes whose first four bytes start with one of five fixed signatures.
  return head.starts_with("\xFF\xD8") || head.starts_with("BM") || head.starts_with("GIF8") ||
         head == std::string("\0\0\1\0", 4) || head.starts_with("\x0A\x05");
}

TEST(SampleSite, KnowsThirteenPlayersWithTheirPicturesAndNoOneElse) {
  demo::SampleSite site;
  ASSERT_TRUE(site.Start());
  // The same origin serves both the stats pages and the pictures.
  const Site at = SiteAt(site.Origin(), site.Origin());
  NetworkDownloads downloads;
  const auto query = [&](const std::string& name, std::string_view server) {
    QueryRequest request{Utf8ToAnsi(name), Utf8ToAnsi(server), {}};
    // Each name and server must pass the name check before its detail address is built, bypassing
    // any form.
    EXPECT_FALSE(CheckName(name, at, request.serverEntry)) << name;
    request.address = DetailPageAddress(at, request.playerName, request.serverEntry);
    return FetchQuery(request, at, downloads);
  };

  const std::vector<std::string> players = demo::KnownPlayers();
  ASSERT_EQ(players.size(), 13u);
  for (std::size_t i = 0; i < players.size(); ++i) {
    // Odd and even players use different servers, showing a known player is found on either.
    const QueryResult result = query(players[i], i % 2 ? "祖安(电信二)" : "教育网专区(教育一)");
    ASSERT_TRUE(result.page.Found()) << players[i];
    EXPECT_TRUE(IsPicture(result.avatar)) << players[i] << " " << result.page.avatarUrl;
    EXPECT_TRUE(GamesTrusted(result)) << players[i];
    for (const auto& icon : result.icons) {
      // Icons that are absent are skipped; each one that has bytes must be a picture.
      if (icon) {
        EXPECT_TRUE(IsPicture(*icon)) << players[i];
      }
    }
  }
  for (const char* stranger : {"没有这个人", "北境之风2", "暗夜猎手"}) {
    const QueryResult result = query(stranger, "艾欧尼亚(电信一)");
    // For a stranger the download still succeeds; only the page shows no player.
    EXPECT_FALSE(result.pageDownload.Failed()) << stranger;
    EXPECT_FALSE(result.page.Found()) << stranger;
  }
}

}  // namespace
}  // namespace brenvik
