#include "app/query_runner.h"

namespace brenvik {

QueryRunner::QueryRunner(Form& form, Site site, DownloadsFactory makeDownloads, QObject* parent)
    : QObject(parent),
      runner_(std::make_unique<BackgroundRunner>(form, std::move(site), std::move(makeDownloads),
                                                 [this](std::function<void()> call) { Post(std::move(call)); },
                                                 BackgroundRunner::Events{[this] { emit QueryStarted(); },
                                                                          [this] { emit QueryFinished(); },
                                                                          [this] { emit PromoShown(); },
                                                                          [this](const QueryRequest& request,
                                                                                 const QueryResult& result) {
                                                                            if (shown_) shown_(request, result);
                                                                          }})) {}

// The runner goes first: its workers stop before the queue they post into. Whatever they
// posted is still in the event queue; ~QObject removes it.
QueryRunner::~QueryRunner() { runner_.reset(); }

void QueryRunner::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(call));
  }
  QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void QueryRunner::RunPosted() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    calls.swap(posted_);
  }
  for (auto& call : calls) call();
}

}  // namespace brenvik
