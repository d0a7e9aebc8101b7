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
  kSettings = 1,     // opens the settings dialog (lookup/settings_dialog.h)
  kTeamView = 2,     // opens the team view (lookup/team_view.h)
  kCopyRecord = 3,   // the record on the clipboard: its line (lookup/record_line.h) and the window's picture
  kSavePicture = 4,  // asks for a file and saves the window's picture there as PNG
  kClearHistory = 5, // forgets every name looked up (lookup/history.h)
};

struct Entry {
  Command command;
  std::string_view name;     // the entry's object name, for tests and screen readers
  std::string_view caption;  // shown; a front end may mark an access key of its own
  bool inSystemMenu;         // on Windows also in the window's system menu (Alt+Space)
};

inline constexpr std::array<Entry, 5> kContextMenu = {{
    {Command::kCopyRecord, "复制战绩菜单项", "复制战绩", false},
    {Command::kSavePicture, "保存图片菜单项", "保存战绩图片…", false},
    {Command::kClearHistory, "清除记录菜单项", "清除查询记录", false},
    {Command::kTeamView, "整队查询菜单项", team::kOpenCaption, true},
    {Command::kSettings, "设置菜单项", "设置…", true},
}};

// The entry of `id` (a Command's value), if the menu has one.
constexpr const Entry* FindEntry(int id) {
  for (const Entry& entry : kContextMenu)
    if (static_cast<int>(entry.command) == id) return &entry;
  return nullptr;
}

}  // namespace brenvik::menu
