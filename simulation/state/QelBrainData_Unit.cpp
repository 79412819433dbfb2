// The unit record: initial values, hit points and mana with their events, derived values with
// synergy, item and gauntlet bonuses, buff walks and buff queries, items, the target orderings,
// and the desync-hash fold.
#include "simulation/state/QelBrainData_Unit.h"

#include <stdexcept>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelCombineHash.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelMap.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelContext.h"

namespace {

using Event = QelDelegateCenter::Event;

// Keep goes on to the next entry, Remove erases the visited entry and goes on, and Stop ends the
// walk with the visited entry still in place.
enum class WalkStep { Keep, Remove, Stop };

// Walks a buff list from the last entry to the first; entries that no longer resolve to a skill
// record are removed on the way; live ones are handed to visit.
template <typename Visit>
void WalkBuffs(std::optional<std::vector<QelBrainInfo>>& list, const QelContext* context, Visit&& visit) {
    // Callers ask questions through this walk, yet it can shorten the list. HashDynamic folds that
    // list, so a query that drops stale entries also changes what is hashed, and simulations that
    // are compared must run the same queries.
    if (!list) return;
    // Going backwards keeps erasing simple: in a list of three, erasing index 1 moves old index 2
    // into its place, and that entry has already been handled. The newest buff is therefore
    // visited first.
    for (std::size_t i = list->size(); i-- > 0;) {
        // The visitor may run skill logic that shortens the list, so the index is checked against
        // the current size on every round. This is also why the walk holds an index and not an
        // iterator.
        if (i >= list->size()) continue;
        auto* skill = QelBrainCast<QelBrainData_Skill>((*list)[i].Get(context));
        if (skill == nullptr) {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const WalkStep step = visit(*skill);
        // Stopping here leaves the older entries unexamined, so stale ones further down stay until
        // a later walk reaches them.
        if (step == WalkStep::Stop) return;
        // The size is tested again because the visitor ran in between and may have shortened the
        // list.
        if (step == WalkStep::Remove && i < list->size()) list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// A record without a row reports None, so a search for eSkillId::None would match it.
eSkillId SkillIdOf(const QelBrainData_Skill& skill) {
    const TableSkillData* row = skill.TableConfig();
    return row ? row->Ref().SkillId : eSkillId::None;
}

// Init reserves this many entries for the live list, and ReserveForCopies asks for twice as many,
// 16.
constexpr std::size_t kReservedBuffs = 8;

// Keeps the low 32 bits by going through unsigned types: 4294967297 becomes 1, and 4294967295
// becomes -1. Ids compared this way must differ in their low halves to count as different.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The range test relies on the enum keeping GachaBattle1 to GachaBattle4 next to each other, with
// no other side between them.
bool IsGachaSide(eSide side) { return side >= eSide::GachaBattle1 && side <= eSide::GachaBattle4; }

// The first value of tier t of a synergy row; false when the row has no such value.
bool TierValue(eUnitSpec synergy, int tier, float& value) {
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(synergy);
    // Tiers count from 1, so tier 0 or below has no value. Testing that here also keeps the
    // unsigned casts below from turning a negative number into a huge index.
    if (row == nullptr || tier < 1) return false;
    const auto& paras = row->Ref().m_SynergyParas;
    // Tier 2 reads paras[1][0]. A tier beyond the table, or one with an empty list, returns false
    // and leaves the output untouched.
    if (static_cast<std::size_t>(tier) > paras.size() || paras[static_cast<std::size_t>(tier - 1)].empty()) return false;
    value = paras[static_cast<std::size_t>(tier - 1)][0];
    return true;
}

bool ListsSpec(const TableUnit::TableUnitStruct& row, eUnitSpec spec) {
    for (eUnitSpec s : row.UnitSpec()) {
        if (s == spec) return true;
    }
    return false;
}

// The value of an item column and whether it counts (an integer column from 1, a float above 0).
bool ItemValue(const TableItemStruct& item, eItemEffect effect, float& value) {
    // The value is written even when the answer is false: an integer column of -5 stores -5 and
    // returns false. Callers must test the result before they use the value, as
    // GetAllItemsValByEffect does.
    auto integer = [&](int32_t v) {
        value = static_cast<float>(v);
        return v >= 1;
    };
    auto real = [&](float v) {
        value = v;
        return v > 0.0f;
    };
    switch (effect) {
        case eItemEffect::AtkPhyPower: return integer(item.AtkPhyPower);
        case eItemEffect::AtkSpeed: return real(item.AtkSpeed);
        case eItemEffect::ReduceAtkSpeed: return real(item.ReduceAtkSpeed);
        case eItemEffect::PhysicResist: return real(item.PhyResist);
        case eItemEffect::MagicResist: return real(item.MagResist);
        case eItemEffect::ReducePhyResist: return real(item.ReducePhyResist);
        case eItemEffect::ReduceMagResist: return real(item.ReduceMagResist);
        case eItemEffect::MaxHp: return integer(item.MaxHp);
        case eItemEffect::HpRec: return integer(item.HpRecPerSec);
        case eItemEffect::MpSpdAtk: return real(item.MpSpdAtk);
        case eItemEffect::MpSpdDmg: return real(item.MpSpdDmg);
        case eItemEffect::LifeSteal: return real(item.LifeSteal);
        case eItemEffect::BlockDmg: return integer(item.BlockDmg);
        case eItemEffect::ReturnDmg: return real(item.ReturnDmg);
    }
    // An effect without a case above adds nothing, and the output keeps what the caller put in it.
    return false;
}

}  // namespace

// ---- buff walks of the dynamic struct --------------------------------------------------------

void QelDynamicBrainStruct_Unit::DelBuff(const QelBrainData_Skill* buff) {
    // A buff is required here, whereas ContainsBuff accepts null and answers false.
    QelDebug::Assert(buff != nullptr, "");
    const int32_t id = Low32(buff->BrainId());
    // The walk does not stop at a match, so every entry that carries this id goes, including
    // repeated ones.
    WalkBuffs(m_BuffList, buff->Context(), [&](QelBrainData_Skill& skill) {
        return Low32(skill.BrainId()) == id ? WalkStep::Remove : WalkStep::Keep;
    });
}

// Skill id and level must both match. Removing the level 2 row of a skill leaves a level 1 copy of
// the same skill on the unit, whoever cast either of them.
void QelDynamicBrainStruct_Unit::DelBuff(const QelContext* context, const TableSkillData* skillRow) {
    QelDebug::Assert(skillRow != nullptr, "");
    const TableSkillStruct& wanted = skillRow->Ref();
    WalkBuffs(m_BuffList, context, [&](QelBrainData_Skill& skill) {
        const TableSkillData* row = skill.TableConfig();
        const bool same = row && row->Ref().SkillId == wanted.SkillId && row->Ref().SkillLv == wanted.SkillLv;
        return same ? WalkStep::Remove : WalkStep::Keep;
    });
}

// Matches a skill at any level and from any caster. It is not const because the walk may drop
// stale entries on its way to the match.
bool QelDynamicBrainStruct_Unit::ContainsBuff(const QelContext* context, eSkillId skillId) {
    bool found = false;
    WalkBuffs(m_BuffList, context, [&](QelBrainData_Skill& skill) {
        found = SkillIdOf(skill) == skillId;
        return found ? WalkStep::Stop : WalkStep::Keep;
    });
    return found;
}

bool QelDynamicBrainStruct_Unit::ContainsBuff(const QelBrainData_Skill* buff) {
    if (buff == nullptr) return false;
    const int32_t id = Low32(buff->BrainId());
    bool found = false;
    WalkBuffs(m_BuffList, buff->Context(), [&](QelBrainData_Skill& skill) {
        found = Low32(skill.BrainId()) == id;
        return found ? WalkStep::Stop : WalkStep::Keep;
    });
    return found;
}

// The caster is compared by brain id, so a different const data object for the same brain still
// matches. If one caster has several buffs of this skill on the unit, the one added last is
// returned.
QelBrainData_Skill* QelDynamicBrainStruct_Unit::GetBuffByCaster(const QelBrainConstData* caster, eSkillId skillId) {
    if (caster == nullptr) return nullptr;
    QelBrainData_Skill* result = nullptr;
    WalkBuffs(m_BuffList, caster->m_Context, [&](QelBrainData_Skill& skill) {
        // A skill may have no caster const data, so this is tested before its id is read; such a
        // buff belongs to no caster here.
        const auto& casterOfSkill = skill.CasterConst();
        if (casterOfSkill && casterOfSkill->m_SpawnStruct.m_BrainId == caster->m_SpawnStruct.m_BrainId &&
            SkillIdOf(skill) == skillId) {
            result = &skill;
            return WalkStep::Stop;
        }
        return WalkStep::Keep;
    });
    return result;
}

// ---- accessors ---------------------------------------------------------------------------------

QelBrainData_Player* QelBrainData_Unit::PlayerBrain() const {
    return QelBrainCast<QelBrainData_Player>(m_DynamicStruct.m_PlayerBrain.Get(Context()));
}

// The side decides whose synergies apply. An enemy unit's m_PlayerBrain names the player whose
// board it stands on, so its owner is that player's m_EnemyPlayer. Other sides, the gauntlet ones
// included, have no owner and thus no synergy bonuses.
QelBrainData_Player* QelBrainData_Unit::Owner() const {
    switch (m_ConstData->m_SpawnStruct.m_Side) {
        case eSide::Player: return PlayerBrain();
        case eSide::Enemy: {
            QelBrainData_Player* board = PlayerBrain();
            if (board == nullptr) return nullptr;
            return QelBrainCast<QelBrainData_Player>(board->m_DynamicStruct.m_EnemyPlayer.Get(Context()));
        }
        default: return nullptr;
    }
}

const TableSkillData* QelBrainData_Unit::SkillData() const {
    const TableUnit::TableUnitData* row = TableConfig();
    if (row == nullptr) return nullptr;
    // The skill comes from the unit's row, but its level is the spawn record's, not the row's own
    // m_Level.
    return ConfigLibInterface::Instance().GetSkillData(row->Ref().m_SkillId, m_ConstData->m_SpawnStruct.m_Level);
}

// ---- hit points and mana -----------------------------------------------------------------------

void QelBrainData_Unit::SetHp(QelFloat value, const QelBrainConstData* changer) {
    QelDynamicBrainStruct_Unit& d = m_DynamicStruct;
    // Setting the same value ends here, so listeners hear only of real changes. Nothing below
    // limits the value to GetMaxHp, so a caller that heals must apply that limit itself.
    if (value == d.m_Hp) return;
    const eSide side = m_ConstData->m_SpawnStruct.m_Side;
    QelContext* context = Context();
    // Only a fatal value on a gauntlet unit enters this branch; smaller losses take the normal
    // path even for the winning side.
    if (value <= QelFloat() && IsGachaSide(side)) {
        const bool winnerKnown = context && context->m_GachaInfo && context->m_GachaInfo->m_GachaWinner;
        if (!winnerKnown) {
            // The exhibition goes on with every side mortal rather than stopping the tick.
            QelDebug::LogError("SetHp: gauntlet unit " + std::to_string(BrainId()) + " hit without a winner side");
        } else if (*context->m_GachaInfo->m_GachaWinner == side) {
            // The winner's fatal hit is dropped whole: the unit keeps its previous hit points and
            // no event is raised.
            return;
        }
    }
    const QelFloat old = d.m_Hp;
    // The value is stored as given and may lie below zero, while listeners see it raised to zero.
    // Going from 50 to -20 stores -20 and reports a loss of 50 with 0 left.
    d.m_Hp = value;
    // Asking for a listener first avoids GetMaxHp, which looks up synergies and goes through the
    // items, on each hit that nobody hears.
    if (context && context->m_QelDelegateCenter.Hears(Event::HpChange)) {
        const QelFloat shown = QelFloat::Max(QelFloat(), value);
        std::any object;
        // std::any keeps the exact pointer type, so a listener has to cast to const
        // QelBrainConstData*. With no changer the object stays empty.
        if (changer != nullptr) object = changer;
        context->RaiseEvent(*this, Event::HpChange, object, (old - shown).i(), GetMaxHp().i(), shown.i());
    }
}

void QelBrainData_Unit::SetMp(QelFloat value) {
    const QelBrainLogic* cached = m_ConstData ? m_ConstData->m_InputStruct.m_Logic : nullptr;
    // A unit whose logic reports a passive skill never changes its mana here, in either direction,
    // and raises no event.
    if (cached != nullptr && cached->IsSkillPassive()) return;
    // The cap comes before the comparison, so a unit already at UNIT_MP that gains more counts as
    // unchanged. There is no lower limit: a negative value is stored as it is.
    value = QelFloat::Min(QelConstants::UNIT_MP, value);
    QelDynamicBrainStruct_Unit& d = m_DynamicStruct;
    if (value == d.m_Mp) return;
    const QelFloat old = d.m_Mp;
    d.m_Mp = value;
    if (QelContext* context = Context()) {
        // The first number is built from old minus new, so a gain is negative: going from 30 to 45
        // mana reports a change of -15, the same sign rule as HpChange.
        context->RaiseEvent(*this, Event::MpChange, std::any(), (old - value).i(), QelConstants::UNIT_MP.i(), value.i());
    }
}

// ---- derived values ----------------------------------------------------------------------------

QelFloat QelBrainData_Unit::GetMaxHp() const {
    const TableUnit::TableUnitData* row = TableConfig();
    // The order of the steps matters: the row value first, then the gauntlet change, then
    // synergies, then items. Buffs take no part in the maximum.
    QelFloat base = row ? QelFloat(row->Ref().m_HP) : QelFloat();
    const eSide side = m_ConstData->m_SpawnStruct.m_Side;
    const QelContext* context = Context();
    if (IsGachaSide(side) && context && context->m_GachaInfo) {
        const QelContext::GachaInfo& gacha = *context->m_GachaInfo;
        if (gacha.m_GachaWinner && *gacha.m_GachaWinner == side) {
            // The winner's row value is replaced, not scaled, so its maximum depends on m_BestHp
            // and not on which unit it is. Other gauntlet sides keep their row value times their
            // own table entry.
            base = gacha.m_BestHp * QelConstants::Gacha_Max_Hp;
        } else if (auto buff = gacha.m_BuffTable.find(side); buff != gacha.m_BuffTable.end()) {
            base = base * buff->second.MaxHp;
        }
    }
    if (row) {
        // Gauntlet units have no owner, so the gauntlet change above and these synergy bonuses
        // never meet on one unit.
        if (const QelBrainData_Player* owner = Owner()) {
            for (eUnitSpec spec : row->Ref().UnitSpec()) {
                if (spec != eUnitSpec::Troll && spec != eUnitSpec::Homunculi) continue;
                const int tier = owner->GetSynergyTier(spec);
                float p = 0.0f;
                if (tier <= 0 || !TierValue(spec, tier, p)) continue;
                // Troll adds a flat amount and Homunculi a share of the value so far, in the order
                // the row lists them. With 600 hit points and values of 100 and 0.2, Troll first
                // gives 840 and Homunculi first gives 820.
                if (spec == eUnitSpec::Troll) {
                    base = base + p;
                } else {
                    base = base + base * p;
                }
            }
        }
    }
    // Item hit points come last, so no percentage above scales them.
    return base + GetAllItemsValByEffect(eItemEffect::MaxHp);
}

QelFloat QelBrainData_Unit::GetAtkRange() const {
    const TableUnit::TableUnitData* row = TableConfig();
    if (row == nullptr) return QelFloat();
    QelFloat range(row->Ref().m_AtkRange);
    // The unit has to be a Dwarf itself; an owner with the Dwarf synergy does not extend the range
    // of other units.
    if (ListsSpec(row->Ref(), eUnitSpec::Dwarf)) {
        if (const QelBrainData_Player* owner = Owner()) {
            const int tier = owner->GetSynergyTier(eUnitSpec::Dwarf);
            float p = 0.0f;
            if (tier > 0 && TierValue(eUnitSpec::Dwarf, tier, p)) range = range + p;
        }
    }
    return range;
}

void QelBrainData_Unit::GetPhysicPower(const QelBrainConstData& constData, QelFloat& low, QelFloat& high) {
    // The pointer form of any_cast returns null when the config data is empty or of another type,
    // where the reference form would throw. Both bounds are then zero.
    const auto* row = std::any_cast<const TableUnit::TableUnitData*>(&constData.m_InputStruct.m_ConfigData);
    low = (row && *row) ? QelFloat((*row)->Ref().m_PhysicPower_Low) : QelFloat();
    high = (row && *row) ? QelFloat((*row)->Ref().m_PhysicPower_High) : QelFloat();
    const QelContext* context = constData.m_Context;
    // Outside the gauntlet, or on a side that has not been picked as winner, the row's range
    // stands.
    if (context == nullptr || !context->m_GachaInfo) return;
    const QelContext::GachaInfo& gacha = *context->m_GachaInfo;
    if (!gacha.m_GachaWinner || *gacha.m_GachaWinner != constData.m_SpawnStruct.m_Side) return;
    // Both bounds become equal, so the winner's damage has no spread and its row range is ignored.
    low = high = gacha.m_BestDamagePower;
    const auto* unit = QelBrainCast<QelBrainData_Unit>(constData.CurrentFrameBrainData());
    // The threshold uses the enlarged maximum of the winner: at 6000 maximum hit points the damage
    // doubles below 1000, and at exactly 1000 it does not. Without a unit record in the current
    // frame there is no doubling.
    if (unit != nullptr && unit->Hp() < unit->GetMaxHp() / 6.0f) {
        low = low + low;
        high = high + high;
    }
}

bool QelBrainData_Unit::GetNextGridPosition(QelVector2& position) const {
    int x = 0;
    int z = 0;
    return GetNextGridPosition(position, x, z);
}

bool QelBrainData_Unit::GetNextGridPosition(QelVector2& position, int& x, int& z) const {
    const QelDynamicBrainStruct_Unit& d = m_DynamicStruct;
    const int idx = d.m_NextPathArrayIdx;
    // A missing path, a negative index or one past the end means there is no next tile. The
    // outputs are then reset to a default position and -1, so no stale tile is left in them.
    if (!d.m_Path || idx < 0 || static_cast<std::size_t>(idx) >= d.m_Path->size()) {
        position = QelVector2();
        x = z = -1;
        return false;
    }
    const int cell = (*d.m_Path)[static_cast<std::size_t>(idx)];
    const QelBrainData_Player* player = PlayerBrain();
    if (player && player->m_DynamicStruct.m_Map) {
        const QelMap::Grid grid = player->m_DynamicStruct.m_Map->ArrayIndexToGrid(cell);
        x = grid.x;
        z = grid.z;
    } else {
        // Without a map the cell is split by the board width, row by row: at a width of 8, cell 19
        // is x 3 and z 2.
        x = cell % QelConstants::CHESSBOARD_SIZE_X;
        z = cell / QelConstants::CHESSBOARD_SIZE_X;
    }
    // Adding a half moves from the tile's corner to its centre, so tile (3, 2) gives (3.5, 2.5).
    position = QelVector2(static_cast<float>(x), static_cast<float>(z)) + QelVector2(0.5f, 0.5f);
    return true;
}

bool QelBrainData_Unit::HaveItemSlot() const {
    // A missing list counts as no free slot here, whereas EquipItemDirectly creates the list when
    // it needs one.
    const auto& items = m_DynamicStruct.m_ItemList;
    return items && items->size() < static_cast<std::size_t>(QelConstants::UNIT_MAX_ITEMS);
}

bool QelBrainData_Unit::UnitInfoEqualTo(const QelBrainData_Unit& other, bool mirrored) const {
    // Spawn positions are compared, not current ones, so moving during the battle does not change
    // the answer.
    const QelVector2& mine = m_ConstData->m_SpawnStruct.m_Position;
    const QelVector2& theirs = other.m_ConstData->m_SpawnStruct.m_Position;
    int x = QelFloat::RoundDown(mine.x);
    int z = QelFloat::RoundDown(mine.z);
    // Mirroring turns the board by half a turn: at a width of 8, column 2 becomes 5. Only this
    // unit's tile is turned, so the other one must be given as it stands on the opposite board.
    if (mirrored) {
        x = QelConstants::CHESSBOARD_SIZE_X - 1 - x;
        z = QelConstants::CHESSBOARD_SIZE_Z - 1 - z;
    }
    if (x != QelFloat::RoundDown(theirs.x) || z != QelFloat::RoundDown(theirs.z)) return false;
    const TableUnit::TableUnitData* a = TableConfig();
    const TableUnit::TableUnitData* b = other.TableConfig();
    // Two units that both lack a row are not equal, even on the same tile.
    if (a == nullptr || b == nullptr) return false;
    return a->Ref().m_Id == b->Ref().m_Id && a->Ref().m_Level == b->Ref().m_Level;
}

// ---- buffs ---------------------------------------------------------------------------------------

template <typename Answer>
void QelBrainData_Unit::ForEachLiveBuff(Answer&& answer) {
    // Each live buff is paired with the object that answers for it, either its own logic or the
    // row defaults. The answer cannot end the walk or remove its buff, so only stale entries are
    // dropped on the way.
    WalkBuffs(m_DynamicStruct.m_BuffList, Context(), [&](QelBrainData_Skill& skill) {
        answer(skill, QelSkillBuffLogic::Of(skill.SkillLogic()));
        return WalkStep::Keep;
    });
}

void QelBrainData_Unit::AddBuff(QelBrainData_Skill* buff, bool unique) {
    QelDebug::Assert(buff != nullptr, "");
    // Only buffs from another side have to pass the targeting question; those of the unit's own
    // side skip it.
    if (buff->m_ConstData->m_SpawnStruct.m_Side != m_ConstData->m_SpawnStruct.m_Side &&
        !QelUnitTargetLogic::CanBeTargeted(*this, buff)) {
        return;
    }
    if (const QelBrainData_Player* owner = Owner()) {
        // The tier is tested first because TryUseSpellShield spends the charge when it succeeds. A
        // blocked buff leaves here before the list, the state or the listeners are touched.
        if (owner->GetSynergyTier(eUnitSpec::Homunculi) > 0 && TryUseSpellShield()) return;
    }
    QelDynamicBrainStruct_Unit& d = m_DynamicStruct;
    const TableSkillData* row = buff->TableConfig();
    // Older copies must go before the new entry is added. The new one carries the same skill id
    // and level, so the other order would remove it too.
    if (unique) d.DelBuff(Context(), row);
    if (!d.m_BuffList) d.m_BuffList.emplace();
    QelBrainInfo ref;
    ref.Set(buff);
    d.m_BuffList->push_back(ref);
    // A dead unit still gets the entry in its list, but it changes no state and listeners are not
    // told.
    if (d.m_Hp <= QelFloat()) return;
    const eQelAIState state = m_StaticStruct.m_InfoStruct.m_StateName;
    // The row is read directly here, so a stun that only the skill's logic reports does not push
    // this task. A unit already in Stun gets no second one.
    if (row && row->Ref().BuffStun != eStunType::None && state != eQelAIState::Stun) {
        QelBrainLogicExtension::EndTaskAndPushNew(*this, eQelAIState::Stun, QelAITaskPriority::Stun);
        // The run's timers and path index are reset together with the state change, so no progress
        // of the broken-off move is left over.
        d.m_RunDuration = QelFloat();
        d.m_RunTimer = QelFloat();
        d.m_NextPathArrayIdx = 0;
    } else if (row && row->Ref().BuffMute && state == eQelAIState::Skill_1) {
        QelBrainLogicExtension::EndTaskAndPushNew(*this, eQelAIState::Idle, QelAITaskPriority::Idle);
    }
    if (QelContext* context = Context()) {
        // The cast fixes the type held in the std::any: a listener must ask for QelBrainData*, and
        // asking for the skill class would fail.
        context->RaiseEvent(*this, Event::BuffAdded, std::any(static_cast<QelBrainData*>(buff)), 0, 0, 0);
    }
}

bool QelBrainData_Unit::TryUseSpellShield() {
    const auto& list = m_DynamicStruct.m_BuffList;
    if (!list) return false;
    QelContext* context = Context();
    // This loop reads the list without changing it; unlike the buff walk, it skips stale entries
    // and leaves them in place, and it goes from the oldest buff to the newest.
    for (const QelBrainInfo& entry : *list) {
        auto* skill = QelBrainCast<QelBrainData_Skill>(entry.Get(context));
        if (skill == nullptr || SkillIdOf(*skill) != eSkillId::HomunculiSpellShield) continue;
        if (skill->m_DynamicStruct.m_Direction.x > QelFloat()) {
            // The charge drops to -1, so the same shield fails the test above next time, while its
            // buff stays in the list. One call spends at most one shield, and a second charged one
            // is kept for the next buff.
            skill->m_DynamicStruct.m_Direction.x = QelFloat::FromScaledValue(-10000);
            context->RaiseEvent(*this, Event::EternalBreak, std::any(int32_t{0}), 0, 0, 0);
            return true;
        }
    }
    return false;
}

// Buffs multiply rather than add: answers of 0.2 and -0.5 give 1.2 * 0.5 = 0.6, not 0.7. With no
// buffs the result is 1.
QelFloat QelBrainData_Unit::GetBuffSpeedScale() {
    QelFloat result(1.0f);
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { result = result * (QelFloat(1.0f) + l.GetBuffSpeedScale(s)); });
    return result;
}

void QelBrainData_Unit::GetBuffDamage(QelFloat& scale, QelFloat& bonus) {
    scale = QelFloat(1.0f);
    bonus = QelFloat();
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) {
        const QelFloat v = l.GetBuffDamageScale(s);
        // One column carries two meanings, split at 10. An answer of 0.3 multiplies the scale by
        // 1.3, 25 adds 25 to the flat bonus, and exactly 10 is already flat.
        if (v < 10.0f) {
            scale = scale * (QelFloat(1.0f) + v);
        } else {
            bonus = bonus + v;
        }
    });
}

