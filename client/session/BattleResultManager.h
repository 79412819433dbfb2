// The battle bookkeeping of the current match: its battle type, and at the end of an online
// match one result row per player by final rank for the result screens.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "client/services/boot/DataManager.h"
#include "client/services/data/BattleResultData.h"
#include "client/services/data/BattleType.h"

class QelBrainData_Player;

class BattleResultManager : public DataManagerSingletonBase<BattleResultManager> {
 public:
  // Set when a game starts (Pve offline, Pvp in a "p" room, FriendAttack in an "f" room), back to
  // None when the player leaves the match.
  BattleType m_BattleType = BattleType::Pvp;
  // Final rank (1 the winner) -> the player's row.
  std::map<int, BattlePlayData> m_BattlePlayData;

  void Reset() override { m_BattlePlayData.clear(); }
  // The row of one player of the final ranking (idx from 0), stored under rank idx + 1. False,
  // and nothing changes, when that rank holds a row already.
  bool addPlayerBattleResult(const QelBrainData_Player& player, int idx);
  // Eight sample rows.
  void OnTestBattleResult();
  // Opens the final result view with the rows (nothing while no result view is there).
  void ShowBattleResult();
  // The final result view's opener, filled by the battle screens.
  static inline std::function<void(const std::map<int, BattlePlayData>&)> OpenResultView;
};
