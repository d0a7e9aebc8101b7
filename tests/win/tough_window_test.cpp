// The Windows window against pages and pictures made to hurt, served from loopback: pages of
// 20,000 and 200,000 most-played heroes, pictures at the shared bound and past it, and a GIF
// whose screen is huge and whose frames are tiny; and the team view through a ten-name query
// of the sample site. A probe on a thread of its own asks the
// window's GUI thread for a reply every 10 ms (SendMessageTimeout) and keeps the longest
// wait between two replies. The bounds checked are generous (the machine is shared and
// noisy) but well below what the faults they catch cost; the figures are printed.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demo/pages.h"
#include "demo/pictures.h"
#include "demo/sample_site.h"
#include "lookup/form.h"
#include "lookup/form_names.h"
#include "lookup/site.h"
#include "lookup/team_view.h"
#include "pictures/bounds.h"
#include "tests/support/gif_image_data.h"
#include "tests/support/loopback_server.h"
#include "tests/win/message_pump.h"
#include "text/codepage.h"
#include "win/main_window.h"
#include "win/team_window.h"
#include "win/wide.h"

namespace brenvik::win {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Pump;
using testing::PumpUntil;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The longest the GUI thread leaves the window's messages unanswered: another thread sends
// it WM_NULL every 10 ms and keeps the longest time between two replies.
class ReplyProbe {
 public:
  explicit ReplyProbe(HWND window) : thread_([this, window] { Run(window); }) {}
  ~ReplyProbe() { Stop(); }
  ReplyProbe(const ReplyProbe&) = delete;
  ReplyProbe& operator=(const ReplyProbe&) = delete;

  // Stops the probe; the longest gap in milliseconds.
  long long Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return longest_;
  }

 private:
  void Run(HWND window) {
    auto lastReply = Clock::now();
    while (!stop_) {
      DWORD_PTR result = 0;
      // A short timeout, so that the probe stops soon even while the GUI thread waits for it.
      const bool answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 100, &result) != 0;
      const auto now = Clock::now();
      longest_ = std::max<long long>(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(now - lastReply).count());
      if (answered) lastReply = now;
      Sleep(10);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<long long> longest_{0};
  std::thread thread_;
};

struct Memory {
  std::uint64_t now = 0;
  std::uint64_t peak = 0;
};

Memory ProcessMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
  return {counters.WorkingSetSize, counters.PeakWorkingSetSize};
}

// The CPU time the calling thread has used, in milliseconds.
double ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ticks = [](FILETIME t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) / 10'000.0;
}

// A statistics site on loopback: the detail page `page` makes for the site's origin, and the
// same picture for every other request (the page's pictures and the promotional one; a 404
// when it is empty).
class HostileSite {
 public:
  HostileSite(const std::function<std::string(const std::string& origin)>& page, Bytes picture)
      : picture_(std::move(picture)), server_([this](const std::string& head, int fd) {
          if (head.find("/playerDetail.php") != std::string::npos) {
            brenvik::testing::SendAnswer(fd, 200, {{"Content-Length", std::to_string(page_.size())}}, page_);
            ++pagesServed_;
          } else if (picture_.empty()) {
            brenvik::testing::SendAnswer(fd, 404, {{"Content-Length", "0"}}, "");
          } else {
            const std::string_view body(reinterpret_cast<const char*>(picture_.data()), picture_.size());
            brenvik::testing::SendAnswer(fd, 200, {{"Content-Length", std::to_string(body.size())}}, body);
          }
        }) {
    page_ = page(server_.Url(""));  // before any request: the window is not made yet
  }

  Text Origin() const { return server_.Url(""); }
  int PagesServed() const { return pagesServed_; }

 private:
  std::string page_;
  Bytes picture_;
  std::atomic<int> pagesServed_{0};
  brenvik::testing::LoopbackServer server_;
};

// The generous bounds: about twice the targets (a gap of 250 ms, 200 MB, 0.1 s of CPU in
// 3 s, a repaint of 50 ms), each still far below what the faults they catch cost.
constexpr long long kGapBoundMs = 500;
constexpr std::uint64_t kMemoryBound = 200'000'000;
constexpr double kGifCpuBoundMs = 300;
constexpr long long kRepaintBoundMs = 250;