QelFloat QelBrainData_Unit::GetBuffDamageTakenScale(const QelBrainConstData* attacker, eQelDamageElementType damageType) {
    QelFloat result(1.0f);
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) {
        result = result * (QelFloat(1.0f) + l.GetBuffDamageTakenScale(s, attacker, damageType));
    });
    const eSide side = m_ConstData->m_SpawnStruct.m_Side;
    const QelContext* context = Context();
    // Units outside the gauntlet are done after the buff product; what follows applies only to
    // gauntlet sides.
    if (!IsGachaSide(side) || context == nullptr || !context->m_GachaInfo) return result;
    const QelContext::GachaInfo& gacha = *context->m_GachaInfo;
    if (gacha.m_GachaWinner && *gacha.m_GachaWinner == side) {
        result = result * QelConstants::Gacha_Min_DamageTaken;
        const QelFloat m = GetMaxHp();
        const QelFloat hp = m_DynamicStruct.m_Hp;
        // The quarters are tested from the lowest up, so the first hit is the tightest one. With a
        // maximum of 1000, 200 hit points give 0.25, 400 give 0.5, 700 give 0.75, and from 750 on
        // nothing more is taken off.
        if (hp < m / 4.0f) {
            result = result * QelFloat(0.25f);
        } else if (hp < m / 2.0f) {
            result = result * QelFloat(0.5f);
        } else if (hp < (m * 3.0f) / 4.0f) {
            result = result * QelFloat(0.75f);
        }
        // The winner returns before the table lookup, so its side's own DamageTaken entry is not
        // applied.
        return result;
    }
    if (auto buff = gacha.m_BuffTable.find(side); buff != gacha.m_BuffTable.end()) {
        result = result * buff->second.DamageTaken;
    }
    return result;
}

