// Parsing of the unit table and the model tables, and their lookups.
#include "config/TableUnit.h"

#include <algorithm>

#include "config/DataDefine.h"
#include "config/DebugUtils.h"

using ConfigLib::DebugUtils;

namespace {
// Builds the unit lookups and the model name lists. Unit records are owned by m_Rows, while the
// lists by id and by quality hold plain pointers to them, so all of these are rebuilt together in
// ParseData. After the rows are read the lists are sorted, and GetUnitData with a level depends on
// that order for its binary search. The list lookups return references, so an absent key yields
// this one shared empty list. Model rows go into a separate TableModelData object that picks names
// by item, level and index.
const TableUnit::RowList kNoRows;
// Number of level columns in a model table: column 0 is the key and columns 1 to 11 hold the
// levels.
constexpr int kModelLevels = 11;
}  // namespace

TableUnit::TableUnit() { Load(); }

// "40#50" gives 40 and 50. A single "40" gives 40 for both, and so does "40#", because high starts
// as a copy of low. "#50" gives 0 and 50. Parts after the second are ignored.
void TableUnit::GetFloatLowHigh(const RawTable& raw, int row, int col, float& low, float& high) {
  const std::vector<std::string> parts = SplitKeepEmpty(raw.GetStr(row, col), '#');
  low = 0.0f;
  if (!parts[0].empty() && !ParseTableFloat(parts[0], low)) raw.Fail(row, col, "\"" + parts[0] + "\" is not a number");
  high = low;
  if (parts.size() > 1 && !parts[1].empty() && !ParseTableFloat(parts[1], high)) {
    raw.Fail(row, col, "\"" + parts[1] + "\" is not a number");
  }
}

// An empty cell means 0,0. Otherwise two numbers are needed: "1.5,2" gives x = 1.5 and y = 2,
// while "3" alone is a failure. Parts after the second are ignored.
void TableUnit::GetVector2(const RawTable& raw, int row, int column, float& x, float& y) {
  x = y = 0.0f;
  const std::string& s = raw.GetStr(row, column);
  if (s.empty()) return;
  const std::vector<std::string> parts = SplitKeepEmpty(s, ',');
  if (parts.size() < 2 || !ParseTableFloat(parts[0], x) || !ParseTableFloat(parts[1], y)) {
    raw.Fail(row, column, "\"" + s + "\" is not a pair x,y");
  }
}

