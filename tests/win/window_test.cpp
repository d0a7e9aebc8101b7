// The Windows window under Wine (or Windows): built from the form, driven through its Form
// and its messages, with the sample site in the test process.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lookup/form_layout.h"
#include "lookup/form_names.h"
#include "lookup/not_found_picture.h"
#include "lookup/query_stages.h"
#include "lookup/texts.h"
#include "pictures/embedded.h"
#include "pictures/format.h"
#include "text/codepage.h"
#include "demo/pictures.h"
#include "demo/sample_site.h"
#include "tests/win/dpi_change.h"
#include "tests/win/message_pump.h"
#include "win/main_window.h"
#include "win/wide.h"

namespace brenvik::win {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

using testing::PlaceOf;
using testing::Pump;
using testing::PumpUntil;

// The key as the keyboard sends it to the focused control, with Shift held or not.
void PressKey(MainWindow& window, WPARAM key, bool shift = false) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  HWND target = GetFocus() ? GetFocus() : window.Handle();
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  Pump(&window, 50ms);
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}

// Wine sizes a closed drop-down list from its font (the stand-in for 黑体 is taller than
// Windows' SimHei) and does not let the field be made lower.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new demo::SampleSite();
    ASSERT_TRUE(site_->Start());
    slowSite_ = new demo::SampleSite(1500);
    ASSERT_TRUE(slowSite_->Start());
  }
  static void TearDownTestSuite() {
    delete site_;
    delete slowSite_;
  }

  void Open(const demo::SampleSite& site) {
    window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), SiteAt(site.Origin(), site.Origin()));
    ASSERT_TRUE(window_->Create());
    window_->Show();
    SetForegroundWindow(window_->Handle());
    SetFocus(window_->Control(names::kNameBox));
    Pump(window_.get(), 50ms);
  }
  void TearDown() override {
    window_.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  void Query(const char* name) {
    window_->SetEditText(names::kNameBox, Utf8ToAnsi(name));
    SendMessageW(window_->Control(names::kQueryButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(window_->QueryRunning());
    ASSERT_TRUE(PumpUntil(window_.get(), [&] { return !window_->QueryRunning(); }, 20s));
  }

  static inline demo::SampleSite* site_ = nullptr;
  static inline demo::SampleSite* slowSite_ = nullptr;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowTest, FrameIsFixedWithMoveAndCloseOnlyCentredOnTheScreen) {
  Open(*site_);
  HWND w = window_->Handle();
  EXPECT_EQ(WindowTextOf(w), L"Brenvik by:Torvane");
  RECT outer{};
  GetWindowRect(w, &outer);
  EXPECT_EQ(outer.right - outer.left, 541);
  EXPECT_EQ(outer.bottom - outer.top, 382);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 541) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 382) / 2);
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  HMENU menu = GetSystemMenu(w, FALSE);
  for (UINT kept : {SC_MOVE, SC_CLOSE}) EXPECT_NE(GetMenuState(menu, kept, MF_BYCOMMAND), UINT(-1)) << kept;
  for (UINT gone : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE})
    EXPECT_EQ(GetMenuState(menu, gone, MF_BYCOMMAND), UINT(-1)) << gone;
  EXPECT_TRUE(SendMessageW(w, WM_GETICON, ICON_BIG, 0) || GetClassLongPtrW(w, GCLP_HICON));
}

