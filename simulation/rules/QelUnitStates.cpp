// The unit states. A state update that hands the unit on to its next state does so as a forced
// change (end the task and push the next one), so that a step down in priority (back to Idle) is
// never discarded by the task queue.
#include "simulation/rules/QelUnitStates.h"

#include <string>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelMapUnit.h"

namespace {

using Event = QelDelegateCenter::Event;
using Logic = QelBrainLogic_Unit;

QelBrainData_Unit& UnitOf(QelBrainData& brain) { return QelBrainCast<QelBrainData_Unit>(brain); }
QelFloat Now(const QelBrainData& brain) { return brain.Context()->CurrentFrame().Time(); }
eQelAIState StateOf(const QelBrainData& brain) { return brain.m_StaticStruct.m_InfoStruct.m_StateName; }
QelFloat StateTime(const QelBrainData& brain) { return brain.m_StaticStruct.m_StateStruct.StateTime(); }
const QelFloat kTick = QelConstants::TICK_TIME_INTERVAL_QELFLOAT;

// The map holds 32-bit tile values, so the low 32 bits of the brain id are kept. The casts go
// through unsigned types so that the high bits are simply dropped: id 0x100000005 gives 5.
int32_t TileValue(const QelBrainData& brain) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(brain.BrainId())));
}

// Gives null for a unit without a player and for a player without a map, so each caller tests the
// result before it touches a tile.
QelMap* MapOf(const QelBrainData_Unit& unit) {
    QelBrainData_Player* player = unit.PlayerBrain();
    return (player && player->m_DynamicStruct.m_Map) ? &*player->m_DynamicStruct.m_Map : nullptr;
}

void ForceTask(QelBrainData& brain, eQelAIState name, uint8_t priority) {
    QelBrainLogicExtension::EndTaskAndPushNew(brain, name, priority);
}

// A missing path counts as length 0. An index test against this count then treats "no path" and
// "path used up" alike.
std::size_t PathCount(const QelDynamicBrainStruct_Unit& d) { return d.m_Path ? d.m_Path->size() : 0; }

bool HoldsItem(const QelBrainData_Unit& unit, eSkillId skill) {
    const auto& items = unit.m_DynamicStruct.m_ItemList;
    if (!items) return false;
    for (const TableItemData* item : *items) {
        if (item != nullptr && item->Ref().SelfSkillId == skill) return true;
    }
    return false;
}

void RaiseOn(QelBrainData& brain, Event event, int64_t a = 0, int64_t b = 0, int64_t c = 0) {
    brain.Context()->RaiseEvent(brain, event, std::any(), a, b, c);
}

}  // namespace

// ---- Idle ---------------------------------------------------------------------------------------------

void QelStateLogic_UnitIdle::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    // Zero means that no decision time has been drawn yet; the first update during a fight draws
    // one. Without this reset a unit coming back to Idle would go on with the time from its last
    // stay.
    UnitOf(brain).m_DynamicStruct.m_IdleDecisonTime = QelFloat();
}

