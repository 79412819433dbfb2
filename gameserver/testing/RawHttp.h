// Plain HTTP/1.1 over loopback sockets, for tests and benchmarks that need what a web library
// hides: a chosen source address (any of 127.0.0.0/8), a request sent a byte at a time, headers
// of one's own, a connection kept open without a word.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rawhttp {
// A blocking connection to 127.0.0.1:port from the address `from`, with TCP_NODELAY; -1 when it
// could not be made.
int Connect(int port, const std::string& from = "127.0.0.1", bool nonBlocking = false);
bool SendAll(int fd, std::string_view bytes);
// A whole post request (Content-Length, form type) with extra header lines ("Name: value\r\n").
std::string Post(const std::string& path, std::string_view body, const std::string& extraHeaders = {});

struct Reply {
  int m_Status = 0;
  std::string m_Body;
  bool m_Close = false;  // the server closes the connection after it
};
// Reads one answer within timeoutMs from what `buffer` holds and the socket gives; none on a
// time-out, a closed connection or an answer that is not whole. What follows stays in buffer.
std::optional<Reply> Read(int fd, int timeoutMs, std::string& buffer);
// Parses one whole answer at the start of buffer (and removes it); none while it is not whole.
std::optional<Reply> Take(std::string& buffer);
// Whether the server closed the connection within timeoutMs (what it sent first is dropped).
bool ClosedWithin(int fd, int timeoutMs);
}  // namespace rawhttp
