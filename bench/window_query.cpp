// The window's query path for a page of a long most-played list, in a real window
// (offscreen): the page cut from memory as the worker does it, then every write of the query
// into the window and the window painted, as the GUI thread does it. Arguments: the number
// of heroes (2,000, 20,000, 200,000); the time should grow with it linearly. Besides the
// wall time, the counters give each part's CPU time per query (the worker's part and the
// GUI thread's), which other load on the machine does not inflate.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QApplication>
#include <QPixmap>

#include "app/main_window.h"
#include "lookup/downloads.h"
#include "lookup/query_stages.h"
#include "demo/pages.h"

namespace {

constexpr const char* kOrigin = "http://127.0.0.1:1";

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_WindowQuery(benchmark::State& state) {
  const std::string html = brenvik::demo::HeroListPage(static_cast<int>(state.range(0)), kOrigin);
  const brenvik::Bytes page(html.begin(), html.end());
  const brenvik::Site site{kOrigin, std::string(kOrigin) + brenvik::kPromoPath};
  brenvik::MainWindow window(site, brenvik::MainWindow::QueryHandler([](brenvik::Form&) {}));
  window.show();
  double workerMs = 0;
  double guiMs = 0;
  for (auto _ : state) {
    const double begin = ThreadCpuMs();
    const brenvik::QueryRequest request = brenvik::BeginQuery(window, site);
    brenvik::SequentialDownloads downloads([&](const brenvik::Text& address) {
      return address == request.address ? page : brenvik::Bytes();
    });
    const brenvik::QueryResult result = brenvik::FetchQuery(request, site, downloads);
    const double fetched = ThreadCpuMs();
    brenvik::ShowQuery(window, result);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window.grab());
    const double shown = ThreadCpuMs();
    workerMs += fetched - begin;
    guiMs += shown - fetched;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["worker_cpu_ms"] = workerMs / n;
  state.counters["gui_cpu_ms"] = guiMs / n;
  state.counters["heroes"] = static_cast<double>(state.range(0));
  state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_WindowQuery)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
