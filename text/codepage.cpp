#include "text/codepage.h"

#include <algorithm>
#include <cstring>

#include "text/codepage_detail.h"
#include "text/codepage_platform.h"
#include "text/gbk_bytes.h"
#include "text/utf8.h"

namespace brenvik {
namespace {


std::u16string Decode(std::string_view bytes, int codePage, int32_t* substitutions = nullptr) {
  if (codePage == kCodePageUtf8) return codepage::DecodeUtf8(bytes, substitutions);
  if (substitutions != nullptr) *substitutions = 0;
  return codepage::DecodeGbk(bytes);
}

std::string Encode(std::u16string_view units, int codePage) {
  return codePage == kCodePageUtf8 ? codepage::EncodeUtf8(units) : codepage::EncodeGbk(units);
}

// The bytes before the first zero byte, without a copy when there is none.
std::string CutAtZeroByte(std::string bytes) {
  const auto zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

std::u16string_view UpToZeroUnit(std::u16string_view units) {
  const auto zero = units.find(u'\0');
  return zero == std::u16string_view::npos ? units : units.substr(0, zero);
}

std::string_view UpToZeroByte(std::string_view bytes) {
  const auto zero = bytes.find('\0');
  return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

std::u16string UnitsOf(const Bytes& data) {
  std::u16string units(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return units;
}

Bytes BytesOf(std::u16string_view units, std::size_t totalUnits) {
  Bytes out(totalUnits * 2, 0);
  const std::size_t n = std::min(units.size(), totalUnits);
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  return out;
}

// The units the text needs read as GBK, the terminator included; 0 for the empty text.
// Counted the way the windows-936 converter reads: a lead byte 81-FE takes a following trail
// byte (40-7E, 80-FE) into one character, every other byte is a character of its own.
std::size_t GbkUnitsWithTerminator(std::string_view text) {
  if (text.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t units = 0;
  for (std::size_t i = 0; i < n; ++units) {
    const unsigned char b = p[i];
    if (gbk::IsLeadByte(b) && i + 1 < n) {
      const unsigned char t = p[i + 1];
      i += gbk::IsTrailByte(t) ? 2 : 1;
    } else {
      i += 1;
    }
  }
  return units + 1;
}

}  // namespace

namespace detail {

std::u16string GbkToU16(std::string_view gbk) { return Decode(gbk, kCodePageGbk); }

Text U16ToGbk(std::u16string_view units) { return CutAtZeroByte(Encode(codepage::ComposeMarks(UpToZeroUnit(units)), kCodePageGbk)); }

Text U16ToGbkAsIs(std::u16string_view units) { return CutAtZeroByte(Encode(UpToZeroUnit(units), kCodePageGbk)); }


namespace {

// The UTF-16 units of one code point.
std::u16string_view UnitsOfCodePoint(char32_t cp, char16_t (&units)[2]) {
  if (cp < 0x10000) {
    units[0] = static_cast<char16_t>(cp);
    return {units, 1};
  }
  units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  return {units, 2};
}

}  // namespace

GbkCodes& GbkCodes::ForThread() {
  thread_local GbkCodes codes;
  return codes;
}

std::uint16_t GbkCodes::Learn(char32_t cp) {
  char16_t buffer[2];
  const std::string bytes = Encode(UnitsOfCodePoint(cp, buffer), kCodePageGbk);
  const auto b = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i])); };
  std::uint16_t code = kNotKept;
  if (bytes.empty()) {
    code = kNothing;
  } else if (bytes.size() == 1 && b(0) != 0) {
    code = b(0);
  } else if (bytes.size() == 2 && gbk::IsLeadByte(b(0))) {
    code = static_cast<std::uint16_t>(b(0) << 8 | b(1));
  }
  const std::size_t plane = cp >> 16;
  if (plane >= planes_.size()) return kNotKept;
  if (!planes_[plane]) planes_[plane] = std::make_unique<Plane>();
  (*planes_[plane])[cp & 0xFFFF] = code;
  return code;
}

Text GbkCodes::Converted(char32_t cp) const {
  char16_t buffer[2];
  return Encode(UnitsOfCodePoint(cp, buffer), kCodePageGbk);
}

}  // namespace detail

Bytes MultiByteToUtf16(const Text& text, int codePage) {
  const std::size_t n = GbkUnitsWithTerminator(text);
  if (n == 0) return {};
  std::u16string units = Decode(text, codePage);
  units.push_back(u'\0');
  return BytesOf(units, n);  // cut at the buffer's end when the reading needs more units
}

Text Utf16ToMultiByte(const Bytes& data, int codePage) {
  if (data.empty()) return {};
  const std::u16string all = UnitsOf(data);
  const std::u16string_view units = UpToZeroUnit(all);
  const std::size_t m = Encode(units, kCodePageGbk).size() + 1;
  std::string converted = codePage == kCodePageGbk ? Encode(units, kCodePageGbk) : Encode(units, codePage);
  if (converted.size() > 2 * m) converted.resize(2 * m);  // the buffer holds 2m bytes
  return Text(UpToZeroByte(converted));
}

Text AnsiToUtf8(const Text& text) { return Utf16ToMultiByte(MultiByteToUtf16(text, kCodePageGbk), kCodePageUtf8); }

Text Utf8ToAnsi(std::string_view utf8) {
  utf8 = UpToZeroByte(utf8);  // a Text ends at a zero byte; no zero unit can come out then
  if (utf8.empty()) return {};
  int32_t substitutions = 0;
  std::u16string units = Decode(utf8, kCodePageUtf8, &substitutions);
  // The units must fit the buffer sized by the GBK reading of the same bytes. Valid UTF-8
  // always does; an ill-formed text (a page served in GBK, say) may not, and is then cut.
  if (substitutions > 0) {
    const std::size_t room = GbkUnitsWithTerminator(utf8);
    if (units.size() > room) units.resize(room);
  }
  return Encode(units, kCodePageGbk);
}

Bytes GbkToUtf16(const Text& text) {
  const std::u16string units = Decode(text, kCodePageGbk);
  return BytesOf(units, units.size());
}

Text Utf16ToGbk(const Bytes& data) { return detail::U16ToGbk(UnitsOf(data)); }

std::string LocalTextToUtf8(std::string_view text) {
  if (IsUtf8(text)) return std::string(text);
  const std::optional<std::u16string> units = codepage::DecodeSystemAnsi(text);
  return units ? codepage::EncodeUtf8(*units) : std::string(text);
}

}  // namespace brenvik