void QelStateLogic_UnitIdle::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    QelContext& context = *unit.Context();
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&context);
    if (level == nullptr) return;
    const eQelAIState levelState = StateOf(*level);
    // The equality ties the combine check to the single update that sees frame count 2, and it
    // applies only while the level is in Standby or Idle, never during a fight.
    if (unit.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount == 2 &&
        (levelState == eQelAIState::Standby || levelState == eQelAIState::Idle)) {
        if (QelBrainData_Player* player = unit.PlayerBrain()) QelBrainLogic_Player::CheckCombine(*player);
    }
    // Nothing is drawn or decided outside a fight. A unit that idles through the preparation
    // therefore still has a zero decision time when the fight starts and takes the drawing path
    // below.
    if (levelState != eQelAIState::Run && levelState != eQelAIState::LevelGachaBattle) return;
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    const QelFloat now = Now(unit);
    if (d.m_IdleDecisonTime > QelFloat()) {
        if (now > d.m_IdleDecisonTime) {
            // The next time is set before anything is tried, so a failed cast or decision is
            // retried after UNIT_IDLE_DECISION_WAIT and not on the following tick. A skill cast
            // comes first; a normal decision is made only when CastSkill declines.
            d.m_IdleDecisonTime = now + QelConstants::UNIT_IDLE_DECISION_WAIT;
            if (!Logic::CastSkill(unit)) Logic::UpdateDecision(unit, nullptr);
        }
        return;
    }
    QelBrainData_Player* player = unit.PlayerBrain();
    QelDebug::Assert(player != nullptr, "idle unit without a player");
    // The wait comes from the player's own random stream. One draw more or less here would shift
    // every later value taken from that stream, so the number and order of draws are part of the
    // simulation's result.
    const QelFloat wait = player->m_DynamicStruct.m_QelAIRandom.Float(QelConstants::UNIT_IDLE_DECISION_TIME_MIN,
                                                                      QelConstants::UNIT_IDLE_DECISION_TIME_MAX);
    d.m_IdleDecisonTime = now + wait * unit.GetBuffSpeedScale();
    // The extra delay below applies only in the first 0.5 s of the level's fight state. A unit
    // that falls back to Idle later waits for the drawn time alone.
    if (StateTime(*level) >= QelFloat(0.5f)) return;
    QelFloat delay;
    const eSide side = unit.m_ConstData->m_SpawnStruct.m_Side;
    if (context.m_GameMode == eGameMode::Gacha && context.m_GachaInfo) {
        const auto& winner = context.m_GachaInfo->m_GachaWinner;
        if (winner && *winner == side) {
            // Units on the gacha winner's side start later by half the spread between the two
            // decision limits; the other side keeps a delay of zero.
            delay = (QelConstants::UNIT_IDLE_DECISION_TIME_MAX - QelConstants::UNIT_IDLE_DECISION_TIME_MIN) / 2.0f;
        }
    } else if (const TableUnit::TableUnitData* row = unit.TableConfig()) {
        // The opening delay depends on the unit type, and types not named here share the warrior
        // delay. A unit without a table row gets none.
        switch (row->Ref().m_UnitType) {
            case eUnitType::Rogue: delay = QelConstants::DECISION_DELAY_ASSASSIN; break;
            case eUnitType::Hunter: delay = QelConstants::DECISION_DELAY_HUNTER; break;
            default: delay = QelConstants::DECISION_DELAY_WARRIOR; break;
        }
    }
    d.m_IdleDecisonTime = d.m_IdleDecisonTime + delay;
}

// ---- Run ------------------------------------------------------------------------------------------------

void QelStateLogic_UnitRun::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    const std::size_t count = PathCount(d);
    // With no path point left there is no step to set up, so direction, duration and timer keep
    // their former values.
    if (d.m_NextPathArrayIdx < 0 || static_cast<std::size_t>(d.m_NextPathArrayIdx) >= count) return;
    bool blink = false;
    if (HoldsItem(unit, eSkillId::ItemDaggerJump) && d.m_BuffList) {
        for (const QelBrainInfo& entry : *d.m_BuffList) {
            auto* buff = QelBrainCast<QelBrainData_Skill>(entry.Get(unit.Context()));
            const TableSkillData* row = buff ? buff->TableConfig() : nullptr;
            if (row == nullptr || row->Ref().SkillId != eSkillId::ItemDaggerJump) continue;
            // A negative z in the buff's direction serves as the mark of a jump still to be made.
            // Setting it to zero uses the mark up, so later runs under the same buff are ordinary
            // steps.
            if (buff->m_DynamicStruct.m_Direction.z < QelFloat()) {
                buff->m_DynamicStruct.m_Direction.z = QelFloat();
                blink = true;
            }
        }
    }
    if (blink) {
        // Points the index at the last path entry, so this one run covers the rest of the path.
        // The early return above guarantees that count is at least 1 here.
        d.m_NextPathArrayIdx = static_cast<int16_t>(count - 1);
        RaiseOn(unit, Event::PlayFX, static_cast<int64_t>(eSkillId::ItemDaggerJump));
    }
    if (HoldsItem(unit, eSkillId::ItemOrbAura)) RaiseOn(unit, Event::PlayFX, static_cast<int64_t>(eSkillId::ItemOrbAura));
    QelVector2 next;
    unit.GetNextGridPosition(next);
    QelVector2 direction = next - d.m_Position;
    QelFloat length;
    direction.Normalize(length);
    d.m_Direction = direction;
    // An ordinary step takes 0.3 s plus 0.05 s per unit of distance: length 1 gives 0.35 s, and a
    // diagonal of about 1.41 gives about 0.37 s. A jump takes 0.1 s whatever its length.
    d.m_RunDuration = blink ? QelFloat(0.1f) : QelFloat(0.3f) + length * 0.05f;
    d.m_RunTimer = QelFloat();
}

