// The request engine and its per-server pass state machine.
#include "client/services/network/NetworkEngine.h"

#include <chrono>
#include <limits>

#include "client/services/diagnostics/DebugUtils.h"
#include "client/services/diagnostics/ErrorReporter.h"
#include "client/services/diagnostics/Redaction.h"
#include "client/services/network/NetworkDefine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "platform/net/WebRequests.h"
#include "platform/scene/Engine.h"

namespace {
// Runs one request queue machine per server. NetworkEngine::Update steps each NetworkPass, which
// goes from Idle to waiting for a single transfer and back. Plain requests and game commands wait
// in two queues, and serial numbers from one counter keep their order across both. A transfer ends
// in success, in a retry through Idle, or in a final failure that clears the pass; in Timeout and
// DataError, Update does nothing more. Start must come before requests are added, since without a
// pass they are dropped with an error line.
constexpr std::int32_t kNoSerial = std::numeric_limits<std::int32_t>::max();  // 2,147,483,647
// One below kNoSerial, so no queued request can carry the mark of an empty queue.
constexpr std::int32_t kLastSerial = 0x7FFFFFFE;
constexpr float kLongestHeartbeatGap = 120;

const auto kApplicationStart = std::chrono::steady_clock::now();
std::function<double()> g_Clock;
// Not owned: whoever sets it must keep it alive until it is replaced.
plat::WebTransport* g_Transport = nullptr;

const char* ServerTypeName(GameConstants::ServerType type) {
  switch (type) {
    case GameConstants::eAccountServer: return "eAccountServer";
    case GameConstants::eLogicServer: return "eLogicServer";
  }
  return "?";
}
}  // namespace

// The text is redacted before it is logged. With NDEBUG it is dropped, though callers have still
// built it.
void NetworkTrace(std::string_view text) {
#ifndef NDEBUG
  DebugUtils::LogNetwork(Redaction::Redact(text));
#else
  (void)text;
#endif
}

// Emptied hooks must be tested before they are called, as ShowNoNetworkBox and
// NetworkErrorCallback do.
void NetworkHooks::Clear() {
  Identity = {};
  OpenErrorBox = {};
  Restart = {};
  IsHomeViewOpen = {};
  CurrentBattleType = {};
  SetSocialHint = {};
  OnStatus = {};
  OnServerMaintainTime = {};
  RequestLoopFriendlyInvite = {};
  TextByKey = {};
  ScheduleNotification = {};
  CancelNotification = {};
}

// ---------------------------------------------------------------------------------------------
// NetworkPass

NetworkPass::NetworkPass(ServerType type) : m_ServerType(type) {}

void NetworkPass::Start() {
  // Drops what an earlier run left in the queues and connections before the pass may send again.
  Clear();
  m_EnableNetwork = true;
  m_State = eState::Idle;
}

void NetworkPass::Stop() {
  m_EnableHeartBeat = false;
  // Queues and a running transfer stay as they are; Update simply returns from now on.
  m_EnableNetwork = false;
}

std::int32_t NetworkPass::NextSerialId() {
  // After 2,147,483,646 comes 1, which skips 0, the serial of an HttpRequest that was never
  // queued.
  m_CurRequestSerialId = m_CurRequestSerialId >= kLastSerial ? 1 : m_CurRequestSerialId + 1;
  return m_CurRequestSerialId;
}

void NetworkPass::AddGameRequest(std::shared_ptr<VastelRequest> request, bool sync) {
  if (!request) return;
  request->SerialId = NextSerialId();
  // The setting only takes the permission away; a request that may not be combined stays so when
  // it is on.
  if (!NetworkDefine::sCombineRequest) request->CanCombined = false;
  m_VastelRequests.push_back(std::move(request));
  // Makes the last batch look long past, so the next idle update need not wait for the interval.
  if (sync) m_IdleTime = 0;
}

