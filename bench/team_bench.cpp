// The team view's downloads against the sample site at 300 ms an answer: the time to the first
// row and to the whole table of the demo lobby's ten names, beside one name's; and the lobby
// with its first name's page 2 s slow (a site that is about to time out), where the other nine
// rows should not wait for it. The runner is the view's own (lookup/team_runner.h) with the
// results handed to a GUI thread of the bench's.
//   build/bench/team_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "demo/pages.h"
#include "demo/sample_site.h"
#include "lookup/team_runner.h"
#include "tests/support/detour_downloads.h"
#include "tests/support/test_gui_thread.h"
#include "text/codepage.h"

namespace {

using namespace brenvik;
using Clock = std::chrono::steady_clock;

// `slowName` (UTF-8, "" for none): the name whose page comes from a site at 2 s an answer.
void TeamQuery(benchmark::State& state, const std::string& names, const std::string& slowName = {}) {
  demo::SampleSite site(300);
  demo::SampleSite slowSite(2000);
  if (!site.Start() || !slowSite.Start()) return state.SkipWithError("the sample site did not start");
  const Site address = SiteAt(site.Origin(), site.Origin());
  double firstMs = 0;
  double allMs = 0;
  double othersMs = 0;  // every row but the slow name's
  for (auto _ : state) {
    testing::TestGuiThread gui;
    team::TeamTable table;
    std::size_t rows = 0;
    std::size_t others = 0;
    Clock::time_point first;
    Clock::time_point othersDone;
    team::TeamRunner runner(
        address,
        [&](const std::atomic<bool>* cancel) {
          return std::make_unique<testing::DetourDownloads>(cancel, slowName, slowSite.Origin());
        },
        [&gui](std::function<void()> call) { gui.Post(std::move(call)); },
        {[&](std::uint64_t generation, std::size_t row, const QueryResult& result) {
           if (rows++ == 0) first = Clock::now();
           if (table.Rows()[row].name != slowName && ++others == table.Rows().size() - (slowName.empty() ? 0 : 1)) {
             othersDone = Clock::now();
           }
           table.SetResult(generation, row, result);
         },
         {}});
    const Clock::time_point start = Clock::now();
    runner.Start(table.Begin(names, address, Utf8ToAnsi("艾欧尼亚(电信一)")));
    if (!gui.RunUntil([&] { return !runner.Busy(); })) return state.SkipWithError("no answer");
    const Clock::time_point end = Clock::now();
    firstMs += std::chrono::duration<double, std::milli>(first - start).count();
    allMs += std::chrono::duration<double, std::milli>(end - start).count();
    othersMs += std::chrono::duration<double, std::milli>(othersDone - start).count();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["first_row_ms"] = benchmark::Counter(firstMs, benchmark::Counter::kAvgIterations);
  state.counters["all_rows_ms"] = benchmark::Counter(allMs, benchmark::Counter::kAvgIterations);
  if (!slowName.empty()) state.counters["other_rows_ms"] = benchmark::Counter(othersMs, benchmark::Counter::kAvgIterations);
}

void BM_OneName(benchmark::State& state) { TeamQuery(state, "青石过客R2"); }
void BM_DemoLobby(benchmark::State& state) { TeamQuery(state, demo::DemoLobby()); }
void BM_DemoLobbySlowFirst(benchmark::State& state) {
  team::TeamTable names;
  (void)names.Begin(demo::DemoLobby(), SiteAt("http://x", "http://x"), Text());
  TeamQuery(state, demo::DemoLobby(), names.Rows().front().name);
}

BENCHMARK(BM_OneName)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DemoLobby)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DemoLobbySlowFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
