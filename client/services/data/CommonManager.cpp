// The player-data manager's settings-store counters.
#include "client/services/data/CommonManager.h"

#include "client/services/data/PlayerPrefsManager.h"

std::int32_t CommonManager::GetPlayerBattleTimes(BattleType type) const {
  return PlayerPrefsManager::Instance().GetInt(PlayerPrefsManager::BATTLE_TIMES(type));
}

std::int32_t CommonManager::OnGetRateTimes() const {
  return PlayerPrefsManager::Instance().GetInt(PlayerPrefsManager::RATE_TIMES());
}
