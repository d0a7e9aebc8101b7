// The sample site as a module that a program opens only when --demo asks for it: three C
// functions around SampleSite, named here for the module and for the program that opens it.
// On Linux the window uses it, so that cpp-httplib and the OpenSSL it brings are not loaded
// at every start for a site that is seldom run.
#pragma once

#include <cstddef>

namespace brenvik::demo::module {

// The module's file name, beside the program in the build tree.
inline constexpr const char* kFileName = "brenvik-demo-site.so";

// Starts a site on a free loopback port: the site, or null when it could not start.
inline constexpr const char* kStart = "brenvik_demo_site_start";
using StartFunction = void* (*)();
// Writes the site's origin ("http://127.0.0.1:<port>") and a terminating zero into `out` if
// it fits in `size` bytes; gives the origin's length either way.
inline constexpr const char* kOrigin = "brenvik_demo_site_origin";
using OriginFunction = std::size_t (*)(const void* site, char* out, std::size_t size);
// Stops the site and frees it.
inline constexpr const char* kStop = "brenvik_demo_site_stop";
using StopFunction = void (*)(void* site);

}  // namespace brenvik::demo::module
