// brenvik-drive-installed.exe MENU_ENTRY DEMO_MENU_ENTRY ORIGIN
// Uses the installed window as a user does, from outside its process and through window
// messages only: each program is started as its Start-menu shortcut (a .lnk file: MENU_ENTRY is
// 战绩查询, DEMO_MENU_ENTRY 战绩查询（示例）) starts it, with the shortcut's own target,
// arguments and folder, and no BRENVIK_* variable.
//
//  1. 战绩查询 with no configuration file: the window says that no site is set; the settings
//     dialog, opened as it says (右键 → 设置…), is given ORIGIN (a sample site on loopback)
//     for both sites, tries it and saves; %APPDATA%\Brenvik\brenvik.conf then holds that
//     origin. A name typed, a server picked and 查询 pressed, the window shows the player's
//     record from that site.
//  2. 战绩查询（示例） (--demo): the settings dialog opened from the system menu and cancelled,
//     the file left as it was; 青石过客R2 looked up on the program's own sample site.
// Each window is closed as its close button closes it, and its program must end with 0.
// Writes one line a check ("ok: ..." or "FAILED: ...") and ends with 1 when one failed. With
// BRENVIK_DRIVE_HOLD_MS set, each window stays that long once its record shows, for a look.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "lookup/context_menu.h"
#include "lookup/form_names.h"
#include "lookup/settings_dialog.h"
#include "tests/win/program_process.h"
#include "win/main_window.h"
#include "win/settings_window.h"
#include "win/window_settings.h"

namespace {

using brenvik::win::MainWindow;
using brenvik::win::SettingsWindow;
using brenvik::win::WindowSettings;
using brenvik::win::testing::ProgramProcess;
namespace names = brenvik::names;
namespace settings = brenvik::settings;

// How long a window may take to answer one message, and a query to show its record.
constexpr UINT kAnswerMs = 5000;
constexpr ULONGLONG kQueryMs = 30000;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

int failures = 0;

// Says how a check went; its result. (`detail` is worked out before the check: a check that
// waits comes first, in a statement of its own.)
bool Check(bool good, const std::string& what, const std::string& detail = "") {
  const std::string line = std::string(good ? "ok: " : "FAILED: ") + what + (good || detail.empty() ? "" : ": " + detail) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  if (!good) ++failures;
  return good;
}

// Waits up to `limitMs` for `done`.
bool WaitFor(const std::function<bool()>& done, ULONGLONG limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
  return true;
}

// Window messages to another process, each answered within kAnswerMs.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerMs, &answer);
  return static_cast<LRESULT>(answer);
}

std::wstring TextOf(HWND window) {
  const auto length = static_cast<std::size_t>(Send(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  const auto copied = static_cast<std::size_t>(Send(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
  text.resize(copied < length ? copied : length);
  return text;
}

void Type(HWND edit, std::string_view text) {
  const std::wstring wide = Wide(text);
  Send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

// The control of `window` (at any depth: some lie in a group box) with the id `id`.
HWND ControlWithId(HWND window, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetDlgCtrlID(child) == s->id) s->found = child;
        return s->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct Shortcut {
  std::wstring target;
  std::wstring arguments;
  std::wstring folder;
};

// What a .lnk file starts, as the shell reads it.
std::optional<Shortcut> ReadShortcut(const std::wstring& path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return std::nullopt;
  std::optional<Shortcut> out;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      wchar_t target[MAX_PATH] = {}, arguments[1024] = {}, folder[MAX_PATH] = {};
      if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
          SUCCEEDED(link->GetArguments(arguments, 1024)) && SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH)))
        out = Shortcut{target, arguments, folder};
    }
    file->Release();
  }
  link->Release();
  return out;
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD size = GetEnvironmentVariableW(name, value, MAX_PATH);
  return size > 0 && size < MAX_PATH ? value : L"";
}

