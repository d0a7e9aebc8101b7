// Percent-encoding of query values and percent-decoding of pages.
#include "text/url.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <random>

#include "text/codepage.h"
#include "tests/support/hex_bytes.h"

namespace brenvik {
namespace {

TEST(UrlEncode, Table) {
  struct Case {
    Text in;
    bool keep, utf8;
    Text out;
  };
  const Case cases[] = {
      {"abc", false, true, "%61%62%63"},
      {"abc", true, false, "abc"},
      {"a b/c_d~e.f-9", true, false, "a%20b%2Fc%5Fd%7Ee.f-9"},
      {"\xB5\xE7", false, true, "%E7%94%B5"},
      {"\xB5\xE7", false, false, "%B5%E7"},
      {"\x0A", false, false, "%0A"},
      {"", true, true, ""},
      {"", false, false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in, c.keep, c.utf8), c.out) << c.in;
  // A GBK name becomes three escapes per Chinese character.
  EXPECT_EQ(UrlEncode(Utf8ToAnsi("青石"), false, true), "%E9%9D%92%E7%9F%B3");
}

TEST(UrlDecode, Table) {
  struct Case {
    Text in;
    Text out;
  };
  const Case cases[] = {
      {"%41%62c+d", "Abc+d"},
      {"%4a", "J"},
      {"100%", "100"},
      {"a%4", "a\x40"},
      {"%00x", "x"},
      {"%G1", "\xE1"},
      {"50%</td>", "50\xDEtd>"},
      {"%", ""},
      {"%%%", "\xDE"},  // 16 * -2 + 0 (past the end) = -32, low 8 bits DE
      {"%\xB0\xA1", "\xDE"},
      {"", ""},
      {"plain \xD6\xD0", "plain \xD6\xD0"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
  EXPECT_EQ(UrlDecode("%e4%b8%ad", true), "\xD6\xD0");
  EXPECT_EQ(UrlDecode("%e4%b8%ad", false), "\xE4\xB8\xAD");
}

TEST(UrlDecode, EveryByteAfterAPercentSign) {
  // The digit table must agree with the rule for every byte value: 0-9, A-F, a-f count
  // their value, anything else -2.
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    int value = -2;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    const auto expected = static_cast<unsigned char>((16 * value + 1) & 0xFF);
    const Text in = {'%', c, '1'};
    const Text out = UrlDecode(in);
    if (expected == 0) {
      EXPECT_EQ(out, "") << b;
    } else {
      ASSERT_EQ(out.size(), 1u) << b;
      EXPECT_EQ(static_cast<unsigned char>(out[0]), expected) << b;
    }
  }
}

TEST(UrlDecode, TenMegabytesOfPercentSigns) {
  const Text page(10 * 1024 * 1024, '%');
  const Text out = UrlDecode(page, true);
  // Every group of three "%" decodes to DE; as UTF-8 that is ill-formed, one "?" each.
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.find_first_not_of('?'), Text::npos);
}

using testing::Hex;

// Decoding from UTF-8 runs in one pass; it must give exactly the bytes of percent-decoding
// first and converting the result afterwards, ill-formed UTF-8 and the conversion's buffer
// rule included.
TEST(UrlDecode, FromUtf8InOnePassIsDecodingThenConverting) {
  const Text cases[] = {
      "50%</td><td>7</td>",               // "%</" is DE: a lead byte that 't' does not continue
      "\xC0\x80",                         // two ill-formed bytes, one GBK character: "??"
      "\xC0\x80\xC0\x80",                 // four units, room for three: cut to "???"
      "%C0%80%C0%80%C0%80",
      "%E4%B8\xAD|\xE4%B8%ad",              // escapes and raw bytes in one sequence
      "\xE4%00\xB8%00\xAD",                 // an escape worth 0 inside a sequence appends nothing
      "\xE4\xB8",                           // cut short at the end
      "\xF0\x9F\x98\x80 \xF4\x90\x80\x80",  // a supplementary character; above U+10FFFF
      "\xED\xA0\x80\xED\x9F\xBF",           // a surrogate is ill-formed, U+D7FF is not
      "\xE0\x9F\x80\xE0\xA0\x80",           // overlong, and the first three-byte character
      "\xE2\x82\xAC\xC2\x80",               // the euro sign is one GBK byte; U+0080 is not in GBK
      "\xEA\xB0\x80\xE2\x80\x8B\xEF\xBB\xBF\xC2\xAD",  // hangul and default-ignorable characters
      "e\xCC\x81\xEF\xBF\xBE",               // a combining mark stays apart; a noncharacter
      std::string("ab\0\xE4\xB8\xAD", 6),     // the text ends at a zero byte
      std::string("%\0" "A\xB0", 4),          // ... but not at one an escape takes
      "%", "%%%", "%E",
  };
  for (const Text& c : cases) {
    EXPECT_EQ(UrlDecode(c, true), Utf8ToAnsi(UrlDecode(c, false))) << Hex(c);
  }
  EXPECT_EQ(UrlDecode("\xC0\x80", true), "??");
  EXPECT_EQ(UrlDecode("\xC0\x80\xC0\x80", true), "???");

  // Texts glued from pieces that meet in every way.
  const Text pieces[] = {"a",        "<td>",     "%",        "%2",       "%E4",      "%B8",      "%ad",
                         "%00",      "\xE4",     "\xB8",     "\xAD",     "\xC0",     "\x80",     "\xFF",
                         "\xF0\x9F", "\x98\x80", "\xED\xA0", "\xEA\xB0", "\xE2\x80", "\x8B",     "\xCE\xA9",
                         "%</",      "%G1",      "\xB0\xA1", "\xF4",     "\x90"};
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    Text text;
    for (int k = static_cast<int>(random() % 10); k > 0; --k) {
      if (random() % 6 == 0) {
        text += static_cast<char>(random() % 255 + 1);
      } else {
        text += pieces[random() % std::size(pieces)];
      }
    }
    ASSERT_EQ(UrlDecode(text, true), Utf8ToAnsi(UrlDecode(text, false))) << Hex(text);
  }
  // A long text, so that the result crosses the decoder's buffers many times.
  Text page;
  while (page.size() < 300000) page += pieces[random() % std::size(pieces)];
  EXPECT_EQ(UrlDecode(page, true), Utf8ToAnsi(UrlDecode(page, false)));
}

// The two steps as the conversions define them: the decoded bytes read as UTF-8 into a buffer
// sized by their GBK reading, and that buffer written as GBK.
Text TwoSteps(const Text& text) { return Utf16ToMultiByte(MultiByteToUtf16(UrlDecode(text, false)), 936); }

TEST(UrlDecode, FromUtf8MatchesTheTwoStepsOnEveryEscape) {
  // Every value as an escape, upper and lower case, alone and glued to what decodes around it.
  Text upper, lower, between;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int b = 0; b < 256; ++b) {
    const Text escape = {'%', kHex[b >> 4], kHex[b & 15]};
    upper += escape;
    lower += {'%', static_cast<char>(std::tolower(kHex[b >> 4])), static_cast<char>(std::tolower(kHex[b & 15]))};
    between += "x" + escape + "\xE4\xB8\xAD";
    const Text alone[] = {escape, escape + "%80", escape + "%80%80", escape + "%80%80%80", "%E4" + escape + "%AD"};
    for (const Text& t : alone) ASSERT_EQ(UrlDecode(t, true), TwoSteps(t)) << Hex(t);
  }
  for (const Text& t : {upper, lower, between}) EXPECT_EQ(UrlDecode(t, true), TwoSteps(t)) << Hex(t);
}

