// The brenvik program: its options, the window, its created event, and the event loop.
//
// The command line is read before any application object exists, so that --help, --version
// and a bad option answer without a display.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStringList>
#include <QtGlobal>

#include "app/demo_site.h"
#include "app/main_window.h"
#include "app/program_files.h"
#include "app/startup_message.h"
#include "app/window_history.h"
#include "app/window_settings.h"
#include "lookup/config_file.h"
#include "lookup/history.h"
#include "lookup/settings_dialog.h"
#include "lookup/site.h"

#ifndef BRENVIK_VERSION
#error "BRENVIK_VERSION is set by the build"
#endif

namespace {

constexpr int kBadUsage = 2;

// Our font aliases, unless the caller chose a fontconfig file: next to the program in a
// build tree, or in the installed share directory.
void UseOurFontAliases() {
  if (std::getenv("FONTCONFIG_FILE")) return;
  std::error_code error;
  for (const std::filesystem::path& candidate :
       brenvik::ProgramFilePlaces("fonts/brenvik-fonts.conf", "share/brenvik/brenvik-fonts.conf")) {
    if (std::filesystem::is_regular_file(candidate, error)) {
      setenv("FONTCONFIG_FILE", candidate.c_str(), 1);
      return;
    }
  }
}

// SIGINT and SIGTERM end the program as closing the window does, so that the demo's site
// stops cleanly. The handler only writes a byte to a pipe; the event loop reads it and quits.
// The handler is in place from the start, so a signal that comes while the window is still
// being made ends the program as soon as its loop runs.
int quitPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

void CatchStopSignals() {
  if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// `stop` runs on the GUI thread when a stop signal comes: ending the event loop, or closing
// the modal box that is up instead of it.
void QuitOnStopSignals(QApplication& app, const std::function<void()>& stop = [] { QApplication::quit(); }) {
  if (quitPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, stop);
}

struct Options {
  brenvik::OriginOptions origins;
  bool demo = false;
};

void Say(std::FILE* to, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
  std::fflush(to);
}

void Fail(const QString& message) { Say(stderr, QStringLiteral("brenvik: %1\n").arg(message)); }

// The options, or the exit code when the program ends here (help, version, bad usage).
std::variant<Options, int> ReadCommandLine(int argc, char** argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Looks up a player's public record on the game's statistics site: type a summoner\n"
                     "name, pick a server and press the query button (or Enter).\n"
                     "\n"
                     "Each origin is http:// or https://, a host and an optional port, e.g.\n"
                     "http://stats.example:8080."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the program's version."));
  const QCommandLineOption statsOrigin(QStringLiteral("stats-origin"),
                                       QStringLiteral("The statistics site's origin (detail pages)."),
                                       QStringLiteral("URL"));
  const QCommandLineOption imageOrigin(QStringLiteral("image-origin"),
                                       QStringLiteral("The image server's origin (the promotional picture)."),
                                       QStringLiteral("URL"));
  const QCommandLineOption demo(
      QStringLiteral("demo"),
      QStringLiteral("Run the bundled sample site inside the program, on a free loopback port, and look "
                     "players up there (青石过客R2, 疾风之影 and 新来的小兵)."));
  parser.addOptions({help, version, statsOrigin, imageOrigin, demo});

  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!parser.parse(arguments)) {
    Fail(parser.errorText());
    return kBadUsage;
  }
  if (parser.isSet(help)) {
    // Qt names the program after the application object, which does not exist yet.
    QString text = parser.helpText();
    text = QStringLiteral("Usage: brenvik [options]") + text.mid(text.indexOf(QLatin1Char('\n')));
    text += QStringLiteral(
                "\n"
                "Environment:\n"
                "  BRENVIK_STATS_ORIGIN  The statistics site's origin when --stats-origin is not given.\n"
                "  BRENVIK_IMAGE_ORIGIN  The image server's origin when --image-origin is not given.\n"
                "\n"
                "Configuration file:\n"
                "  $XDG_CONFIG_HOME/brenvik/brenvik.conf (~/.config/brenvik/brenvik.conf when\n"
                "  XDG_CONFIG_HOME is not set), read when neither option nor variable gives an\n"
                "  origin; shared with brenvik-lookup, and written by the window's settings\n"
                "  dialog (right click on the window -> 设置…). Lines \"stats-origin = URL\",\n"
                "  \"image-origin = URL\" and \"demo = yes\" (the sample site), # comments and\n"
                "  blank lines. With no option, variable or file, the sample site on\n"
                "  http://127.0.0.1:%1, which runs only with --demo.\n"
                "\n"
                "History:\n"
                "  The names found and their servers, offered under the name box, in\n"
                "  $XDG_STATE_HOME/brenvik/history (~/.local/state/brenvik/history when\n"
                "  XDG_STATE_HOME is not set). \"remember = no\" in the configuration file turns\n"
                "  it off; the context menu's 清除查询记录 clears it. Ctrl+C or 复制战绩 copies\n"
                "  the record as one line and a picture; 保存战绩图片… saves the picture.\n"
                "\n"
                "Exit status:\n"
                "  0  the window was closed\n"
                "  1  no display, the window could not be created, or the demo's sample site\n"
                "     could not start\n"
                "  2  bad usage: an unknown option or argument, a bad origin, or a bad\n"
                "     configuration file (shown in a message box as well)\n")
                .arg(brenvik::kSampleSitePort);
    Say(stdout, text);
    return EXIT_SUCCESS;
  }
  if (parser.isSet(version)) {
    Say(stdout, QStringLiteral("brenvik " BRENVIK_VERSION "\n"));
    return EXIT_SUCCESS;
  }
  if (!parser.positionalArguments().isEmpty()) {
    Fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));
    return kBadUsage;
  }
  Options options;
  options.demo = parser.isSet(demo);
  if (parser.isSet(statsOrigin)) options.origins.statsOrigin = parser.value(statsOrigin).toStdString();
  if (parser.isSet(imageOrigin)) options.origins.imageOrigin = parser.value(imageOrigin).toStdString();
  if (options.demo && (options.origins.statsOrigin || options.origins.imageOrigin)) {
    Fail(QStringLiteral("--demo runs the sample site itself: it takes no --stats-origin or --image-origin"));
    return kBadUsage;
  }
  return options;
}

