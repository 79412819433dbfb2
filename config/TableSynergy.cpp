// Parsing of the synergy table: the tier rule skips inactive tiers without leaving a gap.
#include "config/TableSynergy.h"

#include "config/DataDefine.h"

// Loads the synergy rows and answers lookups by synergy id. ParseData puts each record in a map
// that owns it and detects repeats, then enters its address in a 256-slot array. GetSynergyData
// reads only that array, so both containers must be filled and cleared together.
TableSynergy::TableSynergy() { Load(); }

void TableSynergy::ParseData() {
  const RawTable& raw = *m_Raw;
  m_dicSynergy.clear();
  // The records behind these pointers were destroyed by the clear above, so each slot must be
  // emptied as well.
  m_BySpec.fill(nullptr);
  for (int r = 0; r < raw.Rows(); ++r) {
    TableSynergyStruct s;
    // Reducing the id to one byte keeps it inside the 256 slots of m_BySpec. Ids 1 and 257
    // therefore count as the same synergy.
    s.m_Id = static_cast<eUnitSpec>(static_cast<std::uint8_t>(
        static_cast<std::uint32_t>(raw.GetInt(r, DataDefine::Synergy_Synergy_SynergyId)) & 0xFF));
    s.m_Icon = raw.GetStr(r, DataDefine::Synergy_Synergy_Icon);
    s.m_Name = raw.GetStr(r, DataDefine::Synergy_Synergy_Name);
    s.m_Desc = raw.GetStr(r, DataDefine::Synergy_Synergy_Desc);
    s.m_Type = static_cast<eUnitSpecType>(static_cast<std::uint8_t>(
        static_cast<std::uint32_t>(raw.GetInt(r, DataDefine::Synergy_Synergy_SynergyType)) & 0xFF));
    s.m_SkillId = static_cast<eSkillId>(raw.GetInt(r, DataDefine::Synergy_Synergy_SkillId));
    for (int t = 1; t <= 3; ++t) {
      // Count and value columns alternate right after the type column: tier 1 uses offsets 1 and
      // 2, tier 2 uses 3 and 4, tier 3 uses 5 and 6. Changing the column order in DataDefine
      // breaks this arithmetic.
      const int countColumn = DataDefine::Synergy_Synergy_SynergyType + 2 * t - 1;
      const int valueColumn = countColumn + 1;
      const std::int32_t count = raw.GetInt(r, countColumn);
      // Counts of 2, 0 and 6 give the list {2, 6}. The value cell of a skipped tier is not parsed.
      if (count <= 0) continue;
      std::vector<float> values;
      for (const std::string& part : SplitKeepEmpty(raw.GetStr(r, valueColumn), '|')) {
        float v = 0.0f;
        if (!ParseTableFloat(part, v)) raw.Fail(r, valueColumn, "tier value \"" + part + "\" is not a number");
        values.push_back(v);
      }
      s.m_TierRequiredNum.push_back(count);
      s.m_SynergyParas.push_back(std::move(values));
    }
    const auto added = m_dicSynergy.emplace(s.m_Id, std::make_unique<TableSynergyData>(s));
    if (!added.second) {
      raw.Fail(r, DataDefine::Synergy_Synergy_SynergyId,
               "repeated synergy id " + std::to_string(static_cast<int>(s.m_Id)));
    }
    m_BySpec[static_cast<std::uint8_t>(s.m_Id)] = added.first->second.get();
  }
}

const TableSynergyData* TableSynergy::GetSynergyData(eUnitSpec synergyId) const {
  return m_BySpec[static_cast<std::uint8_t>(synergyId)];
}
