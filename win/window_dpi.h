// A window's DPI and its fonts at that DPI, as each window of the program keeps them. The
// manifest makes the program aware of each monitor's DPI: a window moved to a screen of
// another DPI gets WM_DPICHANGED with the new DPI and a suggested outer rectangle, and
// follows it the same way in each window (FollowDpiChange): its fonts made at the new DPI,
// its controls put in their places at it and handed their new fonts by the window, the old
// fonts deleted only once no control uses them, the window moved and sized to the rectangle
// and drawn again.
//
// Threads: the GUI thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "lookup/form_layout.h"
#include "win/fonts.h"

namespace brenvik::win {

// The DPI of `window`: GetDpiForWindow where the system has it (Windows 10 1607 on), else the
// screen's.
[[nodiscard]] UINT DpiOf(HWND window);

class WindowDpi {
 public:
  // What puts a window's controls in their places at the DPI now set, handing each its font of
  // the set now made; `before` is the DPI they had (the same at the first SetDpi).
  using Relayout = std::function<void(UINT before)>;

  [[nodiscard]] UINT Dpi() const { return dpi_; }
  // `pixels` at 96 DPI, at this DPI.
  [[nodiscard]] int Scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }
  // The font for `use` at this DPI; SetDpi must have run.
  [[nodiscard]] HFONT Font(layout::FontUse use) const { return fonts_->Get(use); }

  // Makes the fonts at `dpi` and calls `relayout` (if any); the fonts of the DPI before are
  // deleted after it.
  void SetDpi(UINT dpi, const Relayout& relayout = {});
  // WM_DPICHANGED for `window` (the new DPI in wParam, the suggested outer rectangle at
  // lParam): SetDpi to the new DPI, then the window moved and sized to the rectangle and drawn
  // again whole.
  void FollowDpiChange(HWND window, WPARAM wParam, LPARAM lParam, const Relayout& relayout);

 private:
  UINT dpi_ = 96;
  std::unique_ptr<FontSet> fonts_;
};

}  // namespace brenvik::win
