// The Windows window's memory and record under Wine (or Windows), against the sample site: a
// found query remembered and a missing one not, the server of the last one selected at the
// next start, the suggestion list filtered, moved in, deleted from and chosen by key, and the
// record on the clipboard as Unicode text, a DIB and a PNG of the client area.
#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lookup/form_names.h"
#include "lookup/history.h"
#include "tests/support/ports.h"
#include "tests/support/temp_directory.h"
#include "tests/win/message_pump.h"
#include "tests/win/sample_site_suite.h"
#include "win/main_window.h"
#include "win/wide.h"
#include "win/window_history.h"

namespace brenvik::win {
namespace {

using namespace std::chrono_literals;
using testing::Pump;
using testing::PumpUntil;

// Server names as the history stores them: the window's line for a query on server index 0 shows
// kIonia (see the expected line of the missing query), and a query on index 1 is stored with
// kZaun.
const std::string kIonia = "艾欧尼亚(电信一)";
const std::string kZaun = "祖安(电信二)";

using ::brenvik::testing::Contents;

// Copies the whole global block of one clipboard format. The vector is empty when the clipboard
// cannot be opened or holds no such format. GlobalSize can be larger than what was put there,
// which is why callers compare sizes with at-least checks.
std::vector<BYTE> ClipboardBytes(UINT format) {
  std::vector<BYTE> bytes;
  if (!OpenClipboard(nullptr)) return bytes;
  if (HANDLE data = GetClipboardData(format)) {
    if (const auto* p = static_cast<const BYTE*>(GlobalLock(data))) {
      bytes.assign(p, p + GlobalSize(data));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return bytes;
}

// Checks the 8-byte PNG signature. It wants more than 8 bytes, so a bare signature alone does not
// count.
bool IsPng(const std::vector<BYTE>& bytes) {
  return bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) == 0;
}

// Each test gets a fresh temporary home, and with it a fresh history file. Open builds the window
// and its history, and Close tears them down. The sample site in site_ is shared by the whole
// suite.
class HistoryTest : public brenvik::win::testing::SampleSiteSuite {
 protected:
  // Runs even after a failed assertion, so the window and history never outlive the test.
  void TearDown() override { Close(); }

  std::filesystem::path File() const { return home_.Path() / "Brenvik" / "history"; }
  void WriteHistory(const History& history) {
    std::filesystem::create_directories(File().parent_path());
    // Binary mode keeps the bytes exactly as HistoryText produced them, so later Contents
    // comparisons see the same line endings.
    std::ofstream(File(), std::ios::binary) << HistoryText(history);
  }
  // The same origin is passed to SiteAt twice. WindowHistory is built on the window before Create,
  // and installed after it but before Show. The 50 ms pump lets the first messages settle before
  // the test acts.
  void Open(const std::string& origin, bool remember = true) {
    window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), SiteAt(origin, origin));
    history_ = std::make_unique<WindowHistory>(*window_, File().string(), remember);
    ASSERT_TRUE(window_->Create());
    history_->Install();
    window_->Show();
    Pump(window_.get(), 50ms);
  }
  // The history goes first because it was built on a reference to the window. The queue is then
  // drained so messages left for destroyed windows never reach the next test.
  void Close() {
    history_.reset();
    window_.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  HWND NameBox() const { return window_->Control(names::kNameBox); }
  int Server() const { return static_cast<int>(SendMessageW(window_->Control(names::kServerList), CB_GETCURSEL, 0, 0)); }
  // Waits for both conditions. Waiting only for QueryRunning to be false could pass before the
  // click's query had even started.
  void Query(const std::string& name, int server) {
    SetWindowTextW(NameBox(), WideFromUtf8(name).c_str());
    SendMessageW(window_->Control(names::kServerList), CB_SETCURSEL, static_cast<WPARAM>(server), 0);
    const int before = window_->QueriesStarted();
    SendMessageW(window_->Control(names::kQueryButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil(window_.get(), [&] { return window_->QueriesStarted() > before && !window_->QueryRunning(); }));
  }
  // A key pressed in the name box, as the message loop hands it to the window.
  bool Key(WPARAM key) {
    // The message goes straight to PreTranslate instead of being posted. Its return value then
    // shows whether the window took the key for the suggestion list.
    MSG message{NameBox(), WM_KEYDOWN, key, 0, 0, {}};
    return window_->PreTranslate(message);
  }
  // The text each list row is expected to show: the name, two spaces, then the server.
  std::vector<std::wstring> Rows(std::initializer_list<std::pair<std::string, std::string>> entries) {
    std::vector<std::wstring> rows;
    for (const auto& [name, server] : entries) rows.push_back(WideFromUtf8(name + "  " + server));
    return rows;
  }

  brenvik::testing::TempDirectory home_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<WindowHistory> history_;
};

TEST_F(HistoryTest, AFoundQueryIsRememberedAndItsServerSelectedAtTheNextStart) {
  Open(site_->Origin());
  EXPECT_EQ(Server(), 0);
  Query("青石过客R2", 1);
  Query("没有这个人", 0);
  // Waits for the keeper's write, so the file can be compared. The missing player's query still
  // becomes the current line, but it is not stored.
  history_->Keeper().Wait();
  EXPECT_EQ(history_->Keeper().Entries(), (History{{"青石过客R2", kZaun}}));
  EXPECT_EQ(Contents(File()), HistoryText({{"青石过客R2", kZaun}}));
  EXPECT_EQ(history_->Line(), L"没有这个人 艾欧尼亚(电信一) 查无此人");
  Close();

  // Nothing listens on this port, yet index 1 is selected, because the last stored entry was on
  // kZaun.
  Open("http://127.0.0.1:" + std::to_string(brenvik::testing::UnusedLoopbackPort()));
  EXPECT_EQ(Server(), 1);
  Query("疾风之影", 0);  // nobody answers
  EXPECT_EQ(history_->Keeper().Entries(), (History{{"青石过客R2", kZaun}}));
  EXPECT_EQ(history_->Line(), L"疾风之影 艾欧尼亚(电信一) 查询失败：连接被拒绝");
}

TEST_F(HistoryTest, TheSuggestionListFiltersMovesDeletesAndChooses) {
  WriteHistory({{"Ahri", kIonia}, {"青石过客R2", kZaun}, {"AHRI粉丝", kZaun}, {"疾风之影", kIonia}});
  Open(site_->Origin());
  SetFocus(NameBox());
  // The filter ignores case: "hr" keeps both "Ahri" and "AHRI粉丝", in file order.
  SetWindowTextW(NameBox(), L"hr");  // as typed: the box says it changed
  ASSERT_NE(history_->List(), nullptr);
  EXPECT_EQ(history_->Rows(), Rows({{"Ahri", kIonia}, {"AHRI粉丝", kZaun}}));
  SetWindowTextW(NameBox(), L"hrx");
  EXPECT_EQ(history_->List(), nullptr);

  SetWindowTextW(NameBox(), L"");
  EXPECT_EQ(history_->List(), nullptr);
  // The first Down only opens the list with no row selected. That is why two more Downs reach row
  // 2.
  EXPECT_TRUE(Key(VK_DOWN));  // the whole list
  ASSERT_NE(history_->List(), nullptr);
  EXPECT_EQ(history_->Rows().size(), 4u);
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_TRUE(Key(VK_DELETE));  // the second entry
  EXPECT_EQ(history_->Rows(), Rows({{"Ahri", kIonia}, {"AHRI粉丝", kZaun}, {"疾风之影", kIonia}}));
  history_->Keeper().Wait();
  EXPECT_EQ(Contents(File()), HistoryText({{"Ahri", kIonia}, {"AHRI粉丝", kZaun}, {"疾风之影", kIonia}}));

  // After the delete, the selection stays at position 2, now "AHRI粉丝", so one Down reaches "疾风之影".
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_TRUE(Key(VK_RETURN));  // the third: written, its server selected, the list closed
  EXPECT_EQ(history_->List(), nullptr);
  EXPECT_EQ(Utf8FromWide(WindowTextOf(NameBox())), "疾风之影");
  EXPECT_EQ(Server(), 0);
  // Selects a server that no entry uses, so the next choice shows its server is really set.
  SendMessageW(window_->Control(names::kServerList), CB_SETCURSEL, 3, 0);
  // The list was closed by Return, so again one Down opens it and two more reach row 2.
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_TRUE(Key(VK_RETURN));
  EXPECT_EQ(Utf8FromWide(WindowTextOf(NameBox())), "AHRI粉丝");
  EXPECT_EQ(Server(), 1);

  history_->Run(menu::Command::kClearHistory);
  EXPECT_TRUE(history_->Keeper().Entries().empty());
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_EQ(history_->List(), nullptr);
}

TEST_F(HistoryTest, TheRecordGoesOnTheClipboardAsTextADibAndAPng) {
  Open(site_->Origin());
  Query("青石过客R2", 0);
  const std::wstring line = L"青石过客R2 艾欧尼亚(电信一) 30级 战斗力5821(超凡大师) 匹配52.3% 排位48.0% 大乱斗60.8% 近五场:胜负胜胜负";
  EXPECT_EQ(history_->Line(), line);
  history_->Run(menu::Command::kCopyRecord);

  const std::vector<BYTE> text = ClipboardBytes(CF_UNICODETEXT);
  // The extra wchar_t is the terminating null. The wstring below reads only up to that null.
  ASSERT_GE(text.size(), (line.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text.data())), line);
  RECT client{};
  GetClientRect(window_->Handle(), &client);
  const std::vector<BYTE> dib = ClipboardBytes(CF_DIB);
  ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header{};
  std::memcpy(&header, dib.data(), sizeof header);
  EXPECT_EQ(header.biWidth, client.right);
  // abs, because a DIB's height is negative when its rows run top-down.
  EXPECT_EQ(std::abs(header.biHeight), client.bottom);
  EXPECT_TRUE(IsPng(ClipboardBytes(RegisterClipboardFormatW(L"PNG"))));

  const std::filesystem::path png = home_.Path() / "战绩.png";
  EXPECT_TRUE(history_->SavePicture(png.wstring()));
  const std::string saved = Contents(png);
  EXPECT_TRUE(IsPng(std::vector<BYTE>(saved.begin(), saved.end())));
  // The parent folder does not exist and is not created, so the save fails.
  EXPECT_FALSE(history_->SavePicture((home_.Path() / "no" / "x.png").wstring()));
}

}  // namespace
}  // namespace brenvik::win
