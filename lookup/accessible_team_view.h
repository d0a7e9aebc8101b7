// What a screen reader is to meet in the team view (lookup/team_view.h), worked out from its
// description as lookup/accessible_form.h does for the main window: the view is a window of
// its own named by its title; each control's role, name, prompt and description; which take
// the focus, in the Tab order; and the table, a real table whose column headers are the
// columns' captions and whose cells read as the rows show them (Row::At(column).text of
// lookup/team_rows.h), a row that waits for its page included. The front ends give these to
// their platform's accessibility (Qt's interfaces, MSAA), and the tests that read the view
// through a real client check against them. Toolkit-free and constexpr; texts are UTF-8. Any
// thread.
#pragma once

#include <string_view>

#include "lookup/accessible_form.h"
#include "lookup/team_view.h"

namespace brenvik::access {

// The view's own window: a top-level window, named by team::kTitle.
inline constexpr Role kTeamViewRole = Role::Window;

constexpr Role RoleOf(const team::Control& control) {
  switch (control.kind) {
    case team::ControlKind::Label: return Role::Label;
    case team::ControlKind::MultiLineEdit: return Role::TextField;
    case team::ControlKind::DropDownList: return Role::ComboBox;
    case team::ControlKind::PushButton: return Role::PushButton;
    case team::ControlKind::Table: return Role::Table;
  }
  return Role::Label;
}

// The prompt that names the view's control `control` (its buddy), or "".
constexpr std::string_view TeamLabelledBy(std::string_view control) { return detail::PromptIn(team::kBuddies, control); }

// The control's accessible name: the one the description gives, else its prompt's caption,
// else its caption ("" for the notice until a query writes it).
constexpr std::string_view NameOf(const team::Control& control) {
  return detail::DescribedName(control, team::kBuddies, [](std::string_view name) { return team::FindControl(name); });
}

// Whether Tab stops at the control; team::kTabOrder gives the order.
constexpr bool TakesFocus(const team::Control& control) { return (control.flags & team::kTabStop) != 0; }

// The name a reader gives the header of `column`.
constexpr std::string_view ColumnHeaderName(team::Column column) {
  return team::kColumns[static_cast<std::size_t>(column)].caption;
}

// Every control that takes the focus has a name a reader can say, and the table is one.
constexpr bool EveryTeamControlReadable() {
  for (const team::Control& control : team::kControls) {
    if (TakesFocus(control) && NameOf(control).empty()) return false;
    if ((control.kind == team::ControlKind::Table) != (RoleOf(control) == Role::Table)) return false;
  }
  for (const team::ColumnSpec& column : team::kColumns)
    if (ColumnHeaderName(column.column).empty()) return false;
  return true;
}
static_assert(EveryTeamControlReadable(), "a reader can name every control of the team view that takes the focus");

}  // namespace brenvik::access
