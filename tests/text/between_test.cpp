// Cutting one value out between two markers.
#include "text/between.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace brenvik {
namespace {

TEST(TextBetween, Table) {
  struct Case {
    const char* name;
    Text text, start, end;
    // The position the start marker is searched from, counted from 1: with 2 in "(a)(b)" the
    // search begins at 'a', so the second "(" is found and the value is "b".
    int startPos;
    bool ignoreCase;
    Text expected;
  };
  // A missing marker or an empty end marker gives "". An empty start marker takes the value from
  // startPos. Chinese markers and texts go through Utf8ToAnsi so both sides are GBK bytes.
  const Case cases[] = {
      {"value", "a(bc)d", "(", ")", 1, false, "bc"},
      {"no end marker", "a(bc)d", "(", "x", 1, false, ""},
      {"no start marker", "a(bc)d", "x", ")", 1, false, ""},
      {"empty value", "a()b", "(", ")", 1, false, ""},
      {"end searched after start", "x)a(b)", "(", ")", 1, false, "b"},
      {"first start counts", "(a)(b)", "(", ")", 1, false, "a"},
      {"start at the very end", "ab(", "(", ")", 1, false, ""},
      {"empty end marker", "a(b)", "(", "", 1, false, ""},
      {"empty start marker", "ab)", "", ")", 1, false, "ab"},
      {"from startPos", "(a)(b)", "(", ")", 2, false, "b"},
      {"folded", "<TD>x</td>", "<td>", "</TD>", 1, true, "x"},
      {"exact", "<TD>x</td>", "<td>", "</TD>", 1, false, ""},
      {"marker word", "src=\"pic.jpg\"", Utf8ToAnsi("src=#引号"), Utf8ToAnsi("#引号"), 1, false, "pic.jpg"},
      {"Chinese markers", Utf8ToAnsi("被赞 15 次"), Utf8ToAnsi("被赞"), Utf8ToAnsi("次"), 1, false, " 15 "},
      {"server short name", Utf8ToAnsi("艾欧尼亚(电信一)"), "(", ")", 1, false, Utf8ToAnsi("电信一")},
  };
  for (const auto& c : cases) {
    // The case's name goes into the failure message, since the loop alone would not show which row
    // failed.
    EXPECT_EQ(TextBetween(c.text, c.start, c.end, c.startPos, c.ignoreCase), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace brenvik
