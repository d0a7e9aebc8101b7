#include "cli/lookup_many.h"

#include <algorithm>
#include <map>
#include <memory>

namespace brenvik::cli {
namespace {

using Clock = std::chrono::steady_clock;

// How long the transport is let run at most before the queries are looked at again, when no
// time limit comes sooner.
constexpr std::chrono::milliseconds kLongestWait{50};

// What a query given up at its time limit counts as: a page that could not be downloaded.
QueryResult TimedOut(const Site& site) {
  QueryResult result;
  result.statsOrigin = site.statsOrigin;
  result.statsOriginDefault = site.statsOriginDefault;
  result.pageDownload.failure = FetchFailure::kTimedOut;
  result.pageDownload.reason = "timed out";
  return result;
}

struct Running {
  std::size_t index;
  std::unique_ptr<QueryFetch> fetch;
  std::optional<Clock::time_point> deadline;
};

}  // namespace

void LookupMany(const std::vector<QueryRequest>& requests, const Site& site, Downloads& downloads,
                const LookupLimits& limits, const OutcomeSink& sink) {
  const std::size_t jobs = std::max<std::size_t>(1, limits.jobs);
  std::vector<Running> running;
  std::map<std::size_t, LookupOutcome> held;  // done, waiting for one before them
  std::size_t next = 0;                       // the next request to start
  std::size_t handedOut = 0;

  while (handedOut < requests.size()) {
    while (running.size() < jobs && next < requests.size()) {
      Running r{next, std::make_unique<QueryFetch>(requests[next], site, downloads), std::nullopt};
      if (limits.timeout) r.deadline = Clock::now() + *limits.timeout;
      running.push_back(std::move(r));
      ++next;
    }

    bool ended = false;
    const Clock::time_point now = Clock::now();
    for (auto it = running.begin(); it != running.end();) {
      if (it->deadline && now >= *it->deadline) {
        it->fetch->Abandon();
        held[it->index] = LookupOutcome{TimedOut(site), true};
      } else if (it->fetch->Advance()) {
        held[it->index] = LookupOutcome{it->fetch->Finish(), false};
      } else {
        ++it;
        continue;
      }
      it = running.erase(it);
      ended = true;
    }

    for (auto it = held.begin(); it != held.end() && it->first == handedOut; it = held.erase(it)) {
      sink(it->first, std::move(it->second));
      ++handedOut;
    }
    if (ended || running.empty()) continue;

    Clock::duration wait = kLongestWait;
    for (const Running& r : running) {
      if (r.deadline) wait = std::min(wait, *r.deadline - Clock::now());
    }
    downloads.Wait(std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(wait)));
  }
}

}  // namespace brenvik::cli
