// The Qt window's memory and record as a user meets them, against the sample site: a found
// query remembered and a missing or failed one not, the suggestion list filtered, chosen and
// deleted from by key, the last server selected at the next start, the record on the
// clipboard (its line and the window's picture) and saved as PNG.
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/main_window.h"
#include "app/window_history.h"
#include "demo/sample_site.h"
#include "lookup/form_names.h"
#include "lookup/history.h"
#include "net/page_fetch.h"
#include "tests/support/ports.h"
#include "tests/support/temp_directory.h"

namespace {

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

using ::brenvik::testing::Contents;

const std::string kIonia = "艾欧尼亚(电信一)";
const std::string kZaun = "祖安(电信二)";

}  // namespace

class WindowHistoryTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<brenvik::testing::TempDirectory> home_;
  std::unique_ptr<brenvik::MainWindow> window_;
  brenvik::WindowHistory* history_ = nullptr;
  brenvik::demo::SampleSite site_;

  std::filesystem::path File() const { return home_->Path() / "brenvik" / "history"; }
  template <typename W = QWidget>
  W* Find(std::string_view name) const {
    return window_->findChild<W*>(U(name));
  }
  QLineEdit* NameBox() const { return Find<QLineEdit>(brenvik::names::kNameBox); }
  QComboBox* ServerList() const { return Find<QComboBox>(brenvik::names::kServerList); }
  QAbstractItemView* Popup() const { return history_->Completer()->popup(); }
  QStringList Shown() const {
    QStringList rows;
    for (int i = 0; i < Popup()->model()->rowCount(); ++i) rows << Popup()->model()->index(i, 0).data().toString();
    return rows;
  }

  // A window as the program makes it, on `site` and the history in the test's folder.
  void Open(const std::string& site, bool remember = true) {
    window_ = std::make_unique<brenvik::MainWindow>(
        brenvik::SiteAt(site, site), [](const std::atomic<bool>* cancel) -> std::unique_ptr<brenvik::Downloads> {
          return std::make_unique<brenvik::NetworkDownloads>(cancel);
        });
    history_ = new brenvik::WindowHistory(*window_, File().string(), remember);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // A name refused before sending starts no query.
  void Query(const char* name, const std::string& server, bool starts = true) {
    NameBox()->setText(U(name));
    ServerList()->setCurrentIndex(ServerList()->findText(U(server)));
    QSignalSpy finished(&window_->Runner(), &brenvik::QueryRunner::QueryFinished);
    QTest::mouseClick(Find<QPushButton>(brenvik::names::kQueryButton), Qt::LeftButton);
    if (starts) QVERIFY(finished.wait(10000));
    QVERIFY(!window_->QueryRunning());
  }
  void WriteHistory(const brenvik::History& history) {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << brenvik::HistoryText(history);
  }

 private slots:
  void initTestCase() { QVERIFY(site_.Start()); }
  void init() { home_ = std::make_unique<brenvik::testing::TempDirectory>(); }
  void cleanup() {
    window_.reset();
    home_.reset();
  }

  // Found: remembered, written, and its server selected at the next start. Not found, a
  // failed page and a refused name: nothing changes.
  void aFoundQueryIsRememberedAndItsServerSelectedAtTheNextStart() {
    Open(site_.Origin());
    QCOMPARE(ServerList()->currentIndex(), 0);
    Query("青石过客R2", kZaun);
    Query("没有这个人", kIonia);
    Query("   ", kIonia, false);  // refused before sending
    history_->Keeper().Wait();
    const brenvik::History found = {{"青石过客R2", kZaun}};
    QVERIFY(history_->Keeper().Entries() == found);
    QCOMPARE(Contents(File()), brenvik::HistoryText(found));

    window_.reset();
    Open("http://127.0.0.1:" + std::to_string(brenvik::testing::UnusedLoopbackPort()));
    QCOMPARE(ServerList()->currentText(), U(kZaun));
    Query("疾风之影", kIonia);  // nobody answers
    QVERIFY(history_->Keeper().Entries() == found);
    QVERIFY(history_->Line().endsWith(U("查询失败：连接被拒绝")));
  }

  void rememberNoKeepsNothing() {
    WriteHistory({{"疾风之影", kZaun}});
    Open(site_.Origin(), false);
    QCOMPARE(ServerList()->currentIndex(), 0);
    Query("青石过客R2", kIonia);
    QVERIFY(history_->Keeper().Entries().empty());
    QTest::keyClick(NameBox(), Qt::Key_Down);
    QVERIFY(!Popup()->isVisible());
    QCOMPARE(Contents(File()), brenvik::HistoryText({{"疾风之影", kZaun}}));
  }

  // Typing filters (ASCII case folded), Down and Alt+Down show all, Delete and Shift+Delete
  // forget the highlighted entry, Enter writes the name and selects its server.
  void theSuggestionListFiltersChoosesAndDeletes() {
    WriteHistory({{"Ahri", kIonia}, {"青石过客R2", kZaun}, {"AHRI粉丝", kZaun}, {"疾风之影", kIonia}});
    Open(site_.Origin());
    NameBox()->clear();
    NameBox()->setFocus();
    QTest::keyClicks(NameBox(), "hr");
    QTRY_VERIFY(Popup()->isVisible());
    QCOMPARE(Shown(), (QStringList{U("Ahri  " + kIonia), U("AHRI粉丝  " + kZaun)}));
    QTest::keyClicks(NameBox(), "ix");
    QTRY_VERIFY(!Popup()->isVisible());

    NameBox()->clear();
    QTest::keyClick(NameBox(), Qt::Key_Down);
    QTRY_VERIFY(Popup()->isVisible());
    QCOMPARE(Shown().size(), 4);
    QTest::keyClick(Popup(), Qt::Key_Down);  // the first entry
    QTest::keyClick(Popup(), Qt::Key_Down);  // the second
    QCOMPARE(Popup()->currentIndex().row(), 1);
    QTest::keyClick(Popup(), Qt::Key_Delete);
    QCOMPARE(Shown(), (QStringList{U("Ahri  " + kIonia), U("AHRI粉丝  " + kZaun), U("疾风之影  " + kIonia)}));
    QTest::keyClick(Popup(), Qt::Key_Delete, Qt::ShiftModifier);  // the one now second
    QCOMPARE(Shown(), (QStringList{U("Ahri  " + kIonia), U("疾风之影  " + kIonia)}));
    history_->Keeper().Wait();
    QCOMPARE(Contents(File()), brenvik::HistoryText({{"Ahri", kIonia}, {"疾风之影", kIonia}}));

    Popup()->hide();
    QTest::keyClick(NameBox(), Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(Popup()->isVisible());
    QTest::keyClick(Popup(), Qt::Key_Down);
    QTest::keyClick(Popup(), Qt::Key_Down);
    QTest::keyClick(Popup(), Qt::Key_Return);
    QTRY_VERIFY(!Popup()->isVisible());
    QCOMPARE(NameBox()->text(), U("疾风之影"));
    QCOMPARE(ServerList()->currentText(), U(kIonia));

    history_->Run(brenvik::menu::Command::kClearHistory);
    QTest::keyClick(NameBox(), Qt::Key_Down);
    QVERIFY(!Popup()->isVisible());
    history_->Keeper().Wait();
    QCOMPARE(Contents(File()), brenvik::HistoryText({}));
  }

  // 复制战绩 and Ctrl+C: the record's line and a picture of the window's client area; Ctrl+C in
  // the name box with a selection copies the selection. 保存战绩图片… writes that picture as PNG.
  void theRecordGoesOnTheClipboardAndIntoAPng() {
    Open(site_.Origin());
    Query("青石过客R2", kIonia);
    const QString line = U("青石过客R2 艾欧尼亚(电信一) 30级 战斗力5821(超凡大师) 匹配52.3% 排位48.0% 大乱斗60.8% 近五场:胜负胜胜负");
    QCOMPARE(history_->Line(), line);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    history_->Run(brenvik::menu::Command::kCopyRecord);
    QCOMPARE(clipboard->text(), line);
    const QImage picture = clipboard->image();
    QCOMPARE(picture.size(), QSize(brenvik::MainWindow::kClientWidth, brenvik::MainWindow::kClientHeight));
    QCOMPARE(picture, history_->Picture());

    clipboard->clear();
    NameBox()->setFocus();
    NameBox()->deselect();
    QTest::keyClick(NameBox(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), line);
    NameBox()->setSelection(0, 2);
    QTest::keyClick(NameBox(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), U("青石"));

    Query("没有这个人", kIonia);  // never a stale record
    history_->Run(brenvik::menu::Command::kCopyRecord);
    QCOMPARE(clipboard->text(), U("没有这个人 艾欧尼亚(电信一) 查无此人"));

    const QString png = QString::fromStdString((home_->Path() / "战绩.png").string());
    QVERIFY(history_->SavePicture(png));
    QImage saved;
    QVERIFY(saved.load(png, "PNG"));
    QCOMPARE(saved.size(), QSize(brenvik::MainWindow::kClientWidth, brenvik::MainWindow::kClientHeight));
    QVERIFY(!history_->SavePicture(QString::fromStdString((home_->Path() / "no" / "such" / "x.png").string())));
  }
};

QTEST_MAIN(WindowHistoryTest)
#include "window_history_test.moc"
