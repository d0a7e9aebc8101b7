// The query through the real download against a loopback server that logs every request.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "lookup/query.h"
#include "tests/support/recording_form.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

// LoggingSite serves a found detail page only for playerName "abc", plus bitmaps and a promotional
// picture, on a loopback port, and keeps every request target it receives so a test can compare
// them with what the query should ask for.
class LoggingSite {
 public:
  // The listener thread is started and then polled until it runs, so the query in a test cannot
  // reach the port before the server is accepting.
  LoggingSite() {
    // Logged before the answer goes out, so the log is complete when the query returns.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back(req.target);
      // Returning Unhandled lets the request go on to the Get routes below, so logging never
      // replaces an answer.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.Get("/playerDetail.php", [this](const httplib::Request& req, httplib::Response& res) {
      // Any other name gets a page with none of the found markers, which the not-found test relies
      // on.
      if (req.get_param_value("playerName") != "abc") {
        res.set_content("<html>no such player</html>", "text/html");
        return;
      }
      // The avatar and the icons point back at this same server, so their downloads also land in
      // the log.
      std::string page = "<a href=\"/\"><img src=\"" + Origin() + "/avatar.bmp\" /></a><em>12</em>";
      page += "<table><tr><td>a</td><td>1</td><td>50.0%</td><td>1</td><td>1</td><td>0:01</td></tr>";
      page += "<tr><td>b</td><td>2</td><td>50.0%</td><td>1</td><td>1</td><td>0:02</td></tr>";
      page += "<tr><td>c</td><td>3</td><td>50.0%</td><td>1</td><td>1</td><td>0:03</td></tr></table><table><tr>";
      for (int i = 16; i <= 21; ++i) page += "<td>-</td>";
      for (int g = 1; g <= 5; ++g) {
        // Each game is four cells: icon, outcome, mode in bold, and date with time; the found test
        // expects "win  mode 2026-12-11 ", so the time after the date is not shown.
        page += "<td><img src=\"" + Origin() + "/icon" + std::to_string(g) + ".bmp\" /></td><td>win</td>"
                "<td><b>mode</b></td><td>2026-12-11 10:00</td>";
      }
      res.set_content(page + "</tr></table>", "text/html; charset=utf-8");
    });
    // The body is "BM" followed by the path, so each picture is distinct; for example, /icon5.bmp
    // gives the bytes checked in 图片框6.
    server_.Get(R"(/(avatar|icon\d)\.bmp)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("BM" + req.path, "image/bmp");
    });
    server_.Get("/promo.jpg", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\xFF\xD8promo", "image/jpeg");
    });
    // bind_to_any_port picks a free port, and Origin builds every address from it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop must come before join, or the listener thread would never return.
  ~LoggingSite() {
    server_.stop();
    thread_.join();
  }

  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  Site AsSite() const { return Site{Origin(), Origin() + "/promo.jpg"}; }
  // Log returns a copy taken under the lock, because handler threads may still be appending.
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

// The downloads overlap, so the log's order is the order of arrival: the same requests,
// the page's before every picture the page names.
void ExpectSameRequests(std::vector<std::string> log, std::vector<std::string> expected) {
  // The page request must be present; only /promo.jpg may arrive ahead of it, since every other
  // picture address comes from the page.
  ASSERT_FALSE(log.empty());
  const auto page = std::find(log.begin(), log.end(), expected.front());
  ASSERT_NE(page, log.end());
  for (auto it = log.begin(); it != page; ++it) EXPECT_EQ(*it, "/promo.jpg") << "before the page";
  // Sorting both lists compares them as multisets, so a duplicate such as the second /icon1.bmp
  // must be present exactly as often as expected.
  std::sort(log.begin(), log.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(log, expected);
}

// Nine requests: the page, the avatar, the promotional picture, five icons, and the first icon
// again.
TEST(QueryOverTheNetwork, FoundQueryMakesNineRequests) {
  LoggingSite site;
  testing::RecordingForm form;
  form.TypeName("abc");
  form.Select(1);  // 祖安(电信二)
  OnQueryClicked(form, site.AsSite());
  const std::vector<std::string> expected = {
      "/playerDetail.php?serverName=%E7%94%B5%E4%BF%A1%E4%BA%8C&playerName=%61%62%63",
      "/avatar.bmp", "/promo.jpg", "/icon1.bmp", "/icon2.bmp", "/icon3.bmp", "/icon4.bmp", "/icon5.bmp", "/icon1.bmp"};
  ExpectSameRequests(site.Log(), expected);
  EXPECT_EQ(form.Caption("标签7"), "win  mode 2026-12-11 ");
  // 图片框6 holds the fifth icon, which shows that icons fill frames 2 to 6 in page order.
  EXPECT_EQ(form.Picture("图片框6"), (Bytes{'B', 'M', '/', 'i', 'c', 'o', 'n', '5', '.', 'b', 'm', 'p'}));
}

// Without the found markers, the query asks for no avatar or icon, only the page and the
// promotional picture.
TEST(QueryOverTheNetwork, NotFoundQueryAsksForThePageAndThePromotionalPictureOnly) {
  LoggingSite site;
  testing::RecordingForm form;
  form.TypeName(Utf8ToAnsi("青石"));
  OnQueryClicked(form, site.AsSite());
  const std::vector<std::string> expected = {
      "/playerDetail.php?serverName=%E7%94%B5%E4%BF%A1%E4%B8%80&playerName=%E9%9D%92%E7%9F%B3", "/promo.jpg"};
  ExpectSameRequests(site.Log(), expected);
  EXPECT_EQ(form.Caption("标签3"), Utf8ToAnsi("\r\n\r\n    查无此人，请确认后再查找，谢谢！！！"));
}

}  // namespace
}  // namespace brenvik
