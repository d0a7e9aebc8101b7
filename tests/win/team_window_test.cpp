// The Windows team view as a user meets it, under Wine (or Windows), against the sample site:
// opened by Ctrl+T and the system menu over the main window with its server, once; its Tab
// order; a query of names found, not found, failed with the reason and refused, each row in
// its colours; a retry by F5 and by the table's context menu; eleven names, ten rows and a
// notice; sorting by a header click, copying, Enter and a double click into the main window;
// closing it mid-query; moved to a screen of another DPI. With BRENVIK_TEST_SHOW_MS set, the
// demo lobby's query (and the view at 144 DPI) stays on the screen that long (for a screenshot).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo/pages.h"
#include "demo/sample_site.h"
#include "lookup/context_menu.h"
#include "lookup/form_names.h"
#include "lookup/team_view.h"
#include "tests/support/detour_downloads.h"
#include "tests/support/loopback_server.h"
#include "tests/win/dpi_change.h"
#include "tests/win/message_pump.h"
#include "tests/win/sample_site_suite.h"
#include "text/codepage.h"
#include "win/main_window.h"
#include "win/team_window.h"
#include "win/wide.h"
#include "win/window_history.h"
#include "win/window_settings.h"

namespace brenvik::win {
namespace {

using namespace std::chrono_literals;
using team::Column;
using testing::Pump;
using testing::PumpUntil;
using Clock = std::chrono::steady_clock;

// The key as the keyboard sends it to `target`, with Ctrl and Shift held or not.
void PressKey(MainWindow& window, HWND target, WPARAM key, bool ctrl = false, bool shift = false) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = ctrl ? 0x80 : 0;
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  Pump(&window, 50ms);
  state[VK_CONTROL] = 0;
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}

// A left click (`twice`: a double click) at `at` in the client area of `target`.
void Click(MainWindow& window, HWND target, POINT at, bool twice = false) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(target, WM_LBUTTONUP, 0, where);
  if (twice) {
    PostMessageW(target, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    PostMessageW(target, WM_LBUTTONUP, 0, where);
  }
  Pump(&window, 50ms);
}

std::wstring W(std::string_view utf8) { return WideFromUtf8(utf8); }

class TeamWindowTest : public brenvik::win::testing::SampleSiteSuite {
 protected:
  void SetUp() override {
    down_ = std::make_unique<brenvik::testing::LoopbackServer>([](const std::string&, int fd) {
      brenvik::testing::SendAnswer(fd, 503, {{"Content-Length", "0"}}, "");
    });
    main_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), SiteAt(site_->Origin(), site_->Origin()));
    ASSERT_TRUE(main_->Create());
    main_->Show();
    Pump(main_.get(), 50ms);
  }
  void TearDown() override {
    view_.reset();
    main_.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // A view over the main window whose downloads send the page of `failing` to the server that
  // answers 503; its keys reach it as the program's message loop hands them on.
  TeamWindow* Open(const std::string& failing = {}) {
    view_ = std::make_unique<TeamWindow>(
        GetModuleHandleW(nullptr), *main_,
        [failing, origin = down_->Url("")](const std::atomic<bool>* cancel) -> std::unique_ptr<Downloads> {
          return std::make_unique<brenvik::testing::DetourDownloads>(cancel, failing, origin);
        },
        [this] { closed_ = true; });
    if (!view_->Open(main_->Dpi())) return nullptr;
    view_->queryFinished = [this] { ++finished_; };
    main_->keysFirst = [this](const MSG& message) { return view_ && view_->PreTranslate(message); };
    Pump(main_.get(), 50ms);
    return view_.get();
  }
  // Types `names` into the view's box and presses Ctrl+Enter there; true once every row is in.
  bool Query(const std::string& names) {
    HWND box = view_->Control(team::kNamesBox);
    SetWindowTextW(box, W(names).c_str());
    SetFocus(box);
    const int before = finished_;
    PressKey(*main_, box, VK_RETURN, /*ctrl=*/true);
    return PumpUntil(main_.get(), [&] { return finished_ > before; }, 20s);
  }
  HWND Table() const { return view_->Control(team::kTable); }
  int Rows() const { return static_cast<int>(SendMessageW(Table(), LVM_GETITEMCOUNT, 0, 0)); }
  // What the list view shows in a cell.
  std::wstring CellText(int row, Column column) const {
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = static_cast<int>(column);
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(Table(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
  }
  bool StartsWith(const std::wstring& text, std::string_view prefix) const { return text.rfind(W(prefix), 0) == 0; }
  // Selects the view's rows `rows` only, the first of them focused.
  void Select(std::initializer_list<int> rows) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(Table(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    bool first = true;
    for (int row : rows) {
      LVITEMW item{};
      item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      item.state = LVIS_SELECTED | (first ? LVIS_FOCUSED : 0);
      SendMessageW(Table(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      first = false;
    }
    SetFocus(Table());
  }
  // How many pixels of the cell are of the hue of `hue` (red or green: that channel at least 40
  // above the other two, which no grey or black is, however the text is smoothed).
  int PixelsOf(int row, Column column, COLORREF hue) const {
    RedrawWindow(Table(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT cell{};
    cell.top = static_cast<int>(column);
    cell.left = LVIR_BOUNDS;
    SendMessageW(Table(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    const bool red = GetRValue(hue) > GetGValue(hue);
    HDC dc = GetDC(Table());
    int count = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
      for (int x = cell.left; x < cell.right; ++x) {
        const COLORREF p = GetPixel(dc, x, y);
        if (p == CLR_INVALID) continue;
        const int r = GetRValue(p), g = GetGValue(p), b = GetBValue(p);
        count += red ? r - std::max(g, b) >= 40 : g - std::max(r, b) >= 40;
      }
    }
    ReleaseDC(Table(), dc);
    return count;
  }

  std::unique_ptr<brenvik::testing::LoopbackServer> down_;  // answers every request with 503
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<TeamWindow> view_;
  int finished_ = 0;
  bool closed_ = false;
};

TEST_F(TeamWindowTest, CtrlTAndTheSystemMenuOpenOneViewWithTheMainWindowsServerAndItsTabOrder) {
  WindowSettings settings(*main_, GetModuleHandleW(nullptr), OriginOptions{}, [] { return std::optional<std::string>(); },
                          [](const char*) -> const char* { return nullptr; });
  settings.Install();
  // As the program has it: the history's keys come first and hand on what they do not take.
  WindowHistory history(*main_, std::nullopt, false);
  history.Install();
  SendMessageW(main_->Control(names::kServerList), CB_SETCURSEL, 3, 0);
  SetForegroundWindow(main_->Handle());
  SetFocus(main_->Control(names::kNameBox));
  PressKey(*main_, main_->Control(names::kNameBox), 'T', /*ctrl=*/true);
  ASSERT_TRUE(PumpUntil(main_.get(), [&] { return settings.TeamView() != nullptr; }, 5s));
  TeamWindow* view = settings.TeamView();
  EXPECT_TRUE(IsWindowVisible(view->Handle()));
  EXPECT_EQ(WindowTextOf(view->Handle()), W(team::kTitle));
  HWND server = view->Control(team::kServerList);
  EXPECT_EQ(SendMessageW(server, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageW(server, CB_GETCOUNT, 0, 0), 26);

  // The controls are the platform's own: a multi-line box that keeps Enter, a report list view
  // with the description's columns.
  HWND box = view->Control(team::kNamesBox);
  const auto boxStyle = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
  EXPECT_TRUE((boxStyle & ES_MULTILINE) && (boxStyle & ES_WANTRETURN));
  HWND table = view->Control(team::kTable);
  wchar_t cls[64] = {};
  GetClassNameW(table, cls, 64);
  EXPECT_EQ(std::wstring(cls), WC_LISTVIEWW);
  EXPECT_EQ(GetWindowLongPtrW(table, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  for (const team::ColumnSpec& column : team::kColumns) {
    wchar_t caption[64] = {};
    LVCOLUMNW heading{};
    heading.mask = LVCF_TEXT;
    heading.pszText = caption;
    heading.cchTextMax = 64;
    ASSERT_TRUE(SendMessageW(table, LVM_GETCOLUMNW, static_cast<WPARAM>(column.column), reinterpret_cast<LPARAM>(&heading)));
    EXPECT_EQ(std::wstring(caption), W(column.caption));
  }

  // Tab: names → server → button → table → names; Shift+Tab the other way.
  ASSERT_EQ(GetFocus(), box);
  for (std::size_t i = 1; i <= team::kTabOrder.size(); ++i) {
    PressKey(*main_, GetFocus(), VK_TAB);
    const std::string_view expected = team::kTabOrder[i % team::kTabOrder.size()];
    EXPECT_EQ(GetFocus(), view->Control(expected)) << expected;
  }
  PressKey(*main_, GetFocus(), VK_TAB, false, /*shift=*/true);
  EXPECT_EQ(GetFocus(), table);
  // Tab and Enter in the box: no tab character, and Enter makes a new line.
  SetFocus(box);
  PressKey(*main_, box, VK_TAB);
  EXPECT_EQ(WindowTextOf(box), L"");

  // A second Ctrl+T, and the system menu's entry, bring the same view back.
  SetForegroundWindow(main_->Handle());
  SetFocus(main_->Control(names::kNameBox));
  PressKey(*main_, main_->Control(names::kNameBox), 'T', /*ctrl=*/true);
  EXPECT_EQ(settings.TeamView(), view);
  EXPECT_EQ(GetForegroundWindow(), view->Handle());
  SendMessageW(main_->Handle(), WM_SYSCOMMAND, WindowSettings::MenuId(menu::Command::kTeamView), 0);
  EXPECT_EQ(settings.TeamView(), view);

  // Closed, and opened again from the system menu.
  SendMessageW(view->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(settings.TeamView(), nullptr);
  SendMessageW(main_->Handle(), WM_SYSCOMMAND, WindowSettings::MenuId(menu::Command::kTeamView), 0);
  ASSERT_NE(settings.TeamView(), nullptr);
  EXPECT_TRUE(IsWindowVisible(settings.TeamView()->Handle()));
}

// Found, not found, failed with the reason, a refused name: each in its row, in order, in its
// colours; F5 asks again for the failed one.
TEST_F(TeamWindowTest, EachRowSaysWhatBecameOfItsNameInItsColours) {
  ASSERT_TRUE(Open("断线的人"));
  ASSERT_TRUE(Query("[21:03] 疾风之影 加入了队伍聊天\r\n没有这个人，断线的人、a😀"));
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(CellText(0, Column::kName), L"疾风之影");
  EXPECT_EQ(CellText(0, Column::kLevel), L"30");
  EXPECT_EQ(CellText(0, Column::kCombatPower), L"7730");
  EXPECT_EQ(CellText(0, Column::kState), L"已查到");
  EXPECT_EQ(CellText(1, Column::kState), L"查无此人");
  EXPECT_EQ(CellText(1, Column::kLevel), L"");
  const std::wstring failed = CellText(2, Column::kState);
  EXPECT_TRUE(StartsWith(failed, "查询失败：") && failed.size() > W("查询失败：").size()) << Utf8FromWide(failed);
  EXPECT_NE(failed.find(L"503"), std::wstring::npos) << Utf8FromWide(failed);
  EXPECT_EQ(CellText(3, Column::kName), L"a😀");
  EXPECT_TRUE(StartsWith(CellText(3, Column::kState), "无法查询：")) << Utf8FromWide(CellText(3, Column::kState));
  EXPECT_EQ(WindowTextOf(view_->Control(team::kNotice)), L"");

  // The colours as drawn: the states in red, the last five results green and red mark by mark.
  for (int row = 1; row <= 3; ++row) EXPECT_GT(PixelsOf(row, Column::kState, RGB(255, 0, 0)), 0) << row;
  EXPECT_EQ(PixelsOf(0, Column::kState, RGB(255, 0, 0)), 0);
  const std::wstring recent = CellText(0, Column::kRecent);
  ASSERT_NE(recent.find(L"胜"), std::wstring::npos);
  ASSERT_NE(recent.find(L"负"), std::wstring::npos);
  EXPECT_GT(PixelsOf(0, Column::kRecent, RGB(0, 128, 0)), 0);
  EXPECT_GT(PixelsOf(0, Column::kRecent, RGB(255, 0, 0)), 0);

  // F5 on the failed row asks again (and it fails again, the server still down); the others stay.
  Select({2});
  const int before = finished_;
  PressKey(*main_, Table(), VK_F5);
  EXPECT_TRUE(view_->Busy() || finished_ > before);
  ASSERT_TRUE(PumpUntil(main_.get(), [&] { return finished_ > before; }, 20s));
  EXPECT_TRUE(StartsWith(CellText(2, Column::kState), "查询失败："));
  EXPECT_EQ(CellText(0, Column::kState), L"已查到");
  // F5 on a found row does nothing.
  Select({0});
  PressKey(*main_, Table(), VK_F5);
  EXPECT_FALSE(view_->Busy());
  EXPECT_EQ(CellText(0, Column::kState), L"已查到");

  // The table's context menu (the menu key: a position of -1, -1) on the failed row: its one
  // entry, chosen with Down and Enter once the menu is up, asks again.
  Select({2});
  static std::wstring entry;
  entry.clear();
  SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu) return;
    HMENU shown = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    wchar_t text[64] = {};
    GetMenuStringW(shown, 0, text, 64, MF_BYPOSITION);
    entry = text;
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  });
  const int again = finished_;
  SendMessageW(view_->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Table()), -1);
  EXPECT_EQ(entry, W(team::kRetryCaption) + L"\tF5");
  EXPECT_TRUE(view_->Busy() || finished_ > again);
  ASSERT_TRUE(PumpUntil(main_.get(), [&] { return finished_ > again; }, 20s));
  EXPECT_TRUE(StartsWith(CellText(2, Column::kState), "查询失败："));
}

// Eleven names: the first ten looked up and the notice; sorted by a header click both ways;
// the selected rows copied as tab-separated text; Enter and a double click look a row up in
// the main window.
TEST_F(TeamWindowTest, ElevenNamesGiveTenRowsSortCopyEnterAndDoubleClick) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Query(demo::DemoLobby() + "青石过客R2\n"));
  ASSERT_EQ(Rows(), 10);
  EXPECT_EQ(WindowTextOf(view_->Control(team::kNotice)), L"另有 1 个名字未查询（每次最多查询 10 个）");
  for (int row = 0; row < 10; ++row) EXPECT_EQ(CellText(row, Column::kState), L"已查到") << row;
  EXPECT_EQ(CellText(0, Column::kName), L"北境之风");

  HWND header = reinterpret_cast<HWND>(SendMessageW(Table(), LVM_GETHEADER, 0, 0));
  RECT power{};
  SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(Column::kCombatPower), reinterpret_cast<LPARAM>(&power));
  const POINT onPower{(power.left + power.right) / 2, (power.top + power.bottom) / 2};
  Click(*main_, header, onPower);
  EXPECT_EQ(CellText(0, Column::kName), L"初来乍到");  // 96
  Click(*main_, header, onPower);
  EXPECT_EQ(CellText(0, Column::kName), L"月下无限连");  // 9015
  EXPECT_EQ(CellText(1, Column::kName), L"峡谷清道夫");  // 8260

  Select({0, 1});
  PressKey(*main_, Table(), 'C', /*ctrl=*/true);
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::wstring copied;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    copied = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  const std::size_t firstEnd = copied.find(L"\r\n");
  ASSERT_NE(firstEnd, std::wstring::npos) << Utf8FromWide(copied);
  const std::wstring first = copied.substr(0, firstEnd);
  EXPECT_EQ(first.rfind(L"月下无限连\t30\t9015\t最强王者\t", 0), 0u) << Utf8FromWide(first);
  EXPECT_EQ(static_cast<std::size_t>(std::count(first.begin(), first.end(), L'\t')), team::kColumnCount - 1);
  EXPECT_EQ(copied.substr(firstEnd + 2).rfind(L"峡谷清道夫\t", 0), 0u);
  EXPECT_TRUE(copied.ends_with(L"\r\n"));
  EXPECT_EQ(std::count(copied.begin(), copied.end(), L'\n'), 2);

  // Enter on the second row: its name and the view's server in the main window, its query run.
  SendMessageW(view_->Control(team::kServerList), CB_SETCURSEL, 5, 0);
  Select({1});
  const int queries = main_->QueriesStarted();
  PressKey(*main_, Table(), VK_RETURN);
  EXPECT_EQ(main_->EditTextUtf8(names::kNameBox), "峡谷清道夫");
  EXPECT_EQ(main_->ComboSelection(names::kServerList), 5);
  EXPECT_EQ(main_->QueriesStarted(), queries + 1);
  ASSERT_TRUE(PumpUntil(main_.get(), [&] { return !main_->QueryRunning(); }, 20s));

  // A double click on the first.
  RECT row{};
  row.left = LVIR_LABEL;
  SendMessageW(Table(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  Click(*main_, Table(), POINT{row.left + 4, (row.top + row.bottom) / 2}, /*twice=*/true);
  EXPECT_EQ(main_->EditTextUtf8(names::kNameBox), "月下无限连");
  EXPECT_EQ(main_->QueriesStarted(), queries + 2);
  ASSERT_TRUE(PumpUntil(main_.get(), [&] { return !main_->QueryRunning(); }, 20s));
}

TEST_F(TeamWindowTest, ClosingMidQueryAbandonsItsDownloadsAtOnce) {
  demo::SampleSite slow(3000);
  ASSERT_TRUE(slow.Start());
  main_->SetSite(SiteAt(slow.Origin(), slow.Origin()));
  ASSERT_TRUE(Open());
  SetWindowTextW(view_->Control(team::kNamesBox), W(demo::DemoLobby()).c_str());
  SendMessageW(view_->Control(team::kQueryButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(view_->Busy());
  EXPECT_EQ(CellText(0, Column::kState), L"查询中…");
  Pump(main_.get(), 100ms);
  const auto start = Clock::now();
  SendMessageW(view_->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(closed_);
  view_.reset();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(took, 2000) << "well before the site's first answer";
  Pump(main_.get(), 100ms);  // nothing arrives for the window that is gone
  EXPECT_EQ(finished_, 0);
}

// The demo lobby with one name nobody has (暗夜猎手 without its dot) and one player whose
// page the site cannot give.
TEST_F(TeamWindowTest, DemoLobbyWithOneNotFoundAndOneFailed) {
  ASSERT_TRUE(Open("峡谷清道夫"));
  std::string lobby = demo::DemoLobby();
  lobby.replace(lobby.find("暗夜·猎手"), std::string("暗夜·猎手").size(), "暗夜猎手");
  ASSERT_TRUE(Query(lobby));
  ASSERT_EQ(Rows(), 10);
  EXPECT_EQ(CellText(5, Column::kState), L"查无此人");
  EXPECT_TRUE(StartsWith(CellText(7, Column::kState), "查询失败："));
  EXPECT_NE(CellText(7, Column::kState).find(L"503"), std::wstring::npos);
  EXPECT_EQ(CellText(1, Column::kRecent), L"胜胜胜胜负");
  if (const char* show = std::getenv("BRENVIK_TEST_SHOW_MS")) {
    SetWindowPos(view_->Handle(), HWND_TOP, 10, 10, 0, 0, SWP_NOSIZE);
    SetFocus(view_->Control(team::kNamesBox));
    Pump(main_.get(), std::chrono::milliseconds(std::atoi(show)));
  }
}

// Moved to a screen of 144 DPI (WM_DPICHANGED with the rectangle the system suggests): the
// window in that rectangle, the controls in the description's places at 144 DPI (the table
// taking what the client area has beyond them), their fonts made again at it and the old ones
// deleted, the columns half as wide again; the rows already filled keep their text.
TEST_F(TeamWindowTest, FollowsAChangeOfDpi) {
  ASSERT_TRUE(Open("断线的人"));
  ASSERT_TRUE(Query("疾风之影\n没有这个人\n断线的人"));
  ASSERT_EQ(Rows(), 3);
  const auto cells = [&] {
    std::vector<std::wstring> all;
    for (int row = 0; row < Rows(); ++row)
      for (const team::ColumnSpec& column : team::kColumns) all.push_back(CellText(row, column.column));
    return all;
  };
  const auto rowHeight = [&] {
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(Table(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    return row.bottom - row.top;
  };
  const std::vector<std::wstring> shown = cells();
  std::vector<int> widths;
  for (std::size_t column = 0; column < team::kColumnCount; ++column)
    widths.push_back(static_cast<int>(SendMessageW(Table(), LVM_GETCOLUMNWIDTH, column, 0)));
  std::vector<HWND> controls;
  for (const team::Control& described : team::kControls) controls.push_back(view_->Control(described.name));
  const std::vector<testing::FontInUse> fonts = testing::FontsOf(controls);
  const int rowAt96 = rowHeight();
  const int serverListAt96 = testing::PlaceOf(view_->Control(team::kServerList)).bottom -
                             testing::PlaceOf(view_->Control(team::kServerList)).top;

  const RECT suggested = testing::SendDpiChange(view_->Handle(), 96, 144);
  Pump(main_.get(), 50ms);
  // The suggested size, as far as the system lets a window grow: the test display may be
  // narrower than the view at 144 DPI, which keeps at least the size it opened with.
  MINMAXINFO limits{};
  limits.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  SendMessageW(view_->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT outer{};
  GetWindowRect(view_->Handle(), &outer);
  EXPECT_EQ(outer.left, suggested.left);
  EXPECT_EQ(outer.top, suggested.top);
  EXPECT_EQ(outer.right - outer.left,
            std::min(suggested.right - suggested.left, std::max(limits.ptMaxTrackSize.x, limits.ptMinTrackSize.x)));
  EXPECT_EQ(outer.bottom - outer.top,
            std::min(suggested.bottom - suggested.top, std::max(limits.ptMaxTrackSize.y, limits.ptMinTrackSize.y)));
  RECT client{};
  GetClientRect(view_->Handle(), &client);
  const auto at144 = [](int pixels) { return MulDiv(pixels, 144, 96); };
  ASSERT_GE(client.right, at144(team::kClientWidth));
  ASSERT_GE(client.bottom, at144(team::kClientHeight));
  for (const team::Control& described : team::kControls) {
    SCOPED_TRACE(std::string(described.name));
    const RECT place = testing::PlaceOf(view_->Control(described.name));
    EXPECT_EQ(place.left, at144(described.place.left));
    EXPECT_EQ(place.top, at144(described.place.top));
    const int wider = described.flags & team::kGrowsWide ? client.right - at144(team::kClientWidth) : 0;
    const int taller = described.flags & team::kGrowsTall ? client.bottom - at144(team::kClientHeight) : 0;
    EXPECT_EQ(place.right - place.left, at144(described.place.width) + wider);
    if (described.kind == team::ControlKind::DropDownList) {
      EXPECT_GT(place.bottom - place.top, serverListAt96);  // the closed box, as tall as its font's lines
    } else {
      EXPECT_EQ(place.bottom - place.top, at144(described.place.height) + taller);
    }
  }
  testing::ExpectFontsScaled(fonts, 96, 144);
  EXPECT_GT(rowHeight(), rowAt96);
  for (std::size_t column = 0; column + 1 < team::kColumnCount; ++column)
    EXPECT_EQ(SendMessageW(Table(), LVM_GETCOLUMNWIDTH, column, 0), at144(widths[column])) << column;
  EXPECT_EQ(cells(), shown);
  EXPECT_TRUE(StartsWith(CellText(2, Column::kState), "查询失败："));
  if (const char* show = std::getenv("BRENVIK_TEST_SHOW_MS")) {
    SetWindowPos(view_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    Pump(main_.get(), std::chrono::milliseconds(std::atoi(show)));
  }
}

}  // namespace
}  // namespace brenvik::win
