#include "win/window_dpi.h"

namespace brenvik::win {

UINT DpiOf(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpi) {
    if (const UINT dpi = getDpi(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

void WindowDpi::SetDpi(UINT dpi, const Relayout& relayout) {
  const UINT before = fonts_ ? dpi_ : dpi;
  // The controls still hold the old fonts until relayout hands them the new ones.
  std::unique_ptr<FontSet> old = std::move(fonts_);
  dpi_ = dpi;
  fonts_ = std::make_unique<FontSet>(dpi_);
  if (relayout) relayout(before);
}

void WindowDpi::FollowDpiChange(HWND window, WPARAM wParam, LPARAM lParam, const Relayout& relayout) {
  const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
  SetDpi(HIWORD(wParam), relayout);
  SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // All of it drawn again: moving the controls copies what they showed at the old scale, and
  // a copy left where no control paints over it would stay.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

}  // namespace brenvik::win
