// The settings dialog's behaviour over a view that records what it is told: it shows the
// file, refuses a bad origin in red without saving, writes the file keeping its other lines,
// tries a site on a worker and names the kind of answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "lookup/config_file.h"
#include "lookup/settings_dialog.h"
#include "tests/support/loopback_server.h"
#include "tests/support/ports.h"
#include "tests/support/recording_form.h"
#include "tests/support/temp_directory.h"
#include "tests/support/test_gui_thread.h"
#include "text/codepage.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace brenvik::settings {
namespace {

// A View that stores what the dialog sets; EditText uses at(), so reading an edit the test never
// filled throws, and Checked ignores the control name and returns the single demo flag.
class RecordingView : public View {
 public:
  std::string EditText(std::string_view edit) const override { return edits.at(std::string(edit)); }
  void SetEditText(std::string_view edit, const std::string& text) override { edits[std::string(edit)] = text; }
  bool Checked(std::string_view) const override { return demo; }
  void SetChecked(std::string_view, bool checked) override { demo = checked; }
  void SetEnabled(std::string_view control, bool enabled) override { enabled_[std::string(control)] = enabled; }
  // Notes must arrive on the thread that built the view, so a worker's result has to be posted
  // through the fixture's GUI thread.
  void ShowNote(const std::string& text, std::uint32_t colour) override {
    EXPECT_EQ(std::this_thread::get_id(), gui_);
    note = text;
    noteColour = colour;
  }
  void Close(bool saved) override { closed = saved ? 1 : 0; }
  bool Enabled(std::string_view control) const { return enabled_.at(std::string(control)); }

  std::map<std::string, std::string> edits;
  bool demo = false;
  std::string note;
  std::uint32_t noteColour = 0;
  // ShowNote stores the text and colour of the latest note only.
  int closed = -1;  // -1: open; 0: cancelled; 1: saved

 private:
  std::map<std::string, bool> enabled_;
  std::thread::id gui_ = std::this_thread::get_id();
};

using ::brenvik::testing::Contents;

class SettingsDialog : public ::testing::Test {
 protected:
  // The config file inside the temporary home's config folder.
  std::filesystem::path File() const { return home_.Path() / testing::kConfigFolder / "brenvik.conf"; }
  // Without a factory, each try gets NetworkDownloads bound to the dialog's cancel flag; posted
  // calls run only when the test pumps gui_ with RunUntil.
  std::unique_ptr<Dialog> Open(Dialog::DownloadsFactory downloads = nullptr) {
    if (!downloads) downloads = [](const std::atomic<bool>* cancel) { return std::make_unique<NetworkDownloads>(cancel); };
    auto dialog = std::make_unique<Dialog>(view_, File().string(), std::move(downloads),
                                           [this](std::function<void()> call) { gui_.Post(std::move(call)); });
    dialog->Open();
    return dialog;
  }