TEST_F(WindowTest, EveryControlIsAPlatformControlWithItsPlaceTextAndFont) {
  Open(*site_);
  for (const layout::Control& described : layout::kControls) {
    SCOPED_TRACE(std::string(described.name));
    HWND control = window_->Control(described.name);
    ASSERT_NE(control, nullptr);
    HWND parent = described.parent.empty() ? window_->Handle() : window_->Control(described.parent);
    EXPECT_EQ(GetParent(control), parent);

    const std::wstring cls = ClassOf(control);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    switch (described.kind) {
      case layout::ControlKind::Label: EXPECT_EQ(_wcsicmp(cls.c_str(), L"Static"), 0); break;
      case layout::ControlKind::EditBox: EXPECT_EQ(_wcsicmp(cls.c_str(), L"Edit"), 0); break;
      case layout::ControlKind::DropDownList:
        EXPECT_EQ(_wcsicmp(cls.c_str(), L"ComboBox"), 0);
        EXPECT_EQ(style & 3, CBS_DROPDOWNLIST);
        break;
      case layout::ControlKind::PushButton:
        EXPECT_EQ(_wcsicmp(cls.c_str(), L"Button"), 0);
        EXPECT_EQ(style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        break;
      case layout::ControlKind::GroupBox:
        EXPECT_EQ(_wcsicmp(cls.c_str(), L"Button"), 0);
        EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
        break;
      case layout::ControlKind::PictureBox: EXPECT_EQ(cls, PictureBox::kClassName); break;
    }

    const RECT place = PlaceOf(control);
    EXPECT_EQ(place.left, described.place.left);
    EXPECT_EQ(place.top, described.place.top);
    EXPECT_EQ(place.right - place.left, described.place.width);
    if (described.kind == layout::ControlKind::DropDownList && UnderWine()) {
      EXPECT_NEAR(place.bottom - place.top, described.place.height, 2);
    } else {
      EXPECT_EQ(place.bottom - place.top, described.place.height);
    }

    EXPECT_EQ(IsWindowVisible(control) != 0, !(described.flags & layout::kHidden));
    EXPECT_EQ((style & WS_TABSTOP) != 0, (described.flags & layout::kTabStop) != 0);
    if (described.kind != layout::ControlKind::DropDownList && described.kind != layout::ControlKind::PictureBox) {
      EXPECT_EQ(WindowTextOf(control), WideFromUtf8(described.content));
    }

    if (described.kind == layout::ControlKind::PictureBox) continue;
    LOGFONTW font{};
    ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font));
    EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
    const layout::FontSpec wanted = layout::Font(described.font);
    if (wanted.face) {
      EXPECT_EQ(font.lfHeight, -wanted.pixelHeight);
      EXPECT_EQ(font.lfWeight, wanted.weight);
      EXPECT_EQ(std::wstring(font.lfFaceName), ChooseFace(*wanted.face));
    }
  }
}

// Moved to a screen of 144 DPI (WM_DPICHANGED with the rectangle the system suggests): the
// window in that rectangle, every control in the form's place at 144 DPI, their fonts made again
// at it and the old ones deleted.
TEST_F(WindowTest, FollowsAChangeOfDpi) {
  Open(*site_);
  std::vector<HWND> controls;
  for (const layout::Control& described : layout::kControls)
    if (described.kind != layout::ControlKind::PictureBox) controls.push_back(window_->Control(described.name));
  const std::vector<testing::FontInUse> fonts = testing::FontsOf(controls);

  const RECT suggested = testing::SendDpiChange(window_->Handle(), 96, 144);
  EXPECT_EQ(window_->Dpi(), 144u);
  testing::ExpectAtSuggested(window_->Handle(), suggested);
  const auto at144 = [](int pixels) { return MulDiv(pixels, 144, 96); };
  for (const layout::Control& described : layout::kControls) {
    SCOPED_TRACE(std::string(described.name));
    const RECT place = PlaceOf(window_->Control(described.name));
    EXPECT_EQ(place.left, at144(described.place.left));
    EXPECT_EQ(place.top, at144(described.place.top));
    EXPECT_EQ(place.right - place.left, at144(described.place.width));
    if (described.kind == layout::ControlKind::DropDownList && UnderWine()) {
      EXPECT_NEAR(place.bottom - place.top, at144(described.place.height), 3);
    } else {
      EXPECT_EQ(place.bottom - place.top, at144(described.place.height));
    }
  }
  testing::ExpectFontsScaled(fonts, 96, 144);
  if (const char* show = std::getenv("BRENVIK_TEST_SHOW_MS")) {  // for a screenshot
    Query("青石过客R2");
    SetWindowPos(window_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    Pump(window_.get(), std::chrono::milliseconds(std::atoi(show)));
  }
}

TEST_F(WindowTest, SiblingsAreStackedAsTheFormSays) {
  Open(*site_);
  for (const auto& order : {std::vector<std::string_view>(layout::kWindowStacking.begin(), layout::kWindowStacking.end()),
                            std::vector<std::string_view>(layout::kInfoGroupStacking.begin(),
                                                          layout::kInfoGroupStacking.end())}) {
    std::vector<HWND> expected;
    for (std::string_view name : order) expected.push_back(window_->Control(name));
    std::vector<HWND> actual;
    for (HWND h = GetWindow(expected.front(), GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT)) actual.push_back(h);
    EXPECT_EQ(actual, expected);
  }
}

TEST_F(WindowTest, ServerListHoldsTheEntriesAndOpensTo160Pixels) {
  Open(*site_);
  HWND list = window_->Control(names::kServerList);
  ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 26);
  for (int i = 0; i < 26; ++i) EXPECT_EQ(window_->ComboItemText(names::kServerList, i), Utf8ToAnsi(names::kServerEntries[i]));
  EXPECT_EQ(window_->ComboItemText(names::kServerList, 26), "");
  EXPECT_EQ(window_->ComboSelection(names::kServerList), 0);
  // Opened, box and list reach 160 pixels below the box's top edge.
  SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(list, &info));
  RECT box{}, opened{};
  GetWindowRect(list, &box);
  GetWindowRect(info.hwndList, &opened);
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  if (UnderWine()) {
    EXPECT_NEAR(opened.bottom - box.top, layout::kServerListReach, 3);  // below a taller box
  } else {
    EXPECT_EQ(opened.bottom - box.top, layout::kServerListReach);
  }
  SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
  // The initial edit text and an unknown name.
  EXPECT_EQ(window_->EditText(names::kNameBox), Utf8ToAnsi("青石过客R2"));
  EXPECT_EQ(window_->EditText("编辑框9"), "");
  EXPECT_EQ(window_->EditText(names::kStatusLabel), "");  // a label is no edit box
}

