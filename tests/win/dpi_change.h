// A window of the program moved to a screen of another DPI, as the Windows tests check it:
// WM_DPICHANGED sent with the rectangle the system would suggest, the controls' places and the
// fonts they draw with compared with what they were.
#pragma once

#include <windows.h>

#include <vector>

#include <gtest/gtest.h>

namespace brenvik::win::testing {

// The control's place in its parent's client area.
inline RECT PlaceOf(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Sends `window` WM_DPICHANGED for `dpi` with the outer rectangle scaled from the window's DPI
// `from` to `dpi` about its top-left corner, as the system suggests it; that rectangle.
inline RECT SendDpiChange(HWND window, UINT from, UINT dpi) {
  RECT outer{};
  GetWindowRect(window, &outer);
  const int scale = static_cast<int>(dpi), base = static_cast<int>(from);
  RECT suggested{outer.left, outer.top, outer.left + MulDiv(outer.right - outer.left, scale, base),
                 outer.top + MulDiv(outer.bottom - outer.top, scale, base)};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  return suggested;
}

// `window` moved and sized to exactly `suggested` (SendDpiChange's).
inline void ExpectAtSuggested(HWND window, const RECT& suggested) {
  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.left, suggested.left);
  EXPECT_EQ(outer.top, suggested.top);
  EXPECT_EQ(outer.right, suggested.right);
  EXPECT_EQ(outer.bottom, suggested.bottom);
}

// The font each of `controls` draws with (WM_GETFONT), with its description.
struct FontInUse {
  HWND control;
  HFONT font;
  LOGFONTW described;
};
inline std::vector<FontInUse> FontsOf(const std::vector<HWND>& controls) {
  std::vector<FontInUse> fonts;
  for (HWND control : controls) {
    FontInUse font{control, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), {}};
    EXPECT_TRUE(font.font && GetObjectW(font.font, sizeof font.described, &font.described)) << control;
    fonts.push_back(font);
  }
  return fonts;
}

// Each control of `before` draws with a new font, the same but for its height scaled from
// `from` to `to` DPI, and each font of `before` is deleted.
inline void ExpectFontsScaled(const std::vector<FontInUse>& before, UINT from, UINT to) {
  for (const FontInUse& old : before) {
    SCOPED_TRACE(::testing::Message() << "control " << old.control);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(old.control, WM_GETFONT, 0, 0));
    EXPECT_NE(font, old.font);
    LOGFONTW now{};
    ASSERT_TRUE(font && GetObjectW(font, sizeof now, &now));
    EXPECT_EQ(now.lfHeight, MulDiv(old.described.lfHeight, static_cast<int>(to), static_cast<int>(from)));
    EXPECT_EQ(now.lfWeight, old.described.lfWeight);
    EXPECT_EQ(now.lfCharSet, old.described.lfCharSet);
    EXPECT_EQ(std::wstring(now.lfFaceName), std::wstring(old.described.lfFaceName));
    EXPECT_EQ(GetObjectType(old.font), 0u) << "the font of the DPI before is left undeleted";
  }
}

}  // namespace brenvik::win::testing
