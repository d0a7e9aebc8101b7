/*
 * Checks a UTF-8 summoner name in a fixed order and reports the first fault found. It also turns
 * that fault into the window's Chinese message in GBK.
 */
#include "lookup/name_check.h"

#include "lookup/query_stages.h"
#include "net/page_fetch.h"
#include "text/codepage.h"
#include "text/utf8.h"

namespace brenvik {

Text NameProblem::ChineseLine() const {
  switch (fault) {
    case NameFault::kEmpty: return Utf8ToAnsi("请输入召唤师名称！");
    case NameFault::kNotUtf8: return Utf8ToAnsi("召唤师名称不是有效的文字！");
    case NameFault::kNoGbk: return Utf8ToAnsi("召唤师名称含有无法查询的字符 " + CodePointName(codePoint) + "！");
    case NameFault::kTooLong: return Utf8ToAnsi("召唤师名称太长，无法查询！");
    case NameFault::kControl: return Utf8ToAnsi("召唤师名称含有控制字符 " + CodePointName(codePoint) + "！");
  }
  return {};
}

Text NameProblem::Chinese() const { return ConcatText("\r\n\r\n    ", ChineseLine()); }

std::optional<NameProblem> CheckName(std::string_view name, const Site& site, const Text& serverEntry) {
  // Only spaces and tabs count as blank, so a name made of other blanks goes on to the later
  // checks.
  if (name.find_first_not_of(" \t") == std::string_view::npos) return NameProblem{.fault = NameFault::kEmpty};
  // This test uses the raw byte count before any decoding, so an overlong name is reported as too
  // long even when it also holds bad UTF-8.
  if (name.size() > kLongestName) return NameProblem{.fault = NameFault::kTooLong};
  for (std::size_t at = 0; at < name.size();) {
    const auto next = NextCodePoint(name, at);
    // A NUL code point is reported as not UTF-8. `byte` is 1-based, so a bad first byte gives 1.
    if (!next || next->first == 0) return NameProblem{.fault = NameFault::kNotUtf8, .byte = at + 1};
    const std::string_view character = name.substr(at, next->second);
    if (IsControlCharacter(next->first)) {
      return NameProblem{NameFault::kControl, 0, next->first, std::string(character)};
    }
    // Single-byte characters skip this test. A multi-byte character passes only when its round
    // trip through GBK gives back the same bytes.
    if (next->second > 1 && AnsiToUtf8(Utf8ToAnsi(character)) != character) {
      return NameProblem{NameFault::kNoGbk, 0, next->first, std::string(character)};
    }
    at += next->second;
  }
  // The origin has no path: what follows it is the request target.
  const Text address = DetailPageAddress(site, Utf8ToAnsi(name), serverEntry);
  // Subtracting the origin's length leaves the path and query string, which is the part the
  // download layer limits.
  if (address.size() - site.statsOrigin.size() > kLongestRequestTarget) return NameProblem{.fault = NameFault::kTooLong};
  return std::nullopt;
}

}  // namespace brenvik
