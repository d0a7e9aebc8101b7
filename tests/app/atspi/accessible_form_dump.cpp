// accessible-form-dump [FAILED-ORIGIN]: the window as the core describes it to screen readers
// (lookup/accessible_form.h), as JSON on standard output, for the test that reads the real
// window through AT-SPI: the tree of containers and controls with each one's role, name,
// fixed description, the control whose text describes it, its prompt and whether it takes the
// focus; the server entries, the author's page and the lookup's fixed messages. With
// FAILED-ORIGIN, also the red message of a query whose page was refused at that origin. Under
// "settings", the settings dialog the same way: its children, in order, and its Tab order;
// under "team", the team view (lookup/accessible_team_view.h): its window, its children in
// order, its Tab order, the key that opens it, the table's column headers and the states a
// found and a not-found row read.
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lookup/accessible_form.h"
#include "lookup/accessible_team_view.h"
#include "lookup/context_menu.h"
#include "lookup/form_layout.h"
#include "lookup/texts.h"
#include "text/codepage.h"

namespace {

using nlohmann::json;
using namespace brenvik;

std::string Str(std::string_view s) { return std::string(s); }

json Node(const layout::Control& control) {
  json node = {{"control", Str(control.name)},
               {"role", Str(access::RoleName(access::RoleOf(control)))},
               {"name", Str(access::NameOf(control))},
               {"description", ""},
               {"describedBy", Str(access::DescribedBy(control.name))},
               {"labelledBy", Str(access::LabelledBy(control.name))},
               {"focusable", (control.flags & layout::kTabStop) != 0},
               {"children", json::array()}};
  if (const auto fixed = access::FixedText(control.name)) node["description"] = Str(fixed->description);
  for (std::string_view child : access::ReadingOrder(control.name))
    if (const auto described = layout::FindControl(child)) node["children"].push_back(Node(*described));
  return node;
}

// The right click menu's entry that opens the settings dialog: its caption and place.
json SettingsEntry() {
  for (std::size_t i = 0; i < menu::kContextMenu.size(); ++i)
    if (menu::kContextMenu[i].command == menu::Command::kSettings)
      return {{"caption", Str(menu::kContextMenu[i].caption)}, {"index", i}};
  return nullptr;
}

json SettingsDialog() {
  json dialog = {{"role", Str(access::RoleName(access::Role::Dialog))},
                 {"name", Str(settings::kTitle)},
                 {"children", json::array()},
                 {"tabOrder", json::array()}};
  for (const settings::Control& control : settings::kControls) {
    dialog["children"].push_back({{"control", Str(control.name)},
                                  {"role", Str(access::RoleName(access::RoleOf(control)))},
                                  {"name", Str(access::NameOf(control))},
                                  {"labelledBy", Str(access::SettingsLabelledBy(control.name))},
                                  {"describedByItsText", access::DescribedByItsText(control)},
                                  {"focusable", access::TakesFocus(control)}});
    if (access::TakesFocus(control)) dialog["tabOrder"].push_back(Str(control.name));
  }
  return dialog;
}

json TeamView() {
  json view = {{"role", Str(access::RoleName(access::kTeamViewRole))},
               {"name", Str(team::kTitle)},
               {"openKey", Str(team::kOpenKey)},
               {"children", json::array()},
               {"tabOrder", json::array()},
               {"columns", json::array()},
               {"columnIndex",
                {{"name", static_cast<int>(team::Column::kName)},
                 {"level", static_cast<int>(team::Column::kLevel)},
                 {"combatPower", static_cast<int>(team::Column::kCombatPower)},
                 {"state", static_cast<int>(team::Column::kState)}}},
               {"states",
                {{"found", Str(team::Look(team::RowState::kFound).text)},
                 {"notFound", Str(team::Look(team::RowState::kNotFound).text)}}}};
  for (const team::Control& control : team::kControls) {
    view["children"].push_back({{"control", Str(control.name)},
                                {"role", Str(access::RoleName(access::RoleOf(control)))},
                                {"name", Str(access::NameOf(control))},
                                {"description", Str(control.accessibleDescription)},
                                {"labelledBy", Str(access::TeamLabelledBy(control.name))},
                                {"focusable", access::TakesFocus(control)}});
  }
  for (std::string_view name : team::kTabOrder) view["tabOrder"].push_back(Str(name));
  for (const team::ColumnSpec& column : team::kColumns) view["columns"].push_back(Str(access::ColumnHeaderName(column.column)));
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  json window = {{"control", ""},         {"role", Str(access::RoleName(access::Role::Window))},
                 {"name", Str(layout::kTitle)}, {"description", ""},
                 {"describedBy", ""},     {"labelledBy", ""},
                 {"focusable", false},    {"children", json::array()}};
  for (std::string_view child : access::ReadingOrder(""))
    if (const auto described = layout::FindControl(child)) window["children"].push_back(Node(*described));

  json entries = json::array();
  for (std::string_view entry : names::kServerEntries) entries.push_back(Str(entry));
  const LookupMessages& messages = Messages();
  json out = {{"tree", window},
              {"serverEntries", entries},
              {"authorPage", Str(layout::kAuthorPage)},
              {"messages",
               {{"notFound", AnsiToUtf8(messages.notFound)},
                {"failed", AnsiToUtf8(messages.failed)},
                {"found", AnsiToUtf8(messages.found)},
                {"stillWaiting", AnsiToUtf8(messages.stillWaiting)}}},
              {"settingsEntry", SettingsEntry()},
              {"settings", SettingsDialog()},
              {"team", TeamView()}};
  if (argc > 1) {
    FetchResult refused;
    refused.failure = FetchFailure::kConnectionRefused;
    out["messages"]["refused"] = AnsiToUtf8(FailureMessage(refused, Utf8ToAnsi(argv[1]), false));
  }
  std::puts(out.dump(2).c_str());
  return 0;
}
