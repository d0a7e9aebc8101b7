// Texts at the edge to Windows: the window's GBK Text crosses into the wide (W) API as UTF-16
// and back through the text toolkit's conversions, so the system code page never touches it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "text/text.h"

namespace brenvik::win {

// The UTF-16 of a GBK text.
[[nodiscard]] std::wstring Wide(const Text& gbk);
// The UTF-16 of UTF-8 text: the program's own literals ("编辑框1"), its messages.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view utf8);
// The GBK of UTF-16 units; characters GBK lacks become "?".
[[nodiscard]] Text GbkFromWide(std::wstring_view units);
// The UTF-8 of UTF-16 units, every character kept (what a name check needs to see).
[[nodiscard]] std::string Utf8FromWide(std::wstring_view units);
// The whole window text of `window`, as UTF-16.
[[nodiscard]] std::wstring WindowTextOf(HWND window);

}  // namespace brenvik::win
