// The toolkit-free query runner under a GUI thread of the test's own: the downloads run on a
// worker, every write reaches the form on the GUI thread and equals the synchronous query's,
// and a runner destroyed mid-query writes nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "lookup/background_runner.h"
#include "lookup/query.h"
#include "tests/support/recording_form.h"
#include "tests/support/test_gui_thread.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

using testing::RecordingForm;
using testing::TestGuiThread;
using namespace std::chrono_literals;

const Site kSite{"http://stats.test", "http://img.test/promo.jpg"};

// Notes every write made from a thread other than the one that made the form.
class GuiOnlyForm : public RecordingForm {
 public:
  void SetEditText(std::string_view e, const Text& t) override { Check(), RecordingForm::SetEditText(e, t); }
  void EditAppendText(std::string_view e, const Text& t) override { Check(), RecordingForm::EditAppendText(e, t); }
  void SetCaption(std::string_view l, const Text& c) override { Check(), RecordingForm::SetCaption(l, c); }
  void SetTextColour(std::string_view l, std::uint32_t c) override { Check(), RecordingForm::SetTextColour(l, c); }
  void SetPicture(std::string_view b, const Bytes& p) override { Check(), RecordingForm::SetPicture(b, p); }
  std::atomic<int> offThread = 0;

 private:
  void Check() { offThread += std::this_thread::get_id() != gui_; }
  std::thread::id gui_ = std::this_thread::get_id();
};

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Answer(const Text& address) {
  if (address.find("/playerDetail.php") != Text::npos)
    return B("<a href=\"/\"><img src=\"http://img.test/avatar.jpg\" /></a><em>30</em>被赞 7 次"
             "<p><em><span title='王者'>99</span></em></p>");
  if (address.empty()) return {};
  return B("picture of " + address);
}

// Downloads answered from memory on the worker, noting the thread; each is held back until
// the test lets it go.
std::unique_ptr<Downloads> HeldDownloads(std::atomic<bool>& release, std::thread::id& fetchedOn) {
  return std::make_unique<SequentialDownloads>([&release, &fetchedOn](const Text& address) {
    if (address.find("/playerDetail.php") != Text::npos) fetchedOn = std::this_thread::get_id();
    while (!release) std::this_thread::sleep_for(1ms);
    return Answer(address);
  });
}

struct RunnerFixture {
  TestGuiThread gui;
  GuiOnlyForm form;
  std::atomic<bool> release{true};
  std::thread::id fetchedOn;
  int finished = 0;
  int promoShown = 0;

  std::unique_ptr<BackgroundRunner> MakeRunner() {
    return std::make_unique<BackgroundRunner>(
        form, kSite,
        [this](const std::atomic<bool>*) { return HeldDownloads(release, fetchedOn); },
        [this](std::function<void()> call) { gui.Post(std::move(call)); },
        BackgroundRunner::Events{nullptr, [this] { ++finished; }, [this] { ++promoShown; }, nullptr});
  }
};

TEST(BackgroundRunner, QueryDownloadsOnAWorkerAndWritesWhatTheSynchronousQueryWrites) {
  RunnerFixture f;
  auto runner = f.MakeRunner();
  ASSERT_TRUE(runner->StartQuery());
  EXPECT_TRUE(runner->Busy());
  EXPECT_FALSE(runner->StartQuery()) << "a second query while one runs";
  ASSERT_TRUE(f.gui.RunUntil([&] { return f.finished == 1; }));
  EXPECT_FALSE(runner->Busy());
  EXPECT_NE(f.fetchedOn, std::this_thread::get_id());
  EXPECT_EQ(f.form.offThread, 0);

  RecordingForm expected;
  RunQuery(expected, kSite, Answer);
  EXPECT_EQ(f.form.Writes(), expected.Writes());
  EXPECT_EQ(f.form.Caption(names::kTitleLabel), Utf8ToAnsi("王者"));
}

TEST(BackgroundRunner, PromoIsShownAtStartButNeverOverAQuery) {
  RunnerFixture f;
  {
    auto runner = f.MakeRunner();
    runner->StartPromo();
    ASSERT_TRUE(f.gui.RunUntil([&] { return f.promoShown == 1; }));
    EXPECT_EQ(f.form.Picture(names::kAvatarBox), B("picture of http://img.test/promo.jpg"));
  }
  RunnerFixture late;
  late.release = false;
  auto runner = late.MakeRunner();
  runner->StartPromo();
  ASSERT_TRUE(runner->StartQuery());
  late.release = true;
  ASSERT_TRUE(late.gui.RunUntil([&] { return late.finished == 1; }));
  ASSERT_TRUE(late.gui.RunUntil([&] { return late.gui.Pending() == 0; }));
  runner.reset();  // the promotional picture's worker has ended
  late.gui.RunUntil([&] { return late.gui.Pending() == 0; });
  EXPECT_EQ(late.promoShown, 0);
  EXPECT_EQ(late.form.Picture(names::kAvatarBox), B("picture of http://img.test/avatar.jpg"));
}