void TableUnit::ParseData() {
  const RawTable& raw = *m_Raw;
  // Destroys the records that the lists below point to, so those lists must be cleared along with
  // it.
  m_Rows.clear();
  m_Table.clear();
  m_TableByQuality.clear();
  m_IdList.clear();
  for (int r = 0; r < raw.Rows(); ++r) {
    TableUnitStruct s;
    s.m_Id = raw.GetShort(r, DataDefine::Unit_Unit_Id);
    for (const std::string& part : SplitKeepEmpty(raw.GetStr(r, DataDefine::Unit_Unit_Spec), ',')) {
      std::int32_t v = 0;
      if (!ParseTableInt(part, v)) raw.Fail(r, DataDefine::Unit_Unit_Spec, "\"" + part + "\" is not a 32-bit integer");
      // Keeps the low byte of the number; going through an unsigned type makes the cut well
      // defined for negative values too.
      s.m_UnitSpec.push_back(static_cast<eUnitSpec>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF)));
    }
    s.m_UnitType = static_cast<eUnitType>(static_cast<std::uint8_t>(raw.GetShort(r, DataDefine::Unit_Unit_UnitType) & 0xFF));
    s.m_Icon = raw.GetStr(r, DataDefine::Unit_Unit_Icon);
    s.m_Name = raw.GetStr(r, DataDefine::Unit_Unit_Name);
    s.m_Card = raw.GetStr(r, DataDefine::Unit_Unit_Card);
    s.m_Config = raw.GetStr(r, DataDefine::Unit_Unit_Config);
    s.m_Level = raw.GetShort(r, DataDefine::Unit_Unit_Level);
    s.m_SkillId = static_cast<eSkillId>(raw.GetShort(r, DataDefine::Unit_Unit_SkillId));
    s.m_HP = raw.GetFloat(r, DataDefine::Unit_Unit_HP);
    s.m_MPSpdAtk = raw.GetFloat(r, DataDefine::Unit_Unit_MPSpdAtk);
    s.m_MpAtkMax = raw.GetFloat(r, DataDefine::Unit_Unit_MPAtkMax);
    s.m_MPSpdDmg = raw.GetFloat(r, DataDefine::Unit_Unit_MPSpdDmg);
    s.m_MPDmgMax = raw.GetFloat(r, DataDefine::Unit_Unit_MPDmgMax);
    s.m_PhysicResist = raw.GetFloat(r, DataDefine::Unit_Unit_PhysicResist);
    s.m_MagicResist = raw.GetFloat(r, DataDefine::Unit_Unit_MagicResist);
    GetFloatLowHigh(raw, r, DataDefine::Unit_Unit_AtkPhysicPower, s.m_PhysicPower_Low, s.m_PhysicPower_High);
    s.m_AfterRun = raw.GetFloat(r, DataDefine::Unit_Unit_AfterRun);
    s.m_AtkInterval = raw.GetFloat(r, DataDefine::Unit_Unit_AtkInterval);
    s.m_AtkRange = raw.GetFloat(r, DataDefine::Unit_Unit_AtkRange);
    s.m_RangeBone = raw.GetStr(r, DataDefine::Unit_Unit_RangeBone);
    s.m_BulletConfig = raw.GetStr(r, DataDefine::Unit_Unit_BulletConfig);
    s.m_BulletCollideFx = raw.GetStr(r, DataDefine::Unit_Unit_BulletCollideFx);
    s.m_BulletSpeed = raw.GetFloat(r, DataDefine::Unit_Unit_BulletSpeed);
    s.m_BallisticHeight = raw.GetFloat(r, DataDefine::Unit_Unit_BallisticHeight);
    s.m_Quality = raw.GetShort(r, DataDefine::Unit_Unit_Quality);
    s.m_Cost = raw.GetShort(r, DataDefine::Unit_Unit_Cost);
    s.m_SoldPrice = raw.GetShort(r, DataDefine::Unit_Unit_SoldPrice);
    s.m_Weight = raw.GetShort(r, DataDefine::Unit_Unit_Weight);
    s.m_Height = raw.GetFloat(r, DataDefine::Unit_Unit_Height);
    s.m_PlayerHpDamage = raw.GetShort(r, DataDefine::Unit_Unit_PlayerHpDamage);
    s.m_SpawnSfx = raw.GetStr(r, DataDefine::Unit_Unit_SpawnSfx);

    m_Rows.push_back(std::make_unique<TableUnitData>(s));
    const TableUnitData* row = m_Rows.back().get();
    // try_emplace creates an empty list for a new id and finds the existing one otherwise. isNew
    // thus puts each id into m_IdList once, in the order of first appearance.
    auto [it, isNew] = m_Table.try_emplace(s.m_Id);
    if (isNew) m_IdList.push_back(s.m_Id);
    it->second.push_back(row);
    // Only level 1 rows with a weight of at least 1 are listed by quality, so higher levels of a
    // unit do not repeat it and a weight of 0 keeps it out of these lists.
    if (s.m_Level == 1 && s.m_Weight >= 1) m_TableByQuality[s.m_Quality].push_back(row);
  }
  // Puts each quality list in id order, independent of the order of rows in the file.
  for (auto& [quality, list] : m_TableByQuality) {
    std::stable_sort(list.begin(), list.end(),
                     [](const TableUnitData* a, const TableUnitData* b) { return a->Ref().m_Id < b->Ref().m_Id; });
  }
  // GetUnitData searches these lists by bisection, which gives wrong results unless they are
  // sorted by level.
  for (auto& [id, list] : m_Table) {
    std::stable_sort(list.begin(), list.end(),
                     [](const TableUnitData* a, const TableUnitData* b) { return a->Ref().m_Level < b->Ref().m_Level; });
    // Sorting has placed equal levels side by side, so comparing neighbours finds every repeat:
    // levels 1, 2, 2 fail at the last pair.
    for (std::size_t i = 1; i < list.size(); ++i) {
      DebugUtils::Assert(list[i - 1]->Ref().m_Level != list[i]->Ref().m_Level,
                         "duplicated level for unit" + std::to_string(id));
    }
  }
}

