// The damage log texts: fixed phrases with the values of each step of a resolution.
#include "simulation/rules/QelDamageCenterLog.h"

#include <initializer_list>
#include <string>

#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"

namespace {

// Dereferences sb without a check, so every function that writes text needs sb to be set. Active
// and Output test it themselves; the other public functions rely on the caller having asked Active
// first.
std::string& Text() { return *QelDamageCenterLog::sb; }
std::string S(QelFloat v) { return v.ToString(); }
// Appends the parts to the shared buffer from left to right. Each part must be something
// std::string::append takes by itself, so numbers go through S or std::to_string first. No line
// break is added, which lets a caller build one line in several calls.
template <typename... Parts>
void Put(const Parts&... parts) {
    (Text().append(parts), ...);
}
template <typename... Parts>
void Line(const Parts&... parts) {
    Put(parts..., "\n");
}

// "{0} = {1} ..." with the values in order.
std::string Format(const std::string& pattern, std::initializer_list<std::string> values) {
    // Works on a copy, so the pattern can be a literal. For example "{0} = {1} + {2}" with the
    // values 5, 2 and 3 becomes "5 = 2 + 3". A placeholder with no matching value stays in the
    // text as written.
    std::string out = pattern;
    int index = 0;
    for (const std::string& value : values) {
        std::string key(1, '{');
        key.append(std::to_string(index++)).append("}");
        // Replaces each occurrence of the key, so a pattern may use the same number twice. The
        // search resumes behind the inserted value; otherwise a value containing its own key would
        // be replaced forever.
        for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size())) {
            out.replace(at, key.size(), value);
        }
    }
    return out;
}

std::string ElementName(eQelDamageElementType element) {
    switch (element) {
        case eQelDamageElementType::None: return "None";
        case eQelDamageElementType::Physical: return "Physical";
        case eQelDamageElementType::Magical: return "Magical";
        case eQelDamageElementType::True: return "True";
    }
    // A value outside the named enumerators is logged as its number, so the line still shows what
    // came in.
    return std::to_string(static_cast<int>(element));
}

// The names are part of the log text and are kept by hand: a spec added to the enum shows up as
// its number until it gets a case here.
std::string SpecName(eUnitSpec spec) {
    switch (spec) {
        case eUnitSpec::DemonHunter: return "DemonHunter";
        case eUnitSpec::Rogue: return "Rogue";
        case eUnitSpec::Assassin: return "Assassin";
        case eUnitSpec::Templar: return "Templar";
        case eUnitSpec::Ranger: return "Ranger";
        case eUnitSpec::Mage: return "Mage";
        case eUnitSpec::Berserker: return "Berserker";
        case eUnitSpec::Shaman: return "Shaman";
        case eUnitSpec::Warlock: return "Warlock";
        case eUnitSpec::Guardian: return "Guardian";
        case eUnitSpec::Demon: return "Demon";
        case eUnitSpec::Voodoo: return "Voodoo";
        case eUnitSpec::Beast: return "Beast";
        case eUnitSpec::Troll: return "Troll";
        case eUnitSpec::Feline: return "Feline";
        case eUnitSpec::Angel: return "Angel";
        case eUnitSpec::Dragon: return "Dragon";
        case eUnitSpec::Dwarf: return "Dwarf";
        case eUnitSpec::Faceless: return "Faceless";
        case eUnitSpec::Elf: return "Elf";
        case eUnitSpec::Human: return "Human";
        case eUnitSpec::Homunculi: return "Homunculi";
        case eUnitSpec::Undead: return "Undead";
    }
    return std::to_string(static_cast<int>(spec));
}

// "<name>_<level>级" of a unit row; a hit without an attacker row names nobody.
std::string UnitName(const TableUnit::TableUnitData* row) {
    if (row == nullptr) return "-";
    std::string name = row->Ref().m_Name;
    name.append("_").append(std::to_string(row->Ref().m_Level)).append("级");
    return name;
}

// Finds the unit row behind an attacker's const data. Null comes back for no const data, for a
// config of another type and for a stored null row; UnitName turns each of these into "-".
const TableUnit::TableUnitData* RowOf(const QelBrainConstData* constData) {
    if (constData == nullptr) return nullptr;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. It yields a
    // pointer to the stored row pointer, hence the second dereference below.
    const auto* row = std::any_cast<const TableUnit::TableUnitData*>(&constData->m_InputStruct.m_ConfigData);
    return row != nullptr ? *row : nullptr;
}

}  // namespace

