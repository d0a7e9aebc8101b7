// brenvik-lookup run as a script runs it, against the sample site on a free loopback port:
// its exit codes, the server it asks for, and --demo; several names, from the arguments and
// standard input, as text and as JSON Lines, the time limit, and the requests on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <fstream>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "lookup/config_file.h"
#include "lookup/site.h"
#include "net/page_fetch.h"
#include "tests/cli/program_run.h"
#include "text/utf8.h"
#ifndef _WIN32
#include "tests/support/endless_picture_site.h"
#endif
#include "tests/support/loopback_server.h"
#include "tests/support/temp_directory.h"
#include "tests/support/sanitizers.h"
#include "demo/pages.h"
#include "demo/sample_site.h"

namespace brenvik {
namespace {

using testing::EnvironmentChanges;
using testing::ProgramRun;
using testing::RunProgram;

// The locale of a child (LC_ALL and LC_MESSAGES unset, LANG set): English or Chinese messages.
const EnvironmentChanges kEnglish = {{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "C.UTF-8"}};
// Tests pass it to Lookup or into an environment list as their extra changes: the help, usage and
// run messages and the text report's labels then come in Chinese, while the JSON and exit codes
// stay the same.
const EnvironmentChanges kChinese = {{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "zh_CN.UTF-8"}};

// The messages these tests read are English whatever the machine's locale: every child
// inherits kEnglish unless a test gives another.
void SpeakEnglish() {
  // Changes this test process's own environment, not one child's, so every program started
  // afterwards inherits English messages unless its EnvironmentChanges says otherwise. On Windows,
  // _putenv_s with an empty value removes the variable, which stands in for unsetenv.
  for (const auto& [name, value] : kEnglish) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.value_or("").c_str());
#else
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
#endif
  }
}

// One sample site serves every test of the suite. It is started once before the first test and
// deleted after the last, so no test may stop it or rely on its state from an earlier test.
class LookupCommand : public ::testing::Test {
 protected:
  // SpeakEnglish runs before anything is started, so every child of every test in the suite
  // inherits the English locale.
  static void SetUpTestSuite() {
    SpeakEnglish();
    // A static member cannot own the site by value here. It is allocated once and freed in
    // TearDownTestSuite, and Start must succeed before any test can point brenvik-lookup at its
    // Origin.
    site_ = new brenvik::demo::SampleSite;
    ASSERT_TRUE(site_->Start());
  }
  // Deleting the site ends it for the suite. site_ is set back to null so nothing can reach the
  // freed object.
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }

  // brenvik-lookup pointed at the sample site through the environment.
  static ProgramRun Lookup(const std::vector<std::string>& arguments, const EnvironmentChanges& more = {}) {
    // No configuration file of the user's: no base directory to find one in.
    EnvironmentChanges env = {{"BRENVIK_STATS_ORIGIN", site_->Origin()}, {"BRENVIK_IMAGE_ORIGIN", site_->Origin()},
                              {testing::kConfigHomeVariable, std::nullopt}, {"HOME", std::nullopt}};
    // The extra changes go after the defaults, and the tests rely on a later entry for the same
    // variable taking effect. The bad BRENVIK_IMAGE_ORIGIN row of
    // BadUsageIsTwoWithAMessageAndNoQuery overrides the sample site's origin this way.
    env.insert(env.end(), more.begin(), more.end());
    return RunProgram(BRENVIK_LOOKUP, arguments, env);
  }

  // Parses without exceptions. Empty or malformed output gives a discarded value, so every
  // comparison against it fails as an assertion instead of aborting the test with a throw.
  static nlohmann::json Json(const ProgramRun& run) {
    return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
  }

  static brenvik::demo::SampleSite* site_;
};

brenvik::demo::SampleSite* LookupCommand::site_ = nullptr;

// Counts code points rather than bytes, so a line of Chinese help text is measured fairly: "青石a"
// is seven bytes but three code points.
std::size_t CodePointCount(std::string_view utf8) {
  // Counts every byte that is not a UTF-8 continuation byte (bit pattern 10xxxxxx). Each code
  // point has exactly one leading byte, so this gives the code point count of well-formed UTF-8.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Exit code 0 means found and 1 means not found, with nothing on standard error in either case. A
// player who does not exist is a result, not an error.
TEST_F(LookupCommand, FoundIsZeroNotFoundIsOne) {
  const ProgramRun found = Lookup({"青石过客R2"});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.err, "");
  const ProgramRun missing = Lookup({"--json", "没有这个人"});
  EXPECT_EQ(missing.exitCode, 1) << missing.err;
  EXPECT_EQ(missing.err, "");
  // With --json, a missing player still gets an object, with found set to false.
  EXPECT_EQ(Json(missing)["found"], false);
}