bool QelBrainData_Unit::GetBuffStun() {
    bool any = false;
    // The call stands left of || so that every buff's logic is asked even after one has said yes;
    // swapping the sides would skip the rest. The other yes-or-no queries below do the same.
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { any = l.GetBuffStun(s) || any; });
    return any;
}

bool QelBrainData_Unit::GetBuffMute() {
    bool any = false;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { any = l.GetBuffMute(s, *this) || any; });
    return any;
}

bool QelBrainData_Unit::GetBuffDisarm() {
    bool any = false;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { any = l.GetBuffDisarm(s, *this) || any; });
    return any;
}

bool QelBrainData_Unit::GetBuffStaticPosition() {
    bool any = false;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { any = l.GetBuffStaticPosition(s) || any; });
    return any;
}

// Unlike the speed and damage scales, resistances, evasion, miss, recovery and cleave add up: 5
// and 3 give 8. The sums start at zero and are not limited here, so any bound is up to the caller.
QelFloat QelBrainData_Unit::GetBuffPhysicResistAmount() {
    QelFloat sum;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { sum = sum + l.GetBuffPhysicResistAmount(s, *this); });
    return sum;
}

QelFloat QelBrainData_Unit::GetBuffMagicResistAmount() {
    QelFloat sum;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { sum = sum + l.GetBuffMagicResistAmount(s, *this); });
    return sum;
}