// A page with a "%" before "</" in every row reads one unit more per row as UTF-8 than its
// GBK reading has characters, so the buffer rule cuts its end. Here that cut lands inside runs
// of every kind of character, past the decoder's notes, at both parities of the excess.
TEST(UrlDecode, FromUtf8CutByTheBufferRuleMatchesTheTwoSteps) {
  struct Run {
    const char* what;
    Text piece;
  };
  const Run runs[] = {
      {"ascii", "abc"},
      {"two-byte", "\xCE\xA9"},                      // one unit, one GBK character
      // Five rows' units more than GBK characters, three fewer in a run of four three-byte
      // characters whose bytes 80 count apart.
      {"rows and three-byte runs",
       "<td>52.3%</td><td>52.3%</td><td>52.3%</td><td>52.3%</td><td>52.3%</td>"
       "\xE3\x80\x81\xE3\x80\x81\xE3\x80\x81\xE4\xB8\xAD"},
      {"outside GBK", "\xC2\x80"},                    // U+0080 has no GBK form
      {"supplementary", "\xF0\x9F\x98\x80"},          // two units: the cut may split them
      {"escaped supplementary", "%F0%9F%98%80"},
      {"escapes", "%41%e4%b8%ad"},
      {"ill-formed", "\xC0\x80"},                     // two units, one GBK character
      {"rows", "<td>52.3%</td>"},
  };
  // Well-formed text, raw and escaped, before the first ill-formed byte: its GBK reading
  // counts towards the buffer too.
  Text head;
  for (int k = 0; k < 300; ++k) head += "\xE8\x89\xBE%E6%AC%A7 a%41\xCE\xA9";
  for (const std::size_t rows : {20000u, 20001u}) {
    Text dense = head;
    for (std::size_t r = 0; r < rows; ++r) dense += "<td>52.3%</td>";
    for (const Run& run : runs) {
      Text page = dense;
      while (page.size() < dense.size() + 4 * rows * run.piece.size()) page += run.piece;
      page += "</html>";
      const Text out = UrlDecode(page, true);
      EXPECT_EQ(out, TwoSteps(page)) << run.what << ", " << rows << " rows";
      EXPECT_EQ(out.find("</html>"), Text::npos) << run.what << ": the end is cut";
    }
  }
}

