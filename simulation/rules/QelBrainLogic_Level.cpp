// The level logic and the round cycle before the battle: DealCard, Idle (preparation), Standby
// (get ready), Final, Observe and the gauntlet states.
#include "simulation/rules/QelBrainLogic_Level.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/rules/QelLevelCommon.h"
#include "simulation/rules/QelLevelPlayerCalls.h"
#include "simulation/rules/QelNeutralMonsters.h"
#include "simulation/rules/QelStateLogic_LevelRun.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelUtility_Query.h"

using qel_level::IsLiving;
using qel_level::LivingPlayers;
using qel_level::Players;
using qel_level::RoundRow;
using qel_level::StateTime;
using qel_level::UpdateNumber;
using Event = QelDelegateCenter::Event;

namespace {

// These state objects are shared by every level machine in the process, so they must stay free of
// round data. Whatever has to last from one update to the next belongs in the level's or the
// players' m_DynamicStruct.
QelStateLogic_Init g_Init;
QelStateLogic_LevelDealCard g_DealCard;
QelStateLogic_LevelStandby g_Standby;
QelStateLogic_LevelIdle g_Idle;
QelStateLogic_LevelRun g_Run;
QelStateLogic_LevelFinal g_Final;
QelStateLogic_LevelObserve g_Observe;
QelStateLogic_LevelGachaWaiting g_GachaWaiting;
QelStateLogic_LevelGachaBattle g_GachaBattle;

// The any holds exactly a QelBrainData*. Storing a player or unit pointer directly would give it
// another type, and an any_cast to the base pointer would then fail.
std::any Object(QelBrainData* brain) { return std::any(brain); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Logic

QelBrainLogic_Level& QelBrainLogic_Level::Instance() {
    static QelBrainLogic_Level logic;
    return logic;
}

// Several keys do not describe the state behind them: Patrol deals cards, Stun is the final state
// and Skill_1 the observing one. The normal cycle runs Patrol, Idle, Standby, Run; Idle leaves it
// for Stun when fewer than two players live.
void QelBrainLogic_Level::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Init, &g_Init);
    TryAddState(machine, eQelAIState::Patrol, &g_DealCard);
    TryAddState(machine, eQelAIState::Standby, &g_Standby);
    TryAddState(machine, eQelAIState::Idle, &g_Idle);
    TryAddState(machine, eQelAIState::Run, &g_Run);
    TryAddState(machine, eQelAIState::Stun, &g_Final);
    TryAddState(machine, eQelAIState::Skill_1, &g_Observe);
    TryAddState(machine, eQelAIState::LevelGachaWaiting, &g_GachaWaiting);
    TryAddState(machine, eQelAIState::LevelGachaBattle, &g_GachaBattle);
}

// Chooses the first state by game mode. A level without a context starts with the normal cycle.
void QelBrainLogic_Level::PickupATask(QelBrainData& brain, QelTaskStruct& task) {
    const QelContext* context = brain.Context();
    const bool gacha = context != nullptr && context->m_GameMode == eGameMode::Gacha;
    QelAITaskFactory::FillTask(task, gacha ? eQelAIState::LevelGachaWaiting : eQelAIState::Patrol, 130);
}

// Phase changes go through here with priority 255, above the 130 of the task picked by default.
// The current task is ended as well, so the old phase does not resume later.
void QelBrainLogic_Level::ChangeTo(QelBrainData& level, eQelAIState state) {
    QelBrainLogicExtension::EndTaskAndPushNew(level, state, 255);
}

void QelBrainLogic_Level::PrintHash(QelBrainData_Level& level, const std::string& tag) {
    QelContext* context = level.Context();
    // Each hash is the seed of the next, so the order counts as well as the values: two
    // simulations have to visit players, units and skills in the same sequence to print the same
    // number. Without a context only the level is covered.
    int32_t hash = level.HashDynamic(0);
    if (context != nullptr) {
        for (QelBrainData_Player* player : LivingPlayers(*context)) {
            hash = player->HashDynamic(hash);
            hash = player->m_DynamicStruct.CombineHash2(hash);
        }
        for (eQelAIType kind : {eQelAIType::Unit, eQelAIType::Skill}) {
            context->CurrentFrame().IterateAllBrain_AIType(kind, [&](QelBrainData& brain) {
                hash = brain.HashDynamic(hash);
                return QelFrameData::eBrainHandlerReturnValue::Continue;
            });
        }
    }
    QelDebug::LogError(tag + " " + std::to_string(hash));
}

// ---------------------------------------------------------------------------------------------
// DealCard: one experience point per round, then the preparation.

