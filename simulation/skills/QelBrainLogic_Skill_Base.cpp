// The target searches of the casts and the helpers of the skill states.
#include "simulation/skills/QelBrainLogic_Skill_Base.h"

#include <cstdint>

#include "simulation/kernel/QelAIRandom.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelMap.h"
#include "simulation/kernel/QelUtility_Geometry.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

// Decides whether and where a unit casts its skill, and gives the skill states shared helpers for
// rows, casters, damage and ending. The cast questions clear the SkillTargetInfo, run the matching
// search and store a unit or a point in it. The searches filter the lists they get from QelUtility
// in place, then choose among the candidates. Random choices and damage rolls draw from the
// player's single generator, so adding, dropping or reordering a draw changes later results for
// the same seed. Range checks compare squared distances and count the edge as inside.
bool WithinSqr(const QelVector2& a, const QelVector2& b, QelFloat r) { return (a - b).sqrMagnitude() <= r * r; }

// Without a skill row the radius is zero, so a range check passes only for something at exactly
// the caster's position.
QelFloat CasterRadius(const QelBrainData_Unit& caster) {
    const TableSkillData* row = caster.SkillData();
    return row != nullptr ? QelFloat(row->Ref().Radius) : QelFloat();
}

eSkillId CasterSkillId(const QelBrainData_Unit& caster) {
    const TableSkillData* row = caster.SkillData();
    return row != nullptr ? row->Ref().SkillId : eSkillId::None;
}

}  // namespace

// ---- helpers ------------------------------------------------------------------------------