std::shared_ptr<HttpRequest> NetworkPass::CreateHttpRequestWithUri(const std::vector<std::string>& url,
                                                                   const std::string& uri,
                                                                   std::optional<std::map<std::string, std::string>> hash,
                                                                   const std::string& key,
                                                                   HttpRequest::CallbackFunc callback, int appFlag) {
  std::vector<std::string> addresses;
  // The operation is appended to each alternative, so a retry changes the host but not what is
  // asked.
  for (const auto& u : url) addresses.push_back(u + uri);
  // With the setting at 1, flag 0 (game) reads bit 0 and expects a deflated answer, while flag 3
  // (mail) reads 0. The range test keeps the shift defined.
  const bool compression = appFlag >= 0 && appFlag < 31 && ((NetworkDefine::sCompressedReponse >> appFlag) & 1) != 0;
  auto request = std::make_shared<HttpRequest>(std::move(addresses), std::move(hash), key, std::move(callback), compression, this);
  request->SerialId = NextSerialId();
  m_HttpRequests.push_back(request);
  // The queue shares the request with the caller, who can still set its retry and ignore options
  // before an update sends it.
  return request;
}

void NetworkPass::StartHeartBeat() {
  m_EnableHeartBeat = true;
  SendHeartBeat();
}

void NetworkPass::SendHeartBeat() {
  // Without a session the heartbeat time stays unchanged, so idle updates keep trying until there
  // is one.
  if (NetworkHooks::CurrentIdentity().m_SessionId.empty()) return;
  m_HeartTime = static_cast<float>(NetworkEngine::Clock());
  NetworkRequests::HeartBeatGame();
}

void NetworkPass::Update() {
  if (!m_EnableNetwork) return;
  // One reading serves the whole step, so connect time, interval and timeout are measured against
  // the same instant.
  m_CurTime = static_cast<float>(NetworkEngine::Clock());
  switch (m_State) {
    case eState::Idle: UpdateIdle(); break;
    case eState::WaitingResponse: CheckCommon(); break;
    case eState::WaitingCombinedResponse: CheckCombined(); break;
    case eState::Timeout:
    case eState::DataError: break;  // only a restart goes on from here
  }
}

void NetworkPass::UpdateIdle() {
  m_IsFreeInStack = true;
  // An empty queue counts as the highest serial, so it never wins the comparison below.
  const std::int32_t plainHead = m_HttpRequests.empty() ? kNoSerial : m_HttpRequests.front()->SerialId;
  const std::int32_t batchHead = m_VastelRequests.empty() ? kNoSerial : m_VastelRequests.front()->SerialId;
  if (!m_HttpRequests.empty() || !m_VastelRequests.empty()) m_IsFreeInStack = false;

  // The lower serial is the older request. With a plain request 7 and a command 5 waiting, the
  // batch goes first and gets 7 as its limit.
  if (!m_HttpRequests.empty() && plainHead < batchHead) {
    SendCommon();
  } else if (!m_VastelRequests.empty()) {
    const float window = NetworkDefine::sRequestIntervalTime;
    // Commands gather until the interval since the last batch is over: with 0.5 and a batch at
    // 10.0, the next goes at 10.5. A waiting plain request lifts the wait, because older commands
    // stand before it.
    if ((window > 0 && m_CurTime - m_IdleTime >= window) || plainHead != kNoSerial || window == 0) SendCombined(plainHead);
  }

  // Only an update that found both queues empty sends a heartbeat, so other traffic postpones it.
  if (m_ServerType == GameConstants::eLogicServer && NetworkDefine::sHeartbeatRequest && m_EnableHeartBeat &&
      m_IsFreeInStack) {
    const float since = m_CurTime - m_HeartTime;
    // The first test caps the setting: an interval of 300 still gives a heartbeat after 120
    // seconds.
    if (since >= kLongestHeartbeatGap || since >= NetworkDefine::sHeartBeatInterval) SendHeartBeat();
  }
}

void NetworkPass::SendCombined(std::int32_t maxSerialId) {
  if (!m_CombinedHttpConnect) m_CombinedHttpConnect = std::make_unique<CombinedHttpConnect>();
  m_CombinedHttpConnect->Initial(m_VastelRequests, maxSerialId, this);
  // When the connection does not start, the state stays Idle and a later update tries again.
  if (m_CombinedHttpConnect->Connect()) {
    m_State = eState::WaitingCombinedResponse;
    m_ConnectTime = m_CurTime;
    m_IdleTime = m_CurTime;
  }
}

