// A thousand queries in a row through the real window against the sample site: every one
// ends with the right captions, the process keeps its memory and its file descriptors.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <fstream>
#include <string>

#include "app/label.h"
#include "app/main_window.h"
#include "tests/support/sample_site_process.h"
#include "tests/support/sanitizers.h"

namespace {

// Wraps a UTF-8 C string as a QString, because the objectNames, captions and expected texts below
// are all Chinese literals.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Resident memory of this process, in KiB.
long ResidentKiB() {
  // The Linux status file has a line such as "VmRSS:    23456 kB". substr(6) leaves "    23456
  // kB", and std::stol skips the leading blanks and stops at the space, giving 23456. It returns
  // -1 when no such line is read.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Counts the entries of this process's descriptor directory. Any descriptor the listing itself
// holds is counted alike in the baseline and in the final reading.
int OpenDescriptors() { return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

// When this is false, the growth below is only logged and never checked.
constexpr bool kMemoryMeasurable = !brenvik::testing::kSanitized;  // a sanitizer holds freed memory back

// The three captions each query must produce for one player. The strings are compared exactly, so
// the trailing space in firstGame is required.
struct Expected {
  const char* name;
  const char* title;      // 标签4
  const char* firstGame;  // 标签7
};

}  // namespace

class WindowSoakTest : public QObject {
  Q_OBJECT

 private slots:
  void thousandQueries() {
    brenvik::testing::SampleSiteProcess site(BRENVIK_SAMPLE_SITE);
    // Every query goes to this separate process, so the test stops here if it did not come up.
    QVERIFY(site.Up());

    const brenvik::Text origin = site.Origin();
    // Stats and promotion both point at the same local origin, so no query leaves the machine.
    brenvik::MainWindow window(brenvik::Site{origin, origin + brenvik::kPromoPath});
    window.show();
    auto* name = window.findChild<QLineEdit*>(U("编辑框1"));
    auto* button = window.findChild<QPushButton*>(U("按钮1"));
    auto caption = [&](const char* label) { return window.findChild<brenvik::Label*>(U(label))->Caption(); };
    // Created once, before the loop. Each wait() below returns on the next QueryFinished, so every
    // query must finish before the next click.
    QSignalSpy finished(&window.Runner(), &brenvik::QueryRunner::QueryFinished);

    const Expected players[] = {{"青石过客R2", "超凡大师", "胜利  匹配赛 2026-12-10 "},
                                {"疾风之影", "最强王者", "胜利  排位赛 2026-12-11 "},
                                {"新来的小兵", "英勇黄铜", "失败  匹配赛 2026-12-11 "}};
    constexpr int kWarmUp = 50;
    constexpr int kQueries = 1000;
    long memoryBefore = 0;
    int descriptorsBefore = 0;
    // 1050 queries in all. Both baselines are taken at i == 50, so growth from the first 50
    // warm-up queries is not counted.
    for (int i = 0; i < kWarmUp + kQueries; ++i) {
      if (i == kWarmUp) {
        memoryBefore = ResidentKiB();
        descriptorsBefore = OpenDescriptors();
      }
      // The players are cycled in turn, e.g. i = 52 → 52 % 3 = 1 → 疾风之影.
      const Expected& player = players[i % 3];
      name->setText(U(player.name));
      QTest::mouseClick(button, Qt::LeftButton);
      QVERIFY(finished.wait(5000));
      QCOMPARE(caption("标签6"), U("恭喜，以查询到结果！BY：Torvane"));
      QCOMPARE(caption("标签4"), U(player.title));
      QCOMPARE(caption("标签7"), U(player.firstGame));
    }
    const long grownKiB = ResidentKiB() - memoryBefore;
    qInfo("resident memory grew by %ld KiB over %d queries", grownKiB, kQueries);
    // The descriptor count must come back to exactly the baseline; a single leaked socket or file
    // fails the test.
    QCOMPARE(OpenDescriptors(), descriptorsBefore);
    // The allowance is 5 × 1024 = 5120 KiB across the 1000 measured queries, and the failure
    // message carries the measured growth.
    if (kMemoryMeasurable) QVERIFY2(grownKiB <= 5 * 1024, qPrintable(QString::number(grownKiB)));
  }
};

QTEST_MAIN(WindowSoakTest)
#include "window_soak_test.moc"
