// A scripted game server for the request engine's tests: reads every post the engine makes
// (plain or scrambled) and answers it as the test says, or leaves it without an answer.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/InProcessTransport.h"

struct GatewayPost {
  std::string m_Url;
  plat::WebForm m_Form;
  nlohmann::json m_Envelope;  // null when the post does not decode
  // The serials and command ids of the batch, in order.
  std::vector<int> Serials() const;
  std::vector<std::string> Commands() const;
};

class FakeGateway {
 public:
  FakeGateway();
  // The session id scrambled posts are read with.
  std::string m_SessionId;
  // Answers a post; none leaves it pending, to be offered again at the next poll.
  std::function<std::optional<plat::WebReply>(const GatewayPost&)> m_Answer;

  plat::InProcessTransport& Transport() { return m_Transport; }
  // Every post made so far, oldest first.
  std::vector<GatewayPost> Posts() const;
  GatewayPost Decode(const plat::WebCall& call) const;

  // A deflated answer array.
  static plat::WebReply Answer(const nlohmann::json& elements);
  // {"o": serial, "r": result, "d": data}.
  static nlohmann::json Element(int serial, long long result = 0, nlohmann::json data = nlohmann::json::object());
  // Every command of the post answered with result 0 and an empty map.
  static plat::WebReply AllOk(const GatewayPost& post);

 private:
  plat::InProcessTransport m_Transport;
};
