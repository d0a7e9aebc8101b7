// What the program's top-level windows (the main window, the settings dialog, the team view)
// share: their window classes (the arrow cursor, the button-face background and, for a window
// that stands on its own in the taskbar, the program's icon, the DEFAULT_ICON resource, at
// both sizes), and the focus kept over a deactivation as a dialog keeps it.
//
// Threads: the GUI thread.
#pragma once

#include <windows.h>

namespace brenvik::win {

enum class ClassIcon { kNone, kProgram };

// Registers the class `name` whose windows `procedure` runs; false if it could not be.
[[nodiscard]] bool RegisterTopLevelClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, ClassIcon icon);

// At WM_ACTIVATE (its wParam): deactivated, the child of `window` with the focus goes into
// `remembered`; activated again, the focus goes back there. True when it gave the focus back
// (the message is then handled).
bool KeepFocusOverActivation(HWND window, WPARAM wParam, HWND& remembered);

}  // namespace brenvik::win
