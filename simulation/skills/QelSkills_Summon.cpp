// The summoned ward with its own unit row and logic, and the remote mine.
#include "simulation/skills/QelSkills_Summon.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "config/TableUnit.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

// Places a ward or a mine on a free map tile, both found by scanning the whole grid for the lowest
// score. The ward's skill brain creates a unit from its caster's spawn data, swaps in its own row
// and logic before the first update, and then lives as long as that unit. The mine picks its tile
// while the cast is decided, waits out its delay and damages the opponents in range once. Ward
// rows are shared by the whole process behind a lock, while the mine's tie draws come from the
// player's own random sequence.
QelBrainData_Skill& AsSkill(QelBrainData& brain) { return static_cast<QelBrainData_Skill&>(brain); }
eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }

// Tile (3, 0) has its centre at (3.5, 0.5), so a centre on the map never has a negative
// coordinate.
QelVector2 TileCentre(int x, int z) {
    return QelVector2(QelFloat(static_cast<float>(x)) + 0.5f, QelFloat(static_cast<float>(z)) + 0.5f);
}

// The wards' unit rows: a row is a read-only copy of its caster's row with the ward's HP, attack
// and interval. A const data refers to its row by a plain pointer, so the rows live for the whole
// process; equal wards share one row, which keeps their number bounded by the data.
const TableUnit::TableUnitData* WardRow(const TableUnit::TableUnitData& caster, float hp, float attack,
                                        float interval) {
    using Key = std::tuple<const TableUnit::TableUnitData*, int16_t, int16_t, int64_t, int64_t, int64_t>;
    // The map is shared by every caller in the process, so lookup and insertion happen under one
    // lock. The returned row is read after the lock is released, which works because a row is not
    // changed or removed once it is stored.
    static std::mutex lock;
    static std::map<Key, std::unique_ptr<TableUnit::TableUnitData>> rows;
    const TableUnit::TableUnitStruct& from = caster.Ref();
    // The numbers enter the key as the raw integers of QelFloat, so values that are equal in the
    // simulation's own number type share a row. Id and level stand beside the address so that a
    // different row at the same address does not match.
    const Key key{&caster, from.m_Id, from.m_Level, QelFloat(hp).i(), QelFloat(attack).i(), QelFloat(interval).i()};
    std::lock_guard<std::mutex> guard(lock);
    // A new key yields an empty pointer, which is the sign to build the row. The row itself sits
    // on the heap, so its address stays valid while the map grows.
    std::unique_ptr<TableUnit::TableUnitData>& row = rows[key];
    if (!row) {
        TableUnit::TableUnitStruct copy = from;
        copy.m_HP = hp;
        copy.m_PhysicPower_Low = attack;
        copy.m_PhysicPower_High = attack;
        copy.m_AtkInterval = interval;
        row = std::make_unique<TableUnit::TableUnitData>(copy);
    }
    return row.get();
}

}  // namespace

// ---- ward ---------------------------------------------------------------------------------

bool QelStateLogic_SkillIdle_PlagueWard::FindEmptyGrid(const QelMap& map, const QelBrainData_Unit& caster,
                                                       const QelBrainData_Unit* target, QelVector2& position) {
    QelFloat best(50000.0f);
    // The negative position stands for "nothing found" and is what the return value tests.
    position = QelVector2(-1.0f, -1.0f);
    const QelVector2& s = caster.m_DynamicStruct.m_Position;
    for (int x = 0; x < map.SizeX(); ++x) {
        for (int z = 0; z < map.SizeZ(); ++z) {
            if (map.GetMapPoint(x, z) != 0) continue;
            const QelVector2 c = TileCentre(x, z);
            QelFloat score = (c - s).sqrMagnitude();
            // This ranks tiles by squared distance to the midpoint between caster and target,
            // leaving out a term that is the same for every tile. With the caster at (0.5, 0.5)
            // and the target at (4.5, 0.5), the tile centre (2.5, 0.5) scores 4 - 8 = -4 and (1.5,
            // 0.5) scores 1 - 4 = -3, so the middle one wins.
            if (target != nullptr) score = score - QelVector2::Dot(target->m_DynamicStruct.m_Position - s, c - s);
            // The strict comparison keeps the first of equal tiles, the one with the lower x and
            // then the lower z.
            if (best > score) {
                best = score;
                position = c;
            }
        }
    }
    return position.x >= QelFloat();
}