// Runs of three-byte characters, read four at a time where they allow it: runs of every
// length around that, with a character of another kind at every place in them, near the end
// of the text and far from it, counted for the buffer rule (after an ill-formed part) or not.
TEST(UrlDecode, FromUtf8RunsOfThreeByteCharacters) {
  const Text common = "\xE4\xB8\xAD";  // a Chinese character
  const Text others[] = {
      "\xEF\xBC\x9A",  // a full-width colon: the same kind
      "\xE3\x80\x81",  // an ideographic comma: its byte 80 counts apart for the buffer rule
      "\xE2\x82\xAC",  // the euro sign: one GBK byte
      "\xE0\xA0\x80",  // U+0800: not in GBK
      "\xEF\xBF\xBE",  // a noncharacter
      "\xE0\x8E\xA9",  // an overlong omega (the text's two-byte one comes first)
      "\xED\xA0\x80",  // a surrogate
      "\xE4\xB8",      // cut short
      "%E4%B8%AD",     // escaped
      "a",
  };
  for (const Text before : {"", "\xC0\x80"}) {
    for (const Text after : {"b", "bbbbbbbbbbbbbbbbb"}) {
      for (int length = 1; length <= 9; ++length) {
        for (int at = 0; at < length; ++at) {
          for (const Text& other : others) {
            Text text = before + "\xCE\xA9<td>";
            for (int k = 0; k < length; ++k) text += k == at ? other : common;
            text += after;
            ASSERT_EQ(UrlDecode(text, true), TwoSteps(text)) << Hex(text);
          }
        }
      }
    }
  }
}

TEST(UrlDecode, PageRoundTrip) {
  const Text page = Utf8ToAnsi("<td>52.3%</td><td>艾欧尼亚</td>");
  const Text encoded = UrlEncode(page, true, true);
  EXPECT_EQ(UrlDecode(encoded, true), page);
}

}  // namespace
}  // namespace brenvik
