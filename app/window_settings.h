// The Qt window's settings: the context menu (lookup/context_menu.h) on a right click on the
// window's background, the settings dialog (app/settings_dialog.h) it opens, and the new site
// handed to the window once the settings are saved, the sample site started through the
// program's function when they choose it; and the team view, opened from the same menu or by
// its key (Ctrl+T).
//
// Threads: the GUI thread only.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "app/main_window.h"
#include "app/settings_dialog.h"
#include "app/team_window.h"
#include "lookup/context_menu.h"
#include "lookup/settings_dialog.h"

class QMenu;

namespace brenvik {

class WindowSettings : public QObject {
  Q_OBJECT

 public:
  // `options` are the command line's origins, which win over the file when the site is
  // chosen again; `startDemo` starts the program's sample site once and gives its origin.
  WindowSettings(MainWindow& window, OriginOptions options, settings::StartDemo startDemo,
                 Environment environment = ProcessEnvironment());

  // The menu as a right click shows it, each action named as its entry and carrying its
  // command's value as data; owned by `parent`.
  [[nodiscard]] static QMenu* MakeContextMenu(QWidget* parent);
  // What the menu entry of `command` does.
  void Run(menu::Command command);
  // What the entries other than the settings do (the window's record and history).
  std::function<void(menu::Command command)> others;
  // The settings dialog while it is open (tests).
  [[nodiscard]] SettingsDialog* Dialog() const { return dialog_; }
  // The team view while it is open (tests).
  [[nodiscard]] TeamWindow* TeamView() const { return team_; }
  // The downloads the dialog's try uses (tests may swap them).
  settings::Dialog::DownloadsFactory downloads;

 private:
  void OnSettingsClosed(bool saved);

  MainWindow& window_;
  OriginOptions options_;
  settings::StartDemo startDemo_;
  Environment environment_;
  QPointer<SettingsDialog> dialog_;
  QPointer<TeamWindow> team_;
};

}  // namespace brenvik
