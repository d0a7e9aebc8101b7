// brenvik-lookup run as a script runs it, against the sample site on a free loopback port:
// its exit codes, the server it asks for, and --demo; several names, from the arguments and
// standard input, as text and as JSON Lines, the time limit, and the requests on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "lookup/site.h"
#include "net/page_fetch.h"
#include "tests/cli/program_run.h"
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

class LookupCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new brenvik::demo::SampleSite;
    ASSERT_TRUE(site_->Start());
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }

  // brenvik-lookup pointed at the sample site through the environment.
  static ProgramRun Lookup(const std::vector<std::string>& arguments, const EnvironmentChanges& more = {}) {
    // No configuration file of the user's: no base directory to find one in.
    EnvironmentChanges env = {{"BRENVIK_STATS_ORIGIN", site_->Origin()}, {"BRENVIK_IMAGE_ORIGIN", site_->Origin()},
                              {testing::kConfigHomeVariable, std::nullopt}, {"HOME", std::nullopt}};
    env.insert(env.end(), more.begin(), more.end());
    return RunProgram(BRENVIK_LOOKUP, arguments, env);
  }

  static nlohmann::json Json(const ProgramRun& run) {
    return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
  }

  static brenvik::demo::SampleSite* site_;
};

brenvik::demo::SampleSite* LookupCommand::site_ = nullptr;

TEST_F(LookupCommand, FoundIsZeroNotFoundIsOne) {
  const ProgramRun found = Lookup({"青石过客R2"});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.err, "");
  const ProgramRun missing = Lookup({"--json", "没有这个人"});
  EXPECT_EQ(missing.exitCode, 1) << missing.err;
  EXPECT_EQ(missing.err, "");
  EXPECT_EQ(Json(missing)["found"], false);
}

