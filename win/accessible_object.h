// What a window class of ours tells MSAA clients (screen readers) about one of its windows:
// the standard object the system makes for any window, with the name, role, description and
// default action the core describes (lookup/accessible_form.h) put over it. A window that
// wants it answers WM_GETOBJECT through AnswerGetObject.
//
// Threads: the GUI thread only (the object is asked for and used on the window's thread).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik::win {

struct AccessibleFacts {
  std::wstring name;
  long role = 0;              // ROLE_SYSTEM_*
  std::wstring description;   // "" for none
  std::wstring defaultAction;  // "" for none
  std::function<void()> doDefaultAction;
};

// The facts of a picture box of the form named `control`: an image named by the form, a hero
// described by its result line (`textOf` gives a control's shown text), the link icon a link
// whose default action `follow`s it.
[[nodiscard]] AccessibleFacts PictureFacts(std::string_view control,
                                           const std::function<std::wstring(std::string_view)>& textOf,
                                           std::function<void()> follow);

// The facts of the settings dialog's control named `control` (lookup/settings_dialog.h), which
// shows `shown`: its role and the name the core gives it, and for a label named apart from what
// it shows (the note), `shown` as its description.
[[nodiscard]] AccessibleFacts SettingsFacts(std::string_view control, const std::wstring& shown);

// One row of a list of ours as MSAA clients read it: a list item named by its first cell,
// the other cells as its description ("等级: 30, 战斗力: 7730"), at `place` on the screen.
struct AccessibleRow {
  std::wstring name;
  std::wstring description;
  bool selected = false;
  bool focused = false;
  RECT place{};
};

// Answers WM_GETOBJECT (wParam, lParam as the message has them) for the client area of
// `window` with an object that says `facts()`, asked at each question, about the window itself;
// everything else is the system's standard object's. 0, the system's own answer, for other
// objects or when the standard object cannot be made.
[[nodiscard]] LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam,
                                      std::function<AccessibleFacts()> facts);

// Answers WM_GETOBJECT for the client area of the list view `window` where the system's
// standard object does not read list views (Wine's oleacc gives it the generic client role and
// no rows): an object that says `facts()` about the list and has `rows()` as its children,
// list items with their cells. 0, the system's own answer, where the standard object is a list
// already (Windows, whose list-view proxy reads the rows itself), and for other objects.
[[nodiscard]] LRESULT AnswerListGetObject(HWND window, WPARAM wParam, LPARAM lParam,
                                          std::function<AccessibleFacts()> facts,
                                          std::function<std::vector<AccessibleRow>()> rows);

}  // namespace brenvik::win
