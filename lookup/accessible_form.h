// What a screen reader is to meet in the window, worked out from the form (form_layout.h): each
// control's role and name, which container lists it and in what order, what describes it. The
// front ends give these to their platform's accessibility (Qt's interfaces, MSAA), and the
// tests that read the window through a real client check against them. Toolkit-free and
// constexpr; texts are UTF-8. Any thread.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "lookup/form_layout.h"
#include "lookup/settings_dialog.h"

namespace brenvik::access {

// The roles the window's controls have, named as the platforms' own roles map onto them.
enum class Role {
  Window,      // the top-level frame
  Label,       // static text
  TextField,   // a single-line edit box
  ComboBox,    // the drop-down list
  PushButton,  // the query button
  Image,       // a picture box that shows a picture
  Link,        // the picture box that opens the author's page when activated
  Grouping,    // a group box
  Dialog,      // a dialog's frame
  CheckBox,    // a check box
  Table,       // a table of rows and columns with column headers (the team view's; a report list view)
};

constexpr std::string_view RoleName(Role role) {
  switch (role) {
    case Role::Window: return "window";
    case Role::Label: return "label";
    case Role::TextField: return "text field";
    case Role::ComboBox: return "combo box";
    case Role::PushButton: return "push button";
    case Role::Image: return "image";
    case Role::Link: return "link";
    case Role::Grouping: return "grouping";
    case Role::Dialog: return "dialog";
    case Role::CheckBox: return "check box";
    case Role::Table: return "table";
  }
  return "";
}

constexpr Role RoleOf(const layout::Control& control) {
  switch (control.kind) {
    case layout::ControlKind::Label: return Role::Label;
    case layout::ControlKind::EditBox: return Role::TextField;
    case layout::ControlKind::DropDownList: return Role::ComboBox;
    case layout::ControlKind::PushButton: return Role::PushButton;
    case layout::ControlKind::GroupBox: return Role::Grouping;
    case layout::ControlKind::PictureBox: return control.flags & layout::kOpensAuthorPage ? Role::Link : Role::Image;
  }
  return Role::Label;
}

// The prompt that names `control` (its buddy), or "".
constexpr std::string_view LabelledBy(std::string_view control) {
  for (const layout::Buddy& buddy : layout::kBuddies)
    if (buddy.control == control) return buddy.label;
  return {};
}

// The fixed accessible text of a control that shows none of its own, if it has one.
constexpr std::optional<layout::AccessibleText> FixedText(std::string_view control) {
  for (const layout::AccessibleText& text : layout::kAccessibleTexts)
    if (text.control == control) return text;
  return std::nullopt;
}

// A caption as a reader says it: without the spaces that only place it ("     最近战绩查询").
constexpr std::string_view Unpadded(std::string_view caption) {
  while (caption.starts_with(' ')) caption.remove_prefix(1);
  while (caption.ends_with(' ')) caption.remove_suffix(1);
  return caption;
}

// The control's accessible name as the window starts: a picture's fixed name, a box's prompt,
// a caption without its padding. A label's name follows its caption as queries write it.
constexpr std::string_view NameOf(const layout::Control& control) {
  if (const auto fixed = FixedText(control.name)) return fixed->name;
  if (const std::string_view prompt = LabelledBy(control.name); !prompt.empty()) {
    if (const auto label = layout::FindControl(prompt)) return label->content;
  }
  if (control.kind == layout::ControlKind::EditBox || control.kind == layout::ControlKind::DropDownList) return {};
  return Unpadded(control.content);
}

// The control whose shown text is `control`'s description (a hero's result line), or "".
constexpr std::string_view DescribedBy(std::string_view control) {
  for (const layout::DescribedBy& pair : layout::kDescribedBy)
    if (pair.control == control) return pair.by;
  return {};
}

// The children a reader meets in `container` ("" for the window, else a group box's name), in
// reading order; nothing for a control that is no container.
constexpr std::span<const std::string_view> ReadingOrder(std::string_view container) {
  if (container.empty()) return layout::kWindowReadingOrder;
  if (container == layout::kInfoGroup) return layout::kInfoGroupReadingOrder;
  if (container == layout::kGamesGroup) return layout::kGamesGroupReadingOrder;
  return {};
}

// The container that lists `control` ("" for the window), or nothing for a control no reader
// meets (the hidden hero collector).
constexpr std::optional<std::string_view> ReaderParent(std::string_view control) {
  for (std::string_view container : {std::string_view(), layout::kInfoGroup, layout::kGamesGroup})
    for (std::string_view child : ReadingOrder(container))
      if (child == control) return container;
  return std::nullopt;
}

// Every visible control is read in exactly one container, the hidden one in none.
constexpr bool EveryVisibleControlReadOnce() {
  for (const layout::Control& control : layout::kControls) {
    int seen = 0;
    for (std::string_view container : {std::string_view(), layout::kInfoGroup, layout::kGamesGroup})
      for (std::string_view child : ReadingOrder(container)) seen += child == control.name;
    if (seen != ((control.flags & layout::kHidden) ? 0 : 1)) return false;
  }
  return true;
}
static_assert(EveryVisibleControlReadOnce(), "a reader meets every visible control once and the hidden one never");

// The settings dialog (settings_dialog.h): a reader meets its controls as the dialog's
// children, in the description's order, which is also their Tab order.

constexpr Role RoleOf(const settings::Control& control) {
  switch (control.kind) {
    case settings::ControlKind::Label: return Role::Label;
    case settings::ControlKind::EditBox: return Role::TextField;
    case settings::ControlKind::CheckBox: return Role::CheckBox;
    case settings::ControlKind::PushButton: return Role::PushButton;
  }
  return Role::Label;
}

namespace detail {

// The prompt among `buddies` that names `control`, or "".
constexpr std::string_view PromptIn(std::span<const layout::Buddy> buddies, std::string_view control) {
  for (const layout::Buddy& buddy : buddies)
    if (buddy.control == control) return buddy.label;
  return {};
}

// The accessible name of a control of a window described with names and captions (the
// settings dialog, the team view): the one the description gives, else the caption of its
// prompt among `buddies` (`find` finds a control by name), else its caption.
template <typename Control, typename Find>
constexpr std::string_view DescribedName(const Control& control, std::span<const layout::Buddy> buddies, Find find) {
  if (!control.accessibleName.empty()) return control.accessibleName;
  if (const std::string_view prompt = PromptIn(buddies, control.name); !prompt.empty()) {
    if (const auto label = find(prompt)) return label->caption;
  }
  return control.caption;
}

}  // namespace detail

// The prompt that names the dialog's edit box `control`, or "".
constexpr std::string_view SettingsLabelledBy(std::string_view control) {
  return detail::PromptIn(settings::kBuddies, control);
}

// The control's accessible name: the one the description gives, else its prompt's caption,
// else its caption.
constexpr std::string_view NameOf(const settings::Control& control) {
  return detail::DescribedName(control, settings::kBuddies, [](std::string_view name) { return settings::FindControl(name); });
}

// A label named apart from what it shows (the note) has its shown text as its description.
constexpr bool DescribedByItsText(const settings::Control& control) {
  return control.kind == settings::ControlKind::Label && !control.accessibleName.empty();
}

// Whether Tab stops at the control (all but the labels).
constexpr bool TakesFocus(const settings::Control& control) { return control.kind != settings::ControlKind::Label; }

// Every control of the dialog has a name a reader can say.
constexpr bool EverySettingsControlNamed() {
  for (const settings::Control& control : settings::kControls)
    if (NameOf(control).empty()) return false;
  return true;
}
static_assert(EverySettingsControlNamed(), "a reader can name every control of the settings dialog");

}  // namespace brenvik::access
