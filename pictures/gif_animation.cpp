/*
 * Parses a GIF into frames that keep offsets into a copy of the file, then composes them one at a
 * time onto a 32-bit canvas. Open scans the blocks once, passes each graphic control on to the
 * next image, sets the canvas to the union of the frame rectangles clipped to the screen, and
 * draws frame 0. Advance applies the shown frame's disposal and then calls Draw. Draw decodes the
 * LZW data into indices_, maps them through the palette into pixels_, and sets current_, saved_
 * and damaged_.
 */
#include "pictures/gif_animation.h"

#include <algorithm>
#include <array>

namespace brenvik {
namespace {

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControl = 0xF9;
// LZW codes are at most 12 bits wide, so the string table never holds more than 4096 entries.
constexpr int kMaxCodes = 4096;

unsigned Word(const Bytes& b, std::size_t at) { return b[at] | (unsigned{b[at + 1]} << 8); }

// The offset just past a chain of data sub-blocks starting at `at`, or 0 when the chain runs
// past the end of the bytes.
std::size_t SkipSubBlocks(const Bytes& b, std::size_t at) {
  while (at < b.size()) {
    const std::size_t length = b[at];
    if (length == 0) return at + 1;
    at += 1 + length;
  }
  return 0;
}

GifRect Intersect(const GifRect& a, const GifRect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

GifRect Unite(const GifRect& a, const GifRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}

// Sides come from 16-bit words, and 65535 * 65535 exceeds the int range, so the product is taken
// in 64 bits.
std::int64_t Area(const GifRect& r) { return r.Empty() ? 0 : std::int64_t{r.width} * r.height; }

// The LZW data of one image, read from its sub-blocks into exactly `out.size()` colour
// indices; what the data leave out stays 0. Work is bounded by the data and by `out`. False
// for a code the data cannot hold at its place.
bool DecodeLzw(const Bytes& b, std::size_t at, int minCodeSize, std::vector<std::uint8_t>& out) {
  // Cleared first, so that every early return leaves the part not decoded at index 0.
  std::fill(out.begin(), out.end(), 0);
  if (minCodeSize < 1 || minCodeSize > 11) return false;
  std::array<std::uint16_t, kMaxCodes> prefix;
  std::array<std::uint8_t, kMaxCodes> suffix;
  std::array<std::uint8_t, kMaxCodes> first;
  std::array<std::uint16_t, kMaxCodes> length;
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  for (int i = 0; i < clear && i < kMaxCodes; ++i) {
    prefix[i] = 0;
    suffix[i] = first[i] = static_cast<std::uint8_t>(i);
    length[i] = 1;
  }
  int codeSize = minCodeSize + 1;
  int next = clear + 2;
  int previous = -1;
  std::size_t filled = 0;
  std::uint32_t bits = 0;
  int bitCount = 0;
  std::size_t blockLeft = 0;

  // Writes the string of `code` at `filled`, cut at the end of `out`.
  const auto emit = [&](int code) {
    const std::size_t n = length[code];
    std::size_t pos = filled + n;
    // Walks the prefix chain from the string's last byte back to its first; bytes past the end of
    // out are dropped, but filled still grows by n, which ends the outer loop.
    for (int c = code;; c = prefix[c]) {
      --pos;
      if (pos < out.size()) out[pos] = suffix[c];
      if (length[c] == 1) break;
    }
    filled += n;
  };

  while (filled < out.size()) {
    while (bitCount < codeSize) {
      if (blockLeft == 0) {
        // A zero-length block or the end of the bytes ends the data; what was decoded stands and
        // the rest stays 0.
        if (at >= b.size() || b[at] == 0) return true;
        blockLeft = b[at++];
      }
      if (at >= b.size()) return true;
      bits |= std::uint32_t{b[at++]} << bitCount;
      bitCount += 8;
      --blockLeft;
    }
    const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
    bits >>= codeSize;
    bitCount -= codeSize;

    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return true;
    if (previous < 0) {
      if (code >= clear) return false;
      emit(code);
      previous = code;
      continue;
    }
    std::uint8_t head;
    if (code < next) {
      if (code >= clear && code < clear + 2) return false;
      head = first[code];
      emit(code);
    } else if (code == next && next < kMaxCodes) {
      head = first[previous];
      emit(previous);
      if (filled < out.size()) out[filled] = head;
      ++filled;
    } else {
      return false;
    }
    // Once 4096 codes exist, the table stops growing and the width stays at 12 bits until a clear
    // code.
    if (next < kMaxCodes) {
      prefix[next] = static_cast<std::uint16_t>(previous);
      suffix[next] = head;
      first[next] = first[previous];
      length[next] = static_cast<std::uint16_t>(length[previous] + 1);
      ++next;
      // With minCodeSize 2, clear is 4 and end is 5, codes start at 3 bits, and reaching code 8
      // makes them 4 bits wide.
      if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    previous = code;
  }
  return true;
}

// The image row that decoded row `row` of an interlaced image of `height` rows fills.
int InterlacedRow(int row, int height) {
  // Passes take rows 0, 8, 16...; then 4, 12...; then 2, 6, 10...; then the odd rows. With height
  // 10 they hold 2, 1, 2 and 5 rows.
  const int pass1 = (height + 7) / 8;
  if (row < pass1) return row * 8;
  row -= pass1;
  const int pass2 = (height + 3) / 8;
  if (row < pass2) return 4 + row * 8;
  row -= pass2;
  const int pass3 = (height + 1) / 4;
  if (row < pass3) return 2 + row * 4;
  row -= pass3;
  return 1 + row * 2;
}

}  // namespace

std::optional<GifAnimation> GifAnimation::Open(const Bytes& file) {
  if (file.size() < 13 || file[0] != 'G' || file[1] != 'I' || file[2] != 'F') return std::nullopt;
  GifAnimation gif;
  gif.screenWidth_ = static_cast<int>(Word(file, 6));
  gif.screenHeight_ = static_cast<int>(Word(file, 8));
  const GifRect screen{0, 0, gif.screenWidth_, gif.screenHeight_};
  std::size_t globalPalette = 0;
  int globalSize = 0;
  std::size_t at = 13;
  // Bit 7 flags a global table of 2 << n entries; a table claimed past the end leaves at beyond
  // the file, so no frame is found and Open fails.
  if (file[10] & 0x80) {
    globalSize = 2 << (file[10] & 7);
    globalPalette = at;
    at += 3 * std::size_t(globalSize);
  }

  Frame pending;  // carries the graphic control of the next image
  GifRect covered;
  while (at < file.size() && file[at] != kTrailer) {
    if (file[at] == kExtension) {
      if (at + 2 >= file.size()) break;
      // The block size must be at least 4; the flags are at +3, the delay in hundredths of a
      // second at +4, and the transparent index at +6. The check on at + 7 keeps these reads
      // inside the file.
      if (file[at + 1] == kGraphicControl && file[at + 2] >= 4 && at + 7 < file.size()) {
        const std::uint8_t packed = file[at + 3];
        pending.disposal = (packed >> 2) & 7;
        pending.delayCs = static_cast<int>(Word(file, at + 4));
        pending.transparent = (packed & 1) ? file[at + 6] : -1;
      }
      const std::size_t after = SkipSubBlocks(file, at + 2);
      if (after == 0) break;
      at = after;
    } else if (file[at] == kImage) {
      if (at + 10 >= file.size()) break;
      // A graphic control applies only to the one image that follows it.
      Frame frame = pending;
      pending = Frame();
      frame.rect = {static_cast<int>(Word(file, at + 1)), static_cast<int>(Word(file, at + 3)),
                    static_cast<int>(Word(file, at + 5)), static_cast<int>(Word(file, at + 7))};
      const std::uint8_t packed = file[at + 9];
      frame.interlaced = packed & 0x40;
      at += 10;
      if (packed & 0x80) {
        frame.paletteSize = 2 << (packed & 7);
        frame.palette = at;
        at += 3 * std::size_t(frame.paletteSize);
      } else {
        frame.palette = globalPalette;
        frame.paletteSize = globalSize;
      }
      if (at + 1 >= file.size()) break;
      frame.minCodeSize = file[at];
      frame.data = at + 1;
      const std::size_t after = SkipSubBlocks(file, at + 1);
      if (after == 0) break;  // a cut image, and nothing after it
      at = after;
      // Checked only once the data are known to be whole; a palette inside the file lets Draw read
      // colours without further checks.
      if (Area(frame.rect) > kGifMaxPixels || frame.palette + 3 * std::size_t(frame.paletteSize) > file.size()) {
        return std::nullopt;
      }
      // Frames wholly off the screen add nothing, so they never widen the canvas.
      covered = Unite(covered, Intersect(frame.rect, screen));
      gif.frames_.push_back(frame);
    } else {
      break;  // not a block of the format
    }
  }
  if (gif.frames_.empty() || covered.Empty() || Area(covered) > kGifMaxPixels) return std::nullopt;
  gif.canvas_ = covered;
  gif.file_ = file;
  gif.pixels_.assign(std::size_t(covered.width) * std::size_t(covered.height), 0);
  gif.Draw(0);
  if (gif.damaged_) return std::nullopt;
  return gif;
}

GifRect GifAnimation::OnCanvas(const GifRect& screenRect) const {
  GifRect r = Intersect(screenRect, canvas_);
  r.x -= canvas_.x;
  r.y -= canvas_.y;
  return r;
}

GifRect GifAnimation::Advance() {
  if (frames_.size() < 2) return {};
  const Frame& shown = frames_[current_];
  GifRect changed;
  const std::size_t next = (current_ + 1) % frames_.size();
  // Going back to the first frame clears the whole canvas, so every cycle looks the same.
  if (next == 0) {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    changed = {0, 0, canvas_.width, canvas_.height};
  } else if (shown.disposal == 2 || shown.disposal == 3) {
    const GifRect r = OnCanvas(shown.rect);
    for (int y = 0; y < r.height; ++y) {
      std::uint32_t* row = pixels_.data() + std::size_t(r.y + y) * std::size_t(canvas_.width) + std::size_t(r.x);
      if (shown.disposal == 2) {
        std::fill(row, row + r.width, 0u);
      } else {
        std::copy_n(saved_.data() + std::size_t(y) * std::size_t(r.width), r.width, row);
      }
    }
    changed = r;
  }
  GifRect drawn = Draw(next);
  if (damaged_ && next != 0) {
    // A frame that does not decode: the animation starts again from the first.
    damaged_ = false;
    std::fill(pixels_.begin(), pixels_.end(), 0);
    Draw(0);
    return {0, 0, canvas_.width, canvas_.height};
  }
  damaged_ = false;
  return Unite(changed, drawn);
}

GifRect GifAnimation::Draw(std::size_t index) {
  current_ = index;
  const Frame& f = frames_[index];
  const GifRect r = OnCanvas(f.rect);
  // The area under a "restore to previous" frame is saved before the frame is drawn, for Advance
  // to put back.
  if (f.disposal == 3) {
    saved_.resize(std::size_t(r.width) * std::size_t(r.height));
    for (int y = 0; y < r.height; ++y) {
      std::copy_n(pixels_.data() + std::size_t(r.y + y) * std::size_t(canvas_.width) + std::size_t(r.x), r.width,
                  saved_.data() + std::size_t(y) * std::size_t(r.width));
    }
  }
  if (r.Empty() || f.paletteSize == 0) return {};
  // The LZW data cover the whole frame rectangle, so indices are decoded for all of it even when
  // part lies off the canvas.
  indices_.resize(std::size_t(f.rect.width) * std::size_t(f.rect.height));
  if (!DecodeLzw(file_, f.data, f.minCodeSize, indices_)) {
    damaged_ = true;
    return {};
  }
  const int left = r.x + canvas_.x - f.rect.x;  // the first column of the frame on the canvas
  const int top = r.y + canvas_.y - f.rect.y;
  for (int row = 0; row < f.rect.height; ++row) {
    const int y = f.interlaced ? InterlacedRow(row, f.rect.height) : row;
    if (y < top || y >= top + r.height) continue;
    const std::uint8_t* in = indices_.data() + std::size_t(row) * std::size_t(f.rect.width) + std::size_t(left);
    std::uint32_t* out =
        pixels_.data() + std::size_t(r.y + y - top) * std::size_t(canvas_.width) + std::size_t(r.x);
    for (int x = 0; x < r.width; ++x) {
      const int i = in[x];
      if (i == f.transparent) continue;
      // An index past the palette is drawn opaque black instead of being read beyond the table.
      if (i >= f.paletteSize) {
        out[x] = 0xFF000000u;
        continue;
      }
      const std::size_t p = f.palette + 3 * std::size_t(i);
      out[x] = 0xFF000000u | (std::uint32_t{file_[p]} << 16) | (std::uint32_t{file_[p + 1]} << 8) | file_[p + 2];
    }
  }
  return r;
}

}  // namespace brenvik
