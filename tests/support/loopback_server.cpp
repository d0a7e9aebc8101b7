/*
 * Runs the loopback HTTP test server and provides the free helpers that write answers. A single
 * thread in Serve accepts one connection at a time, reads its request head, records it under
 * mutex_, hands head and socket to the handler, then shuts the socket down and closes it. On
 * POSIX, a byte written to a pipe wakes the blocking poll so the destructor can stop the thread.
 * On Windows, the loop instead checks stopping_ every 100 ms.
 */
#include "tests/support/loopback_server.h"

#include "tests/support/ports.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "tests/support/sockets.h"

namespace brenvik::testing {
namespace {

// The request head: everything up to the blank line, or what came within a few seconds.
std::string ReadRequestHead(int fd) {
  std::string head;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Stops at the blank line, at 1 MiB (1u << 20 bytes), after 5 seconds, or when the peer closes
  // or errs. What arrived so far is returned even without a blank line.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < (1u << 20)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{static_cast<decltype(pollfd::fd)>(fd), POLLIN, 0};
    if (PollSockets(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const int n = ReceiveSome(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return head;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Any status not listed still gets a reason word, so the status line stays well formed.
    default: return "Status";
  }
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = ListenOnLoopback(&port_);
#ifndef _WIN32
  // A constructor that throws gets no destructor call, so the listening socket is closed here. The
  // thread has not started yet.
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    CloseSocket(listenFd_);
    throw std::runtime_error("pipe failed");
  }
#endif
  thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
  // Set before the wake byte, so the Windows loop, which has no pipe, also sees it on its next
  // turn.
  stopping_ = true;
#ifndef _WIN32
  const char stop = 's';
  (void)!::write(wakeFds_[1], &stop, 1);
#endif
  // Joined before the listening socket is closed, so Serve never polls a closed descriptor.
  thread_.join();
  CloseSocket(listenFd_);
#ifndef _WIN32
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
#endif
}

std::string LoopbackServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackServer::Serve() {
  for (;;) {
#ifdef _WIN32
    // No pipe to wake the poll on Winsock: it looks at the stop flag ten times a second.
    pollfd p[1] = {{static_cast<SOCKET>(listenFd_), POLLIN, 0}};
    if (PollSockets(p, 1, 100) < 0) return;
    if (stopping_) return;
    if ((p[0].revents & POLLIN) == 0) continue;
    const SOCKET accepted = ::accept(static_cast<SOCKET>(listenFd_), nullptr, nullptr);
    const int fd = accepted == INVALID_SOCKET ? -1 : static_cast<int>(accepted);
#else
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake pipe ends the loop, even with a connection waiting.
    if (p[1].revents != 0) return;
    if ((p[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
#endif
    if (fd < 0) continue;
    // Counted before the head is read, so a connection that sends nothing still counts.
    ++connections_;
    const std::string head = ReadRequestHead(fd);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(head);
    }
    // With no handler, the connection is closed without an answer.
    if (handler_) handler_(head, fd);
    ::shutdown(fd, kShutBoth);
    CloseSocket(fd);
  }
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // Each send is capped at 1 MiB so the size fits the int parameter. EINTR is retried, while 0
    // or another error means the peer has gone.
    const int n = SendSome(fd, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string HttpAnswer(int status, const Headers& headers, std::string_view body) {
  std::string answer = "HTTP/1.0 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  for (const auto& [name, value] : headers) answer += name + ": " + value + "\r\n";
  answer += "\r\n";
  answer.append(body);
  return answer;
}

bool SendAnswer(int fd, int status, const Headers& headers, std::string_view body) {
  return SendAll(fd, HttpAnswer(status, headers, body));
}

bool WaitForPeerClose(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[512];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{static_cast<decltype(pollfd::fd)>(fd), POLLIN, 0};
    const int ready = PollSockets(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const int n = ReceiveSome(fd, buffer, sizeof buffer);
    // A receive of 0 (an orderly close) or an error both count as closed. Received bytes are
    // dropped and waiting goes on.
    if (n <= 0) return true;
  }
}

}  // namespace brenvik::testing
