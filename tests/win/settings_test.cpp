// The Windows window's settings under Wine (or Windows): the note at a first launch, the
// shared menu in the system menu and at a right click, the settings dialog driven through its
// controls, the file it writes asked by the next query; and brenvik.exe itself reading the
// configuration file in %APPDATA%, a bad one shown in a message box.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lookup/context_menu.h"
#include "lookup/form_names.h"
#include "lookup/settings_dialog.h"
#include "lookup/site.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_directory.h"
#include "tests/win/dpi_change.h"
#include "tests/win/message_pump.h"
#include "tests/win/sample_site_suite.h"
#include "tests/win/program_process.h"
#include "win/main_window.h"
#include "win/wide.h"
#include "win/window_settings.h"

namespace brenvik::win {
namespace {

using namespace std::chrono_literals;
using testing::Pump;
using testing::PumpUntil;

using ::brenvik::testing::Contents;

// Looks an item up by command id and truncates its text to 63 characters. When there is no such
// item, the zeroed buffer makes the text empty.
std::wstring MenuText(HMENU menu, UINT id) {
  wchar_t text[64] = {};
  GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND);
  return text;
}

// Each test builds the window with a settings part whose demo starter counts its calls and hands
// back the shared sample site's origin. Its environment lookup answers only APPDATA, with the
// temporary home, so the configuration file lands there and every other variable looks unset.
class SettingsTest : public brenvik::win::testing::SampleSiteSuite {
 protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), DefaultSite());
    settings_ = std::make_unique<WindowSettings>(
        *window_, GetModuleHandleW(nullptr), OriginOptions{},
        [this]() -> std::optional<std::string> {
          ++demoStarts_;
          return site_->Origin();
        },
        [home = home_.Path().string()](const char* name) -> const char* {
          // The pointer points into the lambda's own copy of the path, so it lives as long as the
          // lambda does.
          return std::string_view(name) == "APPDATA" ? home.c_str() : nullptr;
        });
    ASSERT_TRUE(window_->Create());
    settings_->Install();
    window_->Show();
    Pump(window_.get(), 50ms);
  }
  // The settings part was built on a reference to the window, so it goes first. Draining the queue
  // keeps stray messages out of the next test.
  void TearDown() override {
    settings_.reset();
    window_.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  std::filesystem::path File() const { return home_.Path() / "Brenvik" / "brenvik.conf"; }
  std::wstring Profile() const { return WindowTextOf(window_->Control(names::kProfileLabel)); }
  // The same message the system menu sends when the user picks the entry. Returns nullptr if no
  // dialog opened.
  SettingsWindow* OpenFromSystemMenu() {
    SendMessageW(window_->Handle(), WM_SYSCOMMAND, WindowSettings::MenuId(menu::Command::kSettings), 0);
    Pump(window_.get(), 50ms);
    return settings_->Dialog();
  }
  void Type(SettingsWindow* dialog, std::string_view edit, const std::string& text) {
    SetWindowTextW(dialog->Control(edit), WideFromUtf8(text).c_str());
  }
  // The pump lets the dialog's handlers, and anything they post, run before the test checks the
  // result.
  void Click(SettingsWindow* dialog, std::string_view button) {
    SendMessageW(dialog->Control(button), BM_CLICK, 0, 0);
    Pump(window_.get(), 50ms);
  }

  brenvik::testing::TempDirectory home_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<WindowSettings> settings_;
  int demoStarts_ = 0;
};

TEST_F(SettingsTest, FirstLaunchSaysHowToSetASiteInOneLineOfTheLabel) {
  // Two blank lines come first, then the indented note.
  EXPECT_EQ(Profile(), L"\r\n\r\n    未设置战绩网站：请在窗口空白处右键 → 设置…");
  HWND label = window_->Control(names::kProfileLabel);
  HDC dc = GetDC(label);
  // The line is measured in the label's own font. The old font is put back before the DC is
  // released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  const std::wstring line = L"    未设置战绩网站：请在窗口空白处右键 → 设置…";
  SIZE size{};
  GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  RECT area{};
  GetClientRect(label, &area);
  // Narrower than the label, so the note stays on one line.
  EXPECT_LT(size.cx, area.right) << "the note wraps";
}

TEST_F(SettingsTest, TheMenusHoldTheSharedEntries) {
  // The caller owns this menu, hence DestroyMenu below. The count check shows there is nothing
  // beyond the shared entries.
  HMENU popup = WindowSettings::MakeContextMenu();
  for (const menu::Entry& entry : menu::kContextMenu) {
    EXPECT_EQ(MenuText(popup, WindowSettings::MenuId(entry.command)), WideFromUtf8(entry.caption));
  }
  ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(menu::kContextMenu.size()));
  DestroyMenu(popup);
  EXPECT_EQ(MenuText(GetSystemMenu(window_->Handle(), FALSE), WindowSettings::MenuId(menu::Command::kSettings)),
            L"设置…");
  EXPECT_EQ(MenuText(GetSystemMenu(window_->Handle(), FALSE), WindowSettings::MenuId(menu::Command::kTeamView)),
            L"整队查询…");
}

