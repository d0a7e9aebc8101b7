// The shared decoders give plain pixels without any toolkit: what the Qt picture box and the
// Windows one draw. (The Qt window's drawing of them is picture_box_test's.)
#include <gtest/gtest.h>

#include <vector>

#include "pictures/format.h"
#include "pictures/jpeg_decoder.h"
#include "demo/jpeg_writer.h"

namespace brenvik {
namespace {

TEST(Pictures, JpegDecodesToOpaqueWordsOfItsSize) {
  constexpr int kWidth = 5, kHeight = 3;
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < kWidth * kHeight; ++i) rgb.insert(rgb.end(), {200, 40, 90});
  const std::vector<std::uint8_t> file = brenvik::demo::EncodeJpeg(rgb.data(), kWidth, kHeight, kWidth * 3, {.quality = 100});
  const std::optional<Image> image = DecodeJpeg(Bytes(file.begin(), file.end()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, kWidth);
  EXPECT_EQ(image->height, kHeight);
  ASSERT_EQ(image->pixels.size(), std::size_t(kWidth * kHeight));
  for (std::uint32_t pixel : image->pixels) {
    EXPECT_EQ(pixel >> 24, 0xFFu);
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 200, 3);
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), 40, 3);
    EXPECT_NEAR(int(pixel & 0xFF), 90, 3);
  }
  Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
  EXPECT_FALSE(DecodeJpeg(cut)) << "a truncated file is given up";
  EXPECT_FALSE(DecodeJpeg({}));
}

TEST(Pictures, GifFrameDelays) {
  struct Case {
    int file, shown;
  } cases[] = {{0, 100}, {10, 100}, {11, 20}, {19, 20}, {20, 20}, {70, 70}, {-5, 100}};
  for (const Case& c : cases) EXPECT_EQ(GifFrameDelayMs(c.file), c.shown) << c.file << " ms in the file";
}

}  // namespace
}  // namespace brenvik
