// Names out of pasted lobby and chat text, case by case; then the name checks per name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/lobby_names.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

using Names = std::vector<std::string>;

// leftOut defaults to 0, so cases that give no count expect that every distinct name was kept.
struct Case {
  const char* what;
  std::string pasted;
  Names names;
  std::size_t leftOut = 0;
};

// Each case shows how text is split into names: by line ends and by the listed separators, with
// surrounding blanks and invisible marks trimmed, then time stamps and join notices removed. Names
// that repeat keep only their first place.
TEST(LobbyNames, ExtractsTheNamesOfPastedText) {
  const Case cases[] = {
      {"one name a line, LF, CR LF and a lone CR", "甲\n乙\r\n丙\r丁", {"甲", "乙", "丙", "丁"}},
      {"every separator, ASCII and full-width", "甲，乙,丙、丁;戊；己", {"甲", "乙", "丙", "丁", "戊", "己"}},
      {"blanks around names and separators", " \t甲 ，\u3000乙\u3000、 丙\u00A0", {"甲", "乙", "丙"}},
      {"blanks inside a name are kept", "Ash Ketchum，青石 过客", {"Ash Ketchum", "青石 过客"}},
      {"a byte-order mark and a zero-width space", "\uFEFF甲\n\u200B乙\u200B", {"甲", "乙"}},
      {"blank lines, blank-only lines and empty pieces", "\n\n 甲 \n \u3000 \n\t\n,乙,,，丙，\n\n", {"甲", "乙", "丙"}},
      {"an empty text", "", {}},
      {"stamps bracketed, bare, with seconds, full-width",
       "[21:03] 甲\n21:04 乙\n[9:05:33]丙\n【21:06】丁\n21：07\u3000戊",
       {"甲", "乙", "丙", "丁", "戊"}},
      {"a line that is only a stamp", "[21:03]\n21:03\n甲", {"甲"}},
      {"no stamp: a bare clock stuck to the name, an hour past 23, three-digit minutes",
       "21:03甲\n25:00 乙\n[21:035] 丙",
       {"21:03甲", "25:00 乙", "[21:035] 丙"}},
      {"every join notice, with and without a blank before it",
       "甲 加入了队伍聊天\n乙进入了房间\n丙 加入了房间\nDoe joined the lobby",
       {"甲", "乙", "丙", "Doe"}},
      {"a notice with a stamp, a full stop, an exclamation mark, other letter case",
       "[21:03] 青石过客R2 加入了队伍聊天。\n[21:04] Doe Joined The Lobby!\n21:05 疾风之影 进入了房间！",
       {"青石过客R2", "Doe", "疾风之影"}},
      {"notices on several names of one line", "甲 加入了房间，乙 加入了房间", {"甲", "乙"}},
      {"a notice alone is no name", "加入了队伍聊天\n[21:03] 进入了房间", {}},
      {"a notice inside a name stays", "加入了房间的人，进入了房间吗", {"加入了房间的人", "进入了房间吗"}},
      {"duplicates across lines and on one line, first place kept", "甲\n乙，甲\n[21:03] 乙 加入了房间\n丙",
       {"甲", "乙", "丙"}},
      {"names that differ only in case or width are different names", "abc，ABC，ａｂｃ", {"abc", "ABC", "ａｂｃ"}},
      {"look-alikes of the separators stay inside names",
       "甲\uFE50乙\n丙\uFF64丁\n戊\u201A己\n庚\uFE54辛\n壬\u037E癸\n子\uFE51丑\n寅\uFE10卯",
       {"甲\uFE50乙", "丙\uFF64丁", "戊\u201A己", "庚\uFE54辛", "壬\u037E癸", "子\uFE51丑", "寅\uFE10卯"}},
      {"bytes of no UTF-8 character stay in the name", "甲\xFF乙，\xE4\xB8丙", {"甲\xFF乙", "\xE4\xB8丙"}},
  };
  // Both the names and the count of names left out are compared for every case; the case's `what`
  // text identifies the one that fails.
  for (const Case& c : cases) {
    const LobbyNames got = ExtractLobbyNames(c.pasted);
    EXPECT_EQ(got.names, c.names) << c.what;
    EXPECT_EQ(got.leftOut, c.leftOut) << c.what;
  }
}

// Each number from `from` to `to` becomes the fixed name prefix followed by that number, and each
// is followed by the separator, the last one included.
std::string Numbered(int from, int to, const char* separator) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "玩家" + std::to_string(i) + separator;
  return text;
}

