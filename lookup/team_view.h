// The team view as data: a second window of the program that looks up a whole lobby at once.
// Its title and size, its controls in creation order with their captions, accessible names
// and the Tab order, the keys it answers, the table's columns and the texts and colours of a
// row's states. Each front end builds the view by reading these tables (as it builds the main
// window from lookup/form_layout.h); the rows themselves are made in lookup/team_rows.h.
// Toolkit-free and constexpr (any thread); texts are UTF-8, colours 0x00BBGGRR as in
// form_layout.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lookup/form_layout.h"

namespace brenvik::team {

inline constexpr std::string_view kTitle = "整队查询";
// The size of the client area it opens with; it may be made larger, not smaller. Controls
// marked kGrowsWide / kGrowsTall take what the window grows by.
inline constexpr int kClientWidth = 980;
inline constexpr int kClientHeight = 460;

// How the main window opens it: this key, an entry of its context menu (right click on its
// background) and, on Windows, an entry of its system menu, all with this caption.
inline constexpr std::string_view kOpenCaption = "整队查询…";
inline constexpr std::string_view kOpenKey = "Ctrl+T";

// The control names (as the tests find them).
inline constexpr std::string_view kNamesPrompt = "整队标签1";
inline constexpr std::string_view kNamesBox = "整队编辑框";
inline constexpr std::string_view kServerPrompt = "整队标签2";
inline constexpr std::string_view kServerList = "整队组合框";
inline constexpr std::string_view kQueryButton = "整队按钮";
inline constexpr std::string_view kHint = "整队标签3";
inline constexpr std::string_view kNotice = "整队标签4";
inline constexpr std::string_view kTable = "整队表格";

enum class ControlKind {
  Label,
  MultiLineEdit,  // Enter makes a new line; a paste keeps the pasted lines
  DropDownList,   // the 26 entries of names::kServerEntries, preset to the main window's selection
  PushButton,
  Table,          // a real table (list-view) control: one row per player, the columns below
};

enum ControlFlag : unsigned {
  kNone = 0,
  kTabStop = 1u << 0,
  kWordWrap = 1u << 1,
  kGrowsWide = 1u << 2,  // its width follows the window's
  kGrowsTall = 1u << 3,  // its height follows the window's
};

struct Control {
  std::string_view name;
  ControlKind kind;
  layout::Rect place;  // in the client area, at the size it opens with
  std::string_view caption;  // a label's or button's caption; "" for the others
  layout::FontUse font;
  std::uint32_t textColour;
  std::uint32_t background;   // layout::kButtonFace: the system's
  std::string_view accessibleName;         // "" where a buddy label or the caption names it
  std::string_view accessibleDescription;  // "" for none
  unsigned flags;
};

// In creation order.
inline constexpr std::array<Control, 8> kControls = {{
    {kNamesPrompt, ControlKind::Label, {8, 8, 420, 20}, "召唤师名单（每行一个，或用逗号、顿号、分号隔开）：",
     layout::FontUse::Default, layout::kRed, layout::kButtonFace, "", "", kNone},
    {kNamesBox, ControlKind::MultiLineEdit, {8, 30, 420, 112}, "", layout::FontUse::Default, layout::kBlack,
     layout::kWhite, "召唤师名单", "每行一个名字，或用逗号、顿号、分号隔开；最多查询 10 个。Ctrl+Enter 查询", kTabStop},
    {kServerPrompt, ControlKind::Label, {440, 30, 72, 24}, "所在大区：", layout::FontUse::Prompt, layout::kBlue,
     layout::kButtonFace, "", "", kNone},
    {kServerList, ControlKind::DropDownList, {516, 32, 160, 20}, "", layout::FontUse::ServerList, layout::kCyan,
     layout::kBlue, "所在大区", "", kTabStop},
    {kQueryButton, ControlKind::PushButton, {688, 28, 64, 26}, "查询", layout::FontUse::Prompt, layout::kBlack,
     layout::kButtonFace, "查询", "查询名单上的全部召唤师（Ctrl+Enter）", kTabStop},
    {kHint, ControlKind::Label, {440, 64, 532, 36},
     "可以直接粘贴房间或聊天记录：行首的时间和行尾的“加入了队伍聊天”等提示会自动去掉，重复的名字只查一次。",
     layout::FontUse::Default, layout::kBlack, layout::kButtonFace, "", "", kWordWrap},
    {kNotice, ControlKind::Label, {440, 108, 532, 20}, "", layout::FontUse::Default, layout::kRed,
     layout::kButtonFace, "", "", kNone},
    {kTable, ControlKind::Table, {8, 150, 964, 302}, "", layout::FontUse::Default, layout::kBlack, layout::kWhite,
     "整队战绩", "每行一名召唤师。Enter 或双击：在主窗口中查询；Ctrl+C：复制选中的行；F5：重新查询失败的行",
     kTabStop | kGrowsWide | kGrowsTall},
}};

// Tab moves through these, after the last to the first again.
inline constexpr std::array<std::string_view, 4> kTabOrder = {kNamesBox, kServerList, kQueryButton, kTable};

// A prompt that names the control after it, for screen readers.
inline constexpr std::array<layout::Buddy, 2> kBuddies = {{{kNamesPrompt, kNamesBox}, {kServerPrompt, kServerList}}};

// What the view does, and the keys and mouse actions that do it.
enum class Action {
  kQuery,         // looks up the names of the names box (replacing a query under way)
  kLookUpInMain,  // the selected row's name and the view's server into the main window, its query started
  kCopyRows,      // the selected rows as tab-separated text to the clipboard (TeamTable::Copy)
  kRetryRow,      // the selected rows that failed, looked up again (TeamTable::Retry)
};
enum class Pointer {
  kNone,
  kClick,
  kDoubleClickRow,
  kContextMenu,  // an entry of the control's context menu, captioned kRetryCaption
};
struct Binding {
  Action action;
  std::string_view control;  // where it is taken
  std::string_view key;      // "" for none
  Pointer pointer;
};
inline constexpr std::array<Binding, 5> kBindings = {{
    {Action::kQuery, kNamesBox, "Ctrl+Enter", Pointer::kNone},
    {Action::kQuery, kQueryButton, "", Pointer::kClick},
    {Action::kLookUpInMain, kTable, "Enter", Pointer::kDoubleClickRow},
    {Action::kCopyRows, kTable, "Ctrl+C", Pointer::kNone},
    {Action::kRetryRow, kTable, "F5", Pointer::kContextMenu},
}};
inline constexpr std::string_view kRetryCaption = "重新查询";

// The table's columns, in order.
enum class Column : std::size_t {
  kName,
  kLevel,
  kCombatPower,
  kPowerTitle,
  kGames1,  // the games and the win rate of the three modes, as the main window's statistics
  kWinRate1,
  kGames2,
  kWinRate2,
  kGames3,
  kWinRate3,
  kRecent,  // the last five results as 胜/负 marks, newest first, each in its colour
  kHeroes,  // the most-played heroes
  kState,
};
inline constexpr std::size_t kColumnCount = 13;

enum class Align { kLeft, kRight, kCentre };
enum class SortAs {
  kText,    // by the text's GBK bytes (Chinese by pinyin, as GBK orders its common characters)
  kNumber,  // by value: "8" before "30"
};
struct ColumnSpec {
  Column column;
  std::string_view caption;
  int width;  // pixels at the size the view opens with
  Align align;
  SortAs sortAs;
};
inline constexpr std::array<ColumnSpec, kColumnCount> kColumns = {{
    {Column::kName, "召唤师", 120, Align::kLeft, SortAs::kText},
    {Column::kLevel, "等级", 40, Align::kRight, SortAs::kNumber},
    {Column::kCombatPower, "战斗力", 56, Align::kRight, SortAs::kNumber},
    {Column::kPowerTitle, "称号", 70, Align::kLeft, SortAs::kText},
    {Column::kGames1, "匹配场次", 56, Align::kRight, SortAs::kNumber},
    {Column::kWinRate1, "匹配胜率", 56, Align::kRight, SortAs::kNumber},
    {Column::kGames2, "排位场次", 56, Align::kRight, SortAs::kNumber},
    {Column::kWinRate2, "排位胜率", 56, Align::kRight, SortAs::kNumber},
    {Column::kGames3, "乱斗场次", 56, Align::kRight, SortAs::kNumber},
    {Column::kWinRate3, "乱斗胜率", 56, Align::kRight, SortAs::kNumber},
    {Column::kRecent, "近五场", 76, Align::kCentre, SortAs::kNumber},  // by the number of wins
    {Column::kHeroes, "常用英雄", 120, Align::kLeft, SortAs::kText},
    {Column::kState, "状态", 120, Align::kLeft, SortAs::kText},
}};
static_assert([] {
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (static_cast<std::size_t>(kColumns[i].column) != i) return false;
  }
  return true;
}(), "the columns are listed in their order");

