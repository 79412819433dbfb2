// Parsing and lookups of the league, league reward, avatar, payment and player tables.
#include "config/TableProfile.h"

#include <stdexcept>

#include "config/DataDefine.h"

// Turns the cells of raw tables into typed records and answers lookups on them. Each constructor
// calls Load() itself, since virtual calls made while the base Table is being built would not
// reach this class's GetFileName and ParseData. Every ParseData empties its containers first, so a
// second run does not mix old and new rows. All but the player table then read through m_Raw,
// which must be set by that time.
TableLeague::TableLeague() { Load(); }

void TableLeague::ParseData() {
  const RawTable& raw = *m_Raw;
  m_Table.clear();
  for (int r = 0; r < raw.Rows(); ++r) {
    TableLeagueStruct s;
    s.m_Level = raw.GetInt(r, DataDefine::League_League_LeagueLv);
    s.m_Name = raw.GetStr(r, DataDefine::League_League_Name);
    s.m_Icon = raw.GetStr(r, DataDefine::League_League_Icon);
    s.m_Frame = raw.GetStr(r, DataDefine::League_League_Frame);
    s.m_LeagueScore = raw.GetInt(r, DataDefine::League_League_LeagueScore);
    s.m_MaxSweetsPerDay = raw.GetInt(r, DataDefine::League_League_MaxSweetsPerDay);
    s.m_SeasonRewardGem = raw.GetInt(r, DataDefine::League_League_SeasonRewardGem);
    // emplace does not overwrite, so a repeated level is noticed through .second and the earlier
    // row stays in the map.
    if (!m_Table.emplace(s.m_Level, std::make_unique<TableLeagueData>(s)).second) {
      raw.Fail(r, DataDefine::League_League_LeagueLv, "repeated league " + std::to_string(s.m_Level));
    }
  }
}

TableLeagueReward::TableLeagueReward() { Load(); }

void TableLeagueReward::ParseData() {
  const RawTable& raw = *m_Raw;
  m_Table.clear();
  for (int r = 0; r < raw.Rows(); ++r) {
    TableLeagueRewardStruct s;
    s.m_LeagueLv = raw.GetInt(r, DataDefine::League_LeagueReward_LeagueLv);
    s.m_Rank = raw.GetInt(r, DataDefine::League_LeagueReward_Rank);
    s.m_Score = raw.GetInt(r, DataDefine::League_LeagueReward_Score);
    s.m_Sweets = raw.GetInt(r, DataDefine::League_LeagueReward_Sweets);
    s.m_Exp = raw.GetInt(r, DataDefine::League_LeagueReward_PlayerExp);
    // League 2 with rank 8 gives "2_8". The separator keeps pairs apart that would otherwise run
    // together, such as 1 and 12 against 11 and 2.
    const std::string key = std::to_string(s.m_LeagueLv) + "_" + std::to_string(s.m_Rank);
    if (!m_Table.emplace(key, std::make_unique<TableLeagueRewardData>(s)).second) {
      raw.Fail(r, DataDefine::League_LeagueReward_LeagueLv, "repeated league reward " + key);
    }
  }
}

TableAvatar::TableAvatar() { Load(); }

void TableAvatar::ParseData() {
  constexpr std::int32_t kFirstGift = 10;
  const RawTable& raw = *m_Raw;
  m_Table.clear();
  // The count and the gift pointer are reset along with the map, because the loop only adds to
  // them and the old pointer refers to a row that clear() has just destroyed.
  m_iLvUpAvatarCount = 0;
  m_FirstGiftAvatar = nullptr;
  for (int r = 0; r < raw.Rows(); ++r) {
    TableAvatarStruct s;
    s.m_Idx = raw.GetInt(r, DataDefine::Avatar_Avatar_AvatarIdx);
    s.m_Name = raw.GetStr(r, DataDefine::Avatar_Avatar_Name);
    s.m_Icon = raw.GetStr(r, DataDefine::Avatar_Avatar_Icon);
    s.m_RewardType = raw.GetInt(r, DataDefine::Avatar_Avatar_RewardType);
    auto row = std::make_unique<TableAvatarData>(s);
    // Taken before the move below, which leaves row empty. The record itself stays at the same
    // address once the map owns it.
    const TableAvatarData* ptr = row.get();
    if (!m_Table.emplace(s.m_Idx, std::move(row)).second) {
      raw.Fail(r, DataDefine::Avatar_Avatar_AvatarIdx, "repeated avatar " + std::to_string(s.m_Idx));
    }
    // Type 10 is above 0 and is counted too: reward types 0, 3 and 10 give a count of 2.
    if (s.m_RewardType > 0) ++m_iLvUpAvatarCount;
    if (s.m_RewardType == kFirstGift) m_FirstGiftAvatar = ptr;
  }
}

TablePayment::TablePayment() { Load(); }

// Unlike the keyed tables, this one accepts repeated product numbers and ids and keeps all rows in
// file order.
void TablePayment::ParseData() {
  const RawTable& raw = *m_Raw;
  m_Table.clear();
  m_View.clear();
  for (int r = 0; r < raw.Rows(); ++r) {
    TablePaymentStruct s;
    s.m_No = raw.GetInt(r, DataDefine::Payment_Payment_No);
    s.m_Id = raw.GetStr(r, DataDefine::Payment_Payment_Id);
    s.m_Name = raw.GetStr(r, DataDefine::Payment_Payment_Name);
    s.m_Gem = raw.GetInt(r, DataDefine::Payment_Payment_Gem);
    s.m_FirstPurchase = raw.GetInt(r, DataDefine::Payment_Payment_FirstPurchase) != 0;
    s.m_Hot = raw.GetInt(r, DataDefine::Payment_Payment_Hot);
    s.m_Bonus = raw.GetInt(r, DataDefine::Payment_Payment_Bonus);
    m_Table.push_back(std::make_unique<TablePaymentData>(s));
    // m_View borrows the record that m_Table owns. Growing m_Table moves the unique_ptrs but not
    // the records, so earlier pointers stay valid.
    m_View.push_back(m_Table.back().get());
  }
}

// Linear search in file order, so the first of several rows with the same id wins; nullptr when
// none matches.
const TablePayment::TablePaymentData* TablePayment::GetPaymentData(const std::string& id) const {
  for (const TablePaymentData* row : m_View) {
    if (row->Ref().m_Id == id) return row;
  }
  return nullptr;
}

const TablePayment::TablePaymentData* TablePayment::GetPaymentData(int productNo) const {
  for (const TablePaymentData* row : m_View) {
    if (row->Ref().m_No == productNo) return row;
  }
  return nullptr;
}

TablePlayer::TablePlayer() { Load(); }

void TablePlayer::ParseData() {
  // The rows carry nothing the player brain reads.
  m_Table.clear();
}

// Nothing fills m_Table, so the search ends in the exception for whatever level is asked.
const std::vector<TablePlayer::TablePlayerData>& TablePlayer::GetPlayerData(int level) const {
  const auto it = m_Table.find(level);
  if (it == m_Table.end()) throw std::out_of_range("tPlayer has no rows for level " + std::to_string(level));
  return it->second;
}
