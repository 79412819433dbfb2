// The item table "tItems": item stats, drop tier and weight, and the item's own skill.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/Table.h"

struct TableItemStruct {
  std::int16_t m_Id = 0;
  std::string m_Icon;
  std::string m_NameId;
  std::string m_DesId;
  std::string m_Info;
  std::int32_t m_Tier = 0;
  std::int32_t m_Weight = 0;
  std::int32_t AtkPhyPower = 0;
  float AtkSpeed = 0;
  float ReduceAtkSpeed = 0;
  float PhyResist = 0;
  float MagResist = 0;
  float ReducePhyResist = 0;
  float ReduceMagResist = 0;
  std::int32_t MaxHp = 0;
  std::int32_t HpRecPerSec = 0;
  float MpSpdAtk = 0;
  float MpSpdDmg = 0;
  float LifeSteal = 0;
  std::int32_t BlockDmg = 0;
  float ReturnDmg = 0;
  eSkillId SelfSkillId = eSkillId::None;  // values of 3000 or less are stored as None
  float Range = 0;
  std::int32_t IntervalTurn = 0;
  std::int32_t TargetNum = 0;
  std::int32_t AdditionalSpec = 0;
  float Param1 = 0;
  std::int32_t Param2 = 0;
};

class TableItemData : public TableData<TableItemStruct> {
 public:
  explicit TableItemData(const TableItemStruct& record) : TableData(record) {}
};

class TableItem : public Table {
 public:
  using RowList = std::vector<const TableItemData*>;

  TableItem();
  std::string GetFileName() const override { return "tItems"; }

  // nullptr for an unknown id.
  const TableItemData* GetItemData(int itemId) const;
  // Item ids in file order.
  const std::vector<int>& GetAllItems() const { return m_AllIds; }
  // Rows of a tier in file order; empty for a tier without items.
  const RowList& GetItemsByTier(int tier) const;

 protected:
  void ParseData() override;

 private:
  std::vector<std::unique_ptr<TableItemData>> m_Rows;
  std::map<int, const TableItemData*> m_dicItems;
  std::map<int, RowList> m_TableByQuality;
  std::vector<int> m_AllIds;
};
