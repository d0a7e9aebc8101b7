// A Windows program started by a test as the Start menu or Explorer starts it, in a process of
// its own, and found and waited for from outside it: its top-level windows by class, its exit
// code. Ended (TerminateProcess) if it still runs when the object goes.
//
// Threads: any one thread; the windows it finds belong to the other process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace brenvik::win::testing {

class ProgramProcess {
 public:
  // Starts `program` with `arguments` (a command line's text after the program's name, "" for
  // none) in the folder `folder` ("" for the caller's); it inherits the caller's environment.
  ProgramProcess(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder = L"") {
    std::wstring command = L"\"" + program + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &process_);
    if (started_) CloseHandle(process_.hThread);
  }
  ~ProgramProcess() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 99);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  [[nodiscard]] bool Started() const { return started_; }
  // A visible top-level window of the program with the class `cls`, waiting up to `limitMs`.
  [[nodiscard]] HWND WaitForWindow(const wchar_t* cls, DWORD limitMs = 10000) const {
    struct Search {
      DWORD pid;
      const wchar_t* cls;
      HWND found;
    };
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (true) {
      Search search{process_.dwProcessId, cls, nullptr};
      EnumWindows(
          [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (pid == s->pid && std::wstring(name) == s->cls && IsWindowVisible(window)) s->found = window;
            return s->found == nullptr;
          },
          reinterpret_cast<LPARAM>(&search));
      if (search.found || GetTickCount64() > end) return search.found;
      Sleep(10);
    }
  }
  // The exit code, or nothing when it still runs after `limitMs`.
  [[nodiscard]] std::optional<DWORD> Wait(DWORD limitMs) const {
    if (WaitForSingleObject(process_.hProcess, limitMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  BOOL started_ = FALSE;
  PROCESS_INFORMATION process_{};
};

}  // namespace brenvik::win::testing
