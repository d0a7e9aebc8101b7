// brenvik.exe: the options, the window, its created event and the message loop.
//
// The command line is read before any window exists, so that --help, --version and a bad
// option answer without one: on the console the program was started from, else in a message
// box.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lookup/config_file.h"
#include "lookup/settings_dialog.h"
#include "lookup/site.h"
#include "text/codepage.h"
#include "demo/sample_site.h"
#include "win/answer.h"
#include "win/main_window.h"
#include "win/wide.h"
#include "win/window_history.h"
#include "win/window_settings.h"

#ifndef BRENVIK_VERSION
#error "BRENVIK_VERSION is set by the build"
#endif

namespace {

using brenvik::win::Answer;
using brenvik::win::AnswerKind;

// The exit status for bad usage, which the help text lists as 2.
constexpr int kBadUsage = 2;

struct Options {
  brenvik::OriginOptions origins;
  bool demo = false;
};

std::string HelpText() {
  return "Usage: brenvik [options]\n"
         "Looks up a player's public record on the game's statistics site: type a summoner\n"
         "name, pick a server and press the query button (or Enter).\n"
         "\n"
         "Each origin is http:// or https://, a host and an optional port, e.g.\n"
         "http://stats.example:8080.\n"
         "\n"
         "Options:\n"
         "  -h, --help            Show this help.\n"
         "  -v, --version         Show the program's version.\n"
         "  --stats-origin <URL>  The statistics site's origin (detail pages).\n"
         "  --image-origin <URL>  The image server's origin (the promotional picture).\n"
         "  --demo                Run the bundled sample site inside the program, on a free loopback\n"
         "                        port, and look players up there (青石过客R2, 疾风之影 and 新来的小兵).\n"
         "\n"
         "Environment:\n"
         "  BRENVIK_STATS_ORIGIN  The statistics site's origin when --stats-origin is not given.\n"
         "  BRENVIK_IMAGE_ORIGIN  The image server's origin when --image-origin is not given.\n"
         "\n"
         "Configuration file:\n"
         "  %APPDATA%\\Brenvik\\brenvik.conf, read when neither option nor variable gives an\n"
         "  origin; shared with brenvik-lookup.exe, and written by the window's settings\n"
         "  dialog (right click on the window -> 设置…, or the system menu). Lines\n"
         "  \"stats-origin = URL\", \"image-origin = URL\" and \"demo = yes\" (the sample site),\n"
         "  # comments and blank lines. With no option, variable or file, the sample site on\n"
         "  http://127.0.0.1:" +
         std::to_string(brenvik::kSampleSitePort) +
         ", which runs only with --demo.\n"
         "\n"
         "Exit status:\n"
         "  0  the window was closed\n"
         "  1  the window could not be created, or the demo's sample site could not start\n"
         "  2  bad usage: an unknown option or argument, a bad origin, or a bad\n"
         "     configuration file (shown in a message box)\n";
}

// Every failure gets the program's prefix, goes to a console or else a message box, and ends the
// program with status 2.
int Fail(const std::string& message) {
  Answer(AnswerKind::Error, "brenvik: " + message + "\n");
  return kBadUsage;
}

// The program's arguments in UTF-8, without the program's name.
std::vector<std::string> Arguments() {
  int count = 0;
  // Each UTF-16 argument is laid out as little-endian bytes, two per unit, for Utf16ToMultiByte;
  // L"ab", for example, becomes 61 00 62 00 and then "ab".
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  // If CommandLineToArgvW fails and gives null, the program has no arguments.
  for (int i = 1; wide && i < count; ++i) {
    const std::wstring arg(wide[i]);
    brenvik::Bytes units(arg.size() * 2);
    for (std::size_t j = 0; j < arg.size(); ++j) {
      units[2 * j] = static_cast<std::uint8_t>(arg[j] & 0xFF);
      units[2 * j + 1] = static_cast<std::uint8_t>(arg[j] >> 8);
    }
    out.push_back(brenvik::Utf16ToMultiByte(units, brenvik::kCodePageUtf8));
  }
  if (wide) LocalFree(wide);
  return out;
}

// The options, or the exit code when the program ends here (help, version, bad usage).
std::variant<Options, int> ReadCommandLine(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help and version end reading at once, so later arguments are never checked: "--help --bogus"
    // shows the help and exits with 0.
    if (arg == "-h" || arg == "--help") {
      Answer(AnswerKind::Information, HelpText());
      return EXIT_SUCCESS;
    }
    if (arg == "-v" || arg == "--version") {
      Answer(AnswerKind::Information, "brenvik " BRENVIK_VERSION "\n");
      return EXIT_SUCCESS;
    }
    if (arg == "--demo") {
      options.demo = true;
      continue;
    }
    bool matched = false;
    // Each origin option takes its value either as the next argument or after '='; if an option is
    // repeated, the last value wins.
    for (auto [name, target] : {std::pair{"--stats-origin", &options.origins.statsOrigin},
                                std::pair{"--image-origin", &options.origins.imageOrigin}}) {
      const std::string option(name);
      if (arg == option) {
        // A value is missing only when the option comes last; whatever follows it, even another
        // option, is taken as the value.
        if (i + 1 == args.size()) return Fail("Missing value after '" + arg + "'.");
        *target = args[++i];
        matched = true;
      } else if (arg.rfind(option + "=", 0) == 0) {
        *target = arg.substr(option.size() + 1);
        matched = true;
      }
    }
    if (matched) continue;
    // The message drops the leading dashes, so "--frob" is reported as 'frob'.
    if (!arg.empty() && arg[0] == '-') return Fail("Unknown option '" + arg.substr(arg.find_first_not_of('-')) + "'.");
    return Fail("unexpected argument \"" + arg + "\"");
  }
  // This is checked after the loop, so the order of --demo and the origin options does not matter.
  if (options.demo && (options.origins.statsOrigin || options.origins.imageOrigin))
    return Fail("--demo runs the sample site itself: it takes no --stats-origin or --image-origin");
  return options;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::variant<Options, int> read = ReadCommandLine(Arguments());
  // An int means the program has already answered (help, version or a usage error) and ends with
  // that code.
  if (const int* exitCode = std::get_if<int>(&read)) return *exitCode;
  const Options& options = std::get<Options>(read);

