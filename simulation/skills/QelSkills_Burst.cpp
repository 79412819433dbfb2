// The ring, the disc, the souls and the two single bursts around the cast position.
#include "simulation/skills/QelSkills_Burst.h"

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelMath.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

// Damages opponents around the cast position as a shape spreads or after a fixed wait. Each
// UpdateState works out the shape for the current frame, asks the player brain's side for
// opponents, filters them and passes the hits to DealDamage; the ring, the disc and the souls add
// a debuff made from the main skill. Those three also record their victims in m_TargetBrainList,
// since the same unit stays within reach over several steps. The ring empties that list when it
// turns back, and the souls divide it into blocks of kSlotsPerLine. The two single bursts need no
// list because they end on the frame they hit.
constexpr int32_t kSlotsPerLine = 10;

QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }
eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }
const QelVector2& Centre(const QelBrainData_Skill& skill) { return skill.m_ConstData->m_SpawnStruct.m_Position; }

// Every skill of this file with a 1 s dying state registers it before the base states.
template <typename TIdle>
void ConstructWithDie1s(QelPureLogicAIStateMachine& machine, QelBrainLogic_Skill_BaseOf<TIdle>& logic) {
    QelBrainLogic::TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
    // The qualified name is essential. ConstructFSM is virtual and the callers are its overrides,
    // so a plain call would come straight back here and recurse without end.
    logic.QelBrainLogic_Skill_BaseOf<TIdle>::ConstructFSM(machine);
}

void RaiseFx(QelBrainData_Skill& skill, int64_t a, int64_t b, int64_t c) {
    if (QelContext* context = skill.Context()) context->RaiseEvent(skill, QelDelegateCenter::Event::SkillFxUpdate, a, b, c);
}

}  // namespace

// ---- ring ---------------------------------------------------------------------------------

void QelStateLogic_SkillIdle_PlasmaField::TargetTakeDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target,
                                                           QelFloat distance) {
    // Recorded so that later steps of the same sweep skip this unit; UpdateState tests the list
    // before calling.
    skill.m_DynamicStruct.AddTargetToList(&target);
    const TableSkillStruct& row = QelSkill::Row(skill);
    // A row without a DamageRange counts as zero damage, and the debuff is still applied.
    const QelFloat low = row.DamageRange ? QelFloat((*row.DamageRange)[0]) : QelFloat();
    const QelFloat high = row.DamageRange ? QelFloat((*row.DamageRange)[1]) : QelFloat();
    // Damage grows with distance instead of being rolled. With a range of 100 to 300 and Radius 4,
    // a unit at distance 1 takes 100 + 200 * 0.25 = 150.
    QelSkill::DealDamage(skill, target, QelFloat::Lerp(low, high, distance / QelFloat(row.Radius)));
    QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::PlasmaFieldDebuff, &target, false);
}

void QelStateLogic_SkillIdle_PlasmaField::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // The ring is tested every third frame; the factor 3 in the band width and in the turning
    // check stands for this interval.
    if (QelSkill::StateFrames(skill) % 3 != 0) return;
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat duration(row.Duration);
    const QelFloat radius(row.Radius);
    const QelFloat half = duration / 2.0f;
    const QelFloat speed = radius / half;
    // The distance covered between two tests, doubled, so successive bands overlap and a unit
    // cannot slip between them. With Radius 6, Duration 2 and a tick of 0.05 s, the speed is 6 and
    // the band 1.8 wide, while the ring moves 0.9 per test.
    const QelFloat band = speed * QelConstants::TICK_TIME_INTERVAL_QELFLOAT * 3.0f * 2.0f;
    const QelFloat t = QelSkill::StateTime(skill);
    QelBrainData_Player* player = skill.PlayerBrain();
    if (t >= duration || player == nullptr) {
        // A missing player brain only skips the step; the skill ends solely when its time is up.
        if (t >= duration) QelSkill::End(skill);
        return;
    }
    const bool outward = t <= half;
    QelFloat inner, outer;
    if (outward) {
        // On the way out the front is the outer edge, reaching Radius at half time, and the band
        // trails behind it, cut off at the centre.
        outer = radius * t / half;
        inner = QelFloat::Max(outer - band, QelFloat());
    } else {
        // True only on the first test after the turn, when the previous test still lay in the
        // outward half. Clearing the list there lets the returning ring hit the same units a
        // second time; clearing on later tests would let it hit them repeatedly.
        if (t - QelConstants::TICK_TIME_INTERVAL_QELFLOAT * 3.0f <= half && skill.m_DynamicStruct.m_TargetBrainList) {
            skill.m_DynamicStruct.m_TargetBrainList->clear();
        }
        // On the way back the inner edge leads, shrinking from Radius to zero, and the band trails
        // outside it.
        inner = radius * (duration - t) / half;
        outer = inner + band;
    }
    const QelFloat inner2 = inner * inner;
    const QelFloat outer2 = outer * outer;
    for (QelBrainData_Unit* unit : QelUtility::GetAllOpponentUnits(*player, SideOf(skill))) {
        if (!QelSkill::Targetable(*unit, skill) || skill.m_DynamicStruct.ContainsTargetInList(unit)) continue;
        const QelFloat d2 = (unit->m_DynamicStruct.m_Position - Centre(skill)).sqrMagnitude();
        // Distances are compared squared, so a root is taken only for units actually hit. The
        // leading edge is included and the trailing edge left out in both directions.
        const bool inBand = outward ? (d2 <= outer2 && d2 > inner2) : (d2 >= inner2 && d2 < outer2);
        if (inBand) TargetTakeDamage(skill, *unit, d2.Sqrt());
    }
}