void NetworkPass::SendCommon() {
  if (!m_CommonHttpConnect) m_CommonHttpConnect = std::make_unique<CommonHttpConnect>();
  // The request stays in the queue while it is in flight; the connection removes it once it is
  // handled.
  m_CommonHttpConnect->Initial(m_HttpRequests.front(), this);
  if (m_CommonHttpConnect->Connect()) {
    m_State = eState::WaitingResponse;
    m_ConnectTime = m_CurTime;
  }
}

void NetworkPass::MeasureAnswer() {
  if (!NetworkEngine::NETWORK_CAL_RESPONDING_TIME) return;
  // The current time was read before parsing, so handling the answer is not counted. Timeouts are
  // measured as well.
  m_RespondTime = m_CurTime - m_ConnectTime;
  if (m_RespondTime > MaxRespondTime) MaxRespondTime = m_RespondTime;
}

std::string NetworkPass::FailureText() const {
  return NetworkEngine::FailureText(ErrorCode, ErrorText, ErrorSerialId, ErrorCmdId);
}

void NetworkPass::RetryCombined() {
  // Sending again is left to UpdateIdle, which picks from the queues as for a first attempt.
  m_State = eState::Idle;
  ++CombinedRetryTimes;
  NetworkTrace("[Combined Cnt] -- Retry " + std::to_string(CombinedRetryTimes));
}

void NetworkPass::CheckCombined() {
  if (!m_CombinedHttpConnect) {
    m_State = eState::Idle;
    return;
  }
  if (m_CombinedHttpConnect->IsGotResponse()) {
    const bool parsed = m_CombinedHttpConnect->ParseResponse();
    // The failure details are on the pass, so FailureText can still read them after this.
    m_CombinedHttpConnect->Release();
    MeasureAnswer();
    if (parsed) {
      m_State = eState::Idle;
      CombinedRetryTimes = 0;
    } else if (ErrorCode == 201 && CombinedRetryTimes < NetworkDefine::sMaxRetryTime) {
      // Only code 201 is tried again, and with a maximum of 3 that makes four attempts; another
      // code is final at once.
      RetryCombined();
    } else {
      const std::string text = FailureText();
      DebugUtils::Error("NetDataError! eCode:" + text);
      NetworkEngine::ShowNoNetworkBox(text);
      m_State = eState::DataError;
      // Drops everything queued on this pass, not just the failed batch, so the text is built
      // before.
      Clear();
    }
    return;
  }
  if (m_CurTime - m_ConnectTime > NetworkDefine::sConnectTimeout) {
    MeasureAnswer();
    m_CombinedHttpConnect->Release();
    if (CombinedRetryTimes >= NetworkDefine::sMaxRetryTime) {
      NetworkEngine::ShowNoNetworkBox("");
      m_State = eState::Timeout;
      Clear();
    } else {
      RetryCombined();
    }
  }
}

void NetworkPass::RetryCommon() {
  m_State = eState::Idle;
  // The count is also the index HttpRequest::Url uses, so the next attempt moves on to the next
  // address.
  ++RetryTimes;
  NetworkTrace("[Common Cnt] -- Retry " + std::to_string(RetryTimes));
}

