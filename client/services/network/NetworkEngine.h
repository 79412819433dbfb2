// The HTTP request engine: the client's only channel to the game server. One NetworkPass per
// server (account, logic), each a small state machine ticked once per frame that numbers its
// requests, sends queued protocol requests as batches, retries after a time-out or transport
// error, sends the heartbeat on the logic pass, and ends a final failure in the "Network Error"
// box whose OK restarts the client. Everything runs on the main thread; a handler may queue
// new requests while its batch is being answered.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/services/boot/GameConstants.h"
#include "client/services/network/CombinedHttpConnect.h"
#include "client/services/network/CommonHttpConnect.h"
#include "client/services/network/HttpRequest.h"
#include "client/services/network/NetworkCodec.h"
#include "client/services/network/VastelRequest.h"

namespace plat {
class WebTransport;
}

class NetworkPass {
 public:
  enum class eState { Idle = 0, WaitingResponse = 1, WaitingCombinedResponse = 2, Timeout = 3, DataError = 4 };
  using ServerType = GameConstants::ServerType;

  explicit NetworkPass(ServerType type);

  void Start();
  void Stop();
  void Update();
  void AddGameRequest(std::shared_ptr<VastelRequest> request, bool sync);
  std::shared_ptr<HttpRequest> CreateHttpRequestWithUri(const std::vector<std::string>& url, const std::string& uri,
                                                        std::optional<std::map<std::string, std::string>> hash,
                                                        const std::string& key, HttpRequest::CallbackFunc callback,
                                                        int appFlag);
  void StartHeartBeat();
  void EnableHeartBeat() { m_EnableHeartBeat = true; }
  void StopHeartBeat() { m_EnableHeartBeat = false; }

  eState GetState() const { return m_State; }
  ServerType GetServerType() const { return m_ServerType; }
  std::vector<std::shared_ptr<HttpRequest>>& HttpRequests() { return m_HttpRequests; }
  std::vector<std::shared_ptr<VastelRequest>>& VastelRequests() { return m_VastelRequests; }
  bool m_EnableNetwork = true;

  // The last failure, written by the connections.
  std::int64_t ErrorCode = 0;
  std::string ErrorText;
  std::int32_t ErrorSerialId = 0;
  std::int32_t ErrorCmdId = 0;
  std::int32_t RetryTimes = 0;
  std::int32_t CombinedRetryTimes = 0;
  float MaxRespondTime = 0;

  // The last serial id handed out (0 in a new pass).
  std::int32_t CurrentSerialId() const { return m_CurRequestSerialId; }
  // Tests start the counter elsewhere to see it wrap.
  void SetCurrentSerialId(std::int32_t id) { m_CurRequestSerialId = id; }

 private:
  std::int32_t NextSerialId();
  void UpdateIdle();
  void SendCombined(std::int32_t maxSerialId);
  void SendCommon();
  void CheckCombined();
  void CheckCommon();
  void RetryCombined();
  void RetryCommon();
  void Clear();
  void SendHeartBeat();
  void MeasureAnswer();
  // The final failure's text in the box, from the error code.
  std::string FailureText() const;

  eState m_State = eState::Idle;
  std::int32_t m_CurRequestSerialId = 0;
  float m_ConnectTime = 0;
  float m_CurTime = 0;
  float m_RespondTime = 0;
  float m_IdleTime = 0;
  bool m_EnableHeartBeat = false;
  float m_HeartTime = 0;
  bool m_IsFreeInStack = true;
  std::unique_ptr<CommonHttpConnect> m_CommonHttpConnect;
  std::vector<std::shared_ptr<HttpRequest>> m_HttpRequests;
  std::unique_ptr<CombinedHttpConnect> m_CombinedHttpConnect;
  std::vector<std::shared_ptr<VastelRequest>> m_VastelRequests;
  ServerType m_ServerType;
};

class NetworkEngine {
 public:
  using NetworkPass = ::NetworkPass;
  using ServerType = GameConstants::ServerType;

  // The engine, created on first use with no passes.
  static NetworkEngine& instance();
  // Forgets the engine (a restart); the next use of instance makes a new one. Safe inside an
  // update: the engine and its passes live until that update returns.
  static void ReleaseInstance();

  void Start();
  // Updates every pass; a call from inside an update (an answer handler) does nothing.
  void Update();
  void Stop();
  void AddGameRequest(std::shared_ptr<VastelRequest> request, bool sync, ServerType serverType);
  void StartHeartBeat();
  void StopHeartBeat();
  // The pass of a server, or none.
  NetworkPass* Pass(ServerType type);

  // The clock of every pass: real seconds since the application started, not slowed by a time
  // scale. Tests set their own; none restores the default.
  static void SetClock(std::function<double()> seconds);
  static double Clock();
  // The transport requests go out on: the one set here, else the running engine's web request
  // service; none when neither exists.
  static void SetTransport(plat::WebTransport* transport);
  static plat::WebTransport* Transport();

  static inline bool NETWORK_CAL_RESPONDING_TIME = false;

  // zlib helpers of the request and answer bodies. CompressFileOld deflates the input at the
  // default level, fed through CopyStream in chunks of at most 2,000 bytes. DecompressFile
  // skips leading line breaks and blanks, then inflates one stream (capped).
  static bool CompressFileOld(std::string_view input, std::string& output);
  static NetworkCodec::InflateResult DecompressFile(std::string_view input);

  // The text of the error box after a batch's final failure with this code.
  static std::string FailureText(std::int64_t code, const std::string& errorText, std::int32_t serial, std::int32_t cmd);
  // Opens the untracked "Network Error" OK box (the text, or "Network Error" when empty); its
  // OK restarts the client.
  static void ShowNoNetworkBox(const std::string& text);
  static void NetworkErrorCallback();

 private:
  std::vector<std::pair<ServerType, std::shared_ptr<NetworkPass>>> m_dicNetworkPass;
  std::vector<std::shared_ptr<NetworkPass>> m_NetworkPassTemp;
  bool m_Updating = false;
  static inline std::shared_ptr<NetworkEngine> s_instance;
};

// The network trace: redacted, and compiled in only in debug builds.
void NetworkTrace(std::string_view text);
