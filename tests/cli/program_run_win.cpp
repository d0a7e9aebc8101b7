// RunningProgram on Windows: CreateProcessW with the arguments on a UTF-16 command line, the
// two outputs through pipes read by a thread each.
#include <windows.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/cli/program_run.h"

namespace brenvik::testing {
namespace {

using Clock = std::chrono::steady_clock;
// The value is 137.
constexpr DWORD kKilled = 128 + 9;  // as a program killed by SIGKILL reports it on Linux

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The first call measures the UTF-16 length and the second fills a string of that size.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

// One argument quoted so that CommandLineToArgvW (and the C runtime) read it back unchanged.
std::wstring Quoted(const std::wstring& argument) {
  // An argument with no space, tab, line feed, vertical tab or quote passes bare; an empty one
  // becomes "" so it still counts as an argument.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  // Backslashes matter only before a quote: before an embedded quote they are doubled plus one to
  // escape it, before the closing quote they are doubled, elsewhere kept, so a\"b becomes
  // "a\\\"b".
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    if (i == argument.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(argument[i]);
  }
  out.push_back(L'"');
  return out;
}

// The parent's environment with the changes, as the block CreateProcessW takes.
std::wstring EnvironmentBlock(const EnvironmentChanges& changes) {
  // Names compare without case, so an inherited Path and a change to PATH name the same variable.
  struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
  };
  std::map<std::wstring, std::wstring, NoCase> variables;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; e != nullptr && *e != L'\0'; e += wcslen(e) + 1) {
    const std::wstring entry = e;
    const std::size_t equals = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
    if (equals != std::wstring::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  if (block != nullptr) FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : changes) {
    if (value) {
      variables[Wide(name)] = Wide(*value);
    } else {
      variables.erase(Wide(name));
    }
  }
  std::wstring out;
  // Each entry ends with a NUL and the block ends with one more.
  for (const auto& [name, value] : variables) out += name + L"=" + value + L'\0';
  out += L'\0';
  return out;
}

}  // namespace

// The pipes' reading threads and what they have read so far.
struct RunningProgram::Windows {
  HANDLE process = nullptr;
  std::mutex mutex;
  std::condition_variable arrived;
  std::string out;
  std::string err;
  // Each reader lowers open when its pipe ends; Pump treats zero as both outputs finished.
  int open = 0;  // outputs not yet at their end
  std::thread readers[2];

  void Read(HANDLE pipe, std::string Windows::*into) {
    char buffer[4096];
    DWORD n = 0;
    // ReadFile fails or reads zero once every write end of the pipe is closed, which ends the
    // thread.
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      std::lock_guard<std::mutex> lock(mutex);
      (this->*into).append(buffer, n);
      arrived.notify_all();
    }
    CloseHandle(pipe);
    std::lock_guard<std::mutex> lock(mutex);
    --open;
    arrived.notify_all();
  }
};

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const EnvironmentChanges& environment)
    : windows_(std::make_unique<Windows>()) {
  // The handles are inheritable so the child can use the write ends and the NUL input; the two
  // read ends are made non-inheritable below so only the parent holds them.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return;
  if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return;
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);

  std::wstring commandLine = Quoted(Wide(program));
  for (const std::string& a : arguments) commandLine += L" " + Quoted(Wide(a));
  std::wstring env = EnvironmentBlock(environment);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, env.data(), nullptr, &startup,
                                      &info);
  // The parent's copies of the write ends must be closed so the readers see the end once the child
  // exits; otherwise the threads never finish and joining them would block.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    // Wait reports this code because no process handle was stored.
    exitCode_ = 127;  // as a program that cannot be started reports it on Linux
    return;
  }
  CloseHandle(info.hThread);
  windows_->process = info.hProcess;
  pid_ = static_cast<int>(info.dwProcessId);
  // open is set before the threads start, so a reader that ends at once cannot push it below zero.
  windows_->open = 2;
  Windows* w = windows_.get();
  // The threads hold the raw Windows pointer; Wait or the destructor joins them before windows_ is
  // destroyed.
  w->readers[0] = std::thread([w, outRead] { w->Read(outRead, &Windows::out); });
  w->readers[1] = std::thread([w, errRead] { w->Read(errRead, &Windows::err); });
}

RunningProgram::~RunningProgram() {
  if (windows_->process != nullptr) {
    DWORD code = 0;
    // Only a process still running is terminated; the readers joined next end once its pipe
    // handles close.
    if (GetExitCodeProcess(windows_->process, &code) && code == STILL_ACTIVE) {
      TerminateProcess(windows_->process, kKilled);
    }
  }
  for (std::thread& reader : windows_->readers) {
    if (reader.joinable()) reader.join();
  }
  if (windows_->process != nullptr) CloseHandle(windows_->process);
}

bool RunningProgram::Pump(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(windows_->mutex);
  // Wakes on new data, when both outputs have ended, or at the limit.
  windows_->arrived.wait_for(lock, limit, [this] {
    return !windows_->out.empty() || !windows_->err.empty() || windows_->open == 0;
  });
  out_ += std::exchange(windows_->out, {});
  err_ += std::exchange(windows_->err, {});
  // Returns true while either reader is still running.
  return windows_->open > 0 || !windows_->out.empty();
}

bool RunningProgram::OutputOpen() const { return windows_->process != nullptr; }

// Windows has no signals: the program is ended with the exit code a program the signal
// killed has on Linux.
void RunningProgram::Signal(int signal) {
  if (windows_->process != nullptr && !exitCode_) TerminateProcess(windows_->process, 128 + signal);
}

ProgramRun RunningProgram::Wait(std::chrono::milliseconds limit) {
  ProgramRun run;
  if (windows_->process == nullptr) {
    if (exitCode_) run.exitCode = *exitCode_;
    return run;
  }
  // A negative limit clamps to zero: the process is checked once and terminated if still running.
  const DWORD waitMs = static_cast<DWORD>(std::max<long long>(0, limit.count()));
  if (WaitForSingleObject(windows_->process, waitMs) == WAIT_TIMEOUT) TerminateProcess(windows_->process, kKilled);
  // Waiting again after termination makes the exit code final rather than STILL_ACTIVE.
  WaitForSingleObject(windows_->process, INFINITE);
  for (std::thread& reader : windows_->readers) {
    if (reader.joinable()) reader.join();
  }
  DWORD code = 0;
  GetExitCodeProcess(windows_->process, &code);
  exitCode_ = static_cast<int>(code);
  run.exitCode = *exitCode_;
  // Joins what ReadLine left in out_ with whatever the readers gathered since the last Pump.
  run.out = std::move(out_) + std::exchange(windows_->out, {});
  run.err = std::move(err_) + std::exchange(windows_->err, {});
  return run;
}

}  // namespace brenvik::testing
