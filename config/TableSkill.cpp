// Parsing of the skill table, the damage pair and the named parameters.
#include "config/TableSkill.h"

#include "config/DataDefine.h"
#include "config/DebugUtils.h"

using ConfigLib::DebugUtils;

namespace {

// Builds skill records by id and level and reads the named parameters attached to them. ParseData
// turns each row into a struct, passing the damage cell through parseValuePair and the parameter
// cells through AddParam. The parameter getters go through FindParam, and the numeric ones add the
// stricter RequireParam on top. Numbers are parsed on first use and cached in the Param, which
// copies of a struct share through ParamTable.
const TableSkillStruct::Param* FindParam(const TableSkillStruct& s, const std::string& name) {
  if (!s.ParamTable) return nullptr;
  const auto it = s.ParamTable->find(name);
  return it == s.ParamTable->end() ? nullptr : it->second.get();
}

// For the numeric getters: both a missing name and an empty value trip the assertion. The
// dereference needs Assert not to return when its condition is false.
const TableSkillStruct::Param& RequireParam(const TableSkillStruct& s, const std::string& name) {
  const TableSkillStruct::Param* p = FindParam(s, name);
  DebugUtils::Assert(p != nullptr && !p->paramStr.empty(), "paramStr");
  return *p;
}

}  // namespace

// Only the first '=' splits the cell: "range=3=5" stores "3=5" under "range". A cell with no '='
// or with nothing before it counts as no parameter and returns true, so unused cells are no error.
bool TableSkillStruct::AddParam(const std::string& equation) {
  const std::size_t at = equation.find('=');
  if (at == std::string::npos || at == 0) return true;
  // Created with the first real parameter, which keeps nullptr as the mark of a row without any.
  // Copies of the struct made after this point share the map.
  if (!ParamTable) ParamTable = std::make_shared<ParamMap>();
  return ParamTable->emplace(equation.substr(0, at), std::make_shared<Param>(equation.substr(at + 1))).second;
}

// Also true for a parameter with an empty value such as "name=", which GetParamFloat and
// GetParamInt still refuse.
bool TableSkillStruct::HasParam(const std::string& paramName) const { return FindParam(*this, paramName) != nullptr; }

// Gives "" both for an absent name and for an empty value; use HasParam to tell them apart.
std::string TableSkillStruct::GetParamString(const std::string& paramName) const {
  const Param* p = FindParam(*this, paramName);
  return p ? p->paramStr : std::string();
}

float TableSkillStruct::GetParamFloat(const std::string& paramName) const {
  const Param& p = RequireParam(*this, paramName);
  // The caches are mutable, so a const row can fill them. If parsing fails, the exception leaves
  // before the cache is set and the next call parses again.
  if (!p.paramFloat) {
    float v = 0.0f;
    if (!ParseTableFloat(p.paramStr, v)) {
      throw std::runtime_error("skill parameter " + paramName + " = \"" + p.paramStr + "\" is not a number");
    }
    p.paramFloat = v;
  }
  return *p.paramFloat;
}

// Works like GetParamFloat but with a cache of its own, so the same text can be read both ways
// without one result being converted from the other.
std::int32_t TableSkillStruct::GetParamInt(const std::string& paramName) const {
  const Param& p = RequireParam(*this, paramName);
  if (!p.paramInt) {
    std::int32_t v = 0;
    if (!ParseTableInt(p.paramStr, v)) {
      throw std::runtime_error("skill parameter " + paramName + " = \"" + p.paramStr + "\" is not a 32-bit integer");
    }
    p.paramInt = v;
  }
  return *p.paramInt;
}

TableSkill::TableSkill() { Load(); }

// "10#20" gives {10, 20}, "null" gives no range and "" gives {0, 0}. A lone "10" is refused
// because the second part is missing, while parts after the second are ignored. When it returns
// false, out may already hold zeros or the first number, so it must not be used.
bool TableSkill::parseValuePair(const std::string& strValue, std::optional<std::array<float, 2>>& out) {
  if (strValue == "null") {
    out.reset();
    return true;
  }
  out = std::array<float, 2>{0.0f, 0.0f};
  if (strValue.empty()) return true;
  const std::vector<std::string> parts = SplitKeepEmpty(strValue, '#');
  return parts.size() >= 2 && ParseTableFloat(parts[0], (*out)[0]) && ParseTableFloat(parts[1], (*out)[1]);
}

// Looks up the id first and then the level within it; either one missing gives nullptr without a
// log entry. The table keeps ownership of the result.
const TableSkillData* TableSkill::GetSkillData(eSkillId skillId, int iSkillLv) const {
  const auto it = m_dicSkillData.find(skillId);
  if (it == m_dicSkillData.end()) return nullptr;
  const auto lv = it->second.find(iSkillLv);
  return lv == it->second.end() ? nullptr : lv->second.get();
}

