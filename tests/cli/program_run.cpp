/*
 * Starts a child process on POSIX with its standard output and error on pipes and its input on
 * /dev/null, then collects both outputs until they end and reaps the child for its exit status and
 * peak memory. The constructor builds the environment and argument arrays before fork. Pump moves
 * whatever is ready into out_ and err_, and Wait loops Pump until both pipes close or the deadline
 * passes, then waits for the child. A failed pipe or fork leaves pid_ at -1, and Wait then returns
 * a run with exit code -1.
 */
#include "tests/cli/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

extern char** environ;

namespace brenvik::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Starts from the parent's environment; the map keeps one value per name, so a change replaces an
// inherited value, a nullopt removes it, and the child gets the variables sorted by name.
std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes) {
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : variables) out.push_back(name + "=" + value);
  return out;
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A signal gives 128 plus its number, so SIGKILL gives 137; a status that is neither an exit nor
  // a signal gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// Nothing the pid and the pipes do not hold already (program_run_win.cpp has its own).
struct RunningProgram::Windows {};

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const EnvironmentChanges& environment) {
  int out[2];
  int err[2];
  // O_CLOEXEC makes exec close the original pipe descriptors in the child, leaving only the dup2
  // copies on standard output and error.
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  // Everything the child needs is made before fork: the child only redirects and execs.
  std::vector<std::string> env = ChildEnvironment(environment);
  std::vector<char*> envp;
  // envp and argv point into env and args, which stay alive until after fork and exec.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // Input comes from /dev/null, so a program that reads standard input sees end of file at once
    // instead of waiting.
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends are closed just above, so once the child exits read returns 0 and Pump
  // marks that pipe ended.
  outFd_ = out[0];
  errFd_ = err[0];
}

RunningProgram::~RunningProgram() {
  // exitCode_ is set only after Wait has reaped the child; a child never waited for is killed and
  // reaped here.
  if (pid_ > 0 && !exitCode_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

// Reads what the child wrote within `limit`; false when both outputs have ended.
bool RunningProgram::Pump(std::chrono::milliseconds limit) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (outFd_ < 0 && errFd_ < 0) return false;
  // A timeout or a poll error counts as still running, so callers keep looping until their own
  // deadline.
  if (::poll(fds, 2, static_cast<int>(limit.count())) <= 0) return true;
  for (pollfd& p : fds) {
    // POLLHUP and POLLERR also lead to read, which then returns 0 or -1 and closes that pipe.
    if (p.fd < 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
    std::string& into = p.fd == outFd_ ? out_ : err_;
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else {
      ::close(p.fd);
      (p.fd == outFd_ ? outFd_ : errFd_) = -1;
    }
  }
  return true;
}

void RunningProgram::Signal(int signal) {
  if (pid_ > 0 && !exitCode_) ::kill(pid_, signal);
}

ProgramRun RunningProgram::Wait(std::chrono::milliseconds limit) {
  ProgramRun run;
  if (pid_ <= 0) return run;
  const auto end = Clock::now() + limit;
  while (outFd_ >= 0 || errFd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) {
      ::kill(pid_, SIGKILL);
      break;
    }
    Pump(std::min(left, std::chrono::milliseconds(100)));
  }
  if (!exitCode_) {
    int status = 0;
    rusage usage{};
    ::wait4(pid_, &status, 0, &usage);
    exitCode_ = ExitCode(status);
    // ru_maxrss is reported in kilobytes on Linux.
    peakResidentKib_ = usage.ru_maxrss;
  }
  run.exitCode = *exitCode_;
  run.peakResidentKib = peakResidentKib_;
  // The outputs are moved out, so a second Wait returns the exit code with empty outputs.
  run.out = std::move(out_);
  run.err = std::move(err_);
  return run;
}

bool RunningProgram::OutputOpen() const { return outFd_ >= 0; }

}  // namespace brenvik::testing
