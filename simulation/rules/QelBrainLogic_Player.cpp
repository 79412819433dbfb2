// Player logic: states, unit creation with the per-player brain-id scheme, mirroring of the
// opponent's board, neutral monsters, the battle judgement, and the shop and drop draws.
#include "simulation/rules/QelBrainLogic_Player.h"

#include <algorithm>
#include <map>
#include <string>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelUnitBattleLogic.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

using Event = QelDelegateCenter::Event;
using Continue = QelFrameData::eBrainHandlerReturnValue;

// A unit's brain id is the player's id times 2^24 plus a per-player counter, so players can't
// collide. The first own unit of player 3 gets 3 x 16777216 + 1 = 50331649. Map marks and id
// comparisons keep only the low 32 bits as a signed number, and these stay positive only for
// player ids up to 127.
constexpr int64_t kUnitIdsPerPlayer = int64_t{1} << 24;
// Both counters are 16-bit, so own ids reach at most 0x7FFF while mirrored copies and monsters
// start above 0x100000. The two ranges within one player's block therefore don't meet.
constexpr int64_t kEnemyUnitIdBase = 0x100000;
constexpr int32_t kLastRoundRow = QelConstants::MaxRound;

// Plain stand-ins for the states that come with the round rules and the bot.
class QelStateLogic_PlayerPlain : public QelAIPureLogicState {};

// The map is a function-local static, built on first use, so SetState works even when it is called
// during static initialisation elsewhere.
std::map<eQelAIState, QelPureLogicState*>& StateOverrides() {
    static std::map<eQelAIState, QelPureLogicState*> states;
    return states;
}

// A null entry counts as no entry, so registering null brings the fallback back for machines built
// afterwards.
QelPureLogicState* StateFor(eQelAIState name, QelPureLogicState* fallback) {
    auto found = StateOverrides().find(name);
    return found != StateOverrides().end() && found->second != nullptr ? found->second : fallback;
}

// The cast goes through unsigned so that exactly the low 32 bits survive: 0x100000005 becomes 5.
// Stored brain references and map marks are compared in this narrowed form, so a full id must pass
// through here first.
int32_t Low32(int64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id))); }

// The offset puts a unit inside its tile instead of on the edge. Floor and RoundDown later turn
// the position back into the cell, so the offset must stay below one whole tile.
QelFloat TileCentre(int cell) { return QelFloat(static_cast<float>(cell)) + QelFloat::FromScaledValue(5000); }

// Null means there is no row for this id and level. CreateUnitFor treats that as a broken
// precondition, while CreateNeutralMonsters skips the entry.
const TableUnit::TableUnitData* UnitRow(int id, int level) {
    return ConfigLibInterface::Instance().GetTableUnit().GetUnitData(id, level);
}

}  // namespace

QelBrainLogic_Player& QelBrainLogic_Player::Instance() { return QelSingleton<QelBrainLogic_Player>::Instance(); }

void QelBrainLogic_Player::Register() { QelAIBrainFactory::SetPlayerLogic(&Instance()); }

// The override is read only while ConstructFSM builds a machine, so a later change doesn't reach
// machines that already exist. Just the pointer is stored, so the state object must outlive every
// machine using it.
void QelBrainLogic_Player::SetState(eQelAIState name, QelPureLogicState* state) { StateOverrides()[name] = state; }

void QelBrainLogic_Player::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    // Init is the one state that can't be replaced through SetState.
    TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
    TryAddState(machine, eQelAIState::Idle, StateFor(eQelAIState::Idle, &QelSingleton<QelStateLogic_Idle>::Instance()));
    // These fallbacks are shared by the machines of all players, so they must not hold data about
    // a single player.
    static QelStateLogic_PlayerPlain standby;
    static QelStateLogic_PlayerPlain observe;
    TryAddState(machine, eQelAIState::Standby, StateFor(eQelAIState::Standby, &standby));
    TryAddState(machine, eQelAIState::RunEnd, StateFor(eQelAIState::RunEnd, &observe));
}

// The brain's condition isn't consulted. Standby and RunEnd are never offered here and have to be
// requested from elsewhere.
void QelBrainLogic_Player::PickupATask(QelBrainData&, QelTaskStruct& task) {
    QelAITaskFactory::FillTask(task, eQelAIState::Idle, QelAITaskPriority::Idle);
}

