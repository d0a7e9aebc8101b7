// The team view's runner against the sample site over real transfers, under a GUI thread of
// the test's own: every row of the demo lobby filled on the GUI thread, each as its page comes
// (a slow page holds back no other row), only detail pages asked for and never more than five
// at a time; a new query replaces the one
// under way; cancelling or destroying the runner mid-query hands nothing more on.
#include "lookup/team_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo/pages.h"
#include "demo/sample_site.h"
#include "lookup/downloads.h"
#include "tests/support/detour_downloads.h"
#include "tests/support/test_gui_thread.h"
#include "text/codepage.h"

namespace brenvik::team {
namespace {

using testing::TestGuiThread;
using namespace std::chrono_literals;

const Text kServer = Utf8ToAnsi("艾欧尼亚(电信一)");

// What the runner's downloads asked for, from every worker: the addresses, and the most
// requests under way at once.
struct Traffic {
  std::mutex mutex;
  std::vector<std::string> addresses;
  int underWay = 0;
  int most = 0;
};

// A player whose detail page is asked of another site (none: "").
struct Detour {
  std::string player;  // UTF-8
  std::string origin;
};

// The real downloads, counted, the detour's player's page asked of its site.
class CountedDownloads final : public Downloads {
 public:
  CountedDownloads(const std::atomic<bool>* cancel, Traffic& traffic, const Detour& detour)
      : real_(cancel, detour.player, detour.origin), traffic_(traffic) {}
  Ticket Start(const Text& address) override { return Start(address, {}); }
  Ticket Start(const Text& address, const FetchOptions& options) override {
    std::lock_guard<std::mutex> lock(traffic_.mutex);
    traffic_.addresses.push_back(address);
    traffic_.most = std::max(traffic_.most, ++traffic_.underWay);
    return real_.Start(address, options);
  }
  Bytes Take(Ticket ticket) override { return TakeResult(ticket).body; }
  FetchResult TakeResult(Ticket ticket) override {
    FetchResult result = real_.TakeResult(ticket);
    Ended();
    return result;
  }
  bool Ready(Ticket ticket) const override { return real_.Ready(ticket); }
  void Wait(std::chrono::milliseconds limit) override { real_.Wait(limit); }
  void Abandon(Ticket ticket) override {
    real_.Abandon(ticket);
    Ended();
  }

 private:
  void Ended() {
    std::lock_guard<std::mutex> lock(traffic_.mutex);
    --traffic_.underWay;
  }
  testing::DetourDownloads real_;
  Traffic& traffic_;
};

struct Delivered {
  std::uint64_t generation;
  std::size_t row;
  std::thread::id thread;
};

struct TeamFixture {
  explicit TeamFixture(int latencyMs = 0) : site(latencyMs) {
    EXPECT_TRUE(site.Start());
    address = SiteAt(site.Origin(), site.Origin());
  }

  std::unique_ptr<TeamRunner> MakeRunner() {
    return std::make_unique<TeamRunner>(
        address,
        [this](const std::atomic<bool>* cancel) { return std::make_unique<CountedDownloads>(cancel, traffic, detour); },
        [this](std::function<void()> call) { gui.Post(std::move(call)); },
        TeamRunner::Events{[this](std::uint64_t generation, std::size_t row, const QueryResult& result) {
                             delivered.push_back({generation, row, std::this_thread::get_id()});
                             table.SetResult(generation, row, result);
                           },
                           [this] { ++idle; }});
  }

  demo::SampleSite site;
  Site address;
  TestGuiThread gui;
  Traffic traffic;
  Detour detour;
  TeamTable table;
  std::vector<Delivered> delivered;
  int idle = 0;
};

TEST(TeamRunner, FillsEveryRowOfTheLobbyWithPagesOnlyFiveAtATime) {
  TeamFixture f(50);
  auto runner = f.MakeRunner();
  runner->Start(f.table.Begin(demo::DemoLobby(), f.address, kServer));
  EXPECT_TRUE(runner->Busy());
  ASSERT_TRUE(f.gui.RunUntil([&] { return f.idle == 1; }));
  EXPECT_FALSE(runner->Busy());

  ASSERT_EQ(f.table.Rows().size(), 10u);
  ASSERT_EQ(f.delivered.size(), 10u);
  std::vector<std::size_t> rows;
  for (const Delivered& d : f.delivered) {
    rows.push_back(d.row);
    EXPECT_EQ(d.thread, std::this_thread::get_id());
  }
  std::sort(rows.begin(), rows.end());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i], i);  // each row once
    EXPECT_EQ(f.table.Rows()[i].state, RowState::kFound) << f.table.Rows()[i].name;
  }
  EXPECT_EQ(f.table.Rows()[4].At(Column::kGames2).text, "0");  // 只玩大乱斗: no ranked games
  ASSERT_EQ(f.traffic.addresses.size(), 10u);
  for (const std::string& address : f.traffic.addresses) EXPECT_NE(address.find("/playerDetail.php?"), std::string::npos);
  EXPECT_EQ(f.traffic.most, 5);
}