void QelStateLogic_LevelDealCard::EnterState(QelBrainData& brain) { QelAIPureLogicState::EnterState(brain); }

void QelStateLogic_LevelDealCard::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    // The test for one exact update number makes the grant happen once per visit to this state.
    if (UpdateNumber(brain) != 4) return;
    QelBrainData_Level& level = qel_level::Level(brain);
    QelContext* context = brain.Context();
    if (context == nullptr) return;
    for (QelBrainData_Player* player : LivingPlayers(*context)) {
        QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
        // The round number is raised later, on entering Idle, so it is still 0 before the first
        // round and no experience is given then. A player already at the maximum gets neither the
        // point nor the event.
        if (level.m_DynamicStruct.m_Round > 0 && d.m_Exp <= QelConstants::PLAYER_MAX_EXP - 1) {
            d.m_Exp += QelConstants::EXP_GAINED_EACH_ROUND;
            context->RaiseEvent(*player, Event::PlayerExpChange, 1, 0, 1);
        }
    }
    QelBrainLogic_Level::ChangeTo(brain, eQelAIState::Idle);
}

// ---------------------------------------------------------------------------------------------
// Idle: the preparation phase.

void QelStateLogic_LevelIdle::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    QelBrainData_Level& level = qel_level::Level(brain);
    QelDynamicBrainStruct_Level& d = level.m_DynamicStruct;
    QelContext* context = brain.Context();
    if (context == nullptr) return;
    // Cleared on each entry; UpdateState repeats its LevelIdleInited event for as long as the flag
    // stays false.
    d.m_LevelIdleInited = false;

    // Drops of the neutral round just played (the flag still describes it). The row is read
    // clamped, like every other read of the round table.
    if (d.m_IsNeutral) {
        // This block has to run before the round number is raised below, because both the number
        // and the neutral flag must still describe the round just played.
        const TableRoundStruct* played = RoundRow(d.m_Round);
        if (played != nullptr && played->m_DropItem > 0) {
            const int dropRound = std::clamp(static_cast<int>(d.m_Round), 1, static_cast<int>(QelConstants::MaxRound));
            for (QelBrainData_Player* player : Players(*context)) {
                // Only a living player with at least one kill is given drops. For the others the
                // neutral counters are just cleared.
                if (IsLiving(*player) && player->m_DynamicStruct.m_KilledNeutralNum > 0) {
                    QelLevelPlayerCalls::SetDropItems(QelConstants::DROP_ITEM_NUM, *player, dropRound);
                    context->RaiseEvent(*player, Event::DropItems, played->m_DropItem, 0, 0);
                } else {
                    player->m_DynamicStruct.ClearNeutralStates();
                }
            }
        }
    }

    // From here on the round number means the round being prepared. Players who work out their bot
    // window before this line has run have to add one themselves, as DecisionWindow does.
    d.m_Round = static_cast<int16_t>(d.m_Round + 1);
    if (const TableRoundStruct* row = RoundRow(d.m_Round)) {
        d.m_IdleTime = row->m_TimePickupCard;
        // An opponent text of "0" marks a round between players; any other text is a monster list.
        d.m_IsNeutral = row->m_Opponent != "0";
    } else {
        d.m_IdleTime = QelConstants::TIME_PICKUP_CARD;
    }

    std::vector<QelBrainData_Player*> listed;
    for (QelBrainData_Player* player : Players(*context)) {
        if (!IsLiving(*player)) continue;
        // New numbers are drawn in odd rounds only. The following even round sorts by the same
        // numbers and so keeps the same ring, which is then walked the other way.
        if (d.m_Round % 2 != 0) {
            const int32_t draw = player->m_DynamicStruct.m_QelAIRandom.Int(0, 0x7fff);
            // The draw fills the upper part and the id the lower, so equal draws are still ordered
            // as long as ids stay below 32768. Draw 3 and id 7 give 3 * 32768 + 7 = 98311. The
            // largest product, 32767 * 32768 = 1073709056, fits into 32 bits.
            player->m_DynamicStruct.m_RandomNumber = draw * 32768 + static_cast<int32_t>(player->BrainId());
        }
        QelLevelPlayerCalls::CheckCombine(*player);
        listed.push_back(player);
    }

    // With one player left the event carries that player and a count of 1; with none it carries an
    // empty object and 0. The return matters: no opponents may be set for a match that is over.
    if (listed.size() < 2) {
        std::any object = listed.empty() ? std::any() : Object(listed.front());
        context->RaiseEvent(brain, Event::GameEnd, std::move(object), static_cast<int64_t>(listed.size()), 0, 0);
        QelBrainLogic_Level::ChangeTo(brain, eQelAIState::Stun);
        return;
    }

    // The comparison of random numbers turns the player list into the ring used for pairing,
    // independent of the order in which the players were iterated.
    std::sort(listed.begin(), listed.end(), [](const QelBrainData_Player* a, const QelBrainData_Player* b) {
        return QelBrainData_Player::SortByRandomNumber(*a, *b) < 0;
    });

    if (d.m_IsNeutral) {
        // Clearing the opponent keeps Standby from placing the units of the last round's enemy on
        // the board.
        for (QelBrainData_Player* player : listed) player->m_DynamicStruct.m_EnemyPlayer = QelBrainInfo();
        return;
    }
    const std::size_t n = listed.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Each player faces a neighbour in the ring. With A, B, C an odd round gives A-B, B-C, C-A
        // and an even one A-C, B-A, C-B, so with three or more the pairing is not mutual. Adding n
        // before subtracting 1 avoids unsigned underflow: for i = 0 and n = 3 the result is 2.
        const std::size_t enemy = d.m_Round % 2 != 0 ? (i + 1) % n : (i + n - 1) % n;
        QelLevelPlayerCalls::SetEnemyPlayer(*listed[i], *listed[enemy]);
    }
}

