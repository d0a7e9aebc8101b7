// brenvik-lookup: the window's query from a terminal or a script, on the Qt-free core.
// See HelpText() in cli/command_line.cpp for the options and the exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/lookup_form.h"
#include "cli/lookup_many.h"
#include "cli/report.h"
#include "lookup/config_file.h"
#include "lookup/name_check.h"
#include "lookup/downloads.h"
#include "lookup/form_names.h"
#include "lookup/query_stages.h"
#include "text/codepage.h"
#include "demo/sample_site.h"

#ifndef BRENVIK_VERSION
#error "BRENVIK_VERSION is set by the build"
#endif

namespace {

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

  const cli::NameList nameList = cli::ReadNames(options.names, std::cin);
  if (!nameList.error.empty()) return Fail(kBadUsage, nameList.error);

  brenvik::demo::SampleSite demoSite;
  Site site;
  // The sample site: asked for by --demo, or by the configuration file's "demo = yes".
  SiteChoice choice;
  if (!options.demo) {
    choice = ChooseConfiguredSite(options.origins, ProcessEnvironment());
    if (!choice.site) return Fail(kBadUsage, choice.error);
  }
  if (options.demo || choice.demo) {
    if (!demoSite.Start()) return Fail(kNoPage, "the sample site could not start on 127.0.0.1");
    site = SiteAt(demoSite.Origin(), demoSite.Origin());
  } else {
    site = *choice.site;
  }

  // Every name is checked before anything is sent: one line for each bad one.
  const std::vector<std::string>& given = nameList.names;
  const Text serverEntry = Utf8ToAnsi(names::kServerEntries[server]);
  bool badName = false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (const std::optional<NameProblem> problem = CheckName(given[i], site, serverEntry)) {
      const std::string which = given.size() > 1 ? std::to_string(i + 1) + " " : "";
      Fail(kBadUsage, "bad NAME " + which + QuotedValue(given[i]) + ": " + problem->English());
      badName = true;
    }
  }
  if (badName) return kBadUsage;

  std::vector<cli::LookupForm> forms;
  std::vector<QueryRequest> requests;
  forms.reserve(given.size());
  for (const std::string& name : given) {
    forms.emplace_back(Utf8ToAnsi(name), server);
    requests.push_back(BeginQuery(forms.back(), site));
  }

  cli::ReportWriter writer(cli::KindOf(options), requests.size() > 1);
  NetworkDownloads downloads;
  cli::LookupMany(requests, site, downloads, {.jobs = options.jobs, .timeout = options.timeout},
                  [&](std::size_t index, cli::LookupOutcome&& outcome) {
                    ShowQuery(forms[index], outcome.result);
                    const cli::WrittenReport report = writer.Write(forms[index], requests[index], outcome.result);
                    Say(stdout, report.out);
                    if (!report.err.empty()) Say(stderr, report.err);
                  });
  return writer.ExitCode();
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