// Gives the names Numbered's text should come back as, in the same order, with no separators.
Names NumberedNames(int from, int to) {
  Names names;
  for (int i = from; i <= to; ++i) names.push_back("玩家" + std::to_string(i));
  return names;
}

// In the last case, names 1 to 10 are kept; 11, 12 and 13 are left out, and their repeats are not
// counted again, and 2 and 3 repeat names already kept, so leftOut is 3.
TEST(LobbyNames, KeepsTheFirstTenDistinctNamesAndCountsTheOthers) {
  const Case cases[] = {
      {"ten names: none left out", Numbered(1, 10, "\n"), NumberedNames(1, 10), 0},
      {"eleven names: one left out", Numbered(1, 11, "，"), NumberedNames(1, 10), 1},
      {"duplicates do not count toward the ten", Numbered(1, 5, "\n") + Numbered(1, 10, "\n"), NumberedNames(1, 10),
       0},
      {"a duplicate past the ten is counted once", Numbered(1, 13, ",") + Numbered(11, 13, ",") + Numbered(2, 3, ","),
       NumberedNames(1, 10), 3},
  };
  for (const Case& c : cases) {
    const LobbyNames got = ExtractLobbyNames(c.pasted);
    EXPECT_EQ(got.names, c.names) << c.what;
    EXPECT_EQ(got.leftOut, c.leftOut) << c.what;
  }
}

TEST(LobbyNames, OverlongLinesAreScannedWholeAndStayOneName) {
  // A line of a megabyte: one name (the check says it is too long), the next line's name
  // still found; a megabyte of separators gives no name at all.
  const std::string longName(1 << 20, 'x');
  // The stamp in front and the join notice behind are removed even around a megabyte-long name, so
  // names[0] equals longName byte for byte.
  const LobbyNames one = ExtractLobbyNames("[21:03] " + longName + " 加入了队伍聊天\n甲");
  ASSERT_EQ(one.names.size(), 2u);
  EXPECT_EQ(one.names[0], longName);
  EXPECT_EQ(one.names[1], "甲");

  std::string separators;
  // 2^18 full-width commas, three UTF-8 bytes each, make 768 KiB of separators that produce no
  // name before the line end.
  for (int i = 0; i < (1 << 18); ++i) separators += "，";
  EXPECT_EQ(ExtractLobbyNames(separators + "\n乙").names, Names{"乙"});
}

TEST(LobbyNames, EachNameIsCheckedAsTheMainWindowChecksItsNameBox) {
  const Site site{"http://stats.test", "http://img.test/promo.jpg"};
  // Twelve distinct names go in: five on their own lines, then seven numbered ones. The first ten
  // are kept and checked, and 2 are left out.
  const CheckedLobbyNames got = ReadLobbyNames(
      "青石过客R2\n😀玩家\n玩家\xFF\n" + std::string(1000, 'y') + "\n疾风之影\n" + Numbered(1, 7, ","), site,
      Utf8ToAnsi("艾欧尼亚(电信一)"));
  ASSERT_EQ(got.names.size(), 10u);
  EXPECT_EQ(got.leftOut, 2u);

  const struct {
    const char* name;
    std::optional<NameFault> fault;
  } expected[] = {{"青石过客R2", std::nullopt},
                  {"😀玩家", NameFault::kNoGbk},
                  {"玩家\xFF", NameFault::kNotUtf8},
                  {nullptr, NameFault::kTooLong},
                  {"疾风之影", std::nullopt}};
  // The name of row 3 is not compared, since its long text is not repeated here; only its kTooLong
  // fault is checked.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    if (expected[i].name != nullptr) {
      EXPECT_EQ(got.names[i].name, expected[i].name) << i;
    }
    ASSERT_EQ(got.names[i].problem.has_value(), expected[i].fault.has_value()) << i;
    if (expected[i].fault) {
      EXPECT_EQ(got.names[i].problem->fault, *expected[i].fault) << i;
    }
  }
  // The problem is CheckName's own, as the main window would report it.
  EXPECT_EQ(got.names[1].problem->codePoint, U'\U0001F600');
  // The two characters before the 0xFF take three UTF-8 bytes each, so it is byte 7, counting from
  // 1.
  EXPECT_EQ(got.names[2].problem->byte, 7u);
  // Positions 5 to 9 hold the first five numbered names, and none of them has a problem.
  for (std::size_t i = 5; i < 10; ++i) EXPECT_FALSE(got.names[i].problem) << got.names[i].name;
}

}  // namespace
}  // namespace brenvik