// --line: one line a player, in the order of the names, the same line the window copies;
// a player not found or whose page failed says so in its line.
TEST_F(LookupCommand, LineWritesOneRecordLineAPlayerInTheOrderOfTheNames) {
  const ProgramRun run = Lookup({"--line", "--server", "电信二", "青石过客R2", "没有这个人", "疾风之影"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, run.out.find("疾风之影")),
            "青石过客R2 祖安(电信二) 30级 战斗力5821(超凡大师) 匹配52.3% 排位48.0% 大乱斗60.8% 近五场:胜负胜胜负\n"
            "没有这个人 祖安(电信二) 查无此人\n");
  const std::string last = run.out.substr(run.out.find("疾风之影"));
  EXPECT_EQ(last.rfind("疾风之影 祖安(电信二) 30级 战斗力7730", 0), 0u) << last;
  EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << last;
  EXPECT_EQ(last.back(), '\n');

  const std::string nobody = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  const ProgramRun failed = Lookup({"--line", "--stats-origin", nobody, "青石过客R2", "疾风之影"});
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
      {{"--timeout=-1", "a"}, {}, "brenvik-lookup: --timeout takes a number of seconds above 0"},
      {{"--bogus", "a"}, {}, "brenvik-lookup: unknown option --bogus"},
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
  for (const auto& row : rows) {
    const ProgramRun run = Lookup(row.arguments, row.env);
    EXPECT_EQ(run.exitCode, 2) << row.errStart;
    EXPECT_EQ(run.err.rfind(row.errStart, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "") << row.errStart;
  }
  // An unknown server's message lists every entry, one a line.
  const ProgramRun run = Lookup({"--server", "x", "a"});
  EXPECT_NE(run.err.find("\n  艾欧尼亚(电信一)\n  祖安(电信二)\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\n  教育网专区(教育一)\n"), std::string::npos) << run.err;
}

TEST_F(LookupCommand, OriginsThatCannotBeSentAreUsageErrors) {
  const std::vector<std::string> origins = {"http://[:::]:1", "http://" + std::string(300, 'h'), "http://999.1.1.1:8080"};
  for (const std::string& origin : origins) {
    const ProgramRun run = Lookup({"--stats-origin", origin, "a"});
    EXPECT_EQ(run.exitCode, 2) << origin;
    EXPECT_EQ(run.err.rfind("brenvik-lookup: bad --stats-origin", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "") << origin;
  }
}

TEST_F(LookupCommand, PageThatCannotBeDownloadedIsThreeWithItsReasonAndNoReport) {
  const std::string head = "<a href=\"/\"><img src=\"/a.bmp\" /></a><em>30</em>";  // found, were it whole
  const struct {
    const char* what;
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
    std::string stats = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    if (row.serve) {
      server = std::make_unique<testing::LoopbackServer>(row.serve);
      stats = server->Url("");
    }
    const std::string line = "brenvik-lookup: no page from the statistics site " + stats + ": " + row.reason + "\n";
    const ProgramRun text = Lookup({"--stats-origin", stats, "青石过客R2"});
    EXPECT_EQ(text.exitCode, 3) << row.what;
    EXPECT_EQ(text.out, "") << row.what;
    EXPECT_EQ(text.err, line) << row.what;

    const ProgramRun json = Lookup({"--json", "--stats-origin", stats, "青石过客R2"});
    EXPECT_EQ(json.exitCode, 3) << row.what;
    EXPECT_EQ(json.err, line) << row.what;
    const nlohmann::ordered_json expected = {
        {"name", "青石过客R2"},
        {"server", "艾欧尼亚(电信一)"},
        {"address", stats + "/playerDetail.php?serverName=%E7%94%B5%E4%BF%A1%E4%B8%80&playerName="
                            "%E9%9D%92%E7%9F%B3%E8%BF%87%E5%AE%A2%52%32"},
        {"error", row.reason}};
    EXPECT_EQ(nlohmann::ordered_json::parse(json.out, nullptr, false), expected) << row.what << ": " << json.out;
  }
}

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

TEST_F(LookupCommand, EveryNameCheckIsTwoAndSendsNothing) {
  testing::LoopbackServer watch([](const std::string&, int fd) {
    testing::SendAnswer(fd, 200, {}, "<html></html>");
  });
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
  };
  for (const auto& row : rows) {
#ifdef _WIN32
    // A Windows command line is UTF-16: bytes that are not UTF-8 cannot reach the program.
    if (row.problem.rfind("not UTF-8", 0) == 0) continue;
#endif
    const ProgramRun run = Lookup({"--stats-origin", watch.Url(""), "--", row.name});
    EXPECT_EQ(run.exitCode, 2) << row.problem;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "brenvik-lookup: bad NAME " + QuotedValue(row.name) + ": " + row.problem + "\n");
  }
  EXPECT_EQ(watch.ConnectionCount(), 0);
  // Spaces around a name are kept and sent, as the window sends them; a name just short of
  // the limit is sent.
  EXPECT_EQ(Lookup({"--json", "--stats-origin", watch.Url(""), " 青石 "}).exitCode, 1);
  EXPECT_EQ(Lookup({"--stats-origin", watch.Url(""), std::string(600, 'a')}).exitCode, 1);
  EXPECT_EQ(watch.ConnectionCount(), 2);
  EXPECT_NE(watch.Requests()[0].find("playerName=%20%E9%9D%92%E7%9F%B3%20 "), std::string::npos) << watch.Requests()[0];
}

