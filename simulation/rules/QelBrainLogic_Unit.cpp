// Unit logic: the per-tick update, targeting and range rules, decisions over the opponents
// (attack in place, walk a path, rogue jump), attacks and the damage entry, item procs, casting,
// and the registration of the unit and projectile logics.
#include "simulation/rules/QelBrainLogic_Unit.h"

#include <algorithm>
#include <string>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelAIDamageCenter.h"
#include "simulation/rules/QelBrainLogic_Ammo.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelDamageCenterLog.h"
#include "simulation/rules/QelUnitStates.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelMapUnit.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

using Event = QelDelegateCenter::Event;

// The value written into a map cell to mark it as taken by this brain. The cell search in
// TryRogueAtkTarget treats values above 0 as occupied.
int32_t TileValue(const QelBrainData& brain) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(brain.BrainId())));
}

QelFloat FrameTime(const QelContext& context) { return context.CurrentFrame().Time(); }

// StateOf gives the state that is running, WaitingOf the task queued behind it. A unit about to
// run must often be treated like one already running, so several rules below ask both.
eQelAIState StateOf(const QelBrainData& brain) { return brain.m_StaticStruct.m_InfoStruct.m_StateName; }
eQelAIState WaitingOf(const QelBrainData& brain) { return brain.m_StaticStruct.m_WaitingTaskStruct.m_TaskName; }

// Gives null when the reference leads to no unit, so callers test the result before using it.
QelBrainData_Unit* ResolveUnit(const QelBrainInfo& info, const QelContext* context) {
    return QelBrainCast<QelBrainData_Unit>(info.Get(context));
}

// For callers that cannot go on without a player: the assert names the unit, and the reference is
// taken straight after it.
QelBrainData_Player& PlayerOf(const QelBrainData_Unit& unit) {
    QelBrainData_Player* player = unit.PlayerBrain();
    QelDebug::Assert(player != nullptr, [&] { return "unit " + std::to_string(unit.BrainId()) + " has no player"; });
    return *player;
}

// Units of one player draw from one shared random sequence, so adding, removing or reordering a
// draw changes the later results of that player's other units as well.
QelAIRandom& RandomOf(const QelBrainData_Unit& unit) { return PlayerOf(unit).m_DynamicStruct.m_QelAIRandom; }

QelMap& MapOf(QelBrainData_Player& player) {
    QelDebug::Assert(player.m_DynamicStruct.m_Map.has_value(), "player has no board map");
    return *player.m_DynamicStruct.m_Map;
}

const TableUnit::TableUnitStruct& RowOf(const QelBrainData_Unit& unit) {
    const TableUnit::TableUnitData* row = unit.TableConfig();
    QelDebug::Assert(row != nullptr, [&] { return "unit " + std::to_string(unit.BrainId()) + " has no unit row"; });
    return row->Ref();
}

// List order decides between several matching items. A unit without an item list and a list
// without a match both give null.
const TableItemData* FirstItemWithSelfSkill(const QelBrainData_Unit& unit, eSkillId skill) {
    const auto& items = unit.m_DynamicStruct.m_ItemList;
    if (!items) return nullptr;
    for (const TableItemData* item : *items) {
        if (item != nullptr && item->Ref().SelfSkillId == skill) return item;
    }
    return nullptr;
}

// Queues a task without ending the current one. Code that must break off the current state uses
// EndTaskAndPushNew instead.
void PushTask(QelBrainData& brain, eQelAIState name, uint8_t priority) {
    QelTaskStruct task;
    QelAITaskFactory::FillTask(task, name, priority);
    QelBrainLogicExtension::PushTask(brain, task);
}

// The order of a decision's target list: a stable sort with the unit's comparer. The orderings
// compare keys of the two units, except the gauntlet winner's tie rule, which moves whichever of
// the two is the winner's and so is no strict weak order. Outside that rule every stable sort
// gives the same list, and an insertion sort, which needs no buffer, serves the short lists; with
// the rule in play the library's stable sort stays, since the result then depends on its exact
// sequence of comparisons.
template <typename Compare>
void SortTargets(std::vector<QelBrainData_Unit*>& list, const QelContext& context, Compare&& compare) {
    // Turns a comparer with a signed result into a yes or no test. A result of 0 counts as "not
    // before" in both directions, which the stability of the sort depends on.
    auto before = [&](const QelBrainData_Unit* a, const QelBrainData_Unit* b) { return compare(*a, *b) < 0; };
    if (context.m_GameMode == eGameMode::Gacha && context.m_GachaInfo && context.m_GachaInfo->m_GachaWinner) {
        std::stable_sort(list.begin(), list.end(), before);
        return;
    }
    for (std::size_t i = 1; i < list.size(); ++i) {
        QelBrainData_Unit* moving = list[i];
        std::size_t j = i;
        // The shift stops at the first element that is not strictly after the moving one, so equal
        // units keep their order. For keys 4, 9, 4 the second 4 passes the 9 and stops behind the
        // first 4.
        for (; j > 0 && before(moving, list[j - 1]); --j) list[j] = list[j - 1];
        list[j] = moving;
    }
}

}  // namespace

// ---- instances and registration ----------------------------------------------------------------

