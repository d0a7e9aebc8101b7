// What a download tells beside its body: the status, whether it counts as downloaded and
// why not; the picture cap; and where its connections may go. Loopback servers only.
#include "net/page_fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/fetch_group.h"
#include "net/page_fetch_internal.h"
#include "tests/support/loopback_server.h"
#include "tests/support/sockets.h"

namespace brenvik {
namespace {

using testing::LoopbackServer;
using testing::SendAll;
using testing::SendAnswer;

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Short limits for the length of one test, put back afterwards.
class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() {
    detail::FetchLimits limits;
    limits.stallTimeMs = 1'000;
    limits.totalTimeoutMs = 3'000;
    limits.bodyCap = 200'000;
    limits.pictureCap = 50'000;
    scoped_ = std::make_unique<detail::ScopedFetchLimits>(limits);
  }

 private:
  std::unique_ptr<detail::ScopedFetchLimits> scoped_;
};

void EndlessBody(int fd) {
  if (!SendAll(fd, "HTTP/1.0 200 OK\r\n\r\n")) return;
  const std::string chunk(16 * 1024, 'z');
  while (SendAll(fd, chunk)) {
  }
}

void ResetAfter(int fd, const std::string& bytes) {
  SendAll(fd, bytes);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const linger reset{1, 0};  // close with a reset, not a clean end
  testing::SetSocketOption(fd, SOL_SOCKET, SO_LINGER, reset);
}

constexpr std::size_t kSome = static_cast<std::size_t>(-1);

TEST_F(DownloadTest, EachWayAnAnswerEndsIsTold) {
  struct Case {
    const char* what;
    LoopbackServer::Handler handler;
    FetchKind kind;
    FetchFailure failure;
    long status;
    std::size_t bodySize;  // kSome: a few bytes, how many depends on timing
    const char* reason;    // a part of the reason
  } cases[] = {
      {"a page", [](const std::string&, int fd) { SendAnswer(fd, 200, {}, "hello"); }, FetchKind::kPage,
       FetchFailure::kNone, 200, 5, ""},
      {"not found with a body", [](const std::string&, int fd) { SendAnswer(fd, 404, {}, "<p>none</p>"); },
       FetchKind::kPage, FetchFailure::kNone, 404, 11, ""},
      {"an error page", [](const std::string&, int fd) { SendAnswer(fd, 500, {}, "<p>oops</p>"); },
       FetchKind::kPage, FetchFailure::kServerError, 500, 11, "HTTP 500"},
      {"an empty 503", [](const std::string&, int fd) { SendAnswer(fd, 503, {{"Content-Length", "0"}}, ""); },
       FetchKind::kPage, FetchFailure::kServerError, 503, 0, "HTTP 503"},
      {"an empty 200", [](const std::string&, int fd) { SendAnswer(fd, 200, {{"Content-Length", "0"}}, ""); },
       FetchKind::kPage, FetchFailure::kEmptyAnswer, 200, 0, "empty answer"},
      {"closed without a word", [](const std::string&, int) {}, FetchKind::kPage, FetchFailure::kEmptyAnswer, 0, 0,
       "empty answer"},
      {"cut before its length",
       [](const std::string&, int fd) { SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(300, 'c')); },
       FetchKind::kPage, FetchFailure::kBrokenOff, 200, 300, "300 of 1000 bytes"},
      {"reset midway",
       [](const std::string&, int fd) { ResetAfter(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(300, 'r')); },
       FetchKind::kPage, FetchFailure::kBrokenOff, 200, 300, ""},  // told as a reset or a short answer
      {"never answers", [](const std::string&, int fd) { testing::WaitForPeerClose(fd, std::chrono::seconds(10)); },
       FetchKind::kPage, FetchFailure::kTimedOut, 0, 0, "timed out after 1 s"},
      {"stops midway",
       [](const std::string&, int fd) {
         SendAnswer(fd, 200, {{"Content-Length", "100000"}}, "first part");
         testing::WaitForPeerClose(fd, std::chrono::seconds(10));
       },
       FetchKind::kPage, FetchFailure::kTimedOut, 200, 10, "timed out"},
      {"a trickle past the total time",
       [](const std::string&, int fd) {
         SendAnswer(fd, 200, {}, "");
         while (SendAll(fd, "x")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
       },
       FetchKind::kPage, FetchFailure::kTimedOut, 200, kSome, "timed out after 3 s"},
      {"a page at its cap", [](const std::string&, int fd) { EndlessBody(fd); }, FetchKind::kPage,
       FetchFailure::kCapReached, 200, 200'000, "page"},
      {"a picture at its cap", [](const std::string&, int fd) { EndlessBody(fd); }, FetchKind::kPicture,
       FetchFailure::kCapReached, 200, 0, "picture"},
      {"a picture announced over its cap",
       [](const std::string&, int fd) {
         SendAnswer(fd, 200, {{"Content-Length", "50001"}}, std::string(50'001, 'p'));
       },
       FetchKind::kPicture, FetchFailure::kCapReached, 200, 0, "picture"},
      {"a picture just within its cap",
       [](const std::string&, int fd) {
         SendAnswer(fd, 200, {{"Content-Length", "50000"}}, std::string(50'000, 'p'));
       },
       FetchKind::kPicture, FetchFailure::kNone, 200, 50'000, ""},
      {"a page over the picture cap",
       [](const std::string&, int fd) { SendAnswer(fd, 200, {}, std::string(150'000, 'q')); }, FetchKind::kPage,
       FetchFailure::kNone, 200, 150'000, ""},
      {"endless redirects",
       [](const std::string&, int fd) { SendAnswer(fd, 302, {{"Location", "/again"}}, ""); }, FetchKind::kPage,
       FetchFailure::kOther, 302, 0, "redirects"},
      {"a redirect off the web",
       [](const std::string&, int fd) { SendAnswer(fd, 302, {{"Location", "file:///etc/passwd"}}, ""); },
       FetchKind::kPage, FetchFailure::kNotAllowed, 302, 0, "redirect refused"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(c.handler);
    const FetchResult result = Download(server.Url("/x"), {.kind = c.kind});
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.Failed(), c.failure != FetchFailure::kNone);
    EXPECT_EQ(result.status, c.status);
    if (c.bodySize == kSome) {
      EXPECT_GT(result.body.size(), 5u);
    } else {
      EXPECT_EQ(result.body.size(), c.bodySize);
    }
    EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
    EXPECT_EQ(result.reason.empty(), !result.Failed()) << result.reason;
    EXPECT_TRUE(result.firstConnectionLocal);
  }
}

TEST_F(DownloadTest, NoServerAndNoAddress) {
  const FetchResult refused = Download("http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) + "/");
  EXPECT_EQ(refused.failure, FetchFailure::kConnectionRefused);
  EXPECT_EQ(refused.reason, "connection refused");
  EXPECT_EQ(refused.status, 0);
  for (const char* address : {"", "ftp://127.0.0.1/", "http://[::1/"}) {
    const FetchResult nothing = Download(address);
    EXPECT_EQ(nothing.failure, FetchFailure::kNotSent) << address;
    EXPECT_FALSE(nothing.reason.empty()) << address;
  }
}

// The group tells the same as a single download, each ticket its own, and a cancel as such.
TEST_F(DownloadTest, TheGroupGivesEachTicketsResult) {
  LoopbackServer server([](const std::string& head, int fd) {
    if (head.find("GET /gone ") == 0) {
      SendAnswer(fd, 503, {}, "");
    } else if (head.find("GET /pic ") == 0) {
      EndlessBody(fd);
    } else if (head.find("GET /wait ") == 0) {
      testing::WaitForPeerClose(fd, std::chrono::seconds(10));
    } else {
      SendAnswer(fd, 200, {}, "page");
    }
  });
  std::atomic<bool> cancel{false};
  FetchGroup group(&cancel);
  const auto page = group.Start(server.Url("/page"));
  const auto gone = group.Start(server.Url("/gone"));
  const auto picture = group.Start(server.Url("/pic"), {.kind = FetchKind::kPicture});
  const auto bad = group.Start("gopher://127.0.0.1/");
  const FetchResult pictureResult = group.TakeResult(picture);
  EXPECT_EQ(pictureResult.failure, FetchFailure::kCapReached);
  EXPECT_TRUE(pictureResult.body.empty());
  EXPECT_EQ(AsString(group.Take(page)), "page");
  const FetchResult goneResult = group.TakeResult(gone);
  EXPECT_EQ(goneResult.failure, FetchFailure::kServerError);
  EXPECT_EQ(goneResult.reason, "HTTP 503");
  EXPECT_EQ(group.TakeResult(bad).failure, FetchFailure::kNotSent);
  EXPECT_EQ(group.TakeResult(page).failure, FetchFailure::kNotSent);  // taken before

  const auto waiting = group.Start(server.Url("/wait"));
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  const FetchResult cancelled = group.TakeResult(waiting);
  canceller.join();
  EXPECT_EQ(cancelled.failure, FetchFailure::kCancelled);
}

// A redirect from a loopback origin to another loopback port is followed: the origin is on
// the local network, so its redirects may stay there.
TEST_F(DownloadTest, ALocalOriginsRedirectsStayLocal) {
  LoopbackServer target([](const std::string&, int fd) { SendAnswer(fd, 200, {}, "moved here"); });
  LoopbackServer origin([&](const std::string&, int fd) {
    SendAnswer(fd, 302, {{"Location", target.Url("/new")}}, "");
  });
  const FetchResult result = Download(origin.Url("/old"));
  EXPECT_EQ(AsString(result.body), "moved here");
  EXPECT_FALSE(result.Failed()) << result.reason;
  EXPECT_TRUE(result.firstConnectionLocal);
  EXPECT_EQ(target.ConnectionCount(), 1);
}

TEST_F(DownloadTest, AddressesAPageNamesStayOffTheLocalNetworkUnlessAllowed) {
  LoopbackServer server([](const std::string&, int fd) { SendAnswer(fd, 200, {}, "picture"); });
  const FetchResult refused = Download(server.Url("/a.jpg"), {.kind = FetchKind::kPicture, .reach = FetchReach::kPublicOnly});
  EXPECT_EQ(refused.failure, FetchFailure::kNotAllowed);
  EXPECT_NE(refused.reason.find("127.0.0.1"), std::string::npos) << refused.reason;
  EXPECT_EQ(server.ConnectionCount(), 0);

  const FetchResult allowed =
      Download(server.Url("/a.jpg"), {.kind = FetchKind::kPicture, .reach = FetchReach::kLocalAllowed});
  EXPECT_EQ(AsString(allowed.body), "picture");
  EXPECT_EQ(server.ConnectionCount(), 1);
}

// With 127.0.0.1 counted as public, an origin there stands for a site on the internet: its
// redirects may not lead to any other local address, whatever way it is written. Nothing
// listens at 127.0.0.2, so were a connection tried it would be refused by the system, not by
// the rule.
TEST_F(DownloadTest, APublicOriginsRedirectsMayNotReachTheLocalNetwork) {
  detail::FetchLimits limits = detail::CurrentFetchLimits();
  limits.takenAsPublic = "127.0.0.1";
  detail::ScopedFetchLimits scoped(limits);
  const std::string port = std::to_string(testing::UnusedLoopbackPort());
  const std::vector<std::string> locations = {"http://127.0.0.2:" + port + "/", "http://[::ffff:127.0.0.2]:" + port + "/",
                                             "http://[::ffff:7f00:2]:" + port + "/"};
  for (const std::string& location : locations) {
    SCOPED_TRACE(location);
    LoopbackServer origin([&](const std::string&, int fd) { SendAnswer(fd, 302, {{"Location", location}}, ""); });
    const FetchResult result = Download(origin.Url("/"));
    EXPECT_EQ(result.failure, FetchFailure::kNotAllowed) << result.reason;
    EXPECT_NE(result.reason.find("local network"), std::string::npos) << result.reason;
    EXPECT_FALSE(result.firstConnectionLocal);
    EXPECT_EQ(origin.ConnectionCount(), 1);
  }
  // The same origin's redirect to itself is followed.
  LoopbackServer self([&](const std::string& head, int fd) {
    if (head.find("GET /old ") == 0) {
      SendAnswer(fd, 302, {{"Location", "/new"}}, "");
    } else {
      SendAnswer(fd, 200, {}, "same site");
    }
  });
  EXPECT_EQ(AsString(Download(self.Url("/old")).body), "same site");
}

}  // namespace
}  // namespace brenvik