// Qt's messages while the application object is made: kept back, so that a missing display
// is said in one line of ours instead of the platform plugin's several, and given on as usual
// once the display is open.
QtMessageHandler qtHandler = nullptr;
QList<std::pair<QtMsgType, QString>> heldMessages;
QString fatalLine;          // what to say when the display cannot be opened; empty: say nothing more
int fatalExitCode = EXIT_FAILURE;

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    heldMessages.append({type, message});
    return;
  }
  // Qt cannot go on without its platform: end here, before it aborts.
  if (!fatalLine.isEmpty()) Fail(fatalLine);
  std::_Exit(fatalExitCode);
}

// The application object on the display, or the program's end with `exitCode` and one line
// (`noDisplay`, unless it is empty) when there is none.
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv, const QString& noDisplay, int exitCode) {
  fatalLine = noDisplay;
  fatalExitCode = exitCode;
  qtHandler = qInstallMessageHandler(HoldMessage);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(qtHandler);
  for (const auto& [type, message] : std::as_const(heldMessages)) {
    qtHandler ? qtHandler(type, QMessageLogContext(), message) : qt_message_output(type, QMessageLogContext(), message);
  }
  heldMessages.clear();
  return app;
}

}  // namespace

int main(int argc, char** argv) {
  const std::variant<Options, int> read = ReadCommandLine(argc, argv);
  if (const int* exitCode = std::get_if<int>(&read)) return *exitCode;
  const Options& options = std::get<Options>(read);

  CatchStopSignals();
  // The demo's site outlives the window: it is stopped when main returns. It starts for
  // --demo, or when the configuration file chooses it (at start or from the settings).
  brenvik::DemoSite demoSite;
  const auto startDemo = [&demoSite]() -> std::optional<std::string> {
    std::string why;
    if (demoSite.Origin().empty() && !demoSite.Start(why)) {
      Fail(QString::fromStdString(why));
      return std::nullopt;
    }
    return demoSite.Origin();
  };
  // A bad origin is said before any window; a bad configuration file is shown in a message
  // box as well, for a user who started the program from the desktop's menu.
  brenvik::SiteChoice choice;
  if (!options.demo) {
    choice = brenvik::settings::ChooseWindowSite(options.origins, brenvik::ProcessEnvironment(), startDemo);
    if (!choice.site && !choice.badFile && choice.demo) return EXIT_FAILURE;  // said by startDemo
    if (!choice.site) Fail(QString::fromStdString(choice.error));
    if (!choice.site && !choice.badFile) return kBadUsage;
  }

  UseOurFontAliases();
  const std::unique_ptr<QApplication> app =
      OpenDisplay(argc, argv,
                  choice.badFile ? QString()
                                 : QStringLiteral("no display to open the window on (DISPLAY and WAYLAND_DISPLAY "
                                                  "are not set, or cannot be reached)"),
                  choice.badFile ? kBadUsage : EXIT_FAILURE);
  QApplication::setApplicationName(QStringLiteral("brenvik"));
  QApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("io.github.brenvik.Brenvik"));
  if (choice.badFile) {
    const std::unique_ptr<QMessageBox> box = brenvik::ConfigurationErrorBox(QString::fromStdString(choice.error));
    QuitOnStopSignals(*app, [&box] { box->done(QMessageBox::Close); });
    box->exec();
    return kBadUsage;
  }
  QuitOnStopSignals(*app);

  brenvik::Site site;
  if (options.demo) {
    if (!startDemo()) return EXIT_FAILURE;
    site = brenvik::SiteAt(demoSite.Origin(), demoSite.Origin());
    Say(stdout, QStringLiteral("brenvik: the sample site runs on %1/ until the window closes\n")
                    .arg(QString::fromStdString(demoSite.Origin())));
  } else {
    site = *choice.site;
  }

  std::unique_ptr<brenvik::MainWindow> window;
  try {
    window = std::make_unique<brenvik::MainWindow>(site);
    (void)window->winId();  // the platform window, made now so that a failure shows here
  } catch (const std::exception&) {
    window.reset();
  }
  if (!window || !window->windowHandle()) {
    QMessageBox::critical(nullptr, QStringLiteral("Brenvik"),
                          QStringLiteral("The main window could not be created."));
    return EXIT_FAILURE;
  }
  QApplication::setWindowIcon(window->windowIcon());
  auto* settings = new brenvik::WindowSettings(*window, options.origins, startDemo);  // owned by the window
  // The history is read here, once; "remember = no" in the configuration file turns it off.
  const brenvik::Environment environment = brenvik::ProcessEnvironment();
  auto* history = new brenvik::WindowHistory(*window, brenvik::DefaultHistoryPath(environment),
                                             brenvik::RememberConfigured(environment));  // owned by the window
  settings->others = [history](brenvik::menu::Command command) { history->Run(command); };

  window->OnWindowCreated();
  window->CentreOnScreen();
  window->show();
  return QApplication::exec();
}