// The virtual entry point forwards to the static method, so callers holding only the interface and
// the static callers here create units in the same way.
QelBrainData_Unit* QelBrainLogic_Player::CreateUnit(QelBrainData_Player& player, CardInfo card, int16_t gridX,
                                                    int16_t gridZ, eSide side, bool addToBoard, int16_t benchIdx,
                                                    bool showFx, int32_t boardIdx) {
    return CreateUnitFor(player, card, gridX, gridZ, side, addToBoard, benchIdx, showFx, boardIdx);
}

// Takes the next id from the side's counter, builds the spawn record from the card's table row,
// files the brain, updates it once, and only then lists and announces it. Board code and event
// listeners thus meet a unit that has already run its first update.
QelBrainData_Unit* QelBrainLogic_Player::CreateUnitFor(QelBrainData_Player& player, CardInfo card, int16_t gridX,
                                                       int16_t gridZ, eSide side, bool addToBoard, int16_t benchIdx,
                                                       bool showFx, int32_t boardIdx) {
    QelDynamicBrainStruct_Player& d = player.m_DynamicStruct;
    int64_t n = 0;
    if (side == eSide::Enemy) {
        // The counter advances before use, so the first copy gets 0x100001 and the first own unit
        // gets 1.
        d.m_EnemyUnitBrainId = static_cast<int16_t>(d.m_EnemyUnitBrainId + 1);
        n = kEnemyUnitIdBase + d.m_EnemyUnitBrainId;
    } else {
        d.m_MyUnitBrainId = static_cast<int16_t>(d.m_MyUnitBrainId + 1);
        n = d.m_MyUnitBrainId;
    }
    const TableUnit::TableUnitData* row = UnitRow(card.m_Id, card.m_Lv);
    QelDebug::Assert(row != nullptr, [&] { return "CreateUnit: no unit row " + std::to_string(card.m_Id) + " level " +
                                         std::to_string(card.m_Lv); });
    QelSpawnStruct spawn;
    spawn.m_BrainId = player.BrainId() * kUnitIdsPerPlayer + n;
    spawn.m_Position = QelVector2(TileCentre(gridX), TileCentre(gridZ));
    spawn.m_TypeAI = eQelAIType::Unit;
    spawn.m_IdInMyClass = card.m_Id;
    spawn.m_Level = card.m_Lv;
    spawn.m_StepConfigFileName = row->Ref().m_Config;
    spawn.m_Side = side;
    QelBrainData_Unit* unit = CreateUnitWithoutUpdate(player, spawn);
    QelBrainLogic::Update(*unit);
    if (addToBoard) {
        // The board list is the source for rebuilding own units and for the opponent's mirror, so
        // an enemy copy in it would be multiplied. Copies are kept in m_EnemyUnitInfoList instead.
        QelDebug::Assert(side != eSide::Enemy, "CreateUnit: an enemy unit cannot join the own board");
        QelBrainInfo ref;
        ref.Set(unit);
        d.AddToBoard(QelDynamicBrainStruct_Player::UnitInfo(ref, card, gridX, gridZ), boardIdx);
    }
    if (QelContext* context = player.Context()) {
        context->RaiseEvent(*unit, Event::UnitSpawn, benchIdx, addToBoard ? 1 : 0, showFx ? 1 : 0);
    }
    return unit;
}

QelBrainData_Unit* QelBrainLogic_Player::CreateUnitWithoutUpdate(QelBrainData_Player& player,
                                                                 const QelSpawnStruct& spawn) {
    QelDynamicBrainStruct_Player& d = player.m_DynamicStruct;
    QelDebug::Assert(d.m_Map.has_value(), "CreateUnit: the player has no board");
    // The mark holds the narrowed brain id, not a plain flag, so CreateNeutralMonsters can look up
    // who stands on the tile.
    d.m_Map->SetMapPoint(QelMap::Floor(spawn.m_Position.x), QelMap::Floor(spawn.m_Position.z), Low32(spawn.m_BrainId));
    auto* unit = QelBrainCast<QelBrainData_Unit>(
        QelAIBrainFactory::CreateBrainData(*player.Context(), spawn, true, false, true));
    QelDebug::Assert(unit != nullptr, "CreateUnit: not a unit record");
    // The owner is set before CreateUnitFor runs the first update, so unit logic running there can
    // already reach its player.
    unit->m_DynamicStruct.m_PlayerBrain.Set(&player);
    return unit;
}

