// brenvik-lookup: the window's query from a terminal or a script, on the Qt-free core.
// See HelpText() in cli/command_line.cpp for the options and the exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/lookup_form.h"
#include "cli/report.h"
#include "lookup/config_file.h"
#include "lookup/name_check.h"
#include "lookup/downloads.h"
#include "lookup/form_names.h"
#include "lookup/query.h"
#include "text/codepage.h"
#include "demo/sample_site.h"

#ifndef BRENVIK_VERSION
#error "BRENVIK_VERSION is set by the build"
#endif

namespace {

constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kBadUsage = 2;
constexpr int kNoPage = 3;
constexpr int kOutputFailed = 4;

// Set once a write or flush of standard output fails (a full disk, a closed pipe): the
// program then ends with kOutputFailed whatever it found.
int outputError = 0;

void Say(std::FILE* to, const std::string& text) {
  errno = 0;
  if (!brenvik::cli::WriteText(to, text) && to == stdout && outputError == 0) outputError = errno != 0 ? errno : EIO;
}

int Fail(int code, const std::string& message) {
  Say(stderr, "brenvik-lookup: " + message + "\n");
  return code;
}

int Run(int argc, char** argv) {
  using namespace brenvik;
  const cli::ParsedCommandLine parsed = cli::ParseCommandLine(cli::ProgramArguments(argc, argv));
  if (!parsed.options) return Fail(kBadUsage, parsed.error + " (see brenvik-lookup --help)");
  const cli::LookupOptions& options = *parsed.options;
  if (options.help) {
    Say(stdout, cli::HelpText());
    return EXIT_SUCCESS;
  }
  if (options.version) {
    Say(stdout, "brenvik-lookup " BRENVIK_VERSION "\n");
    return EXIT_SUCCESS;
  }

  int server = 0;  // the list's first entry, as in the window
  if (options.server) {
    const std::optional<int> found = cli::FindServer(*options.server);
    if (!found) {
      std::string message = "unknown server \"" + *options.server + "\"; the servers are (entry or short name):";
      for (std::string_view entry : names::kServerEntries) message += "\n  " + std::string(entry);
      return Fail(kBadUsage, message);
    }
    server = *found;
  }

  brenvik::demo::SampleSite demoSite;
  Site site;
  if (options.demo) {
    if (!demoSite.Start()) return Fail(kNoPage, "the sample site could not start on 127.0.0.1");
    site = SiteAt(demoSite.Origin(), demoSite.Origin());
  } else {
    const SiteChoice choice = ChooseConfiguredSite(options.origins, ProcessEnvironment());
    if (!choice.site) return Fail(kBadUsage, choice.error);
    site = *choice.site;
  }

  if (const std::optional<NameProblem> problem = CheckName(options.name, site, Utf8ToAnsi(names::kServerEntries[server]))) {
    return Fail(kBadUsage, "bad NAME " + QuotedValue(options.name) + ": " + problem->English());
  }

  cli::LookupForm form(Utf8ToAnsi(options.name), server);
  NetworkDownloads downloads;
  const auto [request, result] = RunQuery(form, site, downloads);

  if (options.json) {
    Say(stdout, cli::JsonReport(request, result).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  } else if (!result.pageDownload.Failed()) {
    Say(stdout, cli::TextReport(form, result));
  }
  if (result.pageDownload.Failed()) return Fail(kNoPage, cli::FailureLine(result));
  return result.page.Found() ? kFound : kNotFound;
}

}  // namespace

int main(int argc, char** argv) {
  const int code = Run(argc, argv);
  if (outputError == 0 && std::fflush(stdout) != 0) outputError = errno != 0 ? errno : EIO;
  if (outputError != 0) {
    return Fail(kOutputFailed, std::string("standard output could not be written: ") + std::strerror(outputError));
  }
  return code;
}
