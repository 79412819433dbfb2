// The result rows of a finished match.
#include "client/session/BattleResultManager.h"

#include <algorithm>
#include <limits>

#include "client/services/data/FriendManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/network/VastelRequest.h"
#include "client/session/NetworkRPC.h"
#include "platform/core/Random.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {
// The whole text as a decimal integer; 0 for anything else (an empty part, letters, a number
// beyond 32 bits).
int ParseInt(const std::string& text) {
  return static_cast<int>(AnswerField::ParseDecimal(text, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max()).value_or(0));
}
}  // namespace

// Fills the row in layers: the final figures from the player's dynamic data, then the league
// figures and nickname from the room's player details, then synergies and board units. Without a
// network object the second layer is skipped and those fields keep their BattlePlayData defaults.
bool BattleResultManager::addPlayerBattleResult(const QelBrainData_Player& player, int idx) {
  const int rank = idx + 1;
  if (m_BattlePlayData.count(rank)) return false;
  const QelDynamicBrainStruct_Player& d = player.m_DynamicStruct;
  const std::string name = player.m_ConstData ? player.m_ConstData->m_SpawnStruct.m_Name : std::string();
  BattlePlayData row;
  // The spawn name serves twice: as the uid in text form here, and as the key for the room details
  // below. A name that is not a number gives uid 0.
  row.Uid = ParseInt(name);
  row.IsBattleOver = true;
  row.RankNum = rank;
  row.RoundNum = d.m_Wins + d.m_Loses;
  row.winNum = d.m_Wins;
  row.LostNum = d.m_Loses;
  row.Gold = d.Gold();
  row.IsFriend = FriendManager::Instance().IsMyFriendBy(row.Uid);
  if (const NetworkRPC* rpc = NetworkRPC::Instance()) {
    const RoomnetLogic::LinkorPlayerDetail detail = rpc->GetLinkorPlayerInfo(name);
    const LeagueManager& league = LeagueManager::Instance();
    row.Avatar = std::to_string(ParseInt(detail.avatar));
    row.HaveCandyNumToday = ParseInt(detail.scandyNumToday);
    row.LeagueScore = ParseInt(detail.strophyNum);
    // What the league's maximum still leaves for today caps the reward: a maximum of 20 with 18
    // already had leaves 2, so a reward of 5 becomes 2. With 25 already had, left is -5 and the
    // reward is 0.
    const int left = league.LeagueMaxSweets(row.LeagueScore) - row.HaveCandyNumToday;
    row.CamdyReward = left < 0 ? 0 : std::min(left, league.LeagueReardSweets(row.LeagueScore, rank));
    row.ScoreReward = league.LeagueReardScore(row.LeagueScore, rank);
    row.Exp = league.LeagueReardExp(row.LeagueScore, rank);
    row.Name = detail.nickName.empty() ? "Player" + std::to_string(player.BrainId()) : detail.nickName;
  }
  // Has to come after the league block, since it overwrites the values set there;
  // HaveCandyNumToday keeps its value.
  if (m_BattleType == BattleType::Pve || m_BattleType == BattleType::FriendAttack) {
    row.ScoreReward = 0;
    row.CamdyReward = 0;
    row.LeagueScore = 0;
    row.Exp = 0;
  }
  for (const auto& [synergy, tier] : player.GetAllActiveSynergyInfo()) row.SynergyData.push_back({synergy, tier});
  if (const auto& board = d.BoardUnitInfoList())
    for (const auto& unit : *board) row.CardData.push_back({unit.m_CardInfo.m_Id, unit.m_CardInfo.m_Lv});
  // The rank was tested at the top, so this insert always finds its key free.
  m_BattlePlayData.emplace(rank, std::move(row));
  return true;
}

void BattleResultManager::OnTestBattleResult() {
  m_BattlePlayData.clear();
  const LeagueManager& league = LeagueManager::Instance();
  plat::CosmeticRandom& random = plat::Cosmetic();
  for (int i = 1; i <= 8; ++i) {
    BattlePlayData row;
    row.Uid = i;
    row.RankNum = i;
    row.IsBattleOver = i != 1;
    row.Avatar = "1";
    row.Name = "Play" + std::to_string(i);
    row.RoundNum = 30;
    row.LeagueScore = random.Range(1, 10000);
    // Wins and losses are drawn independently, so they need not add up to the 30 rounds.
    row.winNum = random.Range(1, 30);
    row.LostNum = random.Range(1, 30);
    row.Gold = 10;
    row.HaveCandyNumToday = random.Range(1, 20);
    // Ten equal cards per row, with ids running from 2000 in row 1 to 2007 in row 8.
    for (int c = 0; c < 10; ++c) row.CardData.push_back({1999 + i, 2});
    const int left = league.LeagueMaxSweets(row.LeagueScore) - row.HaveCandyNumToday;
    row.CamdyReward = left < 0 ? 0 : std::min(left, league.LeagueReardSweets(row.LeagueScore, i));
    row.ScoreReward = std::min(row.LeagueScore, league.LeagueReardScore(row.LeagueScore, i));
    m_BattlePlayData.emplace(i, std::move(row));
  }
}

void BattleResultManager::ShowBattleResult() {
  // The opener is empty until the battle screens fill it, and calling an empty std::function would
  // throw.
  if (OpenResultView) OpenResultView(m_BattlePlayData);
}
