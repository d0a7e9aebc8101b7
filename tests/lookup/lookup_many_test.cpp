// Several queries over one Downloads: results in the order of the requests, each as soon as it
// and all before it are done, or each as soon as it is done; never more than `jobs` under way;
// no query waits on a download that is not ready; each query asks for exactly what it asks for
// alone; the time limit.
#include "lookup/lookup_many.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "text/codepage.h"
#include "demo/pages.h"

namespace brenvik {
namespace {

constexpr const char* kOrigin = "http://site.test";

// Downloads whose bodies are ready after a number of Wait calls chosen per address. Taking a
// body that is not ready yet would block a real transport, so it fails the test.
class ScriptedDownloads final : public Downloads {
 public:
  // Waits before a download started for an address containing the key is ready; 0 otherwise.
  std::map<std::string, int> delays;
  std::vector<Text> started;
  std::vector<Text> abandoned;
  int waits = 0;

  Ticket Start(const Text& address) override {
    started.push_back(address);
    int delay = 0;
    for (const auto& [key, waitsNeeded] : delays) {
      if (address.find(key) != Text::npos) delay = waitsNeeded;
    }
    readyAt_.push_back(waits + delay);
    return started.size() - 1;
  }
  Bytes Take(Ticket ticket) override {
    EXPECT_TRUE(Ready(ticket)) << "took a body not yet there: " << started[ticket];
    return Body(started[ticket]);
  }
  bool Ready(Ticket ticket) const override { return waits >= readyAt_[ticket]; }
  void Wait(std::chrono::milliseconds) override {
    ++waits;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Abandon(Ticket ticket) override { abandoned.push_back(started[ticket]); }

  // The sample site's page for the player named in a detail-page address, a picture's bytes
  // for any other address.
  static Bytes Body(const Text& address) {
    std::string body = address;
    const std::size_t name = address.find("&playerName=");
    if (name != Text::npos) {
      std::string player;
      for (std::size_t i = name + 12; i + 3 <= address.size(); i += 3) {
        player += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
      }
      body = demo::DetailPage("电信一", player, kOrigin);
    }
    return Bytes(body.begin(), body.end());
  }

 private:
  std::vector<int> readyAt_;
};

QueryRequest Request(const std::string& name, const Site& site) {
  const Text server = Utf8ToAnsi("艾欧尼亚(电信一)");
  return QueryRequest{Utf8ToAnsi(name), server, DetailPageAddress(site, Utf8ToAnsi(name), server)};
}

std::vector<QueryRequest> Requests(const std::vector<std::string>& names, const Site& site) {
  std::vector<QueryRequest> requests;
  for (const std::string& name : names) requests.push_back(Request(name, site));
  return requests;
}

struct Handed {
  std::size_t index;
  int waits;  // how many times the transport had waited when it was handed out
  LookupOutcome outcome;
};

std::vector<Handed> LookupAll(const std::vector<std::string>& names, ScriptedDownloads& downloads,
                        const LookupLimits& limits) {
  const Site site = SiteAt(kOrigin, kOrigin);
  std::vector<Handed> handed;
  RequestList requests(Requests(names, site));
  LookupMany(requests, site, downloads, limits, [&](std::size_t index, LookupOutcome&& o) {
    handed.push_back({index, downloads.waits, std::move(o)});
  });
  return handed;
}

TEST(LookupMany, HandsOutInOrderEachAsSoonAsItAndAllBeforeAreDone) {
  // The first player's page is slow: the two after it wait for it, then come at once.
  {
    ScriptedDownloads downloads;
    downloads.delays = {{"%E9%9D%92", 8}};  // 青石过客R2
    const auto handed = LookupAll({"青石过客R2", "疾风之影", "新来的小兵"}, downloads, {.jobs = 3});
    ASSERT_EQ(handed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(handed[i].index, i);
    EXPECT_GE(handed[0].waits, 8);
    EXPECT_EQ(handed[1].waits, handed[0].waits);
    EXPECT_EQ(handed[2].waits, handed[0].waits);
  }
  // The second is slow: the first is handed out before it is done.
  {
    ScriptedDownloads downloads;
    downloads.delays = {{"%E7%96%BE", 8}};  // 疾风之影
    const auto handed = LookupAll({"青石过客R2", "疾风之影", "新来的小兵"}, downloads, {.jobs = 3});
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[0].index, 0u);
    EXPECT_LT(handed[0].waits, 8);
    EXPECT_GE(handed[1].waits, 8);
  }
}

TEST(LookupMany, AsDoneHandsEachOutWhenItIsDoneWithItsPlace) {
  // The first player's page is slow: the two after it are handed out before it, each with its
  // own place, and it comes last.
  ScriptedDownloads downloads;
  downloads.delays = {{"%E9%9D%92", 8}};  // 青石过客R2
  const auto handed = LookupAll({"青石过客R2", "疾风之影", "新来的小兵", "nobody"}, downloads,
                                {.jobs = 3, .delivery = Delivery::kAsDone});
  ASSERT_EQ(handed.size(), 4u);
  EXPECT_EQ(handed[0].index, 1u);
  EXPECT_EQ(handed[1].index, 2u);
  EXPECT_EQ(handed[2].index, 3u);  // started in the place the second freed, done before the first
  EXPECT_EQ(handed[3].index, 0u);
  EXPECT_LT(handed[2].waits, 8);
  EXPECT_GE(handed[3].waits, 8);
  EXPECT_TRUE(handed[0].outcome.result.page.Found());
  EXPECT_FALSE(handed[2].outcome.result.page.Found());  // nobody's page
  EXPECT_TRUE(handed[3].outcome.result.page.Found());
}

TEST(LookupMany, NeverMoreThanJobsUnderWay) {
  // Players alike finish in the order they start, so pages started minus players handed out is
  // the number under way.
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
  for (std::size_t jobs : {1u, 2u, 4u}) {
    ScriptedDownloads downloads;
    downloads.delays = {{"playerName", 3}};
    const Site site = SiteAt(kOrigin, kOrigin);
    std::size_t handedOut = 0;
    std::size_t most = 0;
    RequestList requests(Requests(names, site));
    LookupMany(requests, site, downloads, {.jobs = jobs}, [&](std::size_t, LookupOutcome&&) {
      const auto pages = std::count_if(downloads.started.begin(), downloads.started.end(),
                                       [](const Text& a) { return a.find("playerName") != Text::npos; });
      most = std::max(most, static_cast<std::size_t>(pages) - handedOut);
      ++handedOut;
    });
    EXPECT_EQ(handedOut, names.size());
    EXPECT_EQ(most, jobs) << "jobs " << jobs;
  }
}

TEST(LookupMany, EachQueryAsksWhatItAsksAloneAndGetsTheSameResult) {
  const std::vector<std::string> names = {"青石过客R2", "nobody", "疾风之影", "青石过客R2", "新来的小兵"};
  const Site site = SiteAt(kOrigin, kOrigin);
  std::vector<Text> alone;
  std::vector<QueryResult> aloneResults;
  for (const QueryRequest& request : Requests(names, site)) {
    SequentialDownloads sequential([&](const Text& address) {
      alone.push_back(address);
      return ScriptedDownloads::Body(address);
    });
    aloneResults.push_back(FetchQuery(request, site, sequential));
  }

  ScriptedDownloads downloads;
  downloads.delays = {{"pictures", 2}, {"%E7%96%BE", 4}};
  const auto handed = LookupAll(names, downloads, {.jobs = 3});
  ASSERT_EQ(handed.size(), names.size());
  std::vector<Text> together = downloads.started;
  std::sort(alone.begin(), alone.end());
  std::sort(together.begin(), together.end());
  EXPECT_EQ(together, alone);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QueryResult& r = handed[i].outcome.result;
    EXPECT_FALSE(handed[i].outcome.timedOut);
    EXPECT_EQ(r.page.level, aloneResults[i].page.level) << names[i];
    EXPECT_EQ(r.page.cells, aloneResults[i].page.cells) << names[i];
    EXPECT_EQ(r.avatar, aloneResults[i].avatar) << names[i];
    EXPECT_EQ(r.icons, aloneResults[i].icons) << names[i];
    EXPECT_EQ(r.firstIconAgain, aloneResults[i].firstIconAgain) << names[i];
  }
}

TEST(LookupMany, AQueryOverItsTimeIsGivenUpAloneWithItsDownloads) {
  ScriptedDownloads downloads;
  downloads.delays = {{"avatar-jifeng", 1'000'000}};  // 疾风之影's avatar never comes
  const auto start = std::chrono::steady_clock::now();
  const auto handed = LookupAll({"青石过客R2", "疾风之影", "新来的小兵"}, downloads,
                          {.jobs = 3, .timeout = std::chrono::milliseconds(40)});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(handed.size(), 3u);
  EXPECT_FALSE(handed[0].outcome.timedOut);
  EXPECT_TRUE(handed[0].outcome.result.page.Found());
  EXPECT_TRUE(handed[1].outcome.timedOut);
  EXPECT_EQ(handed[1].outcome.result.pageDownload.failure, FetchFailure::kTimedOut);
  EXPECT_EQ(handed[1].outcome.result.pageDownload.reason, "timed out");
  EXPECT_EQ(handed[1].outcome.result.statsOrigin, kOrigin);
  EXPECT_FALSE(handed[2].outcome.timedOut);
  EXPECT_TRUE(handed[2].outcome.result.page.Found());
  // What 疾风之影 still waited for was given up: its pictures and the promotional picture.
  ASSERT_FALSE(downloads.abandoned.empty());
  EXPECT_TRUE(std::any_of(downloads.abandoned.begin(), downloads.abandoned.end(),
                          [](const Text& a) { return a.find("avatar-jifeng") != Text::npos; }));
  for (const Text& a : downloads.abandoned) {
    EXPECT_EQ(a.find("avatar-qingshi"), Text::npos) << a;
  }
}

// Names handed out one at a time, the ones at `pauses` only after a few "not yet"s; counts
// what was pulled.
class Trickle final : public RequestSource {
 public:
  Trickle(std::size_t count, const Site& site, std::vector<std::size_t> pauses = {})
      : count_(count), site_(site), pauses_(std::move(pauses)) {}
  Pulled Next(std::chrono::milliseconds) override {
    if (pulled == count_) return {};
    if (std::find(pauses_.begin(), pauses_.end(), pulled) != pauses_.end() && notYet_++ % 3 != 2) {
      return {State::kNotYet, {}};
    }
    ++pulled;
    return {State::kRequest, Request(pulled == 1 ? "青石过客R2" : "nobody" + std::to_string(pulled), site_)};
  }
  std::size_t pulled = 0;

