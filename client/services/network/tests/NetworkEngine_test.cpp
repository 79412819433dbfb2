// The request engine: batching, serials, answers element by element, retries and time-outs,
// failure boxes, the heartbeat and its answer, and the plain request path.
#include <gtest/gtest.h>

#include "FakeGateway.h"
#include "client/services/data/GameTime.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/network/NetworkDefine.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "client/services/utils/Utils.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

using nlohmann::json;

namespace {
// A command that records what its handler saw.
class TestRequest : public VastelRequest {
 public:
  // The handler captures the log and the name, not the request, and reaches isData through the
  // reference it is given. The cast holds because this handler is only ever installed on a
  // TestRequest.
  TestRequest(int cmd, std::vector<std::string>* log, std::string name)
      : VastelRequest([log, name](VastelRequest& r) {
          // The log may be null; the handler then records nothing.
          if (log) log->push_back(name + (static_cast<TestRequest&>(r).isData ? "" : " (no data)"));
        }) {
    CmdId = cmd;
  }
  bool isData = true;
  json m_Data;
  bool ParseResponseData(const json& data) override {
    // Accepts whatever data arrives and keeps a copy, so even data that is not a map leads to the
    // handler.
    m_Data = data;
    isData = data.is_object();
    return true;
  }
};

// Runs the real engine against a scripted gateway, with a clock that moves only when a test says
// so. Hooks record what the engine would show or do: handled names, error boxes, restarts. A test
// queues requests with Send and steps time with Frame. A round trip takes at least two frames, one
// to post and one to take the answer.
class ServicesNetworkEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests change these static settings; TearDown puts the saved values back.
    m_Defaults = {NetworkDefine::sRequestIntervalTime, NetworkDefine::sCombineRequest};
    NetworkHooks::Clear();
    NetworkHooks::Identity = [this] { return m_Identity; };
    NetworkHooks::OpenErrorBox = [this](const std::string& title, const std::string& text, std::function<void()> ok) {
      // The box's OK handler is kept rather than run, so a test decides when the player presses
      // it.
      m_Boxes.push_back(title + ": " + text);
      m_BoxOk = std::move(ok);
    };
    NetworkHooks::Restart = [this] { ++m_Restarts; };
    // Drops an engine left from before, so that the new one begins with fresh serials and state.
    // Start comes last, when the clock, transport, address and settings store are in place.
    NetworkEngine::ReleaseInstance();
    NetworkEngine::SetClock([this] { return m_Now; });
    NetworkEngine::SetTransport(&m_Gateway.Transport());
    CombinedHttpConnect::ResetServerUrls();
    CombinedHttpConnect::SetLogicServerUrl("http://logic.test/gateway.php");
    PlayerPrefsManager::SetStore(&m_Settings);
    NetworkEngine::instance().Start();
  }
  void TearDown() override {
    // The engine goes first, while the hooks, clock and transport it uses still exist. These point
    // into the fixture and must not stay set after it is gone.
    NetworkEngine::ReleaseInstance();
    NetworkEngine::SetClock({});
    NetworkEngine::SetTransport(nullptr);
    NetworkHooks::Clear();
    CombinedHttpConnect::ResetServerUrls();
    PlayerPrefsManager::SetStore(nullptr);
    GameTime::ResetState();
    NetworkDefine::sRequestIntervalTime = m_Defaults.first;
    NetworkDefine::sCombineRequest = m_Defaults.second;
  }

  // One engine frame: the transport polls, then the engine updates.
  void Frame(double advance = 0) {
    m_Now += advance;
    // Polling before the update lets an answer be handled in the frame it arrives, while a post
    // made by the update waits for a later frame.
    m_Gateway.Transport().Poll();
    NetworkEngine::instance().Update();
  }
  // The request is shared with the queue, so a test can look at its serial or mark it done after
  // sending.
  std::shared_ptr<TestRequest> Send(int cmd, const std::string& name) {
    auto r = std::make_shared<TestRequest>(cmd, &m_Handled, name);
    NetworkRequests::AddGameRequest(r);
    return r;
  }
  NetworkPass& Logic() { return *NetworkEngine::instance().Pass(GameConstants::eLogicServer); }
  std::vector<GatewayPost> Posts() const { return m_Gateway.Posts(); }
  // Sets both sides at once: the identity the client posts with and the session id the gateway
  // decodes with. If they differed, scrambled posts would decode to null.
  void LogIn() {
    m_Identity = {305, "abc"};
    m_Gateway.m_SessionId = "abc";
  }

  FakeGateway m_Gateway;
  plat::MemorySettings m_Settings;
  NetworkIdentity m_Identity;
  // Starts past the first half second, so that a first batch can leave in the first frame.
  double m_Now = 1.0;
  std::vector<std::string> m_Handled;
  std::vector<std::string> m_Boxes;
  std::function<void()> m_BoxOk;
  int m_Restarts = 0;
  std::pair<float, bool> m_Defaults;
};
}  // namespace