// Searches the board list, not the map marks, so enemy copies and monsters are not found. A player
// without a list gives -1, the same as a free tile.
int QelBrainLogic_Player::GetSlotUnitBoardIndex(const QelBrainData_Player& player, int16_t gridX, int16_t gridZ) {
    const auto& board = player.m_DynamicStruct.m_BoardUnitInfoList;
    if (!board) return -1;
    for (std::size_t i = 0; i < board->size(); ++i) {
        if ((*board)[i].m_GridX == gridX && (*board)[i].m_GridZ == gridZ) return static_cast<int>(i);
    }
    return -1;
}

bool QelBrainLogic_Player::SlotOccupied(const QelBrainData_Player& player, int16_t gridX, int16_t gridZ) {
    return GetSlotUnitBoardIndex(player, gridX, gridZ) >= 0;
}

// The link is one-way: the other player's own opponent is left unchanged. FindPlayerAgainstThis
// answers the reverse question.
void QelBrainLogic_Player::SetEnemyPlayer(QelBrainData_Player& me, const QelBrainData_Player* enemy) {
    me.m_DynamicStruct.m_EnemyPlayer.Set(enemy);
}

// Scans the players for one whose opponent is this player, and stops at the first. If player 5
// faces player 2, the call for 2 returns 5, whoever 2 itself faces. Null means nobody faces this
// player.
QelBrainData_Player* QelBrainLogic_Player::FindPlayerAgainstThis(const QelBrainData_Player& player) {
    QelBrainData_Player* found = nullptr;
    const int32_t me = Low32(player.BrainId());
    player.Context()->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Player, [&](QelBrainData& brain) {
        auto* other = QelBrainCast<QelBrainData_Player>(&brain);
        if (other != nullptr && other->m_DynamicStruct.m_EnemyPlayer.m_BrainId == me) {
            found = other;
            return Continue::Break;
        }
        return Continue::Continue;
    });
    return found;
}

// The copy belongs to me but has side Enemy, and both axes are flipped so the opponent's formation
// faces mine. An entry at z = 1 appears at z = 6, and x = 0 lands on the last column.
QelBrainData_Unit* QelBrainLogic_Player::CreateEnemyUnit(QelBrainData_Player& me, QelBrainData_Player& enemy,
                                                         const QelDynamicBrainStruct_Player::UnitInfo& entry) {
    const CardInfo card = entry.m_CardInfo;
    QelDebug::Assert(card.m_Lv > 0, "CreateEnemyUnit: a card without star level");
    QelBrainData_Unit* copy = CreateUnitFor(me, card, static_cast<int16_t>(QelConstants::CHESSBOARD_SIZE_X - 1 - entry.m_GridX),
                                            static_cast<int16_t>(7 - entry.m_GridZ), eSide::Enemy, false, -1, false, -1);
    // Items are looked up with the opponent's original tile, because the mirrored one means
    // nothing in the opponent's own records.
    copy->RetrieveItemsFromPlayer(card, entry.m_GridX, entry.m_GridZ, &enemy);
    return copy;
}

void QelBrainLogic_Player::CreateEnemyUnits(QelBrainData_Player& me, QelBrainData_Player& enemy) {
    // The list is renewed before the early return, so an opponent without a board leaves an empty
    // list and not the references of the previous round.
    me.m_DynamicStruct.m_EnemyUnitInfoList.emplace();
    if (!enemy.m_DynamicStruct.m_BoardUnitInfoList) return;
    // A copy of the list: creating units never changes the opponent's board, but stay safe.
    const std::vector<QelDynamicBrainStruct_Player::UnitInfo> board = *enemy.m_DynamicStruct.m_BoardUnitInfoList;
    for (const auto& entry : board) {
        QelBrainData_Unit* copy = CreateEnemyUnit(me, enemy, entry);
        QelBrainInfo ref;
        ref.Set(copy);
        // The entry keeps the opponent's unmirrored tile although the copy stands on the flipped
        // one. OnUnitLvUpRefreshEnemy relies on this when it compares entries with the original
        // unit's position.
        me.m_DynamicStruct.AddToEnemyList(
            QelDynamicBrainStruct_Player::UnitInfo(ref, entry.m_CardInfo, entry.m_GridX, entry.m_GridZ));
    }
}

