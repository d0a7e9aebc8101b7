// The query in one go, on the calling thread: BeginQuery, FetchQuery and ShowQuery
// (lookup/query_stages.h) in that order. Any thread may call it with a form that thread owns
// and downloads of its own: the query button's synchronous handler, brenvik-lookup, and
// tests, fuzzers and benchmarks that answer from memory. The window runs the same stages
// across its threads through BackgroundRunner.
#pragma once

#include <functional>

#include "lookup/downloads.h"
#include "lookup/form.h"
#include "lookup/query_stages.h"
#include "lookup/site.h"

namespace brenvik {

// What one query asked for and got; the form holds what it showed.
struct QueryOutcome {
  QueryRequest request;
  QueryResult result;
};

QueryOutcome RunQuery(Form& form, const Site& site, Downloads& downloads);
// The same with one download at a time, in the order the query takes the bodies.
using Fetcher = std::function<Bytes(const Text& address)>;
QueryOutcome RunQuery(Form& form, const Site& site, const Fetcher& fetch);

// The query button's handler with the real downloads: checks the name (NameAccepted; a name
// that may not be sent ends it there), reads the name and server, downloads
// the player's detail page and the pictures it names (side by side) and fills the window.
void OnQueryClicked(Form& form, const Site& site);

}  // namespace brenvik
