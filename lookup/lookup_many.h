// Several players looked up side by side over one Downloads, on the calling thread: at most
// `jobs` at a time, each query's requests exactly the single query's, and the results handed
// out in the order of the requests, each as soon as it and all before it are done; or, with
// Delivery::kAsDone, each as soon as it is done, with its place, whatever the order.
//
// The requests are pulled from a source as they are needed, a window ahead of the jobs, never
// all first: a run of any length holds at most `jobs` queries under way and `reorderWindow`
// finished ones waiting for a slower one before them (then no new query starts until that
// one is done; as done, none ever waits). A result is dropped once the sink has had it.
//
// Threads: LookupMany, the source and the sink run on the calling thread, one call at a time.
// The cancel flag may be set from any thread (or from the source or the sink): no new query
// starts, those under way are given up with their downloads, and LookupMany returns at once
// without handing out anything more. Give the same flag to the Downloads (NetworkDownloads)
// so that a transfer under way is dropped at once too.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "lookup/downloads.h"
#include "lookup/query_stages.h"

namespace brenvik {

// The order results are handed out in.
enum class Delivery {
  kInOrder,  // the requests' order: a slow one holds back those after it
  kAsDone,   // each when it is done (the index says whose it is)
};

struct LookupLimits {
  std::size_t jobs = 4;  // queries under way at once, at least 1
  // A limit on each query's whole run, page and pictures, from its first request.
  std::optional<std::chrono::milliseconds> timeout = std::nullopt;
  // Finished queries held back at most, waiting for one before them; at least 1.
  std::size_t reorderWindow = 64;
  // Set from any thread: stop at once (see above). May be null.
  const std::atomic<bool>* cancel = nullptr;
  // What each query downloads: the window's requests, or the detail page alone.
  QueryFetch::Reach reach = QueryFetch::Reach::kPageAndPictures;
  Delivery delivery = Delivery::kInOrder;
};

// Where the requests come from, one at a time, in order.
class RequestSource {
 public:
  enum class State {
    kRequest,  // `request` holds the next one
    kNotYet,   // none yet: ask again later
    kEnded,    // no more (the source may also have set the cancel flag)
  };
  struct Pulled {
    State state = State::kEnded;
    QueryRequest request{};
  };

  virtual ~RequestSource() = default;
  // The next request, waiting for it at most `wait` (zero: not at all). LookupMany waits
  // only when no query is under way.
  virtual Pulled Next(std::chrono::milliseconds wait) = 0;
};

// A fixed list of requests, for callers that have them all.
class RequestList final : public RequestSource {
 public:
  explicit RequestList(std::vector<QueryRequest> requests) : requests_(std::move(requests)) {}
  Pulled Next(std::chrono::milliseconds) override;

 private:
  std::vector<QueryRequest> requests_;
  std::size_t next_ = 0;
};

struct LookupOutcome {
  // When the query timed out, a page that could not be downloaded for the reason "timed out"
  // (FetchFailure::kTimedOut), from the site's statistics origin, and nothing else.
  QueryResult result;
  bool timedOut = false;  // its downloads were given up at the time limit
};

// Called with the place of a request (0 for the first pulled) and its outcome, in order (or
// as done, see Delivery).
using OutcomeSink = std::function<void(std::size_t index, LookupOutcome&& outcome)>;

// Runs until the source has ended and every query started has been handed out, or until the
// cancel flag is set.
void LookupMany(RequestSource& source, const Site& site, Downloads& downloads, const LookupLimits& limits,
                const OutcomeSink& sink);

}  // namespace brenvik