QelBrainData_Unit* QelBrainLogic_Player::CreateNeutralMonsters(QelBrainData_Player& me, CardInfo card, int gridX,
                                                               int gridZ) {
    // A bad table entry is skipped: the monster must stand on the own half of the grid, on a free
    // tile, and have a unit row.
    if (!QelConstants::IsValidBoardPos(gridX, gridZ) || UnitRow(card.m_Id, card.m_Lv) == nullptr ||
        !me.m_DynamicStruct.m_Map) {
        QelDebug::LogWarning("neutral monster skipped: " + std::to_string(card.m_Id) + " at " + std::to_string(gridX) +
                             "," + std::to_string(gridZ));
        return nullptr;
    }
    const int x = QelConstants::CHESSBOARD_SIZE_X - 1 - gridX;
    const int z = 7 - gridZ;
    // A mark alone doesn't block the tile, because it can outlast its unit. It is resolved to a
    // unit record, and only one with hit points left counts as an occupant.
    const int32_t mark = me.m_DynamicStruct.m_Map->GetMapPoint(x, z);
    const auto* occupant = mark > 0 ? QelBrainCast<QelBrainData_Unit>(
                                          me.Context()->CurrentFrame().GetBrainByBrainId(mark, eQelAIType::Unit))
                                    : nullptr;
    if (occupant != nullptr && occupant->Hp() > QelFloat()) {
        QelDebug::LogWarning("neutral monster skipped: tile " + std::to_string(gridX) + "," + std::to_string(gridZ) +
                             " is taken");
        return nullptr;
    }
    QelBrainData_Unit* unit = CreateUnitFor(me, card, static_cast<int16_t>(x), static_cast<int16_t>(z), eSide::Enemy,
                                            false, -1, false, -1);
    // CreateEnemyUnit leaves its copies unstarted, but a monster gets its battle start here, right
    // after creation.
    if (auto* logic = QelBrainLogic::As<QelUnitBattleLogic>(unit->UnitLogic())) logic->OnBattleStart(*unit);
    return unit;
}

void QelBrainLogic_Player::CreateMyUnits(QelBrainData_Player& me) {
    QelDynamicBrainStruct_Player& d = me.m_DynamicStruct;
    if (!d.m_BoardUnitInfoList) return;
    // The entry is copied by value because its slot is overwritten below with the new unit's
    // reference. Units are created with addToBoard false: passing true would append to the list
    // being walked and duplicate each card.
    for (std::size_t i = 0; i < d.m_BoardUnitInfoList->size(); ++i) {
        const QelDynamicBrainStruct_Player::UnitInfo entry = (*d.m_BoardUnitInfoList)[i];
        QelDebug::Assert(entry.m_CardInfo.m_Lv > 0, "CreateMyUnits: a card without star level");
        QelBrainData_Unit* unit =
            CreateUnitFor(me, entry.m_CardInfo, entry.m_GridX, entry.m_GridZ, eSide::Player, false, -1, true, -1);
        QelBrainInfo ref;
        ref.Set(unit);
        (*d.m_BoardUnitInfoList)[i] =
            QelDynamicBrainStruct_Player::UnitInfo(ref, entry.m_CardInfo, entry.m_GridX, entry.m_GridZ);
        unit->RetrieveItemsFromPlayer(entry.m_CardInfo, entry.m_GridX, entry.m_GridZ, &me);
    }
}

