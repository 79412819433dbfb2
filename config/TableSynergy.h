// The synergy table "tSynergy": per race or class, the tier counts, tier numbers and skill.
#pragma once
#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/Table.h"

struct TableSynergyStruct {
  eUnitSpec m_Id = eUnitSpec::DemonHunter;
  std::string m_Icon;
  std::string m_Name;
  std::string m_Desc;
  eUnitSpecType m_Type = eUnitSpecType::Spec;
  eSkillId m_SkillId = eSkillId::None;
  // Active tiers only (a count of 0 or less leaves no entry); entry i of both belongs together.
  std::vector<std::int32_t> m_TierRequiredNum;
  std::vector<std::vector<float>> m_SynergyParas;
};

class TableSynergyData : public TableData<TableSynergyStruct> {
 public:
  explicit TableSynergyData(const TableSynergyStruct& record) : TableData(record) {}
};

class TableSynergy : public Table {
 public:
  TableSynergy();
  std::string GetFileName() const override { return "tSynergy"; }
  // nullptr when absent.
  const TableSynergyData* GetSynergyData(eUnitSpec synergyId) const;

 protected:
  void ParseData() override;

 private:
  std::map<eUnitSpec, std::unique_ptr<TableSynergyData>> m_dicSynergy;
  // The same rows by the one-byte synergy id, for the lookups of every battle tick.
  std::array<const TableSynergyData*, 256> m_BySpec{};
};
