// JPEG decoding with libjpeg(-turbo) for the picture boxes, toolkit-free. Hostile files are stopped early: the
// pixel count is checked right after the header, libjpeg's memory is bounded, a progressive
// file of more than kJpegMaxScans scans is given up, and every error or warning of the library
// (a truncated or corrupted file among them) returns here instead of ending the program.
#pragma once

#include <optional>

#include "pictures/bounds.h"
#include "pictures/image.h"
#include "text/text.h"

namespace brenvik {

inline constexpr long long kJpegMaxPixels = kMaxPicturePixels;
inline constexpr long kJpegMaxMemory = 160L * 1024 * 1024;
inline constexpr int kJpegMaxScans = 100;

// The file's pixels, opaque, or nothing on failure. Greyscale files come out grey; CMYK files
// are not decoded.
[[nodiscard]] std::optional<Image> DecodeJpeg(const Bytes& file);

}  // namespace brenvik
