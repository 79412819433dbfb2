// End to end: the client's request engine against a real qelserver process on a free loopback
// port, over HTTP through libcurl. It checks the version, logs in by device id, sends
// heartbeats, survives a lost login answer by a retry the server answers from its replay cache,
// and ends a dropped connection in the network error box.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/services/data/GameTime.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "gameserver/testing/ServerProcess.h"
#include "platform/net/CurlTransport.h"
#include "platform/storage/Settings.h"

using nlohmann::json;
using namespace VastelProtocol;

namespace {
class GameServerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(m_Server.Port(), 0) << "qelserver did not start";
    NetworkHooks::Clear();
    NetworkHooks::Identity = [this] { return m_Identity; };
    NetworkHooks::OpenErrorBox = [this](const std::string& title, const std::string& text, std::function<void()>) {
      m_Boxes.push_back(title + ": " + text);
    };
    CombinedHttpConnect::ResetServerUrls();
    ASSERT_TRUE(CombinedHttpConnect::SetAccountGateway(m_Server.Url("/gateway.php")));
    NetworkEngine::ReleaseInstance();
    NetworkEngine::SetClock([this] { return m_Now; });
    NetworkEngine::SetTransport(&m_Transport);
    PlayerPrefsManager::SetStore(&m_Settings);
    NetworkEngine::instance().Start();
  }
  void TearDown() override {
    PlayerPrefsManager::SetStore(nullptr);
    NetworkEngine::ReleaseInstance();
    NetworkEngine::SetClock({});
    NetworkEngine::SetTransport(nullptr);
    NetworkHooks::Clear();
    CombinedHttpConnect::ResetServerUrls();
    GameTime::ResetState();
  }

  // Frames of the client (the transport polled, then the engine updated), each a little later
  // on the client's clock, until the condition holds or ten real seconds pass.
  bool RunUntil(const std::function<bool()>& done, double step = 0.05) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      m_Now += step;
      m_Transport.Poll();
      NetworkEngine::instance().Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The login as the account manager runs it: version check, then the device login, whose
  // answer starts the heartbeat and sets the session.
  void LogIn(const std::string& deviceId) {
    auto version = std::make_shared<R_GetVersionAndStatus>([this, deviceId](VastelRequest& r) {
      auto& v = static_cast<R_GetVersionAndStatus&>(r);
      ASSERT_EQ(v.sstatus, 1);
      CombinedHttpConnect::SetLogicServerUrl(v.sserver);
      auto login = std::make_shared<R_LoginByDeviceId>([this](VastelRequest& answer) {
        auto& l = static_cast<R_LoginByDeviceId&>(answer);
        ASSERT_EQ(l.sstatus, 1);
        NetworkEngine::instance().StartHeartBeat();
        m_Identity = {l.suid, l.ssid};
      });
      login->cdeviceId = deviceId;
      login->cdeviceType = 2;
      NetworkRequests::AddGameRequest(login);
    });
    version->cversion = "0.0.17";
    version->cdeviceId = deviceId;
    NetworkEngine::instance().AddGameRequest(version, true, GameConstants::eAccountServer);
    ASSERT_TRUE(RunUntil([this] { return !m_Identity.m_SessionId.empty(); }));
  }

  ServerProcess m_Server{QELSERVER_PATH, ":memory:"};
  plat::CurlTransport m_Transport;
  plat::MemorySettings m_Settings;
  NetworkIdentity m_Identity;
  double m_Now = 1.0;
  std::vector<std::string> m_Boxes;
};
}  // namespace

TEST_F(GameServerEndToEnd, LogsInHeartbeatsAndSurvivesALostAnswer) {
  // The first login answer is lost after the server acted on it; the engine's retry gets the
  // same answer from the replay cache.
  ASSERT_EQ(m_Server.Control("fault", {{"cmd", 11001}, {"fault", "lose_answer"}}), "ok");
  LogIn("e2e-device");
  EXPECT_GT(m_Identity.m_UId, 0);
  EXPECT_EQ(m_Identity.m_SessionId.size(), 32u);
  const json stats = json::parse(m_Server.Control("stats"));
  EXPECT_EQ(stats["acted"]["11001"], 1);
  EXPECT_GE(NetworkEngine::instance().Pass(GameConstants::eLogicServer)->CurrentSerialId(), 1);

  // A scrambled request on the new session: a fresh account has no user yet.
  bool noUser = false;
  NetworkRequests::AddGameRequest(std::make_shared<R_GetUserInfo>(
      [&](VastelRequest& r) { noUser = !static_cast<R_GetUserInfo&>(r).isData; }));
  ASSERT_TRUE(RunUntil([&] { return noUser; }));

  // Heartbeats every 10 s of client time; the first answer sets the server clock.
  ASSERT_TRUE(RunUntil([] { return GameTime::lastServerTime > 0; }, 0.5));
  ASSERT_TRUE(RunUntil([&] { return json::parse(m_Server.Control("stats"))["acted"].value("10001", 0) >= 3; }, 0.5));
  EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(GameServerEndToEnd, ADroppedConnectionEndsInTheNetworkErrorBox) {
  LogIn("e2e-dropped");
  ASSERT_EQ(m_Server.Control("fault", {{"cmd", 10001}, {"fault", "drop"}, {"times", -1}}), "ok");
  ASSERT_TRUE(RunUntil([&] { return !m_Boxes.empty(); }, 0.5));
  auto* logic = NetworkEngine::instance().Pass(GameConstants::eLogicServer);
  EXPECT_EQ(logic->GetState(), NetworkPass::eState::DataError);
  ASSERT_EQ(m_Boxes.size(), 1u);
  // The box shows the transport's own text after the three retries.
  EXPECT_EQ(m_Boxes[0].rfind("Network Error: ", 0), 0u);
  EXPECT_NE(m_Boxes[0], "Network Error: Network Error");
  EXPECT_EQ(json::parse(m_Server.Control("stats"))["acted"].value("10001", 0), 0);
}
