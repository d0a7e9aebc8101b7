// brenvik-sample-site: the sample site (demo/sample_site.h) as a program of its own, until it
// is interrupted (SIGINT or SIGTERM; on Windows Ctrl+C, Ctrl+Break or the console closing).
//
//   brenvik-sample-site [--port N] [--latency-ms N]
//
// --port 0 takes a free port; the first line written is "sample site on <origin>/".
#include <csignal>
#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lookup/site.h"
#include "demo/sample_site.h"

namespace {

// The whole number after `name`, `fallback` when `name` is not given, -1 when what follows it
// is not a whole number from 0 to `most` (or nothing follows it).
int Flag(int argc, char** argv, const std::string& name, int fallback, int most) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != name) continue;
    if (i + 1 == argc) return -1;
    const std::string_view text = argv[i + 1];
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > most) return -1;
    return value;
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int port = Flag(argc, argv, "--port", brenvik::kSampleSitePort, 65535);
  const int latencyMs = Flag(argc, argv, "--latency-ms", 0, 600'000);
  if (port < 0 || port > 65535 || latencyMs < 0) {
    std::fprintf(stderr, "usage: brenvik-sample-site [--port 0-65535] [--latency-ms 0-600000]\n");
    return 2;
  }
#ifndef _WIN32
  // The signals are taken by sigwait below, so every thread, the site's too, blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
#endif

  brenvik::demo::SampleSite site(latencyMs);
  if (!site.Start(port)) {
    std::fprintf(stderr, "brenvik-sample-site: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("sample site on %s/\n", site.Origin().c_str());
  std::fflush(stdout);
#ifdef _WIN32
  static HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler([](DWORD) -> BOOL { return SetEvent(stop); }, TRUE);
  WaitForSingleObject(stop, INFINITE);
#else
  int signal = 0;
  sigwait(&stopSignals, &signal);
#endif
  site.Stop();
  return 0;
}
