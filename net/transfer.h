// One download made ready for libcurl: the parsed address, the easy handle with every option
// of our request, and the body it collects. PageFetch and FetchGroup both run these.
#pragma once

#include <atomic>
#include <memory>

#include "net/fetch_result.h"
#include "text/text.h"

typedef void CURL;

namespace brenvik::detail {

class Transfer {
 public:
  // Null when nothing may be sent for `address` (empty, not http(s), a part too long) or
  // libcurl cannot be set up. With `cancel`, the download stops once the flag is set.
  static std::unique_ptr<Transfer> Prepare(const Text& address, const FetchOptions& options = {},
                                           const std::atomic<bool>* cancel = nullptr);
  // The result of a download that sent nothing because Prepare refused its address.
  [[nodiscard]] static FetchResult NotSent(const Text& address);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  [[nodiscard]] CURL* Handle() const;
  // The outcome once libcurl has finished with the handle (`code` is what it reported):
  // what arrived up to the cap, the status and why it failed, if it did. Called once.
  [[nodiscard]] FetchResult TakeResult(int code);

 struct State;  // the handle's options and what it collected; opaque outside transfer.cpp

 private:
  explicit Transfer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace brenvik::detail
