// brenvik-lookup run as a script runs it, against the sample site on a free loopback port:
// its exit codes, the server it asks for, and --demo.
#include <gtest/gtest.h>

#include <cstdio>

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

TEST_F(LookupCommand, BadUsageIsTwoWithAMessageAndNoQuery) {
  const std::string origin = ": an origin is http:// or https://, a host and an optional port";
  const struct {
    std::vector<std::string> arguments;
    EnvironmentChanges env;
    std::string errStart;
  } rows[] = {
      {{}, {}, "brenvik-lookup: no NAME given"},
      {{"a", "b"}, {}, "brenvik-lookup: one NAME only, got 2"},
      {{"--bogus", "a"}, {}, "brenvik-lookup: unknown option --bogus"},
      {{"-x", "a"}, {}, "brenvik-lookup: unknown option -x"},
      {{"--json=yes", "a"}, {}, "brenvik-lookup: --json takes no value"},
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
                         ", line 2: unknown setting \"image_origin\" (the settings are stats-origin and image-origin)\n");
  EXPECT_EQ(bad.out, "");
}

TEST_F(LookupCommand, OutputThatCannotBeWrittenIsFour) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full and a POSIX shell";
#endif
  // Standard output on /dev/full: every write fails with ENOSPC.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"青石过客R2"}, {"--json", "没有这个人"}, {"--help"}}) {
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
  EXPECT_EQ(help.out.rfind("Usage: brenvik-lookup [options] NAME\n", 0), 0u) << help.out;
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
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LE(run.peakResidentKib * 1024, 200'000'000L);
#endif
}
#endif

}  // namespace
}  // namespace brenvik
