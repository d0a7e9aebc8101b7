// Pages dense in "%": the input is read as a recipe of pieces (rows ending in "%</td>",
// escapes of any value with any two bytes after the "%", raw bytes, well-formed and ill-formed
// UTF-8, long plain runs), so that the pages it builds often need more UTF-16 units read as
// UTF-8 than read as GBK and have their end cut by the conversion's buffer rule. The one-pass
// decoding from UTF-8 must give byte for byte what the two conversions give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/codepage.h"
#include "text/url.h"

namespace {

std::string PageFrom(const std::uint8_t* data, std::size_t size) {
  static const char* const kPieces[] = {
      "<td>52.3%</td>", "%</", "\xE4\xB8\xAD", "\xCE\xA9", "\xF0\x9F\x98\x80", "\xC0\x80", "\xC2\x80",
      "%E4%B8%AD",      "%F0%9F%98%80",       "%C0%80",   "\xED\xA0\x80",      "%00",      "\xB0\xA1",
      "\xE3\x80\x81",   "\xE2\x82\xAC",       "\xE0\x8E\xA9"};  // a byte 80; one GBK byte; overlong
  constexpr std::size_t kCount = sizeof kPieces / sizeof kPieces[0];
  std::string page;
  std::size_t i = 0;
  const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const std::uint8_t op = next();
    const std::uint8_t arg = next();
    switch (op % 6) {
      case 0:  // a raw byte
        page += static_cast<char>(arg);
        break;
      case 1:  // "%" and the next two bytes, whatever they are
        page += '%';
        page += static_cast<char>(arg);
        page += static_cast<char>(next());
        break;
      case 2:  // a piece, repeated
        for (int k = 0; k <= op / 6 % 8; ++k) page += kPieces[arg % kCount];
        break;
      case 3:  // a run of plain ASCII long enough to cross the decoder's buffers
        page.append(static_cast<std::size_t>(arg) * 97, static_cast<char>('a' + op % 26));
        break;
      case 4:  // many rows at once: the excess that makes the buffer rule cut
        for (int k = 0; k < arg * 16; ++k) page += kPieces[0];
        break;
      default:  // a piece once
        page += kPieces[arg % kCount];
        break;
    }
  }
  return page.substr(0, page.find('\0'));  // a Text ends at its first zero byte
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const brenvik::Text page = PageFrom(data, size);
  const brenvik::Text onePass = brenvik::UrlDecode(page, true);
  const brenvik::Text twoSteps =
      brenvik::Utf16ToMultiByte(brenvik::MultiByteToUtf16(brenvik::UrlDecode(page, false)), brenvik::kCodePageGbk);
  if (onePass != twoSteps) std::abort();
  return 0;
}