void QelStateLogic_LevelIdle::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Level& level = qel_level::Level(brain);
    const QelDynamicBrainStruct_Level& d = level.m_DynamicStruct;
    QelContext* context = brain.Context();
    if (context == nullptr) return;
    const int update = UpdateNumber(brain);

    // The change only queues the next phase; the rest of this update still runs.
    if (StateTime(brain) > qel_level::Seconds(d.m_IdleTime)) QelBrainLogic_Level::ChangeTo(brain, eQelAIState::Standby);

    // Raised on every fifth update until the flag is set, so a listener that misses the first
    // event gets another.
    if (update % 5 == 0 && !d.m_LevelIdleInited) context->RaiseEvent(brain, Event::LevelIdleInited, d.m_Round, update, 0);

    // The first round deals almost at once, on update 2; later rounds deal on update 40. Shops and
    // income both hang on this one update, so it must match only once per preparation.
    if (update == (d.m_Round == 1 ? 2 : 40)) {
        // The statistic of units is taken once before the loop, so all players draw against the
        // same numbers whatever their order.
        const std::map<int32_t, int32_t> copies = QelUtility::GetCurFrameUnitsStatistic(*context);
        for (QelBrainData_Player* player : LivingPlayers(*context)) {
            QelDynamicBrainStruct_Player& p = player->m_DynamicStruct;
            // A locked shop keeps its cards, but the lock is released below either way, so it
            // lasts for one deal unless the player sets it again.
            if (!p.m_LockCards) {
                if (!p.m_CardDealt) p.m_CardDealt.emplace();
                p.m_CardDealt->resize(static_cast<std::size_t>(QelConstants::CARD_DEALT_EACH_TIME));
                for (CardInfo& card : *p.m_CardDealt) {
                    card = CardInfo(static_cast<int16_t>(QelLevelPlayerCalls::GetRandomCard(*player, copies)), 1);
                }
            }
            p.m_LockCards = false;
            context->RaiseEvent(*player, Event::CardDealt);
            context->RaiseEvent(*player, Event::OnShopRefrshWhenIdle);
        }
        // Income is paid in a second loop, so all shop events come before the first gold event.
        for (QelBrainData_Player* player : LivingPlayers(*context)) PayIncome(*player, d.m_Round);
    }

    if (d.m_IsNeutral && update == 30) SpawnNeutralMonsters(*context, d.m_Round);
}