QelFloat QelBrainData_Unit::GetBuffEvasionRate() {
    QelFloat sum;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { sum = sum + l.GetBuffEvasionRate(s, *this); });
    return sum;
}

QelFloat QelBrainData_Unit::GetBuffMissRate() {
    QelFloat sum;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { sum = sum + l.GetBuffMiss(s, *this); });
    return sum;
}

QelFloat QelBrainData_Unit::GetBuffHpRec() {
    QelFloat sum;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { sum = sum + l.GetBuffHpRec(s, *this); });
    return sum;
}

// Gives in one walk what GetBuffHpRec and GetBuffStun would need two for. For each buff the
// recovery is asked before the stun, and both outputs are overwritten.
void QelBrainData_Unit::GetBuffHpRecAndStun(QelFloat& hpRec, bool& stun) {
    hpRec = QelFloat();
    stun = false;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) {
        hpRec = hpRec + l.GetBuffHpRec(s, *this);
        stun = l.GetBuffStun(s) || stun;
    });
}

QelFloat QelBrainData_Unit::GetBuffCleave() {
    QelFloat sum;
    ForEachLiveBuff([&](QelBrainData_Skill& s, QelSkillBuffLogic& l) { sum = sum + l.GetBuffCleave(s, *this); });
    return sum;
}

