// End to end: the client's request engine against a real qelserver process on a free loopback
// port, over HTTP through libcurl. It checks the version, logs in by device id, sends
// heartbeats, survives a lost login answer by a retry the server answers from its replay cache,
// and ends a dropped connection in the network error box.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "client/services/data/GameTime.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "platform/net/CurlTransport.h"
#include "platform/storage/Settings.h"

extern char** environ;
using nlohmann::json;
using namespace VastelProtocol;

namespace {
// qelserver as a child process, stopped when this goes.
class ServerProcess {
 public:
  ServerProcess() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {QELSERVER_PATH, "--port", "0", "--db", ":memory:", "--test-hooks", nullptr};
    if (posix_spawn(&m_Pid, QELSERVER_PATH, &actions, nullptr, const_cast<char**>(argv), environ) != 0) m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // "qelserver listening on 127.0.0.1:<port>"
    std::string line;
    pollfd fd{out[0], POLLIN, 0};
    while (m_Pid > 0 && line.find('\n') == std::string::npos && poll(&fd, 1, 10000) > 0) {
      char buffer[256];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const std::size_t colon = line.rfind(':');
    if (line.rfind("qelserver listening on 127.0.0.1:", 0) == 0 && colon != std::string::npos) m_Port = std::stoi(line.substr(colon + 1));
  }
  ~ServerProcess() {
    if (m_Pid <= 0) return;
    kill(m_Pid, SIGTERM);
    int status = 0;
    waitpid(m_Pid, &status, 0);
  }
  int Port() const { return m_Port; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
  // A test-hook request; its answer text.
  std::string Control(const std::string& what, const json& body = json::object()) const {
    httplib::Client client("127.0.0.1", m_Port);
    auto res = client.Post(("/control/" + what).c_str(), body.dump(), "application/json");
    return res ? res->body : std::string("no answer");
  }

 private:
  pid_t m_Pid = -1;
  int m_Port = 0;
};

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

  ServerProcess m_Server;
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
