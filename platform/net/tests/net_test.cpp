// Web requests: form encoding, the in-process transport, and libcurl against a local HTTP server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/net/CurlTransport.h"
#include "platform/net/InProcessTransport.h"
#include "platform/net/WebRequests.h"
#include "platform/scene/Engine.h"

using namespace plat;

// Checks the form encoding alone, then the life of a request on the in-process transport and the
// engine service, then the libcurl transport over loopback sockets. In-process answers arrive
// within one Poll or engine Step, while the libcurl cases loop in PollUntilDone because network
// progress takes an unknown number of polls. LocalServer answers on its own thread; tests declare
// it before the transport, so the transport is destroyed first.
TEST(PlatNetForm, EncodesAndDecodesTheReservedBytes) {
  const WebForm form = {{"u", "0"}, {"data", "a+b/c=="}, {"k", "x y&z"}, {"t", "\xc3\xa9"}};
  const std::string body = FormEncode(form);
  EXPECT_EQ(body, "u=0&data=a%2Bb%2Fc%3D%3D&k=x%20y%26z&t=%C3%A9");
  EXPECT_EQ(FormDecode(body), form);
  // "+" is a blank in a form; an empty pair is skipped; a key without "=" has an empty value.
  EXPECT_EQ(FormDecode("a=1+2&&b"), (WebForm{{"a", "1 2"}, {"b", ""}}));
  // In turn: no digits, one digit, a digit that is not hexadecimal, and a broken escape in the key
  // instead of the value.
  for (const char* broken : {"a=%", "a=%4", "a=%G1", "%zz=1"}) EXPECT_FALSE(FormDecode(broken)) << broken;
}

TEST(PlatNetInProcess, AnswersFailsOrKeepsCallsPending) {
  int answered = 0;
  InProcessTransport transport([&](const WebCall& call) -> std::optional<WebReply> {
    if (call.m_Url == "/hold") return std::nullopt;
    ++answered;
    if (call.m_Url == "/missing") return WebReply{404, "not here", {}};
    if (call.m_Url == "/down") return WebReply::Failure("connection reset");
    return WebReply::Ok("echo " + call.m_Body);
  });
  auto ok = transport.Post("/ok", {{"a", "1"}});
  auto missing = transport.Get("/missing");
  auto down = transport.Get("/down");
  auto hold = transport.Get("/hold");
  // Starting a call only queues it; the handler does not run until Poll.
  EXPECT_FALSE(ok->IsDone());
  transport.Poll();
  ASSERT_TRUE(ok->IsDone());
  EXPECT_EQ(ok->Error(), "");
  EXPECT_EQ(ok->Status(), 200);
  EXPECT_EQ(ok->Bytes(), "echo a=1");
  EXPECT_EQ(missing->Error(), "HTTP 404");
  EXPECT_EQ(missing->Bytes(), "not here");
  EXPECT_EQ(down->Error(), "connection reset");
  EXPECT_EQ(down->Status(), 0);
  EXPECT_FALSE(hold->IsDone());
  EXPECT_EQ(transport.Pending().size(), 1u);
  // AnswerOldest bypasses the handler, which would hold this URL back again.
  EXPECT_TRUE(transport.AnswerOldest(WebReply::Ok("late")));
  EXPECT_EQ(hold->Bytes(), "late");
  // A dropped request is forgotten.
  auto dropped = transport.Get("/hold");
  dropped.reset();
  // No Poll is needed here: Pending itself leaves out cancelled entries.
  EXPECT_TRUE(transport.Pending().empty());
  // The handler returns for "/hold" before counting, which leaves "/ok", "/missing" and "/down".
  EXPECT_EQ(answered, 3);
  // The log keeps the dropped call too: four calls before the first Poll and one after it.
  EXPECT_EQ(transport.Calls().size(), 5u);
}

TEST(PlatNetInProcess, RefusesAnAnswerOverTheCap) {
  // Eleven bytes against a cap of ten is the smallest answer that must be refused.
  InProcessTransport transport([](const WebCall&) { return WebReply::Ok(std::string(11, 'x')); });
  transport.SetMaxBodyBytes(10);
  auto r = transport.Get("/big");
  transport.Poll();
  EXPECT_EQ(r->Error(), "answer larger than 10 bytes");
  EXPECT_TRUE(r->Bytes().empty());
}

TEST(PlatNetService, PollsItsTransportOncePerFrame) {
  Engine engine;
  auto& service = engine.Service<WebRequests>();
  int polls = 0;
  // The service's per-frame callback looks up its transport at each call, so a replacement is
  // polled without registering again.
  service.SetTransport(std::make_unique<InProcessTransport>([&](const WebCall&) {
    ++polls;
    return WebReply::Ok("hi");
  }));
  auto r = service.Get("/x");
  EXPECT_FALSE(r->IsDone());
  engine.Step(0.016f);
  EXPECT_TRUE(r->IsDone());
  EXPECT_EQ(polls, 1);
}

