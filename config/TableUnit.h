// The unit table "tUnit": one row per unit id and star level, and the per-quality card pools.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/Table.h"

class TableUnit : public Table {
 public:
  struct TableUnitStruct {
    std::int16_t m_Id = 0;
    std::vector<eUnitSpec> m_UnitSpec;
    eUnitType m_UnitType = eUnitType::Warrior;
    std::string m_Icon;
    std::string m_Name;
    std::string m_Card;
    std::string m_Config;
    std::int16_t m_Level = 0;
    eSkillId m_SkillId = eSkillId::None;
    float m_HP = 0;
    float m_MPSpdAtk = 0;
    float m_MpAtkMax = 0;
    float m_MPSpdDmg = 0;
    float m_MPDmgMax = 0;
    float m_PhysicResist = 0;
    float m_MagicResist = 0;
    float m_PhysicPower_Low = 0;
    float m_PhysicPower_High = 0;
    float m_AfterRun = 0;
    float m_AtkInterval = 0;
    float m_AtkRange = 0;
    std::string m_RangeBone;
    std::string m_BulletConfig;
    std::string m_BulletCollideFx;
    float m_BulletSpeed = 0;
    float m_BallisticHeight = 0;
    std::int32_t m_Quality = 0;
    std::int32_t m_Cost = 0;
    std::int32_t m_SoldPrice = 0;
    std::int32_t m_Weight = 0;
    float m_Height = 0;
    std::int32_t m_PlayerHpDamage = 0;
    std::string m_SpawnSfx;

    const std::vector<eUnitSpec>& UnitSpec() const { return m_UnitSpec; }
  };

  class TableUnitData : public TableData<TableUnitStruct> {
   public:
    explicit TableUnitData(const TableUnitStruct& record) : TableData(record) {}
  };

  using RowList = std::vector<const TableUnitData*>;

  TableUnit();
  std::string GetFileName() const override { return "tUnit"; }

  // The row of that id and level; nullptr with an error log line when there is none.
  const TableUnitData* GetUnitData(int id, int level) const;
  // All rows of the id sorted by level; empty for an unknown id.
  const RowList& GetUnitData(int id) const;
  // The card pool of a quality (level-1 rows of weight 1 or more) sorted by id; empty when none.
  const RowList& GetUnitsByQuality(int iQuality) const;
  // Unit ids in the order of their first row in the file.
  const std::vector<int>& GetUnitIdList() const { return m_IdList; }

  // low#high: low = part 0 (0 when empty); high = part 1 when present and not empty, else low.
  static void GetFloatLowHigh(const RawTable& raw, int row, int col, float& low, float& high);
  static void GetVector2(const RawTable& raw, int row, int column, float& x, float& y);

 protected:
  void ParseData() override;

 private:
  std::vector<std::unique_ptr<TableUnitData>> m_Rows;
  std::map<int, RowList> m_Table;
  std::map<int, RowList> m_TableByQuality;
  std::vector<int> m_IdList;
};

// The model tables: a model key and a level to the name of the model to show.
class TableModelData {
 public:
  explicit TableModelData(std::map<std::string, std::vector<std::string>> data) : m_Data(std::move(data)) {}
  // The level is clamped to 1..11; a cell may hold '#' variants: the one at index, or the
  // first when index is outside them. "" for an unknown key.
  std::string GetModelName(const std::string& itemName, int level, int index) const;
  // Variants of the entry of that level (no clamping); 0 for an unknown key or a level outside 1..11.
  int GetMolelNum(const std::string& itemName, int level) const;
  std::vector<std::string> GetItemList() const;

 private:
  std::map<std::string, std::vector<std::string>> m_Data;
};

class TableModel : public Table {
 public:
  const TableModelData& Data() const { return *m_Data; }

 protected:
  void ParseData() override;
  std::unique_ptr<TableModelData> m_Data;
};

class TableModelAmmo : public TableModel {
 public:
  TableModelAmmo() { Load(); }
  std::string GetFileName() const override { return "tModelAmmo"; }
};
class TableModelUnit : public TableModel {
 public:
  TableModelUnit() { Load(); }
  std::string GetFileName() const override { return "tModelUnit"; }
};
class TableModelTower : public TableModel {
 public:
  TableModelTower() { Load(); }
  std::string GetFileName() const override { return "tModelTower"; }
};
class TableModelHero : public TableModel {
 public:
  TableModelHero() { Load(); }
  std::string GetFileName() const override { return "tModelHero"; }
};
class TableModelSkill : public TableModel {
 public:
  TableModelSkill() { Load(); }
  std::string GetFileName() const override { return "tModelSkill"; }
};
