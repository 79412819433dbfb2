// The connection of a pass's protocol requests: selects a batch from the queue, posts it as one
// JSON envelope (u, data, k), and hands each element of the answer array to its request.
// Holds the two server addresses, which live for the process.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/services/boot/GameConstants.h"
#include "client/services/network/VastelRequest.h"
#include "platform/net/WebRequest.h"

class NetworkPass;

class CombinedHttpConnect {
 public:
  using RequestList = std::vector<std::shared_ptr<VastelRequest>>;

  // Selects the batch from the pass's queue (serials below maxSerialId) and builds its form.
  void Initial(RequestList& requests, std::int32_t maxSerialId, NetworkPass* pass);
  // Starts the post; false when one is in flight or there is nothing to send.
  bool Connect();
  bool IsGotResponse() const;
  // Reads the answer and hands its elements to their requests; true when every element was
  // handled.
  bool ParseResponse();
  void Release();
  std::optional<std::string> GetResultBytes() const;
  std::optional<std::string> GetResultString() const;

  // The batch in queue order (for tests and traces).
  const RequestList& Batch() const { return m_listRequests; }
  const std::string& RequestText() const { return m_RequestStringData; }

  // The account server's gateway (the setting, unless set already) or the logic server's
  // address; "" for any other server and for the logic server before the version answer.
  static std::string GetGameServerURL(GameConstants::ServerType type);
  static void SetLogicServerUrl(std::string url);
  // The account gateway setting: an absolute http or https address; anything else is refused
  // (false) and the setting stays as it was.
  static bool SetAccountGateway(std::string url);
  static const std::string& AccountGateway() { return s_AccountGateway; }
  // Forgets both addresses (tests).
  static void ResetServerUrls();

  static constexpr const char* kDefaultAccountGateway = "http://127.0.0.1:8765/gateway.php";

 private:
  bool ParseOneResponse(const nlohmann::json& element);

  std::unique_ptr<plat::WebRequest> www;
  NetworkPass* m_pass = nullptr;
  std::map<std::int32_t, std::shared_ptr<VastelRequest>> m_dicRequests;
  RequestList m_listRequests;
  std::optional<plat::WebForm> m_RequestForm;
  std::string m_RequestStringData;
  nlohmann::ordered_json m_RequestDicData;

  static inline std::string s_AccountServerURL;
  static inline std::string s_LogicServerURL;
  static inline std::string s_AccountGateway = kDefaultAccountGateway;
};

// Whether a text is an absolute http or https address with a host.
bool IsWebAddress(std::string_view url);
// The host (with its port) of such an address; "" for any other text.
std::string WebAddressHost(std::string_view url);
