/*
 * Loads the sample site's module from the first of the program's file places that holds it, looks
 * up its start, origin and stop functions, starts the site and keeps its origin text. The
 * destructor stops the site with the stop function kept here; the library handle is never closed.
 */
#include "app/demo_site.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "app/program_files.h"
#include "demo/site_module.h"

#ifndef BRENVIK_DEMO_MODULE_DIR
#error "BRENVIK_DEMO_MODULE_DIR (the module's folder under the prefix) is set by the build"
#endif

namespace brenvik {
namespace {

template <typename F>
F Function(void* library, const char* name) {
  // Yields null when the module lacks the symbol; Start checks all three results.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(dlsym(library, name)));
}

}  // namespace

DemoSite::~DemoSite() {
  // site_ is only set after stop_ was found, so stop_ is never null here.
  if (site_ != nullptr) stop_(site_);
}

bool DemoSite::Start(std::string& error) {
  void* library = nullptr;
  std::string tried;
  for (const std::filesystem::path& place : ProgramFilePlaces(
           demo::module::kFileName, std::filesystem::path(BRENVIK_DEMO_MODULE_DIR) / demo::module::kFileName)) {
    std::error_code missing;
    // The first place that exists is the only one opened, even when opening it fails; missing
    // places are listed for the error.
    if (!std::filesystem::is_regular_file(place, missing)) {
      tried += (tried.empty() ? "" : ", ") + place.string();
      continue;
    }
    library = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      error = "the sample site's module could not be opened: " + std::string(why != nullptr ? why : place.string());
      return false;
    }
    break;
  }
  if (library == nullptr) {
    error = "the sample site's module " + std::string(demo::module::kFileName) + " is missing (looked in " + tried + ")";
    return false;
  }
  const auto start = Function<demo::module::StartFunction>(library, demo::module::kStart);
  const auto origin = Function<demo::module::OriginFunction>(library, demo::module::kOrigin);
  stop_ = Function<demo::module::StopFunction>(library, demo::module::kStop);
  if (start == nullptr || origin == nullptr || stop_ == nullptr) {
    error = "the sample site's module lacks its functions";
    return false;
  }
  site_ = start();
  if (site_ == nullptr) {
    error = "the sample site could not start on 127.0.0.1";
    return false;
  }
  // The first call, with no buffer, gives the origin's length; the second has room for that plus
  // the terminating byte std::string keeps after its characters, e.g. 21 characters and a buffer
  // size of 22.
  origin_.resize(origin(site_, nullptr, 0));
  origin(site_, origin_.data(), origin_.size() + 1);
  return true;
}

}  // namespace brenvik
