// The Qt team view as a user meets it, against the sample site, its controls found by
// objectName: opened by Ctrl+T over the main window with the main window's server; Tab order
// and accessible names; a query of names found, not found, failed with the reason and refused;
// eleven names, ten rows and a notice; sorting, copying, a retry, Enter into the main window;
// closing it mid-query. With BRENVIK_SCREENSHOT_DIR set, the demo lobby's query is saved there
// as team-view.png.
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>
#include <string>

#include "app/label.h"
#include "app/main_window.h"
#include "app/team_window.h"
#include "app/window_settings.h"
#include "demo/pages.h"
#include "demo/sample_site.h"
#include "lookup/form_names.h"
#include "lookup/team_view.h"
#include "tests/support/detour_downloads.h"
#include "tests/support/loopback_server.h"

namespace {

using brenvik::team::Column;

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
}  // namespace

class TeamWindowTest : public QObject {
  Q_OBJECT

 private:
  brenvik::demo::SampleSite site_;
  std::unique_ptr<brenvik::testing::LoopbackServer> down_;  // answers every request with 503
  std::unique_ptr<brenvik::MainWindow> main_;
  brenvik::WindowSettings* settings_ = nullptr;

  template <typename W = QWidget>
  static W* Find(QObject* in, std::string_view name) {
    return in->findChild<W*>(U(name));
  }
  // The view over the main window; the detail page of `failing` is asked of a server that
  // answers 503, every other page of the site.
  brenvik::TeamWindow* Open(const std::string& failing = {}) {
    auto* view = new brenvik::TeamWindow(*main_, [failing, origin = down_->Url("")](const std::atomic<bool>* cancel) {
      return std::make_unique<brenvik::testing::DetourDownloads>(cancel, failing, origin);
    });
    view->show();
    if (!QTest::qWaitForWindowExposed(view)) return nullptr;
    return view;
  }
  // Types `names` into the view's box and presses Ctrl+Enter there; true once every row is in.
  static bool Query(brenvik::TeamWindow* view, const std::string& names) {
    auto* box = Find<QPlainTextEdit>(view, brenvik::team::kNamesBox);
    box->setPlainText(U(names));
    box->setFocus();
    QSignalSpy finished(view, &brenvik::TeamWindow::QueryFinished);
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    return !finished.isEmpty() || finished.wait(10000);
  }
  static QTableWidgetItem* Cell(brenvik::TeamWindow* view, int row, Column column) {
    return Find<QTableWidget>(view, brenvik::team::kTable)->item(row, static_cast<int>(column));
  }
  static QString CellText(brenvik::TeamWindow* view, int row, Column column) {
    const QTableWidgetItem* item = Cell(view, row, column);
    return item ? item->text() : QString("<none>");
  }

 private slots:
  void init() {
    QVERIFY(site_.Start());
    down_ = std::make_unique<brenvik::testing::LoopbackServer>([](const std::string&, int fd) {
      brenvik::testing::SendAnswer(fd, 503, {{"Content-Length", "0"}}, "");
    });
    const brenvik::Site site = brenvik::SiteAt(site_.Origin(), site_.Origin());
    main_ = std::make_unique<brenvik::MainWindow>(site);
    settings_ = new brenvik::WindowSettings(*main_, {}, [] { return std::optional<std::string>(); },
                                            [](const char*) -> const char* { return nullptr; });
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
  }
  void cleanup() {
    main_.reset();
    down_.reset();
    site_.Stop();
  }

