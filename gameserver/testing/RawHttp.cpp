// Loopback HTTP by hand.
#include "gameserver/testing/RawHttp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <strings.h>

namespace rawhttp {
// Speaks HTTP/1.1 over bare loopback sockets; the caller owns and closes each descriptor. Connect
// opens one, SendAll writes text such as Post builds, and Read gathers bytes until Take can cut
// one whole answer off the front of the buffer. The caller keeps that buffer between reads on a
// connection, since part of the next answer may already be in it.
int Connect(int port, const std::string& from, bool nonBlocking) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in source{};
  source.sin_family = AF_INET;
  // The source port stays 0, so the system picks one and only the address is chosen.
  if (inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 || bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (nonBlocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // In non-blocking mode EINPROGRESS counts as success, so the caller may get the socket before
  // the connection is made.
  if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 && !(nonBlocking && errno == EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the process.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string Post(const std::string& path, std::string_view body, const std::string& extraHeaders) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + std::string(body);
}

std::optional<Reply> Take(std::string& buffer) {
  const std::size_t end = buffer.find("\r\n\r\n");
  if (end == std::string::npos || buffer.rfind("HTTP/1.", 0) != 0) return std::nullopt;
  Reply reply;
  // "HTTP/1.1 " is nine characters, so "HTTP/1.1 200 OK" gives 200.
  reply.m_Status = std::atoi(buffer.c_str() + 9);
  std::size_t length = 0;
  // Starts past the status line. The last header ends where the blank line begins, so line becomes
  // end + 2 and the loop stops.
  for (std::size_t line = buffer.find("\r\n") + 2; line < end;) {
    const std::size_t next = buffer.find("\r\n", line);
    const std::string header = buffer.substr(line, next - line);
    if (strncasecmp(header.c_str(), "Content-Length:", 15) == 0) length = std::strtoull(header.c_str() + 15, nullptr, 10);
    if (strncasecmp(header.c_str(), "Connection:", 11) == 0 && header.find("close") != std::string::npos) reply.m_Close = true;
    line = next + 2;
  }
  // Nothing is removed yet, so the caller can add bytes and try again. With end 40 and length 5
  // the buffer must hold 49 bytes.
  if (buffer.size() < end + 4 + length) return std::nullopt;
  reply.m_Body = buffer.substr(end + 4, length);
  buffer.erase(0, end + 4 + length);
  return reply;
}

std::optional<Reply> Read(int fd, int timeoutMs, std::string& buffer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (auto reply = Take(buffer)) return reply;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, and the check of the time left ends the
    // loop.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[16384];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

bool ClosedWithin(int fd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    // Clamped at 0 because a negative time-out makes poll wait without limit; with timeoutMs 0 it
    // still looks once.
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) > 0) {
      char chunk[4096];
      if (recv(fd, chunk, sizeof chunk, 0) <= 0) return true;
    } else if (left <= 0) {
      return false;
    }
  }
}
}  // namespace rawhttp
