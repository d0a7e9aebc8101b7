#include "net/transfer.h"

#include <curl/curl.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "net/address_rule.h"
#include "net/page_fetch.h"
#include "net/page_fetch_internal.h"

namespace brenvik {
namespace detail {

FetchLimits& CurrentFetchLimits() {
  static FetchLimits limits;
  return limits;
}

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr std::size_t kHostLimit = 256;
constexpr std::size_t kUserLimit = 128;
constexpr std::size_t kPasswordLimit = 128;
constexpr std::size_t kPathLimit = kLongestRequestTarget + 1;

// The process-wide session: libcurl's global state, set up by the first download that needs
// it and kept to the end of the process. A failed set-up is tried again by the next call.
bool FetchSessionReady() {
  static std::mutex mutex;
  static bool ready = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!ready) ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The length of one part of the address; 0 when the address has none.
std::size_t PartLength(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return 0;
  const std::size_t length = std::strlen(value);
  curl_free(value);
  return length;
}

// Parses the address once and checks what may be fetched: http and https only, and every
// part within the sizes an address may have here.
std::unique_ptr<CURLU, UrlDeleter> ParseAddress(const Text& address) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return nullptr;
  // Taken as given: nothing percent-encoded again, "../" not folded.
  if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return nullptr;
  }
  char* scheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || scheme == nullptr) return nullptr;
  const bool web = curl_strequal(scheme, "http") != 0 || curl_strequal(scheme, "https") != 0;
  curl_free(scheme);
  if (!web) return nullptr;
  // Each part must fit its buffer together with the terminating zero: a host of at most 255
  // bytes, user name and password of at most 127, path with query of at most 2047.
  const std::size_t host = PartLength(url.get(), CURLUPART_HOST);
  if (host == 0 || host >= kHostLimit) return nullptr;
  if (PartLength(url.get(), CURLUPART_USER) >= kUserLimit) return nullptr;
  if (PartLength(url.get(), CURLUPART_PASSWORD) >= kPasswordLimit) return nullptr;
  const std::size_t path = PartLength(url.get(), CURLUPART_PATH);
  const std::size_t query = PartLength(url.get(), CURLUPART_QUERY);
  if (path + (query > 0 ? query + 1 : 0) >= kPathLimit) return nullptr;
  // The fragment is never sent.
  curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  return url;
}

// Gives the download up once no byte has moved for the stall time, or at once when it is
// cancelled. curl's own low-speed check averages over a window of several seconds, so a
// download that stops dead after some bytes would run on for that window as well; this
// watch ends it on time. curl calls it about once a second even when nothing arrives (and
// often while data flows).
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded);
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
// Opens each connection's socket, or refuses to when the address or the scheme is not allowed
// (see FetchReach): the check of the address libcurl actually connects to.
curl_socket_t OnOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address);
// Called once a connection stands, before its request is sent: notes where the first one went.
int OnConnected(void* user, char* primaryIp, char* localIp, int primaryPort, int localPort);

}  // namespace

struct Transfer::State {
  std::unique_ptr<CURLU, UrlDeleter> url;
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<curl_slist, ListDeleter> headers;
  const std::atomic<bool>* cancel = nullptr;
  FetchOptions options;
  Bytes body;
  std::size_t cap = 0;
  bool sizeSeen = false;   // the first piece of the body came and the Content-Length was read
  bool capReached = false;
  bool stalled = false;
  // Where connections went: the first one stood (and whether to a local address), a hop was
  // https, and why a connection was refused, if one was.
  bool connected = false;
  bool firstLocal = false;
  bool sawHttps = false;
  std::string refusal;
  std::string takenAsPublic;
  // Progress seen by the stall watch: bytes moved so far and when that last changed.
  curl_off_t moved = 0;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
  std::chrono::milliseconds stallTime{0};
};

namespace {

int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* state = static_cast<Transfer::State*>(user);
  if (state->cancel != nullptr && state->cancel->load(std::memory_order_relaxed)) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (downloaded + uploaded != state->moved) {
    state->moved = downloaded + uploaded;
    state->lastMove = now;
    return 0;
  }
  if (now - state->lastMove < state->stallTime) return 0;
  state->stalled = true;
  return 1;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<Transfer::State*>(user);
  const std::size_t n = size * count;
  if (state->cancel != nullptr && state->cancel->load(std::memory_order_relaxed)) return 0;
  if (!state->sizeSeen) {
    // The body is reserved whole from its announced length, within the cap, so that a large
    // one is not regrown and copied while it arrives. A picture announced over its cap is
    // not downloaded at all.
    state->sizeSeen = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(state->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
      if (state->options.kind == FetchKind::kPicture && static_cast<std::uint64_t>(length) > state->cap) {
        state->capReached = true;
        return 0;
      }
      state->body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(length), state->cap)));
    }
  }
  const std::size_t room = state->cap - std::min(state->cap, state->body.size());
  const std::size_t take = std::min(n, room);
  state->body.insert(state->body.end(), data, data + take);
  if (take < n) {
    state->capReached = true;
    return 0;  // at the cap the transfer stops: what arrived up to it is kept (for a page)
  }
  return n;
}

