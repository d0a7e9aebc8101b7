// The bounds every picture decoder keeps, toolkit-free, so that each front end's picture box
// refuses the same files before its platform's decoder allocates anything: a picture costs
// memory and time by its own width, height and bytes, never by what a header merely claims.
#pragma once

#include <cstdint>

#include "text/text.h"

namespace brenvik {

// The most pixels a shown picture may have (a GIF: the part of its screen its frames cover).
// 2^21 holds a full-HD picture (1920 x 1080) and is some 600 times the largest box (60 x 60);
// a query shows at most six pictures, so the decoded pictures of a query and of the one
// before it stay under 100 MB.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 21;
// Icon and cursor images are at most 256 pixels square; some slack for odd files.
inline constexpr std::uint32_t kMaxIconSide = 1024;

// A BMP whose header is one this system knows (the 12-byte core header of OS/2 1.x, or a
// header of 16 to 124 bytes as Windows and OS/2 2.x write them), with at most
// kMaxPicturePixels pixels, and whose uncompressed pixel rows end inside the file (a cut
// file shows nothing at all, not the rows it holds).
[[nodiscard]] bool BmpWithinBounds(const Bytes& file);

// The image of ICO or CUR directory entry `index` lies inside the file and is a PNG or a DIB
// whose sides (the height counting the mask) are within kMaxIconSide.
[[nodiscard]] bool IconImageWithinBounds(const Bytes& file, int index);

}  // namespace brenvik
