// The batch connection: batch selection, envelope and form, answer reading and dispatch, and
// the server addresses.
#include "client/services/network/CombinedHttpConnect.h"

#include <algorithm>

#include "client/services/data/GameTime.h"
#include "client/services/diagnostics/DebugUtils.h"
#include "client/services/network/NetworkDefine.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/utils/Utils.h"
#include "platform/core/Log.h"

namespace {
// Deepest nesting accepted in an answer; ParseResponse checks it on the raw text before parsing.
constexpr int kMaxAnswerDepth = 64;
// Upper limit, in bytes, for the answer excerpts put into the decompression error text.
constexpr std::size_t kMaxTracedBytes = 256;

std::string HostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  return std::string(url.substr(start, url.find_first_of("/?#", start) - start));
}

std::string Capped(std::string_view bytes) {
  return std::string(bytes.substr(0, std::min(bytes.size(), kMaxTracedBytes)));
}
}  // namespace

namespace {
// Returns a view into the caller's text, so that text must outlive the result. The scheme must be
// lower-case http or https; anything else gives an empty view, which IsWebAddress turns down.
std::string_view HostPart(std::string_view url) {
  std::size_t start = 0;
  if (url.rfind("http://", 0) == 0) start = 7;
  else if (url.rfind("https://", 0) == 0) start = 8;
  else return {};
  const std::size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}
}  // namespace

std::string WebAddressHost(std::string_view url) { return IsWebAddress(url) ? std::string(HostPart(url)) : std::string(); }

