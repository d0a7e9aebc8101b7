// Decoding what a picture box is given into a bitmap it can draw: JPEG and PCX through the
// shared decoders, GIF through the shared animation (pictures/gif_animation.h), BMP, ICO and
// CUR through the Windows Imaging Component once the shared bounds (pictures/bounds.h:
// BmpWithinBounds, IconImageWithinBounds, kMaxPicturePixels) have passed the file, so a
// picture costs here what it costs in every other front end. The format is judged from the
// first six bytes alone (RecognisePictureFormat); whatever does not decode gives nothing, and
// the box stays blank. The pixels lie in a 32-bit top-down DIB section, premultiplied by
// their alpha (as AlphaBlend wants): opaque for JPEG, PCX and BMP, an icon's and a GIF's
// transparency kept.
//
// Threads: Decode runs on any thread (the window decodes a query's pictures on the runner's
// worker); on a thread without COM it initialises COM for the call. A decoded picture is then
// used by one thread at a time, the box's GUI thread once a box holds it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "pictures/gif_animation.h"
#include "text/text.h"

namespace brenvik::win {

class DecodedPicture {
 public:
  // What `bytes` show (BMP, JPEG, ICO, CUR, GIF, PCX), or nothing. An icon or cursor file
  // gives the image its directory choice names (ChooseIconImage).
  [[nodiscard]] static std::unique_ptr<DecodedPicture> Decode(const Bytes& bytes);
  ~DecodedPicture();
  DecodedPicture(const DecodedPicture&) = delete;
  DecodedPicture& operator=(const DecodedPicture&) = delete;

  // The bitmap's size: the whole picture, or a GIF's canvas (the part of its screen its
  // frames cover).
  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  [[nodiscard]] HBITMAP Bitmap() const { return bitmap_; }
  // Width() x Height() pixels, 0xAARRGGBB premultiplied, top row first.
  [[nodiscard]] const std::uint32_t* Pixels() const { return bits_; }
  // The animation of a GIF (of one frame or more); nullptr for any other picture.
  [[nodiscard]] const GifAnimation* Gif() const { return gif_ ? &*gif_ : nullptr; }
  // A GIF of several frames: the next frame composed and copied into the bitmap; the part
  // of the canvas that changed.
  GifRect AdvanceGif();

 private:
  DecodedPicture() = default;
  bool MakeBitmap(int width, int height);
  void CopyFromGif(const GifRect& part);

  int width_ = 0;
  int height_ = 0;
  HBITMAP bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  std::optional<GifAnimation> gif_;
};

}  // namespace brenvik::win