namespace QelSkill {

// Callers such as DamageRoll and AimFromSpawn use the result without a check; a skill whose id and
// level have no row is caught by this assertion.
const TableSkillStruct& Row(const QelBrainData_Skill& skill) {
    const TableSkillData* row = skill.TableConfig();
    QelDebug::Assert(row != nullptr, [&] { return "skill " + std::to_string(skill.m_ConstData->m_SpawnStruct.m_IdInMyClass) +
                                         " level " + std::to_string(skill.m_ConstData->m_SpawnStruct.m_Level) +
                                         " has no row"; });
    return row->Ref();
}

// Goes from the constant data to the caster's brain in the current frame. The result can be null,
// so pass it through IsAlive before use.
QelBrainData_Unit* Caster(const QelBrainData_Skill& skill) {
    const std::shared_ptr<QelBrainConstData>& caster = skill.CasterConst();
    if (!caster) return nullptr;
    return QelBrainCast<QelBrainData_Unit>(caster->CurrentFrameBrainData());
}

// The target is resolved through the context on each call, because the skill stores a reference to
// look up and not a unit pointer.
QelBrainData_Unit* TargetUnit(const QelBrainData_Skill& skill) {
    return QelBrainCast<QelBrainData_Unit>(skill.m_DynamicStruct.m_TargetBrain.Get(skill.Context()));
}

// Accepts null, so the results of Caster and TargetUnit can go straight in. Zero HP already counts
// as dead.
bool IsAlive(const QelBrainData_Unit* unit) { return unit != nullptr && unit->Hp() > QelFloat(); }

QelAIRandom& Generator(const QelBrainData_Skill& skill) {
    QelBrainData_Player* player = skill.PlayerBrain();
    QelDebug::Assert(player != nullptr, "skill without player");
    return player->m_DynamicStruct.m_QelAIRandom;
}

QelFloat StateTime(const QelBrainData& brain) { return brain.m_StaticStruct.m_StateStruct.StateTime(); }
int32_t StateFrames(const QelBrainData& brain) { return brain.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount; }

// A unit whose logic does not implement QelUnitTargetLogic can be targeted by everything. The row
// may be null here, since callers pass on SkillData() unchecked.
bool Targetable(QelBrainData_Unit& unit, const TableSkillData* row) {
    auto* logic = QelBrainLogic::As<QelUnitTargetLogic>(unit.UnitLogic());
    return logic == nullptr || logic->CanBeTargeted(unit, row);
}

bool Targetable(QelBrainData_Unit& unit, const QelBrainData_Skill& skill) {
    return Targetable(unit, skill.TableConfig());
}

QelFloat DamageRoll(const QelBrainData_Skill& skill) {
    const TableSkillStruct& row = Row(skill);
    // A row without a damage range keeps both ends at zero, and the generator is still called.
    QelFloat low, high;
    if (row.DamageRange) {
        low = QelFloat((*row.DamageRange)[0]);
        high = QelFloat((*row.DamageRange)[1]);
    }
    return Generator(skill).Float(low, high);
}

void DealDamage(const QelBrainData_Skill& skill, QelBrainData_Unit& victim, QelFloat d) {
    // The damage is credited through the caster's constant data, so no caster brain has to be
    // found in the current frame.
    QelBrainLogic_Unit::TakeDamage(victim, skill.CasterConst().get(), skill.TableConfig(), nullptr, Row(skill).DamageType,
                                   d, 0);
}

void End(QelBrainData_Skill& skill) {
    QelBrainLogicExtension::EndTaskAndPushNew(skill, eQelAIState::Die, QelAITaskPriority::Die);
}

// The comparison is strict: with a duration of 2, a time of exactly 2 goes on and the first later
// time ends the skill. True tells the caller that Die has been pushed.
bool EndAfter(QelBrainData_Skill& skill, QelFloat t, QelFloat duration) {
    if (t > duration) {
        End(skill);
        return true;
    }
    return false;
}

void AimFromSpawn(QelBrainData_Skill& skill) {
    QelDynamicBrainStruct_Skill& d = skill.m_DynamicStruct;
    const QelVector2& s = skill.m_ConstData->m_SpawnStruct.m_Position;
    // The direction must be taken before the target is overwritten. The new target lies Radius
    // away from the spawn point, whether the old one was nearer or farther: spawn (1, 1), target
    // (1, 3) and Radius 6 give direction (0, 1) and target (1, 7).
    const QelVector2 u = (d.m_TargetPosition - s).normalized();
    d.m_Direction = u;
    d.m_TargetPosition = s + u * QelFloat(Row(skill).Radius);
}

// The list is lent for one frame only, so don't keep the reference beyond it.
std::vector<QelBrainData_Unit*>& LendUnitList(QelContext& context) {
    return context.m_UnitBrainListCache.LendMeDataForOneFrame(context.CurrentFrame().Time());
}

}  // namespace QelSkill

// ---- cast questions -----------------------------------------------------------------------

bool QelBrainLogic_Skill_Base::ShouldCastSkill(QelBrainData_Unit&, SkillTargetInfo& info) {
    info.Clear();
    return true;
}

bool QelBrainLogic_Skill_Base::ShouldCastSkill_FindTarget(QelBrainData_Unit& caster, SkillTargetInfo& info,
                                                          bool opponent) {
    info.Clear();
    QelBrainData_Unit* target = FindTarget(caster, opponent);
    // Stored even when null, so a failed search leaves no unit from an earlier one in the info.
    info.SetTargetUnit(target);
    return target != nullptr;
}