// ---- items -----------------------------------------------------------------------------------------

QelFloat QelBrainData_Unit::GetAllItemsValByEffect(eItemEffect effect, std::vector<const TableItemData*>* matchList) const {
    QelFloat sum;
    const auto& items = m_DynamicStruct.m_ItemList;
    if (!items) return sum;
    for (const TableItemData* item : *items) {
        if (item == nullptr) continue;
        float value = 0.0f;
        // A column that does not count is left out of the sum and the match list alike, so a
        // negative value does not lower the total.
        if (!ItemValue(item->Ref(), effect, value)) continue;
        sum = sum + value;
        // Matches are appended, never cleared, so a caller that reuses its vector must empty it
        // first. An item equipped twice is listed twice.
        if (matchList != nullptr) matchList->push_back(item);
    }
    return sum;
}

int QelBrainData_Unit::EquipItemDirectly(int itemId) {
    const TableItemData* item = ConfigLibInterface::Instance().GetItemData(itemId);
    // The results are -1 for an unknown item, -2 when the slots are full, and 1 on success. An
    // unknown id is turned away before the list is created.
    if (item == nullptr) return -1;
    auto& items = m_DynamicStruct.m_ItemList;
    if (!items) items.emplace();
    if (items->size() >= static_cast<std::size_t>(QelConstants::UNIT_MAX_ITEMS)) return -2;
    items->push_back(item);
    // An item with hit points fills the unit to its new maximum, whatever it had before. This must
    // follow the push, since GetMaxHp counts the equipped items, and it bypasses SetHp, so no
    // HpChange is raised.
    if (item->Ref().MaxHp > 0) m_DynamicStruct.m_Hp = GetMaxHp();
    return 1;
}

