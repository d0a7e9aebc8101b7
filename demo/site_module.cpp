// The module's three functions (see site_module.h). Only they are exported; the rest of the
// module, the sample site and the libraries it links, stays hidden inside it.
#include "demo/site_module.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "demo/sample_site.h"

#define BRENVIK_DEMO_EXPORT __attribute__((visibility("default")))

extern "C" {

BRENVIK_DEMO_EXPORT void* brenvik_demo_site_start() {
  try {
    auto site = std::make_unique<brenvik::demo::SampleSite>();
    if (!site->Start()) return nullptr;
    return site.release();
  } catch (const std::exception&) {
    return nullptr;  // no exception crosses into the program
  }
}

BRENVIK_DEMO_EXPORT std::size_t brenvik_demo_site_origin(const void* site, char* out, std::size_t size) {
  const std::string origin = static_cast<const brenvik::demo::SampleSite*>(site)->Origin();
  if (out != nullptr && origin.size() < size) std::memcpy(out, origin.c_str(), origin.size() + 1);
  return origin.size();
}

BRENVIK_DEMO_EXPORT void brenvik_demo_site_stop(void* site) { delete static_cast<brenvik::demo::SampleSite*>(site); }

}  // extern "C"

// The module's functions have the types the program calls them with.
static_assert(std::is_same_v<decltype(&brenvik_demo_site_start), brenvik::demo::module::StartFunction>);
static_assert(std::is_same_v<decltype(&brenvik_demo_site_origin), brenvik::demo::module::OriginFunction>);
static_assert(std::is_same_v<decltype(&brenvik_demo_site_stop), brenvik::demo::module::StopFunction>);
