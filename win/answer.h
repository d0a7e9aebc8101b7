// Where a window program's words go: a console the program was started from (its own
// standard output or error when they lead somewhere, else the parent's console), or else a
// message box, since a program of the GUI subsystem has no console of its own.
#pragma once

#include <string_view>

namespace brenvik::win {

enum class AnswerKind { Information, Error };
// Where the words go when the program has no console: a message box, or nowhere (a remark
// nobody needs to click away, such as where the demo's site runs).
enum class WithoutConsole { MessageBox, Nothing };

// Writes `utf8` (one or more lines, each ending in "\n") to standard output (Information) or
// standard error (Error) if that leads to a file, a pipe or a console; else to the console of
// the program that started it; else as `fallback` says (a message box titled "Brenvik").
void Answer(AnswerKind kind, std::string_view utf8, WithoutConsole fallback = WithoutConsole::MessageBox);

}  // namespace brenvik::win
