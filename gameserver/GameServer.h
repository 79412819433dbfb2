// The local game server's core, apart from HTTP: takes the body of a post to the account or
// the logic gateway and gives the answer to send. It decodes and checks the post, runs each
// command in its own transaction (or answers it from the replay cache), encodes the answer
// array, and applies the failure rules tests set. Safe to call from several threads.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "gameserver/Commands.h"
#include "gameserver/FailureInjection.h"
#include "gameserver/GameStore.h"
#include "gameserver/ReplayCache.h"
#include "gameserver/RequestDecoder.h"

// What to send back for one post.
struct GatewayAnswer {
  int m_Status = 200;
  std::string m_Body;
  std::string m_ContentType = "application/octet-stream";
  bool m_Drop = false;  // close the connection without a whole answer
  int m_DelayMs = 0;    // wait this long before answering
};

class GameServer {
 public:
  GameServer(const std::string& dbPath, ServerConfig config);

  // peer: the sender's network address (for the limits per address), empty for none.
  GatewayAnswer Handle(Gateway gateway, std::string_view body, std::string_view peer = {});

  void SetLogicUrl(std::string url);
  // The server clock in Unix seconds (the system clock unless set).
  void SetClock(std::function<std::int64_t()> unixSeconds);
  void SetMaintenance(const Maintenance& maintenance);
  void AddFault(const FaultRule& rule);
  void ClearFaults();
  // How many times each command was acted on (answers from the replay cache not counted).
  int ActedCount(std::int32_t cmd);
  // The test-hook requests of the HTTP front: "fault", "clear", "maintenance", "stats", "mail"
  // (sends a mail to a player).
  // Gives the HTTP status and a text or JSON answer.
  std::pair<int, std::string> Control(std::string_view what, std::string_view body);
  // Direct store access for tests and tools (not locked: use it while nothing is served).
  GameStore& Store() { return m_Store; }
  const ReplayCache& Replay() const { return m_Replay; }

  // What one post's answers may add up to before the rest of its commands are refused.
  static constexpr std::size_t kMaxAnswerBytes = 16u << 20;
  // How often the store's keeping rules run, in seconds of the server clock.
  static constexpr std::int64_t kHousekeepingSeconds = 600;

 private:
  struct SessionState;
  // One command's answer element as JSON text.
  std::string Answer(Gateway gateway, const DecodedElement& element, const SessionState& session, std::int64_t now,
                     std::string_view peer, const std::optional<FaultRule>& fault, bool& omit);
  nlohmann::json Act(const CommandEntry& entry, const DecodedElement& element, const SessionState& session,
                     std::int64_t now, std::string_view peer, const std::string& fingerprint, std::int64_t& result, bool& kept);
  std::string OpenSession(std::int64_t uid, std::int64_t now);
  bool MayCreateAccount(std::string_view peer, std::int64_t now);
  void HousekeepIfDue(std::int64_t now);

  // Guards everything below but the replay cache, which has its own lock.
  std::mutex m_Mutex;
  GameStore m_Store;
  ServerConfig m_Config;
  CommandTable m_Commands;
  ReplayCache m_Replay;
  FailureInjection m_Faults;
  Maintenance m_Maintenance;
  DecodeLimits m_Limits;
  std::function<std::int64_t()> m_Clock;
  std::map<std::int32_t, int> m_Acted;
  struct AddressWindow {
    std::int64_t m_Start = 0;
    int m_Count = 0;
  };
  std::map<std::string, AddressWindow, std::less<>> m_NewAccounts;  // by address, this hour
  std::int64_t m_LastHousekeeping = 0;
};
