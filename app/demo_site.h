// The sample site of --demo for the window, opened from its module (demo/site_module.h):
// beside the program in the build tree, in <prefix>/<libdir>/brenvik/modules installed.
//
// Thread: the GUI thread (main), before the window is made and after it is gone.
#pragma once

#include <string>

namespace brenvik {

class DemoSite {
 public:
  DemoSite() = default;
  // Stops the site; the module stays loaded to the end of the process.
  ~DemoSite();
  DemoSite(const DemoSite&) = delete;
  DemoSite& operator=(const DemoSite&) = delete;

  // Opens the module and starts the site on a free loopback port. False when either fails,
  // with `error` saying why.
  bool Start(std::string& error);
  // "http://127.0.0.1:<port>" once started.
  [[nodiscard]] const std::string& Origin() const { return origin_; }

 private:
  void* site_ = nullptr;
  void (*stop_)(void*) = nullptr;
  std::string origin_;
};

}  // namespace brenvik