// The last five results: a win's and a loss's mark and colour; a result word the view does
// not know gets kOtherMark in black.
inline constexpr std::string_view kWinMark = "胜";
inline constexpr std::string_view kLossMark = "负";
inline constexpr std::string_view kOtherMark = "·";
inline constexpr std::uint32_t kWinColour = layout::Rgb(0, 128, 0);
inline constexpr std::uint32_t kLossColour = layout::kRed;

// A row's state, its text (a failure's and a refused name's followed by the reason) and colour.
enum class RowState {
  kQuerying,     // its page is being downloaded
  kFound,
  kNotFound,     // the page says the player does not exist
  kFailed,       // the page could not be had (no answer, an HTTP error, a cut page, timed out): may be retried
  kNameRefused,  // the name did not pass the name checks; nothing was sent
};
struct StateLook {
  RowState state;
  std::string_view text;
  std::uint32_t colour;
};
inline constexpr std::array<StateLook, 5> kStates = {{
    {RowState::kQuerying, "查询中…", layout::kBlack},
    {RowState::kFound, "已查到", kWinColour},
    {RowState::kNotFound, "查无此人", layout::kRed},
    {RowState::kFailed, "查询失败：", layout::kRed},
    {RowState::kNameRefused, "无法查询：", layout::kRed},
}};
constexpr const StateLook& Look(RowState state) {
  for (const StateLook& look : kStates)
    if (look.state == state) return look;
  return kStates[0];
}

