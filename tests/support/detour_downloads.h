// The real downloads, but one player's detail page asked of another site: a slow or a failing
// site for one row of a team query among rows that go as usual. Threads: as NetworkDownloads.
#pragma once

#include <atomic>
#include <string>
#include <utility>

#include "lookup/downloads.h"
#include "lookup/query_stages.h"
#include "lookup/site.h"
#include "text/codepage.h"

namespace brenvik::testing {

// "&playerName=<the name percent-encoded>", the end of a detail page's address for `name`
// (UTF-8).
inline std::string EncodedPlayerName(const std::string& name) {
  const Text address = DetailPageAddress(SiteAt("http://x", "http://x"), Utf8ToAnsi(name), Text());
  return address.substr(address.find("&playerName="));
}

class DetourDownloads final : public Downloads {
 public:
  // The detail page of `player` (UTF-8; "" for none) from `origin`, at the same path.
  DetourDownloads(const std::atomic<bool>* cancel, const std::string& player, std::string origin)
      : real_(cancel), encodedName_(player.empty() ? "" : EncodedPlayerName(player)), origin_(std::move(origin)) {}

  Ticket Start(const Text& address) override { return Start(address, {}); }
  Ticket Start(const Text& address, const FetchOptions& options) override {
    const std::size_t path = address.find("/playerDetail.php");
    if (!encodedName_.empty() && path != Text::npos && address.ends_with(encodedName_)) {
      return real_.Start(origin_ + address.substr(path), options);
    }
    return real_.Start(address, options);
  }
  Bytes Take(Ticket ticket) override { return real_.Take(ticket); }
  FetchResult TakeResult(Ticket ticket) override { return real_.TakeResult(ticket); }
  bool Ready(Ticket ticket) const override { return real_.Ready(ticket); }
  void Wait(std::chrono::milliseconds limit) override { real_.Wait(limit); }
  void Abandon(Ticket ticket) override { real_.Abandon(ticket); }

 private:
  NetworkDownloads real_;
  std::string encodedName_;
  std::string origin_;
};

}  // namespace brenvik::testing