QelBrainLogic_Unit& QelBrainLogic_Unit::Instance() { return QelSingleton<QelBrainLogic_Unit>::Instance(); }
QelBrainLogic_Unit_SkillPassive& QelBrainLogic_Unit_SkillPassive::Instance() {
    return QelSingleton<QelBrainLogic_Unit_SkillPassive>::Instance();
}
QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill&
QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::Instance() {
    return QelSingleton<QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill>::Instance();
}
QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly&
QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly::Instance() {
    return QelSingleton<QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly>::Instance();
}
QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_Channel& QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_Channel::Instance() {
    return QelSingleton<QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_Channel>::Instance();
}

// Ties each logic id to its shared instance in the factory, and registers the projectile logics
// too. It has to run before the factory is asked for a logic under one of these ids.
void QelBrainLogic_Unit::Register() {
    QelAIBrainFactory::RegisterUnitLogic(QelAIBrainFactory::kUnitLogicPlain, &Instance());
    QelAIBrainFactory::RegisterUnitLogic(QelAIBrainFactory::kUnitLogicExitQuickly,
                                         &QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly::Instance());
    QelAIBrainFactory::RegisterUnitLogic(QelAIBrainFactory::kUnitLogicChannel,
                                         &QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_Channel::Instance());
    QelAIBrainFactory::RegisterUnitLogic(1034, &QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::Instance());
    QelBrainLogic_Ammo::Register();
}

QelBrainLogic_Unit* QelBrainLogic_Unit::Of(const QelBrainData_Unit& unit) {
    return QelBrainLogic::As<QelBrainLogic_Unit>(unit.UnitLogic());
}

// The cached logic is tried first, so a shooter can still be answered for when it has no brain in
// the current frame. Null comes back when neither source gives a unit logic.
QelBrainLogic_Unit* QelBrainLogic_Unit::Of(const QelBrainConstData& constData) {
    if (QelBrainLogic* cached = constData.m_InputStruct.m_Logic) return QelBrainLogic::As<QelBrainLogic_Unit>(cached);
    if (QelBrainData* brain = constData.CurrentFrameBrainData()) return QelBrainLogic::As<QelBrainLogic_Unit>(brain->Logic());
    return nullptr;
}

// ---- states and tasks ----------------------------------------------------------------------------

void QelBrainLogic_Unit::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    // The state objects are static and shared by the machines built here, so anything that belongs
    // to a single unit has to live in its brain data and not in the state.
    static QelStateLogic_Init init;
    static QelStateLogic_UnitIdle idle;
    static QelStateLogic_UnitAtk atk;
    static QelStateLogic_UnitAtkEnd atkEnd;
    static QelStateLogic_UnitRun run;
    static QelStateLogic_UnitRunEnd runEnd;
    static QelStateLogic_Destroy destroy;
    static QelStateLogic_UnitStun stun;
    TryAddState(machine, eQelAIState::Init, &init);
    TryAddState(machine, eQelAIState::Idle, &idle);
    TryAddState(machine, eQelAIState::Atk, &atk);
    TryAddState(machine, eQelAIState::AtkEnd, &atkEnd);
    TryAddState(machine, eQelAIState::Run, &run);
    TryAddState(machine, eQelAIState::RunEnd, &runEnd);
    // Dying and disappearing share one state object, so a change to it affects both endings.
    TryAddState(machine, eQelAIState::Die, &destroy);
    TryAddState(machine, eQelAIState::Disappear, &destroy);
    TryAddState(machine, eQelAIState::Stun, &stun);
}

// The cast state is added before the base set. A machine containing Skill_1 is what
// ShouldCastSkill looks for, so units using the plain logic do not cast.
void QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    static QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitWithSkill cast;
    TryAddState(machine, eQelAIState::Skill_1, &cast);
    QelBrainLogic_Unit::ConstructFSM(machine);
}

void QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitQuickly::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    static QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_ExitQuickly cast;
    // The parent's ConstructFSM also tries to add a state for Skill_1. This class therefore offers
    // its own first, and the order of the two calls must be kept.
    TryAddState(machine, eQelAIState::Skill_1, &cast);
    QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::ConstructFSM(machine);
}

void QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_Channel::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    static QelStateLogic_UnitSkill_CreateSkillBrainWhenUpdateAI_Channel cast;
    // Same order as in the ExitQuickly logic: the own cast state is offered before the parent
    // offers one for the same key.
    TryAddState(machine, eQelAIState::Skill_1, &cast);
    QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::ConstructFSM(machine);
}

// Supplies a follow-up task: a unit in Atk goes through AtkEnd, and a unit in another state,
// AtkEnd included, falls back to Idle.
void QelBrainLogic_Unit::PickupATask(QelBrainData& brain, QelTaskStruct& task) {
    if (StateOf(brain) == eQelAIState::Atk) {
        QelAITaskFactory::FillTask(task, eQelAIState::AtkEnd, QelAITaskPriority::Atk);
    } else {
        QelAITaskFactory::FillTask(task, eQelAIState::Idle, QelAITaskPriority::Idle);
    }
}

void QelBrainLogic_Unit::OnWaitingTaskDiscarded(QelBrainData& brain) {
    // Choosing a walk or jump marks a cell on the map before the Run task starts. If that task is
    // dropped while still waiting, the mark has to go. A unit already in Run keeps its marks.
    if (WaitingOf(brain) != eQelAIState::Run || StateOf(brain) == eQelAIState::Run) return;
    auto& unit = static_cast<QelBrainData_Unit&>(brain);
    QelBrainData_Player* player = unit.PlayerBrain();
    if (player == nullptr || !player->m_DynamicStruct.m_Map) return;
    // Clearing comes first, so that the mark made for the dropped run is gone before the unit's
    // own place is marked again.
    QelMapUnit::ClearMapPoint(*player->m_DynamicStruct.m_Map, unit);
    QelMapUnit::SetMapPoint(*player->m_DynamicStruct.m_Map, unit);
}