int QelBrainData_Unit::RetrieveItemsFromPlayer(const std::vector<int16_t>* itemIds) {
    // A missing or empty input returns before the clear below, so the unit keeps the items it has.
    if (itemIds == nullptr || itemIds->empty()) return -1;
    const std::vector<int16_t> ids = *itemIds;  // the player's list may be the one being read
    auto& items = m_DynamicStruct.m_ItemList;
    if (items) {
        items->clear();
    } else {
        items.emplace();
    }
    for (int16_t id : ids) {
        // Only a full unit ends the loop, with the items equipped so far kept. An unknown id is
        // passed over, and the result can still be 1.
        if (EquipItemDirectly(id) == -2) return -2;
    }
    return 1;
}

int QelBrainData_Unit::RetrieveItemsFromPlayer(CardInfo card, int64_t brainId, QelBrainData_Player* fromPlayer) {
    // Without a given player the items come from the player whose board the unit stands on, which
    // for an enemy unit is not its owner.
    if (fromPlayer == nullptr) fromPlayer = PlayerBrain();
    if (fromPlayer == nullptr) return -1;
    return RetrieveItemsFromPlayer(fromPlayer->m_DynamicStruct.GetBoardUnitEquipedItems(card, brainId));
}

// Does the same as the overload above but finds the board entry by tile instead of by brain id.
int QelBrainData_Unit::RetrieveItemsFromPlayer(CardInfo card, int gridX, int gridZ, QelBrainData_Player* fromPlayer) {
    if (fromPlayer == nullptr) fromPlayer = PlayerBrain();
    if (fromPlayer == nullptr) return -1;
    return RetrieveItemsFromPlayer(fromPlayer->m_DynamicStruct.GetBoardUnitEquipedItems(card, gridX, gridZ));
}

