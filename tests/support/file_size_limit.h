// A disk that fills up, for the tests of what is written when it does: while the object lives,
// the process's file size limit is `bytes` and SIGXFSZ is ignored, so a write past the limit
// fails (EFBIG) instead of ending the process; both are put back at its end. POSIX only.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace brenvik::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (active_) setrlimit(RLIMIT_FSIZE, &saved_);
    if (oldHandler_ != SIG_ERR) std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the limit is in force.
  [[nodiscard]] bool Active() const { return active_; }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_ERR;
  bool active_ = false;
};

}  // namespace brenvik::testing