void QelBrainLogic_Unit::DoUpdate(QelBrainData& brain) {
    // The shared update runs first, so the hit points and state read below are those it leaves
    // behind.
    QelBrainLogic::DoUpdate(brain);
    auto& unit = QelBrainCast<QelBrainData_Unit>(brain);
    QelContext* context = unit.Context();
    // Healing and the stun check run on every third frame, and not for dead units, so regeneration
    // cannot bring a unit back.
    if (context == nullptr || context->CurrentFrame().FrameCount() % 3 != 0 || unit.Hp() <= QelFloat()) return;
    // The buffs' healing and stun in one walk: healing changes only the unit's hit points, which
    // no buff's stun answer reads.
    QelFloat buffHpRec;
    bool stunned = false;
    unit.GetBuffHpRecAndStun(buffHpRec, stunned);
    // The rates are per second, and the factor 3 makes up for the two frames skipped. With a tick
    // of 0.1 seconds, a total rate of 10 restores 3 hit points per pass.
    const QelFloat rec = (buffHpRec + unit.GetAllItemsValByEffect(eItemEffect::HpRec)) *
                         QelConstants::TICK_TIME_INTERVAL_QELFLOAT * 3.0f;
    if (rec > QelFloat()) unit.SetHp(QelFloat::Min(unit.Hp() + rec, unit.GetMaxHp()), unit.m_ConstData.get());
    const eQelAIState state = StateOf(unit);
    // BaseCanBeTargeted is false while a unit runs or is about to run, so a stun waits until the
    // run is over. A unit already in Stun is left alone, which keeps its stun from restarting on
    // each pass.
    if (unit.Hp() > QelFloat() && state != eQelAIState::Disappear && stunned && BaseCanBeTargeted(unit) &&
        state != eQelAIState::Stun) {
        QelBrainLogicExtension::EndTaskAndPushNew(unit, eQelAIState::Stun, QelAITaskPriority::Stun);
        QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
        // The run values must be reset with the stun: BaseCanBeTargeted takes a stunned unit with
        // a run duration above 0 as caught in mid-run and would make it untargetable.
        d.m_RunDuration = QelFloat();
        d.m_NextPathArrayIdx = 0;
        d.m_RunTimer = QelFloat();
    }
}

// ---- targeting and ranges ------------------------------------------------------------------------

bool QelBrainLogic_Unit::BaseCanBeTargeted(const QelBrainData_Unit& target) {
    // The basic rule for being hit or stunned: the unit is alive, is neither running nor queued to
    // run, and is not stunned with run time left over.
    if (target.Hp() <= QelFloat()) return false;
    const eQelAIState state = StateOf(target);
    const eQelAIState waiting = WaitingOf(target);
    if (state == eQelAIState::Run || waiting == eQelAIState::Run) return false;
    const bool stunned = state == eQelAIState::Stun || waiting == eQelAIState::Stun;
    return !(stunned && target.m_DynamicStruct.m_RunDuration > QelFloat());
}

// The skill row has no influence here. The parameter exists for the signature, and the answer is
// that of the basic rule.
bool QelBrainLogic_Unit::CanBeTargeted(QelBrainData_Unit& target, const TableSkillData*) { return BaseCanBeTargeted(target); }

bool QelBrainLogic_Unit::TargetableBy(QelBrainData_Unit& target, const QelBrainData_Skill* skill) {
    return QelUnitTargetLogic::CanBeTargeted(target, skill);
}

bool QelBrainLogic_Unit::InShootRange(QelBrainData_Unit& unit, const QelBrainData_Unit& target,
                                      const QelBrainData_Skill* skill) {
    // Passes on the squared distance, so no square root is needed; the overload below compares it
    // with the squared range.
    return InShootRange(unit, (target.m_DynamicStruct.m_Position - unit.m_DynamicStruct.m_Position).sqrMagnitude(), skill);
}

// The distance must already be squared. A skill radius above 0 replaces the unit's own attack
// range. With range 3, an offset of (2, 2) gives 8 against 9 and is inside; a distance equal to
// the range counts as inside too.
bool QelBrainLogic_Unit::InShootRange(QelBrainData_Unit& unit, QelFloat sqrDistance, const QelBrainData_Skill* skill) {
    const TableSkillData* row = skill ? skill->TableConfig() : nullptr;
    const QelFloat range = (row != nullptr && row->Ref().Radius > 0.0f) ? QelFloat(row->Ref().Radius) : unit.GetAtkRange();
    QelDebug::Assert(range > QelFloat(1.0f), [&] { return std::to_string(unit.m_ConstData->m_SpawnStruct.m_IdInMyClass); });
    return sqrDistance <= range * range;
}

bool QelBrainLogic_Unit::InMeleeRange(const QelBrainData_Unit& unit, const QelBrainData_Unit& target) {
    return InMeleeRange(unit.m_DynamicStruct.m_Position, target);
}

// Melee reach is a square, not a circle: an offset of (1, 1) is in reach, (1.5, 0) is not. Taking
// a position lets the rogue search test a cell before the unit stands on it.
bool QelBrainLogic_Unit::InMeleeRange(const QelVector2& position, const QelBrainData_Unit& target) {
    const QelVector2& t = target.m_DynamicStruct.m_Position;
    return QelFloat::Abs(t.x - position.x) <= QelFloat(1.0f) && QelFloat::Abs(t.z - position.z) <= QelFloat(1.0f);
}

