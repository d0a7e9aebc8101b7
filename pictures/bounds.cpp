/*
 * Checks, before any decoder allocates, that a BMP file or one image of an ICO or CUR file has a
 * size that both the file and the limits in bounds.h can hold. Both functions read little-endian
 * fields with Word and Dword, test each offset against the buffer size before reading, and do the
 * size arithmetic in 64 bits so that large header values cannot wrap around.
 */
#include "pictures/bounds.h"

#include <cstddef>

namespace brenvik {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;

unsigned Word(const Bytes& b, std::size_t at) { return b[at] | (unsigned{b[at + 1]} << 8); }

std::uint32_t Dword(const Bytes& b, std::size_t at) {
  return b[at] | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}

std::uint64_t Magnitude(std::int32_t v) { return v < 0 ? std::uint64_t(-std::int64_t{v}) : std::uint64_t(v); }

}  // namespace

bool BmpWithinBounds(const Bytes& b) {
  // Byte 14 starts the header-size field, so 18 bytes is the least that can be read.
  if (b.size() < kFileHeaderSize + 4) return false;
  const std::uint32_t headerSize = Dword(b, 14);
  if (headerSize != kCoreHeaderSize && (headerSize < 16 || headerSize > 124)) return false;
  if (b.size() < kFileHeaderSize + headerSize) return false;
  const std::uint32_t pixelsAt = Dword(b, 10);
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  unsigned bitCount = 0;
  std::uint32_t compression = 0;
  if (headerSize == kCoreHeaderSize) {
    width = Word(b, 18);
    height = Word(b, 20);
    bitCount = Word(b, 24);
  } else {
    const auto w = static_cast<std::int32_t>(Dword(b, 18));
    const auto h = static_cast<std::int32_t>(Dword(b, 22));
    // Width must be positive; a negative height (rows stored top to bottom) is accepted and
    // measured by its magnitude.
    if (w <= 0 || h == INT32_MIN) return false;
    width = Magnitude(w);
    height = Magnitude(h);
    bitCount = Word(b, 28);
    // Compression lies at bytes 30 to 33, so only a header of 20 bytes or more has it; a shorter
    // header counts as uncompressed.
    if (headerSize >= 20) compression = Dword(b, 30);
  }
  // Both sides are below 2^32, so the product fits in 64 bits: 1920 x 1080 = 2,073,600 passes, but
  // 1921 x 1092 does not.
  if (width == 0 || height == 0 || width * height > std::uint64_t(kMaxPicturePixels)) return false;
  if (compression == 1 || compression == 2) return true;  // run-length data: bounded by the size
  if (compression != 0 && compression != 3 && compression != 6) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    return false;
  }
  // Rows are padded to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
  const std::uint64_t rowBytes = (width * bitCount + 31) / 32 * 4;
  return std::uint64_t{pixelsAt} + rowBytes * height <= b.size();
}

bool IconImageWithinBounds(const Bytes& b, int index) {
  const std::size_t entry = 6 + 16 * std::size_t(index);
  if (index < 0 || entry + 16 > b.size()) return false;
  const std::uint64_t size = Dword(b, entry + 8);
  const std::uint64_t offset = Dword(b, entry + 12);
  // At least 24 bytes keeps the PNG width and height read below inside the image, and the 64-bit
  // sum cannot wrap.
  if (size < 24 || offset < 6 || offset + size > b.size()) return false;
  if (b[offset] == 0x89 && b[offset + 1] == 'P' && b[offset + 2] == 'N' && b[offset + 3] == 'G') {
    const auto big = [&](std::size_t at) {
      return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
    };
    return big(offset + 16) <= kMaxIconSide && big(offset + 20) <= kMaxIconSide;
  }
  if (size < 40) return false;
  const auto width = static_cast<std::int32_t>(Dword(b, offset + 4));
  const auto height = static_cast<std::int32_t>(Dword(b, offset + 8));
  // A DIB's height counts the colour image and its mask together, so it may be twice the side.
  return width > 0 && std::uint32_t(width) <= kMaxIconSide && Magnitude(height) <= 2 * kMaxIconSide;
}

}  // namespace brenvik
