/*
 * Drives one player lookup through its stages. BeginQuery reads the server and name from the form
 * and builds the detail-page address. QueryFetch downloads that page and then the pictures the
 * page names, and ShowQuery fills the form from the result. QueryFetch moves from kPage to
 * kPictures to kDone: Advance moves on only when downloads are ready, Finish takes whatever is
 * left, and Abandon gives up the tickets still open. The picture downloads start only after the
 * page is cut, because their addresses come out of it.
 */
#include "lookup/query_stages.h"

#include <algorithm>
#include <utility>

#include "lookup/form_layout.h"
#include "lookup/name_check.h"
#include "lookup/not_found_picture.h"
#include "lookup/texts.h"
#include "text/between.h"
#include "text/url.h"

namespace brenvik {

// A missing first or second icon download counts as untrusted, just as a byte difference does.
bool GamesTrusted(const QueryResult& result) {
  // The first icon is downloaded twice: when the two answers differ, the site did not answer
  // steadily and the result lines are not trusted.
  return result.firstIconAgain && result.icons[0] && BytesEquals(*result.firstIconAgain, *result.icons[0]);
}

Text DetailPageAddress(const Site& site, const Text& playerName, const Text& serverEntry) {
  // Both parts are percent-encoded. The server part uses only the short name taken from the list
  // entry.
  const Text playerNameEncoded = UrlEncode(playerName, false, true);
  const Text serverNameEncoded = UrlEncode(Text(names::ServerShortName(serverEntry)), false, true);
  return ConcatText(site.statsOrigin, "/playerDetail.php?serverName=", serverNameEncoded, "&playerName=",
                    playerNameEncoded);
}

bool NameAccepted(Form& form, const Site& site) {
  const Text serverEntry = form.ComboItemText(names::kServerList, form.ComboSelection(names::kServerList));
  // The check reads the name box as UTF-8, while BeginQuery reads the same box as GBK for the
  // address.
  const std::optional<NameProblem> problem = CheckName(form.EditTextUtf8(names::kNameBox), site, serverEntry);
  if (!problem) return true;
  form.SetTextColour(names::kProfileLabel, layout::kRed);
  form.SetCaption(names::kProfileLabel, problem->Chinese());
  return false;
}

QueryRequest BeginQuery(Form& form, const Site& site) {
  QueryRequest request;
  // The hidden hero collector is emptied here so that ShowQuery's appends start from nothing;
  // ProfileText later reads it back.
  form.SetEditText(names::kHeroCollector, {});
  request.serverEntry = form.ComboItemText(names::kServerList, form.ComboSelection(names::kServerList));
  request.playerName = form.EditText(names::kNameBox);
  request.address = DetailPageAddress(site, request.playerName, request.serverEntry);
  return request;
}

namespace {

// The detail page's download into `result`: the page is cut unless the download failed, and
// its bytes are let go once decoded.
void TakePageDownload(QueryResult& result, FetchResult download) {
  result.pageDownload = std::move(download);
  // The body is moved out, so the result keeps no copy. pageArrived records whether any bytes
  // came, even for a failed download, and a failed download leaves `page` as it was, with an empty
  // level.
  Bytes body = std::move(result.pageDownload.body);
  result.pageArrived = !body.empty();
  if (!result.pageDownload.Failed()) result.page = CutPage(std::move(body));
}

}  // namespace

QueryResult PageOnlyResult(FetchResult pageDownload, const Site& site) {
  QueryResult result;
  result.statsOrigin = site.statsOrigin;
  result.statsOriginDefault = site.statsOriginDefault;
  TakePageDownload(result, std::move(pageDownload));
  return result;
}

QueryFetch::QueryFetch(const QueryRequest& request, const Site& site, Downloads& downloads, Reach reach)
    : downloads_(downloads), page_(downloads.Start(request.address)) {
  // promo_ stays empty for any other reach. TakePage treats that as page only and finishes at
  // once.
  if (reach == Reach::kPageAndPictures) promo_ = downloads.Start(site.promoUrl, {.kind = FetchKind::kPicture});
  result_.statsOrigin = site.statsOrigin;
  result_.statsOriginDefault = site.statsOriginDefault;
}

void QueryFetch::TakePage() {
  TakePageDownload(result_, downloads_.TakeResult(page_));
  if (!promo_) {  // page only
    stage_ = Stage::kDone;
    return;
  }
  const PageValues& page = result_.page;
  // Pictures may use a local address only when the page's own first connection was local;
  // otherwise they are held to public addresses.
  const FetchOptions named{.kind = FetchKind::kPicture,
                           .reach = result_.pageDownload.firstConnectionLocal ? FetchReach::kLocalAllowed
                                                                              : FetchReach::kPublicOnly};
  // The avatar is requested whether or not the player was found, with whatever avatarUrl the page
  // gave.
  avatar_ = downloads_.Start(page.avatarUrl, named);
  if (page.Found()) {
    for (int game = 1; game <= 5; ++game) {
      // An icon is requested only when that game's icon cell exists. With 29 cells, game 2's icon
      // cell 26 is there but game 3's cell 30 is not, so icons_[2] stays empty.
      if (auto icon = GameIconAddress(page.cells, game)) icons_[game - 1] = downloads_.Start(*icon, named);
    }
    // A request of its own, never the first answer again: the check that the site answers steadily.
    if (auto first = GameIconAddress(page.cells, 1)) again_ = downloads_.Start(*first, named);
  }
  stage_ = Stage::kPictures;
}

bool QueryFetch::PicturesReady() const {
  // An empty ticket counts as ready, so slots that were never started do not hold the stage back.
  // avatar_ is always started and is checked directly.
  const auto ready = [this](const std::optional<Downloads::Ticket>& t) { return !t || downloads_.Ready(*t); };
  return downloads_.Ready(avatar_) && ready(promo_) && std::all_of(icons_.begin(), icons_.end(), ready) &&
         ready(again_);
}

void QueryFetch::TakePictures() {
  result_.avatar = downloads_.Take(avatar_);
  // promo_ is dereferenced without a check because kPictures is entered only after TakePage found
  // promo_ set.
  result_.promo = downloads_.Take(*promo_);
  for (std::size_t i = 0; i < icons_.size(); ++i) {
    if (icons_[i]) result_.icons[i] = downloads_.Take(*icons_[i]);
  }
  if (again_) result_.firstIconAgain = downloads_.Take(*again_);
  stage_ = Stage::kDone;
}

bool QueryFetch::Advance() {
  // With both checks in one call, a single Advance can go from kPage to kDone when the pictures
  // are ready as soon as they start. Tickets are taken only when ready.
  if (stage_ == Stage::kPage && downloads_.Ready(page_)) TakePage();
  if (stage_ == Stage::kPictures && PicturesReady()) TakePictures();
  return stage_ == Stage::kDone;
}

QueryResult QueryFetch::Finish() {
  // Finish takes any stage still open without checking readiness. After Abandon, stage_ is kDone,
  // so only what was already taken is returned.
  if (stage_ == Stage::kPage) TakePage();
  if (stage_ == Stage::kPictures) TakePictures();
  return std::move(result_);
}

void QueryFetch::Abandon() {
  // Only the current stage's tickets are still open: page_ is taken in TakePage, and the picture
  // tickets exist only from kPictures on. promo_ is open in both stages.
  if (stage_ == Stage::kPage) downloads_.Abandon(page_);
  if (stage_ != Stage::kDone && promo_) downloads_.Abandon(*promo_);
  if (stage_ == Stage::kPictures) {
    downloads_.Abandon(avatar_);
    for (const auto& icon : icons_) {
      if (icon) downloads_.Abandon(*icon);
    }
    if (again_) downloads_.Abandon(*again_);
  }
  stage_ = Stage::kDone;
}

QueryResult FetchQuery(const QueryRequest& request, const Site& site, Downloads& downloads) {
  // Uses a temporary QueryFetch that is finished at once. The request's address must already be
  // set, as BeginQuery sets it.
  return QueryFetch(request, site, downloads).Finish();
}

std::vector<const Bytes*> PicturesShown(const QueryResult& result) {
  // The avatar always comes first. Icons follow only for a found page, in game order, skipping any
  // that were not downloaded.
  std::vector<const Bytes*> pictures{&result.avatar};
  if (result.page.Found()) {
    for (const std::optional<Bytes>& icon : result.icons) {
      if (icon) pictures.push_back(&*icon);
    }
  }
  return pictures;
}

void ShowQuery(Form& form, const QueryResult& result) {
  const LookupMessages& messages = Messages();
  const PageValues& page = result.page;

  // Most-played heroes, collected in the hidden edit box.
  for (const Text& hero : page.heroNames) form.EditAppendText(names::kHeroCollector, HeroEntry(hero));

  // Avatar and status line: the status compares the avatar box with the promotional picture.
  form.SetPicture(names::kAvatarBox, result.avatar);
  // A failed page download shows the failure message and the not-found picture, and returns before
  // the status line, the statistics and the icons.
  if (result.pageDownload.Failed()) {
    form.SetCaption(names::kStatusLabel, messages.failed);
    form.SetTextColour(names::kProfileLabel, layout::kRed);
    form.SetCaption(names::kProfileLabel,
                    FailureMessage(result.pageDownload, result.statsOrigin, result.statsOriginDefault));
    form.SetPicture(names::kAvatarBox, NotFoundPicture());
    return;
  }
  // The status compares the avatar as the box now holds it, read back from the form, with the
  // promotional picture.
  form.SetCaption(names::kStatusLabel, StatusText(form.Picture(names::kAvatarBox), result.promo));

  if (!page.Found()) {
    form.SetTextColour(names::kProfileLabel, layout::kRed);
    form.SetCaption(names::kProfileLabel, messages.notFound);
    form.SetPicture(names::kAvatarBox, NotFoundPicture());
    return;
  }

  form.SetTextColour(names::kProfileLabel, layout::kDarkRed);
  form.SetCaption(names::kProfileLabel, ProfileText(page, form.EditText(names::kHeroCollector)));
  if (auto modes = Statistics(page.cells)) form.SetCaption(names::kStatisticsLabel, StatisticsCaption(*modes));

  for (std::size_t i = 0; i < result.icons.size(); ++i) {
    if (result.icons[i]) form.SetPicture(names::kIconBoxes[i], *result.icons[i]);
  }
  // When the second download differs from the box's bytes, only the first result label shows
  // no-data and no game line is set. With no second download, no result line is set at all.
  if (result.firstIconAgain) {
    // The box's bytes read back, as the check always compared them.
    if (!BytesEquals(*result.firstIconAgain, form.Picture(names::kIconBoxes[0]))) {
      form.SetCaption(names::kResultLabels[0], messages.noData);
    } else {
      for (int game = 1; game <= 5; ++game) {
        if (auto line = GameLine(page.cells, game)) form.SetCaption(names::kResultLabels[game - 1], *line);
      }
    }
  }
  // The title is set on every path that reaches here, even when it is empty.
  form.SetCaption(names::kTitleLabel, page.powerTitle);
}

}  // namespace brenvik
