// Text a user's tools wrote, turned into UTF-8 by its byte-order mark however it is cut into
// pieces, and the local reading of what is not UTF-8.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "text/codepage.h"

namespace brenvik {
namespace {

using namespace std::string_literals;

TEST(Utf8Stream, ReadsEachFormByItsMarkHoweverTheBytesAreCut) {
  const struct {
    const char* what;
    std::string bytes;
    std::string utf8;
  } rows[] = {
      {"no mark", "abc 青石", "abc 青石"},
      {"UTF-8's mark", "\xEF\xBB\xBF" "青石", "青石"},
      {"UTF-8's mark only at the start", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"half a mark, then the end", "\xEF\xBB", "\xEF\xBB"},
      {"UTF-16 LE", "\xFF\xFE\x52\x97\xF3\x77\r\0\n\0"s, "青石\r\n"},
      {"UTF-16 BE", "\xFE\xFF\x97\x52\x77\xF3\0a"s, "青石a"},
      {"a surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"an unpaired high surrogate", "\xFF\xFE\x3D\xD8" "a\0"s, "\xEF\xBF\xBD" "a"},
      {"an unpaired low surrogate", "\xFE\xFF\xDE\x00\0b"s, "\xEF\xBF\xBD" "b"},
      {"an odd last byte", "\xFF\xFE" "a\0b"s, "a\xEF\xBF\xBD"},
      {"GBK bytes stay bytes", "\xC7\xE0\xCA\xAF", "\xC7\xE0\xCA\xAF"},
      {"one byte", "\xFF", "\xFF"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ToUtf8(row.bytes), row.utf8) << row.what;
    // One byte at a time, and cut once at every place.
    Utf8Stream single;
    std::string out;
    for (const char c : row.bytes) out += single.Feed(std::string_view(&c, 1));
    EXPECT_EQ(out + single.Finish(), row.utf8) << row.what << ", a byte at a time";
    for (std::size_t cut = 0; cut <= row.bytes.size(); ++cut) {
      Utf8Stream two;
      std::string joined = two.Feed(std::string_view(row.bytes).substr(0, cut));
      joined += two.Feed(std::string_view(row.bytes).substr(cut));
      EXPECT_EQ(joined + two.Finish(), row.utf8) << row.what << ", cut at " << cut;
    }
  }
}

TEST(LocalTextToUtf8, KeepsUtf8AndOnLinuxEverythingElse) {
  EXPECT_EQ(LocalTextToUtf8("青石过客R2"), "青石过客R2");
  EXPECT_EQ(LocalTextToUtf8(""), "");
#ifndef _WIN32
  // Ill-formed UTF-8 stays so, for the name check to refuse.
  EXPECT_EQ(LocalTextToUtf8("\xC7\xE0\xCA\xAF"), "\xC7\xE0\xCA\xAF");
#endif
}

}  // namespace
}  // namespace brenvik