// The logical position stays on the old tile for the whole run and changes at once when the timer
// reaches the duration. Until then, range and position checks by other units see the unit where it
// started.
void QelStateLogic_UnitRun::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    d.m_RunTimer = d.m_RunTimer + kTick;
    if (d.m_RunTimer < d.m_RunDuration) return;
    QelVector2 next;
    if (unit.GetNextGridPosition(next)) {
        // The old tile must be freed while m_Position still names it; after the assignment below
        // its coordinates would be lost and the tile would stay occupied. RunEnd has already
        // claimed the next tile when it started this run.
        if (QelMap* map = MapOf(unit)) {
            map->SetMapPoint(QelMap::Floor(d.m_Position.x), QelMap::Floor(d.m_Position.z), 0);
        }
        d.m_Position = next;
        d.m_NextPathArrayIdx = static_cast<int16_t>(d.m_NextPathArrayIdx + 1);
    }
    QelTaskStruct task;
    QelAITaskFactory::FillTask(task, eQelAIState::RunEnd, QelAITaskPriority::Run);
    QelBrainLogicExtension::PushTask(unit, task);
    // The negative timer keeps the step from completing again while the pushed task is waiting to
    // take over. With a duration of 0.35 s, another 1.35 s would have to pass first.
    d.m_RunTimer = QelFloat(-1.0f);
}

// ---- RunEnd ---------------------------------------------------------------------------------------------

void QelStateLogic_UnitRunEnd::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    const TableUnit::TableUnitData* row = unit.TableConfig();
    const QelFloat afterRun(row ? row->Ref().m_AfterRun : 0.0f);
    // Run's timer and duration fields are reused for the pause. Without a table row the pause is
    // zero, and the first update already goes on to the next action.
    unit.m_DynamicStruct.m_RunDuration = afterRun * unit.GetBuffSpeedScale();
    unit.m_DynamicStruct.m_RunTimer = QelFloat();
}

void QelStateLogic_UnitRunEnd::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    d.m_RunTimer = d.m_RunTimer + kTick;
    if (d.m_RunTimer < d.m_RunDuration) return;
    QelContext* context = unit.Context();
    auto* target = QelBrainCast<QelBrainData_Unit>(d.m_TargetBrain.Get(context));
    auto* skill = QelBrainCast<QelBrainData_Skill>(d.m_SkillBrainAfterRun.Get(context));
    QelMap* map = MapOf(unit);
    // The path was made for the target's remembered position, so it is followed only while the
    // target stands exactly there and can still be targeted by the skill planned for after the
    // run.
    if (target != nullptr && Logic::TargetableBy(*target, skill) &&
        target->m_DynamicStruct.m_Position == d.m_TargetBrainPosition) {
        if (d.m_NextPathArrayIdx < 0 || static_cast<std::size_t>(d.m_NextPathArrayIdx) >= PathCount(d)) {
            // The path is used up, so the unit attacks or casts. If getAtkState answers None, the
            // unit stays in this state; the timer is not reset, so the question is asked again on
            // the next update.
            const eQelAIState s = Logic::getAtkState(skill, unit);
            if (s != eQelAIState::None) ForceTask(unit, s, QelAITaskPriority::Atk);
            return;
        }
        QelVector2 next;
        int x = -1;
        int z = -1;
        unit.GetNextGridPosition(next, x, z);
        // A value of zero or less counts as free. The tile is claimed before the run begins, so a
        // unit updated later in the same tick finds it taken. A running unit thus holds both its
        // old and its next tile.
        if (map != nullptr && map->GetMapPoint(x, z) <= 0) {
            map->SetMapPoint(x, z, TileValue(unit));
            ForceTask(unit, eQelAIState::Run, QelAITaskPriority::Run);
            return;
        }
    }
    // Target gone, moved or untargetable, or the next tile taken: give up and decide again.
    d.m_TargetBrain.Set(nullptr);
    ForceTask(unit, eQelAIState::Idle, QelAITaskPriority::Idle);
    if (map != nullptr) {
        QelMapUnit::ClearMapPoint(*map, unit);
        QelMapUnit::SetMapPoint(*map, unit);
    }
}