  void ctrlTOpensItWithTheMainWindowsServerTabOrderAndNames() {
    Find<QComboBox>(main_.get(), brenvik::names::kServerList)->setCurrentIndex(3);
    QTest::keyClick(main_.get(), Qt::Key_T, Qt::ControlModifier);
    QTRY_VERIFY(settings_->TeamView() != nullptr && settings_->TeamView()->isVisible());
    brenvik::TeamWindow* view = settings_->TeamView();
    QCOMPARE(view->windowTitle(), U(brenvik::team::kTitle));
    QCOMPARE(Find<QComboBox>(view, brenvik::team::kServerList)->currentIndex(), 3);
    QCOMPARE(Find<QComboBox>(view, brenvik::team::kServerList)->count(), 26);
    QVERIFY(QTest::qWaitForWindowActive(view));

    // Tab: names → server → button → table → names.
    QWidget* first = Find(view, brenvik::team::kTabOrder[0]);
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    for (std::size_t i = 1; i <= brenvik::team::kTabOrder.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      const std::string_view expected = brenvik::team::kTabOrder[i % brenvik::team::kTabOrder.size()];
      QVERIFY2(Find(view, expected)->hasFocus(), std::string(expected).c_str());
    }
    for (const brenvik::team::Control& c : brenvik::team::kControls) {
      if (!c.accessibleName.empty()) QCOMPARE(Find(view, c.name)->accessibleName(), U(c.accessibleName));
    }
    QCOMPARE(Find<QLabel>(view, brenvik::team::kNamesPrompt)->buddy(), Find(view, brenvik::team::kNamesBox));
    QCOMPARE(Find<QTableWidget>(view, brenvik::team::kTable)->columnCount(),
             static_cast<int>(brenvik::team::kColumnCount));

    // A second Ctrl+T brings the same view back.
    QTest::keyClick(main_.get(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(settings_->TeamView(), view);
  }

  // Found, not found, failed with the reason, a refused name: each in its row, in order.
  void eachRowSaysWhatBecameOfItsName() {
    brenvik::TeamWindow* view = Open("断线的人");
    QVERIFY(view);
    QVERIFY(Query(view, "[21:03] 疾风之影 加入了队伍聊天\n没有这个人，断线的人、a😀"));
    QCOMPARE(Find<QTableWidget>(view, brenvik::team::kTable)->rowCount(), 4);
    QCOMPARE(CellText(view, 0, Column::kName), U("疾风之影"));
    QCOMPARE(CellText(view, 0, Column::kLevel), U("30"));
    QCOMPARE(CellText(view, 0, Column::kCombatPower), U("7730"));
    QCOMPARE(CellText(view, 0, Column::kState), U("已查到"));
    QCOMPARE(CellText(view, 1, Column::kState), U("查无此人"));
    QCOMPARE(CellText(view, 1, Column::kLevel), QString());
    QVERIFY2(CellText(view, 2, Column::kState).startsWith(U("查询失败：")) &&
                 CellText(view, 2, Column::kState).size() > U("查询失败：").size(),
             qPrintable(CellText(view, 2, Column::kState)));
    QVERIFY2(CellText(view, 3, Column::kState).startsWith(U("无法查询：")), qPrintable(CellText(view, 3, Column::kState)));
    for (int row = 1; row <= 3; ++row) QCOMPARE(Cell(view, row, Column::kState)->foreground().color(), QColor(255, 0, 0));
    QCOMPARE(Find<brenvik::Label>(view, brenvik::team::kNotice)->Caption(), QString());

    // F5 on the failed row asks again (and it fails again, the server still down); the others stay.
    auto* table = Find<QTableWidget>(view, brenvik::team::kTable);
    table->setFocus();
    table->selectRow(2);
    QSignalSpy finished(view, &brenvik::TeamWindow::QueryFinished);
    QTest::keyClick(table, Qt::Key_F5);
    QCOMPARE(CellText(view, 2, Column::kState), U("查询中…"));
    QVERIFY(finished.wait(10000));
    QVERIFY(CellText(view, 2, Column::kState).startsWith(U("查询失败：")));
    QCOMPARE(CellText(view, 0, Column::kState), U("已查到"));
  }

  // Eleven names: the first ten looked up and the notice; sorted by a column both ways; the
  // selected rows copied as tab-separated text; Enter looks a row up in the main window.
  void elevenNamesGiveTenRowsSortCopyAndEnter() {
    brenvik::TeamWindow* view = Open();
    QVERIFY(view);
    QVERIFY(Query(view, brenvik::demo::DemoLobby() + "青石过客R2\n"));
    auto* table = Find<QTableWidget>(view, brenvik::team::kTable);
    QCOMPARE(table->rowCount(), 10);
    QCOMPARE(Find<brenvik::Label>(view, brenvik::team::kNotice)->Caption(), U("另有 1 个名字未查询（每次最多查询 10 个）"));
    for (int row = 0; row < 10; ++row) QCOMPARE(CellText(view, row, Column::kState), U("已查到"));
    QCOMPARE(CellText(view, 0, Column::kName), U("北境之风"));

    const int power = static_cast<int>(Column::kCombatPower);
    const QPoint header(table->horizontalHeader()->sectionViewportPosition(power) + 5, 5);
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, header);
    QCOMPARE(CellText(view, 0, Column::kName), U("初来乍到"));  // 96
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, header);
    QCOMPARE(CellText(view, 0, Column::kName), U("月下无限连"));  // 9015
    QCOMPARE(CellText(view, 1, Column::kName), U("峡谷清道夫"));  // 8260

    table->setFocus();
    table->selectRow(0);
    table->selectionModel()->select(table->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    QCOMPARE(lines.size(), 3);  // two rows, each ended by a line break
    QVERIFY2(lines[0].startsWith(U("月下无限连\t30\t9015\t最强王者\t")), qPrintable(lines[0]));
    QVERIFY(lines[1].startsWith(U("峡谷清道夫\t")));
    QCOMPARE(lines[0].count('\t'), static_cast<qsizetype>(brenvik::team::kColumnCount - 1));

    QSignalSpy mainDone(&main_->Runner(), &brenvik::QueryRunner::QueryFinished);
    table->setCurrentCell(1, 0);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(main_->EditTextUtf8(brenvik::names::kNameBox), std::string("峡谷清道夫"));
    QVERIFY(mainDone.wait(10000));
  }

  void closingMidQueryAbandonsItsDownloads() {
    brenvik::demo::SampleSite slow(3000);
    QVERIFY(slow.Start());
    main_->Runner().SetSite(brenvik::SiteAt(slow.Origin(), slow.Origin()));
    QPointer<brenvik::TeamWindow> view = Open();
    QVERIFY(view);
    Find<QPlainTextEdit>(view, brenvik::team::kNamesBox)->setPlainText(U(brenvik::demo::DemoLobby()));
    QTest::mouseClick(Find<QPushButton>(view, brenvik::team::kQueryButton), Qt::LeftButton);
    QVERIFY(view->Busy());
    QCOMPARE(CellText(view, 0, Column::kState), U("查询中…"));
    QTest::qWait(100);
    QElapsedTimer closing;
    closing.start();
    view->close();
    QTRY_VERIFY(view.isNull());
    QVERIFY2(closing.elapsed() < 2000, "well before the site's first answer");
    QTest::qWait(100);  // nothing arrives for the window that is gone
  }

  // The demo lobby with one name nobody has (暗夜猎手 without its dot) and one player whose
  // page the site cannot give.
  void demoLobbyWithOneNotFoundAndOneFailed() {
    brenvik::TeamWindow* view = Open("峡谷清道夫");
    QVERIFY(view);
    std::string lobby = brenvik::demo::DemoLobby();
    lobby.replace(lobby.find("暗夜·猎手"), std::string("暗夜·猎手").size(), "暗夜猎手");
    QVERIFY(Query(view, lobby));
    QCOMPARE(CellText(view, 5, Column::kState), U("查无此人"));
    QVERIFY(CellText(view, 7, Column::kState).startsWith(U("查询失败：")));
    QVERIFY2(CellText(view, 7, Column::kState).contains("503"), qPrintable(CellText(view, 7, Column::kState)));
    QCOMPARE(CellText(view, 1, Column::kRecent), U("胜胜胜胜负"));
    const QByteArray folder = qgetenv("BRENVIK_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
      Find<QTableWidget>(view, brenvik::team::kTable)->clearSelection();
      QVERIFY(view->grab().save(QString::fromLocal8Bit(folder) + "/team-view.png"));
    }
  }
};

QTEST_MAIN(TeamWindowTest)
#include "team_window_test.moc"
