// The query in stages, so that the window can run its downloads off the GUI thread:
//
//   BeginQuery  (GUI thread)  empties the hero collector, reads the name and the server
//   FetchQuery  (any thread)  downloads the page, cuts it, downloads the pictures it names
//   ShowQuery   (GUI thread)  writes every result into the form, in the handler's order
//
// Only BeginQuery and ShowQuery touch the Form; FetchQuery touches nothing but its
// arguments, so it can run on a worker while the window goes on. RunQuery (lookup/query.h)
// runs the three in one go; BackgroundRunner across threads.
#pragma once

#include <array>
#include <optional>

#include "lookup/downloads.h"
#include "lookup/form.h"
#include "lookup/page.h"
#include "lookup/site.h"

namespace brenvik {

struct QueryRequest {
  Text playerName;   // GBK, as typed
  Text serverEntry;  // GBK, the selected entry of the server list ("" when none is selected)
  Text address;      // the detail page's address
};

// The detail-page address for a summoner name and a server list entry, both GBK: the name and
// the entry's short name percent-encoded from UTF-8, every byte.
[[nodiscard]] Text DetailPageAddress(const Site& site, const Text& playerName, const Text& serverEntry);

// Everything a query downloaded. A game's icon is there when its cell is; the first icon's
// second download when the first game's cell is. On the not-found path no icon is asked for.
struct QueryResult {
  bool pageArrived = false;  // the detail page's download was not empty
  // How the detail page's download went, without its body (that is cut into `page`): when
  // it failed, the page could not be downloaded, whatever `page` holds.
  FetchResult pageDownload;
  // The statistics site the page was asked of, and whether nothing configured it (the
  // default address, where only the sample site started on its own answers).
  Text statsOrigin;
  bool statsOriginDefault = false;
  PageValues page;  // empty when the page could not be downloaded: a part of a page is not cut
  Bytes avatar;
  Bytes promo;
  std::array<std::optional<Bytes>, 5> icons;
  std::optional<Bytes> firstIconAgain;
};

// Whether the typed name may be sent (CheckName). When not, 标签3 says in red what is wrong,
// nothing else is written, and no query may begin.
[[nodiscard]] bool NameAccepted(Form& form, const Site& site);
[[nodiscard]] QueryRequest BeginQuery(Form& form, const Site& site);
// The promotional picture is asked for together with the page; once the page is cut, the
// avatar, the hero icons and the first icon's second download together. All of them are
// pictures; those the page names may reach the local network only when the page came from
// an origin on it. A page that could not be downloaded (no answer, a broken, empty or
// capped one, a status of 500 or more) is not cut, and no picture it would name is asked for.
[[nodiscard]] QueryResult FetchQuery(const QueryRequest& request, const Site& site, Downloads& downloads);
// Writes the result in the handler's order. A page that could not be downloaded is written
// where a player not found would be, with the failure's own status line and message.
void ShowQuery(Form& form, const QueryResult& result);

// Whether the first icon's two downloads agree: else the result lines are not trusted.
[[nodiscard]] bool GamesTrusted(const QueryResult& result);

}  // namespace brenvik
