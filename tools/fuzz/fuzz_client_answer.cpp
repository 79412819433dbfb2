// Fuzzes the client's reading of a game-server answer: a pass with a batch of session-start
// commands in flight gets the input as its answer. The first byte chooses whether the rest is
// sent as it is or deflated first (so that the JSON and the elements are reached).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/services/network/NetworkCodec.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "platform/core/Log.h"
#include "platform/net/InProcessTransport.h"

using namespace VastelProtocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    plat::Log::SetEchoToStderr(false);
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string answer = (data[0] & 1) ? NetworkCodec::Deflate(rest) : rest;

  plat::InProcessTransport transport([&](const plat::WebCall&) { return plat::WebReply::Ok(answer); });
  double now = 1.0;
  NetworkEngine::ReleaseInstance();
  NetworkEngine::SetTransport(&transport);
  NetworkEngine::SetClock([&] { return now; });
  NetworkHooks::Clear();
  NetworkHooks::Identity = [] { return NetworkIdentity{7, "0123456789abcdef0123456789abcdef"}; };
  CombinedHttpConnect::SetLogicServerUrl("http://fuzz.test/logic/gateway.php");
  NetworkEngine::instance().Start();

  NetworkRequests::AddGameRequest(std::make_shared<R_GetUserInfo>(nullptr));
  NetworkRequests::AddGameRequest(std::make_shared<R_HeartBeatGame>(&NetworkRequests::ResponseHeartBeatGame));
  NetworkRequests::AddGameRequest(std::make_shared<R_LoginByDeviceId>(nullptr));
  NetworkRequests::AddGameRequest(std::make_shared<R_GetVersionAndStatus>(nullptr));
  for (int frame = 0; frame < 3; ++frame) {
    transport.Poll();
    NetworkEngine::instance().Update();
    now += 0.5;
  }
  NetworkEngine::ReleaseInstance();
  NetworkEngine::SetTransport(nullptr);
  NetworkEngine::SetClock({});
  return 0;
}
