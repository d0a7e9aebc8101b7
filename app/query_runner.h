// The window's BackgroundRunner (lookup/background_runner.h) with Qt's signals: the runner's
// closures reach the GUI thread as queued calls.
//
// Threads: every member function is called on the GUI thread (the thread that made the
// runner). A worker's closures reach it through PostedCalls (app/posted_calls.h). A runner
// that is destroyed first stops its workers and drops what they posted.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "app/posted_calls.h"
#include "lookup/background_runner.h"

namespace brenvik {

class QueryRunner : public QObject {
  Q_OBJECT

 public:
  using DownloadsFactory = BackgroundRunner::DownloadsFactory;

  QueryRunner(Form& form, Site site, DownloadsFactory makeDownloads, QObject* parent = nullptr);
  ~QueryRunner() override;

  // As BackgroundRunner's.
  bool StartQuery() { return runner_->StartQuery(); }
  [[nodiscard]] bool Busy() const { return runner_->Busy(); }
  void StartPromo() { runner_->StartPromo(); }
  void Cancel() { runner_->Cancel(); }
  void SetSite(Site site) { runner_->SetSite(std::move(site)); }
  [[nodiscard]] const Site& CurrentSite() const { return runner_->CurrentSite(); }
  void SetDecodeAhead(BackgroundRunner::DecodeAhead decode) { runner_->SetDecodeAhead(std::move(decode)); }
  // Called when a query's results have been written, before QueryFinished (the window's
  // history and copied record); replaces the last one set.
  using ShownHandler = std::function<void(const QueryRequest& request, const QueryResult& result)>;
  void SetShownHandler(ShownHandler shown) { shown_ = std::move(shown); }

 signals:
  void QueryStarted();
  // The query's writes are done (or it was cancelled).
  void QueryFinished();
  void PromoShown();

 private:
  PostedCalls* posted_;
  ShownHandler shown_;
  std::unique_ptr<BackgroundRunner> runner_;
};

}  // namespace brenvik