// --line: one line a player, in the order of the names, the same line the window copies;
// a player not found or whose page failed says so in its line.
TEST_F(LookupCommand, LineWritesOneRecordLineAPlayerInTheOrderOfTheNames) {
  // Three names with --server 电信二. One of them is missing, so the exit code is 1 even though the
  // other two are found.
  const ProgramRun run = Lookup({"--line", "--server", "电信二", "青石过客R2", "没有这个人", "疾风之影"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "");
  // Everything before the third name's line is compared byte for byte. The missing player's line
  // carries only name, server and 查无此人.
  EXPECT_EQ(run.out.substr(0, run.out.find("疾风之影")),
            "青石过客R2 祖安(电信二) 30级 战斗力5821(超凡大师) 匹配52.3% 排位48.0% 大乱斗60.8% 近五场:胜负胜胜负\n"
            "没有这个人 祖安(电信二) 查无此人\n");
  // For the last player, only the start of the line is checked, plus the fact that it is one line
  // ending in a line break.
  const std::string last = run.out.substr(run.out.find("疾风之影"));
  EXPECT_EQ(last.rfind("疾风之影 祖安(电信二) 30级 战斗力7730", 0), 0u) << last;
  EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << last;
  EXPECT_EQ(last.back(), '\n');

  // UnusedLoopbackPort gives a port that refuses connections. Every lookup fails, so each name
  // still gets its own --line line with the localized reason, and standard error names the player
  // and server before the origin.
  const std::string nobody = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  const ProgramRun failed = Lookup({"--line", "--stats-origin", nobody, "青石过客R2", "疾风之影"});
  // A failed page outranks a missing or found player: exit code 3.
  EXPECT_EQ(failed.exitCode, 3);
  EXPECT_EQ(failed.out, "青石过客R2 艾欧尼亚(电信一) 查询失败：连接被拒绝\n疾风之影 艾欧尼亚(电信一) 查询失败：连接被拒绝\n");
  EXPECT_EQ(failed.err.rfind("brenvik-lookup: 青石过客R2 (艾欧尼亚(电信一)): no page from the statistics site " + nobody, 0),
            0u)
      << failed.err;
}

TEST_F(LookupCommand, BadUsageIsTwoWithAMessageAndNoQuery) {
  const std::string origin = ": an origin is http:// or https://, a host and an optional port";
  const struct {
    std::vector<std::string> arguments;
    EnvironmentChanges env;
    std::string errStart;
  } rows[] = {
      {{}, {}, "brenvik-lookup: no NAME given"},
      {{"--jobs", "17", "a"}, {}, "brenvik-lookup: --jobs takes a whole number from 1 to 16, not \"17\""},
      {{"--jobs=two", "a"}, {}, "brenvik-lookup: --jobs takes a whole number from 1 to 16, not \"two\""},
      {{"--timeout", "0", "a"}, {}, "brenvik-lookup: --timeout takes a number of seconds above 0"},
      {{"--timeout", "86401", "a"}, {}, "brenvik-lookup: --timeout takes a number of seconds above 0 and at most 86400 (a day)"},
      {{"--timeout=-1", "a"}, {}, "brenvik-lookup: --timeout takes a number of seconds above 0"},
      {{"--bogus", "a"}, {}, "brenvik-lookup: unknown option --bogus"},
      {{"--\x1b]0;x\x07", "a"}, {}, "brenvik-lookup: unknown option --\\x1B]0;x\\x07"},
      {{"--server", "\x1b[2J", "a"}, {}, "brenvik-lookup: unknown server \"\\x1B[2J\";"},
      {{"--jobs", "\xE2\x80\xAE" "1", "a"}, {}, "brenvik-lookup: --jobs takes a whole number from 1 to 16, not \"\\u202E1\""},
      {{"-x", "a"}, {}, "brenvik-lookup: unknown option -x"},
      {{"--json=yes", "a"}, {}, "brenvik-lookup: --json takes no value"},
      {{"--line", "--json", "a"}, {}, "brenvik-lookup: --json and --line are two kinds of report: give one"},
      {{"a", "--server"}, {}, "brenvik-lookup: missing value after --server"},
      {{"--server", "电信九十", "a"}, {}, "brenvik-lookup: unknown server \"电信九十\"; the servers are"},
      {{"--server", "祖安", "a"}, {}, "brenvik-lookup: unknown server \"祖安\""},
      {{"--stats-origin", "stats.test", "a"}, {}, "brenvik-lookup: bad --stats-origin \"stats.test\"" + origin},
      {{"a"}, {{"BRENVIK_IMAGE_ORIGIN", "http://i.test/p"}}, "brenvik-lookup: bad BRENVIK_IMAGE_ORIGIN \"http://i.test/p\"" + origin},
      {{"--demo", "--image-origin=http://i.test", "a"}, {}, "brenvik-lookup: --demo runs the sample site itself"},
  };
  // Only the start of standard error is compared, because several messages go on (the
  // unknown-server list, the help hint).
  for (const auto& row : rows) {
    const ProgramRun run = Lookup(row.arguments, row.env);
    EXPECT_EQ(run.exitCode, 2) << row.errStart;
    EXPECT_EQ(run.err.rfind(row.errStart, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "") << row.errStart;
  }
  // An unknown server's message lists every entry, one a line.
  const ProgramRun run = Lookup({"--server", "x", "a"});
  // The list of servers is indented two spaces, one entry per line, and runs in a fixed order from
  // 艾欧尼亚(电信一) through 教育网专区(教育一).
  EXPECT_NE(run.err.find("\n  艾欧尼亚(电信一)\n  祖安(电信二)\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\n  教育网专区(教育一)\n"), std::string::npos) << run.err;
}

// Each of these is rejected as a bad --stats-origin with exit code 2: a malformed IPv6 literal, a
// 300-character host, an octet above 255, and a host in hexadecimal form.
TEST_F(LookupCommand, OriginsThatCannotBeSentAreUsageErrors) {
  const std::vector<std::string> origins = {"http://[:::]:1", "http://" + std::string(300, 'h'), "http://999.1.1.1:8080",
                                            "http://0x7f000001"};
  for (const std::string& origin : origins) {
    const ProgramRun run = Lookup({"--stats-origin", origin, "a"});
    EXPECT_EQ(run.exitCode, 2) << origin;
    EXPECT_EQ(run.err.rfind("brenvik-lookup: bad --stats-origin", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "") << origin;
  }
}

// Each row is one way a page can fail to arrive. The reason appears in the standard error line, in
// text mode (where standard output stays empty) and in the JSON "error" field, always with exit
// code 3.
TEST_F(LookupCommand, PageThatCannotBeDownloadedIsThreeWithItsReasonAndNoReport) {
  const std::string head = "<a href=\"/\"><img src=\"/a.bmp\" /></a><em>30</em>";  // found, were it whole
  const struct {
    const char* what;
    // A null handler starts no server, so the origin stays on an unused port and the reason is
    // "connection refused".
    testing::LoopbackServer::Handler serve;  // null: nobody listens
    std::string reason;
  } rows[] = {
      {"refused", nullptr, "connection refused"},
      {"an empty 503", [](const std::string&, int fd) { testing::SendAnswer(fd, 503, {{"Content-Length", "0"}}, ""); },
       "HTTP 503"},
      {"an empty 200", [](const std::string&, int fd) { testing::SendAnswer(fd, 200, {{"Content-Length", "0"}}, ""); },
       "empty answer"},
      {"cut before its Content-Length",
       [&](const std::string&, int fd) { testing::SendAnswer(fd, 200, {{"Content-Length", "5000"}}, head); },
       "answer cut short: " + std::to_string(head.size()) + " of 5000 bytes"},
      {"at the cap",
       [&](const std::string&, int fd) { testing::SendAnswer(fd, 200, {}, head + std::string(65u << 20, 'x')); },
       "larger than the 64 MiB a page may have"},
  };
  for (const auto& row : rows) {
    std::unique_ptr<testing::LoopbackServer> server;
    // Replaced by the row's own server whenever the row has a handler.
    std::string stats = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    if (row.serve) {
      server = std::make_unique<testing::LoopbackServer>(row.serve);
      stats = server->Url("");
    }
    // One line, naming the origin and the reason. With a single name there is no player prefix,
    // unlike the several-name messages.
    const std::string line = "brenvik-lookup: no page from the statistics site " + stats + ": " + row.reason + "\n";
    const ProgramRun text = Lookup({"--stats-origin", stats, "青石过客R2"});
    EXPECT_EQ(text.exitCode, 3) << row.what;
    EXPECT_EQ(text.out, "") << row.what;
    EXPECT_EQ(text.err, line) << row.what;

    const ProgramRun json = Lookup({"--json", "--stats-origin", stats, "青石过客R2"});
    EXPECT_EQ(json.exitCode, 3) << row.what;
    EXPECT_EQ(json.err, line) << row.what;
    // A failed page's object has exactly these four keys, with no found or profile. The address
    // shows that every byte of the name is percent-encoded, ASCII included: "R2" becomes %52%32.
    const nlohmann::ordered_json expected = {
        {"name", "青石过客R2"},
        {"server", "艾欧尼亚(电信一)"},
        {"address", stats + "/playerDetail.php?serverName=%E7%94%B5%E4%BF%A1%E4%B8%80&playerName="
                            "%E9%9D%92%E7%9F%B3%E8%BF%87%E5%AE%A2%52%32"},
        {"error", row.reason}};
    EXPECT_EQ(nlohmann::ordered_json::parse(json.out, nullptr, false), expected) << row.what << ": " << json.out;
  }
}

// With no variable, no configuration home and no HOME, the lookup goes to DefaultOrigin. The test
// is skipped if something happens to answer there, because the hint is added only to a refused
// connection in this case.
TEST_F(LookupCommand, NothingConfiguredAndNothingAnsweringGivesTheHint) {
  const std::string origin = DefaultOrigin();
  if (!PageFetch(origin + "/").empty()) GTEST_SKIP() << "something answers at " << origin;
  const ProgramRun run = RunProgram(BRENVIK_LOOKUP, {"青石过客R2"},
                                    {{"BRENVIK_STATS_ORIGIN", std::nullopt}, {"BRENVIK_IMAGE_ORIGIN", std::nullopt},
                                     {testing::kConfigHomeVariable, std::nullopt}, {"HOME", std::nullopt}});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "brenvik-lookup: no page from the statistics site " + origin +
                         ": connection refused (no site is configured: try --demo, or set --stats-origin, "
                         "BRENVIK_STATS_ORIGIN or stats-origin in the configuration file)\n");
}

// Every name that fails a check ends the run with exit code 2 before anything is sent. The watch
// server counts connections to prove that none was made.
TEST_F(LookupCommand, EveryNameCheckIsTwoAndSendsNothing) {
  testing::LoopbackServer watch([](const std::string&, int fd) {
    testing::SendAnswer(fd, 200, {}, "<html></html>");
  });
  // Each 'a' becomes %61 in the address, so 700 of them take 2,100 bytes and already pass the
  // 2047-byte request limit.
  const std::string longName(700, 'a');  // 2,100 bytes encoded
  const struct {
    std::string name;
    std::string problem;
  } rows[] = {
      {"", "an empty or blank name"},
      {" \t ", "an empty or blank name"},
      {"ab\xFF", "not UTF-8 (byte 3)"},
      {"a\xC0\x80", "not UTF-8 (byte 2)"},             // an overlong zero
      {"\xED\xA0\x80", "not UTF-8 (byte 1)"},          // a surrogate
      {"青石\xF0\x9F\x98\x80", "U+1F600 \xF0\x9F\x98\x80 has no GBK form"},
      {"김치", "U+AE40 김 has no GBK form"},
      {longName, "too long: its address would be longer than the 2047 bytes a request may have"},
      {"a\x1b[2Jb", "a control character, U+001B"},
      {"a\nb", "a control character, U+000A"},
      {"a\tb", "a control character, U+0009"},
      {"del\x7f", "a control character, U+007F"},
      {"\xE2\x80\xAE" "2R客过石青", "a control character, U+202E"},
  };
  // Each name comes after "--", so an empty name or one starting with a dash is still read as a
  // name.
  for (const auto& row : rows) {
#ifdef _WIN32
    // A Windows command line is UTF-16: bytes that are not UTF-8 cannot reach the program.
    if (row.problem.rfind("not UTF-8", 0) == 0) continue;
#endif
    const ProgramRun run = Lookup({"--stats-origin", watch.Url(""), "--", row.name});
    EXPECT_EQ(run.exitCode, 2) << row.problem;
    EXPECT_EQ(run.out, "");
    // At most the first 40 characters of the name are quoted.
    EXPECT_EQ(run.err, "brenvik-lookup: bad NAME " + QuotedValue(row.name, 40) + ": " + row.problem + "\n");
  }
  // None of the rejected names reached the server.
  EXPECT_EQ(watch.ConnectionCount(), 0);
  // Spaces around a name are kept and sent, as the window sends them; a name just short of
  // the limit is sent.
  EXPECT_EQ(Lookup({"--json", "--stats-origin", watch.Url(""), " 青石 "}).exitCode, 1);
  // 600 a's encode to 1,800 bytes, which leaves room for the rest of the request within 2047, so
  // the name is sent. The page is empty HTML, so the player is not found and the exit code is 1.
  EXPECT_EQ(Lookup({"--stats-origin", watch.Url(""), std::string(600, 'a')}).exitCode, 1);
  // Exactly the two lookups above reached the server, one connection each.
  EXPECT_EQ(watch.ConnectionCount(), 2);
  // The request head shows the leading and trailing spaces as %20, followed by the space that ends
  // the request target.
  EXPECT_NE(watch.Requests()[0].find("playerName=%20%E9%9D%92%E7%9F%B3%20 "), std::string::npos) << watch.Requests()[0];
}

// A full server entry and its short name give the same serverName in the address. With no
// --server, the first entry is used. The name "abc" is not on the sample site, so every row exits
// 1.
TEST_F(LookupCommand, ServerByEntryOrShortNameAsksForTheSameAddress) {
  // The player "abc" appears as %61%62%63: each byte is encoded, even plain ASCII letters.
  const std::string zuAn = site_->Origin() + "/playerDetail.php?serverName=%E7%94%B5%E4%BF%A1%E4%BA%8C&playerName=%61%62%63";
  const std::string first = site_->Origin() + "/playerDetail.php?serverName=%E7%94%B5%E4%BF%A1%E4%B8%80&playerName=%61%62%63";
  const struct {
    std::vector<std::string> arguments;
    std::string server, address;
  } rows[] = {
      {{"--json", "--server", "祖安(电信二)", "abc"}, "祖安(电信二)", zuAn},
      {{"--json", "--server=电信二", "abc"}, "祖安(电信二)", zuAn},
      {{"--json", "abc"}, "艾欧尼亚(电信一)", first},
      {{"--json", "--server", "教育一", "abc"}, "教育网专区(教育一)",
       site_->Origin() + "/playerDetail.php?serverName=%E6%95%99%E8%82%B2%E4%B8%80&playerName=%61%62%63"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = Lookup(row.arguments);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const nlohmann::json json = Json(run);
    EXPECT_EQ(json["server"], row.server) << run.out;
    EXPECT_EQ(json["address"], row.address) << run.out;
    EXPECT_EQ(json["name"], "abc");
  }
}

// After "--", "-abc" is a name, not an unknown option.
TEST_F(LookupCommand, DashDashLetsANameBeginWithADash) {
  const ProgramRun run = Lookup({"--json", "--", "-abc"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(Json(run)["name"], "-abc");
}

// --demo uses its own sample site and ignores the dead origin given in both variables.
TEST_F(LookupCommand, DemoFindsTheSamplePlayerWithNoOtherSite) {
  // The environment points at a dead port: --demo goes to its own site all the same.
  const std::string nobody = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  const ProgramRun run = RunProgram(BRENVIK_LOOKUP, {"--demo", "--json", "青石过客R2"},
                                    {{"BRENVIK_STATS_ORIGIN", nobody}, {"BRENVIK_IMAGE_ORIGIN", nobody}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json json = Json(run);
  EXPECT_EQ(json["found"], true);
  // The status line exactly as the sample site's page carries it.
  EXPECT_EQ(json["status"], "恭喜，以查询到结果！BY：Torvane");
  EXPECT_EQ(json["profile"]["level"], "30");
  // The address points at the demo's own loopback site, never at the dead origin in the
  // environment.
  EXPECT_EQ(json["address"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(json["address"].get<std::string>().find(nobody), std::string::npos);
}

// The player named in a detail page's request head ("playerName=%E9%9D%92..."), decoded.
std::string RequestedPlayer(const std::string& head) {
  std::string player;
  const std::size_t at = head.find("&playerName=");
  if (at == std::string::npos) return player;
  // The bound keeps a triple at the very end of the head from being read past its end.
  for (std::size_t i = at + 12; i + 3 <= head.size() && head[i] == '%'; i += 3) {
    player += static_cast<char>(std::stoi(head.substr(i + 1, 2), nullptr, 16));
  }
  return player;
}

// A statistics site on loopback: the sample site's page for each player, its pictures at
// `pictureOrigin` (or its own origin, read from the Host header, when empty), an empty answer
// for the player "fail", and a small picture for any other request.
testing::LoopbackServer::Handler StatsSite(std::string pictureOrigin = {}) {
  // The origin is captured by value, so the handler stays valid on the server's threads after
  // StatsSite returns.
  return [pictureOrigin](const std::string& head, int fd) {
    // Any request other than a detail page, such as an avatar, a promotional picture or another
    // picture, gets a 14-byte GIF so that picture downloads succeed.
    if (head.rfind("GET /playerDetail.php?", 0) != 0) {
      testing::SendAnswer(fd, 200, {{"Content-Type", "image/gif"}}, "GIF89a-picture");
      return;
    }
    const std::string player = RequestedPlayer(head);
    // The player "fail" gets a 200 with no body, which the program reports as "empty answer", a
    // failed page.
    if (player == "fail") {
      testing::SendAnswer(fd, 200, {{"Content-Length", "0"}}, "");
      return;
    }
    std::string origin = pictureOrigin;
    if (origin.empty()) {
      const std::size_t host = head.find("Host: ") + 6;
      origin = "http://" + head.substr(host, head.find("\r\n", host) - host);
    }
    // The page is always built for 电信一, whatever serverName was asked for, because the tests using
    // this site keep the default server.
    testing::SendAnswer(fd, 200, {{"Content-Type", "text/html; charset=utf-8"}},
                        demo::DetailPage("电信一", player, origin));
  };
}

// One JSON value per output line. A line that is not JSON becomes a discarded value, which makes
// any expectation on it fail.
std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false));
  }
  return lines;
}

// Five names, one of them twice, looked up two at a time. The output still follows the order of
// the arguments, and the duplicate is looked up and reported twice.
TEST_F(LookupCommand, SeveralNamesInTheirOrderAsJsonLinesAndAsText) {
  const std::vector<std::string> names = {"疾风之影", "nobody", "青石过客R2", "新来的小兵", "疾风之影"};
  std::vector<std::string> arguments = {"--jobs", "2", "--json"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  const ProgramRun json = Lookup(arguments);
  EXPECT_EQ(json.exitCode, 1) << json.err;
  EXPECT_EQ(json.err, "");
  const std::vector<nlohmann::json> lines = JsonLines(json.out);
  ASSERT_EQ(lines.size(), names.size()) << json.out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(lines[i]["name"], names[i]) << json.out;
    EXPECT_EQ(lines[i]["found"], names[i] != "nobody") << json.out;
  }
  // Each line is the object one name alone gets (which keeps its indented form).
  const ProgramRun alone = Lookup({"--json", "青石过客R2"});
  EXPECT_EQ(alone.out.rfind("{\n  \"name\": \"青石过客R2\",\n", 0), 0u) << alone.out;
  EXPECT_EQ(Json(alone), lines[2]);

  // Index 2 is "--json", which leaves --jobs 2 and the names, so the same run reports as text.
  arguments.erase(arguments.begin() + 2);  // text
  const ProgramRun text = Lookup(arguments);
  EXPECT_EQ(text.exitCode, 1) << text.err;
  std::vector<std::string> reports;
  // Reports are separated by one blank line. For "A\n\nB\n", the blank is at 1, so the first
  // report is "A\n" and the next starts at 3. The last report runs to the end.
  for (std::size_t from = 0; from < text.out.size();) {
    const std::size_t blank = text.out.find("\n\n", from);
    const std::size_t end = blank == std::string::npos ? text.out.size() : blank + 1;
    reports.push_back(text.out.substr(from, end - from));
    from = end + 1;
  }
  ASSERT_EQ(reports.size(), names.size()) << text.out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(reports[i].rfind("Player: " + names[i] + "  Server: 艾欧尼亚(电信一)\nStatus: ", 0), 0u) << reports[i];
    EXPECT_EQ(reports[i].find("玩家等级：") != std::string::npos, names[i] != "nobody") << reports[i];
  }
  // One name's text is what it always was: no heading.
  EXPECT_EQ(Lookup({"青石过客R2"}).out.rfind("Status: ", 0), 0u);
}

// "-" takes the lines of standard input at its place among the names. CR LF is read as a line end,
// and blank or whitespace-only lines are skipped, but spaces around a name are kept: "  nobody "
// is looked up as written.
TEST_F(LookupCommand, DashReadsNamesFromStandardInputInTheirPlace) {
#ifdef _WIN32
  GTEST_SKIP() << "pipes standard input through a POSIX shell";
#endif
  // With sh -c, the argument after the command string becomes $0, so "$0" runs brenvik-lookup with
  // the printf output on its standard input.
  const ProgramRun run = RunProgram(
      "/bin/sh",
      {"-c", "printf '新来的小兵\\r\\n\\n \\t \\n  nobody \\n' | \"$0\" --json 青石过客R2 - 疾风之影", BRENVIK_LOOKUP},
      {{"BRENVIK_STATS_ORIGIN", site_->Origin()}, {"BRENVIK_IMAGE_ORIGIN", site_->Origin()}});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  const std::vector<std::string> expected = {"青石过客R2", "新来的小兵", "  nobody ", "疾风之影"};
  ASSERT_EQ(lines.size(), expected.size()) << run.out;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i]["name"], expected[i]);
}

// Every bad name gets its own line with its place counted across arguments and standard input
// lines, not just the first bad one. The server must see no connection at all.
TEST_F(LookupCommand, BadNamesAreUsageErrorsWithNothingSent) {
#ifdef _WIN32
  GTEST_SKIP() << "pipes standard input through a POSIX shell";
#endif
  testing::LoopbackServer stats(StatsSite(site_->Origin()));
  const EnvironmentChanges env = {{"BRENVIK_STATS_ORIGIN", stats.Url("")}, {"BRENVIK_IMAGE_ORIGIN", stats.Url("")}};
  // Each bad name has a line of its own, with its place among the names.
  const struct {
    std::string input;  // standard input, for "-"
    std::vector<std::string> names;
    std::string err;
  } rows[] = {
      {"", {"青石过客R2", ""}, "brenvik-lookup: bad NAME 2 \"\": an empty or blank name\n"},
      {"",
       {" ", "青石过客R2", "a😀"},
       "brenvik-lookup: bad NAME 1 \" \": an empty or blank name\n"
       "brenvik-lookup: bad NAME 3 \"a😀\": U+1F600 😀 has no GBK form\n"},
      {"ok\n\\377x\n", {"-"}, "brenvik-lookup: bad NAME 2 " + QuotedValue("\377x") + ": not UTF-8 (byte 1)\n"},
      {"\n\n", {"-"}, "brenvik-lookup: no NAME on standard input\n"},
      {"a\n", {"-", "-"}, "brenvik-lookup: standard input (-) given twice\n"},
  };
  for (const auto& row : rows) {
    // The names become "$1", "$2" and so on, so the shell passes them unchanged as separate
    // arguments. printf turns \377 into a single byte.
    std::string command = "printf '" + row.input + "' | \"$0\"";
    for (std::size_t i = 0; i < row.names.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    std::vector<std::string> arguments = {"-c", command, BRENVIK_LOOKUP};
    arguments.insert(arguments.end(), row.names.begin(), row.names.end());
    const ProgramRun run = RunProgram("/bin/sh", arguments, env);
    EXPECT_EQ(run.exitCode, 2) << row.err;
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(stats.ConnectionCount(), 0);
}

// The exit code is 3 if any page failed, else 1 if any player is missing, else 0. The third row
// shows a failure outranking an earlier missing player.
TEST_F(LookupCommand, ExitCodeOfMixedResults) {
  testing::LoopbackServer stats(StatsSite(site_->Origin()));
  const struct {
    std::vector<std::string> names;
    int exitCode;
  } rows[] = {
      {{"青石过客R2", "疾风之影"}, 0},
      {{"青石过客R2", "nobody", "疾风之影"}, 1},
      {{"nobody", "fail", "青石过客R2"}, 3},
      {{"fail", "青石过客R2"}, 3},
  };
  for (const auto& row : rows) {
    std::vector<std::string> arguments = {"--json", "--stats-origin", stats.Url("")};
    arguments.insert(arguments.end(), row.names.begin(), row.names.end());
    const ProgramRun run = Lookup(arguments);
    // The second name labels the row, as it differs between rows.
    EXPECT_EQ(run.exitCode, row.exitCode) << row.names[1] << run.err;
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), row.names.size()) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (row.names[i] != "fail") {
        EXPECT_EQ(lines[i]["found"], row.names[i] != "nobody") << run.out;
        continue;
      }
      // A failed page: the object says why, and standard error too.
      EXPECT_EQ(lines[i], (nlohmann::json{{"name", "fail"},
                                          {"server", "艾欧尼亚(电信一)"},
                                          {"address", lines[i]["address"]},
                                          {"error", "empty answer"}}));
      EXPECT_NE(run.err.find("brenvik-lookup: fail (艾欧尼亚(电信一)): no page from the statistics site " +
                             stats.Url("") + ": empty answer\n"),
                std::string::npos)
          << run.err;
    }
  }
}

// The silent server keeps each connection open for up to ten seconds. With --timeout 0.3, each
// lookup is given up by its own limit and the whole run ends well under eight seconds.
TEST_F(LookupCommand, TimeoutGivesUpEachLookupAsAFailedPage) {
  // A site that takes every connection and never answers: only the time limit ends the lookups,
  // well before the download layer's own stall limit.
  testing::LoopbackServer silent([](const std::string&, int fd) { testing::WaitForPeerClose(fd, std::chrono::seconds(10)); });
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = Lookup({"--json", "--timeout", "0.3", "--stats-origin", silent.Url(""), "青石过客R2", "nobody"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_EQ(run.exitCode, 3) << run.err;
  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0]["name"], "青石过客R2");
  // A lookup over the limit is a failed page with reason "timed out", and it counts toward exit
  // code 3.
  EXPECT_EQ(lines[0]["error"], "timed out");
  EXPECT_EQ(lines[1]["error"], "timed out");
  EXPECT_NE(run.err.find("brenvik-lookup: nobody (艾欧尼亚(电信一)): no page from the statistics site " +
                         silent.Url("") + ": timed out\n"),
            std::string::npos)
      << run.err;
  // As text: each heading and the reason.
  const ProgramRun text = Lookup({"--timeout=0.3", "--stats-origin", silent.Url(""), "a", "b"});
  EXPECT_EQ(text.exitCode, 3);
  // In text with several names, a failed lookup still gets its Player/Server heading, then a
  // Failed line with the reason.
  EXPECT_EQ(text.out, "Player: a  Server: 艾欧尼亚(电信一)\nFailed: timed out\n\nPlayer: b  Server: 艾欧尼亚(电信一)\nFailed: timed out\n");
  // One name over the limit is a failed page like any other: nothing on standard output.
  const ProgramRun alone = Lookup({"--timeout=0.3", "--stats-origin", silent.Url(""), "a"});
  // A single name over the limit behaves like any single failed page: an empty standard output and
  // one line on standard error.
  EXPECT_EQ(alone.exitCode, 3);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(alone.err, "brenvik-lookup: no page from the statistics site " + silent.Url("") + ": timed out\n");
}

// Each name is run alone and the requests are recorded. Then all four run together with --jobs 4.
// Sorting both lists shows that running lookups side by side adds, drops or changes no request.
TEST_F(LookupCommand, EachPlayersRequestsAreThoseOfASingleLookup) {
  // Every request of every lookup goes to one recording server: pages, pictures, promotion.
  testing::LoopbackServer server(StatsSite());
  const std::vector<std::string> names = {"青石过客R2", "nobody", "疾风之影", "青石过客R2"};
  const EnvironmentChanges env = {{"BRENVIK_STATS_ORIGIN", server.Url("")}, {"BRENVIK_IMAGE_ORIGIN", server.Url("")}};
  for (const std::string& name : names) {
    // Exit code 3 would mean a page failed, leaving the recorded requests incomplete.
    ASSERT_NE(RunProgram(BRENVIK_LOOKUP, {name}, env).exitCode, 3) << name;
  }
  std::vector<std::string> alone = server.Requests();
  std::vector<std::string> arguments = {"--jobs", "4"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  ASSERT_EQ(RunProgram(BRENVIK_LOOKUP, arguments, env).exitCode, 1);
  std::vector<std::string> together = server.Requests();
  // Drops the requests of the solo runs, so `together` holds only the combined run's.
  together.erase(together.begin(), together.begin() + static_cast<std::ptrdiff_t>(alone.size()));
  // A found player makes nine requests, a missing one two (page and promotional picture).
  EXPECT_EQ(alone.size(), 9u + 2u + 9u + 9u);
  std::sort(alone.begin(), alone.end());
  std::sort(together.begin(), together.end());
  EXPECT_EQ(together, alone);
}

// With both variables unset and the configuration home pointing at the temporary folder, the
// origins come from the file.
TEST_F(LookupCommand, TheConfigurationFileNamesTheSiteAndABadOneIsTwo) {
  testing::TempDirectory config;
  const EnvironmentChanges fromFile = {{testing::kConfigHomeVariable, config.Path().string()},
                                       {"BRENVIK_STATS_ORIGIN", std::nullopt},
                                       {"BRENVIK_IMAGE_ORIGIN", std::nullopt}};
  config.WriteConfig("# the sample site\nstats-origin = " + site_->Origin() + "\nimage-origin = " + site_->Origin() + "\n");
  const ProgramRun found = RunProgram(BRENVIK_LOOKUP, {"--json", "青石过客R2"}, fromFile);
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(Json(found)["address"].get<std::string>().rfind(site_->Origin() + "/playerDetail.php?", 0), 0u);

  const std::string file = config.WriteConfig("stats-origin = " + site_->Origin() + "\nimage_origin = x\n");
  const ProgramRun bad = RunProgram(BRENVIK_LOOKUP, {"青石过客R2"}, fromFile);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "brenvik-lookup: " + file +
                         ", line 2: unknown setting \"image_origin\" (the settings are stats-origin, image-origin, demo and remember)\n");
  EXPECT_EQ(bad.out, "");
}

// Writing to /dev/full fails with ENOSPC. The exit code is 4 whatever the run would otherwise have
// ended with: found, not found, help, or several names.
TEST_F(LookupCommand, OutputThatCannotBeWrittenIsFour) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full and a POSIX shell";
#endif
  // Standard output on /dev/full: every write fails with ENOSPC.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"青石过客R2"}, {"--json", "没有这个人"}, {"--help"}, {"青石过客R2", "没有这个人"}}) {
    // exec makes the redirection apply to brenvik-lookup itself, with its arguments passed through
    // "$@".
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" >/dev/full", BRENVIK_LOOKUP};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    const ProgramRun run = RunProgram("/bin/sh", shell,
                                      {{"BRENVIK_STATS_ORIGIN", site_->Origin()},
                                       {"BRENVIK_IMAGE_ORIGIN", site_->Origin()},
                                       {"HOME", std::nullopt}});
    EXPECT_EQ(run.exitCode, 4) << arguments.back();
    EXPECT_EQ(run.err, "brenvik-lookup: standard output could not be written: No space left on device\n");
  }
}