TEST_F(WindowTest, EditTextsCrossAsGbk) {
  Open(*site_);
  const Text texts[] = {Utf8ToAnsi("疾风之影"), "a&b", Utf8ToAnsi("\xE2\x82\xAC 欧元"), ""};
  for (const Text& text : texts) {
    window_->SetEditText(names::kNameBox, text);
    EXPECT_EQ(window_->EditText(names::kNameBox), text);
  }
  // A character GBK lacks, typed into the box: the GBK text has "?" in its place, while the
  // name check reads the character itself.
  SetWindowTextW(window_->Control(names::kNameBox), L"\u9752\u77F3\U0001F600");
  EXPECT_EQ(window_->EditText(names::kNameBox), Utf8ToAnsi("青石?"));
  EXPECT_EQ(window_->EditTextUtf8(names::kNameBox), "青石\xF0\x9F\x98\x80");
  window_->SetEditText(names::kHeroCollector, Utf8ToAnsi("寒冰"));
  window_->EditAppendText(names::kHeroCollector, Utf8ToAnsi("射手 "));
  EXPECT_EQ(window_->EditText(names::kHeroCollector), Utf8ToAnsi("寒冰射手 "));
}

TEST_F(WindowTest, TabCyclesNameBoxButtonAndServerList) {
  Open(*site_);
  const std::string_view order[] = {names::kQueryButton, names::kServerList, names::kNameBox, names::kQueryButton};
  ASSERT_EQ(GetFocus(), window_->Control(names::kNameBox));
  for (std::string_view next : order) {
    PressKey(*window_, VK_TAB);
    EXPECT_EQ(GetFocus(), window_->Control(next)) << std::string(next);
  }
}

TEST_F(WindowTest, EnterQueriesShiftEnterDoesNot) {
  Open(*site_);
  int queries = 0;
  window_->SetQueryHandler([&](Form&) { ++queries; });
  for (std::string_view where : {names::kNameBox, names::kServerList}) {
    SetFocus(window_->Control(where));
    PressKey(*window_, VK_RETURN);
  }
  EXPECT_EQ(queries, 2);
  PressKey(*window_, VK_RETURN, /*shift=*/true);
  EXPECT_EQ(queries, 2);
  // Typing or choosing starts nothing.
  SetFocus(window_->Control(names::kNameBox));
  PressKey(*window_, 'A');
  SendMessageW(window_->Control(names::kServerList), CB_SETCURSEL, 3, 0);
  Pump(window_.get(), 50ms);
  EXPECT_EQ(queries, 2);
}

TEST_F(WindowTest, EscapeClosesAndEndsTheLoop) {
  Open(*site_);
  PressKey(*window_, VK_ESCAPE);
  EXPECT_EQ(window_->Handle(), nullptr);
}

TEST_F(WindowTest, LinkIconOpensTheAuthorsPageOnEveryPress) {
  Open(*site_);
  std::vector<std::wstring> opened;
  window_->openPage = [&](const std::wstring& url) { opened.push_back(url); };
  HWND link = window_->Control(names::kLinkIcon);
  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(opened, std::vector<std::wstring>(2, WideFromUtf8(layout::kAuthorPage)));
  EXPECT_EQ(window_->Picture(names::kLinkIcon), LinkIcon());
}