// An address as text for messages: dotted IPv4, or IPv6 in groups.
std::string AddressText(const unsigned char* a, std::size_t length) {
  char buffer[48];
  if (length == 4) {
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return buffer;
  }
  std::string out;
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    std::snprintf(buffer, sizeof buffer, "%s%x", i == 0 ? "" : ":", static_cast<unsigned>(a[i] << 8 | a[i + 1]));
    out += buffer;
  }
  return out;
}

bool IsLocal(const Transfer::State& state, const unsigned char* address, std::size_t length) {
  if (!state.takenAsPublic.empty() && AddressText(address, length) == state.takenAsPublic) return false;
  return IsLocalNetworkAddress(address, length);
}

curl_socket_t OnOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* state = static_cast<Transfer::State*>(user);
  if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
  // The address of the hop being connected: after a redirect, already the new one.
  char* url = nullptr;
  curl_easy_getinfo(state->easy.get(), CURLINFO_EFFECTIVE_URL, &url);
  const bool https = url != nullptr && curl_strnequal(url, "https:", 6) != 0;
  if (https) {
    state->sawHttps = true;
  } else if (state->sawHttps) {
    state->refusal = "redirect from https to http refused";
    return CURL_SOCKET_BAD;
  }

  unsigned char bytes[16];
  std::size_t length = 0;
  if (address->family == AF_INET && address->addrlen >= sizeof(sockaddr_in)) {
    sockaddr_in in;
    std::memcpy(&in, &address->addr, sizeof in);
    std::memcpy(bytes, &in.sin_addr, 4);
    length = 4;
  } else if (address->family == AF_INET6 && address->addrlen >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in6;
    std::memcpy(&in6, &address->addr, sizeof in6);
    std::memcpy(bytes, &in6.sin6_addr, 16);
    length = 16;
  } else {
    state->refusal = "refused to connect: not an IP address";
    return CURL_SOCKET_BAD;
  }
  bool allowed = !IsLocal(*state, bytes, length);
  if (!allowed) {
    switch (state->options.reach) {
      case FetchReach::kLocalAllowed: allowed = true; break;
      case FetchReach::kPublicOnly: break;
      case FetchReach::kConfigured: allowed = !state->connected || state->firstLocal; break;
    }
  }
  if (!allowed) {
    state->refusal = "refused to connect to " + AddressText(bytes, length) + ", an address of the local network";
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype, address->protocol);
}

int OnConnected(void* user, char* primaryIp, char*, int, int) {
  auto* state = static_cast<Transfer::State*>(user);
  if (!state->connected) {
    state->connected = true;
    std::string_view ip = primaryIp != nullptr ? primaryIp : "";
    ip = ip.substr(0, ip.find('%'));  // an IPv6 zone
    state->firstLocal = ip != state->takenAsPublic && IsLocalNetworkAddress(ip).value_or(false);
  }
  return CURL_PREREQFUNC_OK;
}

}  // namespace

std::unique_ptr<Transfer> Transfer::Prepare(const Text& address, const FetchOptions& options,
                                            const std::atomic<bool>* cancel) {
  if (address.empty()) return nullptr;
  auto state = std::make_unique<State>();
  state->url = ParseAddress(address);
  if (!state->url) return nullptr;
  if (!FetchSessionReady()) return nullptr;
  state->easy.reset(curl_easy_init());
  if (!state->easy) return nullptr;
  // Our own Accept header in place of curl's, and no other.
  state->headers.reset(curl_slist_append(nullptr, "Accept: */*"));
  if (!state->headers) return nullptr;

  const FetchLimits& limits = CurrentFetchLimits();
  state->cancel = cancel;
  state->options = options;
  state->cap = options.kind == FetchKind::kPicture ? limits.pictureCap : limits.bodyCap;
  state->takenAsPublic = limits.takenAsPublic;
  state->stallTime = std::chrono::milliseconds(limits.stallTimeMs);
  CURL* h = state->easy.get();
  curl_easy_setopt(h, CURLOPT_CURLU, state->url.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects to http and https only, and from https never back to http: curl holds a
  // download that starts at https to https, OnOpenSocket one that reaches it later.
  char* scheme = nullptr;
  const bool https = curl_url_get(state->url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme != nullptr &&
                     curl_strequal(scheme, "https") != 0;
  curl_free(scheme);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, state->headers.get());
  // A direct connection, as the tool always made: proxies from the environment are not used.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  // A connection of its own for every request, never one left over from another.
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  // A trickle below 1 byte a second is caught by curl's low-speed check, a dead stop by
  // OnProgress.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (limits.stallTimeMs + 999) / 1000));
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, state.get());
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  // Reads of at most 10,240 bytes, the size for a body of unknown length. curl sizes its
  // receive buffer before the answer's headers arrive and must not have it changed during a
  // transfer, so the larger reads a Content-Length would allow (up to 102,400) are not used;
  // no read is ever larger than the largest allowed.
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 10240L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, state.get());
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, state.get());
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnConnected);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, state.get());
  return std::unique_ptr<Transfer>(new Transfer(std::move(state)));
}

