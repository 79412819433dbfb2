// Reads one gateway post: the form fields u, data and k, the digest, the scrambled and deflated
// body, and the JSON envelope with its elements. Everything that comes from outside is checked
// here; what passes is a well-formed batch of commands for a known session or for none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

struct DecodeLimits {
  std::size_t m_MaxBodyBytes = 1u << 20;      // the form-encoded post
  std::size_t m_MaxEnvelopeBytes = 1u << 20;  // the envelope once inflated
  std::size_t m_MaxElements = 256;
  int m_MaxDepth = 16;
};

// One command of the batch. A non-empty problem means it is answered with a parameter error.
struct DecodedElement {
  std::int32_t m_Serial = 0;
  std::int32_t m_Cmd = 0;
  nlohmann::json m_Params = nlohmann::json::object();
  std::string m_Problem;
};

struct DecodedRequest {
  std::int64_t m_Uid = 0;
  std::string m_SessionId;  // empty for a plain post
  std::vector<DecodedElement> m_Elements;
};

// A post that cannot be answered element by element: the HTTP status and why.
struct DecodeFailure {
  int m_HttpStatus = 400;
  std::string m_Reason;
};

// The session ids of an account, newest first.
using SessionLookup = std::function<std::vector<std::string>(std::int64_t uid)>;

// A post with u = 0 is plain (data is the JSON, k its digest with no session); u > 0 is
// scrambled with one of that account's sessions, the one whose digest matches.
std::variant<DecodedRequest, DecodeFailure> DecodeRequest(std::string_view body, const SessionLookup& sessions,
                                                          const DecodeLimits& limits = {});