namespace {
// A real HTTP server on a free loopback port, serving on its own thread.
class LocalServer {
 public:
  LocalServer() {
    m_Server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      // Echoing the decoded field and the content type together lets one comparison check both the
      // encoding and the header.
      res.set_content(req.get_param_value("data") + "|" + req.get_header_value("Content-Type"), "text/plain");
    });
    m_Server.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    m_Server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(100000, 'b'), "application/octet-stream");
    });
    m_Server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the answer back for about a second (500 times 2 ms), but gives up early once m_Stop
      // is set so that shutdown is not delayed.
      for (int i = 0; i < 500 && !m_Stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      res.set_content("late", "text/plain");
    });
    // Binding on the constructing thread sets m_Port before any test can call Url.
    m_Port = m_Server.bind_to_any_port("127.0.0.1");
    m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
  }
  ~LocalServer() {
    // The flag is set first to release a waiting "/slow" handler; the join can return only after
    // the listening loop has ended.
    m_Stop = true;
    m_Server.stop();
    m_Thread.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

 private:
  httplib::Server m_Server;
  int m_Port = 0;
  // Atomic because the test thread writes it while a server handler reads it.
  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
};

// Gives up after 10000 rounds, at least ten seconds of sleeping, without reporting it; the
// expectations that follow in the caller reveal an unfinished request.
void PollUntilDone(WebTransport& transport, const WebRequest& request) {
  for (int i = 0; i < 10000 && !request.IsDone(); ++i) {
    transport.Poll();
    if (!request.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
}  // namespace

TEST(PlatNetCurl, PostsFormsAndReportsStatusesAndFailures) {
  LocalServer server;
  CurlTransport transport;
  auto post = transport.Post(server.Url("/form"), {{"u", "1"}, {"data", "a+b/c=="}});
  auto failing = transport.Get(server.Url("/status/500"));
  auto unknown = transport.Get(server.Url("/nowhere"));
  // Start accepts this URL, and the protocol list makes the transfer fail with an error text and
  // no HTTP status.
  auto scheme = transport.Get("file:///etc/hostname");
  // Each Poll advances all four transfers, so the later waits may find their request already done.
  PollUntilDone(transport, *post);
  PollUntilDone(transport, *failing);
  PollUntilDone(transport, *unknown);
  PollUntilDone(transport, *scheme);
  EXPECT_EQ(post->Error(), "");
  EXPECT_EQ(post->Status(), 200);
  EXPECT_EQ(post->Bytes(), "a+b/c==|application/x-www-form-urlencoded");
  EXPECT_FLOAT_EQ(post->Progress(), 1.0f);
  EXPECT_EQ(failing->Error(), "HTTP 500");
  EXPECT_EQ(failing->Bytes(), "broken");
  EXPECT_EQ(unknown->Error(), "HTTP 404");
  EXPECT_FALSE(scheme->Error().empty());
  EXPECT_EQ(scheme->Status(), 0);
  EXPECT_EQ(transport.InFlight(), 0u);
}

TEST(PlatNetCurl, CapsTheBodyAndAbandonsDroppedRequests) {
  LocalServer server;
  CurlTransport transport;
  transport.SetMaxBodyBytes(1000);
  auto big = transport.Get(server.Url("/big"));
  PollUntilDone(transport, *big);
  EXPECT_EQ(big->Error(), "answer larger than 1000 bytes");
  // Append refuses a whole chunk that would cross the cap, so what was stored earlier stays within
  // it.
  EXPECT_LE(big->Bytes().size(), 1000u);

  auto slow = transport.Get(server.Url("/slow"));
  // The server delays "/slow", so one Poll leaves the transfer running.
  transport.Poll();
  EXPECT_EQ(transport.InFlight(), 1u);
  // Dropping the handle only sets the cancelled flag; the transfer leaves the list in the next
  // Poll.
  slow.reset();
  transport.Poll();
  EXPECT_EQ(transport.InFlight(), 0u);
}

TEST(PlatNetCurl, ReportsARefusedConnection) {
  // A port bound but never listened on refuses connections.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing leaves the port at 0, which asks the system for a free one; getsockname below reads
  // back its choice.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  CurlTransport transport;
  auto r = transport.Get("http://127.0.0.1:" + std::to_string(port) + "/");
  PollUntilDone(transport, *r);
  EXPECT_TRUE(r->IsDone());
  EXPECT_FALSE(r->Error().empty());
  EXPECT_EQ(r->Status(), 0);
  // The socket stays open until here, so the port remains reserved while the request is tried.
  close(fd);
}