// Warriors are melee and hunters are not. A rogue depends on its row: a range of 0 or less means
// melee, a positive one means it shoots.
bool QelBrainLogic_Unit::IsMeleeType(const QelBrainData_Unit& unit) {
    const TableUnit::TableUnitStruct& row = RowOf(unit);
    switch (row.m_UnitType) {
        case eUnitType::Warrior: return true;
        case eUnitType::Hunter: return false;
        case eUnitType::Rogue: return row.m_AtkRange <= 0.0f;
    }
    QelDebug::Assert(false, [&] { return "unit type " + std::to_string(static_cast<int>(row.m_UnitType)); });
    return true;
}

// Disarm stops ordinary attacks but not skills, since the skill is tested first. Callers must
// treat None as "cannot attack" and give up on the target.
eQelAIState QelBrainLogic_Unit::getAtkState(const QelBrainData_Skill* skill, QelBrainData_Unit& unit) {
    if (skill != nullptr) return eQelAIState::Skill_1;
    if (unit.GetBuffDisarm()) return eQelAIState::None;
    return eQelAIState::Atk;
}

// ---- decisions -------------------------------------------------------------------------------------

bool QelBrainLogic_Unit::UpdateDecision(QelBrainData_Unit& unit, QelBrainData_Skill* skill) {
    QelContext& context = *unit.Context();
    // Shared by both passes below, so that the path search over the map runs at most once per
    // decision.
    bool searched = false;
    // The current target is tried alone first, which keeps a unit on its opponent while it can
    // still be reached. Gacha mode skips this and weighs the whole list each time.
    if (QelBrainData_Unit* target = ResolveUnit(unit.m_DynamicStruct.m_TargetBrain, &context);
        target != nullptr && context.m_GameMode != eGameMode::Gacha) {
        std::vector<QelBrainData_Unit*>& one = context.m_UnitBrainListCache.LendMeDataForOneFrame(FrameTime(context));
        one.push_back(target);
        if (UpdateDecision(unit, skill, one, searched)) return true;
    }
    // The full list is handed over by reference, and the decision reorders it in place.
    return UpdateDecision(unit, skill, QelUtility::GetAllOpponentUnits(PlayerOf(unit), unit.m_ConstData->m_SpawnStruct.m_Side),
                          searched);
}

bool QelBrainLogic_Unit::UpdateDecision(QelBrainData_Unit& unit, QelBrainData_Skill* skill,
                                        std::vector<QelBrainData_Unit*>& targets, bool& pathSearched) {
    // Besides the early exit, this guards the front() call further down, which needs at least one
    // target.
    if (targets.empty()) return false;
    QelContext& context = *unit.Context();
    const QelFloat now = FrameTime(context);
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    const TableUnit::TableUnitStruct& row = RowOf(unit);
    const eSide side = unit.m_ConstData->m_SpawnStruct.m_Side;

    // Blink item: arm every unused or cooled-down blink buff for the next step.
    bool blink = false;
    if (FirstItemWithSelfSkill(unit, eSkillId::ItemDaggerJump) != nullptr && d.m_BuffList) {
        for (const QelBrainInfo& entry : *d.m_BuffList) {
            auto* buff = QelBrainCast<QelBrainData_Skill>(entry.Get(&context));
            const TableSkillData* buffRow = buff ? buff->TableConfig() : nullptr;
            if (buffRow == nullptr || buffRow->Ref().SkillId != eSkillId::ItemDaggerJump) continue;
            // The buff's direction vector serves as storage here: x holds the time of the last
            // use, and 0 or less means unused. With a cooldown of 8 and a use at 10, the buff is
            // ready at 19 but not at exactly 18, and x then becomes 19.
            QelVector2& dir = buff->m_DynamicStruct.m_Direction;
            const QelFloat sinceUse = now - dir.x;
            if (sinceUse > buffRow->Ref().CD || dir.x <= QelFloat()) {
                dir.z = QelFloat(-1.0f);
                dir.x = now;
                blink = true;
            }
        }
    }
    // An armed blink makes any unit type decide like a rogue for this one decision, in sorting as
    // well as in movement.
    const bool rogue = blink || row.m_UnitType == eUnitType::Rogue;

    using U = const QelBrainData_Unit&;
    // Rogue-like units sort by depth, with the comparer chosen by side. Others sort by nearness,
    // and the walking loop below relies on that when it measures against the first target.
    if (rogue && side == eSide::Enemy) {
        SortTargets(targets, context, [&](U a, U b) { return unit.SortByDistanceShallowToDeep(a, b); });
    } else if (rogue && side == eSide::Player) {
        SortTargets(targets, context, [&](U a, U b) { return unit.SortByDistanceDeepToShallow(a, b); });
    } else {
        SortTargets(targets, context, [&](U a, U b) { return unit.SortByDistanceNearToFar(a, b); });
    }

    // In the first 12 seconds the first listed target on the winner's side goes to the end, so
    // that the others are tried before it: W, A, B becomes A, B, W. The loop stops after one move,
    // since the erase has shifted the list.
    if (context.m_GameMode == eGameMode::Gacha && context.m_GachaInfo && now < QelFloat(12.0f) &&
        context.m_GachaInfo->m_GachaWinner) {
        const eSide winner = *context.m_GachaInfo->m_GachaWinner;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targets[i]->m_ConstData->m_SpawnStruct.m_Side != winner) continue;
            QelBrainData_Unit* moved = targets[i];
            targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
            targets.push_back(moved);
            break;
        }
    }

    // Attacking from where the unit stands beats any movement, so the whole list is checked for
    // this before a walk or jump is considered.
    for (QelBrainData_Unit* target : targets) {
        if (TargetableBy(*target, skill) && TryAtkTargetWithoutPath(unit, *target, skill)) return true;
    }
    // A unit held in place may still attack from its position, which is why this comes after the
    // loop above.
    if (unit.GetBuffStaticPosition()) return false;

    QelBrainData_Player& player = PlayerOf(unit);
    const QelFloat d0 = (targets.front()->m_DynamicStruct.m_Position - d.m_Position).sqrMagnitude();
    for (QelBrainData_Unit* target : targets) {
        // An ordinary attacker walks toward the nearest targets alone. With squared distances 4, 4
        // and 9, the loop ends at the third. Casts, rogues and blinking units look at the full
        // list.
        if (skill == nullptr && row.m_UnitType != eUnitType::Rogue && !blink &&
            (target->m_DynamicStruct.m_Position - d.m_Position).sqrMagnitude() != d0) {
            break;
        }
        if (!TargetableBy(*target, skill)) continue;
        if (rogue) {
            if (TryRogueAtkTarget(unit, *target, player, skill, true)) return true;
        } else if (!pathSearched) {
            // The search fills the map with results that TryAtkTargetWithPath reads, so it has to
            // come first. Once it has run, no further walking target is tried in this decision.
            QelMapUnit::CalculatePath(MapOf(player), unit);
            pathSearched = true;
            if (TryAtkTargetWithPath(unit, *target, player, skill)) return true;
        }
    }
    // A second round for the cells on the near side of the targets. Keeping it apart means that a
    // far-side cell at any target wins over a near-side cell at the first one.
    if (rogue) {
        for (QelBrainData_Unit* target : targets) {
            if (TargetableBy(*target, skill) && TryRogueAtkTarget(unit, *target, player, skill, false)) return true;
        }
    }
    return false;
}

