// Projectile logic: homing flight for a fixed time, the hit through the unit damage entry and the
// shooter's on-hit items, then death or a bounce on to the next enemy nearby.
#include "simulation/rules/QelBrainLogic_Ammo.h"

#include <algorithm>
#include <string>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelUtility_Query.h"

namespace {
// Every state method receives the base brain type, so the projectile states go through this cast
// before they touch flight data. It returns a reference, so the brain passed in has to be a
// projectile.
QelBrainData_Ammo& AmmoOf(QelBrainData& brain) { return QelBrainCast<QelBrainData_Ammo>(brain); }
}  // namespace

QelBrainLogic_Ammo& QelBrainLogic_Ammo::Instance() { return QelSingleton<QelBrainLogic_Ammo>::Instance(); }
QelBrainLogic_Ammo_Bounce& QelBrainLogic_Ammo_Bounce::Instance() { return QelSingleton<QelBrainLogic_Ammo_Bounce>::Instance(); }

void QelBrainLogic_Ammo::Register() {
    QelAIBrainFactory::RegisterAmmoLogic(QelAIBrainFactory::kAmmoLogicPlain, &Instance());
    QelAIBrainFactory::RegisterAmmoLogic(QelAIBrainFactory::kAmmoLogicBounce, &QelBrainLogic_Ammo_Bounce::Instance());
}

// The state objects are function statics shared by all projectiles, plain and bouncing alike,
// since the bouncing logic inherits this method. Flight data therefore has to stay in the brain's
// m_DynamicStruct; a field in a state would mix projectiles up. Die is mapped straight to the
// destroy state.
void QelBrainLogic_Ammo::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    static QelStateLogic_Init init;
    static QelStateLogic_Idle idle;
    static QelStateLogic_AmmoFlying flying;
    static QelStateLogic_AmmoAction action;
    static QelStateLogic_Destroy destroy;
    machine.AddState(eQelAIState::Init, &init);
    machine.AddState(eQelAIState::Idle, &idle);
    machine.AddState(eQelAIState::AmmoFlying, &flying);
    machine.AddState(eQelAIState::AmmoAction, &action);
    machine.AddState(eQelAIState::Die, &destroy);
}

void QelBrainLogic_Ammo::PickupATask(QelBrainData&, QelTaskStruct& task) {
    QelAITaskFactory::FillTask(task, eQelAIState::Idle, QelAITaskPriority::Idle);
}

// The default answer to the question AmmoAction asks after a hit. The bouncing logic overrides it,
// so the states themselves need no knowledge of the projectile's kind.
void QelBrainLogic_Ammo::PickUpTaskAfterAmmoAction(QelBrainData_Ammo&, eQelAIState& task, uint8_t& priority) {
    task = eQelAIState::Die;
    priority = QelAITaskPriority::Die;
}

void QelStateLogic_AmmoFlying::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Ammo& ammo = AmmoOf(brain);
    QelDynamicBrainStruct_Ammo& d = ammo.m_DynamicStruct;
    // While the target still resolves, its position is copied on each update. Once it is gone the
    // last known position stays, the flight runs to its end, and a bounce searches from there.
    if (auto* target = QelBrainCast<QelBrainData_Unit>(d.m_TargetBrain.Get(ammo.Context()))) {
        d.m_TargetPosition = target->m_DynamicStruct.m_Position;
    }
    // Arrival depends on time alone, so a target that moves away neither delays nor avoids the
    // hit. A duration of two and a half ticks ends on the third update; a duration of zero ends on
    // the first.
    d.m_Timer = d.m_Timer + QelConstants::TICK_TIME_INTERVAL_QELFLOAT;
    if (d.m_Timer >= d.m_Duration) {
        QelTaskStruct task;
        QelAITaskFactory::FillTask(task, eQelAIState::AmmoAction, QelAITaskPriority::AmmoAction);
        QelBrainLogicExtension::PushTask(ammo, task);
    }
}

void QelStateLogic_AmmoAction::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Ammo& ammo = AmmoOf(brain);
    QelDynamicBrainStruct_Ammo& d = ammo.m_DynamicStruct;
    // The target is looked up again because it may have gone since the last flight update. Without
    // it no damage is dealt, yet the follow-up below is still chosen, so a bouncing projectile can
    // go on.
    if (auto* target = QelBrainCast<QelBrainData_Unit>(d.m_TargetBrain.Get(ammo.Context()))) {
        const std::shared_ptr<QelBrainConstData>& shooter = ammo.ShooterConst();
        QelBrainLogic_Unit::TakeDamage(*target, shooter.get(), nullptr, &ammo, eQelDamageElementType::Physical, QelFloat(),
                                       d.m_UpdateAICount);
        if (shooter) {
            // The hit needs only the shooter's constant data, but item effects need its brain in
            // the current frame. A projectile whose shooter has left the frame still does its
            // damage, without the item effects.
            if (auto* shooterUnit = QelBrainCast<QelBrainData_Unit>(shooter->CurrentFrameBrainData())) {
                QelBrainLogic_Unit::HandleUnitItemEffects(*shooterUnit, *target);
            }
        }
    }
    // Dying is the fallback when the brain's logic is not a projectile logic. Otherwise the
    // virtual call decides, and ending the current task here keeps one arrival from hitting twice.
    eQelAIState task = eQelAIState::Die;
    uint8_t priority = QelAITaskPriority::Die;
    if (auto* logic = QelBrainLogic::As<QelBrainLogic_Ammo>(ammo.AmmoLogic())) logic->PickUpTaskAfterAmmoAction(ammo, task, priority);
    QelBrainLogicExtension::EndTaskAndPushNew(ammo, task, priority);
}

