// The menu a right click on a window's background opens, as data: every front end renders
// these entries, in this order, with its toolkit's own menu, and hands the chosen id back to
// the code that acts on it. Adding an entry is one line here (and its handler in the windows).
// Toolkit-free and constexpr; captions are UTF-8.
#pragma once

#include <array>
#include <string_view>

#include "lookup/team_view.h"

namespace brenvik::menu {

enum class Command : int {
  kSettings = 1,  // opens the settings dialog (lookup/settings_dialog.h)
  kTeamView = 2,  // opens the team view (lookup/team_view.h)
};

struct Entry {
  Command command;
  std::string_view name;     // the entry's object name, for tests and screen readers
  std::string_view caption;  // shown; a front end may mark an access key of its own
  bool inSystemMenu;         // on Windows also in the window's system menu (Alt+Space)
};

inline constexpr std::array<Entry, 2> kContextMenu = {{
    {Command::kSettings, "设置菜单项", "设置…", true},
    {Command::kTeamView, "整队查询菜单项", team::kOpenCaption, true},
}};

// The entry of `id` (a Command's value), if the menu has one.
constexpr const Entry* FindEntry(int id) {
  for (const Entry& entry : kContextMenu)
    if (static_cast<int>(entry.command) == id) return &entry;
  return nullptr;
}

}  // namespace brenvik::menu