bool QelBrainLogic_Unit::TryAtkTargetWithoutPath(QelBrainData_Unit& unit, QelBrainData_Unit& target,
                                                 QelBrainData_Skill* skill) {
    const eQelAIState s = getAtkState(skill, unit);
    if (s == eQelAIState::None) return false;
    // Melee units are judged by the one-tile square even for a skill; the skill's radius matters
    // for shooters alone.
    const bool inRange = IsMeleeType(unit) ? InMeleeRange(unit, target) : InShootRange(unit, target, skill);
    if (!inRange) return false;
    // An attack already under way is not queued again, but the target is still updated, so the
    // unit can switch opponents without leaving the state.
    if (StateOf(unit) != s) PushTask(unit, s, QelAITaskPriority::Atk);
    unit.m_DynamicStruct.m_TargetBrain.Set(&target);
    return true;
}

bool QelBrainLogic_Unit::TryRogueAtkTarget(QelBrainData_Unit& unit, QelBrainData_Unit& target, QelBrainData_Player& player,
                                           QelBrainData_Skill* skill, bool jumpFar) {
    if (skill != nullptr) {
        QelDebug::LogError("TryAtkTargetWithPathRogue " + std::to_string(skill->m_ConstData->m_SpawnStruct.m_IdInMyClass));
    }
    QelContext& context = *unit.Context();
    // The list is borrowed from the context's cache and handed back by Enqueue at the end, so
    // there should be no early return in between.
    std::unique_ptr<std::vector<int16_t>> cells = context.m_ListShortCache.GenerateData(true);
    QelMap& map = MapOf(player);
    const QelVector2& t = target.m_DynamicStruct.m_Position;
    const eSide targetSide = target.m_ConstData->m_SpawnStruct.m_Side;
    const bool melee = IsMeleeType(unit);
    for (int x = 0; x < map.SizeX(); ++x) {
        for (int z = 0; z < map.SizeZ(); ++z) {
            if (map.GetMapPoint(x, z) > 0) continue;
            // Tests the centre of the cell: cell 3 is measured at 3.5.
            const QelVector2 c(QelFloat(static_cast<float>(x)) + 0.5f, QelFloat(static_cast<float>(z)) + 0.5f);
            // The two modes split the board at the target's row without overlap. For an enemy
            // target at z 5.5, the far mode keeps rows 5 and up, the near mode rows 0 to 4. For a
            // target on the player's side the directions are reversed.
            if (jumpFar) {
                if ((c.z < t.z && targetSide == eSide::Enemy) || (c.z > t.z && targetSide == eSide::Player)) continue;
            } else {
                if ((c.z >= t.z && targetSide == eSide::Enemy) || (c.z <= t.z && targetSide == eSide::Player)) continue;
            }
            // Range is measured from the candidate cell, as if the unit had already landed there.
            const bool inRange = melee ? InMeleeRange(c, target) : InShootRange(unit, (t - c).sqrMagnitude(), skill);
            if (inRange) cells->push_back(static_cast<int16_t>(map.GridToArrayIndex(x, z)));
        }
    }
    bool result = false;
    if (!cells->empty()) {
        // One draw picks among all fitting cells. The upper bound has to be exclusive, because the
        // list size itself is not a valid index.
        const int16_t pick = (*cells)[static_cast<std::size_t>(RandomOf(unit).Int(0, static_cast<int32_t>(cells->size())))];
        QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
        if (!d.m_Path) d.m_Path.emplace();
        // A jump is a path with a single cell, so the Run state can serve both jumps and walks.
        d.m_Path->assign(1, pick);
        // The cell is taken at once, before the unit arrives, so that a unit deciding later does
        // not choose it as well.
        map.SetMapPoint(static_cast<int>(pick), TileValue(unit));
        d.m_NextPathArrayIdx = 0;
        PushTask(unit, eQelAIState::Run, QelAITaskPriority::Run);
        d.m_TargetBrain.Set(&target);
        // Records where the target stood when the cell was chosen, as the target may move during
        // the run.
        d.m_TargetBrainPosition = t;
        result = true;
    }
    context.m_ListShortCache.Enqueue(cells);
    return result;
}

