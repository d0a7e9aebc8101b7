// A GIF's frames composed one after another, toolkit-free, at a cost bounded by what they
// show: the canvas is only the part of the logical screen the frames cover (a 4096 x 4096
// screen with 1 x 1 frames is a 1 x 1 canvas), and each step decodes one frame and rewrites
// only its own rectangle and the one the frame before it gave back by its disposal rule.
// Pixels no frame has drawn are transparent, and so is what a "restore to background" frame
// leaves (as browsers show it).
//
// Threads: an animation is used by one thread at a time; it may be made on one thread and
// then handed to another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pictures/bounds.h"
#include "pictures/format.h"
#include "text/text.h"

namespace brenvik {

// The most pixels a canvas, or a single frame's rectangle, may have: a larger animation is
// not shown at all.
inline constexpr std::int64_t kGifMaxPixels = kMaxPicturePixels;

// How long a playing animation waits before its next frame, once composing (and drawing) the
// last one took `spentMs`: the frame's own time (GifFrameDelayMs of the file's delay), but at
// least kGifIdleFactor times what that step took, so that a GUI thread spends at most a
// tenth of its time on an animation whatever its frames cost.
inline constexpr std::int64_t kGifIdleFactor = 9;
[[nodiscard]] constexpr std::int64_t GifNextFrameDelayMs(int fileDelayMs, std::int64_t spentMs) {
  const std::int64_t own = GifFrameDelayMs(fileDelayMs);
  return own > kGifIdleFactor * spentMs ? own : kGifIdleFactor * spentMs;
}

struct GifRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  [[nodiscard]] bool Empty() const { return width <= 0 || height <= 0; }
};

class GifAnimation {
 public:
  // Parses `file` (copied) and composes its first frame. Nothing when the file is no GIF, its
  // first image is not whole, a canvas or frame exceeds kGifMaxPixels, or no frame has pixels
  // on the screen. Frames after a cut one are left out.
  [[nodiscard]] static std::optional<GifAnimation> Open(const Bytes& file);

  [[nodiscard]] int ScreenWidth() const { return screenWidth_; }
  [[nodiscard]] int ScreenHeight() const { return screenHeight_; }
  // Where the canvas lies on the logical screen.
  [[nodiscard]] const GifRect& Canvas() const { return canvas_; }
  // The canvas, row after row: 0xAARRGGBB words with alpha 0 (and colour 0) or 255, so the
  // same as premultiplied.
  [[nodiscard]] const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
  [[nodiscard]] std::size_t FrameCount() const { return frames_.size(); }
  // The delay the file gives the frame shown now, in milliseconds (0 when none).
  [[nodiscard]] int FileDelayMs() const { return frames_[current_].delayCs * 10; }

  // Composes the next frame (after the last, the first again on a cleared canvas) and gives
  // the part of the canvas that changed, in canvas coordinates.
  GifRect Advance();

 private:
  struct Frame {
    GifRect rect;  // on the logical screen
    int delayCs = 0;
    int disposal = 0;
    int transparent = -1;
    bool interlaced = false;
    std::size_t palette = 0;  // offset of the colour table in the file; 0 when none
    int paletteSize = 0;
    int minCodeSize = 0;
    std::size_t data = 0;  // offset of the first data sub-block
  };

  GifAnimation() = default;
  GifRect Draw(std::size_t index);
  GifRect OnCanvas(const GifRect& screenRect) const;

  Bytes file_;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  GifRect canvas_;
  std::vector<Frame> frames_;
  std::vector<std::uint32_t> pixels_;
  std::vector<std::uint32_t> saved_;  // the pixels under a "restore to previous" frame
  std::vector<std::uint8_t> indices_;
  std::size_t current_ = 0;
  bool damaged_ = false;  // the last frame drawn had data that do not decode
};

}  // namespace brenvik
