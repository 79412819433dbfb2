// The projectile agent: its model name, start, flight, impact and target switch.
#include "scene/agents/QelAILibVornAgent_Ammo.h"

#include <algorithm>

#include "config/ConfigLibInterface.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace {

// Moves a projectile's scene object from its shooter to its target and reacts to the brain's
// events. OnStart puts the object under the player's board and records the start in m_SrcPos;
// OnUpdate then works out the place on the line from m_SrcPos to the current target from the
// brain's timer. A target switch only replaces m_SrcPos, and the next flying frame carries on from
// there. Positions are local to the board, so the parent must be set before they are used.
QelAILibVornAgent* AgentOf(const QelBrainData* brain) {
    return brain != nullptr && brain->m_ConstData ? QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject)
                                                  : nullptr;
}

}  // namespace

std::string QelAILibVornAgent_Ammo::GetModelName(eQelModelType, const std::string& itemName, int level, int) {
    return ConfigLibInterface::Instance().GetTableModelAmmoData().GetModelName(itemName, level, 0);
}

QelVector2 QelAILibVornAgent_Ammo::GetShooterOffset(const QelAILibVornAgent*, const std::string&) { return {}; }

void QelAILibVornAgent_Ammo::OnStart(QelBrainData* brain) {
    auto* ammo = dynamic_cast<QelBrainData_Ammo*>(brain);
    if (ammo == nullptr || !ammo->ShooterConst() || ammo->Context() == nullptr) return;
    const QelBrainConstData& shooterConst = *ammo->ShooterConst();
    // The shooter is looked up by array index, id and kind; when it is gone, the agent keeps the
    // parent and position it was created with.
    QelBrainData* shooterBrain =
        QelAILibInterface::GetBrainData(*ammo->Context(), shooterConst.m_InputStruct.m_ArrayIndex,
                                        shooterConst.m_SpawnStruct.m_BrainId, shooterConst.m_SpawnStruct.m_TypeAI);
    auto* shooter = dynamic_cast<QelBrainData_Unit*>(shooterBrain);
    if (shooter == nullptr) return;
    if (QelAILibVornAgent* player = AgentOf(shooter->PlayerBrain())) MyTransform().SetParent(&player->MyTransform(), false);
    m_SrcPos = QelExtensions::ToVector3(shooter->m_DynamicStruct.m_Position);
    const TableUnit::TableUnitData* row = shooter->TableConfig();
    if (row != nullptr && !row->Ref().m_RangeBone.empty()) {
        // GetShooterOffset returns a zero offset, so the start stays at the shooter's own
        // position.
        m_ShooterBoneOffset = QelExtensions::ToVector3(GetShooterOffset(AgentOf(shooter), row->Ref().m_RangeBone));
        m_SrcPos = m_SrcPos + m_ShooterBoneOffset;
        MyTransform().SetLocalPosition(m_SrcPos);
    }
    // Made under the stage at its board-local position, it has just moved onto its board: its
    // trails start here, not with a streak from where it was made.
    for (plat::TrailRenderer* trail : GetGameObject().GetComponentsInChildren<plat::TrailRenderer>(true)) trail->Clear();
}

plat::Vec3 QelAILibVornAgent_Ammo::GetTargetPosition(const QelBrainData_Ammo& ammo) const {
    const QelBrainData* target = ammo.m_DynamicStruct.m_TargetBrain.Get(ammo.Context());
    if (dynamic_cast<const QelBrainData_Unit*>(target) != nullptr) {
        if (QelAILibVornAgent* agent = AgentOf(target)) {
            // The agent's transform is read rather than the brain's position, so the projectile
            // heads for where the unit is shown.
            const plat::Vec3 local = agent->MyTransform().LocalPosition();
            return {local.x, kTargetHeight, local.z};
        }
    }
    const plat::Vec3 stored = QelExtensions::ToVector3(ammo.m_DynamicStruct.m_TargetPosition);
    return {stored.x, kTargetHeight, stored.z};
}

void QelAILibVornAgent_Ammo::OnUpdate(QelBrainData* brain) {
    auto* ammo = dynamic_cast<QelBrainData_Ammo*>(brain);
    if (ammo == nullptr || ammo->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::AmmoFlying) return;
    const QelDynamicBrainStruct_Ammo& d = ammo->m_DynamicStruct;
    // The zero check prevents a division by zero and puts the projectile at its target. With timer
    // 0.3 and duration 1.2, t is 0.25, so a flight from x 2 to x 6 is at x 3.
    const float t = d.m_Duration.i() == 0 ? 1.0f : std::clamp((d.m_Timer / d.m_Duration).floatValue(), 0.0f, 1.0f);
    plat::Vec3 start = m_SrcPos;
    // A start height of exactly 0 is raised to the target height, which keeps the flight level.
    if (start.y == 0) start.y = kTargetHeight;
    // Read again each frame, so the line bends towards a moving target while t goes on.
    const plat::Vec3 end = GetTargetPosition(*ammo);
    MyTransform().SetLocalPosition(BlendTransformPosition(plat::Vec3::Lerp(start, end, t)));
    // On arrival the last flight direction is kept.
    if (t < 1) MyTransform().SetLocalRotation(plat::Quat::LookRotation(end - start));
}

void QelAILibVornAgent_Ammo::OnEvent(QelBrainData* brain, Event ev, const std::any&, int64_t p1, int64_t p2, int64_t) {
    auto* ammo = dynamic_cast<QelBrainData_Ammo*>(brain);
    if (ammo == nullptr) return;
    if (ev == Event::StateChange && static_cast<eQelAIState>(p1) == eQelAIState::Die) {
        const TableUnit::TableUnitData* row = ammo->ShooterConst() ? ammo->ShooterData() : nullptr;
        if (row == nullptr || row->Ref().m_Id <= 0 || row->Ref().m_BulletCollideFx.empty()) return;
        auto* player = dynamic_cast<QelAILibVornAgent_Player*>(AgentOf(ammo->PlayerBrain()));
        if (player == nullptr) return;
        // The effect plays on the player's agent, not on this one, so it does not go away with the
        // projectile. "root" is that agent's transform, the parent set in OnStart, so the
        // projectile's local position serves directly as the offset. It runs for 2 and is skipped
        // when 16 of that name already run there.
        player->PlayEffect(row->Ref().m_BulletCollideFx, "root", MyTransform().LocalPosition(), plat::Quat::Identity(),
                           false, 2, false, true, eQelAIState::None, 16, 0, {}, nullptr, nullptr);
    } else if (ev == Event::StateChange && static_cast<eQelAIState>(p1) == eQelAIState::AmmoAction) {
        // Set directly, without the position blend, so the action starts exactly at the target.
        MyTransform().SetLocalPosition(GetTargetPosition(*ammo));
    } else if (ev == Event::AmmoSwitchTarget) {
        // p1 and p2 carry the new start's x and z as scaled fixed-point integers; the height stays
        // as it was.
        m_SrcPos = {QelFloat::FromScaledValue(p1).floatValue(), m_SrcPos.y, QelFloat::FromScaledValue(p2).floatValue()};
        if (plat::Transform* model = ModelTransform()) model->GetGameObject().SetActive(false);
        // The model stays hidden for 0.05 while the object moves to its new line.
        // EnableModelTransform asks for the model again when it runs, so a model removed in
        // between does no harm.
        Invoke("EnableModelTransform", kSwitchHideTime, [this] { EnableModelTransform(); });
    }
}

void QelAILibVornAgent_Ammo::EnableModelTransform() {
    if (plat::Transform* model = ModelTransform()) model->GetGameObject().SetActive(true);
}
