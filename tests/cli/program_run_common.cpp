// What RunningProgram does the same way on every system (program_run.cpp: POSIX,
// program_run_win.cpp: Windows).
#include "tests/cli/program_run.h"

namespace brenvik::testing {

// Buffered lines are returned before anything more is read, so lines that arrived together come
// back one per call; a trailing piece with no line feed stays in out_ for Wait.
std::optional<std::string> RunningProgram::ReadLine(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::size_t newline = out_.find('\n');
    if (newline != std::string::npos) {
      std::string line = out_.substr(0, newline);
      out_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Gives up at the deadline, once the output has ended, or when Pump reports both outputs
    // closed.
    if (left.count() <= 0 || !OutputOpen() || !Pump(left)) return std::nullopt;
  }
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const EnvironmentChanges& environment, std::chrono::milliseconds limit) {
  // The destructor finds the program already reaped and has nothing to kill.
  RunningProgram running(program, arguments, environment);
  return running.Wait(limit);
}

}  // namespace brenvik::testing
