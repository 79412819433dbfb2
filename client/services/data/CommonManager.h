// The player-data manager: the logged-in player's user id, by which the per-player settings
// keys and the reports are made, and the per-player counters kept in the settings store.
#pragma once
#include <cstdint>

#include "client/services/boot/DataManager.h"
#include "client/services/data/BattleType.h"

class CommonManager : public DataManagerSingletonBase<CommonManager> {
 public:
  // 0 before the first user-info answer and after a restart.
  std::int32_t Uid() const { return m_uid; }
  void SetUid(std::int32_t uid) { m_uid = uid; }

  // Battles ended of that kind on this device (not per player); 0 when never counted.
  std::int32_t GetPlayerBattleTimes(BattleType type) const;
  // The rating-prompt counter of the current player; 0 when missing.
  std::int32_t OnGetRateTimes() const;

  // Nothing in the client resets the player data; a reset keeps everything and says nothing.
  void Reset() override {}

 private:
  std::int32_t m_uid = 0;
};
