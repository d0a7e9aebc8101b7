#include "lookup/team_runner.h"

#include <map>
#include <utility>

#include "lookup/lookup_many.h"

namespace brenvik::team {

// One LookupMany on a thread of its own, fed from a queue the GUI thread may add to until the
// worker has said it has run out.
struct TeamRunner::Worker {
  std::uint64_t epoch = 0;
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::deque<TeamRequest> queue;  // guarded by mutex
  bool ended = false;             // guarded by mutex: it takes no more requests
  std::thread thread;
};

namespace {

// The worker's requests as LookupMany pulls them: none left while queries run means "not
// yet" (a retry may still come), none left with nothing under way means the end.
class QueueSource final : public RequestSource {
 public:
  QueueSource(std::mutex& mutex, std::deque<TeamRequest>& queue, bool& ended)
      : mutex_(mutex), queue_(queue), ended_(ended) {}

  Pulled Next(std::chrono::milliseconds wait) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) {
      if (wait.count() == 0) return {State::kNotYet, {}};
      ended_ = true;
      return {};
    }
    Pulled pulled{State::kRequest, queue_.front().request};
    pulled_.emplace(pulledCount_++, std::move(queue_.front()));
    queue_.pop_front();
    return pulled;
  }

  // The request LookupMany's outcome at `index` is of (the index-th pulled), taken out.
  TeamRequest Take(std::size_t index) {
    const auto it = pulled_.find(index);
    TeamRequest request = std::move(it->second);
    pulled_.erase(it);
    return request;
  }

 private:
  std::mutex& mutex_;
  std::deque<TeamRequest>& queue_;
  bool& ended_;
  std::map<std::size_t, TeamRequest> pulled_;  // the worker's only: pulled, not yet handed out
  std::size_t pulledCount_ = 0;
};

}  // namespace

TeamRunner::TeamRunner(Site site, DownloadsFactory makeDownloads, PostToGuiThread post, Events events)
    : site_(std::move(site)), makeDownloads_(std::move(makeDownloads)), post_(std::move(post)),
      events_(std::move(events)) {}

TeamRunner::~TeamRunner() {
  for (const auto& worker : workers_) worker->cancel = true;
  for (const auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
  liveness_->alive = false;  // what the workers posted finds the runner gone
}

void TeamRunner::StopCurrent() {
  if (current_ != nullptr) current_->cancel = true;
  current_ = nullptr;
}

void TeamRunner::Cancel() {
  cancelled_ = true;
  StopCurrent();
  for (const auto& worker : workers_) worker->cancel = true;
  waiting_ = 0;
}

void TeamRunner::Start(std::vector<TeamRequest> requests) {
  if (cancelled_) return;
  StopCurrent();
  ++epoch_;
  waiting_ = 0;
  if (requests.empty()) return;
  Worker& worker = NewWorker();
  waiting_ = requests.size();
  for (TeamRequest& request : requests) worker.queue.push_back(std::move(request));  // before the thread starts
  worker.thread = std::thread([this, &worker, site = site_] { Run(worker, site); });
}

void TeamRunner::Add(TeamRequest request) {
  if (cancelled_) return;
  ++waiting_;
  if (current_ != nullptr) {
    std::lock_guard<std::mutex> lock(current_->mutex);
    if (!current_->ended) {
      current_->queue.push_back(std::move(request));
      return;
    }
  }
  Worker& worker = NewWorker();
  worker.queue.push_back(std::move(request));
  worker.thread = std::thread([this, &worker, site = site_] { Run(worker, site); });
}

TeamRunner::Worker& TeamRunner::NewWorker() {
  auto worker = std::make_unique<Worker>();
  worker->epoch = epoch_;
  current_ = worker.get();
  workers_.push_back(std::move(worker));
  return *current_;
}

void TeamRunner::Run(Worker& worker, Site site) {
  std::unique_ptr<Downloads> downloads = makeDownloads_(&worker.cancel);
  QueueSource source(worker.mutex, worker.queue, worker.ended);
  // Each row as soon as its page is in: a slow page holds back no other row.
  const LookupLimits limits{.jobs = kTeamJobs,
                            .timeout = std::nullopt,
                            .cancel = &worker.cancel,
                            .reach = QueryFetch::Reach::kPageOnly,
                            .delivery = Delivery::kAsDone};
  LookupMany(source, site, *downloads, limits, [&](std::size_t index, LookupOutcome&& outcome) {
    const TeamRequest request = source.Take(index);
    auto result = std::make_shared<const QueryResult>(std::move(outcome.result));
    post_([this, liveness = liveness_, epoch = worker.epoch, generation = request.generation, row = request.row,
           result] {
      if (liveness->alive) Deliver(epoch, generation, row, *result);
    });
  });
  downloads.reset();
  {
    std::lock_guard<std::mutex> lock(worker.mutex);
    worker.ended = true;  // a cancelled worker may end before its source did
  }
  post_([this, liveness = liveness_, done = &worker] {
    if (liveness->alive) Retire(done);
  });
}

void TeamRunner::Deliver(std::uint64_t epoch, std::uint64_t generation, std::size_t row, const QueryResult& result) {
  if (cancelled_ || epoch != epoch_ || waiting_ == 0) return;
  --waiting_;
  if (events_.result) events_.result(generation, row, result);
  if (waiting_ == 0 && epoch == epoch_ && events_.idle) events_.idle();
}

void TeamRunner::Retire(Worker* worker) {
  for (auto it = workers_.begin(); it != workers_.end(); ++it) {
    if (it->get() != worker) continue;
    if (worker->thread.joinable()) worker->thread.join();  // it has posted this and is ending
    if (current_ == worker) current_ = nullptr;
    workers_.erase(it);
    return;
  }
}

}  // namespace brenvik::team