TEST_F(ServicesNetworkEngine, TwoSendersInOneFrameMakeOneBatchAndLaterOnesTheNext) {
  Send(12003, "a");
  Send(12006, "b");
  Frame();
  ASSERT_EQ(Posts().size(), 1u);
  // Serials start at 1 and follow the order of sending.
  EXPECT_EQ(Posts()[0].Serials(), (std::vector<int>{1, 2}));
  EXPECT_EQ(Posts()[0].Commands(), (std::vector<std::string>{"12003", "12006"}));
  EXPECT_EQ(Logic().GetState(), NetworkPass::eState::WaitingCombinedResponse);
  // Sent while the batch is in flight: they wait and leave together.
  Send(14004, "c");
  // No answer is set yet, so the first batch stays in flight and c and d only queue up.
  Frame();
  Send(10004, "d");
  Frame();
  EXPECT_EQ(Posts().size(), 1u);
  m_Gateway.m_Answer = FakeGateway::AllOk;
  Frame();
  EXPECT_EQ(m_Handled, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Logic().GetState(), NetworkPass::eState::Idle);
  Frame();  // sync sends are due at once
  ASSERT_EQ(Posts().size(), 2u);
  EXPECT_EQ(Posts()[1].Serials(), (std::vector<int>{3, 4}));
  Frame();
  EXPECT_EQ(m_Handled.size(), 4u);
  // Answered requests leave the queue.
  EXPECT_TRUE(Logic().VastelRequests().empty());
}

TEST_F(ServicesNetworkEngine, TheFirstBatchWaitsForHalfASecondOfApplicationTime) {
  // At 0.2 s the batch is held; the next frame reaches 0.2 + 0.3 = 0.5 s and posts it, so the
  // limit itself is enough.
  m_Now = 0.2;
  Send(12002, "a");
  Frame();
  EXPECT_TRUE(Posts().empty());
  Frame(0.3);
  EXPECT_EQ(Posts().size(), 1u);
}

TEST_F(ServicesNetworkEngine, EnvelopeIsPlainBeforeLoginAndScrambledAfter) {
  Send(11001, "login");
  Frame();
  const auto plain = Posts()[0];
  ASSERT_EQ(plain.m_Form.size(), 3u);
  EXPECT_EQ(plain.m_Form[0].first, "u");
  EXPECT_EQ(plain.m_Form[1].first, "data");
  EXPECT_EQ(plain.m_Form[2].first, "k");
  EXPECT_EQ(plain.m_Form[0].second, "0");
  // Compared as text and not as parsed JSON, because the digest covers the exact bytes and a
  // changed key order would alter it.
  EXPECT_EQ(plain.m_Form[1].second, R"({"u":0,"t":1,"s":"","d":[{"o":1,"c":"11001","p":{}}]})");
  EXPECT_EQ(plain.m_Form[2].second, NetworkCodec::Digest(plain.m_Form[1].second, ""));
  EXPECT_EQ(plain.m_Url, "http://logic.test/gateway.php");
  m_Gateway.m_Answer = FakeGateway::AllOk;
  Frame();

  // Logs in only after the first answer was taken, so the two posts fall on either side of the
  // login.
  LogIn();
  Send(12002, "info");
  Frame();
  const auto scrambled = Posts()[1];
  EXPECT_EQ(scrambled.m_Form[0].second, "305");
  // Base64 text cannot begin with a brace, so this tells a scrambled body from a plain one.
  EXPECT_NE(scrambled.m_Form[1].second.front(), '{');
  EXPECT_EQ(scrambled.m_Form[2].second, NetworkCodec::Digest(scrambled.m_Form[1].second, "abc"));
  // The serial goes on to 2; logging in does not restart the count.
  EXPECT_EQ(scrambled.m_Envelope, json::parse(R"({"u":305,"t":1,"s":"abc","d":[{"o":2,"c":"12002","p":{}}]})"));
}

