/*
 * Serves a fake statistics site on loopback. One acceptor thread hands each accepted connection to
 * a thread of its own, which answers a detail-page request with the fixed demo page and any other
 * request with an endless JPEG stream. All the threads share the atomic stop_ flag, and every wait
 * polls for at most 50 ms so that each loop sees the flag soon after it is set. The destructor
 * sets the flag, joins the acceptor, then joins every connection thread.
 */
#include "tests/support/endless_picture_site.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "demo/pages.h"
#include "tests/support/ports.h"

namespace brenvik::testing {
namespace {

// Sends all of `data` unless the peer goes or `stop` is set; false then.
bool SendUnlessStopped(int fd, const char* data, std::size_t size, const std::atomic<bool>& stop) {
  // MSG_DONTWAIT plus a 50 ms poll on EAGAIN keeps stop_ checked during a stalled send.
  // MSG_NOSIGNAL turns a client hang-up into an error instead of SIGPIPE. Any other error, or a
  // send of 0, gives false.
  while (size > 0) {
    if (stop) return false;
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 50);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

EndlessPictureSite::EndlessPictureSite() {
  listenFd_ = ListenOnLoopback(&port_, 64);
  page_ = demo::DetailPage("艾欧尼亚", "青石过客R2", Origin());
  acceptor_ = std::thread([this] { Serve(); });
}

EndlessPictureSite::~EndlessPictureSite() {
  stop_ = true;
  // The acceptor is the only thread that adds to connections_, so once it is joined the list can
  // be walked without the lock.
  acceptor_.join();
  for (std::thread& t : connections_) t.join();
  ::close(listenFd_);
}

std::string EndlessPictureSite::Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void EndlessPictureSite::Serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.emplace_back([this, fd] {
      Answer(fd);
      ::close(fd);
    });
  }
}

void EndlessPictureSite::Answer(int fd) {
  std::string head;
  // Reads until the blank line ends the request head. A close or an error before that leaves the
  // connection with no answer.
  while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[1024];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  // Any other request, whatever its path, is treated as a picture.
  if (head.find("/playerDetail.php") != std::string::npos) {
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(page_.size()) + "\r\n\r\n" + page_;
    SendUnlessStopped(fd, answer.data(), answer.size(), stop_);
    return;
  }
  // Counted before any byte is sent, so a client that hangs up at once still counts.
  ++pictureRequests_;
  const std::string start = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8\xFF\xE0";
  if (!SendUnlessStopped(fd, start.data(), start.size(), stop_)) return;
  const std::string zeros(64 * 1024, '\0');
  while (SendUnlessStopped(fd, zeros.data(), zeros.size(), stop_)) pictureBytes_ += zeros.size();
}

}  // namespace brenvik::testing