// Hands the collected text to the debug log in one piece, then empties the buffer but keeps it, so
// logging stays on for the next resolution. Without a buffer it does nothing.
void QelDamageCenterLog::Output() {
    if (!sb) return;
    QelDebug::Log(*sb);
    sb->clear();
}

// Logging needs a buffer and a victim whose player has brain id 1. The attacker's player plays no
// part, so hits dealt by that player to others are not logged.
bool QelDamageCenterLog::Active(const QelBrainData_Unit& victim) {
    if (!sb) return false;
    const QelBrainData_Player* player = victim.PlayerBrain();
    return player != nullptr && player->BrainId() == 1;
}

void QelDamageCenterLog::StartDamage(const QelBrainData_Unit& victim, const TableSkillData* skill, QelFloat damage,
                                     eQelDamageElementType element, const QelBrainData_Ammo*,
                                     const QelBrainConstData* attacker) {
    Line("当前时间:", S(victim.Context()->CurrentFrame().Time()));
    // Put leaves the line open so that the skill name and level, when there is a skill, land on
    // the same line; the final Put closes it.
    Put(Format("伤害计算开始，初始伤害{0},伤害类型{1},攻击方{2},目标{3}",
               {S(damage), ElementName(element), UnitName(RowOf(attacker)), UnitName(victim.TableConfig())}));
    if (skill != nullptr) {
        Put(" 攻击方使用技能:", std::string(SkillIdName(skill->Ref().SkillId)), " ", std::to_string(skill->Ref().SkillLv),
            "级");
    }
    Put("\n");
}

void QelDamageCenterLog::CantBeTargeted() { Line("目标不能被攻击方选中"); }
void QelDamageCenterLog::Evasion(QelFloat rate) { Line("目标闪避概率:", S(rate)); }
void QelDamageCenterLog::EvasionTriggered() { Line("\t目标闪避成功"); }
void QelDamageCenterLog::Miss(QelFloat rate) { Line("攻击方Miss概率:", S(rate)); }
void QelDamageCenterLog::MissTriggered() { Line("\t攻击方不幸Miss了"); }

void QelDamageCenterLog::StartAttackerSynergy() {
    Line("攻击方Synergy的计算开始,和两个数值相关:Synergy攻击倍率(初始为1), Synergy回血(初始为0)");
}

// The two numbers are printed as passed in, as the state after this spec was counted. The starting
// values, 1 for the scale and 0 for the life steal, appear only in the heading from
// StartAttackerSynergy.
void QelDamageCenterLog::AttackerSynergy(eUnitSpec spec, QelFloat critScale, QelFloat lifeSteal) {
    Line("\t攻击方带有", SpecName(spec), " 计算后,Synergy攻击倍率=", S(critScale), " ,Synergy回血=", S(lifeSteal));
}

void QelDamageCenterLog::StartVictimSynergy() {
    Line("目标方Synergy计算开始,和两个数值相关:Synergy物理抗性加成(初始为0),Synergy魔法抗性加成(初始为0)");
}

void QelDamageCenterLog::VictimSynergy(eUnitSpec spec, QelFloat physical, QelFloat magical) {
    Line("\t目标方带有", SpecName(spec), " 计算后,Synergy物理抗性加成=", S(physical), " ,Synergy魔法抗性加成=" +
         S(magical));
}

void QelDamageCenterLog::StartAttackerItem() {
    Line("攻击方Item的计算开始了,和四个数值相关:Item物理抗性减少(初始为0),Item魔法抗性减少(初始为0),"
         "Item攻击方蓝条增长率(初始为0),Item回血(初始为0)");
}

void QelDamageCenterLog::AttackerItem(QelFloat physicalReduction, QelFloat magicalReduction, QelFloat manaRate,
                                      QelFloat lifeSteal) {
    Line("\t计算后，Item物理抗性减少=", S(physicalReduction), " ,Item魔法抗性减少=", S(magicalReduction) +
         " ,Item攻击方蓝条增长率=", S(manaRate), " ,Item回血=", S(lifeSteal));
}

