// The Windows window as a screen reader reads it through MSAA: each control's object from
// AccessibleObjectFromWindow, its name, role and state, checked against the core's description
// (lookup/accessible_form.h), at start and after a found, a not-found and a failed query; and
// the settings dialog opened from the system menu, its controls and Tab order; the team view's
// named controls and its rows, read from its list view.
// Under Wine the standard objects of the system's own controls are Wine's oleacc, which gives
// some of them the generic client role; the objects of our picture boxes are ours everywhere.
#include <windows.h>
#include <oleacc.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo/sample_site.h"
#include "lookup/accessible_form.h"
#include "lookup/context_menu.h"
#include "lookup/form_layout.h"
#include "lookup/form_names.h"
#include "lookup/settings_dialog.h"
#include "lookup/team_view.h"
#include "lookup/texts.h"
#include "text/codepage.h"
#include "tests/support/temp_directory.h"
#include "tests/win/message_pump.h"
#include "win/main_window.h"
#include "win/team_window.h"
#include "win/wide.h"
#include "win/window_settings.h"

namespace brenvik::win {
namespace {

using namespace std::chrono_literals;

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

bool PumpUntil(MainWindow& window, const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
  return testing::PumpUntil(&window, done, timeout);
}

// What MSAA says of one window's client object.
struct Answer {
  bool made = false;
  std::wstring name;
  std::wstring description;
  long role = -1;
  long state = 0;
};

// A string an IAccessible getter gives (`get(&text)`), freed; "" on failure or none.
std::wstring TakeString(const std::function<HRESULT(BSTR*)>& get) {
  BSTR text = nullptr;
  const HRESULT result = get(&text);
  std::wstring out = SUCCEEDED(result) && text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return out;
}

// The client object of `window`, as a client in another process would ask for it.
struct Object {
  IAccessible* accessible = nullptr;
  explicit Object(HWND window) {
    AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                               reinterpret_cast<void**>(&accessible));
  }
  ~Object() {
    if (accessible) accessible->Release();
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
};

Answer Ask(HWND window) {
  Answer answer;
  Object object(window);
  if (!object.accessible) return answer;
  answer.made = true;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  answer.name = TakeString([&](BSTR* text) { return object.accessible->get_accName(self, text); });
  answer.description = TakeString([&](BSTR* text) { return object.accessible->get_accDescription(self, text); });
  VARIANT value;
  VariantInit(&value);
  if (SUCCEEDED(object.accessible->get_accRole(self, &value)) && value.vt == VT_I4) answer.role = value.lVal;
  VariantClear(&value);
  if (SUCCEEDED(object.accessible->get_accState(self, &value)) && value.vt == VT_I4) answer.state = value.lVal;
  VariantClear(&value);
  return answer;
}

// The role a control of the form has on Windows.
long RoleOnWindows(access::Role role) {
  switch (role) {
    case access::Role::Window: return ROLE_SYSTEM_WINDOW;
    case access::Role::Label: return ROLE_SYSTEM_STATICTEXT;
    case access::Role::TextField: return ROLE_SYSTEM_TEXT;
    case access::Role::ComboBox: return ROLE_SYSTEM_COMBOBOX;
    case access::Role::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case access::Role::Image: return ROLE_SYSTEM_GRAPHIC;
    case access::Role::Link: return ROLE_SYSTEM_LINK;
    case access::Role::Grouping: return ROLE_SYSTEM_GROUPING;
    case access::Role::Dialog: return ROLE_SYSTEM_DIALOG;
    case access::Role::CheckBox: return ROLE_SYSTEM_CHECKBUTTON;
    case access::Role::Table: return ROLE_SYSTEM_LIST;  // a list view in report mode
  }
  return -1;
}

std::wstring Trimmed(std::wstring text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\r' || text.front() == L'\n')) text.erase(0, 1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
  return text;
}

class WindowMsaaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new demo::SampleSite(300);  // slow enough to see the busy button
    ASSERT_TRUE(site_->Start());
  }
  static void TearDownTestSuite() { delete site_; }