QelBrainData_Unit* QelBrainLogic_Skill_Base::FindTarget(QelBrainData_Unit& caster, bool opponent) {
    const QelFloat r = CasterRadius(caster);
    const TableSkillData* row = caster.SkillData();
    const eSkillId skillId = CasterSkillId(caster);
    QelContext* context = caster.Context();
    const QelVector2& position = caster.m_DynamicStruct.m_Position;
    // An opponent already being fought is kept if it is alive, targetable, in range and not yet
    // under this skill's buff. This path returns before any random draw.
    if (opponent) {
        auto* current = QelBrainCast<QelBrainData_Unit>(caster.m_DynamicStruct.m_TargetBrain.Get(context));
        if (QelSkill::IsAlive(current) && QelSkill::Targetable(*current, row) &&
            WithinSqr(current->m_DynamicStruct.m_Position, position, r) &&
            !current->m_DynamicStruct.ContainsBuff(context, skillId)) {
            return current;
        }
    }
    QelBrainData_Player* player = caster.PlayerBrain();
    if (player == nullptr) return nullptr;
    const eSide side = caster.m_ConstData->m_SpawnStruct.m_Side;
    std::vector<QelBrainData_Unit*>& list = opponent ? QelUtility::GetOpponentUnitsInRange(position, r, *player, side)
                                                     : QelUtility::GetAllyUnitsInRange(position, r, *player, side);
    // Walking from the back keeps erasing simple: the elements that move down have already been
    // checked. Units that carry the buff are dropped, so the skill goes to someone new.
    for (std::size_t i = list.size(); i-- > 0;) {
        QelBrainData_Unit* u = list[i];
        if (!QelSkill::Targetable(*u, row) || u->m_DynamicStruct.ContainsBuff(context, skillId)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (list.empty()) return nullptr;
    if (list.size() == 1) return list[0];
    // A single candidate is returned above without a draw. The index is used as it comes, so this
    // relies on Int leaving out its upper bound: three units need 0, 1 or 2.
    const int32_t i = player->m_DynamicStruct.m_QelAIRandom.Int(0, static_cast<int32_t>(list.size()));
    return list[static_cast<std::size_t>(i)];
}

bool QelBrainLogic_Skill_Base::ShouldCastSkill_FindTargetPosition(QelBrainData_Unit& caster, SkillTargetInfo& info,
                                                                  QelFloat radius) {
    info.Clear();
    QelVector2 point;
    // On failure the search still writes a fallback point, but it is not passed on and the info
    // stays cleared.
    if (!FindTargetPosition(caster, radius, point)) return false;
    info.SetTargetPosition(point);
    return true;
}

bool QelBrainLogic_Skill_Base::FindTargetPosition(QelBrainData_Unit& caster, QelFloat radius, QelVector2& point) {
    point = QelVector2();
    QelBrainData_Player* player = caster.PlayerBrain();
    QelContext* context = caster.Context();
    const QelVector2& position = caster.m_DynamicStruct.m_Position;
    std::vector<QelBrainData_Unit*>* targetable = nullptr;
    if (player != nullptr && context != nullptr) {
        const eSide side = caster.m_ConstData->m_SpawnStruct.m_Side;
        // A radius of zero or less means no range limit, so all opponents are considered.
        std::vector<QelBrainData_Unit*>& list = radius > QelFloat()
                                                    ? QelUtility::GetOpponentUnitsInRange(position, radius, *player, side)
                                                    : QelUtility::GetAllOpponentUnits(*player, side);
        targetable = &QelSkill::LendUnitList(*context);
        const TableSkillData* row = caster.SkillData();
        for (std::size_t i = list.size(); i-- > 0;) {
            if (QelSkill::Targetable(*list[i], row)) {
                // The backward walk fills this list in reverse: A, B, C become C, B, A, and index
                // 0 picks C. Turning the loop round would change the chosen target for the same
                // seed.
                targetable->push_back(list[i]);
            } else {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    if (targetable == nullptr || targetable->empty()) {
        // With no player, context or targetable opponent, the point lies one direction vector
        // ahead of the caster, and false marks it as no real target.
        point = position + caster.m_DynamicStruct.m_Direction;
        return false;
    }
    int32_t i = 0;
    if (targetable->size() > 1) {
        i = player->m_DynamicStruct.m_QelAIRandom.Int(0, static_cast<int32_t>(targetable->size()));
    }
    // Only the position is copied, so the point does not follow the unit if it moves later.
    point = (*targetable)[static_cast<std::size_t>(i)]->m_DynamicStruct.m_Position;
    return true;
}

bool QelBrainLogic_Skill_Base::ShouldCastSkill_FindTargetPositionToDash(QelBrainData_Unit& caster,
                                                                        SkillTargetInfo& info) {
    info.Clear();
    QelVector2 point;
    if (!FindTargetPositionToDash(caster, point)) return false;
    info.SetTargetPosition(point);
    QelBrainData_Player* player = caster.PlayerBrain();
    if (player != nullptr && player->m_DynamicStruct.m_Map) {
        // Asking this question has a side effect: the landing tile is marked with the caster's id,
        // so later dash searches skip it as occupied.
        player->m_DynamicStruct.m_Map->SetMapPoint(point, static_cast<int32_t>(caster.BrainId()));
    }
    return true;
}

// Tries each free tile in range as a landing point and prefers the dash line that touches the most
// opponents, then the one passing closest to them. The point may be written even when the result
// is false, so check the result first.
bool QelBrainLogic_Skill_Base::FindTargetPositionToDash(QelBrainData_Unit& caster, QelVector2& point) {
    point = QelVector2();
    QelBrainData_Player* player = caster.PlayerBrain();
    if (player == nullptr || !player->m_DynamicStruct.m_Map) return false;
    const eSide side = caster.m_ConstData->m_SpawnStruct.m_Side;
    std::vector<QelBrainData_Unit*>& opponents = QelUtility::GetAllOpponentUnits(*player, side);
    const TableSkillData* row = caster.SkillData();
    for (std::size_t i = opponents.size(); i-- > 0;) {
        if (!QelSkill::Targetable(*opponents[i], row)) opponents.erase(opponents.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (opponents.empty()) return false;
    const QelFloat r = CasterRadius(caster);
    const QelVector2& from = caster.m_DynamicStruct.m_Position;
    const QelMap& map = *player->m_DynamicStruct.m_Map;
    QelAIRandom& random = player->m_DynamicStruct.m_QelAIRandom;
    // Starting below zero lets the first usable tile win even with no hits; the starting score is
    // therefore replaced before it is ever compared.
    int32_t bestCount = -1;
    QelFloat bestScore = QelFloat(10000.0f);
    const QelFloat half = QelFloat(0.5f);
    for (int x = 0; x < map.SizeX(); ++x) {
        for (int z = 0; z < map.SizeZ(); ++z) {
            if (map.GetMapPoint(x, z) != 0) continue;
            // Aims at the middle of the tile: tile (3, 2) gives (3.5, 2.5).
            const QelVector2 p = QelVector2(QelFloat(static_cast<float>(x)), QelFloat(static_cast<float>(z))) +
                                 QelVector2(half, half);
            if (!WithinSqr(p, from, r)) continue;
            QelFloat a, b, c;
            QelUtility::GetLineEquation(from, p, a, b, c);
            int32_t count = 0;
            QelFloat score;
            for (QelBrainData_Unit* u : opponents) {
                const QelVector2& up = u->m_DynamicStruct.m_Position;
                if (QelUtility::IsSegmentIntersectWithCircle(from, p, up, QelConstants::DASH_RADIUS)) {
                    // Sums ten times the squared distance of each touched opponent from the line,
                    // so lower is better: opponents 0.5 and 0 away give 2.5 + 0 = 2.5.
                    score = score + QelUtility::SqrPointDistanceToLine(up, a, b, c) * 10.0f;
                    ++count;
                }
            }
            // The count outranks the score: two hits scoring 9 beat one hit scoring 0.
            if (bestCount < count) {
                point = p;
                bestScore = score;
                bestCount = count;
            } else if (bestCount == count) {
                if (bestScore > score) {
                    point = p;
                    bestScore = score;
                } else if (bestScore == score) {
                    // An even draw moves the choice to the later tile. Tiles without hits tie at
                    // score zero too, so draws can be used up even when the search fails, and
                    // their number depends on the scan order.
                    if (random.Int(0, 10000) % 2 == 0) point = p;
                }
            }
        }
    }
    // A dash that touches nobody is refused, even if a free tile was in range.
    return bestCount > 0;
}