void QelDamageCenterLog::StartVictimItem() {
    Line("目标方Item的计算开始了,和三个数值相关:Item物理抗性加成(初始为0),Item魔法抗性加成(初始为0),"
         "Item目标方蓝条增长率(初始为0),Item阻挡伤害(初始为0)");
}

void QelDamageCenterLog::VictimItem(QelFloat physical, QelFloat magical, QelFloat manaRate, QelFloat block,
                                    QelFloat returned) {
    Line("\t计算后,Item物理抗性加成=", S(physical), " ,Item魔法抗性加成=", S(magical), " ,Item目标蓝条增长率=" +
         S(manaRate), " ,Item阻挡伤害=", S(block), " ,Item反弹伤害百分比=", S(returned));
}

// Prints the equation from the caller's numbers and computes nothing; d is the result and damage
// the input. With damage 100, critScale 2, buffScale 1.5, buffBonus 10 and takenScale 0.5, d
// should be (100 x 2 x 1.5 + 10) x 0.5 = 155.
void QelDamageCenterLog::Damage(QelFloat d, QelFloat damage, QelFloat buffScale, QelFloat buffBonus, QelFloat critScale,
                                QelFloat takenScale) {
    Line("开始计算伤害,这里计算出了三个Buff相关的数值,攻击方Buff攻击倍率=", S(buffScale), " , 攻击方Buff攻击加成=" +
         S(buffBonus), " ,目标方Buff伤害倍率=", S(takenScale));
    Line("\t计算公式：伤害值= ( 初始伤害 x Synergy攻击倍率 x 攻击方Buff攻击倍率 + 攻击方Buff攻击加成 ) x 目标方Buff伤害倍率");
    Line("\t", Format(" {0} = ({1} x {2} x {3} + {4}) x {5}",
                       {S(d), S(damage), S(critScale), S(buffScale), S(buffBonus), S(takenScale)}));
}

namespace {
// Shared by both resistance logs, which differ only in their phrases. resist is the plain sum
// before the cap that RealDamage reports: 0.2 + 0.1 + 0.1 + 0.05 - 0.15 = 0.3. The head must end
// where the base value is to follow.
void Block(const std::string& head, const std::string& formula, QelFloat resist, QelFloat base, QelFloat buff,
           QelFloat synergy, QelFloat itemResist, QelFloat itemReduction) {
    Line(head, S(base), " , 目标Buff抗性加成=", S(buff));
    Line("\t", formula);
    Line("\t", Format("{0} = {1} + {2} + {3} + {4} - {5}",
                       {S(resist), S(base), S(buff), S(synergy), S(itemResist), S(itemReduction)}));
}
}  // namespace

void QelDamageCenterLog::PhyBlock(QelFloat resist, QelFloat base, QelFloat buff, QelFloat synergy, QelFloat itemResist,
                                  QelFloat itemReduction) {
    Block("开始计算物理抗性，这里计算出了两个数值，目标固有抗性=",
          "计算公式: 抗性 = 目标固有抗性 + 目标Buff抗性加成 + Synergy物理抗性加成 + Item物理抗性加成 - Item物理抗性减少", resist,
          base, buff, synergy, itemResist, itemReduction);
}

void QelDamageCenterLog::MagBlock(QelFloat resist, QelFloat base, QelFloat buff, QelFloat synergy, QelFloat itemResist,
                                  QelFloat itemReduction) {
    Block("开始计算魔法抗性，这里计算出了两个数值，目标固有抗性=",
          "计算公式: 抗性 = 目标固有抗性 + 目标Buff抗性加成 + Synergy魔法抗性加成 + Item魔法抗性加成 - Item魔法抗性减少", resist,
          base, buff, synergy, itemResist, itemReduction);
}

// Here resist is the value after comparison with the cap, and block is subtracted last, after the
// resistance. With d 155, resist 0.3 and block 8.5: 0.7 x 155 - 8.5 = 100.
void QelDamageCenterLog::RealDamage(QelFloat real, QelFloat d, QelFloat resist, QelFloat cap, QelFloat block) {
    Line("开始计算真实伤害，抗性的最大值为", S(cap), " ,和最大抗性比较后 最终抗性=", S(resist));
    Line("\tItem阻挡伤害= ", S(block));
    Line("\t计算公式: 真实伤害 = ( 1 - 抗性 ) * 伤害值 - Item阻挡伤害");
    Line("\t", Format("{0} = ( 1 - {1} ) * {2} - {3}", {S(real), S(resist), S(d), S(block)}));
}

