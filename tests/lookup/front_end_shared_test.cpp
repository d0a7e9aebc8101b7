// What both windows share in the core: where a caption's lines break and how much of it a
// label can show, and the pictures decoded ahead for the write that passes them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lookup/caption_lines.h"
#include "lookup/decoded_ahead.h"

namespace brenvik {
namespace {

using Paragraphs = std::vector<std::pair<std::size_t, std::size_t>>;

Paragraphs ParagraphsOf(std::u16string_view caption, std::size_t stopAfter = 100) {
  Paragraphs out;
  caption::ForEachParagraph(caption, [&](std::size_t from, std::size_t length) {
    out.emplace_back(from, length);
    return out.size() < stopAfter;
  });
  return out;
}

TEST(CaptionLines, ParagraphsEndAtEachKindOfLineBreak) {
  const struct {
    std::u16string caption;
    Paragraphs expected;
  } cases[] = {
      {u"", {{0, 0}}},
      {u"one line", {{0, 8}}},
      {u"a\r\nb\rc\nd", {{0, 1}, {3, 1}, {5, 1}, {7, 1}}},
      {u"a\n\r\nb", {{0, 1}, {2, 0}, {4, 1}}},  // LF then CR LF: an empty paragraph between
      {u"\n\r", {{0, 0}, {1, 0}, {2, 0}}},
      {u"ends with a break\r\n", {{0, 17}, {19, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParagraphsOf(c.caption), c.expected) << std::string(c.caption.begin(), c.caption.end());
  }
  // Stopping early: not one paragraph more is looked at.
  EXPECT_EQ(ParagraphsOf(u"a\nb\nc", 2), (Paragraphs{{0, 1}, {2, 1}}));
}

TEST(CaptionLines, ALabelShowsAtMostACharacterAPixelOnEachLineLeft) {
  EXPECT_EQ(caption::LineChars(100), 101u);
  EXPECT_EQ(caption::LineChars(0), 1u);
  EXPECT_EQ(caption::LineChars(-5), 1u);
  // 100 x 30 with lines of 12: three lines from the top (0, 12, 24), each of 101.
  EXPECT_EQ(caption::ParagraphChars(100, 30, 0, 12), 3u * 101);
  EXPECT_EQ(caption::ParagraphChars(100, 30, 24, 12), 1u * 101);
  EXPECT_EQ(caption::ParagraphChars(100, 30, 30, 12), 0u);  // below the bottom
  EXPECT_EQ(caption::ParagraphChars(100, 30, 0, 0), 31u * 101);  // no line height: a pixel a line
}

struct Decoded {
  int value;
};

TEST(PicturesDecodedAhead, APictureIsTakenOnceByTheWriteOfTheSameBytesObject) {
  PicturesDecodedAhead<Decoded> ahead;
  const Bytes picture = {1, 2, 3};
  const Bytes samePicture = picture;  // equal bytes, another object
  const Bytes notDecoding = {9};
  ahead.Keep(picture, std::make_unique<Decoded>(Decoded{7}));
  ahead.Keep(notDecoding, nullptr);

  EXPECT_FALSE(ahead.Take(samePicture).has_value());
  auto taken = ahead.Take(picture);
  ASSERT_TRUE(taken.has_value());
  ASSERT_NE(*taken, nullptr);
  EXPECT_EQ((*taken)->value, 7);
  EXPECT_FALSE(ahead.Take(picture).has_value());  // once

  auto nothing = ahead.Take(notDecoding);  // kept as nothing: the write does not decode again
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(*nothing, nullptr);
}

TEST(PicturesDecodedAhead, AnObjectWhoseBytesChangedOrAClearedStoreGivesNothing) {
  PicturesDecodedAhead<Decoded> ahead;
  Bytes picture = {1, 2, 3};
  ahead.Keep(picture, std::make_unique<Decoded>(Decoded{1}));
  picture[0] = 4;
  EXPECT_FALSE(ahead.Take(picture).has_value());
  ahead.Keep(picture, std::make_unique<Decoded>(Decoded{2}));
  ahead.Clear();
  EXPECT_FALSE(ahead.Take(picture).has_value());
}

}  // namespace
}  // namespace brenvik
