/*
 * Starts queries and the start-up download of the promotional picture on worker threads and brings
 * their results back to the GUI thread. Each worker makes its own downloads, which watch the
 * runner's cancel flag, fetches, and may decode pictures ahead of time. It then posts a closure
 * through the front end's function. That closure checks the shared Liveness before DeliverQuery or
 * DeliverPromo writes into the form. busy_ and queried_ are touched only on the GUI thread;
 * queried_ keeps a late promotional picture from covering a query's pictures.
 */
#include "lookup/background_runner.h"

#include "lookup/form_names.h"

namespace brenvik {

BackgroundRunner::BackgroundRunner(Form& form, Site site, DownloadsFactory makeDownloads, PostToGuiThread post,
                                   Events events)
    : form_(form),
      site_(std::move(site)),
      makeDownloads_(std::move(makeDownloads)),
      post_(std::move(post)),
      events_(std::move(events)) {}

BackgroundRunner::~BackgroundRunner() {
  cancel_ = true;
  if (queryWorker_.joinable()) queryWorker_.join();
  if (promoWorker_.joinable()) promoWorker_.join();
  // Set only after both joins, and through the shared Liveness each posted closure holds a copy
  // of, so a closure still queued on the GUI thread finds it false instead of touching a destroyed
  // runner.
  liveness_->alive = false;  // what the workers posted finds the runner gone
}

void BackgroundRunner::Cancel() {
  cancel_ = true;
  busy_ = false;
}

bool BackgroundRunner::StartQuery() {
  // Once cancelled, no query starts again; NameAccepted writes its reason into the form itself.
  if (busy_ || cancel_ || !NameAccepted(form_, site_)) return false;
  busy_ = true;
  queried_ = true;
  // busy_ is false and nothing is cancelled here, so the last worker has posted and reached its
  // end, and this join waits little if at all.
  if (queryWorker_.joinable()) queryWorker_.join();  // the last query's worker has posted and ended
  const QueryRequest request = BeginQuery(form_, site_);
  if (events_.queryStarted) events_.queryStarted();
  // The site and request are copied into the worker, so a later SetSite or form edit does not
  // change a query under way.
  queryWorker_ = std::thread([this, request, site = site_, liveness = liveness_, decode = decodeAhead_] {
    auto downloads = makeDownloads_(&cancel_);
    auto result = std::make_shared<const QueryResult>(FetchQuery(request, site, *downloads));
    downloads.reset();
    if (decode) {
      for (const Bytes* picture : PicturesShown(*result)) decode(*picture);
    }
    post_([this, liveness, request, result] {
      if (liveness->alive) DeliverQuery(request, *result);
    });
  });
  return true;
}

void BackgroundRunner::StartPromo() {
  // A finished worker stays joinable until the destructor, so this holds the start-up download to
  // one per runner.
  if (promoWorker_.joinable() || cancel_) return;
  promoWorker_ = std::thread([this, promoUrl = site_.promoUrl, liveness = liveness_, decode = decodeAhead_] {
    auto downloads = makeDownloads_(&cancel_);
    auto promo = std::make_shared<const Bytes>(downloads->Take(downloads->Start(promoUrl, {.kind = FetchKind::kPicture})));
    downloads.reset();
    if (decode) decode(*promo);
    post_([this, liveness, promo] {
      if (liveness->alive) DeliverPromo(*promo);
    });
  });
}

void BackgroundRunner::DeliverQuery(const QueryRequest& request, const QueryResult& result) {
  if (!cancel_) {
    ShowQuery(form_, result);
    if (events_.queryShown) events_.queryShown(request, result);
  }
  // Cleared even for a cancelled query, and queryFinished still fires, so the front end always
  // sees a started query end.
  busy_ = false;
  if (events_.queryFinished) events_.queryFinished();
}

void BackgroundRunner::DeliverPromo(const Bytes& promo) {
  if (cancel_ || queried_) return;  // never over a query's pictures
  form_.SetPicture(names::kAvatarBox, promo);
  if (events_.promoShown) events_.promoShown();
}

}  // namespace brenvik
