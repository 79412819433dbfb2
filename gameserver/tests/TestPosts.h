// Test helpers that speak the protocol as the client does: build a gateway post from commands,
// read the answer array back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gameserver/GameServer.h"
#include "gameserver/GameStore.h"

struct TestCommand {
  std::int32_t m_Serial;
  std::string m_Cmd;
  nlohmann::ordered_json m_Params = nlohmann::ordered_json::object();
};

// The form-encoded post of these commands, plain or scrambled with the session.
std::string MakePost(std::int64_t uid, const std::string& sid, const std::vector<TestCommand>& commands);
// The same with a hand-made envelope and form (for malformed posts).
std::string MakeRawPost(const std::string& u, const std::string& data, const std::string& k);

// The answer elements (inflated and parsed); an empty array when the answer is not one.
nlohmann::json ReadAnswer(const GatewayAnswer& answer);

// A test server with a fixed clock, in memory unless given a database file.
struct TestServer {
  std::int64_t m_Now = 1700000000;
  GameServer m_Server;
  static ServerConfig Config() { return ServerConfig{"http://127.0.0.1:1/logic/gateway.php", "0.0.17"}; }
  explicit TestServer(const std::string& db = ":memory:", ServerConfig config = Config()) : m_Server(db, std::move(config)) {
    m_Server.SetClock([this] { return m_Now; });
  }
  nlohmann::json Call(Gateway gateway, std::int64_t uid, const std::string& sid, const std::vector<TestCommand>& commands) {
    return ReadAnswer(m_Server.Handle(gateway, MakePost(uid, sid, commands)));
  }
  // Logs a device in; gives its uid and session id.
  std::pair<std::int64_t, std::string> Login(const std::string& deviceId, std::int32_t serial = 1);
};

// Test players: named accounts that are logged in and online.
inline std::string S(std::int64_t n) { return std::to_string(n); }

// A logged-in, named player speaking to a test server.
struct Player {
  TestServer* m_T = nullptr;
  std::int64_t m_Uid = 0;
  std::string m_Sid;
  std::int32_t m_Serial = 10;

  nlohmann::json Answer(const char* cmd, nlohmann::ordered_json params = nlohmann::ordered_json::object()) {
    const nlohmann::json answer = m_T->Call(Gateway::Logic, m_Uid, m_Sid, {{m_Serial++, cmd, std::move(params)}});
    EXPECT_EQ(answer.size(), 1u) << cmd;
    return answer.empty() ? nlohmann::json::object() : answer[0];
  }
  // The answer's data; the command must have succeeded.
  nlohmann::json Call(const char* cmd, nlohmann::ordered_json params = nlohmann::ordered_json::object()) {
    const nlohmann::json element = Answer(cmd, std::move(params));
    EXPECT_EQ(element.value("r", -1), 0) << cmd << " " << element.dump();
    return element.value("d", nlohmann::json());
  }
  std::string Status(const char* cmd, nlohmann::ordered_json params = nlohmann::ordered_json::object()) {
    return Call(cmd, std::move(params)).value("status", std::string("none"));
  }
  nlohmann::json Heartbeat() { return Call("10001", {{"sid", m_Sid}}); }
  std::string Uid() const { return S(m_Uid); }
  // Back after days away (the session expired): logs the device in again.
  void Return() { m_Sid = m_T->Login(m_Device, m_Serial++).second; }
  std::string m_Device;
};

inline Player Join(TestServer& t, const std::string& device, const std::string& name, std::int64_t trophy = 0, std::int64_t avatar = 1) {
  const auto [uid, sid] = t.Login(device);
  GameStore& store = t.m_Server.Store();
  store.CreateUser(uid, name, 100, 10, avatar);
  SqliteStatement(store.Db(), "UPDATE accounts SET trophy = ? WHERE uid = ?").Bind(1, trophy).Bind(2, uid).Run();
  Player p{&t, uid, sid, 10, device};
  p.Heartbeat();  // online from now on
  return p;
}
