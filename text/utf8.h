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

// Whether all of `text` is well-formed UTF-8.
[[nodiscard]] bool IsUtf8(std::string_view text);

// A byte stream (a file, standard input) turned into UTF-8 as it comes, by the byte-order mark
// at its start: UTF-8's is dropped; UTF-16 little- or big-endian with its mark is converted
// (an unpaired surrogate, and an odd last byte, become U+FFFD); without a mark the bytes pass
// as they are. A mark or a character cut between two pieces is held until the next.
// Example: Utf8Stream s; s.Feed("\xFF\xFE" "a\0\n") + s.Finish() == "a\n".
class Utf8Stream {
 public:
  [[nodiscard]] std::string Feed(std::string_view bytes);
  // What is still held at the end of the stream.
  [[nodiscard]] std::string Finish();

 private:
  enum class Form { kUnknown, kBytes, kUtf16Le, kUtf16Be };
  std::string Decode16(std::string_view bytes, bool last);
  Form form_ = Form::kUnknown;
  std::string held_;        // bytes not yet decoded: the start, or half a unit
  char16_t highSurrogate_ = 0;
};

// All of `bytes` through a Utf8Stream.
[[nodiscard]] std::string ToUtf8(std::string_view bytes);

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
