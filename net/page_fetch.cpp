/*
 * Runs one Transfer on the calling thread with the blocking curl_easy_perform, or reports a
 * refused address through NotSent.
 */
#include "net/page_fetch.h"

#include <curl/curl.h>

#include "net/transfer.h"

namespace brenvik {

Bytes PageFetch(const Text& address) { return Download(address).body; }

FetchResult Download(const Text& address, const FetchOptions& options) {
  auto transfer = detail::Transfer::Prepare(address, options);
  // NotSent tells an empty address apart from a libcurl set-up failure.
  if (!transfer) return detail::Transfer::NotSent(address);
  return transfer->TakeResult(curl_easy_perform(transfer->Handle()));
}

}  // namespace brenvik
