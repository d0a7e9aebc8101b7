// Several players looked up side by side over one Downloads, on the calling thread: at most
// `jobs` at a time, each query's requests exactly the single query's, and the results handed
// out in the order of the requests, each as soon as it and all before it are done.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "lookup/downloads.h"
#include "lookup/query_stages.h"

namespace brenvik::cli {

struct LookupLimits {
  std::size_t jobs = 4;  // queries under way at once, at least 1
  // A limit on each query's whole run, page and pictures, from its first request.
  std::optional<std::chrono::milliseconds> timeout;
};

struct LookupOutcome {
  // When the query timed out, a page that could not be downloaded for the reason "timed out"
  // (FetchFailure::kTimedOut), from the site's statistics origin, and nothing else.
  QueryResult result;
  bool timedOut = false;  // its downloads were given up at the time limit
};

// Called with the index of a request and its outcome, in index order.
using OutcomeSink = std::function<void(std::size_t index, LookupOutcome&& outcome)>;

void LookupMany(const std::vector<QueryRequest>& requests, const Site& site, Downloads& downloads,
                const LookupLimits& limits, const OutcomeSink& sink);

}  // namespace brenvik::cli
