// Downloading the body of an http(s) address with one blocking HTTP/1.0 GET.
#pragma once

#include "net/fetch_result.h"
#include "text/text.h"

namespace brenvik {

// The body of the answer whatever its status code, after redirects; empty Bytes when no
// request could be made, or the part that arrived when the download broke off. Only http
// and https are followed; an empty address sends nothing. Any thread may call it.
[[nodiscard]] Bytes PageFetch(const Text& address);

// The same request with everything that came of it: the body (a picture over its cap keeps
// nothing), the status, and why it failed, if it did. Any thread may call it.
[[nodiscard]] FetchResult Download(const Text& address, const FetchOptions& options = {});

}  // namespace brenvik
