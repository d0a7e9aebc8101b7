#include "lookup/page.h"

#include "regex/between_all_text.h"
#include "text/between.h"
#include "text/codepage.h"
#include "text/url.h"

namespace brenvik {
namespace {

// The values of the decoded page. The table cells are collected only as far as the lookup
// reads them, so a page of millions of cells costs no more than one of 41.
PageValues CutDecodedPage(const Text& page) {
  const PageMarkers& m = Markers();
  PageValues v;
  v.avatarUrl = TextBetween(page, m.avatarStart, m.avatarEnd);
  v.level = TextBetween(page, m.levelStart, m.levelEnd);
  v.likes = TextBetween(page, m.likesStart, m.likesEnd);
  const Text powerBlock = TextBetween(page, m.powerStart, m.powerEnd);
  v.combatPower = TextBetween(powerBlock, ">", "<");
  v.powerTitle = TextBetween(powerBlock, "'", "'");
  BetweenAllText text(page);  // both passes search one copy
  text.Collect(m.heroStart, m.heroEnd, v.heroNames);
  text.Collect(m.cellStart, m.cellEnd, v.cells, {.maxCount = kCellsRead});
  return v;
}

// The decoded page of the thread's last query, kept so that the next query writes into
// memory already there instead of faulting in a fresh page-sized buffer; given back after a
// page larger than any a real player's record comes near.
constexpr std::size_t kKeptPageBytes = 16u << 20;

Text& DecodedPageBuffer() {
  thread_local Text page;
  return page;
}

void GiveBackIfLarge(Text& page) {
  if (page.capacity() > kKeptPageBytes) Text().swap(page);
}

}  // namespace

const PageMarkers& Markers() {
  static const PageMarkers markers{
      "\"><img src=\"", "\" /></a>",  "<em>", "</em>", Utf8ToAnsi("被赞"), Utf8ToAnsi("次"), "<p><em><span title=",
      "/span></em></p>", Utf8ToAnsi("点击查看相关比赛\"  title=\""), "\"></a></li>", "<td>", "</td>"};
  return markers;
}

const Text& Cell(const TextArray& cells, int i) { return ArrayAt(cells, i); }

PageValues CutPage(const Bytes& body) {
  Text& page = DecodedPageBuffer();
  detail::UrlDecodeBytesFromUtf8(body, page);
  PageValues values = CutDecodedPage(page);
  GiveBackIfLarge(page);
  return values;
}

PageValues CutPage(Bytes&& body) {
  Text& page = DecodedPageBuffer();
  detail::UrlDecodeBytesFromUtf8(body, page);
  Bytes().swap(body);  // released before the page is searched
  PageValues values = CutDecodedPage(page);
  GiveBackIfLarge(page);
  return values;
}

std::optional<Text> GameIconAddress(const TextArray& cells, int game) {
  if (game < 1 || game > 5 || IconCell(game) > ArrayCount(cells)) return std::nullopt;
  return TextBetween(Cell(cells, IconCell(game)), "src=\"", "\"");
}

}  // namespace brenvik