TEST_F(SettingsTest, ABadOriginIsNamedAndNothingIsSaved) {
  SettingsWindow* dialog = OpenFromSystemMenu();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowEnabled(window_->Handle())) << "the window waits for the dialog";
  EXPECT_EQ(WindowTextOf(dialog->Handle()), L"设置");
  // The address has no scheme.
  Type(dialog, settings::kStatsEdit, "stats.example");
  Click(dialog, settings::kSaveButton);
  // rfind at 0 is a starts-with test: the note may carry more after the fixed words.
  EXPECT_EQ(WindowTextOf(dialog->Control(settings::kNote)).rfind(L"战绩网站的地址不对", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(File()));
  Click(dialog, settings::kCancelButton);
  // The dialog goes away only after its messages are handled, so the test pumps until it is gone.
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return settings_->Dialog() == nullptr; }));
  EXPECT_TRUE(IsWindowEnabled(window_->Handle()));
}

// Moved to a screen of 144 DPI (WM_DPICHANGED with the rectangle the system suggests): the
// dialog in that rectangle, each control in the description's place at 144 DPI, their fonts
// made again at it and the old ones deleted; what was typed and the note shown stay.
TEST_F(SettingsTest, TheDialogFollowsAChangeOfDpi) {
  SettingsWindow* dialog = OpenFromSystemMenu();
  ASSERT_NE(dialog, nullptr);
  // A bad save first, so the note holds an error the DPI change must keep.
  Type(dialog, settings::kStatsEdit, "stats.example");
  Type(dialog, settings::kImageEdit, "http://图片.example:8080");
  Click(dialog, settings::kSaveButton);
  std::vector<HWND> controls;
  std::vector<std::wstring> texts;
  // Handles and texts are recorded in description order, so index i below matches kControls[i].
  for (const settings::Control& described : settings::kControls) {
    controls.push_back(dialog->Control(described.name));
    texts.push_back(WindowTextOf(controls.back()));
  }
  ASSERT_EQ(WindowTextOf(dialog->Control(settings::kNote)).rfind(L"战绩网站的地址不对", 0), 0u);
  const std::vector<testing::FontInUse> fonts = testing::FontsOf(controls);
  const UINT from = dialog->Dpi();

  const RECT suggested = testing::SendDpiChange(dialog->Handle(), from, 144);
  Pump(window_.get(), 50ms);
  EXPECT_EQ(dialog->Dpi(), 144u);
  testing::ExpectAtSuggested(dialog->Handle(), suggested);
  RECT client{};
  GetClientRect(dialog->Handle(), &client);
  // Description places are at 96 DPI. For example, 10 becomes MulDiv(10, 144, 96) = 15.
  const auto at144 = [](int pixels) { return MulDiv(pixels, 144, 96); };
  // At least, because the suggested outer rectangle scales the frame too, not just the client
  // area.
  EXPECT_GE(client.right, at144(settings::kClientWidth));
  EXPECT_GE(client.bottom, at144(settings::kClientHeight));
  for (std::size_t i = 0; i < settings::kControls.size(); ++i) {
    const settings::Control& described = settings::kControls[i];
    SCOPED_TRACE(std::string(described.name));
    const RECT place = testing::PlaceOf(controls[i]);
    EXPECT_EQ(place.left, at144(described.place.left));
    EXPECT_EQ(place.top, at144(described.place.top));
    EXPECT_EQ(place.right - place.left, at144(described.place.width));
    EXPECT_EQ(place.bottom - place.top, at144(described.place.height));
    EXPECT_EQ(WindowTextOf(controls[i]), texts[i]);
  }
  testing::ExpectFontsScaled(fonts, from, 144);
  // The variable's value is how many milliseconds to keep the dialog on top.
  if (const char* show = std::getenv("BRENVIK_TEST_SHOW_MS")) {  // for a screenshot
    SetWindowPos(dialog->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    Pump(window_.get(), std::chrono::milliseconds(std::atoi(show)));
  }
  Click(dialog, settings::kCancelButton);
}

// The acceptance path: with only the file the dialog wrote, the window finds a player on a
// loopback site, without a restart.
TEST_F(SettingsTest, TheSiteTheDialogSavesIsAskedByTheNextQuery) {
  SettingsWindow* dialog = OpenFromSystemMenu();
  ASSERT_NE(dialog, nullptr);
  Type(dialog, settings::kStatsEdit, site_->Origin());
  Type(dialog, settings::kImageEdit, site_->Origin());
  Click(dialog, settings::kTryButton);
  // Try runs in the background. The note is read only after it ends.
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return !dialog->Logic().Trying(); }));
  EXPECT_EQ(WindowTextOf(dialog->Control(settings::kNote)), L"可以连接：网站回答了（HTTP 200）");
  Click(dialog, settings::kSaveButton);
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return settings_->Dialog() == nullptr; }));
  // Only the two origins are written, each line ended by "\n".
  EXPECT_EQ(Contents(File()), "stats-origin = " + site_->Origin() + "\nimage-origin = " + site_->Origin() + "\n");
  // With a site set, the first-launch note is gone.
  EXPECT_EQ(Profile(), L"");

  SendMessageW(window_->Control(names::kQueryButton), BM_CLICK, 0, 0);
  // A longer limit than the default 10 seconds, for a whole query against the loopback site.
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return window_->QueriesStarted() == 1 && !window_->QueryRunning(); }, 20s));
  EXPECT_NE(Profile().find(L"玩家等级：30级"), std::wstring::npos) << Utf8FromWide(Profile());
  // Real origins were given, so the demo starter was never called.
  EXPECT_EQ(demoStarts_, 0);
}

