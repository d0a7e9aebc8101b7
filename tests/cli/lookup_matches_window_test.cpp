// brenvik-lookup against the real window, both on the same sample site: for each of the
// site's players and a name it does not know, the JSON's pieces and the text's lines are
// what the window's labels and picture boxes show for the same query.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <nlohmann/json.hpp>

#include "app/label.h"
#include "app/main_window.h"
#include "app/picture_box.h"
#include "net/page_fetch.h"
#include "tests/cli/program_run.h"
#include "demo/sample_site.h"

namespace {

using nlohmann::json;

// Turns a JSON string into a QString; nlohmann's get throws type_error when the value is not a
// string, so a missing or non-string piece fails the row instead of comparing as empty.
QString Q(const json& value) { return QString::fromStdString(value.get<std::string>()); }

// The non-empty lines of a caption, each with `heading` in front.
QStringList Lines(const QString& caption, const QString& heading = {}) {
  QStringList out;
  // Splits only on CRLF, the separator the window's captions use, and drops empty pieces:
  // "\r\nA\r\n\r\nB" with heading "状态：" gives "状态：A" and "状态：B".
  for (const QString& line : caption.split(QStringLiteral("\r\n"))) {
    if (!line.isEmpty()) out << heading + line;
  }
  return out;
}

}  // namespace

class LookupMatchesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The sample site is started once and serves every row; if it cannot start, no row runs.
  void initTestCase() { QVERIFY(site_.Start()); }

  // games is how many recent games the window should fill; the test checks five result slots, so
  // rows with fewer than five also check that the remaining slots stay empty.
  void sameAsTheWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("games");
    QTest::newRow("five games") << QStringLiteral("青石过客R2") << true << 5;
    QTest::newRow("animated avatar") << QStringLiteral("疾风之影") << true << 5;
    QTest::newRow("two games") << QStringLiteral("新来的小兵") << true << 2;
    QTest::newRow("unknown name") << QStringLiteral("没有这个人") << false << 0;
  }

  void sameAsTheWindow() {
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(int, games);

    // The window's query.
    const std::string origin = site_.Origin();
    // Statistics and images both come from the one sample site, matching the --stats-origin and
    // --image-origin pair given to the program below.
    brenvik::MainWindow window(brenvik::SiteAt(origin, origin));
    window.OnWindowCreated();
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(name);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    const auto label = [&](const QString& control) {
      return window.findChild<brenvik::Label*>(control);
    };
    const auto caption = [&](const QString& control) { return label(control)->Caption(); };
    const auto picture = [&](const QString& box) { return window.findChild<brenvik::PictureBox*>(box)->Picture(); };
    // Every caption of a query is written at once, the status line first.
    QTRY_VERIFY_WITH_TIMEOUT(!caption(QStringLiteral("标签6")).isEmpty(), 10000);

    // The same query from the command line, its labels in Chinese as the window's are.
    const std::vector<std::string> where = {"--stats-origin", origin, "--image-origin", origin};
    // LC_ALL and LC_MESSAGES are removed because either, if inherited from the test's own
    // environment, would choose the language before LANG does.
    const brenvik::testing::EnvironmentChanges chinese = {
        {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "zh_CN.UTF-8"}};
    std::vector<std::string> arguments = where;
    arguments.push_back("--json");
    arguments.push_back(name.toStdString());
    const brenvik::testing::ProgramRun jsonRun = brenvik::testing::RunProgram(BRENVIK_LOOKUP, arguments, chinese);
    // The lookup exits 0 for a known name and 1 for an unknown one, in both the JSON run and the
    // text run.
    QCOMPARE(jsonRun.exitCode, found ? 0 : 1);
    const json j = json::parse(jsonRun.out);

    QCOMPARE(Q(j["name"]), name);
    QCOMPARE(Q(j["server"]), QStringLiteral("艾欧尼亚(电信一)"));
    QCOMPARE(j["found"].get<bool>(), found);
    QCOMPARE(Q(j["status"]), caption(QStringLiteral("标签6")));
    // The text output begins with the lines of 标签6, each after 状态：, then the lines of 标签3; later
    // pieces are appended in the order the program prints them.
    QStringList expectedLines = Lines(caption(QStringLiteral("标签6")), QStringLiteral("状态："));
    expectedLines << Lines(caption(QStringLiteral("标签3")));

    if (!found) {
      // An unknown name leaves 标签3 in pure red, while a found player's profile is drawn in dark
      // red (128, 0, 0).
      QCOMPARE(label(QStringLiteral("标签3"))->TextColour(), QColor(255, 0, 0));
      QVERIFY(j["profile"].is_null());
      QVERIFY(!j.contains("statistics"));
      QCOMPARE(j["games"].size(), std::size_t{0});
    } else {
      QCOMPARE(label(QStringLiteral("标签3"))->TextColour(), QColor(128, 0, 0));
      const json& p = j["profile"];
      QStringList heroes;
      // Each hero is followed by three spaces and the names are joined with nothing, so heroes A
      // and B give "A   B   ".
      for (const json& hero : p["heroes"]) heroes << Q(hero) + QStringLiteral("   ");
      QCOMPARE(QStringLiteral("\r\n玩家等级：") + Q(p["level"]) + QStringLiteral("级  被赞：") + Q(p["likes"]) +
                   QStringLiteral("次  战斗力：") + Q(p["combatPower"]) + QStringLiteral("\r\n\r\n最近常用英雄:") +
                   heroes.join(QString()),
               caption(QStringLiteral("标签3")));
      QCOMPARE(Q(p["powerTitle"]), caption(QStringLiteral("标签4")));
      const brenvik::Bytes avatar = brenvik::PageFetch(p["avatarUrl"].get<std::string>());
      // The avatar must be non-empty so that two empty byte strings cannot pass the comparison
      // below.
      QVERIFY(!avatar.empty());
      QVERIFY(avatar == picture(QStringLiteral("图片框1")));

      // The statistics caption is the pieces in the window's layout of 36.
      const json& s = j["statistics"];
      // There must be exactly three modes; col joins one key from each with the separator, so
      // games 10, 20 and 30 with five spaces give "10     20     30".
      QCOMPARE(s.size(), std::size_t{3});
      const auto col = [&](const char* key, const QString& between) {
        return Q(s[0][key]) + between + Q(s[1][key]) + between + Q(s[2][key]);
      };
      const QString six = QStringLiteral("场      ");
      // Win rates get "%" between values and after the last one, and wins and losses get "场" the
      // same way, so a change to the window's spacing must be made here too.
      QCOMPARE(QStringLiteral("\r\n模式：    ") + col("mode", QStringLiteral("    ")) +
                   QStringLiteral("\r\n\r\n总场次：   ") + col("games", QStringLiteral("     ")) +
                   QStringLiteral("\r\n\r\n胜率:      ") + col("winRate", QStringLiteral("%      ")) +
                   QStringLiteral("%\r\n\r\n胜场:      ") + col("wins", six) + QStringLiteral("场\r\n\r\n负场：      ") +
                   col("losses", six) + QStringLiteral("场\r\n\r\n时间： ") + col("time", QStringLiteral(" ")),
               caption(QStringLiteral("标签5")));

      expectedLines << QStringLiteral("称号：") + caption(QStringLiteral("标签4"));
      expectedLines << Lines(caption(QStringLiteral("标签5")));
      QVERIFY(!j.contains("gamesNote"));
      QCOMPARE(j["games"].size(), static_cast<std::size_t>(games));
      const QStringList results = {QStringLiteral("标签7"), QStringLiteral("标签8"), QStringLiteral("标签9"),
                                   QStringLiteral("标签10"), QStringLiteral("标签11")};
      const QStringList icons = {QStringLiteral("图片框2"), QStringLiteral("图片框3"), QStringLiteral("图片框4"),
                                 QStringLiteral("图片框5"), QStringLiteral("图片框6")};
      for (int g = 0; g < 5; ++g) {
        // Slots past the player's game count must stay empty; in the two-games row, 标签9 to 标签11
        // are checked empty.
        if (g >= games) {
          QCOMPARE(caption(results[g]), QString());
          continue;
        }
        const json& game = j["games"][static_cast<std::size_t>(g)];
        QCOMPARE(Q(game["result"]), caption(results[g]));
        QVERIFY2(brenvik::PageFetch(game["iconUrl"].get<std::string>()) == picture(icons[g]), qPrintable(icons[g]));
        // Game lines are numbered from one, so the first slot prints as 第1场：.
        expectedLines << QStringLiteral("第%1场：").arg(g + 1) + caption(results[g]);
      }
    }

    // The text is the window's captions, line by line.
    arguments = where;
    arguments.push_back(name.toStdString());
    const brenvik::testing::ProgramRun textRun = brenvik::testing::RunProgram(BRENVIK_LOOKUP, arguments, chinese);
    QCOMPARE(textRun.exitCode, found ? 0 : 1);
    // Every expected line ends with a line feed, the last one included.
    QCOMPARE(QString::fromStdString(textRun.out), expectedLines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  }

 private:
  brenvik::demo::SampleSite site_;
};

QTEST_MAIN(LookupMatchesWindowTest)
#include "lookup_matches_window_test.moc"
