// The skill agent: its model name, the placement table by skill id and the effect script hand-over.
#include "scene/agents/QelAILibVornAgent_Skill.h"

#include <algorithm>
#include <initializer_list>

#include "config/ConfigLibInterface.h"
#include "platform/core/Log.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace {

// Places one skill's effect in the scene. OnStart reads the skill's table row, lets PlacementOf
// choose what the effect hangs on, attaches this agent there and keeps the started effect's id in
// m_EffectUid. InitFx then announces the effect to the client once, from OnUpdate or from a
// SkillFxUpdate event, whichever comes first. With a started effect, the client thus gets
// SkillFxInit before any SkillFxUpdate.
bool In(int id, std::initializer_list<eSkillId> ids) {
    return std::any_of(ids.begin(), ids.end(), [id](eSkillId s) { return static_cast<int>(s) == id; });
}

// A null brain and a brain without constant data both give null, so callers need to test only the
// result.
QelAILibVornAgent* AgentOf(const QelBrainData* brain) {
    return brain != nullptr && brain->m_ConstData ? QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject)
                                                  : nullptr;
}

}  // namespace

std::string QelAILibVornAgent_Skill::GetModelName(eQelModelType, const std::string& itemName, int level, int) {
    // The model type and the last parameter are ignored; the skill table is always asked with 0 in
    // that place.
    return ConfigLibInterface::Instance().GetTableModelSkillData().GetModelName(itemName, level, 0);
}

QelAILibVornAgent_Skill::Placement QelAILibVornAgent_Skill::PlacementOf(int id) {
    using S = eSkillId;
    if (In(id, {S::BladeFury, S::WaveForm, S::BurrowStrike, S::BerserkersCall, S::StoneGaze, S::Marksmanship,
                S::WhirlingDeath, S::ChemicalRage})) {
        return Placement::Caster;
    }
    if (In(id, {S::PlasmaField, S::Ravage, S::ScreamOfPain, S::SmokeScreen})) return Placement::SpawnPosition;
    if (In(id, {S::StaticStorm, S::GhostShip, S::RemoteMines, S::CallDown, S::MidnightPulse})) {
        return Placement::TargetPosition;
    }
    if (In(id, {S::Doom, S::WalrusPunch, S::Assassinate, S::Hex, S::ChaosBolt, S::LagunaBlade, S::ViperStrike,
                S::Refraction, S::ShamanHex})) {
        return Placement::Target;
    }
    if (In(id, {S::CorrosiveHaze})) return Placement::TargetAtHeight;
    if (In(id, {S::WildAxes, S::RequiemOfSouls, S::PlagueWard, S::Toss, S::Bloodlust, S::IllusoryOrb, S::PowerShot,
                S::Illuminate, S::HeatSeekingMissileBullet})) {
        return Placement::Board;
    }
    // A skill in none of the groups gets no effect, as OnStart returns on None. A new skill has to
    // be added to a group before its effect can appear.
    return Placement::None;
}

void QelAILibVornAgent_Skill::OnStart(QelBrainData* brain) {
    auto* skill = dynamic_cast<QelBrainData_Skill*>(brain);
    if (skill == nullptr) {
        plat::Log::Warning("brain null when OnStart");
        return;
    }
    QelAILibVornAgent* player = AgentOf(skill->PlayerBrain());
    const TableSkillData* row = skill->TableConfig();
    // The player's agent is required for every placement, even those that hang on a caster or
    // target.
    if (player == nullptr || row == nullptr) return;

    plat::Transform* parent = nullptr;
    plat::Vec3 local;
    const QelContext* context = skill->Context();
    switch (PlacementOf(static_cast<int>(row->Ref().SkillId))) {
        case Placement::Caster: {
            const std::shared_ptr<QelBrainConstData>& caster = skill->CasterConst();
            // The caster is followed to its brain in the current frame. If that or its agent is
            // gone, no effect is started.
            QelAILibVornAgent* agent = caster ? AgentOf(caster->CurrentFrameBrainData()) : nullptr;
            if (agent == nullptr) return;
            parent = &agent->MyTransform();
            break;
        }
        case Placement::SpawnPosition:
            parent = &player->MyTransform();
            // The spawn position is used as a local offset under the player's agent, so it counts
            // from that player's board and not from the world origin.
            local = QelExtensions::ToVector3(skill->m_ConstData->m_SpawnStruct.m_Position);
            break;
        case Placement::TargetPosition:
            parent = &player->MyTransform();
            local = QelExtensions::ToVector3(skill->m_DynamicStruct.m_TargetPosition);
            break;
        case Placement::Target:
        case Placement::TargetAtHeight: {
            const QelBrainData* target = skill->m_DynamicStruct.m_TargetBrain.Get(context);
            QelAILibVornAgent* agent = AgentOf(target);
            if (agent == nullptr) return;
            parent = &agent->MyTransform();
            // Both target placements share this case, and only this one lifts the effect by the
            // height in the target's unit row. A target that is no unit, or has no row, gives 0.
            if (PlacementOf(static_cast<int>(row->Ref().SkillId)) == Placement::TargetAtHeight) {
                const auto* unit = dynamic_cast<const QelBrainData_Unit*>(target);
                const TableUnit::TableUnitData* unitRow = unit != nullptr ? unit->TableConfig() : nullptr;
                local.y = unitRow != nullptr ? unitRow->Ref().m_Height : 0.0f;
            }
            break;
        }
        case Placement::Board:
            parent = &player->MyTransform();
            break;
        case Placement::None:
            return;
    }
    // Parenting comes first because the position and rotation below are relative to the new
    // parent. The effect then moves along with whatever it hangs on.
    MyTransform().SetParent(parent, false);
    MyTransform().SetLocalPosition(local);
    MyTransform().SetLocalRotation(plat::Quat::Identity());
    m_EffectUid = PlayEffect(row->Ref().EffectPrefab, "root", {}, plat::Quat::Identity(), false, kEffectTime, false,
                             false, eQelAIState::None, kEffectCap, 0, {}, nullptr, nullptr);
}

void QelAILibVornAgent_Skill::OnUpdate(QelBrainData* brain) { InitFx(brain); }

void QelAILibVornAgent_Skill::InitFx(QelBrainData* brain) {
    // Without a started effect the announcement is held back, and later calls try again.
    if (m_EffectUid <= 0 || m_FXSkillInited) return;
    // Set before the handler runs, so a handler that leads back here cannot cause a second
    // announcement. It is also set when no handler exists, so one installed later does not get the
    // event for this skill.
    m_FXSkillInited = true;
    if (QelExtensions::HandleEvent) QelExtensions::HandleEvent(Event::SkillFxInit, brain, std::any(), 0, 0, 0);
}

void QelAILibVornAgent_Skill::OnEvent(QelBrainData* brain, Event ev, const std::any& obj, int64_t p1, int64_t p2,
                                      int64_t p3) {
    if (ev != Event::SkillFxUpdate) return;
    // The first update may arrive before the first OnUpdate, so the announcement is made up for
    // here.
    InitFx(brain);
    if (QelExtensions::HandleEvent) QelExtensions::HandleEvent(ev, brain, obj, p1, p2, p3);
}
