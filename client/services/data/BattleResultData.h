// The end-of-match result rows the battle session fills for the result screens: one per player
// with his identity, placing, round record, rewards and final board.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigEnums.h"

// One active synergy at the end of a match.
class BattleSynergyBaseData {
 public:
  eUnitSpec Id{};
  std::int32_t Lv = 0;
};

// One unit on the final board.
class BattleCardBaseData {
 public:
  std::int32_t Id = 0;
  std::int32_t Lv = 0;
};

// One player's result row.
class BattlePlayData {
 public:
  std::int32_t Uid = 0;
  std::string Avatar;  // avatar index in decimal
  std::int32_t RankNum = 0;  // 1 for the winner; the row's key in the result map
  std::int32_t LeagueScore = 0;  // trophies at the start; 0 in PvE and friend-room battles
  std::string Name;  // the room nickname, or "Player" + the player's brain id
  std::int32_t RoundNum = 0;  // winNum + LostNum
  std::int32_t winNum = 0;
  std::int32_t LostNum = 0;
  std::vector<BattleSynergyBaseData> SynergyData;
  std::vector<BattleCardBaseData> CardData;  // board-list order
  bool IsBattleOver = false;
  std::int32_t HaveCandyNumToday = 0;
  std::int32_t ScoreReward = 0;
  std::int32_t CamdyReward = 0;
  std::int32_t Gold = 0;
  bool IsFriend = false;  // the own player or one of his friends
  std::int32_t Exp = 0;
};