// Where the programs keep their settings.
std::wstring ConfigPath() { return Environment(L"APPDATA") + L"\\Brenvik\\brenvik.conf"; }

std::optional<std::string> FileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The installed program of a shortcut, started as the shell starts it, and its main window.
class Installed {
 public:
  explicit Installed(const Shortcut& shortcut)
      : process_(shortcut.target, shortcut.arguments, shortcut.folder),
        window_(process_.Started() ? process_.WaitForWindow(MainWindow::kClassName, 20000) : nullptr) {}

  [[nodiscard]] const ProgramProcess& Process() const { return process_; }
  [[nodiscard]] HWND Window() const { return window_; }
  [[nodiscard]] HWND Control(std::string_view name) const { return ControlWithId(window_, MainWindow::ControlId(name)); }
  [[nodiscard]] std::string Profile() const { return Utf8(TextOf(Control(names::kProfileLabel))); }

  // Looks `name` up on the server at `server` of the list, as a user does: the name typed,
  // the server picked, 查询 pressed; whether 标签3 then holds every one of `record` in time.
  bool LookUp(std::string_view name, int server, std::initializer_list<std::string_view> record) {
    Type(Control(names::kNameBox), name);
    HWND list = Control(names::kServerList);
    Send(list, CB_SETCURSEL, static_cast<WPARAM>(server), 0);
    Send(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Send(Control(names::kQueryButton), BM_CLICK, 0, 0);
    return WaitFor(
        [&] {
          const std::string profile = Profile();
          for (std::string_view part : record)
            if (profile.find(part) == std::string::npos) return false;
          return true;
        },
        kQueryMs);
  }

  // The settings dialog opened as the window's note says, 右键 → 设置…: a right click on the
  // window's background, then the keyboard in the menu (Down to the entry, Enter); nothing
  // when no dialog shows.
  HWND OpenSettingsByRightClick() {
    POINT background{4, 4};  // above the name's prompt
    ClientToScreen(window_, &background);
    PostMessageW(window_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_), MAKELPARAM(background.x, background.y));
    HWND menu = process_.WaitForWindow(L"#32768");
    if (!menu) return nullptr;
    int place = 0;  // the entry's place in the menu
    for (const brenvik::menu::Entry& entry : brenvik::menu::kContextMenu) {
      if (entry.command == brenvik::menu::Command::kSettings) break;
      ++place;
    }
    for (int i = 0; i <= place; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    return process_.WaitForWindow(SettingsWindow::kClassName);
  }

  // The settings dialog opened from the system menu (Alt+Space, 设置…), which sends the window
  // the entry's command; nothing when no dialog shows.
  HWND OpenSettingsFromSystemMenu() {
    PostMessageW(window_, WM_SYSCOMMAND, WindowSettings::MenuId(brenvik::menu::Command::kSettings), 0);
    return process_.WaitForWindow(SettingsWindow::kClassName);
  }

  // Closes the window as its close button does; the program's exit code.
  std::optional<DWORD> Close() {
    Sleep(static_cast<DWORD>(_wtoi(Environment(L"BRENVIK_DRIVE_HOLD_MS").c_str())));
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return process_.Wait(10000);
  }

 private:
  ProgramProcess process_;
  HWND window_;
};

// The Start-menu window, with nothing but the file its settings dialog writes.
void FromTheStartMenu(const Shortcut& shortcut, const std::string& origin) {
  Check(shortcut.arguments.empty(), "战绩查询 starts brenvik.exe without arguments", Utf8(shortcut.arguments));
  const std::wstring config = ConfigPath();
  Check(!FileText(config), "no configuration file before the settings dialog writes one");

  Installed program(shortcut);
  if (!Check(program.Window() != nullptr, "战绩查询 opens the window")) return;
  Check(program.Profile().find("右键 → 设置…") != std::string::npos, "the window points at 右键 → 设置…",
        program.Profile());

  HWND dialog = program.OpenSettingsByRightClick();
  if (!Check(dialog != nullptr, "右键 → 设置… opens the settings dialog")) return;
  Check(!IsWindowEnabled(program.Window()), "the window waits for the dialog");
  const auto control = [dialog](std::string_view name) { return ControlWithId(dialog, SettingsWindow::ControlId(name)); };
  Type(control(settings::kStatsEdit), origin);
  Type(control(settings::kImageEdit), origin);
  Send(control(settings::kTryButton), BM_CLICK, 0, 0);
  HWND note = control(settings::kNote);
  const bool reached = WaitFor([&] { return TextOf(note).rfind(L"可以连接", 0) == 0; }, kQueryMs);
  Check(reached, "试连网站 reaches the site", Utf8(TextOf(note)));
  Send(control(settings::kSaveButton), BM_CLICK, 0, 0);
  Check(WaitFor([&] { return !IsWindow(dialog); }, 10000), "保存 closes the dialog");
  Check(WaitFor([&] { return IsWindowEnabled(program.Window()) != FALSE; }, 10000), "the window takes input again");
  const std::optional<std::string> written = FileText(config);
  Check(written == "stats-origin = " + origin + "\nimage-origin = " + origin + "\n",
        "the dialog wrote %APPDATA%\\Brenvik\\brenvik.conf with the site", written.value_or("(no file)"));

  const bool found = program.LookUp("疾风之影", 1, {"玩家等级：30级", "战斗力：7730"});
  Check(found, "the next query finds 疾风之影 on the site the dialog saved", program.Profile());
  Check(program.Close() == std::optional<DWORD>(0), "closing the window ends brenvik.exe with 0");
}

// The sample-site window of the second entry.
void FromTheDemoEntry(const Shortcut& shortcut) {
  Check(shortcut.arguments == L"--demo", "战绩查询（示例） starts brenvik.exe --demo", Utf8(shortcut.arguments));
  Installed program(shortcut);
  if (!Check(program.Window() != nullptr, "战绩查询（示例） opens the window")) return;
  const std::wstring config = ConfigPath();
  const std::optional<std::string> before = FileText(config);
  HWND dialog = program.OpenSettingsFromSystemMenu();
  if (Check(dialog != nullptr, "设置… in the system menu opens the settings dialog")) {
    Send(ControlWithId(dialog, SettingsWindow::ControlId(settings::kCancelButton)), BM_CLICK, 0, 0);
    Check(WaitFor([&] { return !IsWindow(dialog); }, 10000), "取消 closes the dialog");
    Check(FileText(config) == before, "取消 leaves the configuration file as it was");
  }
  const bool found = program.LookUp("青石过客R2", 0, {"玩家等级：30级", "战斗力：5821"});
  Check(found, "战绩查询（示例） finds 青石过客R2", program.Profile());
  Check(program.Close() == std::optional<DWORD>(0), "closing the window ends brenvik.exe --demo with 0");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: brenvik-drive-installed MENU_ENTRY.lnk DEMO_MENU_ENTRY.lnk ORIGIN\n", stderr);
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Nothing but the configuration file may choose the site.
  SetEnvironmentVariableW(L"BRENVIK_STATS_ORIGIN", nullptr);
  SetEnvironmentVariableW(L"BRENVIK_IMAGE_ORIGIN", nullptr);
  const std::optional<Shortcut> menu = ReadShortcut(argv[1]);
  const std::optional<Shortcut> demoMenu = ReadShortcut(argv[2]);
  if (Check(menu.has_value(), "the shortcut " + Utf8(argv[1]) + " reads"))
    FromTheStartMenu(*menu, Utf8(argv[3]));
  if (Check(demoMenu.has_value(), "the shortcut " + Utf8(argv[2]) + " reads")) FromTheDemoEntry(*demoMenu);
  CoUninitialize();
  return failures == 0 ? 0 : 1;
}
