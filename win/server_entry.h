// An entry of a server list (the 26 entries of names::kServerEntries) as the windows draw it
// themselves: cyan on blue, as the form colours the list, in the closed box and in its opened
// list, the entry under the mouse the other way round.
//
// Threads: the GUI thread, inside WM_DRAWITEM.
#pragma once

#include <windows.h>

namespace brenvik::win {

// Draws the owner-drawn combo box entry of `item`, its text `indent` pixels from the left.
void DrawServerEntry(const DRAWITEMSTRUCT& item, int indent);

}  // namespace brenvik::win
