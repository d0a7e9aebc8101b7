// Data put on the clipboard, which then owns a copy of it.
//
// Threads: the GUI thread, between OpenClipboard (and EmptyClipboard) and CloseClipboard.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace brenvik::win {

// A copy of the `size` bytes at `data` put on the open clipboard as `format`; nothing when
// memory or the clipboard fails.
void PutOnClipboard(UINT format, const void* data, std::size_t size);
// `text` as CF_UNICODETEXT, its terminating zero included.
void PutOnClipboard(const std::wstring& text);

}  // namespace brenvik::win
