// The window's fonts as Qt's: the form's fonts (lookup/form_layout.h) with the installed faces
// that stand in for its two faces on Linux.
//
// The same substitutions live in app/fonts/brenvik-fonts.conf for fontconfig (the program
// uses that file as FONTCONFIG_FILE); a test reads the file and checks it names the form's
// Linux substitutes in their order, so change both together.
#pragma once

#include <span>
#include <string_view>

#include <QFont>
#include <QStringList>

#include "lookup/form_layout.h"

namespace brenvik::fonts {

// Chinese in the default GUI font comes from this face (the Latin text keeps the platform's).
inline constexpr std::string_view kChineseUiFace = "WenQuanYi Micro Hei";

// The faces above as Qt's strings.
[[nodiscard]] QString FaceName(std::string_view face);
[[nodiscard]] QStringList FaceNames(std::span<const std::string_view> faces);

// Maps the two faces to installed ones and adds the Chinese face to the default GUI font;
// once per program (needs the QApplication), harmless when repeated.
void InstallSubstitutes();

// The form's font for `use`: face, character height in pixels, weight; DefaultFont() for
// FontUse::Default.
[[nodiscard]] QFont FormFont(layout::FontUse use);
// The default GUI font, for controls inside a group box with a font of its own. Every
// attribute is set, so that nothing of the group box's font is handed down to them.
[[nodiscard]] QFont DefaultFont();

}  // namespace brenvik::fonts