bool IsWebAddress(std::string_view url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  const std::string_view host = HostPart(url);
  // Refuses a missing host, a port without a host, and user information in front of the host.
  if (host.empty() || host.front() == ':' || host.find('@') != std::string_view::npos) return false;
  for (const char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

// Rebuilds the batch from nothing, so with an empty queue no form is left and Connect returns
// false. It does not touch www; a connection still held from an earlier batch has to go through
// Release first.
void CombinedHttpConnect::Initial(RequestList& requests, std::int32_t maxSerialId, NetworkPass* pass) {
  m_dicRequests.clear();
  m_listRequests.clear();
  m_RequestForm.reset();
  m_RequestStringData.clear();
  m_RequestDicData = nullptr;
  m_pass = pass;
  if (requests.empty()) return;

  // The same requests are held twice: the map finds a request by the serial in an answer, the list
  // keeps the sending order.
  auto add = [this](const std::shared_ptr<VastelRequest>& r) {
    m_dicRequests[r->SerialId] = r;
    m_listRequests.push_back(r);
  };
  // The front request decides the kind of batch. A combinable one takes its followers along up to
  // the first that is not combinable or has reached maxSerialId; a non-combinable one travels
  // alone. For example, serials 5, 6 (done) and 7 followed by a non-combinable 8 give a batch of 5
  // and 7.
  if (requests.front()->CanCombined) {
    bool skipped = false;
    for (const auto& r : requests) {
      if (!r->CanCombined || r->SerialId >= maxSerialId) break;
      if (r->IsDone) {
        skipped = true;
        continue;
      }
      add(r);
    }
    if (skipped) {
      DebugUtils::Warning("[Combinded Cnt] -- Send same request!");
      // Runs from the back so that erasing doesn't shift the indexes still to be visited. It
      // clears finished requests from the whole queue, including those beyond the end of the
      // batch.
      for (std::size_t i = requests.size(); i-- > 0;)
        if (requests[i]->IsDone) requests.erase(requests.begin() + static_cast<std::ptrdiff_t>(i));
    }
  } else {
    add(requests.front());
  }
  if (m_listRequests.empty()) return;

  // Read once, so the envelope, the encoding and the form's "u" field all carry the same uid and
  // session id.
  const NetworkIdentity identity = NetworkHooks::CurrentIdentity();
  m_RequestDicData = nlohmann::ordered_json::object();
  m_RequestDicData["u"] = identity.m_UId;
  m_RequestDicData["t"] = m_listRequests.size();
  m_RequestDicData["s"] = identity.m_SessionId;
  m_RequestDicData["d"] = nlohmann::ordered_json::array();
  for (const auto& r : m_listRequests) {
    int hash = 0;
    m_RequestDicData["d"].push_back(r->ToDictionary(hash));
  }
  // Texts that are not valid UTF-8 (a log line, say) travel with replacement characters.
  m_RequestStringData = m_RequestDicData.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  const auto body = NetworkCodec::EncodeRequest(m_RequestStringData, identity.m_UId, identity.m_SessionId);
  m_RequestForm = plat::WebForm{{"u", std::to_string(identity.m_UId)}, {"data", body.m_Data}, {"k", body.m_Digest}};
}

// A held www counts as in flight even after its answer has arrived; only Release makes room for
// the next post. True means the post was started, not that it succeeded.
bool CombinedHttpConnect::Connect() {
  if (www || !m_RequestForm || !m_pass) return false;
  plat::WebTransport* transport = NetworkEngine::Transport();
  if (!transport) {
    DebugUtils::Warning("[Combinded Cnt] -- No web transport to send on");
    return false;
  }
  const std::string url = GetGameServerURL(m_pass->GetServerType());
  www = transport->Post(url, *m_RequestForm);
  NetworkTrace("[Combinded Cnt] -- Time: " + std::to_string(GameTime::GetMilSecTime()) + " Connect to " + url +
               " requestStringData=" + m_RequestStringData);
  return true;
}

bool CombinedHttpConnect::IsGotResponse() const { return www && www->IsDone(); }

bool CombinedHttpConnect::ParseResponse() {
  if (!m_pass || !www) return false;
  NetworkPass& pass = *m_pass;
  // Must start at 0: ParseOneResponse records a failure only while the code is still 0, which is
  // how the first one is kept.
  pass.ErrorCode = 0;
  if (!www->Error().empty()) {
    pass.ErrorCode = 201;
    pass.ErrorText = www->Error();
    NetworkTrace("[Combinded Cnt] -- Network response error:" + pass.ErrorText);
    return false;
  }
  std::string text;
  // A bit test: only the game flag matters here, whatever other flags are set.
  if (NetworkDefine::sCompressedReponse & NetworkDefine::COMPRESSFLAG_GAME) {
    const auto inflated = NetworkEngine::DecompressFile(www->Bytes());
    if (inflated.m_Status == NetworkCodec::InflateStatus::Empty) {
      pass.ErrorCode = 301;
      pass.ErrorText = "Failed to decompress the response.";
      DebugUtils::Error("[Combinded Cnt] -- " + pass.ErrorText);
      return false;
    }
    if (inflated.m_Status == NetworkCodec::InflateStatus::Failed) {
      const std::string url = www->Url();
      pass.ErrorCode = 401;
      pass.ErrorText = "[Combinded Cnt] -- Exception when decompress the response from " + url + ":\n msg=" +
                       inflated.m_Message + ":\n data=" +
                       Utils::GetString({reinterpret_cast<const std::uint8_t*>(www->Bytes().data()),
                                         std::min(www->Bytes().size(), kMaxTracedBytes)}) +
                       ":\n as text=" + Capped(www->Bytes());
      // The error line names the server and the reason only: answer bytes are never logged at
      // error level (error lines are reported). The trace shows the start of them.
      DebugUtils::Error("[Combinded Cnt] -- Exception when decompress the response from " + HostOf(url) +
                        ": msg=" + inflated.m_Message);
      NetworkTrace(pass.ErrorText);
      return false;
    }
    text = inflated.m_Bytes;
  } else {
    text = www->Bytes();
    // Holds the whole answer even when all goes well, so a filled ErrorText alone doesn't mean
    // failure.
    pass.ErrorText = text;
  }
  NetworkTrace("[Combinded Cnt] -- Response :       Time: " + std::to_string(GameTime::GetMilSecTime()) + "\n" + text);

  if (!NetworkCodec::NestingWithin(text, kMaxAnswerDepth)) return false;
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line turns into a plain false.
  const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.is_array()) return false;
  bool all = true;
  // The call stands left of the && on purpose. The other way round, one failed element would
  // short-circuit the rest and their requests would never see their answers.
  for (const auto& element : answer) all = ParseOneResponse(element) && all;
  return all;
}

// True means the element's request is finished, now or earlier. A request that is not done after
// Respond stays in the pass's queue, while a finished one is removed from it.
bool CombinedHttpConnect::ParseOneResponse(const nlohmann::json& element) {
  NetworkPass& pass = *m_pass;
  if (!element.is_object()) return false;
  const auto o = element.find("o");
  if (o == element.end() || !o->is_number_integer()) return false;
  // Guards the narrowing to 32 bits. Large positive serials are refused first; the comparison
  // below catches negative ones that wrap, such as -4294967295, which would become 1 and match
  // request 1.
  const auto found = o->is_number_unsigned() && o->get<std::uint64_t>() > 0x7FFFFFFFu
                         ? m_dicRequests.end()
                         : m_dicRequests.find(static_cast<std::int32_t>(o->get<std::int64_t>()));
  if (found == m_dicRequests.end() || o->get<std::int64_t>() != found->first) {
    // An element for a serial outside the batch: its code is kept unless an earlier element
    // failed already.
    const auto r = element.find("r");
    if (pass.ErrorCode == 0 && r != element.end() && r->is_number_integer()) pass.ErrorCode = r->get<std::int64_t>();
    return false;
  }
  // A copy of the pointer, so the request stays alive while it is erased from the queue. The batch
  // map keeps it too, which lets a second element for it still be recognised.
  const std::shared_ptr<VastelRequest> request = found->second;
  if (request->IsDone) return true;  // a second element for an answered request is ignored
  try {
    request->Respond(element);
  } catch (...) {
    // A handler that throws has run; the request is not answered twice.
    plat::Log::Exception(std::current_exception());
    request->IsDone = true;
  }
  if (request->IsDone) {
    std::erase(pass.VastelRequests(), request);
    return true;
  }
  // Only the first failure is reported: if two requests fail with flags 5 and 7, the pass keeps 5
  // with that request's serial and command id.
  if (pass.ErrorCode == 0) {
    pass.ErrorSerialId = request->SerialId;
    pass.ErrorCmdId = request->CmdId;
    pass.ErrorCode = request->ResultFlag;
  }
  return false;
}

// Frees the connection so Connect can post again, but the form is gone too, so Initial has to come
// first. m_pass keeps its old value until then.
void CombinedHttpConnect::Release() {
  m_dicRequests.clear();
  m_listRequests.clear();
  m_RequestStringData.clear();
  m_RequestDicData = nullptr;
  www.reset();
  m_RequestForm.reset();
}

// None until the answer is complete. The result is a copy of the bytes as received, still
// compressed if the server sent them so, and remains valid after Release.
std::optional<std::string> CombinedHttpConnect::GetResultBytes() const {
  if (!www || !www->IsDone()) return std::nullopt;
  return www->Bytes();
}

std::optional<std::string> CombinedHttpConnect::GetResultString() const { return GetResultBytes(); }

// The account address is filled from the gateway setting on first use and then reused.
std::string CombinedHttpConnect::GetGameServerURL(GameConstants::ServerType type) {
  if (type == GameConstants::eLogicServer) return s_LogicServerURL;
  if (type == GameConstants::eAccountServer) {
    if (s_AccountServerURL.empty()) s_AccountServerURL = s_AccountGateway;
    return s_AccountServerURL;
  }
  return {};
}

void CombinedHttpConnect::SetLogicServerUrl(std::string url) { s_LogicServerURL = std::move(url); }

bool CombinedHttpConnect::SetAccountGateway(std::string url) {
  if (!IsWebAddress(url)) {
    DebugUtils::Warning("The account gateway setting is not an http or https address; keeping " + s_AccountGateway);
    return false;
  }
  s_AccountGateway = std::move(url);
  // Drops the address derived from the old setting; otherwise GetGameServerURL would go on
  // returning it.
  s_AccountServerURL.clear();
  return true;
}

// Also puts the gateway setting back to its default, so the next account lookup starts from that.
void CombinedHttpConnect::ResetServerUrls() {
  s_AccountServerURL.clear();
  s_LogicServerURL.clear();
  s_AccountGateway = kDefaultAccountGateway;
}