void QelStateLogic_LevelIdle::PayIncome(QelBrainData_Player& player, int round) {
    QelDynamicBrainStruct_Player& p = player.m_DynamicStruct;
    // Interest comes first because it has to be based on the savings alone, not on the income
    // added below. With 27 gold, 27 / 5 gives 5, subject to the maximum.
    p.SetGold(p.Gold() + std::min(p.Gold() / 5, static_cast<int32_t>(QelConstants::GOLD_INTEREST_MAX)));
    if (round > 1) {
        // The base gold is that of the round just played, so round 5 reads row 4. Rounds beyond
        // the table use its last row, and round 1 pays none because nothing was played before it.
        const TableRoundData* played = ConfigLibInterface::Instance().GetRoundData(
            std::min(round - 1, static_cast<int>(QelConstants::MaxRound)));
        if (played != nullptr) p.SetGold(p.Gold() + played->Ref().m_BaseGold);
        const int tier = player.GetSynergyTier(eUnitSpec::Rogue);
        if (tier >= 1) {
            const TableSynergyData* rogue = ConfigLibInterface::Instance().GetSynergyData(eUnitSpec::Rogue);
            if (rogue != nullptr) {
                const auto& paras = rogue->Ref().m_SynergyParas;
                // Tiers count from 1 and the parameter list from 0: tier 2 reads paras[1][0]. The
                // bounds test guards against a table with fewer entries than tiers, and fractions
                // are rounded down.
                const auto t = static_cast<std::size_t>(tier - 1);
                if (t < paras.size() && !paras[t].empty()) {
                    p.SetGold(p.Gold() + QelFloat::RoundDown(QelFloat(paras[t][0])));
                }
            }
        }
    }
    // Losing streaks are negative, and the absolute value makes them pay like winning ones.
    const int32_t streak = p.m_WinStreak < 0 ? -p.m_WinStreak : p.m_WinStreak;
    // The bonus starts with the second result in a row: a streak of 1 pays 0, one of 4 pays 3, up
    // to the maximum.
    if (streak >= 1) p.SetGold(p.Gold() + std::clamp(streak - 1, 0, static_cast<int32_t>(QelConstants::GOLD_STREAK_BONUS_MAX)));
    // One event after all parts reports the final amount, so listeners do not see the steps in
    // between.
    if (QelContext* context = player.Context()) context->RaiseEvent(player, Event::PlayerGoldChange, p.Gold(), 0, 0);
}