void TableSkill::ParseData() {
  const RawTable& raw = *m_Raw;
  m_dicSkillData.clear();
  for (int r = 0; r < raw.Rows(); ++r) {
    const auto id = static_cast<eSkillId>(raw.GetInt(r, DataDefine::Skill_Skill_SkillId));
    const int level = raw.GetInt(r, DataDefine::Skill_Skill_Lv);
    LevelMap& levels = m_dicSkillData[id];
    // A repeated id and level is logged and skipped, so the first row wins and loading goes on.
    // The check comes before the other cells are read, so mistakes in those cells of a skipped row
    // are not reported.
    if (levels.count(level) != 0) {
      DebugUtils::LogError("Duplicate skill config, ID : " + SkillIdText(id) + " Lv: " + std::to_string(level));
      continue;
    }
    TableSkillStruct s;
    s.SkillId = id;
    s.SkillLv = level;
    if (!parseValuePair(raw.GetStr(r, DataDefine::Skill_Skill_Damage), s.DamageRange)) {
      raw.Fail(r, DataDefine::Skill_Skill_Damage,
               "\"" + raw.GetStr(r, DataDefine::Skill_Skill_Damage) + "\" is not null, empty or low#high");
    }
    s.DamageType = static_cast<eQelDamageElementType>(raw.GetInt(r, DataDefine::Skill_Skill_DamageType));
    s.CD = raw.GetFloat(r, DataDefine::Skill_Skill_CD);
    s.Duration = raw.GetFloat(r, DataDefine::Skill_Skill_Duration);
    s.Radius = raw.GetFloat(r, DataDefine::Skill_Skill_Radius);
    s.BulletConfig = raw.GetStr(r, DataDefine::Skill_Skill_BulletConfig);
    s.BuffDamageScale = raw.GetFloat(r, DataDefine::Skill_Skill_BuffDamage);
    s.BuffSpeedScale = raw.GetFloat(r, DataDefine::Skill_Skill_BuffSpeed);
    s.BuffDamageTakenScale = raw.GetFloat(r, DataDefine::Skill_Skill_BuffDamageTaken);
    // Only the low byte of the cell is kept, to fit the one-byte conversion: 257 becomes 1.
    s.BuffStun = static_cast<eStunType>(static_cast<std::uint8_t>(raw.GetShort(r, DataDefine::Skill_Skill_BuffStun) & 0xFF));
    // Read as a float, so any value other than zero sets the flag, fractions such as 0.5 included.
    // The next two flags work the same way.
    s.BuffMute = raw.GetFloat(r, DataDefine::Skill_Skill_BuffMute) != 0.0f;
    s.BuffDisarm = raw.GetFloat(r, DataDefine::Skill_Skill_BuffDisarm) != 0.0f;
    s.BuffStaticPosition = raw.GetFloat(r, DataDefine::Skill_Skill_BuffStaticPosition) != 0.0f;
    s.BuffCleave = raw.GetFloat(r, DataDefine::Skill_Skill_BuffCleave);
    s.BuffEvasion = raw.GetFloat(r, DataDefine::Skill_Skill_BuffEvasion);
    s.BuffPhysicResist = raw.GetFloat(r, DataDefine::Skill_Skill_BuffPhysicResist);
    s.BuffMagicResist = raw.GetFloat(r, DataDefine::Skill_Skill_BuffMagicResist);
    s.BuffHpRec = raw.GetFloat(r, DataDefine::Skill_Skill_BuffHpRec);
    s.BuffMiss = raw.GetFloat(r, DataDefine::Skill_Skill_BuffMiss);
    s.Name = raw.GetStr(r, DataDefine::Skill_Skill_Name);
    s.EffectPrefab = raw.GetStr(r, DataDefine::Skill_Skill_EffectPrefab);
    s.IconName = raw.GetStr(r, DataDefine::Skill_Skill_Icon);
    s.Describe = raw.GetStr(r, DataDefine::Skill_Skill_Describe);
    s.TipsName = raw.GetStr(r, DataDefine::Skill_Skill_TipsName);
    s.TipsDesc = raw.GetStr(r, DataDefine::Skill_Skill_TipsDesc);
    s.SfxFile = raw.GetStr(r, DataDefine::Skill_Skill_SpawnSfx);
    // All three cells feed one map, so a name may appear only once in a row. The failure is
    // reported on the later of the two columns.
    for (int c : {DataDefine::Skill_Skill_Param1, DataDefine::Skill_Skill_Param2, DataDefine::Skill_Skill_Param3}) {
      if (!s.AddParam(raw.GetStr(r, c))) raw.Fail(r, c, "repeated parameter name in \"" + raw.GetStr(r, c) + "\"");
    }
    levels.emplace(level, std::make_shared<const TableSkillData>(s));
  }
}
