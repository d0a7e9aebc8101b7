// What differs in a program's command line and output between the systems, for the command-line
// programs: the arguments as UTF-8 and writing UTF-8 text to standard output or error. On
// Windows the arguments are read from the UTF-16 command line (never through the ANSI code
// page), and text written to a console goes through WriteConsoleW so that Chinese shows
// whatever the console's code page; to a pipe or a file it goes as the UTF-8 bytes, with no
// line-end translation. Call from the main thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace brenvik::cli {

// The program's arguments after its name, in UTF-8.
[[nodiscard]] std::vector<std::string> ProgramArguments(int argc, char** argv);
// Makes standard input, output and error safe to use before anything else opens a file or a
// socket: one that is closed is opened on the null device, so that no socket can take its
// number, and a write to a closed pipe is an error (EPIPE), not a signal. True when standard
// output was closed (what was written to it would have gone nowhere).
[[nodiscard]] bool OpenStandardStreams();
// Whether standard output is a pipe whose reader has gone (so that the next write will fail),
// found without writing; false where that cannot be told.
[[nodiscard]] bool OutputReaderGone();
// Reads up to `size` bytes of standard input as they come, waiting for some: their number, 0
// at the end of the input, or -1 with the reason in `error`.
[[nodiscard]] long ReadStandardInput(char* buffer, std::size_t size, std::string& error);
// Writes the UTF-8 `text` to `to` (stdout or stderr) and flushes it; false when the write or
// the flush failed (errno then says why, where the system sets it; EPIPE for a closed pipe).
[[nodiscard]] bool WriteText(std::FILE* to, std::string_view text);

}  // namespace brenvik::cli