 private:
  std::size_t count_;
  const Site& site_;
  std::vector<std::size_t> pauses_;
  int notYet_ = 0;
};

TEST(LookupMany, PullsOnlyAWindowAheadOfASlowFirstAndKeepsTheOrder) {
  const Site site = SiteAt(kOrigin, kOrigin);
  ScriptedDownloads downloads;
  downloads.delays = {{"%E9%9D%92", 40}};  // the first player's page is slow
  Trickle source(200, site, {5, 150});
  std::vector<std::size_t> order;
  std::size_t pulledAtFirst = 0;
  LookupMany(source, site, downloads, {.jobs = 4, .reorderWindow = 8}, [&](std::size_t index, LookupOutcome&&) {
    if (order.empty()) pulledAtFirst = source.pulled;
    order.push_back(index);
  });
  ASSERT_EQ(order.size(), 200u);
  for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
  // At most the window of finished ones and the jobs under way (the slow one among them).
  EXPECT_LE(pulledAtFirst, 8u + 4u);
  EXPECT_GE(pulledAtFirst, 8u);
}

TEST(LookupMany, ACancelStopsAtOnceAndGivesUpWhatIsUnderWay) {
  const Site site = SiteAt(kOrigin, kOrigin);
  // Set by the sink, as a failed write does: nothing more is handed out or started.
  {
    ScriptedDownloads downloads;
    downloads.delays = {{"%6E%6F%62%6F%64%79", 5}};  // the players after the first are slower
    std::atomic<bool> cancel{false};
    Trickle source(100, site);
    std::size_t handed = 0;
    std::size_t startedAtCancel = 0;
    LookupMany(source, site, downloads, {.jobs = 4, .reorderWindow = 2, .cancel = &cancel}, [&](std::size_t, LookupOutcome&&) {
      if (++handed == 1) {
        cancel = true;
        startedAtCancel = downloads.started.size();
      }
    });
    EXPECT_EQ(handed, 1u);
    EXPECT_EQ(downloads.started.size(), startedAtCancel);
    EXPECT_EQ(source.pulled, 4u);
    // The three under way: their pages and promotional pictures.
    EXPECT_EQ(downloads.abandoned.size(), 6u);
  }
  // Set from another thread while every download hangs.
  {
    ScriptedDownloads downloads;
    downloads.delays = {{"playerName", 1'000'000}};
    std::atomic<bool> cancel{false};
    Trickle source(10, site);
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      cancel = true;
    });
    std::size_t handed = 0;
    const auto start = std::chrono::steady_clock::now();
    LookupMany(source, site, downloads, {.jobs = 3, .cancel = &cancel}, [&](std::size_t, LookupOutcome&&) { ++handed; });
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(handed, 0u);
    EXPECT_EQ(source.pulled, 3u);
    EXPECT_EQ(std::count_if(downloads.abandoned.begin(), downloads.abandoned.end(),
                            [](const Text& a) { return a.find("playerName") != Text::npos; }),
              3);
  }
}

}  // namespace
}  // namespace brenvik
