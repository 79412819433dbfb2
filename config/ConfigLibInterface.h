// The access point of the configuration tables: the host installs the table reader, the key
// and the log hooks; every table is loaded on its first access and kept until Reset.
#pragma once
#include <memory>
#include <vector>

#include "config/DebugUtils.h"
#include "config/RawTable.h"
#include "config/TableItem.h"
#include "config/TableLevels.h"
#include "config/TableProfile.h"
#include "config/TableRound.h"
#include "config/TableSkill.h"
#include "config/TableSynergy.h"
#include "config/TableUnit.h"

class ConfigLibInterface {
 public:
  // Created on the first call.
  static ConfigLibInterface& Instance();
  // Drops the instance and every loaded table; the next Instance() starts afresh.
  static void Reset();

  void PreLoad() {}
  // Stores the three log hooks (shared by every instance).
  void RegisterDebugHandler(DebugLogHandler log, DebugLogHandler logWarning, DebugLogHandler logError);
  // The host's table reader: name in, raw file bytes out.
  void SetBytesHandler(TableBytesHandler handler);
  // The cipher key of the table files (read by the host from the key file).
  void SetTableKey(const TableKey& key);

  // Each loads its table on first use; a failed load throws TableLoadError and leaves the
  // table unloaded, so the next access tries again.
  TableAvatar& GetTableAvatar();
  const TableItemData* GetItemData(int itemId);
  const std::vector<int>& GetAllItemIds();
  const TableItem::RowList& GetItemsByTier(int tier);
  TableLeague& GetTableLeague();
  TableLeagueReward& GetTableLeagueReward();
  const TableModelData& GetTableModelAmmoData();
  const TableModelData& GetTableModelUnitData();
  const TableModelData& GetTableModelTowerData();
  const TableModelData& GetTableModelHeroData();
  const TableModelData& GetTableModelSkillData();
  TablePayment& GetTablePayment();
  TablePlayer& GetTablePlayer();
  const TablePlayerLv::TablePlayerLvData& GetLvDataByExp(int iExp);
  int GetPlayerMaxLv();
  const TablePlayerLv::TablePlayerLvData* GetLvDataByLv(int lv);
  int GetAccountMaxLv();
  int GetAccountLvByExp(int exp);
  const TableAccountLv::TableAccountLvData* GetAccountLvData(int iLv);
  const TableRoundData* GetRoundData(int iRound);
  const TableSkillData* GetSkillData(eSkillId skillId, int iSkillLv);
  const TableSkill::SkillMap& GetSkillIds();
  const TableSynergyData* GetSynergyData(eUnitSpec synergyId);
  TableUnit& GetTableUnit();

  // Table access by kind, for callers that want the table object itself.
  TableItem& GetTableItem();
  TablePlayerLv& GetTablePlayerLv();
  TableAccountLv& GetTableAccountLv();
  TableRound& GetTableRound();
  TableSkill& GetTableSkill();
  TableSynergy& GetTableSynergy();

 private:
  ConfigLibInterface() = default;

  std::unique_ptr<TableAvatar> m_TableAvatar;
  std::unique_ptr<TableItem> m_TableItem;
  std::unique_ptr<TableLeague> m_TableLeague;
  std::unique_ptr<TableLeagueReward> m_TableLeagueReward;
  std::unique_ptr<TableModelAmmo> m_TableModelAmmo;
  std::unique_ptr<TableModelUnit> m_TableModelUnit;
  std::unique_ptr<TableModelTower> m_TableModelTower;
  std::unique_ptr<TableModelHero> m_TableModelHero;
  std::unique_ptr<TableModelSkill> m_TableModelSkill;
  std::unique_ptr<TablePayment> m_TablePayment;
  std::unique_ptr<TablePlayer> m_TablePlayer;
  std::unique_ptr<TablePlayerLv> m_TablePlayerLv;
  std::unique_ptr<TableAccountLv> m_TableAccountLv;
  std::unique_ptr<TableRound> m_tableRound;
  std::unique_ptr<TableSkill> m_TableSkill;
  std::unique_ptr<TableSynergy> m_tableSynergy;
  std::unique_ptr<TableUnit> m_TableUnit;

  static std::unique_ptr<ConfigLibInterface> s_instance;
};
