/*
 * Implements the download transports. FromBody turns a bare body into a FetchResult and reports an
 * empty body as an empty answer. SequentialDownloads records each address at Start and fetches it
 * only when the result is taken, while NetworkDownloads passes every call to a FetchGroup.
 */
#include "lookup/downloads.h"

#include "net/fetch_group.h"

namespace brenvik {
namespace {

FetchResult FromBody(Bytes body) {
  FetchResult result;
  result.body = std::move(body);
  if (result.body.empty()) {
    result.failure = FetchFailure::kEmptyAnswer;
    result.reason = "empty answer";
  }
  return result;
}

}  // namespace

// The default result is built from Take, so a transport that only gives bodies still reports
// failures.
FetchResult Downloads::TakeResult(Ticket ticket) { return FromBody(Take(ticket)); }

SequentialDownloads::SequentialDownloads(Fetch fetch)
    : fetch_([fetch = std::move(fetch)](const Text& address, const FetchOptions&) { return FromBody(fetch(address)); }) {}

Downloads::Ticket SequentialDownloads::Start(const Text& address, const FetchOptions& options) {
  started_.emplace_back(address, options);
  // A ticket is the index of its entry in started_, so tickets run 0, 1, 2 in start order.
  return started_.size() - 1;
}

FetchResult SequentialDownloads::TakeResult(Ticket ticket) {
  // An unknown ticket yields an empty-answer result instead of failing.
  if (ticket >= started_.size()) return FromBody({});
  const Text address = std::move(started_[ticket].first);
  // The address is moved out and cleared, so taking the same ticket again fetches an empty
  // address.
  started_[ticket].first.clear();
  return fetch_(address, started_[ticket].second);
}

NetworkDownloads::NetworkDownloads(const std::atomic<bool>* cancel)
    : group_(std::make_unique<FetchGroup>(cancel)) {}
NetworkDownloads::~NetworkDownloads() = default;

Downloads::Ticket NetworkDownloads::Start(const Text& address, const FetchOptions& options) {
  return group_->Start(address, options);
}
Bytes NetworkDownloads::Take(Ticket ticket) { return group_->Take(ticket); }
FetchResult NetworkDownloads::TakeResult(Ticket ticket) { return group_->TakeResult(ticket); }

}  // namespace brenvik
