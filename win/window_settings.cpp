/*
 * Wires the settings dialog and the team view into the main window. Install adds the flagged menu
 * entries to the system menu, takes the window's extraMessages and puts OnKey ahead of the key
 * handler found there, which is kept in keysBefore_; the destructor closes both views and then
 * gives those hooks back. Right clicks and system menu commands turn menu ids back into commands
 * for Run, which keeps at most one dialog and one team view and passes other commands to `others`.
 * A dialog closed with its settings saved leads to the site being chosen again and handed to the
 * window.
 */
#include "win/window_settings.h"

#include "lookup/config_file.h"
#include "lookup/settings_dialog.h"
#include "win/wide.h"

namespace brenvik::win {

WindowSettings::WindowSettings(MainWindow& window, HINSTANCE instance, OriginOptions options, StartDemo startDemo,
                               Environment environment)
    : window_(window),
      instance_(instance),
      options_(std::move(options)),
      startDemo_(std::move(startDemo)),
      environment_(std::move(environment)) {}

// Both views are closed before the window's hooks are reset, so their teardown still runs while
// our handlers are in place.
WindowSettings::~WindowSettings() {
  dialog_.reset();
  team_.reset();
  window_.extraMessages = nullptr;
  window_.keysFirst = keysBefore_;
}

HMENU WindowSettings::MakeContextMenu() {
  HMENU popup = CreatePopupMenu();
  for (const menu::Entry& entry : menu::kContextMenu) {
    AppendMenuW(popup, MF_STRING, MenuId(entry.command), WideFromUtf8(entry.caption).c_str());
  }
  return popup;
}

void WindowSettings::Install() {
  // Each item goes in at position 0, so the separator, inserted first, ends up below the entries,
  // and the entries appear in the reverse of kContextMenu's order.
  if (HMENU system = GetSystemMenu(window_.Handle(), FALSE)) {
    bool separated = false;
    for (const menu::Entry& entry : menu::kContextMenu) {
      if (!entry.inSystemMenu) continue;
      if (!separated) InsertMenuW(system, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      separated = true;
      InsertMenuW(system, 0, MF_BYPOSITION | MF_STRING, MenuId(entry.command), WideFromUtf8(entry.caption).c_str());
    }
  }
  window_.extraMessages = [this](UINT message, WPARAM wParam, LPARAM lParam) {
    return OnMessage(message, wParam, lParam);
  };
  keysBefore_ = window_.keysFirst;
  // Our keys are tried first; the earlier handler sees only the messages OnKey did not take.
  window_.keysFirst = [this](const MSG& message) { return OnKey(message) || (keysBefore_ && keysBefore_(message)); };
  settings::ShowSiteNote(window_, window_.CurrentSite());
}

bool WindowSettings::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CONTEXTMENU: {
      // A right click anywhere but in an edit box, which has its own menu; Shift+F10 and the
      // menu key give a position of -1, -1: the menu then opens at the window's top left.
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (lParam == -1) {
        at = {0, 0};
        ClientToScreen(window_.Handle(), &at);
      }
      HMENU popup = MakeContextMenu();
      // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; a dismissed menu gives
      // 0, which matches no MenuId because the smallest is 0x1000.
      const UINT chosen = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                           at.x, at.y, 0, window_.Handle(), nullptr));
      DestroyMenu(popup);
      for (const menu::Entry& entry : menu::kContextMenu)
        if (chosen == MenuId(entry.command)) Run(entry.command);
      (void)wParam;
      return true;
    }
    case WM_SYSCOMMAND:
      for (const menu::Entry& entry : menu::kContextMenu) {
        // The system keeps the low four bits of wParam, so they are masked off; for example,
        // command 2 has the id 0x1000 + 32 = 0x1020.
        if (entry.inSystemMenu && (wParam & 0xFFF0) == MenuId(entry.command)) {
          Run(entry.command);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

bool WindowSettings::OnKey(const MSG& message) {
  // While the team view is open, its keys are offered to it first.
  if (team_ && team_->PreTranslate(message)) return true;
  // Ctrl+T in the main window opens the team view.
  if (message.message != WM_KEYDOWN || message.wParam != 'T') return false;
  if (message.hwnd != window_.Handle() && !IsChild(window_.Handle(), message.hwnd)) return false;
  // GetKeyState is negative for a pressed key, so this needs Ctrl down and both Shift and Alt up.
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0) return false;
  Run(menu::Command::kTeamView);
  return true;
}

void WindowSettings::Run(menu::Command command) {
  switch (command) {
    case menu::Command::kSettings:
      if (dialog_) {
        SetActiveWindow(dialog_->Handle());
        return;
      }
      dialog_ = std::make_unique<SettingsWindow>(
          instance_, window_.Handle(), DefaultConfigPath(environment_),
          [](const std::atomic<bool>* cancel) -> std::unique_ptr<Downloads> {
            return std::make_unique<NetworkDownloads>(cancel);
          },
          [this](bool saved) { OnSettingsClosed(saved); });
      // A dialog that failed to open is dropped, so the next command tries again.
      if (!dialog_->Open(window_.Dpi())) dialog_.reset();
      return;
    case menu::Command::kTeamView:
      if (team_) {
        team_->BringToFront();
        return;
      }
      team_ = std::make_unique<TeamWindow>(instance_, window_, MainWindow::NetworkDownloadsFactory(),
                                           [this] { team_.reset(); });
      if (!team_->Open(window_.Dpi())) team_.reset();
      return;
    default:
      if (others) others(command);
      return;
  }
}

void WindowSettings::OnSettingsClosed(bool saved) {
  // Called by the dialog's window as it goes, which touches nothing of the dialog after this.
  dialog_.reset();
  if (!saved) return;
  const SiteChoice choice = settings::ChooseWindowSite(options_, environment_, startDemo_);
  // Without a site, the window keeps its current site and only the error is shown.
  if (!choice.site) {
    MessageBoxW(window_.Handle(), WideFromUtf8(choice.error).c_str(), L"Brenvik", MB_OK | MB_ICONERROR);
    return;
  }
  window_.SetSite(*choice.site);
  settings::ShowSiteNote(window_, *choice.site, true);
}

}  // namespace brenvik::win
