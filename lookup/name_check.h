// The checks a summoner name passes before anything is sent for it, the same for the window
// and the lookup command: not empty or blank, well-formed UTF-8, no control character (a tab,
// an escape, a line break, a direction override: IsControlCharacter), every character one GBK has
// (else it would be sent as "?", and another name looked up), and a detail-page address the
// download layer accepts. Spaces around a name are kept as typed. Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lookup/site.h"
#include "net/page_fetch.h"
#include "text/text.h"

namespace brenvik {

enum class NameFault {
  kEmpty,     // empty, or spaces and tabs only
  kNotUtf8,   // `byte` is the first byte (1-based) of no well-formed sequence
  kNoGbk,     // `character` (code point `codePoint`) has no GBK form
  kTooLong,   // the detail page's address would be longer than a download may ask for
  kControl,   // `character` (code point `codePoint`) is a control character
};

// No name longer than this (UTF-8 bytes) passes: each byte is sent as three ("%E9").
inline constexpr std::size_t kLongestName = kLongestRequestTarget / 3;

struct NameProblem {
  NameFault fault;
  std::size_t byte = 0;      // kNotUtf8
  char32_t codePoint = 0;    // kNoGbk, kControl
  std::string character{};   // kNoGbk: its UTF-8 bytes

  // (The lookup command says it in its own words, in the user's language: cli/main.cpp.)
  // The window's red message for 标签3 (GBK), laid out as the not-found message is.
  [[nodiscard]] Text Chinese() const;
  // The same on one line, without the layout (GBK), e.g. 召唤师名称太长，无法查询！
  [[nodiscard]] Text ChineseLine() const;
};

// The first problem of `name` (UTF-8); a name longer than kLongestName is too long before
// anything else of it is looked at looked up on `serverEntry` (GBK) of `site`; nothing
// when it may be sent.
[[nodiscard]] std::optional<NameProblem> CheckName(std::string_view name, const Site& site, const Text& serverEntry);

}  // namespace brenvik
