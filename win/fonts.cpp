/*
 * Makes the window's fonts. ChooseFace asks GDI to list fonts of one face name under GB2312 to
 * find an installed face. FontSet makes one HFONT per FontUse, either from the form's face and
 * pixel size scaled to the DPI or from the system message font. Its destructor deletes them all.
 */
#include "win/fonts.h"

#include <cwchar>
#include <string>

#include "win/wide.h"

namespace brenvik::win {
namespace {

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Returning 0 stops the listing at the first match, since one is enough.
  return 0;
}

bool Installed(std::wstring_view face) {
  LOGFONTW query{};
  query.lfCharSet = GB2312_CHARSET;
  // A face that leaves no room in lfFaceName for its terminating zero counts as not installed.
  if (face.size() >= LF_FACESIZE) return false;
  face.copy(query.lfFaceName, face.size());
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &query, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

HFONT MakeFont(std::wstring_view face, int pixelHeight, int weight, UINT dpi) {
  LOGFONTW font{};
  // A negative height asks for the character height; pixels are given at 96 DPI, so 16 px at 144
  // DPI gives -24.
  font.lfHeight = -MulDiv(pixelHeight, static_cast<int>(dpi), 96);
  font.lfWeight = weight;
  font.lfCharSet = GB2312_CHARSET;
  face.substr(0, LF_FACESIZE - 1).copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

// The system's message font (the default GUI font of current Windows), at `dpi`.
HFONT MakeDefaultFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font = metrics.lfMessageFont;
    // The metrics are the primary screen's at the system DPI.
    const UINT systemDpi = [] {
      HDC screen = GetDC(nullptr);
      const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
      ReleaseDC(nullptr, screen);
      return dpi > 0 ? static_cast<UINT>(dpi) : 96u;
    }();
    // Rescales from the system DPI to `dpi`, so a height of -12 at 96 becomes -18 at 144.
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi));
  } else {
    font.lfHeight = -MulDiv(12, static_cast<int>(dpi), 96);
    std::wcscpy(font.lfFaceName, L"MS Shell Dlg 2");
  }
  font.lfCharSet = GB2312_CHARSET;
  return CreateFontIndirectW(&font);
}

}  // namespace

std::wstring ChooseFace(const layout::FontFace& face) {
  const std::wstring wanted = WideFromUtf8(face.face);
  if (Installed(wanted)) return wanted;
  for (std::string_view standIn : face.windowsSubstitutes)
    if (std::wstring wide = WideFromUtf8(standIn); Installed(wide)) return wide;
  return wanted;
}

FontSet::FontSet(UINT dpi) {
  // These are static, so the face choice is made once per process and shared by every FontSet.
  static const std::wstring kai = ChooseFace(layout::kKai);
  static const std::wstring hei = ChooseFace(layout::kHei);
  for (layout::FontUse use : {layout::FontUse::Default, layout::FontUse::Prompt, layout::FontUse::Result,
                              layout::FontUse::ServerList}) {
    const layout::FontSpec described = layout::Font(use);
    fonts_[static_cast<std::size_t>(use)] =
        described.face ? MakeFont(described.face == &layout::kKai ? kai : hei, described.pixelHeight, described.weight, dpi)
                  : MakeDefaultFont(dpi);
  }
}

FontSet::~FontSet() {
  for (HFONT font : fonts_)
    if (font) DeleteObject(font);
}

}  // namespace brenvik::win