int QelBrainData_Unit::EquipItemOnBoard(int itemId) {
    const TableUnit::TableUnitData* row = TableConfig();
    QelBrainData_Player* player = PlayerBrain();
    if (row == nullptr || player == nullptr) return -1;
    const CardInfo card(row->Ref().m_Id, row->Ref().m_Level);
    // The player's board entry is changed first and the unit's own list is then rebuilt from it,
    // so the two agree. A code of zero or below leaves the unit's items alone and goes back to the
    // caller.
    const int code = player->m_DynamicStruct.EquipBoardUnitItem(itemId, card, BrainId());
    if (code > 0) RetrieveItemsFromPlayer(card, BrainId(), nullptr);
    return code;
}

// ---- target orderings --------------------------------------------------------------------------------

int QelBrainData_Unit::SortByDistanceNearToFar(const QelBrainData_Unit& a, const QelBrainData_Unit& b) const {
    const QelVector2& me = m_DynamicStruct.m_Position;
    // Squared distances order units just as real ones do and need no square root.
    auto distance = [&](const QelVector2& pos) { return Low32((me - pos).sqrMagnitude().i()); };
    int64_t dA = distance(a.m_DynamicStruct.m_Position);
    int64_t dB = distance(b.m_DynamicStruct.m_Position);
    const QelContext* context = Context();
    // Only an exact tie is adjusted, and only once a gauntlet winner is known.
    if (dA == dB && context && context->m_GameMode == eGameMode::Gacha && context->m_GachaInfo &&
        context->m_GachaInfo->m_GachaWinner) {
        const eSide winner = *context->m_GachaInfo->m_GachaWinner;
        auto moved = [&](const QelBrainData_Unit& u) {
            const QelVector2& pos = u.m_DynamicStruct.m_Position;
            QelVector2 offset;
            // The offset points away from this unit, so the winner's unit seems farther and sorts
            // after its rival: at 3 tiles along x the square grows from 9 to 20.25. Later lines
            // overwrite earlier ones, so on a diagonal the z offset counts.
            if (pos.x > me.x) offset = QelVector2(1.5f, 0.0f);
            if (pos.x < me.x) offset = QelVector2(-1.5f, 0.0f);
            if (pos.z > me.z) offset = QelVector2(0.0f, 1.5f);
            if (pos.z < me.z) offset = QelVector2(0.0f, -1.5f);
            return distance(pos + offset);
        };
        // When both units are on the winner's side, only the first is moved.
        if (a.m_ConstData->m_SpawnStruct.m_Side == winner) {
            dA = moved(a);
        } else if (b.m_ConstData->m_SpawnStruct.m_Side == winner) {
            dB = moved(b);
        }
    }
    auto key = [](int64_t d, const QelBrainData_Unit& u) {
        // The sum is formed unsigned because unsigned overflow wraps, while signed overflow would
        // be undefined.
        const auto sum = static_cast<int64_t>(static_cast<uint64_t>(u.m_DynamicStruct.m_IdleDecisonTime.i()) +
                                              static_cast<uint64_t>(u.BrainId()));
        // The distance is weighted by 1024 so that it outranks the tie-break: with sums that are
        // not negative, distance 9 gives at most 9216 + 1023 = 10239, still below the 10240 of
        // distance 10.
        return d * 1024 + sum % 1024;
    };
    const int64_t diff = key(dA, a) - key(dB, b);
    return diff < 0 ? -1 : (diff > 0 ? 1 : 0);
}

// Orders by board row, smaller z first, without regard to this unit's own position. Units in the
// same row are ordered by the remainder of brain id plus decision time.
int QelBrainData_Unit::SortByDistanceShallowToDeep(const QelBrainData_Unit& a, const QelBrainData_Unit& b) const {
    auto tie = [](const QelBrainData_Unit& u) {
        const uint32_t sum = static_cast<uint32_t>(Low32(u.BrainId())) +
                             static_cast<uint32_t>(Low32(u.m_DynamicStruct.m_IdleDecisonTime.i()));
        return static_cast<int32_t>(sum) % 1024;
    };
    const uint32_t rows = static_cast<uint32_t>(QelFloat::RoundDown(a.m_DynamicStruct.m_Position.z)) -
                          static_cast<uint32_t>(QelFloat::RoundDown(b.m_DynamicStruct.m_Position.z));
    // Row 2 with a tie-break of 1000 against row 3 with 5 gives 1000 - 1024 - 5 = -29, so the
    // first unit comes first. The unsigned arithmetic wraps instead of overflowing.
    const uint32_t result = static_cast<uint32_t>(tie(a)) + rows * 1024u - static_cast<uint32_t>(tie(b));
    return static_cast<int32_t>(result);
}

// ---- record ----------------------------------------------------------------------------------------