  void SetUp() override {
    window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), SiteAt(site_->Origin(), site_->Origin()));
    ASSERT_TRUE(window_->Create());
    window_->Show();
    PumpUntil(*window_, [] { return false; }, 50ms);
  }
  void TearDown() override { window_.reset(); }

  // Every control answers with the role and name the core gives it (a label with the caption
  // it shows now), hidden ones as invisible.
  void CheckEveryControl(const char* when) {
    SCOPED_TRACE(when);
    for (const layout::Control& described : layout::kControls) {
      SCOPED_TRACE(std::string(described.name));
      HWND control = window_->Control(described.name);
      const Answer answer = Ask(control);
      ASSERT_TRUE(answer.made);
      const access::Role role = access::RoleOf(described);
      const bool ours = described.kind == layout::ControlKind::PictureBox;
      if (ours || !UnderWine()) {
        EXPECT_EQ(answer.role, RoleOnWindows(role));
      } else {
        // Wine's standard objects: the system's own role or the generic client role.
        EXPECT_TRUE(answer.role == RoleOnWindows(role) || answer.role == ROLE_SYSTEM_CLIENT) << answer.role;
      }
      if (role == access::Role::Label) {
        EXPECT_EQ(answer.name, WindowTextOf(control));
      } else if (role != access::Role::ComboBox && !(described.flags & layout::kHidden)) {
        // A list is named by its entry, as Windows does; a hidden box only has to say that it
        // is invisible (the system names an edit box after the label before it).
        EXPECT_EQ(Trimmed(answer.name), WideFromUtf8(access::NameOf(described)));
      }
      EXPECT_EQ((answer.state & STATE_SYSTEM_INVISIBLE) != 0, (described.flags & layout::kHidden) != 0);
      if (const std::string_view by = access::DescribedBy(described.name); !by.empty()) {
        EXPECT_EQ(answer.description, WindowTextOf(window_->Control(by)));
      } else if (const auto fixed = access::FixedText(described.name)) {
        EXPECT_EQ(answer.description, WideFromUtf8(fixed->description));
      }
    }
  }

  // Queries `name`; the button's object says it is unavailable while the query runs.
  void Query(const char* name, bool slow) {
    window_->SetEditText(names::kNameBox, Utf8ToAnsi(name));
    HWND button = window_->Control(names::kQueryButton);
    SendMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(window_->QueryRunning());
    if (slow) {
      EXPECT_NE(Ask(button).state & STATE_SYSTEM_UNAVAILABLE, 0) << name;
    }
    ASSERT_TRUE(PumpUntil(*window_, [&] { return !window_->QueryRunning(); }));
    EXPECT_EQ(Ask(button).state & STATE_SYSTEM_UNAVAILABLE, 0) << name;
  }

  static inline demo::SampleSite* site_ = nullptr;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowMsaaTest, EveryControlAnswersWithItsNameRoleAndStateAfterEachKindOfQuery) {
  const Answer frame = Ask(window_->Handle());
  EXPECT_EQ(frame.name, WideFromUtf8(layout::kTitle));
  // The window's children are its child windows: the form's controls whose parent it is.
  {
    Object window(window_->Handle());
    ASSERT_NE(window.accessible, nullptr);
    LONG children = -1;
    ASSERT_EQ(window.accessible->get_accChildCount(&children), S_OK);
    long expected = 0;
    for (const layout::Control& described : layout::kControls) expected += described.parent.empty();
    EXPECT_EQ(children, expected);
  }
  CheckEveryControl("at start");

  Query("青石过客R2", true);
  for (std::string_view line : names::kResultLabels) EXPECT_NE(WindowTextOf(window_->Control(line)), L"");
  CheckEveryControl("found");

  Query("没有这个人", true);
  EXPECT_EQ(Trimmed(Ask(window_->Control(names::kProfileLabel)).name),
            Trimmed(WideFromUtf8(AnsiToUtf8(Messages().notFound))));
  CheckEveryControl("not found");

  // A site that refuses the connection.
  window_ = std::make_unique<MainWindow>(GetModuleHandleW(nullptr), SiteAt("http://127.0.0.1:1", "http://127.0.0.1:1"));
  ASSERT_TRUE(window_->Create());
  window_->Show();
  Query("青石过客R2", false);
  EXPECT_EQ(Ask(window_->Control(names::kStatusLabel)).name, WideFromUtf8(AnsiToUtf8(Messages().failed)));
  CheckEveryControl("failed");
}