void QelBrainLogic_Ammo_Bounce::PickUpTaskAfterAmmoAction(QelBrainData_Ammo& ammo, eQelAIState& task, uint8_t& priority) {
    // Death is set first, so each early return below ends the projectile; only the full path at
    // the bottom turns the result into another flight.
    task = eQelAIState::Die;
    priority = QelAITaskPriority::Die;
    QelContext& context = *ammo.Context();
    const TableUnit::TableUnitData* shooterRow = ammo.ShooterData();
    QelBrainData_Player* player = ammo.PlayerBrain();
    const TableSkillData* skill = ammo.SkillData();
    QelDebug::Assert(shooterRow != nullptr && skill != nullptr && skill->Ref().SkillId == shooterRow->Ref().m_SkillId,
                     [&] { return "bouncing projectile of skill " + std::to_string(ammo.m_ConstData->m_SpawnStruct.m_IdInMyClass) +
                         " is not its shooter's skill"; });
    if (player == nullptr) return;
    const TableSkillStruct& row = skill->Ref();
    const QelFloat radius(row.HasParam("BounceRadius") ? row.GetParamFloat("BounceRadius") : row.Radius);
    const int count = row.GetParamInt("BounceCount");
    QelDynamicBrainStruct_Ammo& d = ammo.m_DynamicStruct;
    if (!d.m_TargetBrainList) d.m_TargetBrainList.emplace().reserve(static_cast<std::size_t>(std::max(count, 1)));
    // The hit is recorded before the count is tested, so the list size equals the hits so far,
    // repeats included. With a BounceCount of 3 the sizes go 1, 2, 3 and the third hit is the
    // last: two jumps in all. A count of 1 or less ends after the first hit.
    d.m_TargetBrainList->push_back(d.m_TargetBrain);
    if (static_cast<int>(d.m_TargetBrainList->size()) >= count) return;

    std::vector<QelBrainData_Unit*>& all =
        QelUtility::GetOpponentUnitsInRange(d.m_TargetPosition, radius, *player, ammo.m_ConstData->m_SpawnStruct.m_Side);
    std::vector<QelBrainData_Unit*>& fresh = context.m_UnitBrainListCache.LendMeDataForOneFrame(context.CurrentFrame().Time());
    // Walking from the back lets an element be erased without shifting those still to be visited.
    for (std::size_t i = all.size(); i-- > 0;) {
        QelBrainData_Unit* unit = all[i];
        const bool lastHit = static_cast<int32_t>(unit->BrainId()) == d.m_TargetBrain.m_BrainId &&
                             d.m_TargetBrain.m_TypeAI == eQelAIType::Unit;
        if (lastHit || !QelBrainLogic_Unit::TargetableBy(*unit, nullptr)) all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
        if (!d.ContainsTargetInList(unit)) fresh.push_back(unit);
    }
    // Units not hit before are preferred. With only A and B in range, the hits go A, B, then A
    // again through the fallback list, which leaves out the unit just hit.
    std::vector<QelBrainData_Unit*>* from = &fresh;
    if (fresh.empty()) {
        if (all.empty()) return;
        from = &all;
    }
    QelBrainData_Unit* pick = from->front();
    // A single candidate takes no draw. The generator belongs to the player and serves other
    // decisions too, so an extra draw here would change its later results.
    if (from->size() > 1) {
        pick = (*from)[static_cast<std::size_t>(player->m_DynamicStruct.m_QelAIRandom.Int(0, static_cast<int32_t>(from->size())))];
    }
    // Kept before the position is overwritten, because both the flight distance and the event need
    // the point the jump starts from.
    const QelVector2 previous = d.m_TargetPosition;
    d.m_TargetBrain.Set(pick);
    d.m_TargetPosition = pick->m_DynamicStruct.m_Position;
    const QelFloat speed(row.HasParam("BulletSpeed") ? row.GetParamFloat("BulletSpeed") : shooterRow->Ref().m_BulletSpeed);
    // The time is fixed at the jump: a distance of 6 at speed 12 gives 0.5. The timer must restart
    // with it, or the time of the last flight would count towards this one.
    d.m_Duration = (previous - d.m_TargetPosition).magnitude() / speed;
    d.m_Timer = QelFloat();
    task = eQelAIState::AmmoFlying;
    priority = QelAITaskPriority::AmmoFlying;
    context.RaiseEvent(ammo, QelDelegateCenter::Event::AmmoSwitchTarget, std::any(), previous.x.i(), previous.z.i(), 0);
}
