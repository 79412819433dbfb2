// League levels and rewards from the configuration tables.
#include "client/services/data/LeagueManager.h"

#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

namespace {
// The table's rows, or none (logged as an error) when the table cannot be read.
template <class Rows, class Read>
const Rows* ReadRows(const char* table, Read read) {
  try {
    return &read(ConfigLibInterface::Instance());
  } catch (const std::exception& e) {
    plat::Log::Error(std::string("The ") + table + " table cannot be read: " + e.what());
    return nullptr;
  }
}

const TableLeague::LeagueMap* Leagues() {
  return ReadRows<TableLeague::LeagueMap>(
      "league", [](ConfigLibInterface& c) -> const auto& { return c.GetTableLeague().GetleagueTable(); });
}

const TableLeagueReward::RewardMap* Rewards() {
  return ReadRows<TableLeagueReward::RewardMap>(
      "league reward", [](ConfigLibInterface& c) -> const auto& { return c.GetTableLeagueReward().GetleagueRewardTable(); });
}
}  // namespace

int LeagueManager::LeagueScoreToLeagueLv(int score) const {
  int level = 1;
  const auto* leagues = Leagues();
  if (leagues == nullptr) return level;
  for (const auto& [key, row] : *leagues) {
    if (score < row->Ref().m_LeagueScore) break;
    level = row->Ref().m_Level;
  }
  return level;
}

const LeagueManager::LeagueData* LeagueManager::LeagueByLevel(int level) const {
  const auto* leagues = Leagues();
  if (leagues == nullptr) return nullptr;
  const auto it = leagues->find(level);
  if (it == leagues->end()) {
    plat::Log::Error("No league of level " + std::to_string(level) + " in the league table");
    return nullptr;
  }
  return it->second.get();
}

const LeagueManager::LeagueData* LeagueManager::GetleagueDataByScore(int score) const {
  return LeagueByLevel(LeagueScoreToLeagueLv(score));
}

std::string LeagueManager::LeagueName(int score) const {
  const LeagueData* row = GetleagueDataByScore(score);
  return row != nullptr ? row->Ref().m_Name : std::string();
}

std::shared_ptr<plat::Texture> LeagueManager::LeagueIcon(plat::Resources& resources, int score) const {
  const LeagueData* row = GetleagueDataByScore(score);
  return row != nullptr ? resources.Load<plat::Texture>("Icon/League/" + row->Ref().m_Icon) : nullptr;
}

std::shared_ptr<plat::Texture> LeagueManager::LeagueTextureFrame(plat::Resources& resources, int score) const {
  const LeagueData* row = GetleagueDataByScore(score);
  return row != nullptr ? resources.Load<plat::Texture>("Icon/Frame/" + row->Ref().m_Frame + "-S") : nullptr;
}

std::shared_ptr<plat::Sprite> LeagueManager::LeagueSpriteFrame(plat::Resources& resources, int score) const {
  const LeagueData* row = GetleagueDataByScore(score);
  if (row == nullptr) return nullptr;
  const std::string path = "Icon/Frame/" + row->Ref().m_Frame + "-S";
  if (!resources.Contains(path)) return nullptr;
  const auto asset = resources.Load<plat::Asset>(path);
  if (auto sprite = std::dynamic_pointer_cast<plat::Sprite>(asset)) return sprite;
  // A frame registered as a picture: the sprite shows the whole of it.
  if (auto texture = std::dynamic_pointer_cast<plat::Texture>(asset))
    return std::make_shared<plat::Sprite>(path, texture, plat::Vec2{static_cast<float>(texture->Width()), static_cast<float>(texture->Height())});
  return nullptr;
}

std::shared_ptr<plat::Texture> LeagueManager::LeagueBattleFrame(plat::Resources& resources, int score) const {
  const LeagueData* row = GetleagueDataByScore(score);
  return row != nullptr ? resources.Load<plat::Texture>("Icon/Frame/" + row->Ref().m_Frame) : nullptr;
}

int LeagueManager::LeagueMaxSweets(int score) const {
  const LeagueData* row = GetleagueDataByScore(score);
  return row != nullptr ? row->Ref().m_MaxSweetsPerDay : 0;
}

int LeagueManager::LeagueNextLeagueScore(int score) const {
  const auto* leagues = Leagues();
  const int count = leagues != nullptr ? static_cast<int>(leagues->size()) : 0;
  const int level = LeagueScoreToLeagueLv(score);
  const LeagueData* row = LeagueByLevel(level < count ? level + 1 : count);
  return row != nullptr ? row->Ref().m_LeagueScore : 0;
}

const LeagueManager::RewardData* LeagueManager::GetleagueRewardDataByLv(int lv, int rank) const {
  const auto* rewards = Rewards();
  if (rewards == nullptr) return nullptr;
  const std::string key = std::to_string(lv) + "_" + std::to_string(rank);
  const auto it = rewards->find(key);
  if (it == rewards->end()) {
    plat::Log::Error("No league reward \"" + key + "\" in the league reward table");
    return nullptr;
  }
  return it->second.get();
}

const LeagueManager::RewardData* LeagueManager::GetleagueRewardDataByScore(int score, int rank) const {
  return GetleagueRewardDataByLv(LeagueScoreToLeagueLv(score), rank);
}

int LeagueManager::LeagueReardSweets(int score, int rank) const {
  const RewardData* row = GetleagueRewardDataByScore(score, rank);
  return row != nullptr ? row->Ref().m_Sweets : 0;
}

int LeagueManager::LeagueReardScore(int score, int rank) const {
  const RewardData* row = GetleagueRewardDataByScore(score, rank);
  return row != nullptr ? row->Ref().m_Score : 0;
}

int LeagueManager::LeagueReardExp(int score, int rank) const {
  const RewardData* row = GetleagueRewardDataByScore(score, rank);
  return row != nullptr ? row->Ref().m_Exp : 0;
}
