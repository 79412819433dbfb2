// The ten analytics events and their value maps.
#include "client/services/diagnostics/AnalyticsManager.h"

#include "client/services/data/CommonManager.h"
#include "client/services/data/GameTime.h"

namespace {
// Turns moments of the game into named events with a map of values and hands them to the installed
// sink. Each event method fills its map from these small helpers and its own arguments, then goes
// through Send. Uid, time and counters are read at the moment of the call, so what an event
// reports depends on whether the caller changes that state before or after it. The key texts are
// what the sink receives.
AnalyticsValue Uid() { return CommonManager::Instance().Uid(); }
AnalyticsValue Time() { return GameTime::GetSecTime(); }
AnalyticsValue Type(BattleType type) { return BattleTypeName(type); }
// Takes the count as it stands; nothing here raises it. Whether the current battle is included
// depends on when the caller counts it.
AnalyticsValue BattleTimes(BattleType type) { return CommonManager::Instance().GetPlayerBattleTimes(type); }
// A battle without a room is allowed: a null pointer reports 0 players here and the text "null" as
// the room name below.
AnalyticsValue PlayerCount(const AnalyticsRoom* room) { return room != nullptr ? room->m_PlayerCount : 0; }
AnalyticsValue Room(const AnalyticsRoom* room) { return room != nullptr ? room->m_Name : std::string("null"); }
}  // namespace

// Built on the first call and shared from then on; C++ makes that first construction safe between
// threads.
AnalyticsManager& AnalyticsManager::instance() {
  static AnalyticsManager manager;
  return manager;
}

// The round goes out as text, so round 7 becomes "7". No source, or a source without a current
// round, gives "0", which cannot be told apart from a real round 0.
std::string AnalyticsManager::Round() const {
  const std::optional<std::int32_t> round = m_RoundSource ? m_RoundSource() : std::nullopt;
  return std::to_string(round.value_or(0));
}

// Without a sink the event is dropped, not kept for later, so a sink has to be in place before the
// first event that matters. The callers have built the values by then in either case.
void AnalyticsManager::Send(const std::string& name, AnalyticsValues values) {
  if (m_Sink != nullptr) m_Sink->CustomEvent(name, values);
}

void AnalyticsManager::EnterGame() { Send("EnterGame", {{"UId", Uid()}, {"Time", Time()}}); }
void AnalyticsManager::GamePause() { Send("GamePause", {{"UId", Uid()}, {"Time", Time()}}); }
void AnalyticsManager::GameQuit() { Send("GameQuit", {{"UId", Uid()}, {"Time", Time()}}); }

void AnalyticsManager::StartBattle(BattleType type, const AnalyticsRoom* room) {
  Send("StartBattle", {{"UId", Uid()},
                       {"Type", Type(type)},
                       {"BattleTimes", BattleTimes(type)},
                       {"PlayerCount", PlayerCount(room)},
                       {"Room", Room(room)},
                       {"Time", Time()}});
}

// Carries the values of StartBattle plus the outcome and the round, which are known only at the
// end.
void AnalyticsManager::BattleEnd(BattleType type, const AnalyticsRoom* room, bool isWin) {
  Send("BattleEnd", {{"UId", Uid()},
                     {"Type", Type(type)},
                     {"BattleTimes", BattleTimes(type)},
                     {"PlayerCount", PlayerCount(room)},
                     {"Room", Room(room)},
                     {"IsWin", isWin},
                     {"Round", Round()},
                     {"Time", Time()}});
}

// Leaves out BattleTimes and PlayerCount, unlike BattleEnd.
void AnalyticsManager::FirstBattleFinish(BattleType type, const AnalyticsRoom* room, bool isWin) {
  Send("FirstBattleFinish", {{"UId", Uid()},
                             {"Type", Type(type)},
                             {"Room", Room(room)},
                             {"IsWin", isWin},
                             {"Round", Round()},
                             {"Time", Time()}});
}

// Has the round in which the player left but no IsWin.
void AnalyticsManager::ManualQuitBattle(BattleType type, const AnalyticsRoom* room) {
  Send("ManualQuitBattle", {{"UId", Uid()},
                            {"Type", Type(type)},
                            {"BattleTimes", BattleTimes(type)},
                            {"PlayerCount", PlayerCount(room)},
                            {"Room", Room(room)},
                            {"Round", Round()},
                            {"Time", Time()}});
}

// WaitTimes holds the rating counter stored for the current uid, so it changes with the player.
void AnalyticsManager::RateInStore() {
  Send("RateInStore", {{"UId", Uid()}, {"WaitTimes", CommonManager::Instance().OnGetRateTimes()}, {"Time", Time()}});
}

// The event is named "Tutorial", not after the method.
void AnalyticsManager::ShowingTutorial(std::int32_t step) {
  Send("Tutorial", {{"UId", Uid()}, {"Step", step}, {"Time", Time()}});
}

void AnalyticsManager::ChangeAvatar(const std::string& avatar) {
  Send("ChangeAvatar", {{"UId", Uid()}, {"Avatar", avatar}, {"Time", Time()}});
}