// The notice when the text held more names than one query looks up, made of these pieces
// around the two numbers: "另有 1 个名字未查询（每次最多查询 10 个）" (TeamTable::Notice).
inline constexpr std::array<std::string_view, 3> kNoticePieces = {"另有 ", " 个名字未查询（每次最多查询 ", " 个）"};

// The control named `name`, if the view has one.
constexpr std::optional<Control> FindControl(std::string_view name) {
  for (const Control& control : kControls)
    if (control.name == name) return control;
  return std::nullopt;
}

namespace detail {

constexpr bool TabOrderIsTheTabStops() {
  std::size_t stops = 0;
  for (const Control& control : kControls) stops += (control.flags & kTabStop) != 0;
  for (std::string_view name : kTabOrder) {
    const std::optional<Control> control = FindControl(name);
    if (!control || (control->flags & kTabStop) == 0) return false;
  }
  return stops == kTabOrder.size();
}

constexpr bool EveryControlFits() {
  for (const Control& c : kControls) {
    if (c.place.left < 0 || c.place.top < 0 || c.place.left + c.place.width > kClientWidth ||
        c.place.top + c.place.height > kClientHeight) {
      return false;
    }
  }
  return true;
}

// The columns fit the table beside a vertical scroll bar and the frame (21 pixels at most).
constexpr bool ColumnsFitTheTable() {
  int width = 0;
  for (const ColumnSpec& column : kColumns) width += column.width;
  return width + 21 <= FindControl(kTable)->place.width;
}

constexpr bool BindingsNameControls() {
  for (const Binding& binding : kBindings) {
    if (!FindControl(binding.control)) return false;
  }
  for (const layout::Buddy& buddy : kBuddies) {
    if (!FindControl(buddy.label) || !FindControl(buddy.control)) return false;
  }
  return true;
}

}  // namespace detail

static_assert(detail::TabOrderIsTheTabStops(), "Tab goes through every control that takes the focus, and only those");
static_assert(detail::EveryControlFits(), "every control lies inside the client area the view opens with");
static_assert(detail::ColumnsFitTheTable(), "the columns fit the table without a horizontal scroll bar");
static_assert(detail::BindingsNameControls(), "keys and buddies name controls of the view");

}  // namespace brenvik::team