TEST_F(WindowTest, CreatedEventWritesThePromotionalPicture) {
  Open(*site_);
  window_->OnWindowCreated();
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return !window_->Picture(names::kAvatarBox).empty(); }));
  const PictureBox* avatar = window_->Box(names::kAvatarBox);
  ASSERT_NE(avatar->Shown(), nullptr);
  EXPECT_EQ(RecognisePictureFormat(avatar->Picture()), PictureFormat::Jpeg);
}

TEST_F(WindowTest, FoundQueryFillsTheWindow) {
  Open(*site_);
  Query("青石过客R2");
  EXPECT_EQ(window_->EditText(names::kNameBox), Utf8ToAnsi("青石过客R2"));
  EXPECT_NE(WindowTextOf(window_->Control(names::kProfileLabel)).find(L"玩家等级：30级"), std::wstring::npos);
  EXPECT_NE(WindowTextOf(window_->Control(names::kStatusLabel)), L"");
  EXPECT_NE(WindowTextOf(window_->Control(names::kStatisticsLabel)), L"");
  for (std::string_view box : names::kIconBoxes) {
    EXPECT_FALSE(window_->Picture(box).empty()) << std::string(box);
    EXPECT_NE(window_->Box(box)->Shown(), nullptr) << std::string(box);
  }
  for (std::string_view label : names::kResultLabels) EXPECT_NE(WindowTextOf(window_->Control(label)), L"");
  EXPECT_TRUE(IsWindowEnabled(window_->Control(names::kQueryButton)));
}

TEST_F(WindowTest, NotFoundQueryShowsTheRedMessageAndWarningPicture) {
  Open(*site_);
  Query("没有这个人");
  EXPECT_EQ(GbkFromWide(WindowTextOf(window_->Control(names::kProfileLabel))), Messages().notFound);
  EXPECT_EQ(window_->Picture(names::kAvatarBox), NotFoundPicture());
  const DecodedPicture* shown = window_->Box(names::kAvatarBox)->Shown();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Width(), 255);
  EXPECT_EQ(shown->Height(), 153);
}

TEST_F(WindowTest, SlowQueryLeavesTheWindowWorkingAndStartsNothingTwice) {
  Open(*slowSite_);
  HWND button = window_->Control(names::kQueryButton);
  SendMessageW(button, BM_CLICK, 0, 0);
  ASSERT_TRUE(window_->QueryRunning());
  EXPECT_FALSE(IsWindowEnabled(button));
  // The window answers its messages meanwhile, and neither a click nor Enter starts more.
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(window_->Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer));
  SendMessageW(button, BM_CLICK, 0, 0);
  SetFocus(window_->Control(names::kNameBox));
  PressKey(*window_, VK_RETURN);
  Pump(window_.get(), 200ms);
  EXPECT_TRUE(window_->QueryRunning());
  ASSERT_TRUE(PumpUntil(window_.get(), [&] { return !window_->QueryRunning(); }, 30s));
  EXPECT_EQ(window_->QueriesStarted(), 1);
  EXPECT_TRUE(IsWindowEnabled(button));
}

