// The Windows window's settings: the context menu (lookup/context_menu.h) on a right click on
// the window's background, its entries that ask for it also in the system menu, the settings
// dialog (win/settings_window.h) they open, and the new site handed to the window once the
// settings are saved, the sample site started here when they choose it; and the team view
// (win/team_window.h), opened from the same menus or by Ctrl+T, one at a time.
//
// Threads: the GUI thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lookup/context_menu.h"
#include "lookup/site.h"
#include "win/main_window.h"
#include "win/settings_window.h"
#include "win/team_window.h"

namespace brenvik::win {

class WindowSettings {
 public:
  // The command ids of the menus' entries: the menu command's value in the high bits, since
  // the system menu keeps the low four bits of its commands for itself.
  static constexpr UINT MenuId(menu::Command command) { return 0x1000u + 16u * static_cast<UINT>(command); }
  // Starts the program's sample site, once, and gives its origin ("demo = yes"; nothing when
  // it cannot start).
  using StartDemo = std::function<std::optional<std::string>()>;

  // `options` are the command line's origins, which win over the file when the site is
  // chosen again.
  WindowSettings(MainWindow& window, HINSTANCE instance, OriginOptions options, StartDemo startDemo,
                 Environment environment = ProcessEnvironment());
  ~WindowSettings();
  WindowSettings(const WindowSettings&) = delete;
  WindowSettings& operator=(const WindowSettings&) = delete;

  // After the window is created: the system menu's entries, the window's messages and keys
  // (Ctrl+T, and the team view's keys while it is open), and the note on the window's site.
  void Install();
  // What the menu entry of `command` does.
  void Run(menu::Command command);
  // What the entries other than the settings do (the window's record and history).
  std::function<void(menu::Command command)> others;
  // The settings dialog while it is open (tests).
  [[nodiscard]] SettingsWindow* Dialog() const { return dialog_.get(); }
  // The team view while it is open (tests).
  [[nodiscard]] TeamWindow* TeamView() const { return team_.get(); }
  // The context menu as shown at a right click; the caller destroys it.
  [[nodiscard]] static HMENU MakeContextMenu();

 private:
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool OnKey(const MSG& message);
  void OnSettingsClosed(bool saved);

  MainWindow& window_;
  HINSTANCE instance_;
  OriginOptions options_;
  StartDemo startDemo_;
  Environment environment_;
  std::unique_ptr<SettingsWindow> dialog_;
  std::unique_ptr<TeamWindow> team_;
  std::function<bool(const MSG&)> keysBefore_;
};

}  // namespace brenvik::win
