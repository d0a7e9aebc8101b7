// An entry of a server list (the 26 entries of names::kServerEntries) as the windows draw it
// themselves: cyan on blue, as the form colours the list, in the closed box and in its opened
// list, the entry under the mouse the other way round.
//
// Threads: the GUI thread (DrawServerEntry inside WM_DRAWITEM).
#pragma once

#include <windows.h>

#include <optional>

namespace brenvik::win {

// Draws the owner-drawn combo box entry of `item`, its text `indent` pixels from the left.
void DrawServerEntry(const DRAWITEMSTRUCT& item, int indent);

// The height of an entry drawn with `font`: `extra` pixels taller than the font's lines.
[[nodiscard]] int ServerEntryHeight(HFONT font, int extra);

// Sizes the owner-drawn server list `list` to `font` (its font): each entry ServerEntryHeight
// tall, and the closed box as tall as an entry or, given
// `closedHeight`, that many pixels tall in all.
void FitServerList(HWND list, HFONT font, int extra, std::optional<int> closedHeight = std::nullopt);

}  // namespace brenvik::win