// ---- Atk and AtkEnd -------------------------------------------------------------------------------------

void QelStateLogic_UnitAtk::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    // AtkEnd measures the attack interval from this moment, the start of the attack, so the time
    // spent in Atk counts towards the interval.
    d.m_LastActionTime = Now(unit);
    if (auto* target = QelBrainCast<QelBrainData_Unit>(d.m_TargetBrain.Get(unit.Context()))) {
        d.m_Direction = target->m_DynamicStruct.m_Position - d.m_Position;
    }
}

void QelStateLogic_UnitAtk::UpdateAI(QelBrainData& brain, int updateAICount, int) {
    QelBrainData_Unit& unit = UnitOf(brain);
    // Melee hits go through a static function, while shots go through the unit's own logic object.
    // A ranged unit without such a logic does nothing at its hit step.
    if (Logic::IsMeleeType(unit)) {
        Logic::Melee(unit, updateAICount);
    } else if (Logic* logic = Logic::Of(unit)) {
        logic->Shoot(unit, updateAICount);
    }
}

void QelStateLogic_UnitAtkEnd::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    const TableUnit::TableUnitData* row = unit.TableConfig();
    QelFloat interval(row ? row->Ref().m_AtkInterval : 0.0f);
    // A negative table value is raised to zero before the factors apply. For example, an interval
    // of 1.0 s with speed scale 1 and an item bonus of 0.2 becomes 1.0 * 1 * (1 - 0.2) = 0.8 s.
    interval = QelFloat::Max(interval, QelFloat());
    interval = interval * unit.GetBuffSpeedScale();
    interval = interval * (QelFloat(1.0f) - unit.GetAllItemsValByEffect(eItemEffect::AtkSpeed));
    unit.m_DynamicStruct.m_AtkIntervalTime = interval;
}

void QelStateLogic_UnitAtkEnd::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    if (Now(unit) - d.m_LastActionTime < d.m_AtkIntervalTime) return;
    // Once the interval is over, a skill takes precedence over the next attack, and a started cast
    // ends this update before the target is looked at.
    if (Logic::CastSkill(unit)) return;
    auto* target = QelBrainCast<QelBrainData_Unit>(d.m_TargetBrain.Get(unit.Context()));
    bool keep = target != nullptr && Logic::TargetableBy(*target, nullptr);
    if (keep) {
        // The target must still be in reach by the rule of the unit's own attack type. A target
        // that is gone, untargetable or out of reach ends the attack cycle instead of starting
        // another swing.
        keep = Logic::IsMeleeType(unit) ? Logic::InMeleeRange(unit, *target) : Logic::InShootRange(unit, *target, nullptr);
    }
    if (!keep) {
        Logic::GetOutOfAtk(unit);
        return;
    }
    // The answer is used only as yes or no. On None nothing is pushed, and because the interval
    // has already passed, the test is repeated on each update.
    if (Logic::getAtkState(nullptr, unit) != eQelAIState::None) {
        QelTaskStruct task;
        QelAITaskFactory::FillTask(task, eQelAIState::Atk, QelAITaskPriority::Atk);
        QelBrainLogicExtension::PushTask(unit, task);
    }
}

// ---- Stun -----------------------------------------------------------------------------------------------

