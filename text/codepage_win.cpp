// The code-page conversions on Windows' own: MultiByteToWideChar and WideCharToMultiByte with
// code pages 936 and 65001, and NormalizeString for the composite check.
#include <windows.h>

#include <algorithm>

#include "text/codepage.h"
#include "text/codepage_platform.h"

namespace brenvik::codepage {
namespace {

const wchar_t* Wide(const char16_t* units) { return reinterpret_cast<const wchar_t*>(units); }
wchar_t* Wide(char16_t* units) { return reinterpret_cast<wchar_t*>(units); }

std::u16string ToUnits(std::string_view bytes, UINT codePage, DWORD flags) {
  std::u16string out;
  if (bytes.empty()) return out;
  out.resize(bytes.size());  // neither GBK nor UTF-8 needs more units than bytes
  const int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), Wide(out.data()),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::string FromUnits(std::u16string_view units, UINT codePage, DWORD flags, const char* defaultChar) {
  std::string out;
  if (units.empty()) return out;
  out.resize(units.size() * 3);  // at most two bytes a unit in GBK, three in UTF-8
  const int n = WideCharToMultiByte(codePage, flags, Wide(units.data()), static_cast<int>(units.size()), out.data(),
                                    static_cast<int>(out.size()), defaultChar, nullptr);
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

bool IsLead(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsTrail(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Code page 936 has nothing outside the BMP, and Windows would write a "?" for each half of
// a pair: every pair and every unpaired surrogate becomes U+FFFD (which GBK lacks too), one
// character, so one "?".
std::u16string OneUnitPerCharacter(std::u16string_view units) {
  std::u16string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (IsLead(u) || IsTrail(u)) {
      if (IsLead(u) && i + 1 < units.size() && IsTrail(units[i + 1])) ++i;
      out.push_back(u'\uFFFD');
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::u16string Nfc(std::u16string_view units) {
  std::u16string out(units.size() * 3 + 4, u'\0');
  const int n = NormalizeString(NormalizationC, Wide(units.data()), static_cast<int>(units.size()), Wide(out.data()),
                                static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

// Hangul jamo compose under NFC but are letters, not marks.
bool IsHangulJamo(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

std::u16string_view CharacterAt(std::u16string_view units, std::size_t i) {
  const bool pair = IsLead(units[i]) && i + 1 < units.size() && IsTrail(units[i + 1]);
  return units.substr(i, pair ? 2 : 1);
}

char32_t CodePoint(std::u16string_view c) {
  return c.size() == 2 ? 0x10000 + ((static_cast<char32_t>(c[0]) - 0xD800) << 10) + (c[1] - 0xDC00) : c[0];
}

// The precomposed character of `base` and `mark`, or nothing. NFC of the two composes them
// into one character exactly when a primary composite exists; a base or mark that NFC would
// change on its own (a singleton, a mark that decomposes) does not compose.
std::u16string Composite(std::u16string_view base, std::u16string_view mark) {
  if (IsHangulJamo(CodePoint(mark)) || mark[0] < 0x0300) return {};
  if (Nfc(base) != base || Nfc(mark) != mark) return {};
  std::u16string pair(base);
  pair += mark;
  const std::u16string composed = Nfc(pair);
  if (composed.empty() || CharacterAt(composed, 0).size() != composed.size()) return {};
  return composed;
}

}  // namespace

std::u16string DecodeGbk(std::string_view bytes) { return ToUnits(bytes, 936, 0); }

std::u16string DecodeUtf8(std::string_view bytes, std::int32_t* substitutions) {
  std::u16string units = ToUnits(bytes, CP_UTF8, 0);
  if (substitutions != nullptr) {
    // Counted only when the text is ill-formed at all, which the strict reading tells.
    *substitutions = 0;
    if (!bytes.empty() && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0) == 0) {
      *substitutions = static_cast<std::int32_t>(std::count(units.begin(), units.end(), u'\uFFFD'));
      if (*substitutions == 0) *substitutions = 1;
    }
  }
  return units;
}

std::string EncodeGbk(std::u16string_view units) {
  return FromUnits(OneUnitPerCharacter(units), 936, WC_NO_BEST_FIT_CHARS, "?");
}

std::string EncodeUtf8(std::u16string_view units) { return FromUnits(units, CP_UTF8, 0, nullptr); }

std::u16string ComposeMarks(std::u16string_view units) {
  if (units.empty() || IsNormalizedString(NormalizationC, Wide(units.data()), static_cast<int>(units.size()))) {
    return std::u16string(units);  // nothing composes in a text NFC leaves alone
  }
  std::u16string out;
  out.reserve(units.size());
  std::size_t lastStart = std::u16string::npos;  // where the last character written starts
  for (std::size_t i = 0; i < units.size();) {
    const std::u16string_view c = CharacterAt(units, i);
    i += c.size();
    if (lastStart != std::u16string::npos) {
      const std::u16string composite =
          Composite(std::u16string_view(out).substr(lastStart), c);
      if (!composite.empty()) {
        out.resize(lastStart);
        out += composite;
        continue;
      }
    }
    lastStart = out.size();
    out += c;
  }
  return out;
}

}  // namespace brenvik::codepage
