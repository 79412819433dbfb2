// The built-in bot: up to three steps a second apart in the first seconds of each preparation,
// scored purchases, board filling by quality and star, and the swap of the weakest board unit.
#include "simulation/rules/QelBrainLogic_Bot.h"

#include <algorithm>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelLogicRegistration.h"

namespace {

using Player = QelDynamicBrainStruct_Player;

// Inclusive limit: a bot with exactly 62 experience still buys, one with 63 does not.
constexpr int32_t kMaxExpForBuying = 62;
constexpr int32_t kExpPrice = 5;
constexpr int32_t kSecondBuyGold = 26;
// Used in two scores: for a card owned, one level weighs as much as ten points of quality; for a
// card in the shop, one matching copy does.
constexpr int32_t kCombineWeight = 10;
// A raw fixed-point value, so it has to be compared with the raw value of a time, as UpdateState
// does through i().
constexpr int64_t kDecisionEndRaw = 30 * QelFloat::INT_SCALE;  // no step after 30 s in the state

// Null when the table has no row for this id and level, which each caller has to handle. The
// pointer refers to the table's own data and is not to be freed.
const TableUnit::TableUnitStruct* Row(CardInfo card) {
    const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
    return row != nullptr ? &row->Ref() : nullptr;
}

// Quality 3 at level 2 gives 3 + 10 * 2 = 23, ahead of quality 5 at level 1 with 15. A card
// without a row scores 0.
int Score(CardInfo card) {
    const TableUnit::TableUnitStruct* row = Row(card);
    return row != nullptr ? row->m_Quality + kCombineWeight * row->m_Level : 0;
}

QelBrainData_Level* LevelOf(const QelBrainData_Player& player) {
    QelContext* context = player.Context();
    return context != nullptr ? QelBrainData_Level::GetLevelBrain(context) : nullptr;
}

eQelAIState StateOf(const QelBrainData& brain) { return brain.m_StaticStruct.m_InfoStruct.m_StateName; }
QelFloat StateTime(const QelBrainData& brain) { return brain.m_StaticStruct.m_StateStruct.StateTime(); }
QelFloat Seconds(int seconds) { return QelFloat::FromScaledValue(static_cast<int64_t>(seconds) * QelFloat::INT_SCALE); }

// The preparation length of a round (its row clamped to the table's rounds), the default without one.
int PreparationLength(int round) {
    // Rounds past the end of the table reuse its last row, and a round below 1 reads the first.
    const int clamped = std::clamp(round, 1, static_cast<int>(QelConstants::MaxRound));
    const TableRoundData* row = ConfigLibInterface::Instance().GetRoundData(clamped);
    return row != nullptr ? row->Ref().m_TimePickupCard : QelConstants::TIME_PICKUP_CARD;
}

// The level is dealing, preparing or waiting for a gauntlet start: bot steps belong there only.
bool LevelPreparing(const QelBrainData_Player& player) {
    // Without a level brain the answer is yes, which leaves the state time as the only limit on
    // the bot.
    const QelBrainData_Level* level = LevelOf(player);
    if (level == nullptr) return true;
    const eQelAIState state = StateOf(*level);
    return state == eQelAIState::Patrol || state == eQelAIState::Idle || state == eQelAIState::LevelGachaWaiting;
}

// The best bench slot by score (first of equal scores), or -1.
int BestBenchSlot(const Player& d, int& bestScore) {
    int slot = -1;
    bestScore = -1;
    if (!d.m_HomeSlots) return slot;
    const auto& bench = *d.m_HomeSlots;
    for (int i = 0; i < static_cast<int>(bench.size()); ++i) {
        // Empty slots are skipped. The first filled slot is taken whatever its score, so a bench
        // holding just a card without a table row still yields a slot, with score 0.
        if (bench[static_cast<std::size_t>(i)].m_CardInfo.m_Id < 1) continue;
        const int score = Score(bench[static_cast<std::size_t>(i)].m_CardInfo);
        if (slot < 0 || score > bestScore) {
            bestScore = score;
            slot = i;
        }
    }
    return slot;
}

bool FindTile(const QelBrainData_Player& player, CardInfo card, int16_t& x, int16_t& z) {
    const TableUnit::TableUnitStruct* row = Row(card);
    // Warriors search from the row nearest the middle of the map, all other types from the edge
    // row. A card without a row is treated like the latter.
    if (row != nullptr && row->m_UnitType == eUnitType::Warrior) {
        return QelStateLogic_PlayerIdle::FindEmptyGridForWarrior(player, x, z);
    }
    return QelStateLogic_PlayerIdle::FindEmptyGridForAdc(player, x, z);
}

int BoardCount(const Player& d) { return d.m_BoardUnitInfoList ? static_cast<int>(d.m_BoardUnitInfoList->size()) : 0; }

// Columns from a start that rotates with the decision time; rows in the given direction.
bool FindTileInRows(const QelBrainData_Player& player, bool frontFirst, int16_t& x, int16_t& z) {
    // Both outputs are set before any exit, so a failed search leaves -1, -1 and not the caller's
    // old values.
    x = -1;
    z = -1;
    const Player& d = player.m_DynamicStruct;
    if (!d.m_Map) return false;
    const QelMap& map = *d.m_Map;
    const int sizeX = map.SizeX();
    // Only the lower half of the rows is searched. On a map with 8 rows these are rows 0 to 3.
    const int half = map.SizeZ() / 2;
    if (sizeX <= 0 || half <= 0) return false;
    // The decision time serves as a varying start without taking a draw from the generator. The
    // second modulo keeps the result in range for negative values: with 8 columns a raw 12345
    // gives 1, and -3 gives 5.
    const int64_t raw = d.m_IdleDecisionTime.i();
    const int16_t start = static_cast<int16_t>(((raw % sizeX) + sizeX) % sizeX);
    for (int r = 0; r < half; ++r) {
        // With half equal to 4, front first visits rows 3, 2, 1, 0 and the other direction 0, 1,
        // 2, 3. A row is searched across all its columns before the next one starts.
        const int row = frontFirst ? half - 1 - r : r;
        for (int i = 0; i < sizeX; ++i) {
            const int column = (start + i) % sizeX;
            if (map.GetMapPoint(column, row) == 0) {
                x = static_cast<int16_t>(column);
                z = static_cast<int16_t>(row);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// A bot is recognised by a leading '-' in its spawn name. The test for an empty name must come
// first, as front() on an empty string is undefined.
bool QelStateLogic_PlayerIdle::IsBot(const QelBrainData_Player& player) {
    return player.m_ConstData != nullptr && !player.m_ConstData->m_SpawnStruct.m_Name.empty() &&
           player.m_ConstData->m_SpawnStruct.m_Name.front() == '-';
}

QelFloat QelStateLogic_PlayerIdle::DecisionWindow(const QelBrainData_Player& player) {
    const QelBrainData_Level* level = LevelOf(player);
    int window = 5;
    // The stored idle time still belongs to the preparation before, and a value below 1 means
    // there was none yet. A stored 30 gives a window of 21.
    if (level != nullptr && level->m_DynamicStruct.m_IdleTime >= 1) window = level->m_DynamicStruct.m_IdleTime - 9;
    // The preparation being entered is the next round's; its length bounds the window so that
    // the three steps (a second apart) end inside it.
    const int nextRound = level != nullptr ? level->m_DynamicStruct.m_Round + 1 : 1;
    const int phase = PreparationLength(nextRound);
    // The shorter limit wins: a window of 21 stays 21 before a preparation of 25 s (limit 23), but
    // becomes 18 before one of 20 s. The result can be negative here; the lower bound below
    // catches that.
    window = std::min(window, phase - 2);
    QelFloat w = Seconds(window);
    // A window of 1 s or less still takes one draw (the first step then waits 1 s).
    if (w <= QelFloat::FromScaledValue(QelFloat::INT_SCALE)) w = QelFloat::FromScaledValue(QelFloat::INT_SCALE + 1);
    return w;
}

void QelStateLogic_PlayerIdle::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    auto& player = QelBrainCast<QelBrainData_Player>(brain);
    Player& d = player.m_DynamicStruct;
    d.m_IdleDecisionTime = d.m_QelAIRandom.Float(QelFloat::FromScaledValue(QelFloat::INT_SCALE), DecisionWindow(player));
    // The step counter restarts on each entry, so every preparation begins again with the
    // experience step.
    d.m_IdleDecisonStep = 0;
}

void QelStateLogic_PlayerIdle::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    auto& player = QelBrainCast<QelBrainData_Player>(brain);
    if (!IsBot(player)) return;
    Player& d = player.m_DynamicStruct;
    const QelFloat t = StateTime(brain);
    // The time counts from entering this state. When the level is not preparing, neither the step
    // nor the planned time advances, so the step is held back and not lost.
    if (t > d.m_IdleDecisionTime && t.i() < kDecisionEndRaw && LevelPreparing(player)) {
        BotDecision(player);
        // The next time is derived from the planned one, not from the current time, so late
        // updates do not add up. A draw of 4.3 s plans steps for 4.3, 5.3 and 6.3 s. Later calls
        // reach the default case and do nothing.
        d.m_IdleDecisionTime = d.m_IdleDecisionTime + QelFloat::FromScaledValue(QelFloat::INT_SCALE);
    }
}

void QelStateLogic_PlayerIdle::BotDecision(QelBrainData_Player& player) {
    Player& d = player.m_DynamicStruct;
    const int step = d.m_IdleDecisonStep;
    // The counter moves before anything can fail, so a step that was refused or had no context is
    // not tried again.
    d.m_IdleDecisonStep = static_cast<uint8_t>(step + 1);
    QelContext* context = player.Context();
    if (context == nullptr) return;
    switch (step) {
        case 0:
            if (d.m_Exp <= kMaxExpForBuying && d.Gold() >= kExpPrice) {
                QelInput_BuyExp buy(*context, static_cast<int32_t>(player.BrainId()));
                RunInput(*context, buy);
            }
            break;
        case 1:
            // Buying comes first so that the new card already takes part in the choice of what to
            // deploy.
            BuyCard(player);
            DeployUnit(player);
            break;
        case 2:
            // Gold is read after the first purchase. Below this amount the whole step is skipped,
            // deployment included.
            if (d.Gold() >= kSecondBuyGold) {
                BuyCard(player);
                DeployUnit(player);
            }
            break;
        default:
            break;
    }
}

// Bot actions become commands and have to pass Prepare like any other input. The callers here
// ignore the result; DeployUnit looks at the board count to learn whether a deployment worked.
bool QelStateLogic_PlayerIdle::RunInput(QelContext& context, QelInput& input) {
    if (!input.Prepare(context)) return false;
    input.Process(context);
    return true;
}

// Counts the board units and bench slots with the same id at level 1 or 2. Higher levels are left
// out, and the level of the card passed in plays no part.
int QelStateLogic_PlayerIdle::GetCombine(const QelBrainData_Player& player, CardInfo card) {
    const Player& d = player.m_DynamicStruct;
    int count = 0;
    if (d.m_BoardUnitInfoList) {
        for (const auto& unit : *d.m_BoardUnitInfoList) {
            if (unit.m_CardInfo.m_Lv <= 2 && unit.m_CardInfo.m_Id == card.m_Id) ++count;
        }
    }
    if (d.m_HomeSlots) {
        for (const auto& slot : *d.m_HomeSlots) {
            if (slot.m_CardInfo.m_Id > 0 && slot.m_CardInfo.m_Lv <= 2 && slot.m_CardInfo.m_Id == card.m_Id) ++count;
        }
    }
    return count;
}

void QelStateLogic_PlayerIdle::BuyCard(QelBrainData_Player& player) {
    Player& d = player.m_DynamicStruct;
    QelContext* context = player.Context();
    if (context == nullptr || !d.m_CardDealt) return;
    int best = -1;
    int slot = -1;
    const auto& shop = *d.m_CardDealt;
    for (int i = 0; i < static_cast<int>(shop.size()); ++i) {
        const CardInfo card = shop[static_cast<std::size_t>(i)];
        // Slots without a card, cards without a table row and cards the player cannot pay for
        // never become candidates.
        if (card.m_Id <= 0) continue;
        const TableUnit::TableUnitStruct* row = Row(card);
        if (row == nullptr || d.Gold() < row->m_Cost) continue;
        // Quality 2 with one matching copy scores 12 and beats quality 5 without a copy. On equal
        // scores the earlier slot wins, because only a higher score replaces it.
        const int score = row->m_Quality + kCombineWeight * GetCombine(player, card);
        if (score > best) {
            best = score;
            slot = i;
        }
    }
    // Also covers the case of no candidate, where best is still -1 and slot would be an invalid
    // index.
    if (best <= 0) return;
    // Only the best card is tested for room. If it does not fit, nothing is bought, even if a
    // lower-scored card would fit.
    if (!player.CanInsertToBench(shop[static_cast<std::size_t>(slot)])) return;
    QelInput_PickUpCard pick(*context, static_cast<int32_t>(player.BrainId()), static_cast<int16_t>(slot));
    RunInput(*context, pick);
}

void QelStateLogic_PlayerIdle::DeployUnit(QelBrainData_Player& player) {
    Player& d = player.m_DynamicStruct;
    QelContext* context = player.Context();
    if (context == nullptr || !d.m_HomeSlots) return;
    // The board limit follows from experience, so experience bought in step 0 can already open
    // another place in step 1.
    const int limit = ConfigLibInterface::Instance().GetLvDataByExp(d.m_Exp).Ref().m_ChessNum;
    const int64_t id = player.BrainId();

    // Fill the board. A search that finds no tile, or a deployment the rules refuse, ends the fill
    // (the same choice would come again).
    while (BoardCount(d) < limit) {
        int score = 0;
        const int slot = BestBenchSlot(d, score);
        if (slot < 0) break;
        int16_t x = -1;
        int16_t z = -1;
        if (!FindTile(player, (*d.m_HomeSlots)[static_cast<std::size_t>(slot)].m_CardInfo, x, z)) break;
        // The count before the command shows whether the board grew. Without this check a refused
        // deployment would repeat forever, since nothing that guides the choice would have
        // changed.
        const int before = BoardCount(d);
        QelInput_SpawnUnit spawn(*context, id, static_cast<int16_t>(slot), 0, x, z, true);
        RunInput(*context, spawn);
        if (BoardCount(d) <= before) break;
    }

    // Swap the weakest board unit for a better bench card.
    if (!d.m_BoardUnitInfoList || d.m_BoardUnitInfoList->empty()) return;
    int weakest = -1;
    int weakestScore = 0;
    for (int i = 0; i < static_cast<int>(d.m_BoardUnitInfoList->size()); ++i) {
        const int score = Score((*d.m_BoardUnitInfoList)[static_cast<std::size_t>(i)].m_CardInfo);
        // The first of equally weak units is kept as the candidate.
        if (weakest < 0 || score < weakestScore) {
            weakest = i;
            weakestScore = score;
        }
    }
    int bestScore = 0;
    const int slot = BestBenchSlot(d, bestScore);
    // Only a strictly better card is worth a swap. With equal scores two cards could otherwise
    // trade places at every step.
    if (slot < 0 || bestScore <= weakestScore) return;
    // Taken as a copy because the deployment below changes the board list, which could leave a
    // reference dangling.
    const Player::UnitInfo weak = (*d.m_BoardUnitInfoList)[static_cast<std::size_t>(weakest)];
    // The weak unit needs a place on the bench. If there is none now, the deployed card has to
    // free its slot, and a stack of two or more would keep it occupied.
    if (!player.CanInsertToBench(weak.m_CardInfo) && (*d.m_HomeSlots)[static_cast<std::size_t>(slot)].StackCount() >= 2) {
        return;
    }
    int16_t x = -1;
    int16_t z = -1;
    if (!FindTile(player, (*d.m_HomeSlots)[static_cast<std::size_t>(slot)].m_CardInfo, x, z)) return;
    const int before = BoardCount(d);
    QelInput_SpawnUnit spawn(*context, id, static_cast<int16_t>(slot), 0, x, z, true);
    RunInput(*context, spawn);
    if (BoardCount(d) <= before) return;  // refused: keep the weak unit rather than shrink the board
    // The weak unit is found through its brain handle, since its index in the list may no longer
    // hold after the deployment. If the brain is gone, nothing is moved back.
    auto* unit = QelBrainCast<QelBrainData_Unit>(weak.m_BrainInfo.Get(context));
    if (unit == nullptr) return;
    // The position is continuous while the command works with tiles, so 3.5 becomes tile 3.
    const auto curX = static_cast<int16_t>(QelMap::Floor(unit->m_DynamicStruct.m_Position.x));
    const auto curZ = static_cast<int16_t>(QelMap::Floor(unit->m_DynamicStruct.m_Position.z));
    QelInput_MoveHero back(*context, id, -1, -1, curX, curZ, 0);
    RunInput(*context, back);
}

bool QelStateLogic_PlayerIdle::FindEmptyGridForWarrior(const QelBrainData_Player& player, int16_t& x, int16_t& z) {
    return FindTileInRows(player, true, x, z);
}

bool QelStateLogic_PlayerIdle::FindEmptyGridForAdc(const QelBrainData_Player& player, int16_t& x, int16_t& z) {
    return FindTileInRows(player, false, x, z);
}

// Both states are singletons shared by all players. What belongs to one player, such as the
// planned time and the step, is therefore kept in that player's m_DynamicStruct.
void QelRegisterBotStates() {
    QelBrainLogic_Player::SetState(eQelAIState::Idle, &QelSingleton<QelStateLogic_PlayerIdle>::Instance());
    QelBrainLogic_Player::SetState(eQelAIState::RunEnd, &QelSingleton<QelStateLogic_PlayerObserve>::Instance());
    QelLogicRegistration::Mark(eQelLogicPart::BotStates);
}
