/*
 * Runs a form's query and a promo download on worker threads. Each worker leaves its result under
 * handOver_ and posts a closure through post_; on the window's thread that closure calls
 * DeliverQuery or DeliverPromo only while the shared alive_ flag is still true. cancel_ is handed
 * to each downloads object.
 */
#include "win/query_runner.h"

#include "lookup/form_names.h"

namespace brenvik::win {

QueryRunner::QueryRunner(Form& form, Site site, DownloadsFactory makeDownloads, Post post)
    : form_(form), site_(std::move(site)), makeDownloads_(std::move(makeDownloads)), post_(std::move(post)) {}

QueryRunner::~QueryRunner() {
  cancel_ = true;
  *alive_ = false;
  if (queryWorker_.joinable()) queryWorker_.join();
  if (promoWorker_.joinable()) promoWorker_.join();
}

void QueryRunner::Cancel() {
  cancel_ = true;
  busy_ = false;
}

bool QueryRunner::StartQuery() {
  if (busy_ || cancel_) return false;
  busy_ = true;
  queried_ = true;
  if (queryWorker_.joinable()) queryWorker_.join();  // the last query's worker has posted and ended
  // The request is read from the form on the calling thread, and the worker gets only this copy.
  const QueryRequest request = BeginQuery(form_, site_);
  if (onQueryStarted) onQueryStarted();
  queryWorker_ = std::thread([this, request, alive = alive_] {
    auto downloads = makeDownloads_(&cancel_);
    auto result = std::make_unique<QueryResult>(FetchQuery(request, site_, *downloads));
    downloads.reset();
    {
      std::lock_guard<std::mutex> lock(handOver_);
      finishedQuery_ = std::move(result);
    }
    post_([this, alive] {
      if (*alive) DeliverQuery();
    });
  });
  return true;
}

void QueryRunner::StartPromo() {
  // Once started, the promo is fetched only once per runner.
  if (promoWorker_.joinable() || cancel_) return;
  promoWorker_ = std::thread([this, alive = alive_] {
    auto downloads = makeDownloads_(&cancel_);
    auto promo = std::make_unique<Bytes>(downloads->Take(downloads->Start(site_.promoUrl)));
    downloads.reset();
    {
      std::lock_guard<std::mutex> lock(handOver_);
      arrivedPromo_ = std::move(promo);
    }
    post_([this, alive] {
      if (*alive) DeliverPromo();
    });
  });
}

void QueryRunner::DeliverQuery() {
  std::unique_ptr<QueryResult> result;
  {
    std::lock_guard<std::mutex> lock(handOver_);
    result = std::move(finishedQuery_);
  }
  // After Cancel the result is dropped, and busy_ stays as Cancel left it.
  if (cancel_) return;
  if (result) ShowQuery(form_, *result);
  busy_ = false;
  if (onQueryFinished) onQueryFinished();
}

void QueryRunner::DeliverPromo() {
  std::unique_ptr<Bytes> promo;
  {
    std::lock_guard<std::mutex> lock(handOver_);
    promo = std::move(arrivedPromo_);
  }
  if (!promo || cancel_ || queried_) return;  // never over a query's pictures
  form_.SetPicture(names::kAvatarBox, *promo);
  if (onPromoShown) onPromoShown();
}

}  // namespace brenvik::win