TEST(BackgroundRunner, RunnerDestroyedMidQueryWritesNothingMore) {
  RunnerFixture f;
  f.release = false;
  auto runner = f.MakeRunner();
  ASSERT_TRUE(runner->StartQuery());
  f.form.ClearWrites();  // the request's own write, on the GUI thread
  std::thread letGo([&] {
    std::this_thread::sleep_for(20ms);
    f.release = true;
  });
  runner.reset();  // waits for the worker, whose closure is then posted to a runner that is gone
  letGo.join();
  ASSERT_EQ(f.gui.Pending(), 1u);
  f.gui.RunUntil([&] { return f.gui.Pending() == 0; });
  EXPECT_TRUE(f.form.Writes().empty());
  EXPECT_EQ(f.finished, 0);
}

// The settings change the site between queries: a query under way keeps the site it began
// with, the next one asks the new site.
TEST(BackgroundRunner, ANewSiteIsAskedFromTheNextQueryOn) {
  TestGuiThread gui;
  RecordingForm form;
  std::atomic<bool> release{false};
  std::mutex mutex;
  std::vector<Text> asked;
  int finished = 0;
  BackgroundRunner runner(
      form, kSite,
      [&](const std::atomic<bool>*) {
        return std::make_unique<SequentialDownloads>([&](const Text& address) {
          while (!release) std::this_thread::sleep_for(1ms);
          std::lock_guard<std::mutex> lock(mutex);
          asked.push_back(address);
          return Answer(address);
        });
      },
      [&](std::function<void()> call) { gui.Post(std::move(call)); }, BackgroundRunner::Events{nullptr, [&] { ++finished; }, nullptr, nullptr});
  ASSERT_TRUE(runner.StartQuery());
  runner.SetSite(SiteAt("http://other.test:8080", "http://other-img.test"));
  release = true;
  ASSERT_TRUE(gui.RunUntil([&] { return finished == 1; }));
  ASSERT_TRUE(runner.StartQuery());
  ASSERT_TRUE(gui.RunUntil([&] { return finished == 2; }));
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<Text> pages;
  for (const Text& address : asked)
    if (address.find("/playerDetail.php") != Text::npos) pages.push_back(address);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].rfind("http://stats.test/playerDetail.php", 0), 0u) << pages[0];
  EXPECT_EQ(pages[1].rfind("http://other.test:8080/playerDetail.php", 0), 0u) << pages[1];
  EXPECT_NE(std::find(asked.begin(), asked.end(), Text("http://other-img.test") + kPromoPath), asked.end());
}

// A front end decodes the pictures off the GUI thread: the runner gives it each picture on
// the worker, before the hand-over, as the very object the write then passes.
TEST(BackgroundRunner, PicturesReachTheFrontEndOnTheWorkerBeforeTheirWrites) {
  struct AddressForm : GuiOnlyForm {
    void SetPicture(std::string_view box, const Bytes& picture) override {
      written.push_back(&picture);
      GuiOnlyForm::SetPicture(box, picture);
    }
    std::vector<const Bytes*> written;
  };
  TestGuiThread gui;
  AddressForm form;
  int finished = 0;
  int promoShown = 0;
  BackgroundRunner runner(
      form, kSite, [](const std::atomic<bool>*) { return std::make_unique<SequentialDownloads>(Answer); },
      [&gui](std::function<void()> call) { gui.Post(std::move(call)); },
      BackgroundRunner::Events{nullptr, [&] { ++finished; }, [&] { ++promoShown; }, nullptr});
  std::mutex mutex;
  std::vector<const Bytes*> decoded;
  int onGuiThread = 0;
  const std::thread::id guiThread = std::this_thread::get_id();
  runner.SetDecodeAhead([&](const Bytes& picture) {
    std::lock_guard<std::mutex> lock(mutex);
    decoded.push_back(&picture);
    onGuiThread += std::this_thread::get_id() == guiThread;
  });
  runner.StartPromo();
  ASSERT_TRUE(gui.RunUntil([&] { return promoShown == 1; }));
  ASSERT_TRUE(runner.StartQuery());
  ASSERT_TRUE(gui.RunUntil([&] { return finished == 1; }));
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(onGuiThread, 0);
  ASSERT_EQ(form.written.size(), 2u);  // the promotional picture, then the avatar
  EXPECT_EQ(decoded, form.written);
}

}  // namespace
}  // namespace brenvik
