// libcurl loaded when the first download needs it, not when the program starts.
//
// The distribution's libcurl brings some two dozen libraries of its own (TLS, SSH, LDAP,
// Kerberos, HTTP/2, ...), each loaded, bound and set up by the dynamic loader before main
// when the program links it. Opened here instead, they cost nothing until a download begins,
// and then on the thread that makes it (the window's worker), not the GUI thread.
//
// This file defines the libcurl functions the download layer calls; each looks its namesake
// up in the library once and hands its arguments on. The program links no libcurl, so these
// definitions are the only ones it sees, and they are not exported: libcurl's own calls stay
// inside libcurl. Without the library every function fails as libcurl fails when it cannot
// set itself up (curl_global_init gives CURLE_FAILED_INIT, the handles are null), so each
// download reports that its transfer could not be set up.
//
// Thread: any; the library is opened once, by whichever call comes first.

// The functions are defined here, so the header's type-checking macros must not replace them.
#define CURL_DISABLE_TYPECHECK
// curl_url_get takes a const handle in newer libcurl: its declaration is kept out of sight
// and the one below (valid for either) is the only one.
#define curl_url_get brenvik_hidden_curl_url_get
#include <curl/curl.h>
#undef curl_url_get

#include <dlfcn.h>

#include <cstdarg>

#ifndef BRENVIK_CURL_SONAME
#error "BRENVIK_CURL_SONAME is set by the build"
#endif

extern "C" CURLUcode curl_url_get(const CURLU* handle, CURLUPart what, char** part, unsigned int flags);

namespace {

using AnyFunction = void (*)();

struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  CURLM* (*multi_init)();
  CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  CURLMcode (*multi_cleanup)(CURLM*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);
  int (*strequal)(const char*, const char*);
  int (*strnequal)(const char*, const char*, size_t);
};

template <typename F>
bool Find(void* library, const char* name, F& function) {
  void* found = dlsym(library, name);
  function = reinterpret_cast<F>(reinterpret_cast<AnyFunction>(found));
  return found != nullptr;
}

// The library's functions, or null when it cannot be opened or lacks one of them.
const Curl* Library() {
  static const Curl* const curl = []() -> const Curl* {
    void* library = dlopen(BRENVIK_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Curl c{};
    const bool all = Find(library, "curl_global_init", c.global_init) &&
                     Find(library, "curl_easy_init", c.easy_init) &&
                     Find(library, "curl_easy_setopt", c.easy_setopt) &&
                     Find(library, "curl_easy_perform", c.easy_perform) &&
                     Find(library, "curl_easy_cleanup", c.easy_cleanup) &&
                     Find(library, "curl_easy_getinfo", c.easy_getinfo) &&
                     Find(library, "curl_easy_strerror", c.easy_strerror) &&
                     Find(library, "curl_multi_init", c.multi_init) &&
                     Find(library, "curl_multi_setopt", c.multi_setopt) &&
                     Find(library, "curl_multi_add_handle", c.multi_add_handle) &&
                     Find(library, "curl_multi_remove_handle", c.multi_remove_handle) &&
                     Find(library, "curl_multi_perform", c.multi_perform) &&
                     Find(library, "curl_multi_poll", c.multi_poll) &&
                     Find(library, "curl_multi_info_read", c.multi_info_read) &&
                     Find(library, "curl_multi_cleanup", c.multi_cleanup) &&
                     Find(library, "curl_slist_append", c.slist_append) &&
                     Find(library, "curl_slist_free_all", c.slist_free_all) &&
                     Find(library, "curl_url", c.url) && Find(library, "curl_url_cleanup", c.url_cleanup) &&
                     Find(library, "curl_url_set", c.url_set) && Find(library, "curl_url_get", c.url_get) &&
                     Find(library, "curl_free", c.free) && Find(library, "curl_strequal", c.strequal) &&
                     Find(library, "curl_strnequal", c.strnequal);
    return all ? &c : nullptr;
  }();
  return curl;
}

// An option's argument as libcurl reads it: the option's number says its type.
template <typename Setter, typename Handle, typename Option>
auto SetOption(Setter set, Handle* handle, Option option, std::va_list args) {
  const long kind = static_cast<long>(option) / 10000 * 10000;
  switch (kind) {
    case CURLOPTTYPE_LONG: return set(handle, option, va_arg(args, long));
    case CURLOPTTYPE_FUNCTIONPOINT: return set(handle, option, va_arg(args, AnyFunction));
    case CURLOPTTYPE_OFF_T: return set(handle, option, va_arg(args, curl_off_t));
    default: return set(handle, option, va_arg(args, void*));  // objects, strings, blobs
  }
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  const Curl* c = Library();
  return c ? c->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  const Curl* c = Library();
  return c ? c->easy_init() : nullptr;
}

CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
  const Curl* c = Library();
  if (!c) return CURLE_FAILED_INIT;
  std::va_list args;
  va_start(args, option);
  const CURLcode result = SetOption(c->easy_setopt, easy, option, args);
  va_end(args);
  return result;
}

CURLcode curl_easy_perform(CURL* easy) {
  const Curl* c = Library();
  return c ? c->easy_perform(easy) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* easy) {
  if (const Curl* c = Library()) c->easy_cleanup(easy);
}

CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  const Curl* c = Library();
  if (!c) return CURLE_FAILED_INIT;
  std::va_list args;
  va_start(args, info);
  void* into = va_arg(args, void*);  // every kind of information is written through a pointer
  va_end(args);
  return c->easy_getinfo(easy, info, into);
}

const char* curl_easy_strerror(CURLcode code) {
  const Curl* c = Library();
  return c ? c->easy_strerror(code) : "the library libcurl could not be loaded";
}

CURLM* curl_multi_init() {
  const Curl* c = Library();
  return c ? c->multi_init() : nullptr;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  const Curl* c = Library();
  if (!c) return CURLM_INTERNAL_ERROR;
  std::va_list args;
  va_start(args, option);
  const CURLMcode result = SetOption(c->multi_setopt, multi, option, args);
  va_end(args);
  return result;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  const Curl* c = Library();
  return c ? c->multi_add_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  const Curl* c = Library();
  return c ? c->multi_remove_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  const Curl* c = Library();
  return c ? c->multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready) {
  const Curl* c = Library();
  return c ? c->multi_poll(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  const Curl* c = Library();
  return c ? c->multi_info_read(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  const Curl* c = Library();
  return c ? c->multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const Curl* c = Library();
  return c ? c->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (const Curl* c = Library()) c->slist_free_all(list);
}

CURLU* curl_url() {
  const Curl* c = Library();
  return c ? c->url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
  if (const Curl* c = Library()) c->url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
  const Curl* c = Library();
  return c ? c->url_set(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(const CURLU* url, CURLUPart what, char** part, unsigned int flags) {
  const Curl* c = Library();
  return c ? c->url_get(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_free(void* p) {
  if (const Curl* c = Library()) c->free(p);
}

int curl_strequal(const char* a, const char* b) {
  const Curl* c = Library();
  return c ? c->strequal(a, b) : 0;
}

int curl_strnequal(const char* a, const char* b, size_t n) {
  const Curl* c = Library();
  return c ? c->strnequal(a, b, n) : 0;
}

}  // extern "C"