// ---- disc ---------------------------------------------------------------------------------

void QelBrainLogic_Skill_Ravage::ConstructFSM(QelPureLogicAIStateMachine& machine) { ConstructWithDie1s(machine, *this); }

void QelStateLogic_SkillIdle_Ravage::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat duration(row.Duration);
    const QelFloat t = QelSkill::StateTime(skill);
    // Checked on every frame, ahead of the two-frame gate below, so the end is not delayed by a
    // skipped frame.
    if (QelSkill::EndAfter(skill, t, duration)) return;
    // The disc grows evenly: with Radius 8 and Duration 2 it reaches 2 after half a second.
    const QelFloat r = QelFloat(row.Radius) * t / duration;
    if (QelSkill::StateFrames(skill) % 2 != 0) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(Centre(skill), r, *player, SideOf(skill))) {
        // The disc only grows, so a unit once inside would be found again on each later test; the
        // list limits it to one hit and one debuff.
        if (skill.m_DynamicStruct.ContainsTargetInList(unit) || !QelSkill::Targetable(*unit, skill)) continue;
        skill.m_DynamicStruct.AddTargetToList(unit);
        QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
        QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::RavageDebuff, unit, false);
    }
}

// ---- souls --------------------------------------------------------------------------------

void QelBrainLogic_Skill_RequiemOfSouls::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    ConstructWithDie1s(machine, *this);
}

void QelStateLogic_SkillIdle_RequiemOfSouls::InitTargetList(QelBrainData_Skill& skill, int32_t lines) {
    auto& list = skill.m_DynamicStruct.m_TargetBrainList;
    if (!list) list.emplace();
    // Called on every update, so the slots are laid out only while the list is empty; resetting a
    // filled list would forget who was hit. Four lines give 40 empty slots.
    if (!list->empty() || lines <= 0) return;
    list->resize(static_cast<std::size_t>(lines) * kSlotsPerLine);
}

bool QelStateLogic_SkillIdle_RequiemOfSouls::ContainsTarget(const QelBrainData_Skill& skill, int32_t line,
                                                            const QelBrainData_Unit& target) {
    const auto& list = skill.m_DynamicStruct.m_TargetBrainList;
    if (!list) return false;
    const std::size_t first = static_cast<std::size_t>(line - 1) * kSlotsPerLine;
    for (std::size_t i = first; i < first + kSlotsPerLine && i < list->size(); ++i) {
        const QelBrainData* brain = (*list)[i].Get(skill.Context());
        if (brain != nullptr && brain->BrainId() == target.BrainId()) return true;
    }
    return false;
}

bool QelStateLogic_SkillIdle_RequiemOfSouls::AddTarget(QelBrainData_Skill& skill, int32_t line,
                                                       const QelBrainData_Unit& target) {
    auto& list = skill.m_DynamicStruct.m_TargetBrainList;
    if (!list) return false;
    const std::size_t first = static_cast<std::size_t>(line - 1) * kSlotsPerLine;
    for (std::size_t i = first; i < first + kSlotsPerLine && i < list->size(); ++i) {
        // A slot is free when its entry resolves to no brain, whether it was never used or its
        // unit no longer exists.
        if ((*list)[i].Get(skill.Context()) == nullptr) {
            (*list)[i].Set(&target);
            return true;
        }
    }
    // All ten slots hold living units: the target is not recorded (and so not hit, see UpdateDamage).
    return false;
}

