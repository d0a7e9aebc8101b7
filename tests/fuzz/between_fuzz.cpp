// The lookup's markers over arbitrary pages: single values and every table cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "regex/between_all.h"
#include "text/between.h"
#include "text/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brenvik;
  // The raw input becomes the page unchanged, with no code page conversion.
  const Text page = BytesToText(Bytes(data, data + size));
  static const Text markers[][2] = {
      {"\"><img src=\"", "\" /></a>"}, {"<em>", "</em>"}, {Utf8ToAnsi("被赞"), Utf8ToAnsi("次")},
      {"<p><em><span title=", "/span></em></p>"}, {">", "<"}, {"'", "'"}, {"src=\"", "\""}, {"(", ")"}};
  for (const auto& m : markers) {
    const Text value = TextBetween(page, m[0], m[1]);
    // A value taken from between markers can never be longer than the page; anything else aborts
    // so the fuzzer records it.
    if (value.size() > page.size()) std::abort();
  }
  // Starting with a stale entry makes the count check fail if TextBetweenAll keeps old entries
  // instead of replacing them.
  TextArray cells = {"stale"};
  const int count = TextBetweenAll(page, "<td>", "</td>", cells);
  if (count != ArrayCount(cells)) std::abort();
  TextArray heroes;
  // The hero list's result is not checked; this call only has to finish without crashing.
  TextBetweenAll(page, Utf8ToAnsi("点击查看相关比赛\"  title=\""), "\"></a></li>", heroes);
  return 0;
}
