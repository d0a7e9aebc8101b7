// The few socket calls the test servers make, on POSIX sockets and on Winsock alike. A socket
// is an int on both (Winsock's handles are small numbers).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace brenvik::testing {

#ifdef _WIN32
inline constexpr int kSendFlags = 0;
inline constexpr int kShutBoth = SD_BOTH;
inline int PollSockets(pollfd* fds, unsigned long count, int timeoutMs) { return ::WSAPoll(fds, count, timeoutMs); }
#else
inline constexpr int kSendFlags = MSG_NOSIGNAL;  // a peer that has gone is an error, not SIGPIPE
inline constexpr int kShutBoth = SHUT_RDWR;
inline int PollSockets(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
#endif

// A TCP socket (close-on-exec where that exists), -1 when none can be made. Starts Winsock
// the first time.
int NewTcpSocket();
void CloseSocket(int fd);
// setsockopt with the value's own type.
template <typename T>
int SetSocketOption(int fd, int level, int name, const T& value) {
  return ::setsockopt(fd, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}
int ReceiveSome(int fd, char* buffer, int size);
int SendSome(int fd, const char* data, int size);

}  // namespace brenvik::testing