QelBrainLogic_Unit::PathFindingResult QelBrainLogic_Unit::GetMeleePathFindingResult(const QelBrainData_Unit&,
                                                                                   const QelBrainData_Unit&,
                                                                                   const QelMap& map,
                                                                                   const PathFindingResult& previous,
                                                                                   int x, int z) {
    // Keeps the shorter of two candidates. Cells off the map or without a result leave the
    // previous one in place, and on equal length the earlier one stays, so the order of calls
    // settles ties.
    if (!map.InsideMap(x, z)) return previous;
    const std::vector<int>* path = map.GetMeleeResult(x, z);
    if (path == nullptr) return previous;
    if (previous.m_PointList != nullptr && previous.m_PointList->size() <= path->size()) return previous;
    PathFindingResult result;
    // Points into the map's own results and is not a copy; the caller copies the cells before
    // storing them as the unit's path.
    result.m_PointList = path;
    return result;
}

bool QelBrainLogic_Unit::TryAtkTargetWithPath(QelBrainData_Unit& unit, QelBrainData_Unit& target,
                                              QelBrainData_Player& player, QelBrainData_Skill* skill) {
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    const QelVector2& t = target.m_DynamicStruct.m_Position;
    // Rounding down turns a position into its cell: a target at 4.5 stands in cell 4.
    const int tx = QelFloat::RoundDown(t.x);
    const int tz = QelFloat::RoundDown(t.z);
    QelMap& map = MapOf(player);
    const std::vector<int>* list = nullptr;
    if (IsMeleeType(unit)) {
        // Both values point from the target toward the unit: with the unit at x 1.5 and the target
        // at 4.5, o is -1. On an equal coordinate the unit's id decides, +1 for even and -1 for
        // odd, which spreads units over both sides while staying repeatable.
        const int parity = unit.BrainId() % 2 == 0 ? 1 : -1;
        const int o = d.m_Position.x > t.x ? 1 : (d.m_Position.x < t.x ? -1 : parity);
        const int f = d.m_Position.z > t.z ? 1 : (d.m_Position.z < t.z ? -1 : parity);
        PathFindingResult result;
        // The facing cells come before the opposite ones, and since ties keep the earlier result,
        // the unit prefers the side it is coming from.
        const int sides[4][2] = {{tx, tz + f}, {tx, tz - f}, {tx + o, tz}, {tx - o, tz}};
        for (const auto& cell : sides) result = GetMeleePathFindingResult(unit, target, map, result, cell[0], cell[1]);
        // Diagonal cells are considered only if none of the four straight neighbours can be
        // reached.
        if (result.m_PointList == nullptr) {
            const int corners[4][2] = {{tx + o, tz + f}, {tx + o, tz - f}, {tx - o, tz + f}, {tx - o, tz - f}};
            for (const auto& cell : corners) result = GetMeleePathFindingResult(unit, target, map, result, cell[0], cell[1]);
        }
        list = result.m_PointList;
    } else {
        list = QelMapUnit::GetShootResult(map, unit, tx, tz, unit.GetAtkRange());
    }
    const eQelAIState s = getAtkState(skill, unit);
    // Tested before anything is changed, so a disarmed unit keeps its path, map marks and target
    // as they were.
    if (s == eQelAIState::None) return false;
    // An empty path means that the unit already stands where it needs to be, so it attacks at
    // once. A null path, handled next, means that there is no way there.
    if (list != nullptr && list->empty()) {
        if (StateOf(unit) != s) PushTask(unit, s, QelAITaskPriority::Atk);
        d.m_TargetBrain.Set(&target);
        return true;
    }
    if (list == nullptr) return false;
    if (!d.m_Path) d.m_Path.emplace();
    d.m_Path->assign(list->begin(), list->end());
    // The first cell of the path is marked before the run begins, so units deciding after this one
    // see it as occupied.
    map.SetMapPoint(d.m_Path->front(), TileValue(unit));
    d.m_NextPathArrayIdx = 0;
    // The skill is kept for use after the run. Without a skill this stores null and so clears one
    // left from an earlier decision.
    d.m_SkillBrainAfterRun.Set(skill);
    PushTask(unit, eQelAIState::Run, QelAITaskPriority::Run);
    d.m_TargetBrain.Set(&target);
    d.m_TargetBrainPosition = t;
    return true;
}

// ---- attacks and damage ------------------------------------------------------------------------------

void QelBrainLogic_Unit::Shoot(QelBrainData_Unit& unit, int hitCount) { QelAIBrainFactory::CreateBullet(unit, hitCount, nullptr); }