TEST_F(LookupCommand, ServerByEntryOrShortNameAsksForTheSameAddress) {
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

TEST_F(LookupCommand, DashDashLetsANameBeginWithADash) {
  const ProgramRun run = Lookup({"--json", "--", "-abc"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(Json(run)["name"], "-abc");
}

TEST_F(LookupCommand, DemoFindsTheSamplePlayerWithNoOtherSite) {
  // The environment points at a dead port: --demo goes to its own site all the same.
  const std::string nobody = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  const ProgramRun run = RunProgram(BRENVIK_LOOKUP, {"--demo", "--json", "青石过客R2"},
                                    {{"BRENVIK_STATS_ORIGIN", nobody}, {"BRENVIK_IMAGE_ORIGIN", nobody}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json json = Json(run);
  EXPECT_EQ(json["found"], true);
  EXPECT_EQ(json["status"], "恭喜，以查询到结果！BY：Torvane");
  EXPECT_EQ(json["profile"]["level"], "30");
  EXPECT_EQ(json["address"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(json["address"].get<std::string>().find(nobody), std::string::npos);
}

// The player named in a detail page's request head ("playerName=%E9%9D%92..."), decoded.
std::string RequestedPlayer(const std::string& head) {
  std::string player;
  const std::size_t at = head.find("&playerName=");
  if (at == std::string::npos) return player;
  for (std::size_t i = at + 12; i + 3 <= head.size() && head[i] == '%'; i += 3) {
    player += static_cast<char>(std::stoi(head.substr(i + 1, 2), nullptr, 16));
  }
  return player;
}

// A statistics site on loopback: the sample site's page for each player, its pictures at
// `pictureOrigin` (or its own origin, read from the Host header, when empty), an empty answer
// for the player "fail", and a small picture for any other request.
testing::LoopbackServer::Handler StatsSite(std::string pictureOrigin = {}) {
  return [pictureOrigin](const std::string& head, int fd) {
    if (head.rfind("GET /playerDetail.php?", 0) != 0) {
      testing::SendAnswer(fd, 200, {{"Content-Type", "image/gif"}}, "GIF89a-picture");
      return;
    }
    const std::string player = RequestedPlayer(head);
    if (player == "fail") {
      testing::SendAnswer(fd, 200, {{"Content-Length", "0"}}, "");
      return;
    }
    std::string origin = pictureOrigin;
    if (origin.empty()) {
      const std::size_t host = head.find("Host: ") + 6;
      origin = "http://" + head.substr(host, head.find("\r\n", host) - host);
    }
    testing::SendAnswer(fd, 200, {{"Content-Type", "text/html; charset=utf-8"}},
                        demo::DetailPage("电信一", player, origin));
  };
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false));
  }
  return lines;
}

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

  arguments.erase(arguments.begin() + 2);  // text
  const ProgramRun text = Lookup(arguments);
  EXPECT_EQ(text.exitCode, 1) << text.err;
  std::vector<std::string> reports;
  for (std::size_t from = 0; from < text.out.size();) {
    const std::size_t blank = text.out.find("\n\n", from);
    const std::size_t end = blank == std::string::npos ? text.out.size() : blank + 1;
    reports.push_back(text.out.substr(from, end - from));
    from = end + 1;
  }
  ASSERT_EQ(reports.size(), names.size()) << text.out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(reports[i].rfind("玩家：" + names[i] + "  服务器：艾欧尼亚(电信一)\n状态：", 0), 0u) << reports[i];
    EXPECT_EQ(reports[i].find("玩家等级：") != std::string::npos, names[i] != "nobody") << reports[i];
  }
  // One name's text is what it always was: no heading.
  EXPECT_EQ(Lookup({"青石过客R2"}).out.rfind("状态：", 0), 0u);
}

TEST_F(LookupCommand, DashReadsNamesFromStandardInputInTheirPlace) {
#ifdef _WIN32
  GTEST_SKIP() << "pipes standard input through a POSIX shell";
#endif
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
  EXPECT_EQ(lines[0]["error"], "timed out");
  EXPECT_EQ(lines[1]["error"], "timed out");
  EXPECT_NE(run.err.find("brenvik-lookup: nobody (艾欧尼亚(电信一)): no page from the statistics site " +
                         silent.Url("") + ": timed out\n"),
            std::string::npos)
      << run.err;
  // As text: each heading and the reason.
  const ProgramRun text = Lookup({"--timeout=0.3", "--stats-origin", silent.Url(""), "a", "b"});
  EXPECT_EQ(text.exitCode, 3);
  EXPECT_EQ(text.out, "玩家：a  服务器：艾欧尼亚(电信一)\n失败：timed out\n\n玩家：b  服务器：艾欧尼亚(电信一)\n失败：timed out\n");
  // One name over the limit is a failed page like any other: nothing on standard output.
  const ProgramRun alone = Lookup({"--timeout=0.3", "--stats-origin", silent.Url(""), "a"});
  EXPECT_EQ(alone.exitCode, 3);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(alone.err, "brenvik-lookup: no page from the statistics site " + silent.Url("") + ": timed out\n");
}

TEST_F(LookupCommand, EachPlayersRequestsAreThoseOfASingleLookup) {
  // Every request of every lookup goes to one recording server: pages, pictures, promotion.
  testing::LoopbackServer server(StatsSite());
  const std::vector<std::string> names = {"青石过客R2", "nobody", "疾风之影", "青石过客R2"};
  const EnvironmentChanges env = {{"BRENVIK_STATS_ORIGIN", server.Url("")}, {"BRENVIK_IMAGE_ORIGIN", server.Url("")}};
  for (const std::string& name : names) {
    ASSERT_NE(RunProgram(BRENVIK_LOOKUP, {name}, env).exitCode, 3) << name;
  }
  std::vector<std::string> alone = server.Requests();
  std::vector<std::string> arguments = {"--jobs", "4"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  ASSERT_EQ(RunProgram(BRENVIK_LOOKUP, arguments, env).exitCode, 1);
  std::vector<std::string> together = server.Requests();
  together.erase(together.begin(), together.begin() + static_cast<std::ptrdiff_t>(alone.size()));
  // A found player makes nine requests, a missing one two (page and promotional picture).
  EXPECT_EQ(alone.size(), 9u + 2u + 9u + 9u);
  std::sort(alone.begin(), alone.end());
  std::sort(together.begin(), together.end());
  EXPECT_EQ(together, alone);
}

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

TEST_F(LookupCommand, OutputThatCannotBeWrittenIsFour) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full and a POSIX shell";
#endif
  // Standard output on /dev/full: every write fails with ENOSPC.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"青石过客R2"}, {"--json", "没有这个人"}, {"--help"}, {"青石过客R2", "没有这个人"}}) {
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

TEST_F(LookupCommand, HelpAndVersion) {
  const ProgramRun help = RunProgram(BRENVIK_LOOKUP, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: brenvik-lookup [options] NAME...\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\n  艾欧尼亚(电信一), 祖安(电信二), 诺克萨斯(电信三), 班德尔城(电信四),\n"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find(", 教育网专区(教育一)\n"), std::string::npos) << help.out;
  const ProgramRun version = RunProgram(BRENVIK_LOOKUP, {"-v"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "brenvik-lookup " BRENVIK_VERSION "\n");
}

#ifndef _WIN32
// A site whose every picture never ends: the query ends, no picture is kept, and the whole
// process stays within 200 MB.
TEST(LookupCommandHostile, EndlessPicturesEndWithinTheMemoryBound) {
  testing::EndlessPictureSite site;
  const ProgramRun run = RunProgram(BRENVIK_LOOKUP, {"--json", "青石过客R2"},
                                    {{"BRENVIK_STATS_ORIGIN", site.Origin()}, {"BRENVIK_IMAGE_ORIGIN", site.Origin()}},
                                    std::chrono::seconds(60));
  EXPECT_LT(run.exitCode, 128) << "ended by a signal";
  EXPECT_GE(site.PictureRequests(), 7);
  const auto report = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << run.out << run.err;
  // No picture arrived: the avatar and the promotional picture are equally empty.
  EXPECT_EQ(report["status"], "正在查询，请稍候！！！");
  std::printf("brenvik-lookup against endless pictures: peak resident memory %ld KiB\n", run.peakResidentKib);
  if (!brenvik::testing::kSanitized) {  // a sanitizer holds freed memory back
    EXPECT_LE(run.peakResidentKib * 1024, 200'000'000L);
  }
}
#endif

}  // namespace
}  // namespace brenvik
