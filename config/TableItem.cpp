// Parsing of the item table and its lookups.
#include "config/TableItem.h"

#include "config/DataDefine.h"

namespace {
// Loads the item table into row objects and answers lookups by id and by tier. The constructor
// runs the base class's Load, which reads the grid and calls ParseData to fill m_Rows and the
// three indexes built beside it. m_Rows owns the rows; the id map and the tier lists hold plain
// pointers into it, so the pointers handed out last as long as the table object. A bad cell or a
// repeated id throws out of the constructor, and no half-filled table remains.
const TableItem::RowList kNoItems;
// Inclusive bound: a cell of 3000 is stored as None, 3001 is cast to eSkillId as it is.
constexpr std::int32_t kLastNonItemSkill = 3000;
}  // namespace

// Load calls GetFileName and ParseData virtually. Inside this constructor they resolve to this
// class's versions, which is why the call can't move to the base constructor.
TableItem::TableItem() { Load(); }

// m_Raw is valid just during Load, which drops the grid afterwards; whatever is needed later must
// be copied into the row here.
void TableItem::ParseData() {
  const RawTable& raw = *m_Raw;
  m_Rows.clear();
  m_dicItems.clear();
  m_TableByQuality.clear();
  m_AllIds.clear();
  for (int r = 0; r < raw.Rows(); ++r) {
    TableItemStruct s;
    s.m_Id = raw.GetShort(r, DataDefine::Items_Items_Id);
    s.m_Icon = raw.GetStr(r, DataDefine::Items_Items_Icon);
    s.m_NameId = raw.GetStr(r, DataDefine::Items_Items_NameId);
    s.m_DesId = raw.GetStr(r, DataDefine::Items_Items_DesId);
    s.m_Info = raw.GetStr(r, DataDefine::Items_Items_Info);
    s.m_Tier = raw.GetInt(r, DataDefine::Items_Items_Tier);
    s.m_Weight = raw.GetInt(r, DataDefine::Items_Items_Weight);
    s.AtkPhyPower = raw.GetInt(r, DataDefine::Items_Items_AtkPhyPower);
    s.AtkSpeed = raw.GetFloat(r, DataDefine::Items_Items_AtkSpeed);
    s.ReduceAtkSpeed = raw.GetFloat(r, DataDefine::Items_Items_ReduceAtkSpeed);
    s.PhyResist = raw.GetFloat(r, DataDefine::Items_Items_PhyResist);
    s.MagResist = raw.GetFloat(r, DataDefine::Items_Items_MagResist);
    s.ReducePhyResist = raw.GetFloat(r, DataDefine::Items_Items_ReducePhyResist);
    s.ReduceMagResist = raw.GetFloat(r, DataDefine::Items_Items_ReduceMagResist);
    s.MaxHp = raw.GetInt(r, DataDefine::Items_Items_MaxHp);
    s.HpRecPerSec = raw.GetInt(r, DataDefine::Items_Items_HpRecPerSec);
    s.MpSpdAtk = raw.GetFloat(r, DataDefine::Items_Items_MPSpdAtk);
    s.MpSpdDmg = raw.GetFloat(r, DataDefine::Items_Items_MPSpdDmg);
    s.LifeSteal = raw.GetFloat(r, DataDefine::Items_Items_LifeSteal);
    s.BlockDmg = raw.GetInt(r, DataDefine::Items_Items_BlockDmg);
    s.ReturnDmg = raw.GetFloat(r, DataDefine::Items_Items_ReturnDmg);
    const std::int32_t selfSkill = raw.GetInt(r, DataDefine::Items_Items_SelfSkill);
    s.SelfSkillId = selfSkill <= kLastNonItemSkill ? eSkillId::None : static_cast<eSkillId>(selfSkill);
    s.Range = raw.GetFloat(r, DataDefine::Items_Items_Range);
    s.IntervalTurn = raw.GetInt(r, DataDefine::Items_Items_Interval);
    s.TargetNum = raw.GetInt(r, DataDefine::Items_Items_TargetNum);
    s.AdditionalSpec = raw.GetInt(r, DataDefine::Items_Items_AdditionalSpec);
    s.Param1 = raw.GetFloat(r, DataDefine::Items_Items_P1);
    s.Param2 = raw.GetInt(r, DataDefine::Items_Items_P2);

    // Each row is allocated separately, so its address stays the same when m_Rows grows and the
    // pointers in the indexes hold.
    m_Rows.push_back(std::make_unique<TableItemData>(s));
    const TableItemData* row = m_Rows.back().get();
    // emplace leaves the first entry in place when the id exists, and Fail then ends the load. An
    // empty id cell counts as id 0, so two of them collide.
    if (!m_dicItems.emplace(s.m_Id, row).second) {
      raw.Fail(r, DataDefine::Items_Items_Id, "repeated item id " + std::to_string(s.m_Id));
    }
    m_AllIds.push_back(s.m_Id);
    m_TableByQuality[s.m_Tier].push_back(row);
  }
}

const TableItemData* TableItem::GetItemData(int itemId) const {
  const auto it = m_dicItems.find(itemId);
  return it == m_dicItems.end() ? nullptr : it->second;
}

// Uses find because operator[] would insert a list for an unknown tier. The shared empty list lets
// the method return a reference in both cases.
const TableItem::RowList& TableItem::GetItemsByTier(int tier) const {
  const auto it = m_TableByQuality.find(tier);
  return it == m_TableByQuality.end() ? kNoItems : it->second;
}
