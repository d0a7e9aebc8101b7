#include "lookup/query_stages.h"

#include "lookup/form_layout.h"
#include "lookup/name_check.h"
#include "lookup/not_found_picture.h"
#include "lookup/texts.h"
#include "text/between.h"
#include "text/url.h"

namespace brenvik {

bool GamesTrusted(const QueryResult& result) {
  // The first icon is downloaded twice: when the two answers differ, the site did not answer
  // steadily and the result lines are not trusted.
  return result.firstIconAgain && result.icons[0] && BytesEquals(*result.firstIconAgain, *result.icons[0]);
}

Text DetailPageAddress(const Site& site, const Text& playerName, const Text& serverEntry) {
  const Text playerNameEncoded = UrlEncode(playerName, false, true);
  const Text serverNameEncoded = UrlEncode(Text(names::ServerShortName(serverEntry)), false, true);
  return ConcatText(site.statsOrigin, "/playerDetail.php?serverName=", serverNameEncoded, "&playerName=",
                    playerNameEncoded);
}

bool NameAccepted(Form& form, const Site& site) {
  const Text serverEntry = form.ComboItemText(names::kServerList, form.ComboSelection(names::kServerList));
  const std::optional<NameProblem> problem = CheckName(form.EditTextUtf8(names::kNameBox), site, serverEntry);
  if (!problem) return true;
  form.SetTextColour(names::kProfileLabel, layout::kRed);
  form.SetCaption(names::kProfileLabel, problem->Chinese());
  return false;
}

QueryRequest BeginQuery(Form& form, const Site& site) {
  QueryRequest request;
  form.SetEditText(names::kHeroCollector, {});
  request.serverEntry = form.ComboItemText(names::kServerList, form.ComboSelection(names::kServerList));
  request.playerName = form.EditText(names::kNameBox);
  request.address = DetailPageAddress(site, request.playerName, request.serverEntry);
  return request;
}

QueryResult FetchQuery(const QueryRequest& request, const Site& site, Downloads& downloads) {
  QueryResult result;
  result.statsOrigin = site.statsOrigin;
  result.statsOriginDefault = site.statsOriginDefault;
  const Downloads::Ticket pageTicket = downloads.Start(request.address);
  const Downloads::Ticket promoTicket = downloads.Start(site.promoUrl, {.kind = FetchKind::kPicture});
  {
    result.pageDownload = downloads.TakeResult(pageTicket);
    Bytes body = std::move(result.pageDownload.body);
    result.pageArrived = !body.empty();
    if (!result.pageDownload.Failed()) result.page = CutPage(std::move(body));
  }  // the page's bytes are not needed past its decoding

  const PageValues& page = result.page;
  const FetchOptions named{.kind = FetchKind::kPicture,
                           .reach = result.pageDownload.firstConnectionLocal ? FetchReach::kLocalAllowed
                                                                             : FetchReach::kPublicOnly};
  const Downloads::Ticket avatarTicket = downloads.Start(page.avatarUrl, named);
  std::array<std::optional<Downloads::Ticket>, 5> iconTickets;
  std::optional<Downloads::Ticket> againTicket;
  if (page.Found()) {
    for (int game = 1; game <= 5; ++game) {
      if (auto icon = GameIconAddress(page.cells, game)) iconTickets[game - 1] = downloads.Start(*icon, named);
    }
    // A request of its own, never the first answer again: the check that the site answers steadily.
    if (auto first = GameIconAddress(page.cells, 1)) againTicket = downloads.Start(*first, named);
  }
  result.avatar = downloads.Take(avatarTicket);
  result.promo = downloads.Take(promoTicket);
  for (std::size_t i = 0; i < iconTickets.size(); ++i) {
    if (iconTickets[i]) result.icons[i] = downloads.Take(*iconTickets[i]);
  }
  if (againTicket) result.firstIconAgain = downloads.Take(*againTicket);
  return result;
}

void ShowQuery(Form& form, const QueryResult& result) {
  const LookupMessages& messages = Messages();
  const PageValues& page = result.page;

  // Most-played heroes, collected in the hidden edit box.
  for (const Text& hero : page.heroNames) form.EditAppendText(names::kHeroCollector, HeroEntry(hero));

  // Avatar and status line: the status compares the avatar box with the promotional picture.
  form.SetPicture(names::kAvatarBox, result.avatar);
  if (result.pageDownload.Failed()) {
    form.SetCaption(names::kStatusLabel, messages.failed);
    form.SetTextColour(names::kProfileLabel, layout::kRed);
    form.SetCaption(names::kProfileLabel,
                    FailureMessage(result.pageDownload, result.statsOrigin, result.statsOriginDefault));
    form.SetPicture(names::kAvatarBox, NotFoundPicture());
    return;
  }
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
  form.SetCaption(names::kTitleLabel, page.powerTitle);
}

}  // namespace brenvik