// Returns false, with no effects at all, when the target no longer resolves.
bool QelBrainLogic_Unit::Melee(QelBrainData_Unit& unit, int hitCount) {
    QelContext* context = unit.Context();
    QelBrainData_Unit* target = ResolveUnit(unit.m_DynamicStruct.m_TargetBrain, context);
    if (target == nullptr) return false;
    // An override of 0 means that the damage is rolled from the attacker's own power, and the
    // scale of 1 leaves the roll unchanged.
    TakeDamage(*target, unit.m_ConstData.get(), nullptr, nullptr, eQelDamageElementType::Physical, QelFloat(), hitCount,
               QelFloat(1.0f));
    const QelFloat cleave = unit.GetBuffCleave();
    if (cleave > QelFloat()) {
        // Each neighbour gets a roll of its own, scaled by the cleave share: with 0.4, a roll of
        // 50 deals 20.
        for (QelBrainData_Unit* other : QelUtility::GetCleaveTargets(*target, QelFloat(1.0f))) {
            TakeDamage(*other, unit.m_ConstData.get(), nullptr, nullptr, eQelDamageElementType::Physical, QelFloat(),
                       hitCount, cleave);
        }
        context->RaiseEvent(*target, Event::PlayFX, std::any(), static_cast<int64_t>(eSkillId::ItemCleave), 0, 0);
    }
    // Item effects come after the damage, so a target killed by this hit sets off none.
    HandleUnitItemEffects(unit, *target);
    return true;
}

// Damage comes from one of two sources: a non-zero override with its own element type, or a roll
// by the shooter's logic. The scale then applies to either, and nothing is passed on unless the
// result is above 0.
void QelBrainLogic_Unit::TakeDamage(QelBrainData_Unit& victim, const QelBrainConstData* shooter,
                                    const TableSkillData* skill, QelBrainData_Ammo* projectile,
                                    eQelDamageElementType typeOverride, QelFloat damageOverride, int hitCount,
                                    QelFloat cleaveScale) {
    if (victim.Hp() <= QelFloat()) return;
    QelFloat damage;
    eQelDamageElementType type = eQelDamageElementType::Physical;
    if (damageOverride != QelFloat()) {
        damage = damageOverride;
        type = typeOverride;
    } else if (skill != nullptr) {
        // A skill hit that works out to no damage deals none; it is not an ordinary attack.
        return;
    } else {
        // The shooter's logic makes the roll, so a unit logic can supply its own GetAtkDamage.
        // Without a shooter or a unit logic there is no damage.
        QelBrainLogic_Unit* logic = shooter ? Of(*shooter) : nullptr;
        if (logic == nullptr) return;
        logic->GetAtkDamage(victim, *shooter, projectile, hitCount, damage, type);
    }
    damage = damage * cleaveScale;
    if (damage > QelFloat()) {
        QelAIDamageCenter::TakeDamage(victim, skill, damage, type, projectile, shooter);
        QelDamageCenterLog::Output();
    }
}

// Rolls between two bounds and splits the result over the hits. The random draw comes from the
// victim's player, not the shooter's.
void QelBrainLogic_Unit::GetAtkDamage(QelBrainData_Unit& victim, const QelBrainConstData& shooter,
                                      QelBrainData_Ammo* projectile, int hitCount, QelFloat& damage,
                                      eQelDamageElementType& type) {
    QelDebug::Assert(shooter.m_SpawnStruct.m_TypeAI == eQelAIType::Unit, "GetAtkDamage: the shooter is not a unit");
    type = eQelDamageElementType::Physical;
    QelFloat low;
    QelFloat high;
    // A projectile's skill sets the element type and may set the bounds; without a damage range
    // the bounds stay at 0.
    if (projectile != nullptr) {
        if (const TableSkillData* skill = projectile->SkillData()) {
            if (skill->Ref().DamageRange) {
                low = QelFloat((*skill->Ref().DamageRange)[0]);
                high = QelFloat((*skill->Ref().DamageRange)[1]);
            }
            type = skill->Ref().DamageType;
        }
    }
    // Two zero bounds mean that no range was given, so the shooter's physical power is used. The
    // element type taken from the skill still holds.
    if (low == QelFloat() && high == QelFloat()) QelBrainData_Unit::GetPhysicPower(shooter, low, high);
    // A hit count of 0 or less counts as 1, which avoids dividing by zero. A roll of 51 over 3
    // hits gives 17 for each.
    const int n = std::max(1, hitCount);
    damage = RandomOf(victim).Float(low, high) / static_cast<float>(n);
}

void QelBrainLogic_Unit::HandleUnitItemEffects(QelBrainData_Unit& unit, QelBrainData_Unit& target) {
    // Both sides have to be alive after the hit for an item effect to start.
    if (unit.Hp() <= QelFloat() || target.Hp() <= QelFloat()) return;
    const auto& items = unit.m_DynamicStruct.m_ItemList;
    if (!items) return;
    QelBrainData_Player& player = PlayerOf(unit);
    // The loop walks a copy, so it stays valid even if creating a skill brain changes the unit's
    // items.
    const std::vector<const TableItemData*> held = *items;
    for (const TableItemData* item : held) {
        if (item == nullptr || item->Ref().SelfSkillId != eSkillId::ItemElectricityBolt) continue;
        // Each bolt item draws for itself. With Param1 at 0.2, a draw of 0.15 fires the bolt and a
        // draw of 0.2 does not, so two such items give two separate chances.
        const QelFloat r = player.m_DynamicStruct.m_QelAIRandom.Float(QelFloat(), QelFloat(1.0f));
        if (r >= QelFloat(item->Ref().Param1)) continue;
        QelBrainData_Skill* bolt = QelAIBrainFactory::CreateSkillBrain(unit.m_ConstData, player, eSkillId::ItemElectricityBolt,
                                                                       1, target.m_DynamicStruct.m_Position,
                                                                       unit.m_ConstData->m_SpawnStruct.m_Side);
        if (bolt != nullptr) bolt->m_DynamicStruct.m_TargetBrain.Set(&target);
    }
}

