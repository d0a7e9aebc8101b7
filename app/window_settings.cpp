/*
 * Builds the window's context menu from menu::kContextMenu and carries out its commands. Settings
 * opens one SettingsDialog at a time, the team view opens or raises one TeamWindow placed beside
 * the main window, and any other command goes to the `others` callback. When the dialog closes
 * accepted, the site is chosen again from the options, environment and startDemo and handed to the
 * window's runner.
 */
#include "app/window_settings.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>

#include "lookup/config_file.h"

namespace brenvik {

WindowSettings::WindowSettings(MainWindow& window, OriginOptions options, settings::StartDemo startDemo,
                               Environment environment)
    : QObject(&window),
      downloads([](const std::atomic<bool>* cancel) -> std::unique_ptr<Downloads> {
        // Each download set gets the dialog's cancel flag.
        return std::make_unique<NetworkDownloads>(cancel);
      }),
      window_(window),
      options_(std::move(options)),
      startDemo_(std::move(startDemo)),
      environment_(std::move(environment)) {
  // Controls that have a menu of their own (the name box) keep it; the others pass the
  // right click on to the window.
  window_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&window_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = MakeContextMenu(&window_);
    // A fresh menu is built on every right click and deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { Run(static_cast<menu::Command>(action->data().toInt())); });
    menu->popup(window_.mapToGlobal(at));
  });
  auto* openTeam = new QShortcut(QKeySequence(QString::fromUtf8(team::kOpenKey.data(), static_cast<qsizetype>(team::kOpenKey.size()))), &window_);
  connect(openTeam, &QShortcut::activated, this, [this] { Run(menu::Command::kTeamView); });
  settings::ShowSiteNote(window_, window_.Runner().CurrentSite());
}

QMenu* WindowSettings::MakeContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("右键菜单"));
  for (const menu::Entry& entry : menu::kContextMenu) {
    QAction* action = menu->addAction(QString::fromUtf8(entry.caption.data(), static_cast<qsizetype>(entry.caption.size())));
    action->setObjectName(QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    action->setData(static_cast<int>(entry.command));
  }
  return menu;
}

void WindowSettings::Run(menu::Command command) {
  switch (command) {
    case menu::Command::kSettings:
      // The QPointer becomes null once the dialog deletes itself on close, so while one is open it
      // is only brought forward.
      if (dialog_) {
        dialog_->activateWindow();
        return;
      }
      dialog_ = new SettingsDialog(DefaultConfigPath(environment_), downloads, &window_);
      dialog_->setAttribute(Qt::WA_DeleteOnClose);
      // finished fires on both accept and reject; only Accepted chooses the site again.
      connect(dialog_, &QDialog::finished, this, [this](int result) { OnSettingsClosed(result == QDialog::Accepted); });
      dialog_->open();
      return;
    case menu::Command::kTeamView:
      if (!team_) {
        team_ = new TeamWindow(window_);
        // Beside the window where the screen has room, else as far right as it does.
        QPoint at = window_.frameGeometry().topRight() + QPoint(8, 0);
        if (const QScreen* screen = window_.screen()) {
          const QRect room = screen->availableGeometry();
          // right() is the last pixel, hence the + 1. With a right edge of 1919 and a 400-pixel
          // view, x can be at most 1520, so a wanted x of 1700 becomes 1520; the view is placed
          // only when it is created.
          at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - team_->width())));
          at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - team_->height())));
        }
        team_->move(at);
      }
      team_->show();
      team_->raise();
      team_->activateWindow();
      return;
    default:
      // `others` may be unset, in which case the command does nothing.
      if (others) others(command);
      return;
  }
}

void WindowSettings::OnSettingsClosed(bool saved) {
  if (!saved) return;
  const SiteChoice choice = settings::ChooseWindowSite(options_, environment_, startDemo_);
  // Without a site, the error is shown and the runner keeps its current site.
  if (!choice.site) {
    QMessageBox::critical(&window_, QStringLiteral("Brenvik"), QString::fromStdString(choice.error));
    return;
  }
  window_.Runner().SetSite(*choice.site);
  settings::ShowSiteNote(window_, *choice.site, true);
}

}  // namespace brenvik