void QelStateLogic_SkillIdle_PlagueWard::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    QelContext* context = skill.Context();
    // A filled list means the ward has been summoned: from here on the skill only waits for that
    // unit to disappear and then ends with it.
    if (d.m_TargetBrainList && !d.m_TargetBrainList->empty()) {
        if (d.m_TargetBrainList->front().Get(context) == nullptr) QelSkill::End(skill);
        return;
    }
    const std::shared_ptr<QelBrainConstData>& casterConst = skill.CasterConst();
    QelBrainData* casterBrain = casterConst ? casterConst->CurrentFrameBrainData() : nullptr;
    if (casterBrain == nullptr) {
        QelSkill::End(skill);
        return;
    }
    auto* caster = QelBrainCast<QelBrainData_Unit>(casterBrain);
    QelDebug::Assert(caster != nullptr, "plague ward cast by a brain that is not a unit");
    QelBrainData_Player* player = skill.PlayerBrain();
    // Neither this return nor the one for a full map ends the skill, so the summon is tried again
    // on the next update.
    if (player == nullptr || !player->m_DynamicStruct.m_Map || context == nullptr) return;
    auto* target = QelBrainCast<QelBrainData_Unit>(caster->m_DynamicStruct.m_TargetBrain.Get(context));
    QelVector2 tile;
    if (!FindEmptyGrid(*player->m_DynamicStruct.m_Map, *caster, target, tile)) return;

    // The copy keeps the rest of the caster's spawn data, its side included; the ward needs its
    // own id, its parent and its tile.
    QelSpawnStruct spawn = caster->m_ConstData->m_SpawnStruct;
    spawn.m_BrainId = context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Unit);
    spawn.m_Parent = caster->m_ConstData;
    spawn.m_Position = tile;
    // Created without an update because the unit still carries its caster's set-up. Row and logic
    // must be replaced before the Update call below, or the ward's first update would run as a
    // copy of the caster.
    QelBrainData_Unit* ward = QelBrainLogic_Player::CreateUnitWithoutUpdate(*player, spawn);
    const TableSkillStruct& row = QelSkill::Row(skill);
    const float hp = row.GetParamFloat("HP");
    const float attack = row.GetParamFloat("AtkPhysicPower");
    const float interval = row.GetParamFloat("AtkInterval");
    const TableUnit::TableUnitData* casterRow = caster->TableConfig();
    QelDebug::Assert(casterRow != nullptr, "plague ward caster without unit row");
    ward->m_ConstData->m_InputStruct.m_ConfigData = WardRow(*casterRow, hp, attack, interval);
    ward->m_ConstData->m_InputStruct.m_Logic = &QelSingleton<QelBrainLogic_Unit_PlagueWardClone>::Instance();
    QelBrainLogic::Update(*ward);
    // This entry keeps the next update from summoning a second ward.
    d.AddTargetToList(ward);
    ward->AddBuff(&skill, false);
    context->RaiseEvent(skill, QelDelegateCenter::Event::SkillFxUpdate, std::any(static_cast<QelBrainData*>(ward)), 0, 0,
                        0);
}

bool QelBrainLogic_Unit_PlagueWardClone::CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) {
    // A null skill stands for targeting without a skill, which follows the ordinary unit rule.
    if (skill != nullptr) return false;
    return QelBrainLogic_Unit::CanBeTargeted(target, skill);
}

bool QelBrainLogic_Unit_PlagueWardClone::ShouldCastSkill(QelBrainData_Unit&) { return false; }

// ---- mine ---------------------------------------------------------------------------------

void QelBrainLogic_Skill_RemoteMines::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
    QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_RemoteMines>::ConstructFSM(machine);
}

bool QelBrainLogic_Skill_RemoteMines::ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) {
    // Cleared first, so a failed search leaves no old target behind.
    info.Clear();
    QelBrainData_Player* player = caster.PlayerBrain();
    const TableSkillData* row = caster.SkillData();
    if (player == nullptr || row == nullptr || !player->m_DynamicStruct.m_Map) return false;
    const QelFloat radius(row->Ref().Radius);
    const QelFloat r2 = radius * radius;
    QelFloat best(10000.0f);
    bool found = false;
    QelVector2 point;
    const QelMap& map = *player->m_DynamicStruct.m_Map;
    const QelVector2& s = caster.m_DynamicStruct.m_Position;
    for (int x = 0; x < map.SizeX(); ++x) {
        for (int z = 0; z < map.SizeZ(); ++z) {
            if (map.GetMapPoint(x, z) != 0) continue;
            const QelVector2 c = TileCentre(x, z);
            const QelFloat d2 = (c - s).sqrMagnitude();
            // A tile exactly at Radius still counts.
            if (d2 > r2) continue;
            if (best > d2) {
                best = d2;
                point = c;
                found = true;
            } else if (best == d2) {
                // Each tie with the best distance so far takes one draw, even if a nearer tile
                // turns up later, so the scan order is part of the random sequence. Later tiles
                // are favoured: of three equal ones the last wins about half the time, the other
                // two about a quarter each.
                if (player->m_DynamicStruct.m_QelAIRandom.Int(0, 10000) % 2 == 0) point = c;
            }
        }
    }
    if (found) info.SetTargetPosition(point);
    return found;
}

void QelStateLogic_SkillIdle_RemoteMines::UpdateState(QelBrainData& brain) {
    QelStateLogic_SkillIdle::UpdateState(brain);
    QelBrainData_Skill& skill = AsSkill(brain);
    const TableSkillStruct& row = QelSkill::Row(skill);
    if (QelSkill::StateTime(skill) < QelFloat(row.Duration)) return;
    if (QelBrainData_Player* player = skill.PlayerBrain()) {
        // The centre is the position the skill brain was spawned with, so it does not follow the
        // caster. Damage is rolled anew for each unit, and without a player the mine ends with no
        // blast.
        for (QelBrainData_Unit* unit : QelUtility::GetOpponentUnitsInRange(
                 skill.m_ConstData->m_SpawnStruct.m_Position, QelFloat(row.Radius), *player, SideOf(skill))) {
            QelSkill::DealDamage(skill, *unit, QelSkill::DamageRoll(skill));
        }
    }
    QelSkill::End(skill);
}
