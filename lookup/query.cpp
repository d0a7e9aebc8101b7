/*
 * Runs BeginQuery, FetchQuery and ShowQuery back to back on the calling thread. The Fetcher
 * overload wraps its function in SequentialDownloads, and the click handler first drops any name
 * that may not be sent.
 */
#include "lookup/query.h"

namespace brenvik {

QueryOutcome RunQuery(Form& form, const Site& site, Downloads& downloads) {
  QueryOutcome outcome;
  outcome.request = BeginQuery(form, site);
  outcome.result = FetchQuery(outcome.request, site, downloads);
  ShowQuery(form, outcome.result);
  return outcome;
}

QueryOutcome RunQuery(Form& form, const Site& site, const Fetcher& fetch) {
  SequentialDownloads downloads(fetch);
  return RunQuery(form, site, downloads);
}

void OnQueryClicked(Form& form, const Site& site) {
  if (!NameAccepted(form, site)) return;
  NetworkDownloads downloads;
  RunQuery(form, site, downloads);
}

}  // namespace brenvik
