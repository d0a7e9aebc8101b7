#include "app/query_runner.h"

namespace brenvik {

QueryRunner::QueryRunner(Form& form, Site site, DownloadsFactory makeDownloads, QObject* parent)
    : QObject(parent),
      posted_(new PostedCalls(this)),
      runner_(std::make_unique<BackgroundRunner>(form, std::move(site), std::move(makeDownloads),
                                                 [posted = posted_](std::function<void()> call) { posted->Post(std::move(call)); },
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

}  // namespace brenvik
