// The words of the core's one-line messages for a program's user (a bad origin, a bad
// configuration file), in English unless the program installs a translation: the lookup
// command does (cli/messages.h), for users whose language is another; the windows do not.
//
// A message is its English text with numbered places, {1} to {9}, for its variable parts, so
// that a translation may put them in another order:
//   MessageText("bad {1} {2}: it is yes or no", {"demo", "\"maybe\""})
//     == "bad demo \"maybe\": it is yes or no"
//
// SetMessageTranslation is called once, before other threads start; MessageText and
// FillPlaces from any thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace brenvik {

// The translation of an English text, or the text itself where there is none. Its result
// must outlive the program (a table's entry).
using MessageTranslation = std::string_view (*)(std::string_view english);

// nullptr: English.
void SetMessageTranslation(MessageTranslation translation);

// `english` translated, its places {1}... filled with `values` (never translated themselves).
[[nodiscard]] std::string MessageText(std::string_view english, std::initializer_list<std::string_view> values = {});

// The places {1}... of `pattern` filled with `values`, in one pass (a value is never read as a
// place); a place with no value stays as written.
[[nodiscard]] std::string FillPlaces(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace brenvik
