// The spell shield and the holy protection.
#include "simulation/skills/QelSkills_Synergy.h"

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

namespace {

// Drives two periodic synergy effects whose state is kept in general-purpose fields of the skill
// brain, mainly m_Direction and m_Duration. The shield rolls a chance at the start of a period and
// stays armed until its flag is reset. The protection uses one class for two roles, told apart by
// the sign of m_Duration: a master creates child brains for the living board units, and a child
// waits for its start, runs and ends itself. Random numbers come from the player's sequence, so
// the order and number of draws matter.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }

// The highest value a uint8_t can hold.
constexpr uint8_t kProtectionDiePriority = 255;

void EndProtection(QelBrainData_Skill& skill) {
    QelBrainLogicExtension::EndTaskAndPushNew(skill, eQelAIState::Die, kProtectionDiePriority);
}

}  // namespace

// ---- spell shield -------------------------------------------------------------------------

void QelStateLogic_SkillIdle_SynergyHomunculi::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    // The sign of m_Direction.x is the shield's flag: negative is unarmed, positive is armed.
    AsSkill(brain).m_DynamicStruct.m_Direction.x = QelFloat(-1.0f);
}

void QelStateLogic_SkillIdle_SynergyHomunculi::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    // Folded below into the current period: with a CD of 10, a state time of 20.05 becomes 0.05. A
    // CD of zero skips the folding, which would otherwise never finish.
    QelFloat t = QelSkill::StateTime(skill);
    const QelFloat p(row.CD);
    while (t - p > QelFloat() && p > QelFloat()) t = t - p;
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    // The window is one tick wide, so a period gets one roll, just after it begins. A shield that
    // is still armed takes no draw.
    if (!(t > QelFloat() && t <= QelConstants::TICK_TIME_INTERVAL_QELFLOAT && d.m_Direction.x < QelFloat())) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr) return;
    const QelFloat r = player->m_DynamicStruct.m_QelAIRandom.Float(QelFloat(), QelFloat(1.0f));
    // Radius holds the chance here: 0.25 arms about one roll in four, and 0 never arms because the
    // comparison is strict.
    if (QelFloat(row.Radius) > r) {
        d.m_Direction.x = QelFloat(1.0f);
        if (QelContext* context = skill.Context()) {
            context->RaiseEvent(*player, QelDelegateCenter::Event::EternalActivated, 0, 0, 0);
        }
    }
}

// ---- holy protection ----------------------------------------------------------------------

void QelStateLogic_SkillIdle_SynergyKnight::EnterState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::EnterState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    // Children leave here; the master alone gathers the board's Templar units.
    if (!(skill.m_DynamicStruct.m_Duration < QelFloat())) return;
    QelBrainData_Player* player = skill.PlayerBrain();
    if (player == nullptr || !player->m_DynamicStruct.m_BoardUnitInfoList) return;
    TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
    for (const auto& entry : *player->m_DynamicStruct.m_BoardUnitInfoList) {
        const TableUnit::TableUnitData* row = units.GetUnitData(entry.m_CardInfo.m_Id, entry.m_CardInfo.m_Lv);
        if (row == nullptr) continue;
        for (eUnitSpec spec : row->Ref().UnitSpec()) {
            if (spec == eUnitSpec::Templar) {
                // The list is created with its first entry, so a board without Templars leaves it
                // unset.
                if (!skill.m_DynamicStruct.m_TargetBrainList) skill.m_DynamicStruct.m_TargetBrainList.emplace();
                skill.m_DynamicStruct.m_TargetBrainList->push_back(entry.m_BrainInfo);
                break;
            }
        }
    }
}

void QelStateLogic_SkillIdle_SynergyKnight::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    QelContext* context = skill.Context();
    if (context == nullptr) return;
    const QelFloat now = context->CurrentFrame().Time();
    if (d.m_Duration > QelFloat()) {
        // A child: waits for its start, protects for its duration, ends with its unit.
        if (!QelSkill::IsAlive(QelSkill::TargetUnit(skill))) {
            EndProtection(skill);
            return;
        }
        // m_Direction.x is the absolute start time and m_Direction.z the active flag. With a start
        // at 12 and a duration of 3, the flag is set by the first update at or after 12 and the
        // child ends at the first one past 15.
        if (!(d.m_Direction.z > QelFloat())) {
            if (now >= d.m_Direction.x) d.m_Direction.z = QelFloat(1.0f);
            return;
        }
        if (now > d.m_Duration + d.m_Direction.x) EndProtection(skill);
        return;
    }
    // The master: once per period (the data keeps the period at 10 s, see the table checks).
    const TableSkillStruct& row = QelSkill::Row(skill);
    const QelFloat p(row.CD);
    const QelFloat t = QelSkill::StateTime(skill);
    // The time within the current period: at 23 s with a CD of 10 this is 23 - 10 * 2 = 3. The
    // divisor is fixed, so CD has to be 10 for the phase to repeat properly.
    const QelFloat phase = t - p * static_cast<float>(QelFloat::Integer(t / 10.0f));
    const QelFloat duration(row.Duration);
    const QelFloat spread = p - duration;
    QelBrainData_Player* player = skill.PlayerBrain();
    // Exact equality picks one update per period, one tick after it begins.
    if (player == nullptr || phase != QelConstants::TICK_TIME_INTERVAL_QELFLOAT) return;
    if (!player->m_DynamicStruct.m_BoardUnitInfoList) return;
    // A copy, so the loop does not depend on what creating brains does to the player's list.
    const std::vector<QelDynamicBrainStruct_Player::UnitInfo> board = *player->m_DynamicStruct.m_BoardUnitInfoList;
    const eSide side = player->m_ConstData->m_SpawnStruct.m_Side;
    for (const auto& entry : board) {
        auto* unit = QelBrainCast<QelBrainData_Unit>(entry.m_BrainInfo.Get(context));
        if (!QelSkill::IsAlive(unit)) continue;
        QelBrainData_Skill* child = QelAIBrainFactory::CreateSynergySkillBrain(*player, eUnitSpec::Templar, row.SkillLv, side);
        if (child == nullptr) continue;
        // A positive duration is what makes UpdateState treat this brain as a child, so the row's
        // Duration must be above zero.
        child->m_DynamicStruct.m_Duration = duration;
        QelFloat start;
        // The start is drawn so that the protection fits into the period: with a CD of 10 and a
        // Duration of 3 it falls between 0 and 7 s from now. Without room to spread, it starts at
        // once and takes no draw.
        if (spread > QelFloat()) start = player->m_DynamicStruct.m_QelAIRandom.Float(QelFloat(), spread);
        child->m_DynamicStruct.m_Direction.x = start + now;
        child->m_DynamicStruct.m_Direction.z = QelFloat();
        child->m_DynamicStruct.m_TargetBrain.Set(unit);
    }
}