Transfer::Transfer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Transfer::~Transfer() = default;

CURL* Transfer::Handle() const { return state_->easy.get(); }

FetchResult Transfer::NotSent(const Text& address) {
  FetchResult result;
  if (address.empty()) {
    result.failure = FetchFailure::kNotSent;
    result.reason = "no address";
  } else if (!FetchSessionReady()) {
    // Not the address's fault: libcurl could not be set up (or, where it is opened at the
    // first download, not found), so nothing at all can be fetched.
    result.failure = FetchFailure::kOther;
    result.reason = "the download library libcurl could not be set up";
  } else {
    result.failure = FetchFailure::kNotSent;
    result.reason = "not an address that may be fetched";
  }
  return result;
}

namespace {

// "5 s": a duration in whole seconds.
std::string Seconds(double seconds) { return std::to_string(static_cast<long>(seconds + 0.5)) + " s"; }

void Fail(FetchResult& result, FetchFailure failure, std::string reason) {
  result.failure = failure;
  result.reason = std::move(reason);
}

}  // namespace

FetchResult Transfer::TakeResult(int code) {
  State& s = *state_;
  CURL* h = s.easy.get();
  FetchResult result;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  result.firstConnectionLocal = s.firstLocal;
  result.body = std::move(s.body);
  const bool answered = result.status > 0;
  double elapsed = 0;
  curl_easy_getinfo(h, CURLINFO_TOTAL_TIME, &elapsed);

  const auto curlCode = static_cast<CURLcode>(code);
  if (s.cancel != nullptr && s.cancel->load(std::memory_order_relaxed) && curlCode != CURLE_OK) {
    Fail(result, FetchFailure::kCancelled, "cancelled");
  } else if (!s.refusal.empty() && curlCode != CURLE_OK) {
    Fail(result, FetchFailure::kNotAllowed, s.refusal);
  } else if (s.capReached) {
    Fail(result, FetchFailure::kCapReached, "larger than the " + std::to_string(s.cap >> 20) + " MiB a " +
                                                (s.options.kind == FetchKind::kPicture ? "picture" : "page") +
                                                " may have");
    if (s.options.kind == FetchKind::kPicture) Bytes().swap(result.body);
  } else if (s.stalled) {
    Fail(result, FetchFailure::kTimedOut,
         "timed out after " + Seconds(static_cast<double>(s.stallTime.count()) / 1000) + " without data");
  } else {
    switch (curlCode) {
      case CURLE_OK: break;
      case CURLE_COULDNT_RESOLVE_HOST: Fail(result, FetchFailure::kHostNotFound, "host not found"); break;
      case CURLE_COULDNT_CONNECT: Fail(result, FetchFailure::kConnectionRefused, "connection refused"); break;
      case CURLE_OPERATION_TIMEDOUT: Fail(result, FetchFailure::kTimedOut, "timed out after " + Seconds(elapsed)); break;
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
      case CURLE_SSL_ENGINE_INITFAILED:
        Fail(result, FetchFailure::kTls, "TLS failure");
        break;
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
        Fail(result, FetchFailure::kBrokenOff, answered ? "connection reset midway" : "connection reset before an answer");
        break;
      case CURLE_PARTIAL_FILE: {
        curl_off_t announced = -1;
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        Fail(result, FetchFailure::kBrokenOff,
             "answer cut short: " + std::to_string(result.body.size()) + " of " + std::to_string(announced) + " bytes");
        break;
      }
      case CURLE_GOT_NOTHING: Fail(result, FetchFailure::kEmptyAnswer, "empty answer"); break;
      case CURLE_TOO_MANY_REDIRECTS: Fail(result, FetchFailure::kOther, "too many redirects"); break;
      case CURLE_UNSUPPORTED_PROTOCOL:
        Fail(result, FetchFailure::kNotAllowed, "redirect refused: http and https only, never https to http");
        break;
      default: Fail(result, FetchFailure::kOther, curl_easy_strerror(curlCode)); break;
    }
  }
  if (!result.Failed()) {
    if (result.status >= 500) {
      Fail(result, FetchFailure::kServerError, "HTTP " + std::to_string(result.status));
    } else if (result.body.empty()) {
      Fail(result, FetchFailure::kEmptyAnswer, "empty answer");
    }
  }
  return result;
}

}  // namespace detail
}  // namespace brenvik
