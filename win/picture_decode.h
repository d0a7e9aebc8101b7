// Decoding what a picture box is given into pixels it can draw: JPEG and PCX through the
// shared decoders (pictures/), BMP, ICO, CUR and GIF through the Windows Imaging Component.
// The format is judged from the first six bytes alone (RecognisePictureFormat); whatever does
// not decode gives nothing, and the box stays blank. Pixels are brenvik::Image's, with the
// alpha byte of icons and GIFs kept and the colours premultiplied by it (as AlphaBlend wants).
//
// Threads: a thread that has initialised COM (the GUI thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/image.h"
#include "text/text.h"

namespace brenvik::win {

// Images above this many pixels are refused rather than allocated.
inline constexpr std::uint64_t kMaxPicturePixels = 16 * 1024 * 1024;

// A still picture (JPEG, BMP, PCX, ICO, CUR, or a GIF of one frame): nothing if the bytes
// are of no such format or do not decode. An icon or cursor file gives the image its
// directory choice names (ChooseIconImage).
[[nodiscard]] std::optional<Image> DecodeStill(const Bytes& bytes);

// A GIF of several frames, composed frame after frame on its logical screen by the file's
// positions, transparency and disposal rules, over and over. It keeps its own copy of the
// bytes.
class GifPlayer {
 public:
  // A player for a GIF whose first image is whole and decodes and that has two frames or
  // more; nothing otherwise.
  [[nodiscard]] static std::unique_ptr<GifPlayer> Open(const Bytes& bytes);
  ~GifPlayer();
  GifPlayer(const GifPlayer&) = delete;
  GifPlayer& operator=(const GifPlayer&) = delete;

  // The frame shown now and how long it stays (GifFrameDelayMs of the file's delay).
  [[nodiscard]] const Image& Current() const { return shown_; }
  [[nodiscard]] int CurrentDelayMs() const { return delayMs_; }
  [[nodiscard]] int FrameCount() const { return frameCount_; }
  // On to the next frame, back to the first after the last or at a frame that does not
  // decode; false if not even the first decodes any more.
  bool Advance();

 private:
  struct Com;
  GifPlayer();
  bool ShowFrame(int index);

  Bytes bytes_;
  std::unique_ptr<Com> com_;
  int frameCount_ = 0;
  int index_ = -1;
  int delayMs_ = 0;
  Image canvas_;      // the logical screen after the last frame's disposal
  Image shown_;       // what the current frame shows
};

}  // namespace brenvik::win
