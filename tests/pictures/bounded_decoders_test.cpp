// The decoders cost what a picture shows, not what its header claims: the PCX line length,
// every BMP header kind, and GIF animations composed only where their frames draw.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "pictures/bounds.h"
#include "pictures/gif_animation.h"
#include "pictures/pcx_decoder.h"
#include "tests/support/gif_image_data.h"
#include "tests/support/sanitizers.h"

// Every allocation of the test program counted, to see the most a decoder holds at once.
namespace {
std::size_t BlockSize(void* p) {
#ifdef _WIN32
  return _msize(p);
#else
  return malloc_usable_size(p);
#endif
}

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};
}  // namespace

// (GCC takes the free of a block that operator new gave for a mismatch.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  const std::size_t live = gLive += BlockSize(p);
  std::size_t peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  gLive -= BlockSize(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace brenvik {
namespace {

using testing::kSlowdown;

// The most bytes allocated at once while `run` runs, beyond what was live before.
template <typename Run>
std::size_t PeakAllocation(Run run) {
  const std::size_t before = gLive.load();
  gPeak = before;
  run();
  return gPeak.load() - before;
}

void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An 8-bit PCX of one plane whose data are `data` and whose palette follows.
Bytes Pcx(unsigned width, unsigned height, unsigned bytesPerLine, const Bytes& data) {
  Bytes file(128, 0);
  file.resize(128 + data.size() + 769, 0x80);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  Put16(file, 8, width - 1);
  Put16(file, 10, height - 1);
  file[65] = 1;
  Put16(file, 66, bytesPerLine);
  std::copy(data.begin(), data.end(), file.begin() + 128);
  file[128 + data.size()] = 0x0C;
  return file;
}

// Runs of 63 zeros, two bytes each, expanding to at least `bytes`.
Bytes Runs(std::size_t bytes) {
  Bytes data;
  data.reserve(bytes / 63 * 2 + 2);
  for (std::size_t n = 0; n < bytes; n += 63) data.insert(data.end(), {0xFF, 0x00});
  return data;
}

TEST(BoundedDecoders, PcxLineLengthIsCheckedAgainstTheWidth) {
  // The bomb: 64 MiB of runs whose header claims 65,535 bytes a line for 780 x 21,504 pixels.
  const Bytes bomb = Pcx(780, 21504, 65535, Runs(((std::size_t{64} << 20) - 1024) / 2 * 63));
  ASSERT_GT(bomb.size(), std::size_t{63} << 20);
  const auto start = std::chrono::steady_clock::now();
  std::size_t held = PeakAllocation([&] { EXPECT_FALSE(DecodePcx(bomb)); });
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(ms.count(), 100 * kSlowdown);
  EXPECT_LE(held, std::size_t{780} * 21504 * 4) << "no more than its pixels";

  struct Case {
    const char* what;
    unsigned width, height, bytesPerLine;
    bool shown;
  } cases[] = {
      {"a long line within the pixel cap", 780, 1000, 65535, false},
      {"a line one byte short", 780, 100, 779, false},
      {"an even line", 779, 100, 780, true},
      {"a line padded to four bytes", 777, 100, 780, true},
      {"a line padded past four bytes", 777, 100, 784, false},
  };
  for (const Case& c : cases) {
    const Bytes file = Pcx(c.width, c.height, c.bytesPerLine, Runs(std::size_t{c.bytesPerLine} * c.height));
    EXPECT_EQ(DecodePcx(file).has_value(), c.shown) << c.what;
  }
}

TEST(BoundedDecoders, PcxHoldsItsPixelsAndOneLine) {
  const unsigned side = 1000;
  const Bytes file = Pcx(side, side, side, Runs(std::size_t{side} * side));
  std::optional<Image> image;
  const std::size_t held = PeakAllocation([&] { image = DecodePcx(file); });
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels[0], 0xFF808080u);
  EXPECT_LE(held, std::size_t{side} * side * 4 + 4 * side);
}

// A BMP of `width` x `height` 24-bit pixels with the 12-byte core header or the 40-byte one.
Bytes Bmp(bool core, std::uint32_t width, std::uint32_t height) {
  const std::size_t header = core ? 12 : 40;
  const std::size_t rowBytes = (std::size_t{width} * 24 + 31) / 32 * 4;
  Bytes b(14 + header, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, static_cast<std::uint32_t>(14 + header));
  Put32(b, 14, static_cast<std::uint32_t>(header));
  if (core) {
    Put16(b, 18, width);
    Put16(b, 20, height);
    Put16(b, 22, 1);
    Put16(b, 24, 24);
  } else {
    Put32(b, 18, width);
    Put32(b, 22, height);
    Put16(b, 26, 1);
    Put16(b, 28, 24);
  }
  if (std::uint64_t{width} * height <= std::uint64_t(kMaxPicturePixels)) b.resize(b.size() + rowBytes * height, 0x40);
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

TEST(BoundedDecoders, EveryBmpHeaderKindKeepsTheSizeAndCutFileBounds) {
  for (const bool core : {true, false}) {
    const char* kind = core ? "12-byte header" : "40-byte header";
    const Bytes small = Bmp(core, 30, 20);
    EXPECT_TRUE(BmpWithinBounds(small)) << kind;
    Bytes cut = small;
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(BmpWithinBounds(cut)) << kind << ", its last byte cut";
    Bytes header = small;
    header.resize(14 + (core ? 12 : 40) - 1);
    EXPECT_FALSE(BmpWithinBounds(header)) << kind << ", cut in its header";
    EXPECT_TRUE(BmpWithinBounds(Bmp(core, 2048, 1024))) << kind << ", 2 megapixels";
    EXPECT_FALSE(BmpWithinBounds(Bmp(core, 2049, 1024))) << kind << ", above 2 megapixels";
    EXPECT_FALSE(BmpWithinBounds(Bmp(core, 65535, 65535))) << kind << ", 65535 x 65535 claimed";
    EXPECT_FALSE(BmpWithinBounds(Bmp(core, 0, 20))) << kind << ", no width";
  }
  Bytes odd = Bmp(false, 30, 20);
  Put32(odd, 14, 200);
  EXPECT_FALSE(BmpWithinBounds(odd)) << "a header size no writer uses";
}

// A GIF89a of a two-colour global table, each frame with its own place, disposal and
// transparency.
struct Frame {
  int x, y, width, height;
  std::vector<std::uint8_t> indices;
  int disposal = 0;
  int transparent = -1;
  int delayCs = 5;
};
Bytes Gif(int screenWidth, int screenHeight, const std::vector<Frame>& frames) {
  Bytes b{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF};  // red, blue
  Put16(b, 6, static_cast<unsigned>(screenWidth));
  Put16(b, 8, static_cast<unsigned>(screenHeight));
  for (const Frame& f : frames) {
    b.insert(b.end(), {0x21, 0xF9, 4, std::uint8_t((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)),
                       std::uint8_t(f.delayCs), 0, std::uint8_t(f.transparent >= 0 ? f.transparent : 0), 0});
    Bytes d{0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(d, 1, static_cast<unsigned>(f.x));
    Put16(d, 3, static_cast<unsigned>(f.y));
    Put16(d, 5, static_cast<unsigned>(f.width));
    Put16(d, 7, static_cast<unsigned>(f.height));
    b.insert(b.end(), d.begin(), d.end());
    testing::AppendGifImageData(b, f.indices);
  }
  b.push_back(0x3B);
  return b;
}

constexpr std::uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu, T = 0;

TEST(BoundedDecoders, GifCanvasIsWhatTheFramesCover) {
  const Bytes tiny = Gif(4096, 4096, {{0, 0, 1, 1, {0}}, {0, 0, 1, 1, {1}}});
  EXPECT_EQ(tiny.size(), 66u);
  std::optional<GifAnimation> gif;
  const std::size_t held = PeakAllocation([&] { gif = GifAnimation::Open(tiny); });
  ASSERT_TRUE(gif);
  EXPECT_LT(held, std::size_t{4096});
  EXPECT_EQ(gif->ScreenWidth(), 4096);
  EXPECT_EQ(gif->Canvas().width, 1);
  EXPECT_EQ(gif->Canvas().height, 1);
  EXPECT_EQ(gif->Pixels(), std::vector<std::uint32_t>{R});
  const GifRect changed = gif->Advance();
  EXPECT_EQ(changed.width * changed.height, 1);
  EXPECT_EQ(gif->Pixels(), std::vector<std::uint32_t>{B});

  EXPECT_FALSE(GifAnimation::Open(Gif(4096, 4096, {{0, 0, 2048, 1025, {0}}}))) << "a frame above 2 megapixels";
  EXPECT_FALSE(GifAnimation::Open(Gif(10, 10, {{20, 20, 1, 1, {0}}}))) << "nothing on the screen";
}

TEST(BoundedDecoders, GifFramesComposeByDisposalAndTransparency) {
  // A 3 x 1 canvas at (1,0) of a 5 x 2 screen. Frame 1 fills it red; frame 2 (restore to
  // background) draws blue at (2,0); frame 3 (restore to previous) draws blue at (3,0) with
  // its first pixel transparent; frame 4 draws nothing new but shows what frame 3 gave back.
  const Bytes file = Gif(5, 2, {{1, 0, 3, 1, {0, 0, 0}},
                                {2, 0, 1, 1, {1}, 2},
                                {2, 0, 2, 1, {0, 1}, 3, 0},
                                {1, 0, 1, 1, {0}}});
  std::optional<GifAnimation> gif = GifAnimation::Open(file);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->Canvas().x, 1);
  EXPECT_EQ(gif->Canvas().width, 3);
  using Pixels = std::vector<std::uint32_t>;
  EXPECT_EQ(gif->Pixels(), (Pixels{R, R, R}));
  GifRect changed = gif->Advance();
  EXPECT_EQ(gif->Pixels(), (Pixels{R, B, R}));
  EXPECT_EQ(changed.x, 1);
  EXPECT_EQ(changed.width, 1);
  gif->Advance();  // frame 2's place given back to the background, then frame 3 drawn
  EXPECT_EQ(gif->Pixels(), (Pixels{R, T, B}));
  changed = gif->Advance();  // frame 3's place restored to what was under it
  EXPECT_EQ(gif->Pixels(), (Pixels{R, T, R}));
  EXPECT_EQ(changed.x, 0);
  EXPECT_EQ(changed.width, 3);
  gif->Advance();  // the first frame again, on a cleared canvas
  EXPECT_EQ(gif->Pixels(), (Pixels{R, R, R}));

  Bytes cut = file;
  cut.resize(30);
  EXPECT_FALSE(GifAnimation::Open(cut)) << "the first image cut";
}

}  // namespace
}  // namespace brenvik
