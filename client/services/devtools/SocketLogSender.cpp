// The developer log sender over TCP and the developer log files.
#include "client/services/devtools/SocketLogSender.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/utils/Utils.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace {
// Sends developer texts over a TCP connection opened for each call, and writes the replay texts to
// a file. Both Send forms end in SendParts, which reads host and port from the settings, connects,
// writes each part as ASCII followed by the end mark, and closes the socket. The replay texts come
// from one process-wide callback that SetReplaySource has to install first; until then they are
// empty. Everything runs on the calling thread, which waits for the connection and the writes.
constexpr int kConnectTimeoutMs = 2000;

// A function-local static is constructed on first use, so the source can be set during start-up
// whatever the order of static initialisation. The reference lets SetReplaySource replace it.
std::function<SocketLogSender::ReplayTexts()>& ReplaySource() {
  static std::function<SocketLogSender::ReplayTexts()> source;
  return source;
}

// Calling an empty std::function throws, so a source that is unset or was cleared with nullptr
// yields two empty texts instead.
SocketLogSender::ReplayTexts CurrentReplay() {
  return ReplaySource() ? ReplaySource()() : SocketLogSender::ReplayTexts{};
}

// A connected socket, or -1 (a warning says why). Connecting gives up after two seconds.
int Connect(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    plat::Log::Warning("Developer log receiver \"" + host + "\" not found");
    return -1;
  }
  int fd = -1;
  // Addresses are tried in turn until one connects. Each gets its own wait, so a host with two
  // silent addresses can take about 4 seconds (2 x 2000 ms).
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    // Non-blocking, so that connect returns at once with EINPROGRESS and poll can limit the wait.
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      // A socket also becomes writable when its connection attempt fails, so SO_ERROR has to be
      // read to learn the outcome. A poll result of 0 means the time ran out.
      ok = ::poll(&p, 1, kConnectTimeoutMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
           error == 0;
    }
    if (!ok) {
      ::close(fd);
      // Back to -1 so the loop goes on to the next address, and so the check after it sees that
      // none connected.
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    plat::Log::Warning("Developer log receiver \"" + host + "\" does not answer");
    return -1;
  }
  // Blocking writes from here on.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// One send may take only part of the bytes, so the rest is sent again until nothing is left.
// MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end the
// process.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SendParts(std::initializer_list<std::string_view> parts) {
  PlayerPrefsManager& settings = PlayerPrefsManager::Instance();
  const std::string host = settings.GetString(SocketLogSender::HOST_KEY);
  if (host.empty()) return false;
  const int port = settings.HasKey(SocketLogSender::PORT_KEY) ? settings.GetInt(SocketLogSender::PORT_KEY)
                                                              : SocketLogSender::kDefaultPort;
  if (port <= 0 || port > 65535) {
    plat::Log::Warning("Developer log port " + std::to_string(port) + " is not a port");
    return false;
  }
  const int fd = Connect(host, port);
  if (fd < 0) return false;
  bool ok = true;
  // After one failed part the && skips the others. The string from ToAscii is a temporary that
  // lives to the end of this statement, long enough for the view WriteAll takes of it.
  for (std::string_view part : parts) ok = ok && WriteAll(fd, SocketLogSender::ToAscii(part));
  ok = ok && WriteAll(fd, "\r\n$$$");
  ::close(fd);
  if (!ok) plat::Log::Warning("Developer log receiver \"" + host + "\" closed the connection");
  return ok;
}
}  // namespace

void SocketLogSender::SetReplaySource(std::function<ReplayTexts()> source) { ReplaySource() = std::move(source); }

std::string SocketLogSender::ToAscii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass the test below as
    // ASCII; the cast prevents that.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // One "?" per character: skip the continuation bytes of a UTF-8 sequence.
    out.push_back('?');
    while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

bool SocketLogSender::Send(std::string_view content) { return SendParts({content}); }

bool SocketLogSender::Send() {
  // The local copy owns the strings that SendParts only views.
  const ReplayTexts texts = CurrentReplay();
  return SendParts({texts.m_Replay, texts.m_Hash});
}

std::filesystem::path SocketLogSender::WriteFile() {
  const ReplayTexts texts = CurrentReplay();
  const std::filesystem::path file =
      Utils::UserDataFolder() / ("log_" + std::to_string(plat::Clock().LocalTicks()) + ".txt");
  // A folder error is not reported here; it shows when the file cannot be written and the empty
  // path is returned.
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (!plat::WriteNewTextFile(file, texts.m_Replay + "\n" + texts.m_Hash + "\n")) return {};
  return file;
}