TEST_F(ServicesNetworkEngine, AnOmittedElementIsResentUnderItsSerial) {
  Send(12003, "a");
  Send(12006, "b");
  // Answers just the first serial of each post. That is 1 in the first batch and 2 in the second,
  // where the resent request stands alone.
  m_Gateway.m_Answer = [](const GatewayPost& post) {
    return FakeGateway::Answer(json::array({FakeGateway::Element(post.Serials()[0])}));
  };
  Frame();
  Frame();
  EXPECT_EQ(m_Handled, std::vector<std::string>{"a"});
  // A missing element is no failure: the pass goes idle and keeps b queued.
  EXPECT_EQ(Logic().GetState(), NetworkPass::eState::Idle);
  // The batch left at 1.0 s, so at 1.4 s the half second is not over; the next step reaches 1.5 s.
  Frame(0.4);
  EXPECT_EQ(Posts().size(), 1u);  // the batching window runs from the last send
  Frame(0.1);
  ASSERT_EQ(Posts().size(), 2u);
  EXPECT_EQ(Posts()[1].Serials(), std::vector<int>{2});
  Frame();
  EXPECT_EQ(m_Handled, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ServicesNetworkEngine, AnswerElementsFailOrPassOneByOne) {
  struct Case {
    const char* name;
    json elements;  // for serials 1, 2 and 3
    std::vector<std::string> handled;
    std::string box;  // empty: the batch passed
  };
  // Elements are judged one by one, so a good element runs its handler even when another fails the
  // batch. The box shows the first failing code, and a later stray serial does not replace it.
  const Case cases[] = {
      {"one failing element",
       json::array({FakeGateway::Element(1), FakeGateway::Element(2, 77773), FakeGateway::Element(3)}),
       {"a", "c"},
       "Network Error: Login on other devices!"},
      {"the first failing code is kept",
       json::array({FakeGateway::Element(1, 77771), FakeGateway::Element(2, 77772), FakeGateway::Element(3)}),
       {"c"},
       "Network Error: Server is under maintenance!"},
      {"a stray serial fails with its code",
       json::array({FakeGateway::Element(1), FakeGateway::Element(2), FakeGateway::Element(3), FakeGateway::Element(9, 5)}),
       {"a", "b", "c"},
       "Network Error: Response data error: 0, cmd:0, code:5"},
      {"a stray serial keeps an earlier code",
       json::array({FakeGateway::Element(1, 1009012), FakeGateway::Element(9, 0), FakeGateway::Element(2), FakeGateway::Element(3)}),
       {"b", "c"},
       "Network Error: This player is online!"},
      {"no result is code 1",
       json::array({FakeGateway::Element(1), json{{"o", 2}, {"d", json::object()}}, FakeGateway::Element(3)}),
       {"a", "c"},
       "Network Error: Response data error: 2, cmd:12006, code:1"},
      {"a result that is no number is code 1",
       json::array({FakeGateway::Element(1), FakeGateway::Element(2), json{{"o", 3}, {"r", "0"}}}),
       {"a", "b"},
       "Network Error: Response data error: 3, cmd:14004, code:1"},
      {"data that is no map still runs the handler",
       json::array({FakeGateway::Element(1, 0, json::array()), json{{"o", 2}, {"r", 0}}, FakeGateway::Element(3, 0, "x")}),
       {"a (no data)", "b (no data)", "c (no data)"},
       ""},
      {"a second element for an answered serial is ignored",
       json::array({FakeGateway::Element(1), FakeGateway::Element(1), FakeGateway::Element(2), FakeGateway::Element(3)}),
       {"a", "b", "c"},
       ""},
      {"an element that is no object fails the batch",
       json::array({FakeGateway::Element(1), 7, FakeGateway::Element(2), FakeGateway::Element(3)}),
       {"a", "b", "c"},
       "Network Error: Response data error: 0, cmd:0, code:0"},
  };
  for (const auto& c : cases) {
    // Each case needs a new engine, because its elements name serials 1 to 3 and the count has to
    // start again. The logs are cleared by hand since SetUp leaves them alone.
    TearDown();
    SetUp();
    m_Handled.clear();
    m_Boxes.clear();
    Send(12003, "a");
    Send(12006, "b");
    Send(14004, "c");
    // Holds the case by reference, which is fine because both frames run inside this pass of the
    // loop.
    m_Gateway.m_Answer = [&](const GatewayPost&) { return FakeGateway::Answer(c.elements); };
    Frame();
    Frame();
    EXPECT_EQ(m_Handled, c.handled) << c.name;
    if (c.box.empty()) {
      EXPECT_TRUE(m_Boxes.empty()) << c.name;
      EXPECT_EQ(Logic().GetState(), NetworkPass::eState::Idle) << c.name;
    } else {
      EXPECT_EQ(m_Boxes, std::vector<std::string>{c.box}) << c.name;
      EXPECT_EQ(Logic().GetState(), NetworkPass::eState::DataError) << c.name;
      // A failed batch drops its requests, including those that got no good answer, so nothing is
      // sent again.
      EXPECT_TRUE(Logic().VastelRequests().empty()) << c.name;
    }
  }
}

TEST_F(ServicesNetworkEngine, UnreadableAnswersFailTheBatchWithTheirCodes) {
  // One good answer for serial 1, which the first case puts behind leading breaks.
  const std::string stream = FakeGateway::Answer(json::array({FakeGateway::Element(1)})).m_Bytes;
  struct Case {
    const char* name;
    std::string bytes;
    std::string box;
  };
  // Code 301 stands for a stream that inflates to nothing, 401 for bytes that do not inflate
  // within the limits, and 0 for text that is no acceptable array. The last case inflates to
  // 16777217 bytes, one more than 16 MB.
  const Case cases[] = {
      {"leading breaks and blanks", "\r\n\n " + stream, ""},
      {"a stream of nothing", NetworkCodec::Deflate(""), "Network Error: Response data error: 0, cmd:0, code:301"},
      {"only breaks", "\r\n", "Network Error: Response data error: 0, cmd:0, code:401"},
      {"garbage", "<html>oops</html>", "Network Error: Response data error: 0, cmd:0, code:401"},
      {"not JSON", NetworkCodec::Deflate("{oops"), "Network Error: Response data error: 0, cmd:0, code:0"},
      {"not an array", NetworkCodec::Deflate(R"({"o":1,"r":0})"), "Network Error: Response data error: 0, cmd:0, code:0"},
      {"nested too deep", NetworkCodec::Deflate(std::string(200, '[') + std::string(200, ']')),
       "Network Error: Response data error: 0, cmd:0, code:0"},
      {"inflating past 16 MB", NetworkCodec::Deflate(std::string((16u << 20) + 1, ' ')),
       "Network Error: Response data error: 0, cmd:0, code:401"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    m_Handled.clear();
    m_Boxes.clear();
    Send(12002, "a");
    m_Gateway.m_Answer = [&](const GatewayPost&) { return plat::WebReply::Ok(c.bytes); };
    // Created before the frames so that it catches the lines logged while the answer is read.
    plat::LogCapture log;
    Frame();
    Frame();
    if (c.box.empty()) {
      EXPECT_EQ(m_Handled, std::vector<std::string>{"a"}) << c.name;
      EXPECT_TRUE(m_Boxes.empty()) << c.name;
    } else {
      EXPECT_TRUE(m_Handled.empty()) << c.name;
      EXPECT_EQ(m_Boxes, std::vector<std::string>{c.box}) << c.name;
      // Error lines (which are reported) never carry the answer's bytes.
      for (const auto& e : log.Entries()) {
        if (e.m_Level == plat::LogLevel::Error) {
          EXPECT_EQ(e.m_Text.find("oops"), std::string::npos) << c.name;
        }
      }
    }
  }
}

TEST_F(ServicesNetworkEngine, ExactlyThirtySecondsIsNoTimeOutAndTheFourthTimeOutEndsInTheBox) {
  auto first = Send(12002, "a");
  Frame();
  ASSERT_EQ(Posts().size(), 1u);
  // The batch left at 1.0 s and the clock now reads 31.0 s: exactly 30 s have gone by, and the
  // pass still waits.
  Frame(30.0);
  EXPECT_EQ(Logic().GetState(), NetworkPass::eState::WaitingCombinedResponse);
  // Each round steps just past the limit, waits out the half second for the repost, then goes back
  // to exactly 30 s. Three rounds make three retries.
  for (int retry = 1; retry <= 3; ++retry) {
    Frame(0.001);  // past 30 s: timed out, retried at a later idle update
    EXPECT_EQ(Logic().CombinedRetryTimes, retry);
    // Queued after the second time-out and before the second repost, so it travels with that one
    // and the third.
    if (retry == 2) Send(12003, "b");  // joins the retry
    Frame(0.5);
    // The first post plus one for each retry so far.
    ASSERT_EQ(Posts().size(), static_cast<std::size_t>(retry + 1));
    Frame(30.0);
  }
  EXPECT_EQ(Posts()[1].Serials(), std::vector<int>{1});
  EXPECT_EQ(Posts()[3].Serials(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(m_Boxes.empty());
  // The fourth time-out, for one post and three retries, uses up the attempts and opens the box.
  Frame(0.001);
  EXPECT_EQ(m_Boxes, std::vector<std::string>{"Network Error: Network Error"});
  EXPECT_EQ(Logic().GetState(), NetworkPass::eState::Timeout);
  EXPECT_TRUE(Logic().VastelRequests().empty());
  // The pass never sends again; the box's OK restarts the client.
  Send(14004, "c");
  // A full minute brings no fifth post, although c was sent after the failure.
  Frame(60);
  EXPECT_EQ(Posts().size(), 4u);
  m_BoxOk();
  EXPECT_EQ(m_Restarts, 1);
  EXPECT_TRUE(m_Handled.empty());
}

TEST_F(ServicesNetworkEngine, TransportErrorsAreRetriedThreeTimesThenShowTheirText) {
  int answers = 0;
  m_Gateway.m_Answer = [&](const GatewayPost& post) {
    ++answers;
    // Every post but the second gets status 503, so the first request succeeds on its retry and
    // the second one never does.
    return answers == 2 ? FakeGateway::AllOk(post) : plat::WebReply{503, "busy", {}};
  };
  Send(12002, "a");
  Frame();
  Frame();
  EXPECT_EQ(Logic().CombinedRetryTimes, 1);
  // A retry also waits for the half-second window before it is posted.
  Frame(0.5);
  Frame();
  EXPECT_EQ(m_Handled, std::vector<std::string>{"a"});
  EXPECT_EQ(Logic().CombinedRetryTimes, 0);  // a parsed answer starts the count again
  Send(12003, "b");
  // Eight frames cover four rounds of posting and failing: the first try and three retries.
  for (int i = 0; i < 8; ++i) Frame(0.5);
  EXPECT_EQ(answers, 6);  // 2 for the first, 1 + 3 retries for the second
  // The box shows the transport's error text, not the body "busy". The pass ends in DataError,
  // whereas running out of time ends in Timeout.
  EXPECT_EQ(m_Boxes, std::vector<std::string>{"Network Error: HTTP 503"});
  EXPECT_EQ(Logic().GetState(), NetworkPass::eState::DataError);
}

TEST_F(ServicesNetworkEngine, AFriendApplicationLostWithAFailedBatchDoesNotBlockTheNextOne) {
  m_Gateway.m_Answer = [](const GatewayPost&) { return plat::WebReply{503, "busy", {}}; };
  NetworkRequests::RequestApplyAddFriend("77");
  // The flag goes down while an application is on its way.
  EXPECT_FALSE(NetworkRequests::IsAddFriendBack);
  for (int i = 0; i < 8; ++i) Frame(0.5);
  ASSERT_EQ(m_Boxes.size(), 1u);
  EXPECT_TRUE(Logic().VastelRequests().empty());
  // The request was dropped without a good answer, so the flag has to come back up by another way;
  // left down, it would hold back later applications.
  EXPECT_TRUE(NetworkRequests::IsAddFriendBack);
}

TEST_F(ServicesNetworkEngine, SerialsWrapAfterTheLastOne) {
  // The count stands at 2147483645, so the next serial is 2147483646. The one after that goes back
  // to 1, passing over both 2147483647 and 0.
  Logic().SetCurrentSerialId(0x7FFFFFFD);
  auto a = Send(1, "a");
  auto b = Send(1, "b");
  auto c = Send(1, "c");
  EXPECT_EQ(a->SerialId, 0x7FFFFFFE);
  EXPECT_EQ(b->SerialId, 1);
  EXPECT_EQ(c->SerialId, 2);
}

TEST_F(ServicesNetworkEngine, HandlersMayQueueRequestsWhileTheirBatchIsAnswered) {
  auto first = std::make_shared<TestRequest>(12002, &m_Handled, "info");
  // Replaces the recording handler with one that sends two more requests from within the answer,
  // as the queue is being worked through.
  first->m_pFunc = [this](VastelRequest&) {
    m_Handled.push_back("info");
    Send(12003, "avatars");
    Send(12006, "record");
  };
  NetworkRequests::AddGameRequest(first);
  Send(18001, "mastery");
  m_Gateway.m_Answer = FakeGateway::AllOk;
  Frame();
  Frame();
  // The second element must still find its request although the queue grew in between, and the new
  // requests must not be treated as part of this batch.
  EXPECT_EQ(m_Handled, (std::vector<std::string>{"info", "mastery"}));
  Frame();
  Frame();
  ASSERT_EQ(Posts().size(), 2u);
  // Both requests made by the handler leave together in the next batch.
  EXPECT_EQ(Posts()[1].Commands(), (std::vector<std::string>{"12003", "12006"}));
  EXPECT_EQ(m_Handled.size(), 4u);
}

TEST_F(ServicesNetworkEngine, AnAnsweredRequestAtTheHeadIsDroppedWithAWarning) {
  auto done = Send(12002, "a");
  Send(12003, "b");
  // Marks the request as answered before any frame has posted it.
  done->IsDone = true;
  plat::LogCapture log;
  Frame();
  EXPECT_TRUE(log.Contains(plat::LogLevel::Warning, "[Combinded Cnt] -- Send same request!"));
  // Only b is posted; the dropped request had already used up serial 1.
  EXPECT_EQ(Posts()[0].Serials(), std::vector<int>{2});
  EXPECT_EQ(Logic().VastelRequests().size(), 1u);
}

TEST_F(ServicesNetworkEngine, SettingsChangeTheWindowAndTheCombining) {
  // With combining off each post carries one request, and an interval of 0 means no waiting
  // between posts.
  NetworkDefine::sCombineRequest = false;
  NetworkDefine::sRequestIntervalTime = 0;
  Send(1, "a");
  Send(2, "b");
  m_Gateway.m_Answer = FakeGateway::AllOk;
  // The three frames post a, handle its answer, then post b. The answer to b would need a fourth
  // frame, which is why only one handler has run.
  Frame();
  Frame();
  Frame();
  ASSERT_EQ(Posts().size(), 2u);
  EXPECT_EQ(Posts()[0].Serials(), std::vector<int>{1});
  EXPECT_EQ(Posts()[1].Serials(), std::vector<int>{2});
  EXPECT_EQ(m_Handled.size(), 1u);
}

TEST_F(ServicesNetworkEngine, ARequestWithoutItsPassIsDroppedWithAnError) {
  // Stopping takes the passes away, so the heartbeat has nowhere to be queued.
  NetworkEngine::instance().Stop();
  plat::LogCapture log;
  NetworkRequests::HeartBeatGame();
  EXPECT_TRUE(log.Contains(plat::LogLevel::Error, "Could not find network pass of eLogicServer, request ID 10001"));
}

TEST_F(ServicesNetworkEngine, TheHeartbeatGoesEveryTenSecondsWhileNothingElseIsQueued) {
  // Counts heartbeat commands over all posts made so far, so the expected numbers below are
  // running totals.
  auto heartbeats = [this] {
    int n = 0;
    for (const auto& p : Posts())
      for (const auto& c : p.Commands()) n += c == "10001";
    return n;
  };
  m_Gateway.m_Answer = FakeGateway::AllOk;
  NetworkEngine::instance().StartHeartBeat();  // no session yet: nothing
  // Twice the interval passes, but without a session no heartbeat is due.
  Frame(20);
  Frame();
  EXPECT_EQ(heartbeats(), 0);

  LogIn();
  m_Gateway.m_Answer = {};  // the login's own requests stay in flight
  Send(12002, "info");
  Frame();
  // More than ten seconds but less than the 30 s time-out, so the waiting request is neither
  // answered nor sent again.
  Frame(15);
  EXPECT_EQ(heartbeats(), 0);
  m_Gateway.m_Answer = FakeGateway::AllOk;
  Frame();  // answered; the pass is idle with empty queues
  Frame();
  Frame();
  EXPECT_EQ(heartbeats(), 1);
  // The inner pair becomes a map with one key. The outer parentheses keep the macro from splitting
  // the value at its comma.
  EXPECT_EQ(Posts().back().m_Envelope["d"][0]["p"], (json{{"sid", "abc"}}));
  // At 9.9 s the heartbeat is still held; the 0.1 s step further down completes the ten seconds.
  Frame(9.9);
  Frame();
  EXPECT_EQ(heartbeats(), 1);
  Frame(0.1);
  Frame();
  Frame();
  EXPECT_EQ(heartbeats(), 2);
  // Something queued holds the heartbeat back.
  m_Gateway.m_Answer = {};
  Send(12003, "x");
  Frame(10);
  Frame(10);
  EXPECT_EQ(heartbeats(), 2);
}

TEST_F(ServicesNetworkEngine, TheHeartbeatAnswerSetsTheClockTheDailyNoticeAndTheHints) {
  std::vector<std::string> calls;
  NetworkHooks::SetSocialHint = [&](int n) { calls.push_back("hint " + std::to_string(n)); };
  NetworkHooks::RequestLoopFriendlyInvite = [&] { calls.push_back("invite poll"); };
  NetworkHooks::OnStatus = [&](int s) { calls.push_back("status " + std::to_string(s)); };
  NetworkHooks::OnServerMaintainTime = [&](int s) { calls.push_back("maintain " + std::to_string(s)); };
  NetworkHooks::ScheduleNotification = [&](const LocalNotification& n) {
    calls.push_back("notice " + std::to_string(n.m_Id) + " in " + std::to_string(n.m_DelayMs) + " " + n.m_Title);
  };
  NetworkHooks::CancelNotification = [&](int id) { calls.push_back("cancel " + std::to_string(id)); };
  // Both values are captured by reference, so changing them later changes what the hooks report.
  bool homeOpen = true;
  BattleType battle = BattleType::None;
  NetworkHooks::IsHomeViewOpen = [&] { return homeOpen; };
  NetworkHooks::CurrentBattleType = [&] { return battle; };

  // Feeds one answer straight to the request with the real handler, without the engine. The calls
  // are cleared first, so each check sees only its own answer; the request counts as done whatever
  // its status is.
  auto answer = [&](const json& d) {
    calls.clear();
    VastelProtocol::R_HeartBeatGame r(&NetworkRequests::ResponseHeartBeatGame);
    r.Respond(FakeGateway::Element(1, 0, d));
    EXPECT_TRUE(r.IsDone);
  };
  // 2024-11-01 10:00:00 UTC: the notice is set for the coming midnight, 14 hours on.
  answer({{"status", "1"}, {"friendApply", "0"}, {"roomId", "0"}, {"time", "1730455200"}, {"maintainLeftTime", "0"}});
  EXPECT_EQ(GameTime::lastServerTime, 1730455200);
  // The day is kept as year, month and day without filling zeros: 2024, 11, 1. The next answer
  // falls on the same day, so it sets no second notice.
  EXPECT_EQ(m_Settings.GetString("daily_reset"), "2024111");
  // From 10:00 to midnight is 14 * 3600 * 1000 = 50400000 ms. The old notice is cancelled before
  // the new one is set under the same id.
  EXPECT_EQ(calls, (std::vector<std::string>{"invite poll", "cancel 2", "notice 2 in 50400000 Push_Title", "hint 0"}));
  // Later the same day: no new notice; -1 leaves the hint; a countdown warns.
  answer({{"status", "1"}, {"friendApply", "-1"}, {"roomId", "7"}, {"time", "1730458800"}, {"maintainLeftTime", "1500"}});
  // The home view is still open, but with room id 7 there is no invitation poll.
  EXPECT_EQ(calls, std::vector<std::string>{"maintain 1500"});
  // Neither home nor an offline battle: no invitation poll; a PvE battle polls.
  homeOpen = false;
  answer({{"status", "1"}, {"friendApply", "3"}, {"roomId", "0"}, {"time", "1730458800"}});
  // With the home view closed, even three friend applications do not set the hint.
  EXPECT_TRUE(calls.empty());
  battle = BattleType::Pve;
  answer({{"status", "1"}, {"roomId", "0"}, {"time", "1730458800"}});
  EXPECT_EQ(calls, std::vector<std::string>{"invite poll"});
  // Status -9 goes to the status box only; other statuses change nothing.
  answer({{"status", "-9"}, {"time", "1830458800"}});
  EXPECT_EQ(calls, std::vector<std::string>{"status -9"});
  answer({{"status", "2"}, {"time", "1830458800"}});
  EXPECT_TRUE(calls.empty());
  // The times sent with status -9 and 2 were ignored, so the clock keeps the last value that came
  // with status 1.
  EXPECT_EQ(GameTime::lastServerTime, 1730458800);
}

TEST_F(ServicesNetworkEngine, ABugReportNeedsASession) {
  NetworkRequests::ReportBug("before login");
  EXPECT_TRUE(Logic().VastelRequests().empty());
  LogIn();
  NetworkRequests::ReportBug("after login");
  // No frame is needed, since a request enters the queue as soon as it is sent.
  ASSERT_EQ(Logic().VastelRequests().size(), 1u);
  EXPECT_EQ(Logic().VastelRequests()[0]->CmdId, 10003);
}

TEST_F(ServicesNetworkEngine, APlainRequestIsSignedAndTriesItsAddressesInTurn) {
  auto* pass = NetworkEngine::instance().Pass(GameConstants::eAccountServer);
  int answers = 0;
  // The first address is reported as unreachable, and each later call gets a deflated answer.
  m_Gateway.m_Answer = [&](const GatewayPost&) -> std::optional<plat::WebReply> {
    ++answers;
    if (answers == 1) return plat::WebReply::Failure("unreachable");
    return plat::WebReply::Ok(NetworkCodec::Deflate(R"({"ok":1})"));
  };
  std::string result;
  auto request = pass->CreateHttpRequestWithUri(
      {"http://host.test", "http://10.0.0.1"}, "/gateway.php?ctr=x", std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}},
      "key", [&](HttpRequest& r) { result = r.Result(); }, NetworkDefine::APP_FLAG_GAME);
  // Lets the request go on to its second address after the failure instead of ending there.
  request->SetRetryWhenErrorOrTimeout(true);
  // Gives the game service both forms, so that the regrouping after the success has something to
  // reorder.
  NetworkDefine::sURL_Game_URL = "host.test";
  NetworkDefine::sURL_Game_IP = "10.0.0.1";
  Frame();
  Frame();
  Frame();
  Frame();
  const auto calls = m_Gateway.Transport().Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].m_Url, "http://host.test/gateway.php?ctr=x");
  EXPECT_EQ(calls[1].m_Url, "http://10.0.0.1/gateway.php?ctr=x");
  // The map sorts its keys, so a comes before b although b was given first. The signature is the
  // MD5 of "a=1&b=2" with the key appended, sent as the last field.
  EXPECT_EQ(calls[0].m_Form, (plat::WebForm{{"a", "1"}, {"b", "2"}, {"verify", Utils::GetMd5Hash("a=1&b=2key")}}));
  EXPECT_EQ(result, R"({"ok":1})");
  EXPECT_TRUE(pass->HttpRequests().empty());
  // It worked on the IP form: the groups now put it first.
  EXPECT_EQ(NetworkDefine::sURL_Game(), (std::vector<std::string>{"10.0.0.1", "host.test"}));
  // These static addresses would otherwise carry over into other tests.
  NetworkDefine::sURL_Game_URL.clear();
  NetworkDefine::sURL_Game_IP.clear();
}

TEST_F(ServicesNetworkEngine, AnUpdateFromInsideAHandlerDoesNothing) {
  auto r = std::make_shared<TestRequest>(12002, &m_Handled, "info");
  // The handler captures the fixture and not r, so the request does not keep itself alive.
  r->m_pFunc = [this](VastelRequest&) {
    m_Handled.push_back("info");
    NetworkEngine::instance().Update();  // would parse this very answer again
  };
  NetworkRequests::AddGameRequest(r);
  m_Gateway.m_Answer = FakeGateway::AllOk;
  plat::LogCapture cap;
  Frame();
  Frame();
  // One entry shows that the inner update did not run the handler a second time.
  EXPECT_EQ(m_Handled, (std::vector<std::string>{"info"}));
  EXPECT_EQ(Logic().GetState(), NetworkPass::eState::Idle);
  // The refused inner update leaves exactly one warning, and the outer update still finishes and
  // goes idle.
  EXPECT_EQ(cap.Count(plat::LogLevel::Warning), 1);
}
