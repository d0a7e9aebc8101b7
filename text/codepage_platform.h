// The platform's code-page conversions under the text toolkit: ICU's converters on Linux
// (codepage_icu.cpp), Windows' own MultiByteToWideChar and WideCharToMultiByte on Windows
// (codepage_win.cpp). codepage.cpp builds every public conversion, with its buffer sizes, on
// these five; both sides give the same results for what the tests pin. Any thread may call
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brenvik::codepage {

// The UTF-16 units of GBK (code page 936) bytes; no terminator.
[[nodiscard]] std::u16string DecodeGbk(std::string_view bytes);
// The UTF-16 units of UTF-8 bytes, each ill-formed sequence one U+FFFD; how many were
// replaced goes to `*substitutions` when given.
[[nodiscard]] std::u16string DecodeUtf8(std::string_view bytes, std::int32_t* substitutions = nullptr);
// GBK of the units as they stand: one "?" for each character GBK lacks (invisible ones and
// characters outside the BMP included) and for each unpaired surrogate; no best fit.
[[nodiscard]] std::string EncodeGbk(std::u16string_view units);
// UTF-8 of the units; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string EncodeUtf8(std::u16string_view units);
// A base character followed by combining marks composed into the precomposed character where
// one exists (e, U+0301 -> é), one mark after the other; nothing else changes. Unlike NFC,
// canonical singletons (U+F92C, U+2126), characters excluded from composition (U+0958) and
// marks that decompose (U+0344) stay as they are, and marks are never reordered. Hangul
// jamo are letters, not marks, and stay apart.
[[nodiscard]] std::u16string ComposeMarks(std::u16string_view units);
// The UTF-16 units of bytes in the system's ANSI code page (Windows' CP_ACP: GBK on a Chinese
// system); nothing on a platform that has none (Linux, where text is UTF-8).
[[nodiscard]] std::optional<std::u16string> DecodeSystemAnsi(std::string_view bytes);

}  // namespace brenvik::codepage
