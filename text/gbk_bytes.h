// The byte classes every GBK scanner needs, in one place: which bytes begin a two-byte
// character, which may follow one, and the ASCII classes the markers and addresses use.
#pragma once

namespace brenvik::gbk {

// A byte that begins a two-byte character (81-FE).
constexpr bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
// A byte that may follow a lead byte (40-7E, 80-FE).
constexpr bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

constexpr bool IsAsciiUpper(unsigned char b) { return b >= 'A' && b <= 'Z'; }
constexpr bool IsAsciiLower(unsigned char b) { return b >= 'a' && b <= 'z'; }
constexpr bool IsAsciiLetter(unsigned char b) { return IsAsciiUpper(b) || IsAsciiLower(b); }
constexpr bool IsAsciiDigit(unsigned char b) { return b >= '0' && b <= '9'; }
constexpr bool IsAsciiAlnum(unsigned char b) { return IsAsciiLetter(b) || IsAsciiDigit(b); }
constexpr unsigned char AsciiLower(unsigned char b) { return IsAsciiUpper(b) ? static_cast<unsigned char>(b + 32) : b; }

}  // namespace brenvik::gbk
