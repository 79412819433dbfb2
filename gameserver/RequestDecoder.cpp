// The gateway post reader: form, digest, body, envelope, elements.
#include "gameserver/RequestDecoder.h"

#include "client/services/network/NetworkCodec.h"
#include "platform/net/WebRequest.h"

namespace {
// Turns a raw gateway post into a DecodedRequest, or into a DecodeFailure with a status and a
// reason. The checks build on each other: body size, form fields, digest, decoding, size and depth
// of the envelope, and only then the JSON parse. The session whose digest matches becomes
// m_SessionId, and the envelope must name the same user and session. A broken envelope or serial
// rejects the whole post, while a bad command id or parameter value only marks its own element
// through m_Problem.
DecodeFailure Bad(std::string reason, int status = 400) { return DecodeFailure{status, std::move(reason)}; }

// Signs and spaces are refused, and the length cap keeps the later conversions from overflowing:
// ten digits fit a long long and nine fit an int.
bool Digits(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Capital letters are refused, as the digest is later compared as plain text.
bool LowerHex32(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Judges the JSON type, not the value: 3 passes, but 3.0 and "3" do not.
bool IsInteger(const nlohmann::json& v) { return v.is_number_integer(); }
}  // namespace

std::variant<DecodedRequest, DecodeFailure> DecodeRequest(std::string_view body, const SessionLookup& sessions,
                                                          const DecodeLimits& limits) {
  if (body.size() > limits.m_MaxBodyBytes) return Bad("request too large", 413);
  const auto form = plat::FormDecode(body);
  if (!form) return Bad("malformed form");
  const std::string* u = nullptr;
  const std::string* data = nullptr;
  const std::string* k = nullptr;
  for (const auto& [key, value] : *form) {
    const std::string** slot = key == "u" ? &u : key == "data" ? &data : key == "k" ? &k : nullptr;
    if (!slot) continue;
    // A repeated field is refused instead of letting the first or last win; fields with other
    // names are ignored.
    if (*slot) return Bad("field " + key + " given twice");
    *slot = &value;
  }
  if (!u || !data || !k) return Bad("fields u, data and k are required");
  if (!Digits(*u, 10)) return Bad("u is not a user id");
  const long long uid = std::stoll(*u);
  // Ten digits reach 9999999999, so the length check alone does not keep the id within 31 bits.
  if (uid > 0x7FFFFFFF) return Bad("u is not a user id");
  if (!LowerHex32(*k)) return Bad("k is not a digest");

  DecodedRequest request;
  request.m_Uid = uid;
  std::string json;
  // User 0 posts without a session: data is the JSON text itself, and the session lookup is not
  // called.
  if (uid == 0) {
    if (NetworkCodec::Digest(*data, "") != *k) return Bad("digest does not match");
    json = *data;
  } else {
    bool found = false;
    // A user may have several sessions, and the digest tells which one sent the post. It covers
    // data as received, so it is compared before anything is decoded. Once a session matches, a
    // failed decode ends the request and no other session is tried.
    for (const std::string& sid : sessions(uid)) {
      if (NetworkCodec::Digest(*data, sid) != *k) continue;
      auto text = NetworkCodec::DecodeScrambledRequest(*data, sid, limits.m_MaxEnvelopeBytes);
      if (!text) return Bad("body does not decode");
      json = std::move(*text);
      request.m_SessionId = sid;
      found = true;
      break;
    }
    if (!found) return Bad("no session of this user matches the digest", 403);
  }
  // Needed for posts without a session too, whose text did not pass through the size-limited
  // decoder.
  if (json.size() > limits.m_MaxEnvelopeBytes) return Bad("envelope too large", 413);
  // Runs on the text, so the depth is bounded before a JSON tree is built.
  if (!NetworkCodec::NestingWithin(json, limits.m_MaxDepth)) return Bad("envelope nested too deep");
  // With exceptions turned off, a syntax error gives a discarded value, which the next line tests.
  const nlohmann::json envelope = nlohmann::json::parse(json, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object()) return Bad("envelope is not a JSON object");

  const auto eu = envelope.find("u");
  const auto et = envelope.find("t");
  const auto es = envelope.find("s");
  const auto ed = envelope.find("d");
  // The type is tested before the value is read, because get throws on a value of the wrong type.
  if (eu == envelope.end() || !IsInteger(*eu) || eu->get<long long>() != uid) return Bad("envelope u differs from the form");
  if (es == envelope.end() || !es->is_string() || es->get<std::string>() != request.m_SessionId)
    return Bad("envelope s differs from the session");
  if (ed == envelope.end() || !ed->is_array() || ed->empty()) return Bad("envelope d is not a list of commands");
  if (ed->size() > limits.m_MaxElements) return Bad("too many commands in one post", 413);
  // A post with three commands must carry t = 3.
  if (et == envelope.end() || !IsInteger(*et) || et->get<long long>() != static_cast<long long>(ed->size()))
    return Bad("envelope t differs from the number of commands");

  for (const auto& e : *ed) {
    if (!e.is_object()) return Bad("a command is not an object");
    const auto o = e.find("o");
    if (o == e.end() || !IsInteger(*o)) return Bad("a command has no serial");
    const long long serial = o->get<long long>();
    // The upper bound is one below the largest 32-bit value, so the cast below loses nothing and
    // even serial + 1 still fits.
    if (serial < 1 || serial > 0x7FFFFFFE) return Bad("a serial is out of range");
    // Compares with every earlier element; m_MaxElements keeps this quadratic search small.
    for (const auto& seen : request.m_Elements)
      if (seen.m_Serial == serial) return Bad("a serial appears twice");
    DecodedElement element;
    element.m_Serial = static_cast<std::int32_t>(serial);
    const auto c = e.find("c");
    // From here on faults stay with the element: it is kept with its serial and a problem text,
    // and the other commands still go through.
    if (c == e.end() || !c->is_string() || !Digits(c->get_ref<const std::string&>(), 9)) {
      element.m_Problem = "c is not a command id";
    } else {
      element.m_Cmd = std::stoi(c->get<std::string>());
    }
    // p may be absent, which leaves m_Params at its default. If both c and p are bad, the problem
    // with c is the one kept.
    const auto p = e.find("p");
    if (p != e.end()) {
      if (p->is_object()) element.m_Params = *p;
      else if (element.m_Problem.empty()) element.m_Problem = "p is not an object";
    }
    request.m_Elements.push_back(std::move(element));
  }
  return request;
}