void NetworkPass::CheckCommon() {
  if (!m_CommonHttpConnect) {
    m_State = eState::Idle;
    return;
  }
  CommonHttpConnect& connect = *m_CommonHttpConnect;
  // Ends a request that has no retries left. Either way the whole pass is cleared; the fail
  // operation only decides whether the player sees the box and the pass halts, or it goes on from
  // Idle.
  auto finalFailure = [&](eState onDialog) {
    if (connect.FailOperation() == HttpRequest::FailOperationType::ErrorDialog) {
      NetworkEngine::ShowNoNetworkBox("");
      m_State = onDialog;
    } else {
      m_State = eState::Idle;
    }
    Clear();
  };
  if (connect.IsGotResponse()) {
    // Read before parsing, because the answer's callback may clear the pass, and a released
    // connection has no address.
    const std::string used = connect.Url();
    const bool parsed = connect.ParseResponse();
    if (!parsed && connect.CanIgnoreWhenErrorOrTimeout()) connect.Ignore();
    MeasureAnswer();
    if (parsed) {
      m_State = eState::Idle;
      // Success after a retry means an earlier attempt failed, so the form that worked is put
      // first for every service. Requests already created keep their own copy of the addresses.
      if (RetryTimes > 0) {
        if (NetworkDefine::IsIpStyle(used)) NetworkDefine::RegroupURLWithIPFirst();
        else NetworkDefine::RegroupURLWithURLFirst();
      }
      RetryTimes = 0;
    } else if (connect.CanRetryWhenErrorOrTimeout() && RetryTimes < NetworkDefine::sMaxRetryTime) {
      RetryCommon();
    } else {
      finalFailure(eState::DataError);
    }
    // Needed after a retry too: Connect refuses while the old transfer is still held.
    if (m_CommonHttpConnect) m_CommonHttpConnect->Release();
    return;
  }
  if (m_CurTime - m_ConnectTime > NetworkDefine::sConnectTimeout) {
    MeasureAnswer();
    bool retryable = connect.CanRetryWhenErrorOrTimeout();
    if (connect.CanIgnoreWhenErrorOrTimeout()) {
      connect.Ignore();
      // Ignore has taken the request off the queue, so the retry branch only returns the pass to
      // Idle for the next one; it still raises the count.
      retryable = true;
    }
    if (retryable && RetryTimes < NetworkDefine::sMaxRetryTime) RetryCommon();
    else finalFailure(eState::Timeout);
    if (m_CommonHttpConnect) m_CommonHttpConnect->Release();
  }
}

void NetworkPass::Clear() {
  // Dropped requests do not get their callbacks.
  m_HttpRequests.clear();
  m_VastelRequests.clear();
  // A friend application dropped with the queue never gets its answer.
  if (m_ServerType == GameConstants::eLogicServer) NetworkRequests::IsAddFriendBack = true;
  if (m_CommonHttpConnect) m_CommonHttpConnect->Release();
  if (m_CombinedHttpConnect) m_CombinedHttpConnect->Release();
  RetryTimes = 0;
  CombinedRetryTimes = 0;
}

// ---------------------------------------------------------------------------------------------
// NetworkEngine

NetworkEngine& NetworkEngine::instance() {
  if (!s_instance) s_instance = std::make_shared<NetworkEngine>();
  return *s_instance;
}

// The next call of instance builds a new engine, which needs Start before it has passes.
void NetworkEngine::ReleaseInstance() { s_instance.reset(); }

void NetworkEngine::Start() {
  for (const ServerType type : {GameConstants::eAccountServer, GameConstants::eLogicServer}) {
    auto pass = std::make_shared<NetworkPass>(type);
    pass->Start();
    m_dicNetworkPass.emplace_back(type, std::move(pass));
  }
  // Error reports travel as bug-report commands from now on.
  ErrorReporter::SetReportBugSender([](const std::string& report) { NetworkRequests::ReportBug(report); });
}

void NetworkEngine::Update() {
  // An answer handler that updates the engine again would parse its own answer once more.
  if (m_Updating) {
    DebugUtils::Warning("NetworkEngine::Update called from inside an update; ignored");
    return;
  }
  // The engine and its passes outlive this update even when a handler releases them.
  const std::shared_ptr<NetworkEngine> self = s_instance;
  m_Updating = true;
  // Clears the flag on each way out, even when a handler throws. It is declared after self, so it
  // is destroyed first, while the engine still exists.
  struct Done {
    bool& m_Flag;
    ~Done() { m_Flag = false; }
  } done{m_Updating};
  m_NetworkPassTemp.clear();
  for (const auto& entry : m_dicNetworkPass) m_NetworkPassTemp.push_back(entry.second);
  // A handler may call Start or Stop and change the list, so the loop runs over its own copy,
  // which also keeps the passes alive.
  const auto passes = m_NetworkPassTemp;
  for (const auto& pass : passes) pass->Update();
}

