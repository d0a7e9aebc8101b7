#ifndef _WIN32
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "net/page_fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/page_fetch_internal.h"
#include "tests/support/loopback_server.h"

namespace brenvik {
namespace {

using testing::Headers;
using testing::LoopbackServer;
using testing::SendAll;
using testing::SendAnswer;
using Clock = std::chrono::steady_clock;

// Sets an environment variable of this process; an empty value removes it.
void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  if (value.empty()) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value.c_str(), 1);
  }
#endif
}

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Bytes that show a lost, repeated or shifted piece.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + i / 251) % 256);
  return s;
}

// The header lines of a request head, without the request line.
std::vector<std::string> HeaderLines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t at = head.find("\r\n");
  while (at != std::string::npos) {
    const std::size_t next = head.find("\r\n", at + 2);
    if (next == std::string::npos || next == at + 2) break;
    lines.push_back(head.substr(at + 2, next - at - 2));
    at = next;
  }
  return lines;
}

std::string RequestLine(const std::string& head) { return head.substr(0, head.find("\r\n")); }

LoopbackServer::Handler Answering(std::string body, int status = 200) {
  return [body = std::move(body), status](const std::string&, int fd) {
    SendAnswer(fd, status, {{"Content-Type", "text/html"}}, body);
  };
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fragment rows only show the target curl sends (it never sends a fragment); that our
// size rule leaves the fragment out is checked in PartsJustWithinTheLimitsAreSent.
TEST(PageFetchRequest, SendsTheTargetAsGivenAndOnlyOurHeaders) {
  struct Case {
    const char* path;
    const char* target;
  } cases[] = {
      {"/pic/a.jpg?x=1&y=2#top", "/pic/a.jpg?x=1&y=2"},
      {"/a/../b%2Fc/./d", "/a/../b%2Fc/./d"},
      {"/find?name=%D6%D0%CE%C4&k=%20+%25#a#b", "/find?name=%D6%D0%CE%C4&k=%20+%25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LoopbackServer server(Answering("hello"));
    EXPECT_EQ(AsString(PageFetch(server.Url(c.path))), "hello");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(RequestLine(requests[0]), std::string("GET ") + c.target + " HTTP/1.0");
    int accepts = 0;
    bool agent = false;
    for (const std::string& line : HeaderLines(requests[0])) {
      const std::string name = line.substr(0, line.find(':'));
      EXPECT_NE(name, "Referer");
      EXPECT_NE(name, "Content-Length");
      if (name == "Accept") {
        ++accepts;
        EXPECT_EQ(line, "Accept: */*");
      }
      if (name == "User-Agent") {
        agent = true;
        EXPECT_EQ(line, "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
      }
    }
    EXPECT_EQ(accepts, 1);
    EXPECT_TRUE(agent);
  }
}

TEST(PageFetchRequest, GoesDirectWhateverProxyTheEnvironmentNames) {
  LoopbackServer proxy(Answering("from the proxy"));
  LoopbackServer site(Answering("direct"));
  const char* const variables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  for (const char* name : variables) SetVariable(name, proxy.Url(""));
  SetVariable("no_proxy", "");
  SetVariable("NO_PROXY", "");
  const Bytes body = PageFetch(site.Url("/page"));
  for (const char* name : variables) SetVariable(name, "");
  EXPECT_EQ(AsString(body), "direct");
  EXPECT_EQ(proxy.ConnectionCount(), 0);
  ASSERT_EQ(site.Requests().size(), 1u);
  EXPECT_EQ(RequestLine(site.Requests()[0]), "GET /page HTTP/1.0");
}

TEST(PageFetchRequest, HandsTheAddressCredentialsToTheServer) {
  LoopbackServer server(Answering("secret"));
  const std::string address = "http://player:pa%3Ass@127.0.0.1:" + std::to_string(server.Port()) + "/";
  EXPECT_EQ(AsString(PageFetch(address)), "secret");
  ASSERT_EQ(server.Requests().size(), 1u);
  // base64 of "player:pa:ss"
  EXPECT_NE(server.Requests()[0].find("\r\nAuthorization: Basic cGxheWVyOnBhOnNz\r\n"), std::string::npos);
}

TEST(PageFetchAnswer, ReturnsTheBodyWhateverTheStatus) {
  for (int status : {404, 500}) {
    LoopbackServer server(Answering("<html>missing</html>", status));
    EXPECT_EQ(AsString(PageFetch(server.Url("/none"))), "<html>missing</html>") << status;
  }
}

TEST(PageFetchAnswer, CollectsWholeBodiesWithAndWithoutLength) {
  struct Case {
    std::size_t size;
    bool announced;
    std::size_t piece;  // how much the server writes at a time
  } cases[] = {{25'000, false, 1'000}, {500'000, true, 65'536}, {500'000, false, 7'777}, {0, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.announced ? " announced" : " until close"));
    const std::string body = Pattern(c.size);
    LoopbackServer server([&](const std::string&, int fd) {
      Headers headers;
      if (c.announced) headers.emplace_back("Content-Length", std::to_string(body.size()));
      if (!SendAnswer(fd, 200, headers, "")) return;
      for (std::size_t at = 0; at < body.size(); at += c.piece) {
        if (!SendAll(fd, std::string_view(body).substr(at, c.piece))) return;
      }
    });
    const Bytes got = PageFetch(server.Url("/big"));
    EXPECT_EQ(got.size(), body.size());
    EXPECT_TRUE(AsString(got) == body);
  }
}

TEST(PageFetchAnswer, AsksTheServerAgainOnEveryCall) {
  std::atomic<int> served{0};
  LoopbackServer server([&](const std::string&, int fd) {
    SendAnswer(fd, 200, {{"Cache-Control", "max-age=3600"}}, "picture " + std::to_string(++served));
  });
  EXPECT_EQ(AsString(PageFetch(server.Url("/p.gif"))), "picture 1");
  EXPECT_EQ(AsString(PageFetch(server.Url("/p.gif"))), "picture 2");
  EXPECT_EQ(server.ConnectionCount(), 2);
}

TEST(PageFetchRedirect, FollowsToTheFinalBody) {
  LoopbackServer server([](const std::string& head, int fd) {
    if (RequestLine(head).rfind("GET /old ", 0) == 0) {
      SendAnswer(fd, 302, {{"Location", "/new?id=7"}}, "moved");
    } else {
      SendAnswer(fd, 200, {}, "the new page");
    }
  });
  EXPECT_EQ(AsString(PageFetch(server.Url("/old"))), "the new page");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(RequestLine(requests[1]), "GET /new?id=7 HTTP/1.0");
  EXPECT_EQ(requests[1].find("Referer"), std::string::npos);
}

TEST(PageFetchRedirect, StopsAtOtherSchemesAndEndlessChains) {
  {
    LoopbackServer server([](const std::string&, int fd) {
      SendAnswer(fd, 302, {{"Location", "file:///etc/passwd"}}, "moved");
    });
    EXPECT_TRUE(PageFetch(server.Url("/x")).empty());
    EXPECT_EQ(server.ConnectionCount(), 1);
  }
  {
    std::atomic<int> hop{0};
    LoopbackServer server([&](const std::string&, int fd) {
      SendAnswer(fd, 302, {{"Location", "/hop" + std::to_string(++hop)}}, "again");
    });
    EXPECT_TRUE(PageFetch(server.Url("/hop0")).empty());
    EXPECT_EQ(server.ConnectionCount(), 11);  // the first request and ten redirects
  }
}

TEST(PageFetchRefused, AddressesThatSendNothing) {
  LoopbackServer server(Answering("should not be read"));
  const std::string port = std::to_string(server.Port());
  const std::string root = "http://127.0.0.1:" + port;
  const std::vector<std::string> addresses = {
      "",
      "file:///etc/passwd",
      "ftp://127.0.0.1:" + port + "/",
      "gopher://127.0.0.1:" + port + "/",
      "dict://127.0.0.1:" + port + "/d:x",
      "127.0.0.1:" + port + "/no-scheme",
      root + "/with space",
      root + "/" + std::string(2047, 'p'),                   // path of 2048 bytes
      root + "/" + std::string(1000, 'p') + "?" + std::string(1046, 'q'),  // 2048 with query
      "http://" + std::string(128, 'u') + "@127.0.0.1:" + port + "/",
      "http://u:" + std::string(128, 'w') + "@127.0.0.1:" + port + "/",
      "http://" + std::string(256, 'h') + ":" + port + "/",
  };
  for (const std::string& address : addresses) {
    EXPECT_TRUE(PageFetch(address).empty()) << address.substr(0, 60);
  }
  EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST(PageFetchRefused, PartsJustWithinTheLimitsAreSent) {
  LoopbackServer server(Answering("fits"));
  const std::string port = std::to_string(server.Port());
  const std::string path = "/" + std::string(1000, 'p') + "?" + std::string(1045, 'q');  // 2047 bytes
  EXPECT_EQ(AsString(PageFetch(server.Url(path))), "fits");
  EXPECT_EQ(AsString(PageFetch("http://" + std::string(127, 'u') + ":" + std::string(127, 'w') +
                               "@127.0.0.1:" + port + "/")),
            "fits");
  // The fragment is not part of what is sent, so it does not count towards the 2047 bytes.
  EXPECT_EQ(AsString(PageFetch(server.Url(path + "#" + std::string(3000, 'f')))), "fits");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(RequestLine(requests[0]), "GET " + path + " HTTP/1.0");
  EXPECT_EQ(RequestLine(requests[2]), "GET " + path + " HTTP/1.0");
}

TEST(PageFetchFailure, RefusedPortGivesEmptyQuickly) {
  const std::string address = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) + "/";
  const auto start = Clock::now();
  EXPECT_TRUE(PageFetch(address).empty());
  EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(PageFetchFailure, UnresolvableHostGivesEmptyQuickly) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a network namespace of its own (Linux), so that no query leaves the machine";
#else
  // The look-up runs in a child process inside a network namespace of its own, with no
  // interface up: the resolver cannot be reached, so no query leaves the machine.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(77);
    const auto start = Clock::now();
    const bool empty = PageFetch("http://no-such-host.invalid/pic.jpg").empty();
    ::_exit(empty && SecondsSince(start) < 5.0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace of our own (needs root)";
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(PageFetchFailure, ReturnsWhatArrivedBeforeAStall) {
  detail::FetchLimits limits;
  limits.stallTimeMs = 1'000;
  detail::ScopedFetchLimits scoped(limits);
  LoopbackServer server([](const std::string&, int fd) {
    SendAnswer(fd, 200, {{"Content-Length", "100000"}}, "first part");
    testing::WaitForPeerClose(fd, std::chrono::seconds(20));
  });
  const auto start = Clock::now();
  EXPECT_EQ(AsString(PageFetch(server.Url("/slow"))), "first part");
  EXPECT_LT(SecondsSince(start), 3.0);
}

TEST(PageFetchFailure, GivesUpATrickleAtTheTotalTime) {
  detail::FetchLimits limits;
  limits.totalTimeoutMs = 1'500;
  detail::ScopedFetchLimits scoped(limits);
  LoopbackServer server([](const std::string&, int fd) {
    if (!SendAnswer(fd, 200, {}, "")) return;
    for (int i = 0; i < 200; ++i) {  // one byte every 100 ms: never a stall, never the end
      if (!SendAll(fd, "x")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const auto start = Clock::now();
  const Bytes got = PageFetch(server.Url("/trickle"));
  EXPECT_LT(SecondsSince(start), 4.0);
  EXPECT_GT(got.size(), 3u);
  EXPECT_LT(got.size(), 30u);
  EXPECT_EQ(AsString(got), std::string(got.size(), 'x'));
}

TEST(PageFetchFailure, CutsAnEndlessBodyAtTheCap) {
  detail::FetchLimits limits;
  limits.bodyCap = 100'000;
  detail::ScopedFetchLimits scoped(limits);
  const std::string stream = Pattern(1 << 22);
  std::atomic<std::size_t> sent{0};
  LoopbackServer server([&](const std::string&, int fd) {
    if (!SendAnswer(fd, 200, {}, "")) return;
    for (std::size_t at = 0; at < stream.size(); at += 4096) {
      if (!SendAll(fd, std::string_view(stream).substr(at, 4096))) return;
      sent = at + 4096;
    }
  });
  const Bytes got = PageFetch(server.Url("/endless"));
  EXPECT_EQ(got.size(), 100'000u);
  EXPECT_TRUE(AsString(got) == stream.substr(0, 100'000));
  EXPECT_LT(sent.load(), stream.size());  // the download stopped; the server was not drained
}

}  // namespace
}  // namespace brenvik
