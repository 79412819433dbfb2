// Test helpers that speak the protocol as the client does: build a gateway post from commands,
// read the answer array back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameserver/GameServer.h"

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
  explicit TestServer(const std::string& db = ":memory:")
      : m_Server(db, ServerConfig{"http://127.0.0.1:1/logic/gateway.php", "0.0.17"}) {
    m_Server.SetClock([this] { return m_Now; });
  }
  nlohmann::json Call(Gateway gateway, std::int64_t uid, const std::string& sid, const std::vector<TestCommand>& commands) {
    return ReadAnswer(m_Server.Handle(gateway, MakePost(uid, sid, commands)));
  }
  // Logs a device in; gives its uid and session id.
  std::pair<std::int64_t, std::string> Login(const std::string& deviceId, std::int32_t serial = 1);
};