void QelStateLogic_UnitStun::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    // A positive m_RunDuration is a move that still plays out during the stun. The clamp makes the
    // timer land exactly on the duration, so the equality test below is met, and zeroing the
    // duration afterwards makes the move happen once.
    if (d.m_RunDuration > QelFloat()) {
        d.m_RunTimer = QelFloat::Clamp(d.m_RunTimer + kTick, QelFloat(), d.m_RunDuration);
        if (d.m_RunTimer == d.m_RunDuration) {
            QelMap* map = MapOf(unit);
            // The old tile is cleared before the position changes and the new one is marked after
            // it, so that both map calls work with the right coordinates.
            if (map != nullptr) map->SetMapPoint(d.m_Position, 0);
            QelVector2 next;
            if (unit.GetNextGridPosition(next)) d.m_Position = next;
            if (map != nullptr) QelMapUnit::SetMapPoint(*map, unit);
            d.m_RunDuration = QelFloat();
        }
    }
    // Checked on each update, whether or not the move above has finished, so the end of the stun
    // also cuts off a move still under way.
    if (!unit.GetBuffStun()) ForceTask(unit, eQelAIState::Idle, QelAITaskPriority::Idle);
}

// ---- casting ----------------------------------------------------------------------------------------------

void QelStateLogic_UnitSkill_Base::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    RaiseOn(brain, Event::SkillStateEnter);
}

void QelStateLogic_UnitSkill_Base::ExitState(QelBrainData& brain) {
    QelAIPureLogicState::ExitState(brain);
    RaiseOn(brain, Event::SkillStateExit);
}

void QelStateLogic_UnitSkill_Base::UpdateAI(QelBrainData& brain, int, int) { RaiseOn(brain, Event::SkillStateUpdateAI); }

bool QelStateLogic_UnitSkill_Base::CheckShouldCastSkill(QelBrainData_Unit& unit) {
    Logic* logic = Logic::Of(unit);
    return logic != nullptr && logic->ShouldCastSkill(unit) && CheckCastSkillAgain(unit);
}

bool QelStateLogic_UnitSkill_Base::CheckCastSkillAgain(QelBrainData_Unit& unit) {
    const SkillTargetInfo& info = unit.m_DynamicStruct.m_SkillTargetInfo;
    // Only a unit target can become invalid between the decision and the hit step; every other
    // target type passes at once.
    if (info.m_TargetType != SkillTargetInfo::TargetType::Unit) return true;
    auto* target = QelBrainCast<QelBrainData_Unit>(info.m_TargetUnit.Get(unit.Context()));
    if (target == nullptr || target->Hp() <= QelFloat()) return false;
    const TableSkillData* skill = unit.SkillData();
    auto* targetLogic = QelBrainLogic::As<QelUnitTargetLogic>(target->UnitLogic());
    // A target whose logic does not offer QelUnitTargetLogic counts as targetable.
    if (targetLogic != nullptr && !targetLogic->CanBeTargeted(*target, skill)) return false;
    // A radius of zero or less means no range limit. The comparison uses squares and includes the
    // edge: with radius 3, an offset of (2, 2) gives 8 against 9 and passes, while (3, 1) gives 10
    // and fails.
    if (skill != nullptr && skill->Ref().Radius > 0.0f) {
        const QelFloat radius(skill->Ref().Radius);
        const QelFloat sqr = (target->m_DynamicStruct.m_Position - unit.m_DynamicStruct.m_Position).sqrMagnitude();
        if (sqr > radius * radius) return false;
    }
    return true;
}

void QelStateLogic_UnitSkill_Base::_UpdateAI(QelBrainData_Unit& unit, const InitAction& init) {
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    if (!CheckShouldCastSkill(unit)) {
        // Clearing the handle marks the cast as fizzled. The states that wait for their skill
        // brain then find none and leave by the time limit.
        d.m_SkillBrain.Set(nullptr);
        return;
    }
    QelBrainData_Skill* skill = QelAIBrainFactory::CreateSkillBrain(unit);
    d.m_SkillBrain.Set(skill);
    if (skill == nullptr) return;
    auto* castLogic = QelBrainLogic::As<QelSkillCastLogic>(skill->SkillLogic());
    // Mana is cleared only after a brain exists, so a cast that fizzles above does not lose it
    // here.
    if (castLogic != nullptr && castLogic->ClearMpWhenCreateBrain()) unit.SetMp(QelFloat());
    d.m_LastSkillTime = Now(unit);
    const SkillTargetInfo& info = d.m_SkillTargetInfo;
    if (info.m_TargetType == SkillTargetInfo::TargetType::Unit) {
        skill->m_DynamicStruct.m_TargetBrain = info.m_TargetUnit;
    } else if (info.m_TargetType == SkillTargetInfo::TargetType::Position) {
        skill->m_DynamicStruct.m_TargetPosition = info.m_TargetPosition;
    }
    // Target and init values must be in place before this point, because the update that follows
    // runs the skill's logic at once and would otherwise work with unset data.
    if (init) init(*skill);
    QelBrainLogic::Update(*skill);
}

