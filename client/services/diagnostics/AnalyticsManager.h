// The client's analytics events: each operation builds one value map, always with the player's
// user id and the server time, and hands one event to the analytics sink. Nothing is queued.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/services/data/BattleType.h"
#include "client/services/diagnostics/AnalyticsSink.h"

// What the battle events read of the battle's room.
struct AnalyticsRoom {
  std::string m_Name;
  std::int32_t m_PlayerCount = 0;
};

class AnalyticsManager {
 public:
  static AnalyticsManager& instance();

  // Events go to the sink; without one they are dropped. The sink must outlive its use.
  void SetSink(IAnalyticsSink* sink) { m_Sink = sink; }
  // The round of the running simulation's level brain; none when no simulation runs, and the
  // events then send "0".
  void SetRoundSource(std::function<std::optional<std::int32_t>()> source) { m_RoundSource = std::move(source); }

  void EnterGame();
  void GamePause();
  void GameQuit();
  // room: none when the battle has no room ("PlayerCount" 0, "Room" "null").
  void StartBattle(BattleType type, const AnalyticsRoom* room);
  void BattleEnd(BattleType type, const AnalyticsRoom* room, bool isWin);
  void FirstBattleFinish(BattleType type, const AnalyticsRoom* room, bool isWin);
  void ManualQuitBattle(BattleType type, const AnalyticsRoom* room);
  void RateInStore();
  void ShowingTutorial(std::int32_t step);
  void ChangeAvatar(const std::string& avatar);
  // Does nothing.
  void LogInfo(const std::string&, const AnalyticsValues&) {}

 private:
  AnalyticsManager() = default;
  void Send(const std::string& name, AnalyticsValues values);
  std::string Round() const;

  IAnalyticsSink* m_Sink = nullptr;
  std::function<std::optional<std::int32_t>()> m_RoundSource;
};