TEST_F(WindowMsaaTest, TheLinkIsFollowedByItsDefaultAction) {
  std::vector<std::wstring> opened;
  window_->openPage = [&](const std::wstring& url) { opened.push_back(url); };
  Object link(window_->Control(names::kLinkIcon));
  ASSERT_NE(link.accessible, nullptr);
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  EXPECT_EQ(TakeString([&](BSTR* action) { return link.accessible->get_accDefaultAction(self, action); }), L"Jump");
  EXPECT_EQ(link.accessible->accDoDefaultAction(self), S_OK);
  EXPECT_EQ(opened, std::vector<std::wstring>{WideFromUtf8(layout::kAuthorPage)});
  // A hero picture has no action of its own.
  Object hero(window_->Control(names::kIconBoxes[0]));
  ASSERT_NE(hero.accessible, nullptr);
  EXPECT_NE(hero.accessible->accDoDefaultAction(self), S_OK);
}

TEST_F(WindowMsaaTest, TheSettingsDialogAnswersWithItsControlsNamesRolesAndTabOrder) {
  brenvik::testing::TempDirectory home;
  WindowSettings settings(*window_, GetModuleHandleW(nullptr), OriginOptions{}, [] { return std::optional<std::string>(); },
                          [appdata = home.Path().string()](const char* name) -> const char* {
                            return std::string_view(name) == "APPDATA" ? appdata.c_str() : nullptr;
                          });
  settings.Install();
  SendMessageW(window_->Handle(), WM_SYSCOMMAND, WindowSettings::MenuId(menu::Command::kSettings), 0);
  ASSERT_TRUE(PumpUntil(*window_, [&] { return settings.Dialog() != nullptr; }, 5s));
  SettingsWindow& dialog = *settings.Dialog();
  EXPECT_EQ(Ask(dialog.Handle()).name, WideFromUtf8(settings::kTitle));
  {
    Object frame(dialog.Handle());
    ASSERT_NE(frame.accessible, nullptr);
    LONG children = -1;
    ASSERT_EQ(frame.accessible->get_accChildCount(&children), S_OK);
    EXPECT_EQ(children, static_cast<LONG>(settings::kControls.size()));
  }

  // The controls in the description's order, each with its role and name; the note (named
  // apart from what it says) says its text as its description.
  const auto checkControls = [&](const char* when) {
    SCOPED_TRACE(when);
    HWND child = GetWindow(dialog.Handle(), GW_CHILD);
    for (const settings::Control& described : settings::kControls) {
      SCOPED_TRACE(std::string(described.name));
      ASSERT_EQ(child, dialog.Control(described.name)) << "out of order";
      const Answer answer = Ask(child);
      ASSERT_TRUE(answer.made);
      const long role = RoleOnWindows(access::RoleOf(described));
      if (UnderWine() && described.accessibleName.empty()) {
        EXPECT_TRUE(answer.role == role || answer.role == ROLE_SYSTEM_CLIENT) << answer.role;
      } else {
        EXPECT_EQ(answer.role, role);
      }
      EXPECT_EQ(answer.name, WideFromUtf8(access::NameOf(described)));
      if (access::DescribedByItsText(described)) {
        EXPECT_EQ(answer.description, WindowTextOf(child));
      }
      child = GetWindow(child, GW_HWNDNEXT);
    }
  };
  checkControls("opened");

  // Tab goes round the controls that take the focus, in the description's order.
  HWND first = dialog.Control(settings::kStatsEdit);
  HWND at = first;
  for (const settings::Control& described : settings::kControls) {
    if (!access::TakesFocus(described)) continue;
    EXPECT_EQ(at, dialog.Control(described.name)) << described.name;
    at = GetNextDlgTabItem(dialog.Handle(), at, FALSE);
  }
  EXPECT_EQ(at, first);

  // A bad site saved: the note says so, and its object with it.
  SetWindowTextW(dialog.Control(settings::kStatsEdit), L"stats.example");
  SendMessageW(dialog.Control(settings::kSaveButton), BM_CLICK, 0, 0);
  ASSERT_NE(WindowTextOf(dialog.Control(settings::kNote)), L"");
  checkControls("after a bad site");
  SendMessageW(dialog.Control(settings::kCancelButton), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil(*window_, [&] { return settings.Dialog() == nullptr; }, 5s));
}

