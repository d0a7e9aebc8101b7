// A decoded picture as plain pixels, for any front end to draw: Qt wraps them in a QImage
// (Format_RGB32), Windows in a 32-bit top-down DIB section.
#pragma once

#include <cstdint>
#include <vector>

namespace brenvik {

struct Image {
  int width = 0;
  int height = 0;
  // 0xFFRRGGBB, row after row, top row first: on a little-endian machine the bytes blue,
  // green, red, 0xFF.
  std::vector<std::uint32_t> pixels;
};

}  // namespace brenvik
