/*
 * Sends a program's text where someone can see it: its own standard handle, else the console of
 * its parent, else a message box. Answer tries these places in turn and stops at the first write
 * that succeeds.
 */
#include "win/answer.h"

#include <windows.h>

#include <string>

#include "win/wide.h"

namespace brenvik::win {
namespace {

// A console handle (GetConsoleMode succeeds) gets UTF-16 through WriteConsoleW, whatever the
// console's code page; a file or pipe gets the UTF-8 bytes unchanged.
bool WriteTo(HANDLE out, std::string_view utf8) {
  if (!out || out == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = WideFromUtf8(utf8);
    DWORD written = 0;
    return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
  }
  DWORD written = 0;
  return WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) != 0;
}

}  // namespace

void Answer(AnswerKind kind, std::string_view utf8, WithoutConsole fallback) {
  const DWORD which = kind == AnswerKind::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  if (WriteTo(GetStdHandle(which), utf8)) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    const bool written = WriteTo(console, utf8);
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    if (written) return;
  }
  if (fallback == WithoutConsole::Nothing) return;
  MessageBoxW(nullptr, WideFromUtf8(utf8).c_str(), L"Brenvik",
              MB_OK | (kind == AnswerKind::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace brenvik::win
