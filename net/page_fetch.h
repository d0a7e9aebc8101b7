// Downloading the body of an http(s) address with one blocking HTTP/1.0 GET.
#pragma once

#include <cstddef>

#include "net/fetch_result.h"
#include "text/text.h"

namespace brenvik {

// The longest request target (the path with its query) a download sends; an address with a
// longer one sends nothing.
inline constexpr std::size_t kLongestRequestTarget = 2047;

// The body of the answer whatever its status code, after redirects; empty Bytes when no
// request could be made, or the part that arrived when the download broke off. Only http
// and https are followed; an empty address sends nothing. Any thread may call it.
[[nodiscard]] Bytes PageFetch(const Text& address);

// The same request with everything that came of it: the body (a picture over its cap keeps
// nothing), the status, and why it failed, if it did. Any thread may call it.
[[nodiscard]] FetchResult Download(const Text& address, const FetchOptions& options = {});

}  // namespace brenvik