// Judges the battle from the units still present on each side. Damage is added to lostHp, not
// assigned, so the caller must set the starting value: from 0, two remaining enemies worth 2 and 3
// give 5. The sum also grows when the result is NotFinish, so it is meaningful as a loss only
// together with Lose.
eBattleResult QelBrainLogic_Player::BattleResult(const QelBrainData_Player& player, int32_t& lostHp) {
    const int32_t me = Low32(player.BrainId());
    int enemies = 0;
    int own = 0;
    QelContext& context = *player.Context();
    const QelFrameData& frame = context.CurrentFrame();
    for (const QelBrainData_Unit* unit : QelUtility::SettledUnitsOf(context, me)) {
        const eSide side = unit->m_ConstData->m_SpawnStruct.m_Side;
        QelDebug::Assert(side == eSide::Player || side == eSide::Enemy, "BattleResult: a unit of another side");
        if (side == eSide::Enemy) {
            ++enemies;
            if (const TableUnit::TableUnitData* row = unit->TableConfig()) lostHp += row->Ref().m_PlayerHpDamage;
        } else {
            ++own;
        }
    }
    bool flying = false;
    // A projectile of this player still in flight can change the counts, so it postpones the
    // verdict even when one side is already empty.
    frame.IterateAllBrain_AIType(eQelAIType::Ammo, [&](QelBrainData& brain) {
        auto* ammo = QelBrainCast<QelBrainData_Ammo>(&brain);
        if (ammo != nullptr && ammo->m_DynamicStruct.m_PlayerBrain.m_BrainId == me) {
            flying = true;
            return Continue::Break;
        }
        return Continue::Continue;
    });
    if (flying) return eBattleResult::NotFinish;
    // Enemies are checked first, so a battle that leaves nobody on either side is a Win for this
    // player.
    if (enemies == 0) return eBattleResult::Win;
    if (own == 0) return eBattleResult::Lose;
    return eBattleResult::NotFinish;
}

// Lays the weights end to end and returns the index whose stretch contains the draw. With {3, 0,
// 2} the sum is 5: draws 0 to 2 give index 0, draws 3 and 4 give index 2, and the zero weight is
// never picked. Each call takes one number from the player's generator, so adding or reordering
// calls changes all later results.
int32_t QelBrainLogic_Player::getRandomInWeightList(const std::vector<int32_t>& weights, QelBrainData_Player& player) {
    int32_t sum = 0;
    for (int32_t w : weights) sum += w;
    QelDebug::Assert(sum > 0, "getRandomInWeightList: the weights sum to 0");
    const int32_t r = player.m_DynamicStruct.m_QelAIRandom.Int(0, sum);
    int32_t before = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (before <= r && r < before + weights[i]) return static_cast<int32_t>(i);
        before += weights[i];
    }
    QelDebug::Assert(false, "getRandomInWeightList: no index for the draw");
    return -1;
}

int32_t QelBrainLogic_Player::GetRandomCard(QelBrainData_Player& player, const std::map<int32_t, int32_t>& copies) {
    ConfigLibInterface& config = ConfigLibInterface::Instance();
    const auto& level = config.GetLvDataByExp(player.m_DynamicStruct.m_Exp).Ref();
    const std::vector<int32_t> qualityWeights = {level.m_QualityDrop_1, level.m_QualityDrop_2, level.m_QualityDrop_3,
                                                 level.m_QualityDrop_4, level.m_QualityDrop_5};
    // The index counts from 0 while qualities count from 1.
    const int32_t quality = getRandomInWeightList(qualityWeights, player) + 1;
    const TableUnit::RowList& candidates = config.GetTableUnit().GetUnitsByQuality(quality);
    QelDebug::Assert(!candidates.empty(), [&] { return "GetRandomCard: no unit of quality " + std::to_string(quality); });
    std::vector<int32_t> weights;
    weights.reserve(candidates.size());
    for (const TableUnit::TableUnitData* row : candidates) {
        auto found = copies.find(row->Ref().m_Id);
        const int32_t inPlay = found == copies.end() ? 0 : found->second;
        // Copies in play make a unit rarer: weight 10 with 4 copies counts as 6, with 12 copies as
        // 1. The floor of 1 keeps every candidate possible and the sum above 0, which the draw
        // requires.
        weights.push_back(std::max(row->Ref().m_Weight - inPlay, 1));
    }
    return candidates[static_cast<std::size_t>(getRandomInWeightList(weights, player))]->Ref().m_Id;
}

// Each draw receives the items already taken, which keeps the offer free of duplicates. The
// finished list replaces the earlier offer, also when itemNum is 0.
void QelBrainLogic_Player::SetDropItems(int32_t itemNum, QelBrainData_Player& player, int32_t roundNum) {
    std::vector<int16_t> drawn;
    for (int32_t i = 0; i < itemNum; ++i) drawn.push_back(GetRandomItem(player, roundNum, drawn));
    player.m_DynamicStruct.m_NeutralDropItems = std::move(drawn);
}

