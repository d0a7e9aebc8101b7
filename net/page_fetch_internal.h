// Limits of the download, adjustable by tests so they need neither minutes nor gigabytes.
#pragma once

#include <cstddef>
#include <string>

namespace brenvik::detail {

struct FetchLimits {
  long connectTimeoutMs = 10'000;      // to set up the connection
  long stallTimeMs = 15'000;           // a download that moves less than 1 byte a second this long is given up
  long totalTimeoutMs = 30'000;        // no download takes longer
  std::size_t bodyCap = 64u << 20;     // bytes of a page kept at most; the download stops there
  // Bytes of a picture at most; a picture that would be larger counts as not downloaded. The
  // whole window is 541 x 382: a picture of that size as an uncompressed 32-bit BMP is 0.8 MiB,
  // and the site's avatars and icons are tens of KB. 4 MiB leaves five times that room, and the
  // eight pictures a query downloads at once hold 32 MiB at most.
  std::size_t pictureCap = 4u << 20;
  long maxRedirects = 10;
  // For tests, which have only loopback: one IPv4 address the address rule counts as public,
  // so that a download from it can be shown to be kept off the other loopback addresses.
  std::string takenAsPublic;
};

// The limits in force; tests change them and put them back.
FetchLimits& CurrentFetchLimits();

// Puts other limits in force for its lifetime and the earlier ones back after.
class ScopedFetchLimits {
 public:
  explicit ScopedFetchLimits(const FetchLimits& limits) : saved_(CurrentFetchLimits()) {
    CurrentFetchLimits() = limits;
  }
  ~ScopedFetchLimits() { CurrentFetchLimits() = saved_; }
  ScopedFetchLimits(const ScopedFetchLimits&) = delete;
  ScopedFetchLimits& operator=(const ScopedFetchLimits&) = delete;

 private:
  FetchLimits saved_;
};

}  // namespace brenvik::detail