TEST_F(WindowMsaaTest, TheTeamViewNamesItsControlsAndItsRowsAreReadFromTheListView) {
  int finished = 0;
  TeamWindow view(GetModuleHandleW(nullptr), *window_, MainWindow::NetworkDownloadsFactory(), [] {});
  ASSERT_TRUE(view.Open(window_->Dpi()));
  view.queryFinished = [&] { ++finished; };
  SetWindowTextW(view.Control(team::kNamesBox), L"疾风之影\r\n没有这个人");
  SendMessageW(view.Control(team::kQueryButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil(*window_, [&] { return finished > 0; }));

  // The names box, the server list and the button by the names the view's description gives.
  for (const team::Control& described : team::kControls) {
    if (described.accessibleName.empty() || described.kind == team::ControlKind::Table) continue;
    SCOPED_TRACE(std::string(described.name));
    const Answer answer = Ask(view.Control(described.name));
    ASSERT_TRUE(answer.made);
    EXPECT_EQ(answer.name, WideFromUtf8(described.accessibleName));
    EXPECT_EQ(answer.description, WideFromUtf8(described.accessibleDescription));
  }
  EXPECT_EQ(Ask(view.Control(team::kNamesBox)).role, ROLE_SYSTEM_TEXT);
  EXPECT_EQ(Ask(view.Control(team::kQueryButton)).role, ROLE_SYSTEM_PUSHBUTTON);

  // The table: a list whose items are the rows, each named by its player with its cells.
  HWND table = view.Control(team::kTable);
  const Answer list = Ask(table);
  EXPECT_TRUE(list.role == ROLE_SYSTEM_LIST || list.role == ROLE_SYSTEM_TABLE) << list.role;
  Object object(table);
  ASSERT_NE(object.accessible, nullptr);
  LONG children = -1;
  ASSERT_EQ(object.accessible->get_accChildCount(&children), S_OK);
  ASSERT_GE(children, 2);
  // Windows' own list-view proxy may count the header as a child too: the rows are the list items.
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  for (LONG id = 1; id <= children; ++id) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    VARIANT role;
    VariantInit(&role);
    if (FAILED(object.accessible->get_accRole(child, &role)) || role.vt != VT_I4 || role.lVal != ROLE_SYSTEM_LISTITEM) continue;
    rows.emplace_back(TakeString([&](BSTR* text) { return object.accessible->get_accName(child, text); }),
                      TakeString([&](BSTR* text) { return object.accessible->get_accDescription(child, text); }));
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].first, L"疾风之影");
  EXPECT_NE(rows[0].second.find(L"7730"), std::wstring::npos) << Utf8FromWide(rows[0].second);
  EXPECT_NE(rows[0].second.find(L"已查到"), std::wstring::npos) << Utf8FromWide(rows[0].second);
  EXPECT_EQ(rows[1].first, L"没有这个人");
  EXPECT_NE(rows[1].second.find(L"查无此人"), std::wstring::npos) << Utf8FromWide(rows[1].second);
}

}  // namespace
}  // namespace brenvik::win
