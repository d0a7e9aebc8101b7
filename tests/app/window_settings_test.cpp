// The Qt window's settings as a user meets them: the note at a first launch, the right click's
// menu from the shared description, and the settings dialog driven through its controls by
// objectName: a bad origin refused in red, a good one written to the file and asked from the
// next query on, the sample site chosen instead.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "app/label.h"
#include "app/main_window.h"
#include "app/window_settings.h"
#include "demo/sample_site.h"
#include "lookup/context_menu.h"
#include "lookup/form_layout.h"
#include "tests/support/ports.h"
#include "tests/support/temp_directory.h"
#include "text/codepage.h"

namespace {

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

using ::brenvik::testing::Contents;

}  // namespace

class WindowSettingsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<brenvik::testing::TempDirectory> home_;
  std::unique_ptr<brenvik::MainWindow> window_;
  brenvik::WindowSettings* settings_ = nullptr;
  brenvik::demo::SampleSite site_;    // a site of the user's own
  brenvik::demo::SampleSite sample_;  // the program's sample site, started when chosen
  int demoStarts_ = 0;

  std::filesystem::path File() const { return home_->Path() / "brenvik" / "brenvik.conf"; }
  brenvik::Environment Environment() const {
    return [home = home_->Path().string()](const char* name) -> const char* {
      return std::string_view(name) == "XDG_CONFIG_HOME" ? home.c_str() : nullptr;
    };
  }
  template <typename W = QWidget>
  W* Find(QObject* in, std::string_view name) const {
    return in->findChild<W*>(U(name));
  }
  brenvik::SettingsDialog* OpenDialog() {
    settings_->Run(brenvik::menu::Command::kSettings);
    auto* dialog = settings_->Dialog();
    if (dialog) (void)QTest::qWaitForWindowExposed(dialog);
    return dialog;
  }
  void Query() {
    QSignalSpy finished(&window_->Runner(), &brenvik::QueryRunner::QueryFinished);
    QTest::mouseClick(Find<QPushButton>(window_.get(), brenvik::names::kQueryButton), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
  }
  QString Profile() const { return Find<brenvik::Label>(window_.get(), brenvik::names::kProfileLabel)->Caption(); }

 private slots:
  void initTestCase() { QVERIFY(site_.Start()); }

  void init() {
    home_ = std::make_unique<brenvik::testing::TempDirectory>();
    demoStarts_ = 0;
    window_ = std::make_unique<brenvik::MainWindow>(brenvik::DefaultSite());
    settings_ = new brenvik::WindowSettings(*window_, {}, [this]() -> std::optional<std::string> {
      ++demoStarts_;
      if (sample_.Port() == 0 && !sample_.Start()) return std::nullopt;
      return sample_.Origin();
    }, Environment());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() { window_.reset(); }

  // With no site set anywhere the window says so at once, in one line of 标签3 that points at
  // the right click's menu.
  void firstLaunchSaysHowToSetASite() {
    QCOMPARE(Profile(), U("\r\n\r\n    未设置战绩网站：请在窗口空白处右键 → 设置…"));
    auto* label = Find<brenvik::Label>(window_.get(), brenvik::names::kProfileLabel);
    const QFontMetrics metrics(label->font());
    QVERIFY(metrics.horizontalAdvance(Profile().trimmed()) + metrics.horizontalAdvance(U("    ")) < label->width());
  }

  // A right click on the background opens the menu of the shared description; its entry opens
  // the settings dialog.
  void rightClickOpensTheSharedMenu() {
    QWidget* background = Find(window_.get(), brenvik::layout::kInfoGroup);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(100, 200), background->mapToGlobal(QPoint(100, 200)));
    QApplication::sendEvent(background, &click);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QCOMPARE(shown->actions().size(), static_cast<qsizetype>(brenvik::menu::kContextMenu.size()));
    for (std::size_t i = 0; i < brenvik::menu::kContextMenu.size(); ++i) {
      QCOMPARE(shown->actions()[static_cast<qsizetype>(i)]->text(), U(brenvik::menu::kContextMenu[i].caption));
      QCOMPARE(shown->actions()[static_cast<qsizetype>(i)]->objectName(), U(brenvik::menu::kContextMenu[i].name));
    }
    auto* entry = Find<QAction>(shown, "设置菜单项");
    QVERIFY(entry);
    entry->trigger();
    shown->close();
    QTRY_VERIFY(settings_->Dialog() != nullptr);
    QCOMPARE(settings_->Dialog()->windowTitle(), U("设置"));
    QCOMPARE(Find<QLineEdit>(settings_->Dialog(), "战绩网站")->accessibleName(), U("战绩网站地址"));
    QCOMPARE(Find<QLabel>(settings_->Dialog(), "战绩网站标签")->buddy(), Find(settings_->Dialog(), "战绩网站"));
  }

  void badOriginIsNamedInRedAndNothingIsSaved() {
    auto* dialog = OpenDialog();
    QVERIFY(dialog);
    QTest::keyClicks(Find<QLineEdit>(dialog, "图片服务器"), "images.example");
    QTest::mouseClick(Find<QPushButton>(dialog, "保存"), Qt::LeftButton);
    auto* note = Find<QLabel>(dialog, "设置结果");
    QVERIFY(note->text().startsWith(U("图片服务器的地址不对")));
    QCOMPARE(note->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(dialog->isVisible());
    QVERIFY(!std::filesystem::exists(File()));
  }

  // The acceptance path: the dialog writes the file, and the next query asks the site it names,
  // without a restart.
  void savedSiteIsAskedFromTheNextQueryOn() {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File()) << "# kept\n";
    auto* dialog = OpenDialog();
    QVERIFY(dialog);
    QTest::keyClicks(Find<QLineEdit>(dialog, "战绩网站"), QString::fromStdString(site_.Origin()));
    QTest::mouseClick(Find<QPushButton>(dialog, "试连"), Qt::LeftButton);
    auto* note = Find<QLabel>(dialog, "设置结果");
    QTRY_COMPARE_WITH_TIMEOUT(note->text(), U("可以连接：网站回答了（HTTP 200）"), 10000);
    QTest::mouseClick(Find<QPushButton>(dialog, "保存"), Qt::LeftButton);
    QTRY_VERIFY(settings_->Dialog() == nullptr);
    QCOMPARE(Contents(File()), "# kept\nstats-origin = " + site_.Origin() + "\n");
    QCOMPARE(Profile(), QString());  // the first launch's note is gone
    Query();
    QVERIFY2(Profile().contains(U("玩家等级：30级")), qPrintable(Profile()));
    QCOMPARE(demoStarts_, 0);
  }

  void sampleSiteChosenInTheDialogIsStartedAndAsked() {
    auto* dialog = OpenDialog();
    QVERIFY(dialog);
    QTest::mouseClick(Find<QCheckBox>(dialog, "示例网站"), Qt::LeftButton);
    QVERIFY(!Find(dialog, "战绩网站")->isEnabled());
    QTest::mouseClick(Find<QPushButton>(dialog, "保存"), Qt::LeftButton);
    QTRY_VERIFY(settings_->Dialog() == nullptr);
    QCOMPARE(Contents(File()), std::string("demo = yes\n"));
    QCOMPARE(demoStarts_, 1);
    QCOMPARE(window_->Runner().CurrentSite().statsOrigin, sample_.Origin());
    Query();
    QVERIFY2(Profile().contains(U("玩家等级：30级")), qPrintable(Profile()));
  }

  void cancelChangesNothing() {
    auto* dialog = OpenDialog();
    QVERIFY(dialog);
    QTest::keyClicks(Find<QLineEdit>(dialog, "战绩网站"), "http://other.example");
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(settings_->Dialog() == nullptr);
    QVERIFY(!std::filesystem::exists(File()));
    QVERIFY(window_->Runner().CurrentSite().statsOriginDefault);
  }
};

QTEST_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
