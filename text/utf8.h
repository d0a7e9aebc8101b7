// UTF-8 read one character at a time, and text made safe to show on a terminal: nothing in it
// can move the cursor, start an escape sequence, break a line or turn the text's direction.
// Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brenvik {

// The code point of the well-formed UTF-8 sequence at `text[at]` and its length in bytes;
// nothing for a byte that begins none (overlong forms, surrogates and values past U+10FFFF
// included).
[[nodiscard]] std::optional<std::pair<char32_t, std::size_t>> NextCodePoint(std::string_view text, std::size_t at);

// Whether a terminal takes `c` as a command rather than a character: the C0 controls (tab
// included), DEL, the C1 controls, and the characters that mark or override the direction of
// text (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069).
[[nodiscard]] bool IsControlCharacter(char32_t c);

// "U+001B", "U+1F600": a code point as Unicode names it.
[[nodiscard]] std::string CodePointName(char32_t c);

// `text` with every control character but the tab (IsControlCharacter) and every byte that
// is not UTF-8 written as an escape: "\x1B" for a byte below 0x80 or one that is not UTF-8,
// "\u202E" for a character above. Everything else stays as it is.
// Example: EscapeControls("a\x1b[2J\xE2\x80\xAE") == "a\\x1B[2J\\u202E".
[[nodiscard]] std::string EscapeControls(std::string_view text);

}  // namespace brenvik
