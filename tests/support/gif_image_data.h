// The image data of a GIF frame, for tests that write GIF files byte by byte: LZW with a
// minimum code size of 2 (up to four colours) and a clear code before every pixel, which
// keeps the codes 3 bits wide and the table empty (every decoder must accept it), packed into
// data sub-blocks with their terminator. Qt-free and header-only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/text.h"

namespace brenvik::testing {

// Appends the minimum code size byte, the sub-blocks of `indices` and the terminator.
inline void AppendGifImageData(Bytes& file, const std::vector<std::uint8_t>& indices) {
  file.push_back(2);
  std::vector<unsigned> codes;
  for (std::uint8_t index : indices) codes.insert(codes.end(), {4u, index});
  codes.push_back(5);
  Bytes packed;
  unsigned acc = 0, bits = 0;
  for (unsigned code : codes) {
    acc |= code << bits;
    bits += 3;
    while (bits >= 8) {
      packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    file.push_back(static_cast<std::uint8_t>(n));
    file.insert(file.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                packed.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  file.push_back(0);
}

}  // namespace brenvik::testing
