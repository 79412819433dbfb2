// The game server over real HTTP on a free loopback port: both gateways, a dropped connection,
// a delayed answer, the control requests only with test hooks on, and the bound on the bodies of
// all posts arriving at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "TestPosts.h"
#include "gameserver/HttpFront.h"
#include "gameserver/testing/RawHttp.h"
#include "platform/net/CurlTransport.h"

using nlohmann::json;

namespace {
struct Served {
  GameServer m_Server{":memory:", ServerConfig{}};
  HttpFront m_Front;
  explicit Served(bool hooks, HttpLimits limits = {}) : m_Front(m_Server, hooks, limits) {
    EXPECT_GT(m_Front.Bind(0), 0);
    m_Front.ServeInBackground();
  }
};

std::unique_ptr<plat::WebRequest> Wait(plat::CurlTransport& transport, std::unique_ptr<plat::WebRequest> r) {
  for (int i = 0; i < 20000 && !r->IsDone(); ++i) {
    transport.Poll();
    if (!r->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return r;
}

plat::WebForm Form(const std::string& body) { return *plat::FormDecode(body); }
}  // namespace

TEST(GameServerHttp, ServesBothGatewaysOnOnePort) {
  Served s(false);
  plat::CurlTransport transport;
  const auto version =
      Wait(transport, transport.Post(s.m_Front.AccountUrl(),
                                     Form(MakePost(0, "", {{1, "9999", {{"version", "0.0.17"}, {"deviceId", "d"}, {"socialId", nullptr}}}}))));
  ASSERT_EQ(version->Error(), "");
  GatewayAnswer answer;
  answer.m_Body = version->Bytes();
  const json d = ReadAnswer(answer)[0]["d"];
  EXPECT_EQ(d["server"], s.m_Front.LogicUrl());
  EXPECT_EQ(s.m_Front.LogicUrl(), "http://127.0.0.1:" + std::to_string(s.m_Front.Port()) + "/logic/gateway.php");

  const auto login = Wait(transport, transport.Post(d["server"], Form(MakePost(0, "", {{1, "11001", {{"deviceId", "d"}, {"deviceType", 2}}}}))));
  answer.m_Body = login->Bytes();
  EXPECT_EQ(ReadAnswer(answer)[0]["d"]["status"], "1");

  // A malformed post is an HTTP error with a reason; control requests do not exist.
  const auto bad = Wait(transport, transport.Post(s.m_Front.LogicUrl(), {{"u", "x"}}));
  EXPECT_EQ(bad->Error(), "HTTP 400");
  EXPECT_FALSE(bad->Bytes().empty());
  const auto control = Wait(transport, transport.Get("http://127.0.0.1:" + std::to_string(s.m_Front.Port()) + "/control/stats"));
  EXPECT_EQ(control->Error(), "HTTP 404");
}

TEST(GameServerHttp, DropsAndDelaysAnswersWhenTestsAskForIt) {
  Served s(true);
  plat::CurlTransport transport;
  const std::string base = "http://127.0.0.1:" + std::to_string(s.m_Front.Port());
  const auto rule = Wait(transport, transport.Post(base + "/control/fault", {}));  // an empty body is no rule
  EXPECT_EQ(rule->Error(), "HTTP 400");
  s.m_Server.AddFault(FaultRule{11001, FaultKind::LoseAnswer, 0, 1});
  s.m_Server.AddFault(FaultRule{11001, FaultKind::Delay, 200, 1});
  const auto post = Form(MakePost(0, "", {{1, "11001", {{"deviceId", "d"}, {"deviceType", 2}}}}));

  const auto lost = Wait(transport, transport.Post(s.m_Front.LogicUrl(), post));
  EXPECT_TRUE(lost->IsDone());
  EXPECT_FALSE(lost->Error().empty());
  EXPECT_EQ(s.m_Server.ActedCount(11001), 1);

  const auto start = std::chrono::steady_clock::now();
  const auto late = Wait(transport, transport.Post(s.m_Front.LogicUrl(), post));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(late->Error(), "");
  EXPECT_EQ(s.m_Server.ActedCount(11001), 1);  // the resend was answered from the cache

  const auto stats = Wait(transport, transport.Get(base + "/control/stats"));
  EXPECT_EQ(json::parse(stats->Bytes())["acted"]["11001"], 1);
}

TEST(GameServerHttp, BodiesArrivingTogetherAreBoundedInAll) {
  HttpLimits limits;
  limits.m_MaxBufferedBytes = 64u << 10;
  Served s(false, limits);
  // One post holds 50 KB while it waits for the rest of its body; another of 60 KB finds no room.
  const std::string body(60u << 10, 'x');
  const std::string first = rawhttp::Post(HttpFront::kLogicPath, body);
  const int a = rawhttp::Connect(s.m_Front.Port());
  ASSERT_TRUE(rawhttp::SendAll(a, std::string_view(first).substr(0, first.size() - (10u << 10))));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int b = rawhttp::Connect(s.m_Front.Port());
  ASSERT_TRUE(rawhttp::SendAll(b, rawhttp::Post(HttpFront::kLogicPath, body)));
  std::string buffer;
  const auto refused = rawhttp::Read(b, 2000, buffer);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->m_Status, 503);
  // The first one, whole at last, is read (and refused as no form of the protocol).
  ASSERT_TRUE(rawhttp::SendAll(a, std::string_view(first).substr(first.size() - (10u << 10))));
  buffer.clear();
  const auto read = rawhttp::Read(a, 2000, buffer);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->m_Status, 400);
  close(a);
  close(b);
  // Its room is free again.
  const int c = rawhttp::Connect(s.m_Front.Port());
  ASSERT_TRUE(rawhttp::SendAll(c, rawhttp::Post(HttpFront::kLogicPath, body)));
  buffer.clear();
  const auto again = rawhttp::Read(c, 2000, buffer);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->m_Status, 400);
  close(c);
}
