// The language brenvik-lookup speaks: its help, its messages on standard error and the labels
// of its text report, in English or in the language of a catalog (cli/po/<language>.po, one a
// language, in gettext's .po form: msgid the English text, msgstr its translation), built into
// the program. What a page, a name or the configuration holds is never translated, nor the
// JSON keys and values, the one-line record or the exit codes.
//
// A text with variable parts holds numbered places, {1} to {9}, so that a translation may put
// them in another order:
//   Tr("bad NAME {1} {2}: {3}", {"3", "\"x\"", problem})
//
// The language is chosen once, in main, before any other thread starts (SetLanguage); Tr may
// then be called from any thread.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "lookup/site.h"

namespace brenvik::cli {

// A catalog's name ("zh_CN"), or empty for English, the texts as written in the code.
struct Language {
  std::string_view catalog;
  [[nodiscard]] bool English() const { return catalog.empty(); }
};

// The catalog for a locale name as POSIX and Windows write them ("zh_CN.UTF-8", "zh_TW",
// "zh-HK", "de_DE@euro"): the catalog of that language and country, else the first catalog of
// that language (so every Chinese locale gets the Simplified Chinese one, the only Chinese
// catalog), else English. "C", "POSIX" and "" are English.
[[nodiscard]] Language LanguageOfLocale(std::string_view locale);

// gettext's choice on POSIX systems: the first non-empty of LC_ALL, LC_MESSAGES and LANG.
[[nodiscard]] Language LanguageFromEnvironment(const Environment& environment);

// The user's language: on Windows the user's default UI language (GetUserDefaultUILanguage),
// elsewhere LanguageFromEnvironment of the process.
[[nodiscard]] Language UserLanguage();

// Sets the language Tr and the core's MessageText translate into (English until then).
void SetLanguage(Language language);
[[nodiscard]] Language CurrentLanguage();

// `english` in the current language, its places {1}... filled with `values` (never translated).
// A text the catalog lacks stays English. The core's messages (lookup/message_text.h) are
// translated from the same catalog.
[[nodiscard]] std::string Tr(std::string_view english, std::initializer_list<std::string_view> values = {});

// The translation of `english` in `catalog`, or nothing when the catalog lacks it.
[[nodiscard]] std::optional<std::string_view> Translation(std::string_view catalog, std::string_view english);

}  // namespace brenvik::cli
