// Runs the team view's downloads without making its window wait, toolkit-free: the requests of
// a TeamTable (lookup/team_rows.h) are looked up on a worker thread with LookupMany, the
// detail pages alone (no picture), at most kTeamJobs at a time over one transfer group, and
// each result is handed back to the GUI thread through the front end's post function as soon
// as its page is in: the rows keep the order of the names, and a slow page (one that times
// out) holds back no other row.
//
// Threads: every member function is called on the GUI thread (the thread that made the
// runner), and the result and idle handlers run there. A worker touches nothing but its own
// downloads and queue. A new query (Start) replaces the one under way: its worker is told to
// stop, its downloads are abandoned at once and what it had posted is dropped. Cancel and the
// destructor do the same for good; the destructor also waits for the workers, and the
// closures they had posted then do nothing, so no result reaches a view that is gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lookup/background_runner.h"
#include "lookup/query_stages.h"
#include "lookup/site.h"
#include "lookup/team_rows.h"

namespace brenvik::team {

// Detail pages downloaded at once.
inline constexpr std::size_t kTeamJobs = 5;

class TeamRunner {
 public:
  using DownloadsFactory = BackgroundRunner::DownloadsFactory;
  using PostToGuiThread = BackgroundRunner::PostToGuiThread;
  struct Events {
    // A request's result, for TeamTable::SetResult.
    std::function<void(std::uint64_t generation, std::size_t row, const QueryResult& result)> result;
    // Every request given since the last Start has its result (or the runner was cancelled).
    std::function<void()> idle;
  };

  TeamRunner(Site site, DownloadsFactory makeDownloads, PostToGuiThread post, Events events);
  ~TeamRunner();
  TeamRunner(const TeamRunner&) = delete;
  TeamRunner& operator=(const TeamRunner&) = delete;

  // Looks `requests` up (TeamTable::Begin's), replacing whatever is under way. Nothing when
  // they are none (idle follows at once then) or the runner was cancelled.
  void Start(std::vector<TeamRequest> requests);
  // One more request for the query under way, or a query of its own when none runs
  // (TeamTable::Retry's).
  void Add(TeamRequest request);
  // Whether a request given since the last Start still waits for its result.
  [[nodiscard]] bool Busy() const { return waiting_ > 0; }
  // The site of the requests given from now on.
  void SetSite(Site site) { site_ = std::move(site); }
  // Abandons whatever is under way, for good (the view is closing): no result is handed on
  // and nothing starts.
  void Cancel();

 private:
  struct Worker;
  struct Liveness {
    bool alive = true;
  };

  Worker& NewWorker();
  void Run(Worker& worker, Site site);
  void Deliver(std::uint64_t epoch, std::uint64_t generation, std::size_t row, const QueryResult& result);
  void Retire(Worker* worker);
  void StopCurrent();

  Site site_;
  DownloadsFactory makeDownloads_;
  PostToGuiThread post_;
  Events events_;
  std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
  std::list<std::unique_ptr<Worker>> workers_;  // the current one last; GUI thread only
  Worker* current_ = nullptr;                   // takes Add's requests; none once it has ended
  std::uint64_t epoch_ = 0;                     // counts Start: results of an older one are dropped
  std::size_t waiting_ = 0;
  bool cancelled_ = false;
};

}  // namespace brenvik::team