void QelDamageCenterLog::ReturnDamage(QelFloat real, QelFloat rate, QelFloat returned) {
    // Put adds no line break, so the tabbed text of the next call continues this line.
    Put("开始计算反弹伤害，仅物理普攻触发");
    Line("\t被攻击者受到伤害=", S(real));
    Line("\t反弹伤害比例=", S(rate));
    Line("\t最终反弹伤害=", S(returned));
}

void QelDamageCenterLog::Demon(QelFloat newReal, QelFloat oldReal, QelFloat d) {
    // The factor 0.5 is fixed text here and in the pattern below, not a parameter, so a change of
    // the factor in the damage rule must be repeated in both. Example: 100 + 155 x 0.5 = 177.5.
    Put("Demon逻辑触发: 真实伤害 = 真实伤害 + 伤害值 x 0.5");
    Line("\t", Format("{0} = {1} + {2} x 0.5", {S(newReal), S(oldReal), S(d)}));
}

void QelDamageCenterLog::NewHp(QelFloat newHp, QelFloat oldHp, QelFloat real) {
    Line(Format("目标扣血,血量变化为: {0} = {1} - {2}", {S(newHp), S(oldHp), S(real)}));
}

// The cap applies before the random draw and the item bonus, so the final gain can exceed it. With
// real 100, manaRate 0.2, cap 15, draw 0.8 and itemManaRate 0.5: min(20, 15) x 0.8 x 1.5 = 18.
void QelDamageCenterLog::VictimMp(QelFloat newMp, QelFloat oldMp, QelFloat real, QelFloat manaRate,
                                  QelFloat itemManaRate, QelFloat gain, QelFloat cap, QelFloat draw) {
    Line("目标方加蓝条, 公式为: 蓝条变化值 = 真实伤害 x 目标固有蓝条增长率  ");
    Line("随后和表里蓝条最大变化值 (", S(cap), ")比较");
    Line("随后乘以0.5和1之间的随机值 (", S(draw), ")");
    // This line shows the finished factor, 1 plus the rate, while the formula below takes the bare
    // rate because its pattern already holds the "1 +".
    Line("随后乘以(1 + Item目标蓝条增长率) (", S(itemManaRate + QelFloat(1.0f)), ")");
    Line("\t", Format("= Min({0} x {1}, {2})   x {3} x (1 + {4})", {S(real), S(manaRate), S(cap), S(draw), S(itemManaRate)}));
    Line("\t", Format("可以计算出蓝条最终变化值为{0}，蓝条从{1}变化到了{2}", {S(gain), S(oldMp), S(newMp)}));
}

// Unlike the victim's mana there is no random draw, and the cap stands on its own line instead of
// in the formula. Example: 100 x 0.1 x (1 + 0.5) = 15.
void QelDamageCenterLog::AttackerMp(QelFloat newMp, QelFloat oldMp, QelFloat real, QelFloat manaRate,
                                    QelFloat itemManaRate, QelFloat gain, QelFloat cap) {
    Line("攻击方加蓝条, 公式为: 蓝条变化值 = 真实伤害 x 攻击方固有蓝条增长率 x (1 + Item攻击方蓝条增长率) ");
    Line("\t", Format("= {0} x {1} x (1 + {2})", {S(real), S(manaRate), S(itemManaRate)}));
    Line("\t表里蓝条最大变化值为：", S(cap));
    Line("\t", Format("可以计算出蓝条最终变化值为{0}，蓝条从{1}变化到了{2}", {S(gain), S(oldMp), S(newMp)}));
}

// Both life steal rates are added before they multiply the real damage, so they do not compound:
// 400 + 100 x (0.1 + 0.15) = 425.
void QelDamageCenterLog::LifeSteal(QelFloat newHp, QelFloat oldHp, QelFloat real, QelFloat synergyLifeSteal,
                                   QelFloat itemLifeSteal) {
    Line("触发吸血逻辑: 公式为: Hp = Hp + 真实伤害 x ( Synergy回血 + Item回血 )");
    Line("\t", Format("{0} = {1} + {2} x ( {3} + {4} )",
                       {S(newHp), S(oldHp), S(real), S(synergyLifeSteal), S(itemLifeSteal)}));
}