// Ends the attack at once and forgets the target, so the next decision starts from the full list
// of opponents.
void QelBrainLogic_Unit::GetOutOfAtk(QelBrainData_Unit& unit) {
    QelBrainLogicExtension::EndTaskAndPushNew(unit, eQelAIState::Idle, QelAITaskPriority::Idle);
    unit.m_DynamicStruct.m_TargetBrain.Set(nullptr);
}

// ---- casting -----------------------------------------------------------------------------------------

bool QelBrainLogic_Unit::ShouldCastSkill(QelBrainData_Unit& unit) {
    // Only a logic with a casting state may cast.
    if (FSM() == nullptr || !FSM()->Contains(eQelAIState::Skill_1)) return false;
    const TableUnit::TableUnitData* row = unit.TableConfig();
    if (row == nullptr || row->Ref().m_SkillId == eSkillId::None) return false;
    // An equality test: the unit casts at exactly the full amount of mana, not at some lower
    // threshold.
    if (unit.Mp() != QelConstants::UNIT_MP) return false;
    if (unit.GetBuffMute()) return false;
    const TableSkillData* skill = unit.SkillData();
    if (skill == nullptr) return false;
    // The cooldown runs from the last cast and includes its end: with a cooldown of 5 and a cast
    // at 10, the unit may cast again at 15.
    return FrameTime(*unit.Context()) - unit.m_DynamicStruct.m_LastSkillTime >= QelFloat(skill->Ref().CD);
}

bool QelBrainLogic_Unit::IsCastingSkill(const QelBrainData_Unit* unit) {
    return unit != nullptr && unit->Hp() > QelFloat() && StateOf(*unit) == eQelAIState::Skill_1;
}

// Two gates must open in turn: the unit's own conditions first, then the skill's check for a
// suitable target. Nothing is queued if either refuses.
bool QelBrainLogic_Unit::CastSkill(QelBrainData_Unit& unit) {
    QelBrainLogic_Unit* logic = Of(unit);
    if (logic == nullptr || !logic->ShouldCastSkill(unit)) return false;
    auto* skillLogic = QelBrainLogic::As<QelSkillCastLogic>(QelAIBrainFactory::GetSkillLogic(RowOf(unit).m_SkillId));
    QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    // This call also receives the unit's m_SkillTargetInfo, which is read below to turn the
    // caster, so it has to run first.
    if (skillLogic == nullptr || !skillLogic->ShouldCastSkill(unit, d.m_SkillTargetInfo)) return false;
    PushTask(unit, eQelAIState::Skill_1, QelAITaskPriority::Skill_1);
    const SkillTargetInfo& info = d.m_SkillTargetInfo;
    if (info.m_TargetType == SkillTargetInfo::TargetType::Unit) {
        QelBrainData_Unit* target = ResolveUnit(info.m_TargetUnit, unit.Context());
        QelDebug::Assert(target != nullptr && target->Hp() > QelFloat(), "invalid target");
        // The caster turns toward its target. On equal positions the old direction stays, since
        // the difference would be a zero vector.
        if (target->m_DynamicStruct.m_Position != d.m_Position) d.m_Direction = target->m_DynamicStruct.m_Position - d.m_Position;
    } else if (info.m_TargetType == SkillTargetInfo::TargetType::Position) {
        if (info.m_TargetPosition != d.m_Position) d.m_Direction = info.m_TargetPosition - d.m_Position;
    }
    return true;
}

void QelBrainLogic_Unit::GetOutOfSkill(QelBrainData_Unit& unit) {
    // Does nothing for a dead unit or one that has already left the cast, so a late call cannot
    // break off a different state. GetOutOfAtk has no such check.
    if (unit.Hp() <= QelFloat() || StateOf(unit) != eQelAIState::Skill_1) return;
    QelBrainLogicExtension::EndTaskAndPushNew(unit, eQelAIState::Idle, QelAITaskPriority::Idle);
    unit.m_DynamicStruct.m_TargetBrain.Set(nullptr);
}

void QelBrainLogic_Unit_CreateSkillBrainWhenUpdateAI_ExitWithSkill::CastDebuffWithBullet(QelBrainData_Unit* victim,
                                                                                        const QelBrainConstData* shooter,
                                                                                        QelBrainData_Ammo* projectile,
                                                                                        eSkillId debuff, bool unique) {
    // A debuff by projectile needs all four parts: a victim, a shooter, the projectile and its
    // skill row. If one is missing, the call has no effect.
    if (victim == nullptr || projectile == nullptr || projectile->SkillData() == nullptr || shooter == nullptr) return;
    // The caster is looked up in the current frame. If it no longer exists there, the projectile
    // brings no debuff.
    auto* caster = QelBrainCast<QelBrainData_Unit>(shooter->CurrentFrameBrainData());
    if (caster == nullptr) return;
    QelAIBrainFactory::CreateBuffFromCaster(*caster, debuff, victim, unique);
}