int16_t QelBrainLogic_Player::GetRandomItem(QelBrainData_Player& player, int32_t roundNum,
                                            const std::vector<int16_t>& drawn) {
    ConfigLibInterface& config = ConfigLibInterface::Instance();
    // Rounds past the last row read the last row, like every other round lookup.
    const int32_t rowNum = std::clamp(roundNum, 1, kLastRoundRow);
    const TableRoundData* round = config.GetRoundData(rowNum);
    QelDebug::Assert(round != nullptr, [&] { return "GetRandomItem: no round row " + std::to_string(rowNum); });
    const auto& r = round->Ref();
    const std::vector<int32_t> tierWeights = {r.m_ItemQualityDrop_1, r.m_ItemQualityDrop_2, r.m_ItemQualityDrop_3,
                                              r.m_ItemQualityDrop_4};
    const int32_t tier = getRandomInWeightList(tierWeights, player) + 1;
    // The tier is drawn before taken items are removed, and it isn't drawn again if nothing
    // remains. Every tier with a weight must therefore hold more items than one offer can take
    // from it, or the weight sum becomes 0 and the assertion fails.
    std::vector<const TableItemData*> candidates;
    std::vector<int32_t> weights;
    for (const TableItemData* item : config.GetItemsByTier(tier)) {
        if (std::find(drawn.begin(), drawn.end(), item->Ref().m_Id) != drawn.end()) continue;
        candidates.push_back(item);
        weights.push_back(item->Ref().m_Weight);
    }
    return candidates[static_cast<std::size_t>(getRandomInWeightList(weights, player))]->Ref().m_Id;
}

// A unit is an enemy when its side differs from the player's own spawn side. Hit points are
// checked here, while BattleResult counts units without looking at them.
std::vector<QelBrainData_Unit*> QelBrainLogic_Player::GetAliveEnemyUnits(const QelBrainData_Player& player) {
    std::vector<QelBrainData_Unit*> list;
    const int32_t me = Low32(player.BrainId());
    const eSide mySide = player.m_ConstData->m_SpawnStruct.m_Side;
    for (QelBrainData_Unit* unit : QelUtility::SettledUnitsOf(*player.Context(), me)) {
        if (unit->m_ConstData->m_SpawnStruct.m_Side != mySide && unit->Hp() > QelFloat()) list.push_back(unit);
    }
    return list;
}

void QelBrainLogic_Player::ShuffleList(std::vector<int16_t>& list, QelBrainData_Player& player) {
    // Walks from the back and swaps each element with a drawn position. Index 0 has nothing left
    // to draw from and uses no random number, so a list of 4 takes three draws. An empty list
    // starts at -1 and does nothing.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        const int j = i == 0 ? 0 : player.m_DynamicStruct.m_QelAIRandom.Int(0, i);
        std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
    }
}

// Passes a level-up on to the mirrored copy of this unit in the opponent's simulation. The copy is
// found by card id, star level and original tile, and only an event is raised: the copy's data
// isn't changed here.
void QelBrainLogic_Player::OnUnitLvUpRefreshEnemy(QelBrainData_Player& player, const QelBrainData_Unit& unit) {
    QelContext* context = player.Context();
    auto* enemy = QelBrainCast<QelBrainData_Player>(player.m_DynamicStruct.m_EnemyPlayer.Get(context));
    const TableUnit::TableUnitData* row = unit.TableConfig();
    if (enemy == nullptr || row == nullptr || !enemy->m_DynamicStruct.m_EnemyUnitInfoList) return;
    const CardInfo card(row->Ref().m_Id, row->Ref().m_Level);
    const QelVector2& at = unit.m_ConstData->m_SpawnStruct.m_Position;
    // Spawn position and entry both use the owner's unmirrored coordinates, so they compare
    // directly once the offset within the tile is rounded away.
    for (const auto& entry : *enemy->m_DynamicStruct.m_EnemyUnitInfoList) {
        if (!(entry.m_CardInfo == card) || entry.m_GridX != QelFloat::RoundDown(at.x) ||
            entry.m_GridZ != QelFloat::RoundDown(at.z)) {
            continue;
        }
        // The reference may no longer lead to a unit. No event is raised then, and the search
        // still ends at this entry.
        if (auto* copy = QelBrainCast<QelBrainData_Unit>(entry.m_BrainInfo.Get(context))) {
            context->RaiseEvent(*copy, Event::UnitLvUp, copy->BrainId(), copy->m_ConstData->m_SpawnStruct.m_Level, 0);
        }
        return;
    }
}
