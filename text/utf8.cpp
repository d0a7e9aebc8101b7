/*
 * Decodes and checks UTF-8 one code point at a time, escapes terminal control characters, and
 * converts a byte stream to UTF-8 according to its byte-order mark. NextCodePoint is the one
 * decoder beneath IsUtf8 and EscapeControls. Utf8Stream keeps the detected form, the undecoded
 * bytes and a pending high surrogate between Feed calls. Finish must follow the last Feed to flush
 * them, as ToUtf8 does for a single buffer.
 */
#include "text/utf8.h"

#include <cstdio>
#include <string>
#include <utility>

namespace brenvik {

// Requires at < text.size(), because the lead byte is read before any bounds check. A lead byte of
// 0x80-0xBF or 0xF8 and above reaches the final else and yields nothing.
std::optional<std::pair<char32_t, std::size_t>> NextCodePoint(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return std::make_pair(char32_t{lead}, std::size_t{1});
  std::size_t length = 0;
  char32_t least = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, least = 0x80, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // Since at < size, this subtraction cannot wrap. A sequence cut short by the end of text yields
  // nothing.
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // least is the smallest value that needs this length, so overlong forms fail: C0 80 decodes to
  // 0, which is below 0x80.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return std::make_pair(cp, length);
}

bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto next = NextCodePoint(text, at);
    char escaped[16];
    // An undecodable byte is escaped alone and the scan advances by one byte, so a later lead byte
    // starts decoding again.
    if (!next) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at]));
      out += escaped;
      ++at;
      continue;
    }
    const auto [c, length] = *next;
    if (c != '\t' && IsControlCharacter(c)) {
      std::snprintf(escaped, sizeof escaped, c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto next = NextCodePoint(text, at);
    if (!next) return false;
    at += next->second;
  }
  return true;
}

namespace {

// Decode16 passes only non-surrogate values here, because a lone surrogate is replaced by U+FFFD
// first.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string Utf8Stream::Decode16(std::string_view bytes, bool last) {
  std::string out;
  // held_ may carry an odd byte from the previous piece, and prepending it keeps the units
  // aligned.
  std::string data = held_ + std::string(bytes);
  held_.clear();
  std::size_t at = 0;
  for (; at + 2 <= data.size(); at += 2) {
    const auto b0 = static_cast<unsigned char>(data[at]);
    const auto b1 = static_cast<unsigned char>(data[at + 1]);
    const auto unit = static_cast<char16_t>(form_ == Form::kUtf16Le ? (b1 << 8 | b0) : (b0 << 8 | b1));
    // Example of a pair: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, even when
    // the two units arrive in separate calls.
    if (highSurrogate_ != 0) {
      const char16_t high = std::exchange(highSurrogate_, 0);
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      // An unpaired high surrogate becomes U+FFFD, and then the current unit is still decoded on
      // its own.
      AppendUtf8(out, kReplacement);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      highSurrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  held_ = data.substr(at);
  if (last) {
    // A dangling high surrogate, an odd byte, or both together yield a single U+FFFD.
    if (highSurrogate_ != 0 || !held_.empty()) AppendUtf8(out, kReplacement);
    highSurrogate_ = 0;
    held_.clear();
  }
  return out;
}

std::string Utf8Stream::Feed(std::string_view bytes) {
  if (form_ == Form::kUnknown) {
    held_.append(bytes);
    static constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    static constexpr std::string_view kLittleMark = "\xFF\xFE";
    static constexpr std::string_view kBigMark = "\xFE\xFF";
    // Pieces build up in held_ until the form is known, so a mark split across pieces is still
    // recognised.
    const std::string_view start = held_;
    const auto cutMark = [&](std::string_view mark) {
      return start.size() < mark.size() && mark.substr(0, start.size()) == start;
    };
    if (start.substr(0, 2) == kLittleMark) {
      form_ = Form::kUtf16Le;
    } else if (start.substr(0, 2) == kBigMark) {
      form_ = Form::kUtf16Be;
    } else if (cutMark(kUtf8Mark) || cutMark(kLittleMark) || cutMark(kBigMark)) {
      return {};  // perhaps a mark: wait for the rest of it
    } else {
      form_ = Form::kBytes;
      // A full UTF-8 mark is dropped. Any other start passes through unchecked, including EF BB
      // followed by a different byte.
      std::string out = start.substr(0, kUtf8Mark.size()) == kUtf8Mark ? held_.substr(kUtf8Mark.size()) : held_;
      held_.clear();
      return out;
    }
    // held_ must be emptied first, because Decode16 prepends it and would otherwise decode the
    // mark again.
    const std::string rest = held_.substr(2);
    held_.clear();
    return Decode16(rest, false);
  }
  if (form_ == Form::kBytes) return std::string(bytes);
  return Decode16(bytes, false);
}

std::string Utf8Stream::Finish() {
  // A stream that ends inside a possible mark returns those bytes unchanged.
  if (form_ == Form::kUnknown || form_ == Form::kBytes) return std::exchange(held_, {});
  return Decode16({}, true);
}

std::string ToUtf8(std::string_view bytes) {
  Utf8Stream stream;
  std::string out = stream.Feed(bytes);
  return out + stream.Finish();
}

}  // namespace brenvik
