// The window's fonts: the form's three (layout::FontUse) and the default GUI font, each made
// with the GB2312 character set, so that a Windows of any code page, and Wine, draws Chinese
// with a Chinese face rather than with boxes. Every control gets one of them explicitly.
//
// Threads: the GUI thread only.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "lookup/form_layout.h"

namespace brenvik::win {

// The face asked for: the form's face if the system lists it for the GB2312 character set,
// else the first of its Windows stand-ins that it lists, else the form's face all the same
// (the font mapper then picks a face of the character set).
[[nodiscard]] std::wstring ChooseFace(const layout::FontFace& face);

// The four fonts at one DPI; deleted with the set.
class FontSet {
 public:
  explicit FontSet(UINT dpi);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  [[nodiscard]] HFONT Get(layout::FontUse use) const { return fonts_[static_cast<std::size_t>(use)]; }

 private:
  std::array<HFONT, 4> fonts_{};
};

}  // namespace brenvik::win
