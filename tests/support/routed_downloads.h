// Downloads that send one player's detail page elsewhere: the page of the player whose
// address holds `failing` (FailingName's form of a name) is asked of `failingOrigin` (a server
// that answers 503, say), every other request of its own address. For the team views' tests,
// where one row of a lobby must fail while the others are found. Qt-free; any thread, as
// NetworkDownloads.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "lookup/downloads.h"
#include "lookup/query_stages.h"
#include "lookup/site.h"
#include "text/codepage.h"

namespace brenvik::testing {

class RoutedDownloads final : public Downloads {
 public:
  RoutedDownloads(const std::atomic<bool>* cancel, std::string failing, std::string failingOrigin)
      : real_(cancel), failing_(std::move(failing)), failingOrigin_(std::move(failingOrigin)) {}
  Ticket Start(const Text& address) override { return Start(address, {}); }
  Ticket Start(const Text& address, const FetchOptions& options) override {
    const std::size_t path = address.find("/playerDetail.php");
    if (!failing_.empty() && address.find(failing_) != std::string::npos && path != std::string::npos) {
      return real_.Start(failingOrigin_ + address.substr(path), options);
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
  std::string failing_;
  std::string failingOrigin_;
};

// "&playerName=<the name percent-encoded>" as a detail page's address has it, for the UTF-8
// `name`: what RoutedDownloads finds the failing player's page by.
inline std::string FailingName(const std::string& name) {
  const Text address = DetailPageAddress(SiteAt("http://x", "http://x"), Utf8ToAnsi(name), Text());
  return address.substr(address.find("&playerName="));
}

}  // namespace brenvik::testing
