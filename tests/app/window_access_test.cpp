// The window as a screen reader and a user with a bad name or no site see it: accessible
// names, roles, buddies and reading order through Qt's accessibility interfaces, captions without
// line-break bytes, names refused before anything is sent, and a site that refuses the
// connection shown as a failure.
#include <QAccessible>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

#include "app/label.h"
#include "app/main_window.h"
#include "app/picture_box.h"
#include "lookup/accessible_form.h"
#include "lookup/downloads.h"
#include "lookup/form_layout.h"
#include "tests/support/ports.h"
#include "text/codepage.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QAccessibleInterface* Of(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

std::string UnusedOrigin() {
  return "http://127.0.0.1:" + std::to_string(brenvik::testing::UnusedLoopbackPort());
}

}  // namespace

class WindowAccessTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<brenvik::MainWindow> window_;
  std::atomic<int> downloadsMade_{0};
  QStringList opened_;

  template <typename W = QWidget>
  W* Find(const char* name) const {
    return window_->findChild<W*>(U(name));
  }
  // Runs a query from the button and waits for its writes.
  void Query() {
    QSignalSpy finished(&window_->Runner(), &brenvik::QueryRunner::QueryFinished);
    QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton);
    QVERIFY(finished.wait(10000));
  }

 public slots:
  void OpenUrl(const QUrl& url) { opened_ << url.toString(); }

 private slots:
  void init() {
    downloadsMade_ = 0;
    const std::string origin = UnusedOrigin();
    window_ = std::make_unique<brenvik::MainWindow>(
        brenvik::Site{origin, origin + brenvik::kPromoPath},
        [this](const std::atomic<bool>* cancel) -> std::unique_ptr<brenvik::Downloads> {
          ++downloadsMade_;
          return std::make_unique<brenvik::NetworkDownloads>(cancel);
        });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() { window_.reset(); }

  void promptsNameTheirBoxes() {
    QAccessibleInterface* nameBox = Of(Find("编辑框1"));
    QCOMPARE(nameBox->text(QAccessible::Name), U("召唤师名称："));
    // Each box is labelled by its prompt: AT-SPI's labelled-by relation (on Linux a list's
    // name is its current entry, and its prompt comes through this relation).
    const struct {
      const char* box;
      const char* prompt;
    } rows[] = {{"编辑框1", "标签1"}, {"组合框1", "标签2"}};
    for (const auto& row : rows) {
      const auto labels = Of(Find(row.box))->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
      QCOMPARE(labels.first().first->object(), static_cast<QObject*>(Find(row.prompt)));
    }
  }

  void picturesAndTheLinkHaveNames() {
    const struct {
      const char* box;
      const char* name;
    } rows[] = {{"图片框1", "头像"},      {"图片框2", "第1场英雄"}, {"图片框3", "第2场英雄"}, {"图片框4", "第3场英雄"},
                {"图片框5", "第4场英雄"}, {"图片框6", "第5场英雄"}, {"图片框7", "作者主页"}};
    for (const auto& row : rows) QCOMPARE(Of(Find(row.box))->text(QAccessible::Name), U(row.name));
    const QString where = Of(Find("图片框7"))->text(QAccessible::Description);
    QVERIFY2(where.contains(QString::fromUtf8(brenvik::layout::kAuthorPage.data())), qPrintable(where));
  }

  void theWindowAndItsGroupsAreReadInTheFormsOrder() {
    QAccessibleInterface* window = Of(window_.get());
    QCOMPARE(window->text(QAccessible::Name), U("Brenvik by:Torvane"));
    // Each container lists what the core's reading order says, and each child names that
    // container as its parent: the game lines inside the games group, though on screen they
    // are the window's; the hidden hero collector nowhere.
    for (std::string_view container : {std::string_view(), brenvik::layout::kInfoGroup, brenvik::layout::kGamesGroup}) {
      QAccessibleInterface* group = container.empty() ? window : Of(Find(std::string(container).c_str()));
      QStringList order, expected;
      for (int i = 0; i < group->childCount(); ++i) {
        QAccessibleInterface* child = group->child(i);
        order << child->object()->objectName();
        QCOMPARE(group->indexOfChild(child), i);
        QCOMPARE(child->parent()->object(), group->object());
      }
      for (std::string_view name : brenvik::access::ReadingOrder(container)) expected << QString::fromUtf8(name.data(), name.size());
      QCOMPARE(order, expected);
    }
    QCOMPARE(Of(Find("分组框2"))->text(QAccessible::Name), U("最近战绩查询"));
    QCOMPARE(Of(Find("分组框1"))->text(QAccessible::Name), U("查询信息"));
    QAccessibleInterface* collector = Of(Find("编辑框2"));
    QVERIFY(collector->state().invisible);
    QVERIFY(!collector->state().passwordEdit);
    QCOMPARE(collector->text(QAccessible::Name), QString());
    // The stacking is as before: the game lines lie over the information group.
    QCOMPARE(window_->childAt(400, 140)->objectName(), U("标签7"));
    // And the keyboard's order too: Tab from the name box goes to the button.
    Find("编辑框1")->setFocus();
    QTest::keyClick(Find("编辑框1"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Find("按钮1"));
  }

  void heroesAreImagesDescribedByTheirLinesAndTheLinkIsPressed() {
    QCOMPARE(Of(Find("图片框1"))->role(), QAccessible::Graphic);
    QCOMPARE(Of(Find("图片框3"))->role(), QAccessible::Graphic);
    QCOMPARE(Of(Find("图片框3"))->text(QAccessible::Description), QString());
    window_->SetCaption("标签8", brenvik::Utf8ToAnsi("失败  排位赛 2026-12-10 "));
    QCOMPARE(Of(Find("图片框3"))->text(QAccessible::Description), U("失败  排位赛 2026-12-10 "));
    QAccessibleInterface* link = Of(Find("图片框7"));
    QCOMPARE(link->role(), QAccessible::Link);
    QSignalSpy pressed(Find<brenvik::PictureBox>("图片框7"), &brenvik::PictureBox::LeftButtonPressed);
    QVERIFY(link->actionInterface());
    QCOMPARE(link->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    QDesktopServices::setUrlHandler("http", this, "OpenUrl");
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QDesktopServices::unsetUrlHandler("http");
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(opened_, QStringList{QString::fromUtf8(brenvik::layout::kAuthorPage.data())});
  }

  void captionsAreReadWithoutLineBreakBytes() {
    window_->SetCaption("标签3", brenvik::Utf8ToAnsi("\r\n\r\n    查无此人，请确认后再查找，谢谢！！！"));
    QCOMPARE(Of(Find("标签3"))->text(QAccessible::Name), U("查无此人，请确认后再查找，谢谢！！！"));
    window_->SetCaption("标签3", brenvik::Utf8ToAnsi("\r\n玩家等级：30级\r\n\r\n最近常用英雄:亚索   "));
    QCOMPARE(Of(Find("标签3"))->text(QAccessible::Name), U("玩家等级：30级\n最近常用英雄:亚索"));
    window_->SetCaption("标签7", brenvik::Utf8ToAnsi("胜利\r\n大乱斗"));  // one line, as it is drawn
    QCOMPARE(Of(Find("标签7"))->text(QAccessible::Name), U("胜利大乱斗"));
    QCOMPARE(Find<brenvik::Label>("标签7")->Caption(), U("胜利\r\n大乱斗"));  // the caption itself is kept
  }

  void badNamesAreRefusedInRedWithNothingSent() {
    const struct {
      const char* typed;
      const char* message;
    } rows[] = {
        {"", "\r\n\r\n    请输入召唤师名称！"},
        {"   ", "\r\n\r\n    请输入召唤师名称！"},
        {"青石\xF0\x9F\x98\x80", "\r\n\r\n    召唤师名称含有无法查询的字符 U+1F600！"},
        {"김치", "\r\n\r\n    召唤师名称含有无法查询的字符 U+AE40！"},
        {"青石\x1b[2J", "\r\n\r\n    召唤师名称含有控制字符 U+001B！"},
        {"\xE2\x80\xAE" "2R客过石青", "\r\n\r\n    召唤师名称含有控制字符 U+202E！"},
    };
    for (const auto& row : rows) {
      Find<QLineEdit>("编辑框1")->setText(U(row.typed));
      QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton);
      QCOMPARE(Find<brenvik::Label>("标签3")->Caption(), U(row.message));
      QCOMPARE(Find<brenvik::Label>("标签3")->TextColour(), QColor(255, 0, 0));
      QVERIFY(!window_->QueryRunning());
      QVERIFY(Find<QPushButton>("按钮1")->isEnabled());
    }
    Find<QLineEdit>("编辑框1")->setText(QString(700, u'a'));
    QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton);
    QCOMPARE(Find<brenvik::Label>("标签3")->Caption(), U("\r\n\r\n    召唤师名称太长，无法查询！"));
    QCOMPARE(downloadsMade_.load(), 0);
  }

  void aRefusedConnectionIsAFailureNotANotFound() {
    Query();
    QCOMPARE(downloadsMade_.load(), 1);
    QCOMPARE(Find<brenvik::Label>("标签6")->Caption(), U("查询失败，无法连接战绩网站！"));
    const QString caption = Find<brenvik::Label>("标签3")->Caption();
    QVERIFY2(caption.startsWith(U("\r\n\r\n    无法连接战绩网站：连接被拒绝\r\n    http://127.0.0.1:")), qPrintable(caption));
    QCOMPARE(Find<brenvik::Label>("标签3")->TextColour(), QColor(255, 0, 0));
  }
};

QTEST_MAIN(WindowAccessTest)
#include "window_access_test.moc"
