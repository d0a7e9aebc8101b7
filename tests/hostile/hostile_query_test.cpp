// The whole query's downloads against a site made to hurt: pictures without end, a page that
// fails, and pictures that point into the user's own network.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lookup/query_stages.h"
#include "net/page_fetch_internal.h"
#include "tests/support/loopback_server.h"

namespace brenvik {
namespace {

using testing::LoopbackServer;
using testing::SendAll;
using testing::SendAnswer;

// A found player's page whose avatar and five game icons are at `origin`.
std::string FoundPage(const std::string& origin) {
  std::string page = "<a href=\"/\"><img src=\"" + origin + "/avatar.jpg\" /></a><em>12</em><table>";
  for (int i = 1; i <= 21; ++i) page += "<td>" + std::to_string(i) + "</td>";
  for (int g = 1; g <= 5; ++g) {
    page += "<td><img src=\"" + origin + "/icon" + std::to_string(g) + ".jpg\" /></td><td>win</td>"
            "<td><b>mode</b></td><td>2026-12-11 10:00</td>";
  }
  return page + "</table>";
}

QueryRequest RequestFor(const std::string& origin) {
  return QueryRequest{"a", "", origin + "/playerDetail.php?serverName=&playerName=a"};
}

// Every picture the page names streams without end; the query still ends, each of them
// stopped at the picture cap and kept empty, while the page and the promotional picture
// arrive whole.
TEST(HostileQuery, EndlessPicturesEndEmpty) {
  detail::FetchLimits limits;
  limits.pictureCap = 256 * 1024;  // the default's behaviour, sooner
  detail::ScopedFetchLimits scoped(limits);
  LoopbackServer server([&](const std::string& head, int fd) {
    if (head.find("GET /playerDetail.php") == 0) {
      SendAnswer(fd, 200, {{"Content-Type", "text/html"}}, FoundPage(server.Url("")));
    } else if (head.find("GET /promo.jpg") == 0) {
      SendAnswer(fd, 200, {{"Content-Type", "image/jpeg"}}, "\xFF\xD8promo");
    } else {
      if (!SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n")) return;
      const std::string chunk(64 * 1024, '\xAB');
      while (SendAll(fd, chunk)) {
      }
    }
  });
  const Site site{server.Url(""), server.Url("/promo.jpg")};
  NetworkDownloads downloads;
  const QueryResult result = FetchQuery(RequestFor(server.Url("")), site, downloads);
  EXPECT_FALSE(result.pageDownload.Failed()) << result.pageDownload.reason;
  EXPECT_TRUE(result.page.Found());
  EXPECT_EQ(result.promo, (Bytes{0xFF, 0xD8, 'p', 'r', 'o', 'm', 'o'}));
  EXPECT_TRUE(result.avatar.empty());
  for (const auto& icon : result.icons) {
    ASSERT_TRUE(icon.has_value());
    EXPECT_TRUE(icon->empty());
  }
  ASSERT_TRUE(result.firstIconAgain.has_value());
  EXPECT_TRUE(result.firstIconAgain->empty());
  EXPECT_EQ(server.ConnectionCount(), 9);
}

// The page's own failure reaches the result, with its status; what arrived is still cut
// as before, so the not-found path is unchanged until a front end reads the failure.
TEST(HostileQuery, ThePagesFailureIsInTheResult) {
  LoopbackServer server([](const std::string&, int fd) {
    SendAnswer(fd, 503, {{"Content-Type", "text/html"}}, "<html>busy</html>");
  });
  NetworkDownloads downloads;
  const QueryResult busy = FetchQuery(RequestFor(server.Url("")), Site{server.Url(""), ""}, downloads);
  EXPECT_EQ(busy.pageDownload.failure, FetchFailure::kServerError);
  EXPECT_EQ(busy.pageDownload.status, 503);
  EXPECT_EQ(busy.pageDownload.reason, "HTTP 503");
  EXPECT_TRUE(busy.pageDownload.body.empty());  // cut into `page`, not kept twice
  EXPECT_TRUE(busy.pageArrived);
  EXPECT_FALSE(busy.page.Found());

  const std::string nobody = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  NetworkDownloads again;
  const QueryResult refused = FetchQuery(RequestFor(nobody), Site{nobody, ""}, again);
  EXPECT_EQ(refused.pageDownload.failure, FetchFailure::kConnectionRefused);
  EXPECT_FALSE(refused.pageArrived);
}

// Which downloads are pictures, and where each may connect: the page and the promotional
// picture are at configured origins; the pictures the page names may reach the local
// network only when the page came from it.
TEST(HostileQuery, PicturesAreMarkedAndKeptOffTheLocalNetworkOfAPublicSite) {
  for (const bool localOrigin : {false, true}) {
    SCOPED_TRACE(localOrigin ? "local origin" : "public origin");
    const std::string origin = "http://stats.test";
    std::vector<std::pair<std::string, FetchOptions>> started;
    SequentialDownloads downloads([&](const Text& address, const FetchOptions& options) {
      started.emplace_back(address, options);
      FetchResult result;
      if (address.rfind(origin + "/playerDetail.php", 0) == 0) {
        const std::string page = FoundPage("http://img.test");
        result.body.assign(page.begin(), page.end());
        result.status = 200;
        result.firstConnectionLocal = localOrigin;
      }
      return result;
    });
    (void)FetchQuery(RequestFor(origin), Site{origin, "http://img.test/promo.jpg"}, downloads);
    const FetchReach named = localOrigin ? FetchReach::kLocalAllowed : FetchReach::kPublicOnly;
    ASSERT_EQ(started.size(), 9u);
    for (const auto& [address, options] : started) {
      SCOPED_TRACE(address);
      if (address.find("/playerDetail.php") != std::string::npos) {
        EXPECT_EQ(options.kind, FetchKind::kPage);
        EXPECT_EQ(options.reach, FetchReach::kConfigured);
      } else if (address == "http://img.test/promo.jpg") {
        EXPECT_EQ(options.kind, FetchKind::kPicture);
        EXPECT_EQ(options.reach, FetchReach::kConfigured);
      } else {
        EXPECT_EQ(options.kind, FetchKind::kPicture);
        EXPECT_EQ(options.reach, named);
      }
    }
  }
}

}  // namespace
}  // namespace brenvik
