// The UTF-16 command line, and a console written in UTF-16.
#include <windows.h>
// (after windows.h, which it needs)
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <string>

#include "cli/console.h"

namespace brenvik::cli {
namespace {

std::string Utf8(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

}  // namespace

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> out;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return out;
  for (int i = 1; i < count; ++i) out.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return out;
}

bool OpenStandardStreams() {
  // A program started without a standard output has no handle for it (or an invalid one).
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out == nullptr || out == INVALID_HANDLE_VALUE;
}

bool OutputReaderGone() { return false; }  // the next write tells

long ReadStandardInput(char* buffer, std::size_t size, std::string& error) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return 0;  // none: an empty input
  DWORD got = 0;
  if (ReadFile(in, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20)), &got, nullptr)) {
    return static_cast<long>(got);
  }
  const DWORD code = GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer has gone
  error = "Windows error " + std::to_string(code);
  return -1;
}

bool WriteText(std::FILE* to, std::string_view text) {
  const HANDLE handle = GetStdHandle(to == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
    std::fflush(to);
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    for (std::size_t at = 0; at < wide.size(); at += written) {
      if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) ||
          written == 0) {
        return false;
      }
    }
    return true;
  }
  // A pipe or a file: the bytes as they are, "\n" not made "\r\n".
  _setmode(_fileno(to), _O_BINARY);
  const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
  return std::fflush(to) == 0 && written;
}

}  // namespace brenvik::cli
