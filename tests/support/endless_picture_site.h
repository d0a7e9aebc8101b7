// A hostile statistics site on 127.0.0.1 for tests of what one query may cost: its detail
// page (a found player's, from the demo) names an avatar and five hero icons on the site
// itself, and every picture it is asked for is a JPEG that never ends: a JPEG's first bytes,
// then zeros until the client hangs up. Every connection is answered on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenvik::testing {

class EndlessPictureSite {
 public:
  EndlessPictureSite();
  ~EndlessPictureSite();
  EndlessPictureSite(const EndlessPictureSite&) = delete;
  EndlessPictureSite& operator=(const EndlessPictureSite&) = delete;

  // "http://127.0.0.1:<port>".
  std::string Origin() const;
  // Picture requests answered so far, and the bytes sent for them.
  int PictureRequests() const { return pictureRequests_.load(); }
  std::uint64_t PictureBytesSent() const { return pictureBytes_.load(); }

 private:
  void Serve();
  void Answer(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::string page_;
  std::atomic<bool> stop_{false};
  std::atomic<int> pictureRequests_{0};
  std::atomic<std::uint64_t> pictureBytes_{0};
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace brenvik::testing