void QelStateLogic_SkillIdle_RequiemOfSouls::UpdateDamage(QelBrainData_Skill& skill, int32_t line,
                                                          const QelVector2& position, QelFloat radius) {
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(position, radius, *player, SideOf(skill))) {
        // The memory is kept per line, so a unit reached by several lines, as can happen near the
        // centre, is hit once by each of them.
        if (!QelSkill::Targetable(*unit, skill) || ContainsTarget(skill, line, *unit)) continue;
        // A line remembers ten living targets; one it cannot remember would be hit again on every
        // step it stays within reach, so it is left alone until a slot frees.
        if (!AddTarget(skill, line, *unit)) continue;
        QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
        QelAIBrainFactory::CreateBuffFromMainSkill(skill, eSkillId::RequiemOfSoulsDebuff, unit, false);
    }
}

void QelStateLogic_SkillIdle_RequiemOfSouls::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    const int32_t lines = row.GetParamInt("Line");
    const QelFloat lineRadius(row.GetParamFloat("LineRadius"));
    const QelFloat radius(row.Radius);
    const QelFloat duration(row.Duration);
    InitTargetList(skill, lines);
    const QelFloat t = QelSkill::StateTime(skill);
    if (QelSkill::EndAfter(skill, t, duration)) {
        // The closing event carries -1 in all three values, where running events carry a line
        // index and a position.
        RaiseFx(skill, -1, -1, -1);
        return;
    }
    // Comes after the end check, so a row without lines still finishes at its Duration.
    if (lines <= 0) return;
    const QelVector2& centre = Centre(skill);
    for (int32_t i = 0; i < lines; ++i) {
        // Spreads the lines evenly over the circle, in degrees: four lines point to 0, 90, 180 and
        // 270.
        const QelFloat angle = QelFloat(360.0f) * static_cast<float>(i) / static_cast<float>(lines);
        const QelVector2 direction(QelMath::Sin(angle), QelMath::Cos(angle));
        // All lines leave the centre together and arrive at Radius when t reaches Duration.
        const QelVector2 position = QelVector2::Lerp(centre, centre + direction * radius, t / duration);
        // The slot helpers count lines from 1, while the effect event below uses the index from 0.
        UpdateDamage(skill, i + 1, position, lineRadius);
        RaiseFx(skill, i, position.x.i(), position.z.i());
    }
}

// ---- single bursts ------------------------------------------------------------------------

void QelBrainLogic_Skill_ScreamOfPain::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    ConstructWithDie1s(machine, *this);
}

void QelStateLogic_SkillIdle_ScreamOfPain::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // Frames before the fifth are only waiting time; on the fifth the burst lands and the skill
    // ends, so it cannot strike twice.
    if (QelSkill::StateFrames(skill) != 5) return;
    if (QelBrainData_Player* player = skill.PlayerBrain()) {
        for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(
                 Centre(skill), QelFloat(QelSkill::Row(skill).Radius), *player, SideOf(skill))) {
            QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
        }
    }
    // Outside the player check, so the skill also ends when there is no player brain.
    QelSkill::End(skill);
}

void QelBrainLogic_Skill_WhirlingDeath::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    ConstructWithDie1s(machine, *this);
}

bool QelBrainLogic_Skill_WhirlingDeath::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    // info stays empty even on success, because the burst is centred on a position and needs no
    // target unit.
    info.Clear();
    QelBrainData_Player* player = caster.PlayerBrain();
    if (player == nullptr) return false;
    // The reach that triggers the cast is a fixed 1.5 around the caster; the damage later uses the
    // row's Radius instead.
    std::vector<QelBrainData_Unit*>& list = QelUtility::GetOpponentUnitsInRange(
        caster.m_DynamicStruct.m_Position, QelFloat(1.5f), *player, SideOf(caster));
    const TableSkillData* row = caster.SkillData();
    // Runs from the back so that an erase shifts only entries already checked. The decrement
    // inside the condition keeps the unsigned index valid and skips an empty list.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (!QelSkill::Targetable(*list[i], row)) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return !list.empty();
}

void QelStateLogic_SkillIdle_WhirlingDeath::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // Waits 23 frames after the state begins, then strikes once and ends.
    if (QelSkill::StateFrames(skill) < 23) return;
    if (QelBrainData_Player* player = skill.PlayerBrain()) {
        for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(
                 Centre(skill), QelFloat(QelSkill::Row(skill).Radius), *player, SideOf(skill))) {
            // Tested again at the moment of impact, since a unit may have become untargetable
            // since the decision to cast.
            if (QelSkill::Targetable(*unit, skill)) QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
        }
    }
    QelSkill::End(skill);
}
