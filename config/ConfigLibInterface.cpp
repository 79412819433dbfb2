// The access point of the configuration tables and its lazily loaded tables.
#include "config/ConfigLibInterface.h"

// Hands out the configuration tables from one shared object, building each table the first time it
// is asked for. A table getter runs Lazy on its own field, and the row and list lookups go through
// such a getter, so even a single lookup can trigger a load and throw. The reader, the key and the
// log hooks are static members of RawTable and DebugUtils, not of the instance. Install the reader
// and the key before the first table access, because the load happens inside that access.
std::unique_ptr<ConfigLibInterface> ConfigLibInterface::s_instance;

namespace {
// Loads the table on first use; the field is set only after the load returned.
template <typename T>
T& Lazy(std::unique_ptr<T>& field) {
  // No lock is taken, so callers must keep two threads from making the first access to a table at
  // the same time.
  if (!field) {
    auto table = std::make_unique<T>();
    field = std::move(table);
  }
  // The field keeps ownership; the reference holds until Reset destroys the instance.
  return *field;
}
}  // namespace

ConfigLibInterface& ConfigLibInterface::Instance() {
  // The constructor is private, so std::make_unique could not call it; new works because this is a
  // member.
  if (!s_instance) s_instance.reset(new ConfigLibInterface());
  return *s_instance;
}

// References to tables obtained earlier dangle after this. The reader, key and hooks stay
// installed, so later loads need no new setup.
void ConfigLibInterface::Reset() { s_instance.reset(); }

// An empty handler switches its channel off, because DebugUtils tests each hook before calling it.
void ConfigLibInterface::RegisterDebugHandler(DebugLogHandler log, DebugLogHandler logWarning,
                                              DebugLogHandler logError) {
  ConfigLib::DebugUtils::m_LogHandler = std::move(log);
  ConfigLib::DebugUtils::m_LogWarningHandler = std::move(logWarning);
  ConfigLib::DebugUtils::m_LogErrorHandler = std::move(logError);
}

// Tables already loaded are not rebuilt; call Reset to have them load through the new reader.
void ConfigLibInterface::SetBytesHandler(TableBytesHandler handler) { RawTable::m_TableBytesHandler = std::move(handler); }

void ConfigLibInterface::SetTableKey(const TableKey& key) { RawTable::m_TableKey = key; }

TableAvatar& ConfigLibInterface::GetTableAvatar() { return Lazy(m_TableAvatar); }
TableItem& ConfigLibInterface::GetTableItem() { return Lazy(m_TableItem); }
const TableItemData* ConfigLibInterface::GetItemData(int itemId) { return GetTableItem().GetItemData(itemId); }
const std::vector<int>& ConfigLibInterface::GetAllItemIds() { return GetTableItem().GetAllItems(); }
const TableItem::RowList& ConfigLibInterface::GetItemsByTier(int tier) { return GetTableItem().GetItemsByTier(tier); }
TableLeague& ConfigLibInterface::GetTableLeague() { return Lazy(m_TableLeague); }
TableLeagueReward& ConfigLibInterface::GetTableLeagueReward() { return Lazy(m_TableLeagueReward); }
const TableModelData& ConfigLibInterface::GetTableModelAmmoData() { return Lazy(m_TableModelAmmo).Data(); }
const TableModelData& ConfigLibInterface::GetTableModelUnitData() { return Lazy(m_TableModelUnit).Data(); }
const TableModelData& ConfigLibInterface::GetTableModelTowerData() { return Lazy(m_TableModelTower).Data(); }
const TableModelData& ConfigLibInterface::GetTableModelHeroData() { return Lazy(m_TableModelHero).Data(); }
const TableModelData& ConfigLibInterface::GetTableModelSkillData() { return Lazy(m_TableModelSkill).Data(); }
TablePayment& ConfigLibInterface::GetTablePayment() { return Lazy(m_TablePayment); }
TablePlayer& ConfigLibInterface::GetTablePlayer() { return Lazy(m_TablePlayer); }
TablePlayerLv& ConfigLibInterface::GetTablePlayerLv() { return Lazy(m_TablePlayerLv); }
// Returns a reference, so there is no null result to test for, unlike GetLvDataByLv.
const TablePlayerLv::TablePlayerLvData& ConfigLibInterface::GetLvDataByExp(int iExp) {
  return GetTablePlayerLv().GetLvDataByExp(iExp);
}
int ConfigLibInterface::GetPlayerMaxLv() { return GetTablePlayerLv().GetMaxLv(); }
const TablePlayerLv::TablePlayerLvData* ConfigLibInterface::GetLvDataByLv(int lv) {
  return GetTablePlayerLv().GetLvDataByLv(lv);
}
TableAccountLv& ConfigLibInterface::GetTableAccountLv() { return Lazy(m_TableAccountLv); }
int ConfigLibInterface::GetAccountMaxLv() { return GetTableAccountLv().GetMaxLv(); }
int ConfigLibInterface::GetAccountLvByExp(int exp) { return GetTableAccountLv().GetAccountLvByExp(exp); }
const TableAccountLv::TableAccountLvData* ConfigLibInterface::GetAccountLvData(int iLv) {
  return GetTableAccountLv().GetAccountLvData(iLv);
}
TableRound& ConfigLibInterface::GetTableRound() { return Lazy(m_tableRound); }
const TableRoundData* ConfigLibInterface::GetRoundData(int iRound) { return GetTableRound().GetRoundData(iRound); }
TableSkill& ConfigLibInterface::GetTableSkill() { return Lazy(m_TableSkill); }
const TableSkillData* ConfigLibInterface::GetSkillData(eSkillId skillId, int iSkillLv) {
  return GetTableSkill().GetSkillData(skillId, iSkillLv);
}
const TableSkill::SkillMap& ConfigLibInterface::GetSkillIds() { return GetTableSkill().GetSkillIdsData(); }
TableSynergy& ConfigLibInterface::GetTableSynergy() { return Lazy(m_tableSynergy); }
// eUnitSpec holds both classes (0..9) and races (100..112), so one lookup serves both.
const TableSynergyData* ConfigLibInterface::GetSynergyData(eUnitSpec synergyId) {
  return GetTableSynergy().GetSynergyData(synergyId);
}
TableUnit& ConfigLibInterface::GetTableUnit() { return Lazy(m_TableUnit); }
