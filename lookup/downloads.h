// How a query reaches the sites: downloads asked for first and collected later, so that a
// transport may run them side by side. Each started address is one request of its own, even
// when the same address was started before.
#pragma once

#include <cstddef>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "net/fetch_result.h"
#include "text/text.h"

namespace brenvik {

class FetchGroup;

class Downloads {
 public:
  using Ticket = std::size_t;

  virtual ~Downloads() = default;
  // Asks for `address`, a page at a configured origin. An empty address is no request: its
  // body is empty.
  virtual Ticket Start(const Text& address) = 0;
  // The same for a picture (which has a cap of its own) or an address a page named (which
  // may connect only where `options.reach` says). A transport that cannot tell them apart
  // fetches every address as a page.
  virtual Ticket Start(const Text& address, const FetchOptions& options) {
    (void)options;
    return Start(address);
  }
  // The body of a started download, waiting for it if need be; each ticket is taken once.
  virtual Bytes Take(Ticket ticket) = 0;
  // Everything that came of it. A transport that gives only bodies reports an empty one as
  // an empty answer (FetchFailure::kEmptyAnswer).
  virtual FetchResult TakeResult(Ticket ticket);
};

// One download at a time, made when its result is taken: the requests go out in the order
// the results are taken, each address handed to `fetch` as it is (an empty one too), with the
// options it was started with. For tests, fuzzers and benchmarks that answer from memory.
class SequentialDownloads final : public Downloads {
 public:
  using Fetch = std::function<Bytes(const Text& address)>;
  using FetchWithResult = std::function<FetchResult(const Text& address, const FetchOptions& options)>;
  // Bodies only: an empty body counts as an empty answer (FetchFailure::kEmptyAnswer).
  explicit SequentialDownloads(Fetch fetch);
  // Whole results, failures included, as the caller makes them.
  explicit SequentialDownloads(FetchWithResult fetch) : fetch_(std::move(fetch)) {}

  Ticket Start(const Text& address) override { return Start(address, {}); }
  Ticket Start(const Text& address, const FetchOptions& options) override;
  Bytes Take(Ticket ticket) override { return TakeResult(ticket).body; }
  FetchResult TakeResult(Ticket ticket) override;

 private:
  FetchWithResult fetch_;
  std::vector<std::pair<Text, FetchOptions>> started_;
};

// The real downloads, side by side on the calling thread (libcurl's multi interface); every
// request exactly PageFetch's. Setting `cancel` from any thread abandons what is under way.
class NetworkDownloads final : public Downloads {
 public:
  explicit NetworkDownloads(const std::atomic<bool>* cancel = nullptr);
  ~NetworkDownloads() override;

  Ticket Start(const Text& address) override { return Start(address, {}); }
  Ticket Start(const Text& address, const FetchOptions& options) override;
  Bytes Take(Ticket ticket) override;
  FetchResult TakeResult(Ticket ticket) override;

 private:
  std::unique_ptr<FetchGroup> group_;
};

}  // namespace brenvik