TEST_F(WindowTest, ClosingDuringAQueryAbandonsTheDownloads) {
  demo::SampleSite verySlow(5000);
  ASSERT_TRUE(verySlow.Start());
  Open(verySlow);
  SendMessageW(window_->Control(names::kQueryButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(window_->QueryRunning());
  Pump(window_.get(), 200ms);
  const auto start = Clock::now();
  SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window_->Handle(), nullptr);
  window_.reset();  // waits for the worker
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  // Far below the site's 5 s: the downloads were abandoned, not waited for.
  EXPECT_LT(took.count(), 500);
  verySlow.Stop();
}

// --- pictures ---------------------------------------------------------------------------

struct PictureCase {
  const char* what;
  Bytes bytes;
  int width;  // 0: nothing shown
  int height;
};

std::vector<PictureCase> PictureCases() {
  const demo::Rgb red{255, 0, 0}, blue{0, 0, 255};
  Bytes cursor = ToBytes(demo::Ico(32, red, blue));
  cursor[2] = 2;
  const Bytes gif = ToBytes(demo::AnimatedGif(24, red, blue, 4, 5));
  Bytes jpegCut = ToBytes(demo::Jpeg(40, 30, red, blue));
  jpegCut.resize(jpegCut.size() / 2);
  const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR";
  return {
      {"JPEG", ToBytes(demo::Jpeg(100, 50, red, blue)), 100, 50},
      {"BMP", ToBytes(demo::Bmp(30, 20, red, blue)), 30, 20},
      {"ICO", ToBytes(demo::Ico(32, red, blue)), 32, 32},
      {"CUR", cursor, 32, 32},
      {"GIF", gif, 24, 24},
      {"PCX", ToBytes(demo::Pcx8(17, 9, red, blue)), 17, 9},
      {"link icon: its 128-pixel image", LinkIcon(), 128, 128},
      {"empty", {}, 0, 0},
      {"HTML", ToBytes("<html><body>404</body></html>"), 0, 0},
      {"PNG", Bytes(png.begin(), png.end()), 0, 0},
      {"five bytes of a GIF signature", ToBytes("GIF89"), 0, 0},
      {"GIF88a", ToBytes("GIF88a" + std::string(40, '\0')), 0, 0},
      {"a JPEG cut in half", jpegCut, 0, 0},
      {"a GIF cut inside its first image", Bytes(gif.begin(), gif.begin() + 40), 0, 0},
  };
}

TEST_F(WindowTest, PicturesReadBackExactlyAndShowWhatDecodes) {
  Open(*site_);
  for (const PictureCase& c : PictureCases()) {
    SCOPED_TRACE(c.what);
    for (std::string_view box : {names::kAvatarBox, names::kIconBoxes[0]}) {
      window_->SetPicture(box, c.bytes);
      EXPECT_EQ(window_->Picture(box), c.bytes);
      EXPECT_EQ(window_->Picture(box), c.bytes);  // reading does not take them away
      const DecodedPicture* shown = window_->Box(box)->Shown();
      if (c.width == 0) {
        EXPECT_EQ(shown, nullptr);
        continue;
      }
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->Width(), c.width);
      EXPECT_EQ(shown->Height(), c.height);
    }
  }
}

// The box drawn as on the screen; pixels as 0x00RRGGBB.
std::vector<std::uint32_t> Drawn(const PictureBox& box, SIZE size) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  box.Paint(dc, size);
  GdiFlush();
  std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                    static_cast<const std::uint32_t*>(bits) + size.cx * size.cy);
  for (auto& p : pixels) p &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

bool Near(std::uint32_t pixel, std::uint32_t rgb) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 64) return false;
  return true;
}

TEST_F(WindowTest, BoxesCropAtTheTopLeftOrStretch) {
  // A BMP of 100 x 50 whose disc (blue, shaded to 80 % in the middle) sits on red.
  const Bytes bmp = ToBytes(demo::Bmp(100, 50, {255, 0, 0}, {0, 0, 255}));
  PictureBox topLeft(false), stretch(true);
  topLeft.SetPicture(bmp);
  stretch.SetPicture(bmp);
  const auto cropped = Drawn(topLeft, {24, 24});
  for (std::uint32_t p : cropped) ASSERT_TRUE(Near(p, 0xFF0000)) << std::hex << p;  // only the red corner
  const auto stretched = Drawn(stretch, {60, 60});
  EXPECT_TRUE(Near(stretched[30 * 60 + 30], 0x0000FF));  // the disc, in the middle
  EXPECT_TRUE(Near(stretched[2 * 60 + 2], 0xFF0000));
  // An icon's transparent corners show the button face.
  const Bytes ico = LinkIcon();
  PictureBox icon(true);
  icon.SetPicture(ico);
  const auto drawnIcon = Drawn(icon, {24, 24});
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  EXPECT_TRUE(Near(drawnIcon[0], faceRgb)) << std::hex << drawnIcon[0];
}

TEST_F(WindowTest, GifFramesPlayWithoutBlocking) {
  Open(*site_);
  const Bytes gif = ToBytes(demo::AnimatedGif(24, {255, 0, 0}, {0, 0, 255}, 4, 5));
  window_->SetPicture(names::kIconBoxes[0], gif);
  const PictureBox* box = window_->Box(names::kIconBoxes[0]);
  ASSERT_TRUE(box->Playing());
  const auto pixels = [box] {
    const DecodedPicture* shown = box->Shown();
    return std::vector<std::uint32_t>(shown->Pixels(), shown->Pixels() + shown->Width() * shown->Height());
  };
  std::vector<std::vector<std::uint32_t>> seen{pixels()};
  PumpUntil(window_.get(), [&] {
    if (pixels() != seen.back()) seen.push_back(pixels());
    return seen.size() >= 5;
  }, 3s);
  EXPECT_GE(seen.size(), 5u);  // four frames and the first again
  EXPECT_EQ(window_->Picture(names::kIconBoxes[0]), gif);
}

}  // namespace
}  // namespace brenvik::win
