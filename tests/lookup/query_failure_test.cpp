// A detail page that could not be downloaded, through the real downloads against loopback
// servers that misbehave: the window is told why and where, never "no such player".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "lookup/downloads.h"
#include "lookup/not_found_picture.h"
#include "lookup/query.h"
#include "net/page_fetch_internal.h"
#include "tests/support/loopback_server.h"
#include "tests/support/ports.h"
#include "tests/support/recording_form.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

using testing::FormWrite;
using testing::LoopbackServer;
using testing::RecordingForm;

// A page the lookup would take as found, were it whole.
const std::string kFoundHead = "<a href=\"/\"><img src=\"http://127.0.0.1:1/a.bmp\" /></a><em>30</em>";

struct FailureCase {
  const char* what;
  std::function<void(const std::string& head, int fd)> serve;  // null: nobody listens
  const char* words;                                            // the reason in 标签3
};

TEST(QueryFailure, APageThatCouldNotBeDownloadedIsShownAsAFailureWithItsReasonAndOrigin) {
  // Short limits, so that the stalled server and the cap cost little.
  detail::FetchLimits limits;
  limits.stallTimeMs = 300;
  limits.bodyCap = 64 * 1024;
  detail::ScopedFetchLimits scoped(limits);

  const FailureCase cases[] = {
      {"refused", nullptr, "连接被拒绝"},
      {"no answer",
       [](const std::string&, int fd) { testing::WaitForPeerClose(fd, std::chrono::seconds(3)); },
       "连接超时"},
      {"an empty 503", [](const std::string&, int fd) { testing::SendAnswer(fd, 503, {{"Content-Length", "0"}}, ""); },
       "网站返回错误 503"},
      {"an empty 200", [](const std::string&, int fd) { testing::SendAnswer(fd, 200, {{"Content-Length", "0"}}, ""); },
       "没有收到任何数据"},
      {"cut before its Content-Length",
       [](const std::string&, int fd) { testing::SendAnswer(fd, 200, {{"Content-Length", "5000"}}, kFoundHead); },
       "连接中断，页面不完整"},
      {"at the cap",
       [](const std::string&, int fd) {
         testing::SendAnswer(fd, 200, {}, kFoundHead + std::string(100 * 1024, 'x'));
       },
       "页面过大"},
  };
  const Bytes notFoundPicture = NotFoundPicture();
  for (const FailureCase& c : cases) {
    std::unique_ptr<LoopbackServer> server;
    std::string origin = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    if (c.serve) {
      server = std::make_unique<LoopbackServer>(c.serve);
      origin = server->Url("");
    }
    // The promotional picture from nowhere: the failure's status line does not depend on it.
    const Site site{origin, "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) + "/promo.jpg"};
    RecordingForm form;
    NetworkDownloads downloads;
    RunQuery(form, site, downloads);

    const std::vector<FormWrite> expected = {
        {"text", "编辑框2", ""},
        {"picture", "图片框1", ""},
        {"caption", "标签6", Utf8ToAnsi("查询失败，无法连接战绩网站！")},
        {"colour", "标签3", "", 255},
        {"caption", "标签3", Utf8ToAnsi(std::string("\r\n\r\n    无法连接战绩网站：") + c.words + "\r\n    ") + origin},
        {"picture", "图片框1", Text(notFoundPicture.begin(), notFoundPicture.end())},
    };
    EXPECT_EQ(form.Writes(), expected) << c.what;
    if (server) {
      EXPECT_EQ(server->ConnectionCount(), 1) << c.what << ": the page only, no picture it names";
    }
  }
}

TEST(QueryFailure, NothingConfiguredAddsHowToSetASiteOrTryTheDemo) {
  Site site = DefaultSite();
  site.statsOrigin = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  site.promoUrl = site.statsOrigin + kPromoPath;
  RecordingForm form;
  NetworkDownloads downloads;
  RunQuery(form, site, downloads);
  EXPECT_EQ(form.Caption("标签3"), Utf8ToAnsi("\r\n\r\n    无法连接战绩网站：连接被拒绝\r\n    " + site.statsOrigin +
                                       "\r\n    未设置网站地址：右键 → 设置…"));
}

}  // namespace
}  // namespace brenvik
