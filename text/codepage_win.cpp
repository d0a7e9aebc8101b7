// The code-page conversions on Windows' own: MultiByteToWideChar and WideCharToMultiByte with
// code pages 936 and 65001, and NormalizeString for the composite check.
#include <windows.h>

#include <algorithm>

#include "text/codepage.h"
#include "text/codepage_platform.h"
#include "text/gbk_bytes.h"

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

// Ill-formed UTF-8 read the way the Linux side (ICU) and the page decoder read it: each
// maximal ill-formed part (a lead byte and the continuation bytes that still fit it, or a
// lone byte) is one U+FFFD. Windows' own reader cuts some of them differently (a surrogate's
// three bytes are two replacement characters there, not three).
std::u16string Utf8WithReplacements(std::string_view bytes, std::int32_t& substitutions) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = p[i++];
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    int more = -1;  // not a lead byte
    char32_t cp = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    for (; more > 0 && i < n && p[i] >= low && p[i] <= high; --more) {
      cp = (cp << 6) | (p[i++] & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    if (more != 0) {
      ++substitutions;
      out.push_back(u'\uFFFD');
    } else if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace

// Characters as the Linux side (ICU's windows-936) reads them: a lead byte 81-FE with a trail
// byte 40-7E or 80-FE is one character, every other byte one of its own. Windows converts
// both; a lead byte without its trail becomes U+FFFD, and the byte after it is read anew
// (Windows would swallow that byte into one "?").
std::u16string DecodeGbk(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::u16string out;
  std::size_t runStart = 0;  // the well-formed run not yet converted
  for (std::size_t i = 0; i < n;) {
    if (!gbk::IsLeadByte(p[i])) {
      ++i;
    } else if (i + 1 < n && gbk::IsTrailByte(p[i + 1])) {
      i += 2;
    } else {
      out += ToUnits(bytes.substr(runStart, i - runStart), 936, 0);
      out.push_back(u'\uFFFD');
      runStart = ++i;
    }
  }
  if (runStart == 0) return ToUnits(bytes, 936, 0);
  out += ToUnits(bytes.substr(runStart), 936, 0);
  return out;
}

std::optional<std::u16string> DecodeSystemAnsi(std::string_view bytes) { return ToUnits(bytes, CP_ACP, 0); }

std::u16string DecodeUtf8(std::string_view bytes, std::int32_t* substitutions) {
  if (substitutions != nullptr) *substitutions = 0;
  if (bytes.empty()) return {};
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) >
      0) {
    return ToUnits(bytes, CP_UTF8, 0);  // well-formed: Windows' own reading
  }
  std::int32_t replaced = 0;
  std::u16string units = Utf8WithReplacements(bytes, replaced);
  if (substitutions != nullptr) *substitutions = replaced;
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
