// Origins from the command line and the environment: what counts as an origin, and which
// source wins.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lookup/site.h"
#include "tests/support/environment_map.h"
#include "text/utf8.h"

namespace brenvik {
namespace {

TEST(ParseOrigin, GoodOriginsComeBackWithoutTheFinalSlash) {
  const struct {
    const char* text;
    const char* origin;
  } good[] = {
      {"http://stats.test", "http://stats.test"},
      {"http://stats.test/", "http://stats.test"},
      {"https://stats.test:8443", "https://stats.test:8443"},
      {"http://127.0.0.1:8086/", "http://127.0.0.1:8086"},
      {"HTTP://Stats.Test:1", "http://Stats.Test:1"},
      {"HttpS://a", "https://a"},
      {"http://my_host-1.example.org:65535", "http://my_host-1.example.org:65535"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://[2001:db8::7]", "http://[2001:db8::7]"},
      {"http://[::ffff:127.0.0.1]", "http://[::ffff:127.0.0.1]"},
  };
  for (const auto& row : good) {
    // The expected value is wrapped in an optional, so a refusal (nullopt) also fails the check.
    // The streamed text names the row that failed.
    EXPECT_EQ(ParseOrigin(row.text), std::optional<Text>(row.origin)) << row.text;
  }
}

TEST(ParseOrigin, AnythingElseIsRefused) {
  // Each input below is refused. They include a path, a query, a fragment, a user part, an empty
  // or out-of-range port (0 and 65536 both), whitespace around the text, an empty label, an
  // unbracketed IPv6 address and a host outside ASCII.
  const char* bad[] = {
      "",
      "stats.test",
      "//stats.test",
      "ftp://stats.test",
      "http:/stats.test",
      "http://",
      "http:///",
      "http://stats.test//",
      "http://stats.test/playerDetail.php",
      "http://stats.test?x=1",
      "http://stats.test#top",
      "http://user@stats.test",
      "http://stats.test:",
      "http://stats.test:0",
      "http://stats.test:65536",
      "http://stats.test:123456",
      "http://stats.test:-1",
      "http://stats.test:8o",
      "http://stats.test:80:81",
      "http://stats..test",
      "http://.stats.test",
      "http://stats.test.",
      "http://stats test",
      " http://stats.test",
      "http://stats.test ",
      "http://stats.test\n",
      "http://::1",
      "http://[]",
      "http://[::1",
      "http://[stats.test]",
      "http://[::1]x",
      "http://统计.test",
  };
  for (const char* text : bad) {
    // The quotes around the text make the whitespace rows readable when one fails.
    EXPECT_EQ(ParseOrigin(text), std::nullopt) << '"' << text << '"';
  }
}

// The host is checked whole, so that what passes can be sent as it is: its length, its
// labels, a host of numbers only as an IPv4 address, a bracketed one as an IPv6 address.
TEST(ParseOrigin, HostsAreCheckedWhole) {
  // Three 63-character labels, three dots and a 61-character label give 3*63+3+61 = 253
  // characters, the longest host the first row accepts. Adding "c" makes 254, which is refused.
  const std::string label63(63, 'a');
  const std::string host253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  // A host of digits and dots passes only as four decimal parts from 0 to 255 with no leading
  // zeros. A last label of digits only, or one starting with 0x, is refused. "1.2.3.x" passes
  // because its last label is a name.
  const struct {
    std::string host;
    bool good;
  } rows[] = {
      {host253, true},
      {host253 + "c", false},
      {std::string(300, 'h'), false},
      {label63 + ".test", true},
      {label63 + "a.test", false},
      {"10.0.0.1", true},
      {"255.255.255.255", true},
      {"256.0.0.1", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"01.2.3.4", false},
      {"8080", false},
      {"1.2.3.x", true},  // a name
      {"127.1", false},
      {"0x7f000001", false},  // hexadecimal: 127.0.0.1 to libcurl
      {"0X7F.0.0.1", false},
      {"127.0.0.0x1", false},
      {"stats.0x", false},
      {"stats.123", false},
      {"0xab.test", true},
      {"0x.test", true},
      {"[fe80::1]", true},
      {"[1:2:3:4:5:6:7:8]", true},
      {"[::ffff:10.0.0.1]", true},
      {"[:::]", false},
      {"[1::2::3]", false},
      {"[1:2:3:4:5:6:7:8:9]", false},
      {"[12345::]", false},
      {"[::ffff:1.2.3]", false},
      {"[::1.]", false},
  };
  for (const auto& row : rows) {
    // Every host gets the same scheme and port, so the host alone decides each row.
    const std::string origin = "http://" + row.host + ":8080";
    EXPECT_EQ(ParseOrigin(origin).has_value(), row.good) << row.host;
  }
}

TEST(DefaultSite, IsTheSampleSiteOnItsDefaultPortAndParses) {
  EXPECT_EQ(DefaultOrigin(), "http://127.0.0.1:18086");
  // The default origin goes through ParseOrigin unchanged, so it has no trailing slash or
  // uppercase scheme to normalise.
  EXPECT_EQ(ParseOrigin(DefaultOrigin()), std::optional<Text>(DefaultOrigin()));
  const Site site = DefaultSite();
  EXPECT_EQ(site.statsOrigin, DefaultOrigin());
  // Both the stats origin and the promo address come from the default when nothing names a site.
  EXPECT_EQ(site.promoUrl, DefaultOrigin() + kPromoPath);
}

using testing::Env;

TEST(ChooseSite, OptionBeatsEnvironmentBeatsFileBeatsDefault) {
  // Each origin is settled on its own, in this order: option, environment variable, file, default.
  // For example, "option over environment" takes stats from the option and image from the
  // variable. An empty variable counts as unset, and a bad variable hidden by a good option raises
  // no error.
  const std::string d = DefaultOrigin();
  // The file's stats origin ends in a slash, and the rows expect it without one, so file values
  // are normalised like the others.
  const OriginOptions file = {.statsOrigin = "http://s.file/", .imageOrigin = "http://i.file"};
  const struct {
    const char* what;
    OriginOptions options;
    std::map<std::string, std::string> env;
    OriginOptions file;
    std::string stats, image;
  } rows[] = {
      {"nothing given", {}, {}, {}, d, d},
      {"environment only", {}, {{"BRENVIK_STATS_ORIGIN", "http://s.env"}, {"BRENVIK_IMAGE_ORIGIN", "http://i.env/"}},
       {}, "http://s.env", "http://i.env"},
      {"options only", {.statsOrigin = "http://s.opt", .imageOrigin = "https://i.opt:9"}, {}, {}, "http://s.opt",
       "https://i.opt:9"},
      {"option over environment",
       {.statsOrigin = "http://s.opt"},
       {{"BRENVIK_STATS_ORIGIN", "http://s.env"}, {"BRENVIK_IMAGE_ORIGIN", "http://i.env"}},
       {},
       "http://s.opt",
       "http://i.env"},
      {"an empty variable is not set", {}, {{"BRENVIK_STATS_ORIGIN", ""}}, {}, d, d},
      {"a good option hides a bad variable", {.imageOrigin = "http://i.opt"}, {{"BRENVIK_IMAGE_ORIGIN", "nonsense"}},
       {}, d, "http://i.opt"},
      {"the file alone", {}, {}, file, "http://s.file", "http://i.file"},
      {"the environment over the file", {}, {{"BRENVIK_STATS_ORIGIN", "http://s.env"}}, file, "http://s.env",
       "http://i.file"},
      {"an empty variable leaves the file", {}, {{"BRENVIK_IMAGE_ORIGIN", ""}}, file, "http://s.file", "http://i.file"},
      {"the option over both", {.imageOrigin = "http://i.opt"}, {{"BRENVIK_IMAGE_ORIGIN", "http://i.env"}}, file,
       "http://s.file", "http://i.opt"},
      {"a file with one setting", {}, {}, {.imageOrigin = "http://i.file"}, d, "http://i.file"},
  };
  for (const auto& row : rows) {
    const SiteChoice choice = ChooseSite(row.options, Env(row.env), row.file);
    // On a failed choice the message printed is ChooseSite's own error text.
    ASSERT_TRUE(choice.site) << row.what << ": " << choice.error;
    EXPECT_EQ(choice.site->statsOrigin, row.stats) << row.what;
    // The image origin is checked through promoUrl, which is that origin followed by kPromoPath.
    EXPECT_EQ(choice.site->promoUrl, row.image + kPromoPath) << row.what;
    // No row names the default address itself: where it is chosen, nothing named a site.
    EXPECT_EQ(choice.site->statsOriginDefault, row.stats == d) << row.what;
    // A successful choice carries an empty error.
    EXPECT_EQ(choice.error, "") << row.what;
  }
}

TEST(ChooseSite, ABadValueIsNamedWithWhereItCameFrom) {
  // Every message has the form bad <source> "<value>", followed by this shared tail. The source is
  // the option's or the variable's name.
  const std::string tail = ": an origin is http:// or https://, a host and an optional port";
  const struct {
    OriginOptions options;
    std::map<std::string, std::string> env;
    // In the last row both options are bad, yet only --stats-origin is named, so the stats value
    // is checked first. In the newline row the value is shown escaped as \x0A, as QuotedValue
    // does.
    std::string error;
  } rows[] = {
      {{.statsOrigin = "ftp://x"}, {}, "bad --stats-origin \"ftp://x\"" + tail},
      {{.statsOrigin = ""}, {}, "bad --stats-origin \"\"" + tail},
      {{.imageOrigin = "http://i.test/promo.jpg"}, {}, "bad --image-origin \"http://i.test/promo.jpg\"" + tail},
      {{}, {{"BRENVIK_STATS_ORIGIN", "localhost:8080"}}, "bad BRENVIK_STATS_ORIGIN \"localhost:8080\"" + tail},
      {{}, {{"BRENVIK_IMAGE_ORIGIN", "http://a\nb"}}, "bad BRENVIK_IMAGE_ORIGIN \"http://a\\x0Ab\"" + tail},
      {{.statsOrigin = "bad", .imageOrigin = "worse"}, {}, "bad --stats-origin \"bad\"" + tail},
  };
  for (const auto& row : rows) {
    // No file is passed here, so only options and environment can supply the bad value.
    const SiteChoice choice = ChooseSite(row.options, Env(row.env));
    // When there is an error, no site comes back with it.
    EXPECT_FALSE(choice.site) << row.error;
    EXPECT_EQ(choice.error, row.error);
  }
}

// What a page or a user may put in a value that a terminal would take as a command: the
// escape of a report line (EscapeControls, tab kept) and of a quoted value in a message
// (QuotedValue, tab, quote and backslash escaped too).
TEST(EscapeControls, NothingATerminalTakesAsACommandGetsThrough) {
  const struct {
    std::string value;
    std::string escaped;
    std::string quoted;
  } rows[] = {
      {"青石 R2", "青石 R2", "\"青石 R2\""},
      {"a\x1b[2Jb", "a\\x1B[2Jb", "\"a\\x1B[2Jb\""},                               // ESC: clear the screen
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07", "\"\\x1B]0;title\\x07\""},     // OSC: the window title
      {"a\r\n玩家：x", "a\\x0D\\x0A玩家：x", "\"a\\x0D\\x0A玩家：x\""},           // a forged line
      {"a\tb", "a\tb", "\"a\\x09b\""},
      {"del\x7f", "del\\x7F", "\"del\\x7F\""},
      {"c1\xC2\x9B", "c1\\u009B", "\"c1\\u009B\""},                                // CSI as one C1 character
      {"abc\xE2\x80\xAE", "abc\\u202E", "\"abc\\u202E\""},                        // right-to-left override
      {"\xE2\x81\xA6x\xE2\x80\x8F", "\\u2066x\\u200F", "\"\\u2066x\\u200F\""},
      {"ab\xFF\xC0", "ab\\xFF\\xC0", "\"ab\\xFF\\xC0\""},                       // not UTF-8
      {"say \"hi\" \\", "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(EscapeControls(row.value), row.escaped) << row.value;
    // Both escapes are checked on the same value, so their rules can be compared row by row.
    EXPECT_EQ(QuotedValue(row.value), row.quoted) << row.value;
  }
  // A long value is cut at a number of characters, never inside one.
  EXPECT_EQ(QuotedValue("青石过客R2", 3), "\"青石过\"...");
  // A value exactly at the limit gets its quotes but no "..." marker.
  EXPECT_EQ(QuotedValue("abc", 3), "\"abc\"");
  // Ten million characters cut to 40 give forty "a"s in quotes followed by "...", so the limit
  // holds however long the input is.
  EXPECT_EQ(QuotedValue(std::string(10'000'000, 'a'), 40), "\"" + std::string(40, 'a') + "\"...");
}

}  // namespace
}  // namespace brenvik