  // The demo's site outlives the window: it is stopped when wWinMain returns.
  brenvik::demo::SampleSite demoSite;
  // A non-zero Port() is taken as the site already running, so the site starts at most once and
  // its origin is given. ChooseWindowSite and WindowSettings get this lambda too, so they reuse
  // the same site. nullopt means it could not start.
  const auto startDemo = [&demoSite]() -> std::optional<std::string> {
    if (demoSite.Port() == 0 && !demoSite.Start()) return std::nullopt;
    return demoSite.Origin();
  };
  brenvik::Site site;
  if (options.demo) {
    if (!startDemo()) {
      Answer(AnswerKind::Error, "brenvik: the sample site could not start on 127.0.0.1\n");
      return EXIT_FAILURE;
    }
    // The one sample site serves both the statistics origin and the image origin.
    site = brenvik::SiteAt(demoSite.Origin(), demoSite.Origin());
    Answer(AnswerKind::Information, "brenvik: the sample site runs on " + demoSite.Origin() + "/ until the window closes\n",
           brenvik::win::WithoutConsole::Nothing);
  } else {
    // A bad configuration file is shown in a message box as well: a program started from the
    // Start menu has no console to say it on.
    const brenvik::SiteChoice choice =
        brenvik::settings::ChooseWindowSite(options.origins, brenvik::ProcessEnvironment(), startDemo);
    if (choice.badFile) {
      // The path comes from %APPDATA% in the system's code page (GBK on a Chinese system).
      const std::string error = brenvik::AnsiToUtf8(choice.error);
      // No box is shown here because the MessageBoxW just below always shows one; a console, if
      // there is one, still gets the line.
      Answer(AnswerKind::Error, "brenvik: " + error + "\n", brenvik::win::WithoutConsole::Nothing);
      MessageBoxW(nullptr,
                  brenvik::win::WideFromUtf8("Brenvik cannot start: its configuration file is wrong.\n\n" + error +
                                             "\n\nCorrect or remove the file, then start Brenvik again.")
                      .c_str(),
                  L"Brenvik", MB_OK | MB_ICONERROR);
      return kBadUsage;
    }
    // Any other failure to choose a site is bad usage, reported through Fail.
    if (!choice.site) return Fail(choice.error);
    site = *choice.site;
  }

  // COM starts apartment-threaded on this GUI thread before any window exists, and it stops only
  // after the block below has destroyed the window and its helpers.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int exitCode = EXIT_FAILURE;
  {
    // These are destroyed in reverse order of declaration: first the history, then the settings,
    // then the window, all before CoUninitialize.
    brenvik::win::MainWindow window(instance, site);
    brenvik::win::WindowSettings settings(window, instance, options.origins, startDemo);
    // The history is read here, once; "remember = no" in the configuration file turns it off.
    const brenvik::Environment environment = brenvik::ProcessEnvironment();
    brenvik::win::WindowHistory history(window, brenvik::DefaultHistoryPath(environment),
                                        brenvik::RememberConfigured(environment));
    // Commands that reach settings.others are run by the history.
    settings.others = [&history](brenvik::menu::Command command) { history.Run(command); };
    // If the window cannot be created, the exit code stays EXIT_FAILURE (1), as the help's
    // exit-status table says.
    if (!window.Create()) {
      MessageBoxW(nullptr, L"The main window could not be created.", L"Brenvik", MB_OK | MB_ICONERROR);
    } else {
      // The settings and history are installed only once the window exists and before it is shown;
      // the result of the message loop becomes the exit code.
      settings.Install();
      history.Install();
      window.OnWindowCreated();
      window.Show();
      exitCode = brenvik::win::RunMessageLoop(window);
    }
  }
  CoUninitialize();
  return exitCode;
}
