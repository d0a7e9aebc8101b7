#include "tests/support/ports.h"

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/support/sockets.h"

namespace brenvik::testing {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

}  // namespace

int NewTcpSocket() {
#ifdef _WIN32
  // Winsock needs WSAStartup before the first socket, and once per process is enough.
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
  const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, 0);
  return fd == INVALID_SOCKET ? -1 : static_cast<int>(fd);
#else
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
}

void CloseSocket(int fd) {
#ifdef _WIN32
  ::closesocket(static_cast<SOCKET>(fd));
#else
  ::close(fd);
#endif
}

int ReceiveSome(int fd, char* buffer, int size) { return static_cast<int>(::recv(fd, buffer, size, 0)); }

int SendSome(int fd, const char* data, int size) { return static_cast<int>(::send(fd, data, size, kSendFlags)); }

int ListenOnLoopback(int* port, int backlog) {
  const int fd = NewTcpSocket();
  if (fd < 0) throw std::runtime_error("socket failed");
#ifndef _WIN32
  const int one = 1;  // (on Windows it would let another program take the port over)
  SetSocketOption(fd, SOL_SOCKET, SO_REUSEADDR, one);
#endif
  // Port 0 lets the system pick, and getsockname then reads back the port it chose.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  // Any failed step closes the socket before throwing, so no descriptor leaks.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(fd, backlog) != 0) {
    CloseSocket(fd);
    throw std::runtime_error("listening on 127.0.0.1 failed");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// Listens and closes at once, so nothing listens on the returned port when this returns.
int UnusedLoopbackPort() {
  int port = 0;
  CloseSocket(ListenOnLoopback(&port));
  return port;
}

bool AcceptsConnections(int port) {
  const int fd = NewTcpSocket();
  if (fd < 0) return false;
  const sockaddr_in address = Loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  CloseSocket(fd);
  return ok;
}

// Tries to connect before checking the deadline, so even a zero limit makes one attempt. Retries
// come every 10 ms.
bool WaitUntilListening(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (AcceptsConnections(port)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace brenvik::testing