void NetworkEngine::Stop() {
  // A running update may still hold these passes in its copy; once stopped, they return from
  // Update at once.
  for (const auto& entry : m_dicNetworkPass) entry.second->Stop();
  m_dicNetworkPass.clear();
}

// The pointer is not owned and is null before Start and after Stop.
NetworkPass* NetworkEngine::Pass(ServerType type) {
  for (const auto& entry : m_dicNetworkPass)
    if (entry.first == type) return entry.second.get();
  return nullptr;
}

void NetworkEngine::AddGameRequest(std::shared_ptr<VastelRequest> request, bool sync, ServerType serverType) {
  NetworkPass* pass = Pass(serverType);
  if (!pass) {
    DebugUtils::Error(std::string("Could not find network pass of ") + ServerTypeName(serverType) + ", request ID " +
                      std::to_string(request ? request->CmdId : 0));
    return;
  }
  pass->AddGameRequest(std::move(request), sync);
}

void NetworkEngine::StartHeartBeat() {
  if (NetworkPass* pass = Pass(GameConstants::eLogicServer)) pass->StartHeartBeat();
}

void NetworkEngine::StopHeartBeat() {
  if (NetworkPass* pass = Pass(GameConstants::eLogicServer)) pass->StopHeartBeat();
}

// An empty function brings back the built-in clock.
void NetworkEngine::SetClock(std::function<double()> seconds) { g_Clock = std::move(seconds); }

double NetworkEngine::Clock() {
  if (g_Clock) return g_Clock();
  // The steady clock ignores changes of the system time, and counting from program start keeps the
  // values small for the passes' float fields.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kApplicationStart).count();
}

void NetworkEngine::SetTransport(plat::WebTransport* transport) { g_Transport = transport; }

plat::WebTransport* NetworkEngine::Transport() {
  // A transport that was set goes before the engine's own. With neither, plain requests do not
  // start and stay queued.
  if (g_Transport) return g_Transport;
  if (plat::Engine* engine = plat::Engine::Current()) return &engine->Service<plat::WebRequests>().Transport();
  return nullptr;
}

bool NetworkEngine::CompressFileOld(std::string_view input, std::string& output) {
  output = NetworkCodec::Deflate(input);
  // Even empty input deflates to a few bytes, so empty output means that the deflater did not
  // start.
  return !output.empty();
}

NetworkCodec::InflateResult NetworkEngine::DecompressFile(std::string_view input) {
  return NetworkCodec::Inflate(NetworkCodec::SkipLeadingBreaks(input));
}

std::string NetworkEngine::FailureText(std::int64_t code, const std::string& errorText, std::int32_t serial, std::int32_t cmd) {
  switch (code) {
    case 201: return errorText.empty() ? "Network Error" : errorText;
    case 77771: return "Server is under maintenance!";
    case 77772: return "This account has been frozen.";
    case 77773: return "Login on other devices!";
    case 77778: return "Session Timed Out";
    case 1009012: return "This player is online!";
    case 1009014: return "This player has a shield.";
    default:
      // Serial 12, command 34 and code 999 read "Response data error: 12, cmd:34, code:999".
      return "Response data error: " + std::to_string(serial) + ", cmd:" + std::to_string(cmd) + ", code:" + std::to_string(code);
  }
}

void NetworkEngine::ShowNoNetworkBox(const std::string& text) {
  const std::string content = text.empty() ? "Network Error" : text;
  // The callback is only handed over here; the restart waits until the box runs it. Without a hook
  // the failure is just logged.
  if (NetworkHooks::OpenErrorBox) NetworkHooks::OpenErrorBox("Network Error", content, &NetworkEngine::NetworkErrorCallback);
  else DebugUtils::Warning("Network Error: " + content);
}

void NetworkEngine::NetworkErrorCallback() {
  if (NetworkHooks::Restart) NetworkHooks::Restart();
}