void QelStateLogic_UnitSkill_Base::UpdateExitQuickly(QelBrainData_Unit& unit) {
    if (StateTime(unit) > QelFloat(1.0f)) Logic::GetOutOfSkill(unit);
}

void QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitWithSkill::UpdateAI(QelBrainData& brain, int updateAICount,
                                                                                 int updateAIIndex) {
    QelStateLogic_UnitSkill_Base::UpdateAI(brain, updateAICount, updateAIIndex);
    QelDebug::Assert(updateAICount < 2, [&] { return "a cast of this kind has one hit step, not " + std::to_string(updateAICount); });
    _UpdateAI(UnitOf(brain), nullptr);
}

void QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitWithSkill::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    // While the skill brain exists the unit stays in the cast. Once it is gone the 1 s limit still
    // applies: a skill that lasts 3 s holds the unit for 3 s, one that lasts 0.4 s for just over 1
    // s.
    if (unit.m_DynamicStruct.m_SkillBrain.Get(unit.Context()) == nullptr) UpdateExitQuickly(unit);
}

void QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitQuickly::UpdateState(QelBrainData& brain) {
    QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitWithSkill::UpdateState(brain);
    // This second call does not look at the skill brain, so the unit leaves after 1 s even while
    // its skill lives on.
    UpdateExitQuickly(UnitOf(brain));
}

// Replaces the base check completely: neither the logic's ShouldCastSkill nor the target check
// runs, so a channel that is released or broken off is not refused at that point.
bool QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_Channel::CheckShouldCastSkill(QelBrainData_Unit& unit) {
    QelDebug::Assert(unit.m_DynamicStruct.m_SkillTargetInfo.m_TargetType == SkillTargetInfo::TargetType::Position,
                     "channel");
    return true;
}

namespace {
QelFloat ChannelDuration(const QelBrainData_Unit& unit) {
    const TableSkillData* skill = unit.SkillData();
    return skill != nullptr ? QelFloat(skill->Ref().GetParamFloat("ChannelDuration")) : QelFloat();
}
}  // namespace

void QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_Channel::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    const QelFloat cd = ChannelDuration(unit);
    const QelFloat t = StateTime(unit);
    if (t <= cd) {
        RaiseOn(unit, Event::Channel, 0, cd.i(), t.i());
    } else if (t - kTick <= cd) {
        Fire(unit, QelFloat(1.0f));
        RaiseOn(unit, Event::Channel, 0, cd.i(), t.i());
    } else {
        UpdateExitQuickly(unit);
    }
}

void QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_Channel::ExitState(QelBrainData& brain) {
    QelStateLogic_UnitSkill_Base::ExitState(brain);
    QelBrainData_Unit& unit = UnitOf(brain);
    const QelFloat cd = ChannelDuration(unit);
    const QelFloat t = StateTime(unit);
    // Still within the channel time means that UpdateState has not fired yet, so the skill goes
    // off here with the share reached: leaving at 0.5 s of a 2.0 s channel gives 0.25. A completed
    // channel skips this and does not fire twice.
    if (t <= cd) {
        Fire(unit, t / cd);
        // The values are scaled integers with 10000 to the second, so the reported time lies one
        // second past the channel's end.
        RaiseOn(unit, Event::Channel, 0, cd.i(), cd.i() + 10000);
    }
}

void QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_Channel::Fire(QelBrainData_Unit& unit, QelFloat fraction) {
    // The channelled share travels in the skill's m_Duration field. It is passed as the init
    // action so that it is set before the skill's first update.
    _UpdateAI(unit, [fraction](QelBrainData_Skill& skill) { skill.m_DynamicStruct.m_Duration = fraction; });
}