  testing::TempDirectory home_;
  RecordingView view_;
  testing::TestGuiThread gui_;
};

TEST_F(SettingsDialog, ShowsTheFileAndSavesKeepingItsOtherLines) {
  home_.WriteConfig("# my mirror\r\nstats-origin = http://s.test\r\n");
  auto dialog = Open();
  EXPECT_EQ(view_.edits[std::string(kStatsEdit)], "http://s.test");
  EXPECT_EQ(view_.edits[std::string(kImageEdit)], "");
  EXPECT_FALSE(view_.demo);
  EXPECT_TRUE(view_.Enabled(kStatsEdit));

  view_.edits[std::string(kStatsEdit)] = " http://mirror.test:8080/ ";
  view_.edits[std::string(kImageEdit)] = "https://images.test";
  dialog->OnSave();
  EXPECT_EQ(view_.closed, 1);
  EXPECT_EQ(Contents(File()),
            "# my mirror\r\nstats-origin = http://mirror.test:8080/\r\nimage-origin = https://images.test\r\n");

  // The sample site: the origins' boxes go off and the file keeps its origins.
  view_.closed = -1;
  dialog->Open();
  view_.demo = true;
  dialog->OnDemoToggled();
  EXPECT_FALSE(view_.Enabled(kStatsEdit));
  EXPECT_FALSE(view_.Enabled(kTryButton));
  // With demo on, emptying the image box does not remove the image origin already in the file.
  view_.edits[std::string(kImageEdit)] = "";
  dialog->OnSave();
  EXPECT_EQ(view_.closed, 1);
  const ConfigRead read = ReadConfig(File().string());
  EXPECT_EQ(read.error, "");
  EXPECT_TRUE(read.demo);
  EXPECT_EQ(read.file.imageOrigin, std::optional<std::string>("https://images.test"));

  // Emptied boxes take the settings out.
  dialog->Open();
  // Reopening reloads the demo flag from the file.
  EXPECT_TRUE(view_.demo);
  view_.demo = false;
  view_.edits[std::string(kStatsEdit)] = "";
  view_.edits[std::string(kImageEdit)] = "";
  dialog->OnSave();
  // Demo off with both boxes empty removes all three settings lines, leaving only the comment
  // line.
  EXPECT_EQ(Contents(File()), "# my mirror\r\n");
}

// A file Notepad saved as "Unicode" is read as the programs read it and written back in UTF-8
// with its other lines; what cannot be read (here a FIFO, which must not hang the window) is
// never overwritten.
TEST_F(SettingsDialog, SavesAUtf16FileAsUtf8AndLeavesAFileItCannotReadAlone) {
  const std::string utf8 = "# 我的镜像\r\nstats-origin = http://s.test\r\n";
  // A BOM, then ASCII characters as one byte plus a zero byte each, giving UTF-16 LE.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("# ")) utf16 += std::string{c, '\0'};
  utf16 += std::string("\x11\x62\x84\x76\x5C\x95\xCF\x50", 8);  // 我的镜像, UTF-16 LE
  for (char c : std::string("\r\nstats-origin = http://s.test\r\n")) utf16 += std::string{c, '\0'};
  home_.WriteConfig(utf16);
  auto dialog = Open();
  EXPECT_EQ(view_.edits[std::string(kStatsEdit)], "http://s.test");
  view_.edits[std::string(kImageEdit)] = "http://images.test";
  dialog->OnSave();
  EXPECT_EQ(view_.closed, 1);
  EXPECT_EQ(Contents(File()), utf8 + "image-origin = http://images.test\r\n");
#ifndef _WIN32
  std::filesystem::remove(File());
  // A FIFO in place of the file: saving must not close the dialog, must show a red note naming it,
  // and must leave the FIFO in place.
  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  view_.closed = -1;
  dialog->OnSave();
  EXPECT_EQ(view_.closed, -1);
  EXPECT_NE(view_.note.find("FIFO"), std::string::npos) << view_.note;
  EXPECT_EQ(view_.noteColour, kProblemColour);
  EXPECT_TRUE(std::filesystem::is_fifo(File()));
#endif
}

TEST_F(SettingsDialog, ABadOriginIsNamedInRedAndNothingIsSaved) {
  const std::string before = "stats-origin = http://s.test\n";
  home_.WriteConfig(before);
  // Rejected in turn: no scheme, a path after the origin, an ftp scheme, and port 99999.
  const struct {
    std::string stats, image, named;
  } rows[] = {
      {"stats.test", "", "战绩网站的地址不对"},
      {"http://s.test/playerDetail.php", "", "战绩网站的地址不对"},
      {"http://s.test", "ftp://images.test", "图片服务器的地址不对"},
      {"http://s.test", "http://images.test:99999", "图片服务器的地址不对"},
  };
  auto dialog = Open();
  for (const auto& row : rows) {
    view_.edits[std::string(kStatsEdit)] = row.stats;
    view_.edits[std::string(kImageEdit)] = row.image;
    dialog->OnSave();
    EXPECT_EQ(view_.closed, -1) << row.stats << " " << row.image;
    // rfind at position 0 checks that the note begins with the name of the bad field.
    EXPECT_EQ(view_.note.rfind(row.named, 0), 0u) << view_.note;
    EXPECT_EQ(view_.noteColour, kProblemColour);
    EXPECT_EQ(Contents(File()), before);
  }
  dialog->OnCancel();
  EXPECT_EQ(view_.closed, 0);
}

// Each row tries a different origin; until the worker's posted result runs, the dialog reports
// Trying, disables the try button and shows the "trying" note.
TEST_F(SettingsDialog, TheTryOfASiteRunsOnAWorkerAndNamesTheKindOfAnswer) {
  testing::LoopbackServer notFound([](const std::string&, int fd) {
    testing::SendAnswer(fd, 200, {{"Content-Type", "text/html"}}, "<html>nobody</html>");
  });
  testing::LoopbackServer missing([](const std::string&, int fd) { testing::SendAnswer(fd, 404, {}, "gone"); });
  const struct {
    std::string origin;
    std::string note;
    std::uint32_t colour;
  } rows[] = {
      {notFound.Url(""), "可以连接：网站回答了（HTTP 200）", kGoodColour},
      {missing.Url(""), "网站返回错误：HTTP 404", kProblemColour},
      {"http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()), "无法连接：连接被拒绝", kProblemColour},
  };
  auto dialog = Open();
  for (const auto& row : rows) {
    view_.edits[std::string(kStatsEdit)] = row.origin;
    dialog->OnTry();
    EXPECT_TRUE(dialog->Trying());
    EXPECT_FALSE(view_.Enabled(kTryButton));
    EXPECT_EQ(view_.note, "正在试连 " + row.origin + " …");
    // RunUntil pumps posted calls until the try finishes; false means it timed out.
    ASSERT_TRUE(gui_.RunUntil([&] { return !dialog->Trying(); })) << row.origin;
    EXPECT_EQ(view_.note, row.note);
    EXPECT_EQ(view_.noteColour, row.colour);
    EXPECT_TRUE(view_.Enabled(kTryButton));
  }
  // One request, for a name nobody has.
  ASSERT_EQ(notFound.Requests().size(), 1u);
  EXPECT_NE(notFound.Requests()[0].find("GET /playerDetail.php?serverName="), std::string::npos);

  // A bad origin is not tried.
  view_.edits[std::string(kStatsEdit)] = "stats.test";
  // A bad origin is rejected before any worker starts, so Trying is already false.
  dialog->OnTry();
  EXPECT_FALSE(dialog->Trying());
  EXPECT_EQ(view_.noteColour, kProblemColour);
}

TEST_F(SettingsDialog, ADialogClosedDuringATryWaitsForItAndShowsNothingMore) {
  std::atomic<bool> release{false};
  // The downloads block until release is set, so the dialog is destroyed while its try is still
  // running.
  auto dialog = Open([&release](const std::atomic<bool>*) {
    return std::make_unique<SequentialDownloads>([&release](const Text&) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return Bytes{'x'};
    });
  });
  view_.edits[std::string(kStatsEdit)] = "http://s.test";
  dialog->OnTry();
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  // Destruction waits for the blocked try; letGo releases it after 20 ms.
  dialog.reset();
  letGo.join();
  const std::string note = view_.note;
  // Running whatever was posted must leave the note as it was when the dialog was destroyed.
  gui_.RunUntil([&] { return gui_.Pending() == 0; });
  EXPECT_EQ(view_.note, note);
}

// The site a window asks: the file's sample site is started once asked for, and a sample
// site that cannot start is an error; an option still wins over the file.
TEST_F(SettingsDialog, TheWindowsSiteStartsTheSampleSiteOnlyWhenTheFileChoosesIt) {
  // Only the config home variable resolves, to the temporary home; every other name is null.
  const Environment environment = [home = home_.Path().string()](const char* name) -> const char* {
    return std::string_view(name) == testing::kConfigHomeVariable ? home.c_str() : nullptr;
  };
  int starts = 0;
  // Counts starts and answers a fixed origin.
  const StartDemo demo = [&starts]() -> std::optional<std::string> {
    ++starts;
    return std::string("http://127.0.0.1:4242");
  };
  home_.WriteConfig("stats-origin = http://s.test\n");
  // Without demo in the file, the site comes from stats-origin and no sample site starts.
  SiteChoice choice = ChooseWindowSite({}, environment, demo);
  ASSERT_TRUE(choice.site);
  EXPECT_EQ(choice.site->statsOrigin, "http://s.test");
  EXPECT_EQ(starts, 0);

  home_.WriteConfig("stats-origin = http://s.test\ndemo = yes\n");
  choice = ChooseWindowSite({}, environment, demo);
  ASSERT_TRUE(choice.site);
  EXPECT_EQ(choice.site->statsOrigin, "http://127.0.0.1:4242");
  EXPECT_EQ(starts, 1);
  // An explicit statsOrigin option wins over the file's demo setting and starts nothing more.
  choice = ChooseWindowSite({.statsOrigin = "http://opt.test"}, environment, demo);
  ASSERT_TRUE(choice.site);
  EXPECT_EQ(choice.site->statsOrigin, "http://opt.test");
  EXPECT_EQ(starts, 1);

  // A sample site that gives no origin leaves no site, is not reported as a bad file, and carries
  // this error text.
  choice = ChooseWindowSite({}, environment, [] { return std::optional<std::string>(); });
  EXPECT_FALSE(choice.site);
  EXPECT_FALSE(choice.badFile);
  EXPECT_EQ(choice.error, "the sample site could not start on 127.0.0.1");
}

TEST(ShowSiteNote, SaysInOneRedLineThatNoSiteIsSetAndEmptiesItOnceOneIs) {
  testing::RecordingForm form;
  ShowSiteNote(form, DefaultSite());
  EXPECT_EQ(form.Caption(names::kProfileLabel), Utf8ToAnsi("\r\n\r\n    未设置战绩网站：请在窗口空白处右键 → 设置…"));
  EXPECT_EQ(form.Colour(names::kProfileLabel), layout::kRed);
  // Once a site is set (the third argument true), the note is cleared to an empty caption.
  ShowSiteNote(form, SiteAt("http://s.test", "http://s.test"), true);
  EXPECT_EQ(form.Caption(names::kProfileLabel), "");
}

}  // namespace
}  // namespace brenvik::settings