class ToughWindowTest : public ::testing::Test {
 protected:
  void Open(const HostileSite& site) {
    window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), SiteAt(site.Origin(), site.Origin()));
    ASSERT_TRUE(window_->Create());
    window_->Show();
    Pump(window_.get(), 50ms);
  }
  void TearDown() override {
    window_.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Clicks the query button and handles messages until the query's writes are done; the
  // longest gap of the GUI thread's replies meanwhile.
  long long QueryAndProbe(std::chrono::seconds limit = 60s) {
    ReplyProbe probe(window_->Handle());
    SendMessageW(window_->Control(names::kQueryButton), BM_CLICK, 0, 0);
    EXPECT_TRUE(window_->QueryRunning());
    EXPECT_TRUE(PumpUntil(window_.get(), [&] { return !window_->QueryRunning(); }, limit));
    Pump(window_.get(), 100ms);  // painted and settled
    return probe.Stop();
  }
  // The GUI thread's CPU time while it handles messages for `time`, in milliseconds.
  double GuiCpuMsIn(std::chrono::milliseconds time) {
    const double before = ThreadCpuMs();
    Pump(window_.get(), time);
    return ThreadCpuMs() - before;
  }
  // The median time of a repaint of the whole window, in milliseconds.
  double MedianRepaintMs() {
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
      const auto start = Clock::now();
      RedrawWindow(window_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }

  std::unique_ptr<MainWindow> window_;
};

// --- pictures ---------------------------------------------------------------------------

// A BMP of 4096 x 4096 at 8 bits, run-length encoded: its runs of 255 pixels make `bytes`
// a file of about that size, whatever the size it claims.
Bytes RunLengthBmp(std::size_t bytes) {
  Bytes file(14 + 40 + 1024, 0);
  const auto put = [&file](std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) file[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(10, 14 + 40 + 1024, 4);
  put(14, 40, 4);
  put(18, 4096, 4);
  put(22, 4096, 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(30, 1, 4);  // RLE8
  while (file.size() < bytes) file.insert(file.end(), {255, 7});
  file.insert(file.end(), {0, 1});  // end of the bitmap
  put(2, std::uint32_t(file.size()), 4);
  put(34, std::uint32_t(file.size() - (14 + 40 + 1024)), 4);
  return file;
}

// A GIF on a `screen` x `screen` logical screen whose frames are `frames` images of `side` x
// `side` pixels at its top-left corner, each given `pixels` pixels of data (a cut frame when
// fewer than it holds) and a delay of 20 ms.
Bytes Gif(int screen, int side, int frames, int pixels) {
  Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
  const auto word = [&file](int value) { file.insert(file.end(), {std::uint8_t(value & 0xFF), std::uint8_t(value >> 8)}); };
  word(screen);
  word(screen);
  file.insert(file.end(), {0x81, 0, 0});  // a global table of four colours
  file.insert(file.end(), {255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255});
  for (int f = 0; f < frames; ++f) {
    file.insert(file.end(), {0x21, 0xF9, 4, 0x04, 2, 0, 0, 0});  // keep the frame, 20 ms
    file.push_back(0x2C);
    word(0);
    word(0);
    word(side);
    word(side);
    file.push_back(0);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(pixels));
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = std::uint8_t((i + std::size_t(f)) % 4);
    brenvik::testing::AppendGifImageData(file, indices);
  }
  file.push_back(0x3B);
  return file;
}

struct PictureCase {
  const char* what;
  Bytes picture;
  bool shown;
  bool atStartUp = false;  // the start-up picture instead of a query's
};

std::vector<PictureCase> PictureCases() {
  const demo::Rgb red{255, 0, 0}, blue{0, 0, 255};
  // 2048 x 1024: exactly kMaxPicturePixels.
  static_assert(std::int64_t{2048} * 1024 == kMaxPicturePixels);
  const Bytes jpeg = ToBytes(demo::Jpeg(2048, 1024, red, blue, 100));
  return {
      {"JPEG of 2048 x 1024 (at the bound) as avatar and icons", jpeg, true},
      {"JPEG of 2048 x 1024 as the start-up picture", jpeg, true, true},
      {"run-length BMP of 4096 x 4096 in 145 KB", RunLengthBmp(145'000), false},
      {"GIF of eight 4096 x 4096 frames", Gif(4096, 4096, 8, 12'000), false},
      {"GIF with a 4096 x 4096 screen and two 1 x 1 frames", Gif(4096, 1, 2, 1), true},
  };
}

TEST_F(ToughWindowTest, PicturesAtAndPastTheBoundLeaveTheWindowAnswering) {
  for (const PictureCase& c : PictureCases()) {
    SCOPED_TRACE(c.what);
    // A found player's page whose pictures are on the site itself.
    HostileSite site([](const std::string& origin) { return demo::DetailPage("艾欧尼亚", "青石过客R2", origin); },
                     c.picture);
    Open(site);
    const Memory before = ProcessMemory();
    long long gap = 0;
    if (c.atStartUp) {
      ReplyProbe probe(window_->Handle());
      window_->OnWindowCreated();
      EXPECT_TRUE(PumpUntil(window_.get(), [&] { return !window_->Picture(names::kAvatarBox).empty(); }, 30s));
      Pump(window_.get(), 100ms);
      gap = probe.Stop();
    } else {
      gap = QueryAndProbe();
    }
    const Memory after = ProcessMemory();
    std::printf("%s: longest gap %lld ms, working set %.0f MB before, peak %.0f MB\n", c.what, gap, before.now / 1e6,
                after.peak / 1e6);
    EXPECT_LE(gap, kGapBoundMs);
    EXPECT_LE(after.peak - std::min(after.peak, before.now), kMemoryBound);
    EXPECT_EQ(window_->Picture(names::kAvatarBox), c.picture);
    EXPECT_EQ(window_->Box(names::kAvatarBox)->Shown() != nullptr, c.shown);
    if (!c.atStartUp) {
      EXPECT_EQ(window_->Box(names::kIconBoxes[0])->Shown() != nullptr, c.shown);
    }
    if (window_->Box(names::kAvatarBox)->Playing()) {
      // Three seconds of the animation in one box (the avatar's, stretched) cost the GUI
      // thread next to nothing beyond what three seconds of this loop cost with it blank.
      for (std::string_view icon : names::kIconBoxes) window_->SetPicture(icon, {});
      const double playing = GuiCpuMsIn(3s);
      window_->SetPicture(names::kAvatarBox, {});
      const double blank = GuiCpuMsIn(3s);
      std::printf("%s: %.0f ms of the GUI thread's CPU in 3 s of playing in one box (%.0f ms with it blank)\n", c.what,
                  playing, blank);
      EXPECT_LE(playing - blank, kGifCpuBoundMs);
    }
    window_.reset();
  }
}

// --- hero lists -------------------------------------------------------------------------

// The hero list as the window gets it: every name and three spaces, in GBK.
Text HeroList(int heroes) {
  std::string list;
  for (int i = 0; i < heroes; ++i) list += demo::HeroListName(i) + "   ";
  return Utf8ToAnsi(list);
}

TEST_F(ToughWindowTest, TwentyThousandHeroesAreWrittenWhileTheWindowAnswers) {
  constexpr int kHeroes = 20000;
  HostileSite site([](const std::string&) { return demo::HeroListPage(kHeroes, "http://127.0.0.1:1"); }, {});  // no pictures
  Open(site);
  const double repaintBefore = MedianRepaintMs();
  const auto start = Clock::now();
  const long long gap = QueryAndProbe();
  const long long took = MsSince(start);
  const double repaint = MedianRepaintMs();
  std::printf("20,000 heroes: query %lld ms, longest gap of the GUI thread's replies %lld ms, repaint %.1f ms "
              "(%.1f ms before the query)\n", took, gap, repaint, repaintBefore);
  EXPECT_LE(gap, kGapBoundMs);
  EXPECT_LE(repaint, kRepaintBoundMs);
  // Read back byte for byte, and shown after the profile.
  const Text heroes = HeroList(kHeroes);
  EXPECT_EQ(window_->EditText(names::kHeroCollector), heroes);
  const Text profile = GbkFromWide(WindowTextOf(window_->Control(names::kProfileLabel)));
  EXPECT_TRUE(profile.ends_with(Utf8ToAnsi("最近常用英雄:") + heroes));
  if (const char* wait = std::getenv("BRENVIK_TEST_SHOW_MS")) Pump(window_.get(), std::chrono::milliseconds(std::atoi(wait)));
}

TEST_F(ToughWindowTest, TwoHundredThousandHeroesFinishCutToTheTextBound) {
  constexpr int kHeroes = 200000;
  HostileSite site([](const std::string&) { return demo::HeroListPage(kHeroes, "http://127.0.0.1:1"); }, {});
  Open(site);
  const auto start = Clock::now();
  const long long gap = QueryAndProbe(120s);
  std::printf("200,000 heroes: query %lld ms, longest gap of the GUI thread's replies %lld ms\n", MsSince(start), gap);
  const Text heroes = HeroList(kHeroes);
  EXPECT_EQ(window_->EditText(names::kHeroCollector), heroes.substr(0, FittingTextBytes(heroes)));
  EXPECT_LE(MedianRepaintMs(), kRepaintBoundMs);
}

TEST_F(ToughWindowTest, ACloseEndsTheWindowAtOnceWhateverIsWritten) {
  HostileSite site([](const std::string&) { return demo::HeroListPage(200000, "http://127.0.0.1:1"); }, {});
  Open(site);
  SendMessageW(window_->Control(names::kQueryButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return site.PagesServed() > 0; }, 30s));
  // Messages left waiting while the worker cuts the page and hands over all it writes: the
  // close comes after those writes.
  Sleep(3000);
  PostMessageW(window_->Handle(), WM_CLOSE, 0, 0);
  const auto start = Clock::now();
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return window_->Handle() == nullptr; }, 60s));
  EXPECT_FALSE(window_->EditText(names::kHeroCollector).empty());  // the writes came first
  window_.reset();  // waits for the runner's workers
  const long long took = MsSince(start);
  std::printf("close after 200,000 heroes written: %lld ms\n", took);
  EXPECT_LT(took, 1000);
}

// --- the team view ---------------------------------------------------------------------

// The demo lobby's ten names at 300 ms a page: the view answers its messages throughout (the
// target is 100 ms), and the query adds little to the working set of the idle window (the
// target is 10 MB; the bound here is generous).
TEST_F(ToughWindowTest, TheTeamViewAnswersThroughATenNameQuery) {
  demo::SampleSite site(300);
  ASSERT_TRUE(site.Start());
  window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), SiteAt(site.Origin(), site.Origin()));
  ASSERT_TRUE(window_->Create());
  window_->Show();
  int finished = 0;
  TeamWindow view(GetModuleHandleW(nullptr), *window_, MainWindow::NetworkDownloadsFactory(), [] {});
  ASSERT_TRUE(view.Open(window_->Dpi()));
  view.queryFinished = [&] { ++finished; };
  SetWindowTextW(view.Control(team::kNamesBox), WideFromUtf8(demo::DemoLobby()).c_str());
  Pump(window_.get(), 300ms);  // idle and painted
  const Memory before = ProcessMemory();
  ReplyProbe probe(view.Handle());
  const auto start = Clock::now();
  SendMessageW(view.Control(team::kQueryButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return finished > 0; }, 30s));
  const long long took = MsSince(start);
  Pump(window_.get(), 100ms);
  const long long gap = probe.Stop();
  const Memory after = ProcessMemory();
  ASSERT_EQ(view.Table().Rows().size(), 10u);
  for (const team::Row& row : view.Table().Rows()) EXPECT_EQ(row.state, team::RowState::kFound) << row.name;
  const double added = (double(after.now) - double(before.now)) / 1e6;
  std::printf("team view, ten names at 300 ms a page: filled in %lld ms, longest gap of the GUI thread's replies "
              "%lld ms, working set %.1f MB idle, %.1f MB after (%+.1f MB)\n",
              took, gap, before.now / 1e6, after.now / 1e6, added);
  EXPECT_LE(gap, kGapBoundMs);
  EXPECT_LE(added, 50.0);
}

}  // namespace
}  // namespace brenvik::win
