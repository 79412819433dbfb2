// The skill table "tSkill": one row per skill id and level, with up to three named parameters.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/ConfigEnums.h"
#include "config/Table.h"

struct TableSkillStruct {
  // One named parameter; shared by every copy of its row, so each kind is parsed once.
  class Param {
   public:
    explicit Param(std::string value) : paramStr(std::move(value)) {}
    std::string paramStr;
    mutable std::optional<float> paramFloat;
    mutable std::optional<std::int32_t> paramInt;
  };
  using ParamMap = std::map<std::string, std::shared_ptr<Param>>;

  eSkillId SkillId = eSkillId::None;
  std::int32_t SkillLv = 0;
  std::optional<std::array<float, 2>> DamageRange;
  eQelDamageElementType DamageType = eQelDamageElementType::None;
  float CD = 0;
  float Duration = 0;
  float Radius = 0;
  std::string BulletConfig;
  float BuffDamageScale = 0;
  float BuffSpeedScale = 0;
  float BuffDamageTakenScale = 0;
  eStunType BuffStun = eStunType::None;
  bool BuffMute = false;
  bool BuffDisarm = false;
  bool BuffStaticPosition = false;
  float BuffCleave = 0;
  float BuffEvasion = 0;
  float BuffPhysicResist = 0;
  float BuffMagicResist = 0;
  float BuffHpRec = 0;
  float BuffMiss = 0;
  std::string Name;
  std::string EffectPrefab;
  std::string IconName;
  std::string Describe;
  std::string TipsName;
  std::string TipsDesc;
  std::string SfxFile;
  // nullptr when the row has no named parameter.
  std::shared_ptr<ParamMap> ParamTable;

  // "name=value": the name before the first '=' (not empty), the value all the rest. Adds
  // nothing for a cell without a name. Returns false when the name is already there.
  bool AddParam(const std::string& equation);
  bool HasParam(const std::string& paramName) const;
  // "" when the name is absent.
  std::string GetParamString(const std::string& paramName) const;
  // Assert "paramStr" when absent or empty; std::runtime_error when the text is not a number.
  float GetParamFloat(const std::string& paramName) const;
  std::int32_t GetParamInt(const std::string& paramName) const;
};

class TableSkillData : public TableData<TableSkillStruct> {
 public:
  explicit TableSkillData(const TableSkillStruct& record) : TableData(record) {}
};

class TableSkill : public Table {
 public:
  using LevelMap = std::map<int, std::shared_ptr<const TableSkillData>>;
  using SkillMap = std::map<eSkillId, LevelMap>;

  TableSkill();
  std::string GetFileName() const override { return "tSkill"; }

  // nullptr when the id or the level is absent.
  const TableSkillData* GetSkillData(eSkillId skillId, int iSkillLv) const;
  const SkillMap& GetSkillIdsData() const { return m_dicSkillData; }

  // "null" gives nullopt; "" gives [0, 0]; else "low#high" (both parts needed). Returns false
  // for a cell that does not follow that form.
  static bool parseValuePair(const std::string& strValue, std::optional<std::array<float, 2>>& out);

 protected:
  void ParseData() override;

 private:
  SkillMap m_dicSkillData;
};
