// Test posts and answers.
#include "TestPosts.h"

#include "client/services/network/NetworkCodec.h"
#include "platform/net/WebRequest.h"

std::string MakePost(std::int64_t uid, const std::string& sid, const std::vector<TestCommand>& commands) {
  nlohmann::ordered_json envelope;
  envelope["u"] = uid;
  envelope["t"] = commands.size();
  envelope["s"] = sid;
  // Set explicitly so that a post without commands carries an empty array; an untouched value
  // would be written as null.
  envelope["d"] = nlohmann::ordered_json::array();
  for (const auto& c : commands) envelope["d"].push_back({{"o", c.m_Serial}, {"c", c.m_Cmd}, {"p", c.m_Params}});
  const auto body = NetworkCodec::EncodeRequest(envelope.dump(), uid, sid);
  return MakeRawPost(std::to_string(uid), body.m_Data, body.m_Digest);
}

// Takes the three fields as they are and checks nothing, so a test can also send a body and digest
// that do not belong together.
std::string MakeRawPost(const std::string& u, const std::string& data, const std::string& k) {
  return plat::FormEncode({{"u", u}, {"data", data}, {"k", k}});
}

nlohmann::json ReadAnswer(const GatewayAnswer& answer) {
  const auto inflated = NetworkCodec::Inflate(NetworkCodec::SkipLeadingBreaks(answer.m_Body));
  // With exceptions off, bad JSON gives a discarded value. That is not an array, so the caller
  // gets an empty one.
  auto parsed = nlohmann::json::parse(inflated.m_Bytes, nullptr, false);
  return parsed.is_array() ? parsed : nlohmann::json::array();
}

// Logs in with uid 0 and an empty sid, since no session exists yet. The answer carries uid as
// text, hence stoll; an empty answer makes at(0) throw.
std::pair<std::int64_t, std::string> TestServer::Login(const std::string& deviceId, std::int32_t serial) {
  const auto answer = Call(Gateway::Logic, 0, "", {{serial, "11001", {{"deviceId", deviceId}, {"deviceType", 2}}}});
  const auto& d = answer.at(0).at("d");
  return {std::stoll(d.at("uid").get<std::string>()), d.at("sid").get<std::string>()};
}
