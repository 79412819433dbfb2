// Parsing and lookups of the player and account level tables.
#include "config/TableLevels.h"

#include <algorithm>
#include <stdexcept>

#include "config/DataDefine.h"
#include "config/DebugUtils.h"

namespace {

// Index of the row for an experience total in rows sorted by level.
template <typename Rows>
std::size_t LevelIndexByExp(const Rows& rows, int exp, const char* table) {
  // Without this, size() - 1 at the end would wrap and the callers would index an empty vector.
  if (rows.empty()) throw std::out_of_range(std::string(table) + " has no rows");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The first threshold above exp ends the search, and the row before it is the one reached.
    // With thresholds 0, 10 and 30, exp 10 stops at index 2 and returns 1; exp 9 returns 0. This
    // relies on thresholds rising with the level.
    if (rows[i]->Ref().m_Exp > exp) return i == 0 ? 0 : i - 1;
  }
  // No threshold is above exp, so the highest level applies.
  return rows.size() - 1;
}

}  // namespace

int TablePlayerLv::TablePlayerLvData::GetLottery(int iSeed) const {
  ConfigLib::DebugUtils::Assert(iSeed <= 100, "Seed out of range : " + std::to_string(iSeed));
  const std::int32_t weights[5] = {m_Struct.m_QualityDrop_1, m_Struct.m_QualityDrop_2, m_Struct.m_QualityDrop_3,
                                   m_Struct.m_QualityDrop_4, m_Struct.m_QualityDrop_5};
  // Summed in 64 bits, so five large 32-bit weights can't overflow.
  std::int64_t sum = 0;
  for (int i = 0; i < 5; ++i) {
    sum += weights[i];
    // With weights 50, 30, 20, 0, 0 a seed of 60 passes 50 and stops at 80, giving quality 2. A
    // seed of 50 still gives 1, because reaching the sum is enough.
    if (sum >= iSeed) return i + 1;
  }
  return 0;
}

// Load runs here, where the virtual calls reach this class's own file name and ParseData.
TablePlayerLv::TablePlayerLv() { Load(); }

void TablePlayerLv::ParseData() {
  const RawTable& raw = *m_Raw;
  m_listPlayerLv.clear();
  // Stays -1 for a table without rows.
  m_PlayerMaxLv = -1;
  for (int r = 0; r < raw.Rows(); ++r) {
    TablePlayerLvStruct s;
    s.m_Lv = raw.GetInt(r, DataDefine::Player_Level_PlayerLv);
    s.m_Exp = raw.GetInt(r, DataDefine::Player_Level_Exp);
    s.m_ChessNum = raw.GetInt(r, DataDefine::Player_Level_Chesses);
    s.m_QualityDrop_1 = raw.GetInt(r, DataDefine::Player_Level_Quality1Drop);
    s.m_QualityDrop_2 = raw.GetInt(r, DataDefine::Player_Level_Quality2Drop);
    s.m_QualityDrop_3 = raw.GetInt(r, DataDefine::Player_Level_Quality3Drop);
    s.m_QualityDrop_4 = raw.GetInt(r, DataDefine::Player_Level_Quality4Drop);
    s.m_QualityDrop_5 = raw.GetInt(r, DataDefine::Player_Level_Quality5Drop);
    m_PlayerMaxLv = std::max(m_PlayerMaxLv, s.m_Lv);
    m_listPlayerLv.push_back(std::make_unique<TablePlayerLvData>(s));
  }
  // Stable, so that file order decides among equal levels on every machine.
  std::stable_sort(m_listPlayerLv.begin(), m_listPlayerLv.end(),
                   [](const auto& a, const auto& b) { return a->Ref().m_Lv < b->Ref().m_Lv; });
}

// The reference points to a row owned by this table and is valid as long as the table lives.
const TablePlayerLv::TablePlayerLvData& TablePlayerLv::GetLvDataByExp(int iExp) const {
  return *m_listPlayerLv[LevelIndexByExp(m_listPlayerLv, iExp, "tPlayerLv")];
}

// The rows are sorted stably, so among equal levels the one that came first in the file is
// returned.
const TablePlayerLv::TablePlayerLvData* TablePlayerLv::GetLvDataByLv(int lv) const {
  for (const auto& row : m_listPlayerLv) {
    if (row->Ref().m_Lv == lv) return row.get();
  }
  return nullptr;
}

TableAccountLv::TableAccountLv() { Load(); }

void TableAccountLv::ParseData() {
  const RawTable& raw = *m_Raw;
  m_accountData.clear();
  for (int r = 0; r < raw.Rows(); ++r) {
    TableAccountLvStruct s;
    s.m_Lv = raw.GetInt(r, DataDefine::Player_AccountLv_Lv);
    s.m_Exp = raw.GetInt(r, DataDefine::Player_AccountLv_Exp);
    // Other integers and an empty cell give false, while text that isn't an integer throws.
    s.m_HaveGacha = raw.GetInt(r, DataDefine::Player_AccountLv_AvatarGacha) == 1;
    m_accountData.push_back(std::make_unique<TableAccountLvData>(s));
    m_iMaxLv = std::max(m_iMaxLv, s.m_Lv);
  }
  // Needed before lookups, as LevelIndexByExp walks the rows in level order.
  std::stable_sort(m_accountData.begin(), m_accountData.end(),
                   [](const auto& a, const auto& b) { return a->Ref().m_Lv < b->Ref().m_Lv; });
}

// Returns the level stored in the row, which need not equal the row's index.
int TableAccountLv::GetAccountLvByExp(int iExp) const {
  return m_accountData[LevelIndexByExp(m_accountData, iExp, "tAccountLv")]->Ref().m_Lv;
}

const TableAccountLv::TableAccountLvData* TableAccountLv::GetAccountLvData(int iLv) const {
  for (const auto& row : m_accountData) {
    if (row->Ref().m_Lv == iLv) return row.get();
  }
  return nullptr;
}
