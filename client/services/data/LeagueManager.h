// Trophies to leagues: the league level of a score and what the screens show of a league (name,
// pictures, daily candy cap, the next league's score) and of a finishing rank in it (candy,
// trophies, experience). Everything is read from the league and league reward tables.
#pragma once
#include <memory>
#include <string>

#include "client/services/boot/DataManager.h"
#include "config/TableProfile.h"

namespace plat {
class Resources;
class Sprite;
class Texture;
}  // namespace plat

class LeagueManager : public DataManagerSingletonBase<LeagueManager> {
 public:
  using LeagueData = TableLeague::TableLeagueData;
  using RewardData = TableLeagueReward::TableLeagueRewardData;

  // The level of the last league row (in the table's order) whose lowest score the score
  // reaches; 1 below the first row.
  int LeagueScoreToLeagueLv(int score) const;
  // The row of the score's league; none (logged as an error) when the tables lack it.
  const LeagueData* GetleagueDataByScore(int score) const;
  std::string LeagueName(int score) const;
  // "Icon/League/" + icon; "Icon/Frame/" + frame + "-S" (texture and sprite); "Icon/Frame/" +
  // frame. None when the league or the picture is missing.
  std::shared_ptr<plat::Texture> LeagueIcon(plat::Resources& resources, int score) const;
  std::shared_ptr<plat::Texture> LeagueTextureFrame(plat::Resources& resources, int score) const;
  std::shared_ptr<plat::Sprite> LeagueSpriteFrame(plat::Resources& resources, int score) const;
  std::shared_ptr<plat::Texture> LeagueBattleFrame(plat::Resources& resources, int score) const;
  // The daily candy cap; 0 when the league is missing.
  int LeagueMaxSweets(int score) const;
  // The lowest score of the next league; at the top league, the top league's own.
  int LeagueNextLeagueScore(int score) const;

  // The reward row "<level>_<rank>"; none (logged as an error) when missing.
  const RewardData* GetleagueRewardDataByScore(int score, int rank) const;
  const RewardData* GetleagueRewardDataByLv(int lv, int rank) const;
  // Candy, trophy change and experience of the rank in the score's league; 0 when missing.
  int LeagueReardSweets(int score, int rank) const;
  int LeagueReardScore(int score, int rank) const;
  int LeagueReardExp(int score, int rank) const;

  // Holds no state.
  void Reset() override {}

 private:
  const LeagueData* LeagueByLevel(int level) const;
};