void QelStateLogic_LevelIdle::SpawnNeutralMonsters(QelContext& context, int round) {
    const TableRoundStruct* row = RoundRow(round);
    if (row == nullptr || row->m_Opponent == "0") return;
    // The list is parsed once and then used for every living player, so all of them meet the same
    // monsters in the same places.
    const QelNeutralMonsterList monsters = QelNeutralMonsterList::Parse(row->m_Opponent);
    for (QelBrainData_Player* player : Players(context)) {
        QelDynamicBrainStruct_Player& p = player->m_DynamicStruct;
        if (!IsLiving(*player)) {
            p.ClearNeutralStates();
            continue;
        }
        for (const QelNeutralMonsterList::Entry& monster : monsters.m_Entries) {
            // Total and kills are set before each monster is created. Repeating this is harmless,
            // as the whole list is created within this one call and the values are the same each
            // time. The kill count later decides about drops.
            p.m_TotalNeutralNum = static_cast<int16_t>(monsters.m_Count);
            p.m_KilledNeutralNum = 0;
            QelLevelPlayerCalls::CreateNeutralMonsters(*player, CardInfo(monster.m_UnitId, 1), monster.m_X, monster.m_Z);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Standby: the get-ready phase.

void QelStateLogic_LevelStandby::EnterState(QelBrainData& brain) { QelAIPureLogicState::EnterState(brain); }

void QelStateLogic_LevelStandby::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelContext* context = brain.Context();
    if (context == nullptr) return;
    const int update = UpdateNumber(brain);
    // Trimming must come before update 23, where the enemy's units are created, so that units over
    // the limit do not enter the opposing board.
    if (update == 20) {
        for (QelBrainData_Player* player : LivingPlayers(*context)) TrimBoard(*player);
    }
    if (update == 23) {
        for (QelBrainData_Player* player : LivingPlayers(*context)) {
            // In a neutral round no opponent is set, so the cast gives null and no units are
            // created.
            QelBrainData* enemy = player->m_DynamicStruct.m_EnemyPlayer.Get(context);
            if (auto* enemyPlayer = QelBrainCast<QelBrainData_Player>(enemy)) {
                QelLevelPlayerCalls::CreateEnemyUnits(*player, *enemyPlayer);
            }
        }
    }
    if (StateTime(brain) > qel_level::Seconds(QelConstants::TIME_READY_BATTLE)) {
        QelBrainLogic_Level::ChangeTo(brain, eQelAIState::Run);
    }
}

void QelStateLogic_LevelStandby::ExitState(QelBrainData& brain) {
    QelAIPureLogicState::ExitState(brain);
    if (QelContext* context = brain.Context()) {
        // Synergies are set up on the way out, when the boards have been trimmed and the battle is
        // about to start.
        for (QelBrainData_Player* player : LivingPlayers(*context)) player->InitSynergy();
    }
}

void QelStateLogic_LevelStandby::TrimBoard(QelBrainData_Player& player) {
    QelDynamicBrainStruct_Player& p = player.m_DynamicStruct;
    QelContext* context = player.Context();
    if (!p.m_BoardUnitInfoList || context == nullptr) return;
    const int capacity = ConfigLibInterface::Instance().GetLvDataByExp(p.m_Exp).Ref().m_ChessNum;
    // Walking from the end keeps the remaining indexes valid while entries are removed. With a
    // capacity of 5 and 7 units, indexes 6 and 5 go, so the units listed first stay.
    for (int index = static_cast<int>(p.m_BoardUnitInfoList->size()) - 1; index >= capacity && index >= 0; --index) {
        // A copy, because the entry is erased from the list before its card and brain are used for
        // the last time.
        const QelDynamicBrainStruct_Player::UnitInfo entry = (*p.m_BoardUnitInfoList)[static_cast<std::size_t>(index)];
        QelItemIdList items;
        // Items are kept in a second list that uses the same indexes but may be missing or shorter
        // than the unit list.
        if (p.m_BoardUnitItems && index < static_cast<int>(p.m_BoardUnitItems->size())) {
            items = (*p.m_BoardUnitItems)[static_cast<std::size_t>(index)];
        }
        auto* unit = QelBrainCast<QelBrainData_Unit>(entry.m_BrainInfo.Get(context));
        // The items go to the bench together with the card. A negative slot means the card found
        // no place and has to be sold.
        const int slot = p.InsertHomeCard(entry.m_CardInfo, items);
        if (slot >= 0) {
            p.RemoveFromBoard(index);
            // The item entry has to go as well, or the items behind it would be matched with the
            // wrong units.
            if (p.m_BoardUnitItems && index < static_cast<int>(p.m_BoardUnitItems->size())) {
                p.m_BoardUnitItems->erase(p.m_BoardUnitItems->begin() + index);
            }
            const QelVector2 position = unit != nullptr ? unit->m_DynamicStruct.m_Position : QelVector2();
            context->RaiseEvent(player, Event::CardRetrieve, slot, position.x.i(), position.z.i());
            context->RaiseEvent(player, Event::OnRemoveBoardUnit, entry.m_CardInfo.m_Id, entry.m_CardInfo.m_Lv, 0);
        } else {
            const TableUnit::TableUnitData* row =
                ConfigLibInterface::Instance().GetTableUnit().GetUnitData(entry.m_CardInfo.m_Id, entry.m_CardInfo.m_Lv);
            // The sale pays the price of this id and level; a card without a row is removed
            // without payment.
            if (row != nullptr) p.SetGold(p.Gold() + row->Ref().m_SoldPrice);
            p.RemoveFromBoard(index);
            // A sold card cannot carry its items, so they are handed back to the player. The items
            // sit in their own list, so the index still points to them after the unit has been
            // removed.
            player.GiveBackBoardUnitItems(index);
            context->RaiseEvent(player, Event::PlayerGoldChange, p.Gold(), 0, 0);
            context->RaiseEvent(player, Event::OnRemoveBoardUnit, entry.m_CardInfo.m_Id, entry.m_CardInfo.m_Lv, 0);
        }
        // The brain leaves the field in both cases. It was looked up before the removal, and it
        // may be null if it no longer exists.
        if (unit != nullptr) QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Disappear, 255);
    }
    QelLevelPlayerCalls::RecreateEnemyUnits(player);
}

// ---------------------------------------------------------------------------------------------
// GachaBattle: the exhibition runs until at most one unit is left.

void QelStateLogic_LevelGachaBattle::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelContext* context = brain.Context();
    // The check follows the global frame count, not the updates of this state, so the first one
    // can come anywhere within the first ten frames.
    if (context == nullptr || context->CurrentFrame().FrameCount() % 10 != 0) return;
    QelDynamicBrainStruct_Level& d = qel_level::Level(brain).m_DynamicStruct;
    // A battle that ended with no unit left has been reported once; nothing more to check.
    if (d.m_RunFinishState != 0) return;
    int count = 0;
    QelBrainData* last = nullptr;
    context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [&](QelBrainData& unit) {
        ++count;
        // Remembering the latest unit is enough: it is only used when the count is at most 1, and
        // then it is the sole survivor or still null.
        last = &unit;
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    if (count > 1) return;
    if (last == nullptr) {
        // The empty object tells listeners that the battle ended without a survivor.
        context->RaiseEvent(brain, Event::GameEnd, std::any(), 0, 0, 0);
        d.m_RunFinishState = 1;
        return;
    }
    context->RaiseEvent(brain, Event::GameEnd, Object(last), 0, 0, 0);
}
