// The scripted game server of the request engine's tests.
#include "FakeGateway.h"

#include "client/services/network/NetworkCodec.h"

// Reads the engine's posts back into envelopes and builds the answers the tests give. The
// transport hands each call to the handler set in the constructor, which decodes it and passes it
// to m_Answer. Serials and Commands give empty lists for a post that did not decode, so AllOk then
// answers with an empty array.
std::vector<int> GatewayPost::Serials() const {
  std::vector<int> out;
  if (m_Envelope.is_object())
    for (const auto& e : m_Envelope["d"]) out.push_back(e["o"].get<int>());
  return out;
}

std::vector<std::string> GatewayPost::Commands() const {
  std::vector<std::string> out;
  if (m_Envelope.is_object())
    for (const auto& e : m_Envelope["d"]) out.push_back(e["c"].get<std::string>());
  return out;
}

FakeGateway::FakeGateway() {
  m_Transport.SetHandler([this](const plat::WebCall& call) -> std::optional<plat::WebReply> {
    if (!m_Answer) return std::nullopt;
    return m_Answer(Decode(call));
  });
}

GatewayPost FakeGateway::Decode(const plat::WebCall& call) const {
  // The envelope starts as JSON null rather than an object.
  GatewayPost post{call.m_Url, call.m_Form, nullptr};
  std::string u, data;
  for (const auto& [k, v] : call.m_Form) {
    if (k == "u") u = v;
    if (k == "data") data = v;
  }
  std::string json = data;
  // User 0 means the envelope was posted in clear. Otherwise the current m_SessionId is the key,
  // so it must match the one the client posted with.
  if (u != "0" && !m_SessionId.empty()) {
    auto text = NetworkCodec::DecodeScrambledRequest(data, m_SessionId, 1u << 20);
    // A failed decode becomes an empty text, which the parse below rejects.
    json = text.value_or("");
  }
  // The last argument turns exceptions off; bad JSON gives a discarded value, changed to null on
  // the next line.
  post.m_Envelope = nlohmann::json::parse(json, nullptr, false);
  if (post.m_Envelope.is_discarded()) post.m_Envelope = nullptr;
  return post;
}

std::vector<GatewayPost> FakeGateway::Posts() const {
  std::vector<GatewayPost> out;
  // Decoded afresh at every call, with the session id held at that moment.
  for (const auto& call : m_Transport.Calls()) out.push_back(Decode(call));
  return out;
}

plat::WebReply FakeGateway::Answer(const nlohmann::json& elements) { return plat::WebReply::Ok(NetworkCodec::Deflate(elements.dump())); }

nlohmann::json FakeGateway::Element(int serial, long long result, nlohmann::json data) {
  return nlohmann::json{{"o", serial}, {"r", result}, {"d", std::move(data)}};
}

plat::WebReply FakeGateway::AllOk(const GatewayPost& post) {
  nlohmann::json elements = nlohmann::json::array();
  for (const int serial : post.Serials()) elements.push_back(Element(serial));
  return Answer(elements);
}
