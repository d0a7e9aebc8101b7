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
#include <vector>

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

// The result of the detail page's download alone, as a query that asks for no pictures has
// it (the team view): the page cut unless the download failed; no picture.
[[nodiscard]] QueryResult PageOnlyResult(FetchResult pageDownload, const Site& site);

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

// FetchQuery in steps, for a caller that runs several queries over one Downloads on one
// thread: Advance takes only bodies that are ready, so no query waits for another's
// downloads. The requests and their order are FetchQuery's. Used on one thread; `downloads`
// and `site` must outlive it.
class QueryFetch {
 public:
  enum class Reach {
    kPageAndPictures,  // what the window's query downloads
    kPageOnly,         // the detail page alone: the result is PageOnlyResult's (the team view)
  };
  // Asks for the page and, unless page only, the promotional picture.
  QueryFetch(const QueryRequest& request, const Site& site, Downloads& downloads,
             Reach reach = Reach::kPageAndPictures);
  QueryFetch(const QueryFetch&) = delete;
  QueryFetch& operator=(const QueryFetch&) = delete;

  // Takes what has arrived and asks for what that allows, without waiting; true once every
  // download of the query is in.
  bool Advance();
  // Waits for whatever is still missing and gives the result (once).
  [[nodiscard]] QueryResult Finish();
  // Gives up every download still under way; the query ends without a result.
  void Abandon();

 private:
  enum class Stage { kPage, kPictures, kDone };
  void TakePage();
  [[nodiscard]] bool PicturesReady() const;
  void TakePictures();

  Downloads& downloads_;
  Stage stage_ = Stage::kPage;
  Downloads::Ticket page_;
  std::optional<Downloads::Ticket> promo_;  // none page only
  Downloads::Ticket avatar_ = 0;
  std::array<std::optional<Downloads::Ticket>, 5> icons_;
  std::optional<Downloads::Ticket> again_;
  QueryResult result_;
};
// Writes the result in the handler's order. A page that could not be downloaded is written
// where a player not found would be, with the failure's own status line and message.
void ShowQuery(Form& form, const QueryResult& result);
// The pictures of `result` that ShowQuery writes into picture boxes (the avatar, and on the
// found path the icons that were asked for), each the object ShowQuery passes.
[[nodiscard]] std::vector<const Bytes*> PicturesShown(const QueryResult& result);

// Whether the first icon's two downloads agree: else the result lines are not trusted.
[[nodiscard]] bool GamesTrusted(const QueryResult& result);

}  // namespace brenvik