// The help lists the servers, wrapped over lines. It matches HelpText for the platform the test
// runs on, and each placement of the configuration file has its own text for where the file is and
// how NAME is read.
TEST_F(LookupCommand, HelpAndVersion) {
  const ProgramRun help = RunProgram(BRENVIK_LOOKUP, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: brenvik-lookup [options] NAME...\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\n  艾欧尼亚(电信一), 祖安(电信二), 诺克萨斯(电信三), 班德尔城(电信四),\n"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find(", 教育网专区(教育一)\n"), std::string::npos) << help.out;
  // The help of the platform it runs on: where its file is, how its command line is read.
  EXPECT_EQ(help.out, cli::HelpText());
  const std::string linux = cli::HelpText(ConfigPlace::kXdg);
  const std::string windows = cli::HelpText(ConfigPlace::kWindows);
  EXPECT_NE(linux.find("\n  $XDG_CONFIG_HOME/brenvik/brenvik.conf (~/.config/brenvik/brenvik.conf when\n"), std::string::npos);
  EXPECT_EQ(linux.find("APPDATA"), std::string::npos);
  EXPECT_NE(linux.find("NAME and ENTRY are read as UTF-8."), std::string::npos);
  EXPECT_NE(windows.find("\n  %APPDATA%\\Brenvik\\brenvik.conf, read when"), std::string::npos);
  EXPECT_EQ(windows.find("XDG"), std::string::npos);
  EXPECT_NE(windows.find("read from the command line as UTF-16"), std::string::npos);
  EXPECT_NE(windows.find("ANSI code page"), std::string::npos);
  for (const std::string* text : {&linux, &windows}) {
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      // No line of either variant goes past 88 code points.
      EXPECT_LE(CodePointCount(line), 88u) << line;  // no line longer than the others
    }
  }
  // -v is accepted as well as --version.
  const ProgramRun version = RunProgram(BRENVIK_LOOKUP, {"-v"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "brenvik-lookup " BRENVIK_VERSION "\n");
}

#ifndef _WIN32
// A site whose every picture never ends: the query ends, no picture is kept, and the whole
// process stays within 200 MB.
TEST(LookupCommandHostile, EndlessPicturesEndWithinTheMemoryBound) {
  // Every picture this site serves never ends. The run must still end, keep memory bounded and
  // report no picture.
  testing::EndlessPictureSite site;
  const ProgramRun run = RunProgram(BRENVIK_LOOKUP, {"--json", "青石过客R2"},
                                    {{"BRENVIK_STATS_ORIGIN", site.Origin()}, {"BRENVIK_IMAGE_ORIGIN", site.Origin()}},
                                    std::chrono::seconds(60));
  // An exit code of 128 or more is read as the process having been ended by a signal, for example
  // by running out of memory.
  EXPECT_LT(run.exitCode, 128) << "ended by a signal";
  // At least seven picture downloads were started before the query ended.
  EXPECT_GE(site.PictureRequests(), 7);
  const auto report = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << run.out << run.err;
  // No picture arrived: the avatar and the promotional picture are equally empty.
  EXPECT_EQ(report["status"], "正在查询，请稍候！！！");
  std::printf("brenvik-lookup against endless pictures: peak resident memory %ld KiB\n", run.peakResidentKib);
  // Under a sanitizer, freed memory is held back, so the memory bound is checked only in ordinary
  // builds.
  if (!brenvik::testing::kSanitized) {  // a sanitizer holds freed memory back
    EXPECT_LE(run.peakResidentKib * 1024, 200'000'000L);
  }
}
#endif

#ifndef _WIN32
// brenvik-lookup at the end of a shell command line: "$0" is the program, "$@" its arguments.
ProgramRun Shell(const std::string& command, const std::vector<std::string>& arguments, const std::string& origin) {
  // The program path goes right after the command string, which makes it "$0" in the shell.
  std::vector<std::string> shell = {"-c", command, BRENVIK_LOOKUP};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  // Sixty seconds for a run. HOME and the configuration home are unset so no user file is read.
  return RunProgram("/bin/sh", shell,
                    {{"BRENVIK_STATS_ORIGIN", origin}, {"BRENVIK_IMAGE_ORIGIN", origin}, {"HOME", std::nullopt},
                     {testing::kConfigHomeVariable, std::nullopt}},
                    std::chrono::seconds(60));
}

// What a caller may pipe in: each row's standard input, what the run says and which names
// it looked up (in order; with `upTo`, a first part of them).
TEST_F(LookupCommand, HostileStandardInput) {
  testing::LoopbackServer stats(StatsSite(site_->Origin()));
  std::string seventy;
  // The "\\n" stays a backslash and an n here, and printf turns it into a line break.
  for (int i = 1; i <= 70; ++i) seventy += "nobody" + std::to_string(i) + "\\n";
  std::vector<std::string> seventyNames;
  for (int i = 1; i <= 70; ++i) seventyNames.push_back("nobody" + std::to_string(i));
  const std::string tooLong = ": too long: its address would be longer than the 2047 bytes a request may have\n";
  const struct {
    const char* what;
    std::string input;  // a shell command whose output is piped in, or a redirection
    int exitCode;
    std::string err;
    std::vector<std::string> names;
    bool upTo = false;
  } rows[] = {
      {"a byte-order mark first", "printf '\\357\\273\\277青石过客R2\\r\\nnobody\\n' |", 1, "", {"青石过客R2", "nobody"}},
      {"one name is a JSON line of its own", "printf 'nobody' |", 1, "", {"nobody"}},
      {"UTF-16 LE with its mark", "printf '\\377\\376n\\000o\\000b\\000o\\000d\\000y\\000\\r\\000\\n\\000R\\0002\\000' |", 1, "",
       {"nobody", "R2"}},
      {"GBK is not UTF-8 on Linux", "printf '\\307\\340\\312\\257\\n' |", 2,
       "brenvik-lookup: bad NAME 1 \"\\xC7\\xE0\xCA\xAF\": not UTF-8 (byte 1)\n", {}},  // CA AF is U+02AF
      {"a 10 MB line", "head -c 10000000 /dev/zero 2>/dev/null | tr '\\0' a 2>/dev/null |", 2,
       "brenvik-lookup: bad NAME 1 \"" + std::string(40, 'a') + "\"..." + tooLong, {}},
      {"a long line after a good one", "{ echo nobody; head -c 700 /dev/zero | tr '\\0' b; } |", 2,
       "brenvik-lookup: bad NAME 2 \"" + std::string(40, 'b') + "\"..." + tooLong, {}},
      {"a read error", "</", 2, "brenvik-lookup: standard input could not be read: Is a directory\n", {}},
      {"standard input closed", "<&-", 2, "brenvik-lookup: no NAME on standard input\n", {}},
      {"an escape in a name", "printf 'ok\\na\\033]0;x\\007b\\n' |", 2,
       "brenvik-lookup: bad NAME 2 \"a\\x1B]0;x\\x07b\": a control character, U+001B\n", {}},
      // Past the lines read ahead, a bad one stops the run where it is: what was written stays.
      {"a bad name after 70", "printf '" + seventy + "bad\\033\\nlater\\n' |", 2,
       "brenvik-lookup: bad NAME 71 \"bad\\x1B\": a control character, U+001B\n", seventyNames, true},
  };
  for (const auto& row : rows) {
    const int before = stats.ConnectionCount();
    // An input ending in '|' is a pipeline placed before the program. Anything else is a
    // redirection placed after "-".
    const std::string command = row.input.back() == '|' ? row.input + " \"$0\" --json -" : "\"$0\" --json - " + row.input;
    const ProgramRun run = Shell(command, {}, stats.Url(""));
    EXPECT_EQ(run.exitCode, row.exitCode) << row.what << ": " << run.err;
    // Only bytes that are not UTF-8 are shown as \xNN. In the GBK row, C7 E0 are escaped while CA
    // AF, a valid sequence, pass through as they are.
    EXPECT_EQ(run.err, row.err) << row.what;
    std::vector<std::string> names;
    for (const std::string& line : [&] {
           std::vector<std::string> lines;
           std::istringstream in(run.out);
           for (std::string l; std::getline(in, l);) lines.push_back(l);
           return lines;
         }()) {
      const auto json = nlohmann::json::parse(line, nullptr, false);
      // Every line written must be one JSON object, even when the run stops partway.
      ASSERT_TRUE(json.is_object()) << row.what << ": " << line;
      names.push_back(json["name"]);
    }
    const int sent = stats.ConnectionCount() - before;
    // The run stops at name 71, but how many names were read ahead and looked up before that
    // varies. The names written must be a leading part of the seventy, with at most two
    // connections for each missing player.
    if (row.upTo) {
      ASSERT_LE(names.size(), row.names.size()) << row.what;
      EXPECT_TRUE(std::equal(names.begin(), names.end(), row.names.begin())) << row.what << ": " << run.out;
      EXPECT_LE(sent, 2 * 70) << row.what;  // two requests a missing player; none for "later"
    } else {
      EXPECT_EQ(names, row.names) << row.what << ": " << run.out;
      if (names.empty()) {
        EXPECT_EQ(sent, 0) << row.what;
      }
    }
    // A 10 MB line read under 60 MiB of peak memory shows that the line was never held whole.
    if (std::string(row.what) == "a 10 MB line" && !testing::kSanitized) {
      EXPECT_LT(run.peakResidentKib, 60 * 1024) << "the line was held whole";
    }
  }
}

// A broken pipe, a full disk, a closed output: the run stops at the first failed write, the
// lookups under way are given up and no other starts.
TEST_F(LookupCommand, TheFirstFailedWriteEndsTheRun) {
  // Each row ends standard output a different way. mostSent bounds the connections made: with
  // --jobs 16, 2 × (16 + 64 + 16) = 192; with no --jobs, 2 × (4 + 64 + 4) = 144; and none when
  // standard output is closed from the start.
  const struct {
    const char* what;
    std::string command;
    std::string err;
    int mostSent;  // connections, at two a missing player
  } rows[] = {
      // Quietly: the reader has had what it wanted. The lookup's own exit code is printed.
      {"a pipe closed after one line",
       "seq -f nobody%g 300 | { \"$0\" --json --jobs 16 -; echo \"exit $?\" >&2; } | head -n 1 >/dev/null", "exit 4\n",
       2 * (16 + 64 + 16)},
      {"a full disk", "seq -f nobody%g 200 | \"$0\" - >/dev/full",
       "brenvik-lookup: standard output could not be written: No space left on device\n", 2 * (4 + 64 + 4)},
      {"standard output closed", "seq -f nobody%g 20 | \"$0\" - >&-", "brenvik-lookup: standard output is closed\n", 0},
  };
  for (const auto& row : rows) {
    // A site of each row's own: connections a run before left in the queue are not counted
    // against the next one.
    testing::LoopbackServer stats(StatsSite(site_->Origin()));
    const ProgramRun run = Shell(row.command, {}, stats.Url(""));
    EXPECT_EQ(run.err, row.err) << row.what;
    // In the pipe row, the pipeline's status is head's, so the program's own exit code is checked
    // through the "exit 4" it printed.
    if (std::string(row.what) != "a pipe closed after one line") {
      EXPECT_EQ(run.exitCode, 4) << row.what;
    }
    // Its connections still queued when the program ended are counted once the site took them.
    int sent = stats.ConnectionCount();
    for (int settled = -1; settled != sent;) {
      settled = sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      sent = stats.ConnectionCount();
    }
    EXPECT_LE(sent, row.mostSent) << row.what;
  }
}

// A page's values holding escape sequences and line breaks: the text report shows them
// escaped, so that neither the terminal nor a reader of the report is fooled; JSON keeps them.
TEST_F(LookupCommand, APageCannotDriveTheTerminalOrForgeALine) {
  // Serves the sample page with two values changed so that they hold an ESC, BEL, CR and LF, as
  // the JSON check at the end confirms. Every other request gets the small GIF.
  testing::LoopbackServer stats([origin = site_->Origin()](const std::string& head, int fd) {
    if (head.rfind("GET /playerDetail.php?", 0) != 0) {
      testing::SendAnswer(fd, 200, {{"Content-Type", "image/gif"}}, "GIF89a-picture");
      return;
    }
    std::string page = demo::DetailPage("电信一", RequestedPlayer(head), origin);
    const auto replace = [&](const std::string& from, const std::string& to) {
      // The search goes on past the inserted text, so a replacement is never matched again.
      for (std::size_t at = page.find(from); at != std::string::npos; at = page.find(from, at + to.size())) {
        page.replace(at, from.size(), to);
      }
    };
    replace("超凡大师", "超凡%1B]0;pwned%07大师");                      // the window title
    replace("疾风剑客", "疾风%0D%0A玩家：forged  服务器：x%1B[2J");  // a heading, a cleared screen
    testing::SendAnswer(fd, 200, {{"Content-Type", "text/html; charset=utf-8"}}, page);
  });
  // (The labels in Chinese, as the forged heading is.)
  const ProgramRun text = Lookup({"--stats-origin", stats.Url(""), "青石过客R2", "nobody"}, kChinese);
  EXPECT_EQ(text.exitCode, 1) << text.err;
  // No byte of the text report is a control character other than the line break.
  for (const char c : text.out) {
    const auto byte = static_cast<unsigned char>(c);
    ASSERT_TRUE(byte >= 0x20 || c == '\n') << "control byte " << int{byte} << " in\n" << text.out;
  }
  // ESC and BEL are shown as \x1B and \x07. CR and LF become \x0D\x0A, so the forged 玩家： heading
  // stays inside its own line.
  EXPECT_NE(text.out.find("称号：超凡\\x1B]0;pwned\\x07大师\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("疾风\\x0D\\x0A玩家：forged  服务器：x\\x1B[2J"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("\n玩家：forged"), std::string::npos) << text.out;

  const ProgramRun json = Lookup({"--json", "--stats-origin", stats.Url(""), "青石过客R2"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  // JSON keeps the raw bytes, since its own escaping covers them.
  EXPECT_EQ(Json(json)["profile"]["powerTitle"], "超凡\x1b]0;pwned\x07大师");
}
#endif

// --lobby: the names of a pasted lobby give the reports, exit code and messages of the same
// names given as arguments, byte for byte; a lobby of more than ten names says how many were
// left out, one line on standard error before the rest.
TEST_F(LookupCommand, LobbyTextGivesTheReportsOfItsNamesAsArguments) {
#ifdef _WIN32
  GTEST_SKIP() << "redirects standard input through a POSIX shell";
#endif
  testing::TempDirectory folder;
  const std::string file = (folder.Path() / "lobby.txt").string();
  // Writes the text exactly as given, BOM and CR LF included, and runs brenvik-lookup with the
  // file on standard input and the options as "$@".
  const auto lobby = [&](const std::string& text, std::vector<std::string> options) {
    std::ofstream(file, std::ios::binary) << text;
    std::vector<std::string> arguments = {"-c", "\"$0\" \"$@\" < \"" + file + "\"", BRENVIK_LOOKUP};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunProgram("/bin/sh", arguments,
                      {{"BRENVIK_STATS_ORIGIN", site_->Origin()}, {"BRENVIK_IMAGE_ORIGIN", site_->Origin()},
                       {testing::kConfigHomeVariable, std::nullopt}, {"HOME", std::nullopt}});
  };
  // The first ten names of the demo lobby. The three appended names are left out because --lobby
  // takes only ten.
  const std::vector<std::string> demoTen = {"北境之风", "月下无限连", "提莫队长正在待命", "初来乍到", "只玩大乱斗",
                                            "暗夜·猎手", "一个名字非常非常长的召唤师", "峡谷清道夫", "小鱼人的春天",
                                            "NeverGiveUpAdc2026"};
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;  // what the lobby holds, the first ten
    std::string leftOut;             // the line on standard error before the rest
  } rows[] = {
      {"the demo lobby and three more", demo::DemoLobby() + "[21:07] 没有这个人 加入了队伍聊天\n青石过客R2、疾风之影\n",
       demoTen, "brenvik-lookup: 3 more names in the lobby text left out: --lobby looks up the first 10\n"},
      {"one name and a duplicate: one name's report", "\xEF\xBB\xBF[21:03] 疾风之影 加入了队伍聊天\r\n疾风之影\r\n", {"疾风之影"}, ""},
      {"a bad name among them", "青石过客R2；a😀，没有这个人", {"青石过客R2", "a😀", "没有这个人"}, ""},
  };
  // Each lobby must give exactly what its names give as arguments, in text and in JSON. The second
  // row shows a BOM, CR LF and a repeated name reduced to one name.
  for (const auto& row : rows) {
    for (const bool json : {false, true}) {
      std::vector<std::string> options = {"--jobs", "3"};
      if (json) options.push_back("--json");
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), row.names.begin(), row.names.end());
      // --lobby is added only after the names were copied into `arguments`, so the comparison run
      // lacks it.
      options.push_back("--lobby");
      const ProgramRun fromLobby = lobby(row.text, options);
      const ProgramRun given = Lookup(arguments);
      EXPECT_EQ(fromLobby.exitCode, given.exitCode) << row.what;
      EXPECT_EQ(fromLobby.out, given.out) << row.what;
      // Standard error matches the argument run's, with only the left-out line before it.
      EXPECT_EQ(fromLobby.err, row.leftOut + given.err) << row.what;
      // An argument run writes nothing exactly when it ends with exit code 2, as the row holding
      // a😀 does.
      EXPECT_EQ(given.out.empty(), given.exitCode == 2) << row.what << given.err;
    }
  }

  // A timestamp, a full-width space and the join phrase alone hold no name: a usage error.
  const ProgramRun empty = lobby("[21:03]\n　\n加入了队伍聊天\n", {"--lobby"});
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_EQ(empty.err, "brenvik-lookup: no NAME in the lobby text on standard input\n");
  // --lobby takes its names only from standard input, so a NAME beside it is a usage error.
  const ProgramRun withName = Lookup({"--lobby", "青石过客R2"});
  EXPECT_EQ(withName.exitCode, 2);
  EXPECT_EQ(withName.err, "brenvik-lookup: --lobby reads the names from standard input: it takes no NAME "
                          "(see brenvik-lookup --help)\n");
}

#ifndef _WIN32
// The width of a line in a terminal's columns: a CJK character or a full-width sign is two.
std::size_t Columns(std::string_view utf8) {
  // Counts terminal columns rather than code points: "ab青" is 1 + 1 + 2 = 4.
  std::size_t columns = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    // NextCodePoint gives the code point and its length in bytes, or nothing for bytes that are
    // not UTF-8.
    const auto next = NextCodePoint(utf8, at);
    // Invalid UTF-8 gives npos, which fails the 88-column check below.
    if (!next) return std::string_view::npos;
    // Every code point from U+2E80 up, CJK and full-width signs among them, counts as two columns.
    columns += next->first >= 0x2E80 ? 2 : 1;
    at += next->second;
  }
  return columns;
}

// The locale chooses the language of the help, the usage and run errors (the core's about an
// origin or the configuration file too) and the text report's labels; what a page holds, the
// JSON and the exit codes are the same in both languages.
TEST_F(LookupCommand, MessagesInTheLocalesLanguageAndTheSameJsonInBoth) {
  // A refused connection gives the same failed page in both languages, so its JSON can be compared
  // across them.
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  const struct {
    const char* what;
    const EnvironmentChanges& locale;
    std::string usage, unknownOption, badOrigin, badFile, noPage, firstHeading, status, failed;
  } languages[] = {
      {"English", kEnglish, "Usage: brenvik-lookup [options] NAME...\n",
       "brenvik-lookup: unknown option --bogus (see brenvik-lookup --help)\n",
       "brenvik-lookup: bad --stats-origin \"ftp://x\": an origin is http:// or https://, a host and an optional port\n",
       ", line 2: unknown setting \"image_origin\" (the settings are stats-origin, image-origin, demo and remember)\n",
       "brenvik-lookup: no page from the statistics site " + refused + ": connection refused\n",
       "Player: 青石过客R2  Server: 祖安(电信二)\nStatus: 恭喜", "Status: 恭喜", "\nFailed: connection refused\n"},
      {"Chinese", kChinese, "用法：brenvik-lookup [选项] NAME...\n",
       "brenvik-lookup: 未知选项 --bogus（参见 brenvik-lookup --help）\n",
       "brenvik-lookup: --stats-origin 的值 \"ftp://x\" 有误：地址是 http:// 或 https://、主机名和可选的端口\n",
       " 第 2 行：未知的设置 \"image_origin\"（设置有 stats-origin、image-origin、demo 和 remember）\n",
       "brenvik-lookup: 无法从战绩网站 " + refused + " 下载页面：连接被拒绝\n",
       "玩家：青石过客R2  服务器：祖安(电信二)\n状态：恭喜", "状态：恭喜", "\n失败：连接被拒绝\n"},
  };
  // The JSON outputs and exit codes of the English pass fill the first half, and the Chinese pass
  // the second, in the same order.
  std::vector<std::string> jsons;
  std::vector<int> codes;
  for (const auto& language : languages) {
    SCOPED_TRACE(language.what);
    const ProgramRun help = Lookup({"--help"}, language.locale);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(language.usage, 0), 0u) << help.out;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(Columns(line), 88u) << line;

    const ProgramRun bad = Lookup({"--bogus", "青石过客R2"}, language.locale);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, language.unknownOption);
    const ProgramRun badOrigin = Lookup({"--stats-origin", "ftp://x", "青石过客R2"}, language.locale);
    EXPECT_EQ(badOrigin.exitCode, 2);
    EXPECT_EQ(badOrigin.err, language.badOrigin);
    // A message of the core's about the configuration file.
    testing::TempDirectory config;
    const std::string file = config.WriteConfig("stats-origin = " + site_->Origin() + "\nimage_origin = x\n");
    EnvironmentChanges fromFile = language.locale;
    // The locale's variables come first, then the configuration home and unset origins, so the
    // message about the file is also in the locale's language.
    fromFile.insert(fromFile.end(), {{testing::kConfigHomeVariable, config.Path().string()},
                                     {"BRENVIK_STATS_ORIGIN", std::nullopt},
                                     {"BRENVIK_IMAGE_ORIGIN", std::nullopt}});
    const ProgramRun badFile = RunProgram(BRENVIK_LOOKUP, {"青石过客R2"}, fromFile);
    EXPECT_EQ(badFile.exitCode, 2);
    EXPECT_EQ(badFile.err, "brenvik-lookup: " + file + language.badFile);

    const ProgramRun noPage = Lookup({"--stats-origin", refused, "青石过客R2"}, language.locale);
    EXPECT_EQ(noPage.exitCode, 3);
    EXPECT_EQ(noPage.err, language.noPage);
    const ProgramRun noPages = Lookup({"--stats-origin", refused, "a", "b"}, language.locale);
    EXPECT_NE(noPages.out.find(language.failed), std::string::npos) << noPages.out;

    const ProgramRun one = Lookup({"--server", "电信二", "青石过客R2"}, language.locale);
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out.rfind(language.status, 0), 0u) << one.out;
    // The page's own text is Chinese in both languages: only the labels follow the locale.
    EXPECT_NE(one.out.find("\n玩家等级：30级  被赞：128次  战斗力：5821\n"), std::string::npos) << one.out;  // the page's
    const ProgramRun several = Lookup({"--server", "电信二", "青石过客R2", "nobody"}, language.locale);
    EXPECT_EQ(several.exitCode, 1) << several.err;
    EXPECT_EQ(several.out.rfind(language.firstHeading, 0), 0u) << several.out;

    // Three JSON runs per language: found, found and missing, and refused.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--json", "--server", "电信二", "青石过客R2"},
          std::vector<std::string>{"--json", "青石过客R2", "nobody"},
          std::vector<std::string>{"--json", "--stats-origin", refused, "青石过客R2"}}) {
      const ProgramRun json = Lookup(arguments, language.locale);
      jsons.push_back(json.out);
      codes.push_back(json.exitCode);
    }
    for (const ProgramRun* run : {&help, &bad, &badOrigin, &badFile, &noPage, &one, &several}) {
      codes.push_back(run->exitCode);
    }
  }
  // Six JSON outputs give a half of three. Each English output must equal the Chinese output in
  // the same place.
  ASSERT_EQ(jsons.size() % 2, 0u);
  const std::size_t half = jsons.size() / 2;
  for (std::size_t i = 0; i < half; ++i) EXPECT_EQ(jsons[i], jsons[half + i]);
  // The exit codes of all runs, JSON ones and text ones, are the same in both languages.
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + codes.size() / 2),
            std::vector<int>(codes.begin() + codes.size() / 2, codes.end()));
}
#endif

}  // namespace
}  // namespace brenvik