TEST_F(SettingsTest, TheSampleSiteChosenInTheDialogIsStartedAndAsked) {
  SettingsWindow* dialog = OpenFromSystemMenu();
  ASSERT_NE(dialog, nullptr);
  Click(dialog, settings::kDemoCheck);
  // Choosing the sample site disables the stats address field.
  EXPECT_FALSE(IsWindowEnabled(dialog->Control(settings::kStatsEdit)));
  Click(dialog, settings::kSaveButton);
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return settings_->Dialog() == nullptr; }));
  EXPECT_EQ(Contents(File()), "demo = yes\n");
  EXPECT_EQ(demoStarts_, 1);
  // The window now uses the origin the starter returned.
  EXPECT_EQ(window_->CurrentSite().statsOrigin, site_->Origin());
}

// --- brenvik.exe ------------------------------------------------------------------------

std::wstring ProgramPath() {
  // The test program's path. Three folders up, then win: for example, <build>/a/b/t.exe gives
  // <build>/win/brenvik.exe.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (std::filesystem::path(self).parent_path().parent_path().parent_path() / L"win" / L"brenvik.exe").wstring();
}

// brenvik.exe started with %APPDATA% at `home`, as the Start menu starts it.
class Program : public testing::ProgramProcess {
 public:
  // AtHome runs as the argument, before ProgramProcess's constructor. So the environment is set
  // before CreateProcessW hands it on.
  explicit Program(const std::filesystem::path& home) : ProgramProcess(AtHome(home), L"") {}

 private:
  static std::wstring AtHome(const std::filesystem::path& home) {
    // These changes stay in the test process. The origin variables are removed so only the file
    // can give the program its sites.
    SetEnvironmentVariableW(L"APPDATA", home.wstring().c_str());
    SetEnvironmentVariableW(L"BRENVIK_STATS_ORIGIN", nullptr);
    SetEnvironmentVariableW(L"BRENVIK_IMAGE_ORIGIN", nullptr);
    return ProgramPath();
  }
};

TEST(BrenvikExe, TheWindowAsksTheSitesOfTheConfigurationFileInAppData) {
  // A single server answers 404 to everything and serves as both origins. Only the request path
  // then shows what was asked.
  brenvik::testing::LoopbackServer images([](const std::string&, int fd) { brenvik::testing::SendAnswer(fd, 404, {}, ""); });
  brenvik::testing::TempDirectory home;
  home.WriteConfig("# written by hand\r\nstats-origin = " + images.Url("") + "\r\nimage-origin = " + images.Url("") + "\r\n");
  Program program(home.Path());
  ASSERT_TRUE(program.Started());
  ASSERT_NE(program.WaitForWindow(MainWindow::kClassName), nullptr);
  // Waits up to about 10 s, 1000 times 10 ms, for the first request.
  for (int i = 0; i < 1000 && images.Requests().empty(); ++i) Sleep(10);
  ASSERT_FALSE(images.Requests().empty());
  // The window's first request is a GET of kPromoPath.
  EXPECT_EQ(images.Requests()[0].rfind(std::string("GET ") + kPromoPath + " ", 0), 0u) << images.Requests()[0];
}

TEST(BrenvikExe, ABadConfigurationFileIsShownInAMessageBoxAndEndsWithExitTwo) {
  brenvik::testing::TempDirectory home;
  const std::string file = home.WriteConfig("stats-origin = http://stats.test\nstats-origin = http://x.test\n");
  Program program(home.Path());
  ASSERT_TRUE(program.Started());
  // "#32770" is the dialog class that a MessageBox uses.
  HWND box = program.WaitForWindow(L"#32770");
  ASSERT_NE(box, nullptr);
  wchar_t text[1024] = {};
  // 0xFFFF is the id of a message box's static text.
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  const std::string shown = Utf8FromWide(text);
  EXPECT_NE(shown.find(file + ", line 2: stats-origin is set again (first on line 1)"), std::string::npos) << shown;
  // Still running after 200 ms, because the box is modal until answered.
  EXPECT_FALSE(program.Wait(200)) << "the box waits for the user";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  // Once the box is answered, the program ends with exit code 2.
  EXPECT_EQ(program.Wait(10000), std::optional<DWORD>(2));
}

}  // namespace
}  // namespace brenvik::win
