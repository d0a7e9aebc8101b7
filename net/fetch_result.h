// What one download gave: the body, the HTTP status and, when it could not be downloaded,
// why. Also what a caller says about a download before it starts: what kind of thing it
// fetches and where its connections may go.
#pragma once

#include <cstddef>
#include <string>

#include "text/text.h"

namespace brenvik {

// Why a download counts as not downloaded. Everything but kNone is a failure.
enum class FetchFailure {
  kNone,
  kNotSent,            // an address that may not be fetched (empty, not http(s), a part too long): nothing sent
  kNotAllowed,         // a connection or redirect to where requests may not go (see FetchReach)
  kHostNotFound,       // the host name did not resolve
  kConnectionRefused,  // no server listened at the address
  kTimedOut,           // the connect, stall or total time limit passed
  kTls,                // the TLS handshake or the certificate failed
  kBrokenOff,          // the connection broke (reset, or closed before the answer or the announced length was whole)
  kCapReached,         // the body reached the download cap
  kEmptyAnswer,        // the answer had no body at all, or no answer came
  kServerError,        // HTTP status 500 or more
  kCancelled,          // the caller's cancel flag was set
  kOther,              // anything else libcurl reports (too many redirects, a redirect to another scheme ...)
};

struct FetchResult {
  // What arrived (after redirects): the whole body, or what came before the download broke
  // off. A picture that reached its cap keeps nothing.
  Bytes body;
  long status = 0;  // the last answer's HTTP status; 0 when no answer arrived
  FetchFailure failure = FetchFailure::kNone;
  // A few English words for a failure, e.g. "connection refused", "timed out after 15 s",
  // "HTTP 503", "empty answer"; empty when the download succeeded.
  std::string reason;
  // The download's first connection went to a loopback, private, link-local, unique-local or
  // multicast address: for an address at a configured origin, the origin is on one.
  bool firstConnectionLocal = false;

  [[nodiscard]] bool Failed() const { return failure != FetchFailure::kNone; }
};

// What a download fetches: pages keep the page cap, pictures have a smaller cap of their own
// (FetchLimits), and a picture over it counts as not downloaded and keeps no bytes.
enum class FetchKind { kPage, kPicture };

// Where a download's connections may go. Public addresses are always allowed; loopback,
// private (and shared 100.64/10), link-local, unique-local, multicast and unspecified
// addresses, IPv4-mapped ones included, only as this says. The address each connection is
// actually opened to is checked, after the name is resolved, so a name that resolves
// differently later cannot slip past.
enum class FetchReach {
  // An address at an origin the user configured: its first connection goes wherever the
  // name leads; redirects after it reach a local address only when that first one was one.
  kConfigured,
  // Any address: for addresses a page names when the configured origin is itself local (the
  // sample site, a mirror on the LAN).
  kLocalAllowed,
  // Public addresses only: for addresses a page names when the origin is public.
  kPublicOnly,
};

struct FetchOptions {
  FetchKind kind = FetchKind::kPage;
  FetchReach reach = FetchReach::kConfigured;
};

}  // namespace brenvik
