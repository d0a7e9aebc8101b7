#include "win/wide.h"

#include <cstring>

#include "text/codepage.h"

namespace brenvik::win {

std::wstring Wide(const Text& gbk) {
  const Bytes units = GbkToUtf16(gbk);
  std::wstring out(units.size() / 2, L'\0');
  if (!out.empty()) std::memcpy(out.data(), units.data(), out.size() * 2);
  return out;
}

std::wstring WideFromUtf8(std::string_view utf8) {
  // The units, a terminator and padding: cut at the terminator.
  const Bytes units = MultiByteToUtf16(Text(utf8), kCodePageUtf8);
  std::wstring out;
  out.reserve(units.size() / 2);
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    const auto unit = static_cast<wchar_t>(units[i] | (units[i + 1] << 8));
    if (unit == L'\0') break;
    out.push_back(unit);
  }
  return out;
}

Text GbkFromWide(std::wstring_view units) {
  Bytes bytes(units.size() * 2);
  if (!bytes.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
  return Utf16ToGbk(bytes);
}

std::string Utf8FromWide(std::wstring_view units) {
  // Straight through Windows: the code-page functions of text/ cut their result to twice the
  // GBK size, which a character GBK lacks (an emoji: one "?") would not fit.
  if (units.empty()) return {};
  const int length = static_cast<int>(units.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, units.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, units.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring WindowTextOf(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace brenvik::win
