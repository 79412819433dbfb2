// The developer log sender against a receiver on a loopback port, and the developer log files.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "client/services/devtools/SocketLogSender.h"
#include "client/services/testing/ServicesTestKit.h"
#include "platform/core/Clock.h"

namespace {
// Accepts one connection on a free loopback port and reads it to the end.
class Receiver {
 public:
  // Runs the sender against real loopback sockets. A Receiver binds to port 0, reads back the free
  // port the system chose, and lets a thread accept one connection and collect its bytes until the
  // sender closes. Tests put that port into the settings, call Send and then Take, whose join
  // makes the collected text complete and safe to read from the test's thread. The fixture
  // supplies fixed replay texts and takes them away again afterwards.
  Receiver() {
    m_Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    EXPECT_EQ(::bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(m_Fd, 1), 0);
    socklen_t length = sizeof a;
    ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &length);
    m_Port = ntohs(a.sin_port);
    m_Thread = std::thread([this] {
      const int c = ::accept(m_Fd, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      ssize_t n;
      while ((n = ::read(c, buf, sizeof buf)) > 0) m_Received.append(buf, static_cast<std::size_t>(n));
      ::close(c);
    });
  }
  // Shutting the listening socket down wakes a thread still waiting in accept, so the join ends
  // even when nobody connected. After Take the thread is no longer joinable and the join is
  // skipped. The descriptor is closed last, when the thread can no longer use it.
  ~Receiver() {
    ::shutdown(m_Fd, SHUT_RDWR);
    if (m_Thread.joinable()) m_Thread.join();
    ::close(m_Fd);
  }
  // May be called once per receiver, since joining a thread a second time throws. It also waits
  // until the sender has closed its end.
  std::string Take() {
    m_Thread.join();
    return m_Received;
  }
  int Port() const { return m_Port; }

 private:
  int m_Fd = -1;
  int m_Port = 0;
  std::thread m_Thread;
  std::string m_Received;
};

class ServicesDevLog : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    SocketLogSender::SetReplaySource([] { return SocketLogSender::ReplayTexts{"1 3 0 5 7\n## 2 1 3", "hash"}; });
  }
  void TearDown() override {
    SocketLogSender::SetReplaySource(nullptr);
    // The file test installs a clock that is a local of its body and is gone by now, so the global
    // pointer is reset before the base class tears down.
    plat::SetClock(nullptr);
    ServicesTest::TearDown();
  }
};
}  // namespace

TEST_F(ServicesDevLog, SendsAsciiAndTheEndMarkToTheReceiver) {
  {
    Receiver receiver;
    m_Settings.SetString(SocketLogSender::HOST_KEY, "127.0.0.1");
    m_Settings.SetInt(SocketLogSender::PORT_KEY, receiver.Port());
    // The accented letter is the two bytes C3 A9 and must come out as a single "?", not two.
    EXPECT_TRUE(SocketLogSender::Send("h\xC3\xA9llo"));
    EXPECT_EQ(receiver.Take(), "h?llo\r\n$$$");
  }
  {
    Receiver receiver;
    // Each receiver has a port of its own, so the setting is renewed; the host stays from the
    // block above.
    m_Settings.SetInt(SocketLogSender::PORT_KEY, receiver.Port());
    EXPECT_TRUE(SocketLogSender::Send());
    // Replay and hash follow each other with no separator, hence "3hash"; the end mark comes once,
    // after both.
    EXPECT_EQ(receiver.Take(), "1 3 0 5 7\n## 2 1 3hash\r\n$$$");
  }
}

TEST_F(ServicesDevLog, NothingIsSentWithoutAHostOrAReceiver) {
  EXPECT_FALSE(SocketLogSender::Send("x"));  // off by default: no host set
  m_Settings.SetString(SocketLogSender::HOST_KEY, "127.0.0.1");
  // Above 65535, so the send is turned down before any connection is tried.
  m_Settings.SetInt(SocketLogSender::PORT_KEY, 70000);
  EXPECT_FALSE(SocketLogSender::Send("x"));
  // A port held by a socket that does not listen: the connection is refused.
  const int held = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t length = sizeof a;
  ::getsockname(held, reinterpret_cast<sockaddr*>(&a), &length);
  m_Settings.SetInt(SocketLogSender::PORT_KEY, ntohs(a.sin_port));
  EXPECT_FALSE(SocketLogSender::Send("x"));
  ::close(held);
  // The bad port and the refused connection each log a warning; the empty host returns false
  // without one.
  EXPECT_GE(m_Log.Count(plat::LogLevel::Warning), 2);
}

TEST_F(ServicesDevLog, WriteFileMakesANewFileInTheUserDataFolderAndNeverOverwrites) {
  plat::ManualClock clock(637'000'000'000'000'000LL);
  plat::SetClock(&clock);
  const std::filesystem::path file = SocketLogSender::WriteFile();
  EXPECT_EQ(file, m_Folder / "log_637000000000000000.txt");
  EXPECT_EQ(ReadFile(file), "1 3 0 5 7\n## 2 1 3\nhash\n");
  // The clock has not moved, so the second call builds the same name and gets an empty path back.
  // Once the clock advances, the name is new and writing works again.
  EXPECT_TRUE(SocketLogSender::WriteFile().empty());  // same tick: the name exists
  clock.Advance(1);
  EXPECT_FALSE(SocketLogSender::WriteFile().empty());
}
