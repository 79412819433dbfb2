// Fuzzes the game server's reading of a gateway post and the commands behind it. The first
// byte chooses what the rest is: a raw form body, or an envelope the target wraps into a post
// with a correct digest (plain, or scrambled with a known session) so the envelope and the
// commands' parameter checks are reached. In a scrambled envelope the texts SID and UID stand
// for the session id and user id of the one logged-in account.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "client/services/network/NetworkCodec.h"
#include "gameserver/GameServer.h"
#include "platform/net/WebRequest.h"

namespace {
struct Fixture {
  GameServer m_Server{":memory:", ServerConfig{"http://127.0.0.1:1/logic/gateway.php", "0.0.17"}};
  std::int64_t m_Uid = 0;
  std::string m_Sid;
  Fixture() {
    m_Server.SetClock([] { return std::int64_t{1700000000}; });
    // One logged-in account for scrambled posts.
    const std::string login = R"({"u":0,"t":1,"s":"","d":[{"o":1,"c":"11001","p":{"deviceId":"fuzz","deviceType":2}}]})";
    const auto answer = m_Server.Handle(Gateway::Logic, Post(0, "", login));
    const auto inflated = NetworkCodec::Inflate(answer.m_Body);
    const auto d = nlohmann::json::parse(inflated.m_Bytes)[0]["d"];
    m_Uid = std::stoll(d["uid"].get<std::string>());
    m_Sid = d["sid"].get<std::string>();
  }
  static std::string Post(std::int64_t uid, const std::string& sid, const std::string& json) {
    const auto body = NetworkCodec::EncodeRequest(json, uid, sid);
    return plat::FormEncode({{"u", std::to_string(uid)}, {"data", body.m_Data}, {"k", body.m_Digest}});
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string body;
  switch (data[0] % 3) {
    case 0: body = rest; break;
    case 1: body = Fixture::Post(0, "", rest); break;
    default: {
      std::string json = rest;
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"SID", fixture.m_Sid}, {"UID", std::to_string(fixture.m_Uid)}})
        for (std::size_t at = json.find(from); at != std::string::npos; at = json.find(from, at + to.size()))
          json.replace(at, from.size(), to);
      body = Fixture::Post(fixture.m_Uid, fixture.m_Sid, json);
      break;
    }
  }
  const Gateway gateway = (data[0] & 0x80) ? Gateway::Account : Gateway::Logic;
  const GatewayAnswer answer = fixture.m_Server.Handle(gateway, body);
  (void)answer;
  return 0;
}