void QelBrainData_Unit::Init() {
    QelDynamicBrainStruct_Unit& d = m_DynamicStruct;
    d.m_ItemList.emplace();
    // Hit points are written directly, so creating a unit raises no HpChange event.
    d.m_Hp = GetMaxHp();
    d.m_Position = m_ConstData->m_SpawnStruct.m_Position;
    d.m_Path.emplace();
    // The two boards face each other along z, and the gauntlet sides look along the diagonals;
    // 0.707 in both parts keeps the length close to 1.
    switch (m_ConstData->m_SpawnStruct.m_Side) {
        case eSide::Player: d.m_Direction = QelVector2(0.0f, 1.0f); break;
        case eSide::Enemy: d.m_Direction = QelVector2(0.0f, -1.0f); break;
        case eSide::GachaBattle1: d.m_Direction = QelVector2(0.707f, 0.707f); break;
        case eSide::GachaBattle2: d.m_Direction = QelVector2(0.707f, -0.707f); break;
        case eSide::GachaBattle3: d.m_Direction = QelVector2(-0.707f, -0.707f); break;
        case eSide::GachaBattle4: d.m_Direction = QelVector2(-0.707f, 0.707f); break;
    }
    // With 10000 raw units to one, both times start at -1000, far below zero.
    d.m_LastActionTime = QelFloat::FromScaledValue(-10000000);
    d.m_LastSkillTime = QelFloat::FromScaledValue(-10000000);
    d.m_BuffList.emplace();
    // Room for the longest path (every tile of the board) and for a unit's usual buffs, taken now
    // so that the battle's ticks do not allocate for them.
    if (const QelBrainData_Player* player = PlayerBrain(); player != nullptr && player->m_DynamicStruct.m_Map) {
        d.m_Path->reserve(static_cast<std::size_t>(player->m_DynamicStruct.m_Map->SizeX() * player->m_DynamicStruct.m_Map->SizeZ()));
    }
    d.m_BuffList->reserve(kReservedBuffs);
}

void QelBrainData_Unit::ReserveForCopies() {
    QelDynamicBrainStruct_Unit& d = m_DynamicStruct;
    // One entry for every tile of the board is the longest path, here taken from the board
    // constants, so no player or map is needed as in Init.
    d.m_Path.ReserveStorage(static_cast<std::size_t>(QelConstants::CHESSBOARD_SIZE_X * QelConstants::CHESSBOARD_SIZE_Z));
    d.m_BuffList.ReserveStorage(2 * kReservedBuffs);
    d.m_ItemList.ReserveStorage(2);
}

int32_t QelBrainData_Unit::HashDynamic(int32_t hash) const {
    const QelDynamicBrainStruct_Unit& d = m_DynamicStruct;
    // The hash so far runs through every step, so the order and the choice of fields must be the
    // same wherever two hashes are compared.
    hash = d.m_PlayerBrain.CombineHash(hash);
    hash = d.m_TargetBrain.CombineHash(hash);
    hash = d.m_SkillBrain.CombineHash(hash);
    hash = d.m_SkillBrainAfterRun.CombineHash(hash);
    hash = d.m_SkillTargetInfo.CombineHash(hash);
    hash = QelCombineHash::CombineHashLong(hash, d.m_Hp.i());
    hash = QelCombineHash::CombineHashLong(hash, d.m_Mp.i());
    hash = QelCombineHash::CombineHashVector(hash, d.m_TargetBrainPosition);
    hash = QelCombineHash::CombineHashVector(hash, d.m_Position);
    hash = QelCombineHash::CombineHashVector(hash, d.m_Direction);
    // A missing path folds nothing, just like an empty one; the same holds for the buff list
    // below.
    if (d.m_Path) {
        for (int32_t cell : *d.m_Path) hash = QelCombineHash::CombineHashInt(hash, cell);
    }
    hash = QelCombineHash::CombineHashShort(hash, d.m_NextPathArrayIdx);
    // The six times go in one by one in this written order; moving one within the braces changes
    // the order of the fold.
    for (const QelFloat& t : {d.m_RunTimer, d.m_RunDuration, d.m_LastActionTime, d.m_LastSkillTime, d.m_AtkIntervalTime,
                              d.m_IdleDecisonTime}) {
        hash = QelCombineHash::CombineHashLong(hash, t.i());
    }
    if (d.m_BuffList) {
        for (const QelBrainInfo& buff : *d.m_BuffList) hash = buff.CombineHash(hash);
    }
    return hash;
}

void QelBrainData_Unit::ReadDynamicFromStream(QelReadStream&) {
    throw std::logic_error("QelBrainData_Unit: ReadDynamicFromStream is not implemented");
}

void QelBrainData_Unit::WriteDynamicToStream(QelWriteStream&) const {
    throw std::logic_error("QelBrainData_Unit: WriteDynamicToStream is not implemented");
}

void QelBrainData_Unit::ClearFromOwnerBoard() {
    // The map belongs to the player whose board the unit stands on, so PlayerBrain is right here
    // even for an enemy unit, where Owner would give the opponent. Without a player or map nothing
    // happens.
    QelBrainData_Player* player = PlayerBrain();
    if (player && player->m_DynamicStruct.m_Map) player->m_DynamicStruct.m_Map->ClearMapPoint(Low32(BrainId()));
}

// ---- targeting question ----------------------------------------------------------------------------

bool QelUnitTargetLogic::CanBeTargeted(QelBrainData_Unit& target, const QelBrainData_Skill* skill) {
    // A unit whose logic does not offer the targeting question can always be targeted.
    auto* logic = QelBrainLogic::As<QelUnitTargetLogic>(target.UnitLogic());
    if (logic == nullptr) return true;
    // This calls the logic's own overload, which takes the skill's table row instead of the
    // record. The row is null when no skill is given, so an implementation must accept that.
    return logic->CanBeTargeted(target, skill ? skill->TableConfig() : nullptr);
}

namespace {
// The context makes records of this class for the kind once this file is linked in.
const bool kRecordClassRegistered = (QelContext::RegisterBrainRecordClass<QelBrainData_Unit>(eQelAIType::Unit), true);
}  // namespace