// Finds one level of a unit. An unknown id and a missing level both log an error and return
// nullptr.
const TableUnit::TableUnitData* TableUnit::GetUnitData(int id, int level) const {
  const auto it = m_Table.find(id);
  if (it == m_Table.end()) {
    DebugUtils::LogError("Not found in unit table: " + std::to_string(id));
    return nullptr;
  }
  const RowList& list = it->second;
  const auto pos = std::lower_bound(list.begin(), list.end(), level,
                                    [](const TableUnitData* row, int lv) { return row->Ref().m_Level < lv; });
  // lower_bound stops at the first level not below the one asked for. With levels 1 and 3, asking
  // for 2 lands on 3, so the level must be compared again.
  if (pos == list.end() || (*pos)->Ref().m_Level != level) {
    DebugUtils::LogError("Not found in unit table: " + std::to_string(id) + " level " + std::to_string(level));
    return nullptr;
  }
  return *pos;
}

// All levels of a unit in ascending order. An unknown id gives an empty list and no log entry,
// unlike the overload that takes a level.
const TableUnit::RowList& TableUnit::GetUnitData(int id) const {
  const auto it = m_Table.find(id);
  return it == m_Table.end() ? kNoRows : it->second;
}

const TableUnit::RowList& TableUnit::GetUnitsByQuality(int iQuality) const {
  const auto it = m_TableByQuality.find(iQuality);
  return it == m_TableByQuality.end() ? kNoRows : it->second;
}

// Collects the rows in a local map and replaces m_Data only after the last row. Pointers into the
// previous TableModelData end at that moment.
void TableModel::ParseData() {
  const RawTable& raw = *m_Raw;
  std::map<std::string, std::vector<std::string>> data;
  for (int r = 0; r < raw.Rows(); ++r) {
    std::vector<std::string> levels;
    for (int c = 1; c <= kModelLevels; ++c) levels.push_back(raw.GetStr(r, c));
    const std::string& key = raw.GetStr(r, 0);
    if (!data.emplace(key, std::move(levels)).second) raw.Fail(r, 0, "repeated model key \"" + key + "\"");
  }
  m_Data = std::make_unique<TableModelData>(std::move(data));
}

// Returns "" only for an unknown item or an empty name in the cell; a level or index out of range
// falls back to a near match.
std::string TableModelData::GetModelName(const std::string& itemName, int level, int index) const {
  const auto it = m_Data.find(itemName);
  if (it == m_Data.end()) return {};
  const int count = static_cast<int>(it->second.size());
  int l = level;
  if (level < 2) l = 1;
  // Levels are held within 1 to count. With 11 levels, 0 becomes 1 and 15 becomes 11, which keeps
  // the l - 1 index below in range.
  if (level > count) l = count;
  const std::vector<std::string> parts = SplitKeepEmpty(it->second[static_cast<std::size_t>(l - 1)], '#');
  // An index outside the list selects the first name: for "a#b", index 1 gives "b" and index 5
  // gives "a".
  if (index < 0 || static_cast<std::size_t>(index) >= parts.size()) return parts[0];
  return parts[static_cast<std::size_t>(index)];
}

// Counts the names in a level's cell, so "a#b#c" gives 3. Levels are not clamped here: 0 or 12
// gives 0, although GetModelName still returns a name for them.
int TableModelData::GetMolelNum(const std::string& itemName, int level) const {
  const auto it = m_Data.find(itemName);
  if (it == m_Data.end() || level < 1 || static_cast<std::size_t>(level) > it->second.size()) return 0;
  return static_cast<int>(SplitKeepEmpty(it->second[static_cast<std::size_t>(level - 1)], '#').size());
}

// Copies the keys, so the list stays usable after the model data is replaced.
std::vector<std::string> TableModelData::GetItemList() const {
  std::vector<std::string> keys;
  for (const auto& [key, levels] : m_Data) keys.push_back(key);
  return keys;
}