// The first name's page is asked of a site that answers after 1.5 s, the others of one that
// answers at once: every other row is filled while the first still waits, and then the first.
TEST(TeamRunner, ASlowPageHoldsBackNoOtherRow) {
  demo::SampleSite slow(1500);
  ASSERT_TRUE(slow.Start());
  TeamFixture f;
  const std::string lobby = demo::DemoLobby();
  std::vector<TeamRequest> requests = f.table.Begin(lobby, f.address, kServer);
  ASSERT_EQ(requests.size(), 10u);
  f.detour = {f.table.Rows()[0].name, slow.Origin()};
  auto runner = f.MakeRunner();
  runner->Start(std::move(requests));

  ASSERT_TRUE(f.gui.RunUntil([&] { return f.delivered.size() == 9; }));
  for (const Delivered& d : f.delivered) EXPECT_NE(d.row, 0u);
  EXPECT_EQ(f.table.Rows()[0].state, RowState::kQuerying);
  for (std::size_t row = 1; row < 10; ++row) EXPECT_EQ(f.table.Rows()[row].state, RowState::kFound) << row;
  EXPECT_TRUE(runner->Busy());

  ASSERT_TRUE(f.gui.RunUntil([&] { return f.idle == 1; }));
  ASSERT_EQ(f.delivered.size(), 10u);
  EXPECT_EQ(f.delivered.back().row, 0u);
  EXPECT_EQ(f.table.Rows()[0].state, RowState::kFound);
}

TEST(TeamRunner, ANameNobodyHasIsNotFoundAndARetryOfAFailedRowRunsAgain) {
  TeamFixture f;
  auto runner = f.MakeRunner();
  runner->Start(f.table.Begin("疾风之影\n没有这个人", f.address, kServer));
  ASSERT_TRUE(f.gui.RunUntil([&] { return f.idle == 1; }));
  EXPECT_EQ(f.table.Rows()[0].state, RowState::kFound);
  EXPECT_EQ(f.table.Rows()[1].state, RowState::kNotFound);

  // The site goes away: a row of the next query fails with the reason, and comes back once
  // the site does.
  const int port = f.site.Port();
  f.site.Stop();
  runner->Start(f.table.Begin("新来的小兵", f.address, kServer));
  ASSERT_TRUE(f.gui.RunUntil([&] { return f.idle == 2; }));
  ASSERT_EQ(f.table.Rows()[0].state, RowState::kFailed);
  EXPECT_TRUE(f.table.Rows()[0].At(Column::kState).text.starts_with("查询失败："));
  ASSERT_TRUE(f.site.Start(port));
  std::optional<TeamRequest> retry = f.table.Retry(0);
  ASSERT_TRUE(retry);
  runner->Add(*retry);
  ASSERT_TRUE(f.gui.RunUntil([&] { return f.idle == 3; }));
  EXPECT_EQ(f.table.Rows()[0].state, RowState::kFound);
  EXPECT_EQ(f.table.Rows()[0].At(Column::kLevel).text, "8");
}

TEST(TeamRunner, ANewQueryReplacesTheOneUnderWay) {
  TeamFixture f(300);
  auto runner = f.MakeRunner();
  runner->Start(f.table.Begin(demo::DemoLobby(), f.address, kServer));
  const std::uint64_t first = f.table.Generation();
  std::this_thread::sleep_for(50ms);  // its pages under way
  runner->Start(f.table.Begin("青石过客R2，疾风之影", f.address, kServer));
  ASSERT_TRUE(f.gui.RunUntil([&] { return f.idle == 1; }));
  ASSERT_EQ(f.delivered.size(), 2u);
  for (const Delivered& d : f.delivered) EXPECT_NE(d.generation, first);
  EXPECT_EQ(f.table.Rows()[1].state, RowState::kFound);
  runner.reset();
  EXPECT_EQ(f.delivered.size(), 2u);
}

// Cancelled or destroyed with every page still under way (the site answers after 2 s): the
// downloads are given up at once, and nothing reaches the GUI thread's handlers after.
TEST(TeamRunner, CancelledOrDestroyedMidQueryItHandsNothingOn) {
  for (const bool destroy : {false, true}) {
    TeamFixture f(2000);
    auto runner = f.MakeRunner();
    runner->Start(f.table.Begin(demo::DemoLobby(), f.address, kServer));
    std::this_thread::sleep_for(100ms);
    const auto before = std::chrono::steady_clock::now();
    if (destroy) {
      runner.reset();
    } else {
      runner->Cancel();
      EXPECT_FALSE(runner->Busy());
      runner->Start(f.table.Begin("青石过客R2", f.address, kServer));  // nothing starts after Cancel
    }
    const auto givenUp = [&] {
      std::lock_guard<std::mutex> lock(f.traffic.mutex);
      return f.traffic.underWay == 0;
    };
    while (!givenUp() && std::chrono::steady_clock::now() - before < 5s) std::this_thread::sleep_for(1ms);
    // Well before the site's first answer (a generous bound for a loaded machine).
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1500ms) << "destroy " << destroy;
    std::this_thread::sleep_for(50ms);  // the worker's last posts
    f.gui.RunUntil([&] { return f.gui.Pending() == 0; });
    EXPECT_TRUE(f.delivered.empty()) << "destroy " << destroy;
    EXPECT_EQ(f.idle, 0);
    EXPECT_EQ(f.traffic.addresses.size(), 5u) << "destroy " << destroy;
  }
}

}  // namespace
}  // namespace brenvik::team
