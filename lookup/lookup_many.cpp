#include "lookup/lookup_many.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace brenvik {
namespace {

using Clock = std::chrono::steady_clock;

// How long the transport is let run at most before the queries and the source are looked at
// again, when no time limit comes sooner; also how long the source may wait for a request
// when nothing is under way.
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

RequestSource::Pulled RequestList::Next(std::chrono::milliseconds) {
  if (next_ >= requests_.size()) return {};
  Pulled pulled{State::kRequest, std::move(requests_[next_])};
  requests_[next_] = {};
  ++next_;
  return pulled;
}

void LookupMany(RequestSource& source, const Site& site, Downloads& downloads, const LookupLimits& limits,
                const OutcomeSink& sink) {
  const std::size_t jobs = std::max<std::size_t>(1, limits.jobs);
  const std::size_t window = std::max<std::size_t>(1, limits.reorderWindow);
  const auto cancelled = [&] { return limits.cancel != nullptr && limits.cancel->load(std::memory_order_relaxed); };
  std::vector<Running> running;
  std::map<std::size_t, LookupOutcome> held;  // done, waiting for one before them
  std::size_t next = 0;                       // the place of the next request pulled
  std::size_t handedOut = 0;
  bool sourceEnded = false;

  const auto stop = [&] {
    for (Running& r : running) r.fetch->Abandon();
    running.clear();
    held.clear();
  };

  for (;;) {
    while (!sourceEnded && !cancelled() && running.size() < jobs && held.size() < window) {
      // Wait for the source only when there is nothing else to do.
      const auto wait = running.empty() ? kLongestWait : std::chrono::milliseconds(0);
      RequestSource::Pulled pulled = source.Next(wait);
      if (pulled.state == RequestSource::State::kNotYet) break;
      if (pulled.state == RequestSource::State::kEnded) {
        sourceEnded = true;
        break;
      }
      Running r{next++, std::make_unique<QueryFetch>(pulled.request, site, downloads, limits.reach), std::nullopt};
      if (limits.timeout) r.deadline = Clock::now() + *limits.timeout;
      running.push_back(std::move(r));
    }
    if (cancelled()) return stop();
    if (sourceEnded && running.empty() && held.empty()) return;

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

    const bool asDone = limits.delivery == Delivery::kAsDone;
    for (auto it = held.begin(); it != held.end() && (asDone || it->first == handedOut); it = held.erase(it)) {
      if (cancelled()) return stop();
      sink(it->first, std::move(it->second));
      ++handedOut;
    }
    if (cancelled()) return stop();
    if (ended || running.empty()) continue;

    Clock::duration wait = kLongestWait;
    for (const Running& r : running) {
      if (r.deadline) wait = std::min(wait, *r.deadline - Clock::now());
    }
    downloads.Wait(std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(wait)));
  }
}

}  // namespace brenvik
