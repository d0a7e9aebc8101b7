/*
 * Copies bytes into movable global memory for SetClipboardData; once that succeeds the clipboard
 * owns the memory, so it is freed here only on failure.
 */
#include "win/clipboard.h"

#include <cstring>

namespace brenvik::win {

void PutOnClipboard(UINT format, const void* data, std::size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return;
  void* to = GlobalLock(memory);
  if (!to) {
    GlobalFree(memory);
    return;
  }
  std::memcpy(to, data, size);
  GlobalUnlock(memory);
  if (!SetClipboardData(format, memory)) GlobalFree(memory);
}

void PutOnClipboard(const std::wstring& text) {
  PutOnClipboard(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

}  // namespace brenvik::win
