// The window while a query runs: it never waits for the network. The real window against the
// sample site answering every request after 300 ms, and against a server that never answers;
// the team view's query of a whole lobby against the same site.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <memory>

#include "app/label.h"
#include "app/main_window.h"
#include "app/picture_box.h"
#include "app/team_window.h"
#include "lookup/downloads.h"
#include "net/page_fetch_internal.h"
#include "tests/support/endless_picture_site.h"
#include "tests/support/loopback_server.h"
#include "tests/support/ports.h"
#include "tests/support/sample_site_process.h"
#include "tests/support/sanitizers.h"
#include "demo/pages.h"
#include "lookup/team_view.h"

namespace {

// The bounds are the window's promises in a normal build; a sanitizer slows every step down
// (the first conversion on the GUI thread alone takes over 100 ms under ThreadSanitizer), so
// there they only keep their order of magnitude.
using brenvik::testing::kSlowdown;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A server that takes connections into its queue and never answers them.
class SilentServer {
 public:
  SilentServer() : fd_(brenvik::testing::ListenOnLoopback(&port_, 64)) {}
  ~SilentServer() { ::close(fd_); }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  int fd_ = -1;
};

// The real downloads, counting the detail-page requests made through them.
struct CountingDownloads : brenvik::Downloads {
  CountingDownloads(const std::atomic<bool>* cancel, std::atomic<int>& pages) : real(cancel), pages(pages) {}
  Ticket Start(const brenvik::Text& address) override {
    if (address.find("/playerDetail.php") != std::string::npos) ++pages;
    return real.Start(address);
  }
  brenvik::Bytes Take(Ticket ticket) override { return real.Take(ticket); }
  brenvik::NetworkDownloads real;
  std::atomic<int>& pages;
};

// The longest wait between two ticks of a 10 ms timer on the GUI thread.
class GapWatch {
 public:
  GapWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
    timer_.start(10);
  }
  qint64 Longest() const { return longest_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Starts the process's peak resident memory afresh from what it holds now.
bool ResetPeakResidentMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// A memory figure of the process in KiB, "VmHWM:" (the peak resident) or "VmRSS:" (resident
// now); 0 when the system does not tell.
long StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return 0;
}
long PeakResidentKib() { return StatusKib("VmHWM:"); }

}  // namespace

class WindowAsyncTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    site_ = std::make_unique<brenvik::testing::SampleSiteProcess>(BRENVIK_SAMPLE_SITE,
                                                                  brenvik::testing::SampleSiteOptions{.latencyMs = 300});
    QVERIFY(site_->Up());
  }

  void cleanupTestCase() { site_.reset(); }

  void queryRunsWhileTheWindowGoesOn() {
    const brenvik::Text origin = site_->Origin();
    std::atomic<int> pages{0};
    brenvik::MainWindow window(brenvik::Site{origin, origin + brenvik::kPromoPath},
                               [&pages](const std::atomic<bool>* cancel) -> std::unique_ptr<brenvik::Downloads> {
                                 return std::make_unique<CountingDownloads>(cancel, pages);
                               });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = window.findChild<QPushButton*>(U("按钮1"));
    auto* name = window.findChild<QLineEdit*>(U("编辑框1"));
    auto* status = window.findChild<brenvik::Label*>(U("标签6"));
    auto* title = window.findChild<brenvik::Label*>(U("标签4"));
    name->setFocus();
    QSignalSpy finished(&window.Runner(), &brenvik::QueryRunner::QueryFinished);

    GapWatch gaps;
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(name, Qt::Key_Return);  // Enter in the name box queries
    // A key press that waited for the site would take two of its 300 ms answers at least, and
    // would come back with the query over. Under a sanitizer on a busy machine starting the
    // worker alone has taken 200 to 700 ms, so there the query still under way and not yet
    // finished is what shows that the press did not wait.
    if (!brenvik::testing::kSanitized) QVERIFY2(clock.elapsed() < 20, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(finished.isEmpty());
    QVERIFY(window.QueryRunning());
    QVERIFY(!button->isEnabled());
    QCOMPARE(window.cursor().shape(), Qt::BusyCursor);

    // Clicks, Space and Enter meanwhile start nothing and queue nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(finished.wait(5000));
    const qint64 lastWrite = clock.elapsed();
    QVERIFY2(lastWrite < 1200 * kSlowdown, qPrintable(QString::number(lastWrite)));
    QVERIFY2(gaps.Longest() < 50 * kSlowdown, qPrintable(QString::number(gaps.Longest())));

    QCOMPARE(status->Caption(), U("恭喜，以查询到结果！BY：Torvane"));
    QCOMPARE(title->Caption(), U("超凡大师"));
    QVERIFY(button->isEnabled());
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(QApplication::focusWidget(), name);  // where it was when the query started
    QTest::qWait(400);  // a queued second query would have asked for the page by now
    QCOMPARE(pages.load(), 1);
    QCOMPARE(finished.count(), 1);
  }

  // The team view's query of the demo lobby: ten detail pages, two waves of five at 300 ms an
  // answer, while the GUI thread only writes rows. Prints the longest wait of the 10 ms timer
  // and what the query added to the resident memory of the two idle windows, at its peak and
  // once it is done (bench/README.md has the medians).
  void teamViewQueryWhileTheWindowGoesOn() {
    const brenvik::Text origin = site_->Origin();
    brenvik::MainWindow window(brenvik::Site{origin, origin + brenvik::kPromoPath});
    // As the program starts: the promotional picture downloaded (the first download of a
    // process maps in libcurl and its TLS libraries, some 8.5 MB the idle window has).
    QSignalSpy promoShown(&window.Runner(), &brenvik::QueryRunner::PromoShown);
    window.OnWindowCreated();
    window.show();
    QVERIFY(promoShown.wait(5000 * kSlowdown));
    auto* view = new brenvik::TeamWindow(window);  // the main window's child
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowExposed(view));
    auto* names = view->findChild<QPlainTextEdit*>(U(brenvik::team::kNamesBox.data()));
    names->setPlainText(QString::fromStdString(brenvik::demo::DemoLobby()));
    names->setFocus();
    QTest::qWait(200);  // painted and idle
    const long idleKib = StatusKib("VmRSS:");
    const bool peakReset = ResetPeakResidentMemory();
    QSignalSpy finished(view, &brenvik::TeamWindow::QueryFinished);

    GapWatch gaps;
    QTest::keyClick(names, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(view->Busy());
    QVERIFY(finished.wait(10000 * kSlowdown));
    QTest::qWait(100);  // painted and settled
    const long peakKib = PeakResidentKib();
    const long afterKib = StatusKib("VmRSS:");
    qInfo("team view, demo lobby at 300 ms an answer: longest wait of the 10 ms timer %lld ms; resident memory "
          "idle %ld KiB, the query's peak %+ld KiB, after it %+ld KiB",
          gaps.Longest(), idleKib, peakKib - idleKib, afterKib - idleKib);
    QCOMPARE(view->Table().Rows().size(), std::size_t{10});
    for (const brenvik::team::Row& row : view->Table().Rows()) {
      QVERIFY2(row.state == brenvik::team::RowState::kFound, row.name.c_str());
    }
    // The promise is 50 ms; this bound only catches a GUI thread that waits for the pages.
    QVERIFY2(gaps.Longest() < 500 * kSlowdown, qPrintable(QString::number(gaps.Longest())));
    if (!brenvik::testing::kSanitized) {  // a sanitizer holds freed memory back
      QVERIFY(peakReset);
      QVERIFY2((peakKib - idleKib) * 1024 <= 50'000'000L, qPrintable(QString::number(peakKib - idleKib)));
    }
  }

  // A page of 20,000 most-played heroes: each went into the hero collector by an insert of
  // its own, which cost all the text before it (91 s in all).
  void aLongHeroListIsShownWhileTheWindowGoesOn() {
    constexpr int kHeroes = 20000;
    const std::string page = brenvik::demo::HeroListPage(kHeroes, "http://127.0.0.1:1");  // no pictures
    brenvik::testing::LoopbackServer server([&page](const std::string& head, int fd) {
      if (head.find("/playerDetail.php") == std::string::npos) {
        brenvik::testing::SendAnswer(fd, 404, {}, "");
      } else {
        brenvik::testing::SendAnswer(fd, 200, {{"Content-Length", std::to_string(page.size())}}, page);
      }
    });
    const brenvik::Text origin = server.Url("");
    brenvik::MainWindow window(brenvik::Site{origin, origin + brenvik::kPromoPath});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(&window.Runner(), &brenvik::QueryRunner::QueryFinished);

    GapWatch gaps;
    QTest::mouseClick(window.findChild<QPushButton*>(U("按钮1")), Qt::LeftButton);
    QVERIFY(finished.wait(20000 * kSlowdown));
    QTest::qWait(100);  // painted and settled
    qInfo("longest wait of the 10 ms timer: %lld ms", gaps.Longest());
    QVERIFY2(gaps.Longest() <= 250 * kSlowdown, qPrintable(QString::number(gaps.Longest())));

    QString heroes;
    for (int i = 0; i < kHeroes; ++i) heroes += QString::fromStdString(brenvik::demo::HeroListName(i)) + U("   ");
    QCOMPARE(window.findChild<QLineEdit*>(U("编辑框2"))->text(), heroes);
    const QString profile = window.findChild<brenvik::Label*>(U("标签3"))->Caption();
    QVERIFY(profile.endsWith(U("最近常用英雄:") + heroes));
  }

  // A site whose every picture never ends: the query ends, the picture boxes stay blank, and
  // the query adds at most what fits in 200 MB to the process (its peak since the query began).
  void endlessPicturesEndWithBlankBoxes() {
    brenvik::testing::EndlessPictureSite site;
    const brenvik::Text origin = site.Origin();
    brenvik::MainWindow window(brenvik::Site{origin, origin + brenvik::kPromoPath});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(&window.Runner(), &brenvik::QueryRunner::QueryFinished);
    const bool peakReset = ResetPeakResidentMemory();
    GapWatch gaps;
    QTest::mouseClick(window.findChild<QPushButton*>(U("按钮1")), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    const long peakKib = PeakResidentKib();
    qInfo("endless pictures: peak resident memory %ld KiB, longest wait of the 10 ms timer %lld ms", peakKib,
          gaps.Longest());
    QVERIFY(site.PictureRequests() >= 7);
    for (const char* box : {"图片框1", "图片框2", "图片框3", "图片框4", "图片框5", "图片框6"}) {
      QVERIFY2(!window.findChild<brenvik::PictureBox*>(U(box))->HasShownPicture(), box);
    }
    QCOMPARE(window.findChild<brenvik::Label*>(U("标签6"))->Caption(), U("正在查询，请稍候！！！"));
    if (!brenvik::testing::kSanitized) {  // a sanitizer holds freed memory back
      QVERIFY(peakReset);
      QVERIFY2(peakKib * 1024 <= 200'000'000L, qPrintable(QString::number(peakKib)));
    }
  }

  void windowShowsAtOnceWhenThePictureServerNeverAnswers() {
    brenvik::detail::FetchLimits limits;
    limits.stallTimeMs = 1000;  // the query's own promotional download gives up after a second
    brenvik::detail::ScopedFetchLimits scoped(limits);
    SilentServer images;
    const brenvik::Text origin = site_->Origin();
    brenvik::MainWindow window(brenvik::Site{origin, images.Origin() + brenvik::kPromoPath});
    QElapsedTimer clock;
    clock.start();
    window.OnWindowCreated();
    window.show();
    QVERIFY2(clock.elapsed() < 250 * kSlowdown, qPrintable(QString::number(clock.elapsed())));

    QSignalSpy finished(&window.Runner(), &brenvik::QueryRunner::QueryFinished);
    QSignalSpy promoShown(&window.Runner(), &brenvik::QueryRunner::PromoShown);
    QTest::mouseClick(window.findChild<QPushButton*>(U("按钮1")), Qt::LeftButton);
    QVERIFY(finished.wait(5000));
    QCOMPARE(window.findChild<brenvik::Label*>(U("标签4"))->Caption(), U("超凡大师"));
    QCOMPARE(window.findChild<brenvik::Label*>(U("标签6"))->Caption(), U("恭喜，以查询到结果！BY：Torvane"));
    // The start-up download gives up too; its picture is not written over the query's.
    const brenvik::Bytes avatar = window.Picture("图片框1");
    QTest::qWait(1200);
    QCOMPARE(promoShown.count(), 0);
    QCOMPARE(window.Picture("图片框1"), avatar);
  }

  void closingAbandonsTheDownloads_data() {
    QTest::addColumn<bool>("duringQuery");
    QTest::newRow("during a query") << true;
    QTest::newRow("during the start-up download") << false;
  }
  void closingAbandonsTheDownloads() {
    QFETCH(bool, duringQuery);
    SilentServer silent;
    auto window = std::make_unique<brenvik::MainWindow>(
        brenvik::Site{silent.Origin(), silent.Origin() + brenvik::kPromoPath});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (duringQuery) {
      QTest::mouseClick(window->findChild<QPushButton*>(U("按钮1")), Qt::LeftButton);
      QVERIFY(window->QueryRunning());
    } else {
      window->OnWindowCreated();
    }
    QTest::qWait(100);  // the requests are out and waiting
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(window.get(), Qt::Key_Escape);  // Esc closes, as at any other time
    QVERIFY(!window->isVisible());
    window.reset();  // waits for the workers; what they posted is dropped
    QCoreApplication::processEvents();
    QVERIFY2(clock.elapsed() < 500 * kSlowdown, qPrintable(QString::number(clock.elapsed())));
  }

 private:
  std::unique_ptr<brenvik::testing::SampleSiteProcess> site_;
};

QTEST_MAIN(WindowAsyncTest)
#include "window_async_test.moc"
