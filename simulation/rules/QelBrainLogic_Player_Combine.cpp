// Merging three equal cards (same unit, same star) of one player into the next star: copies come
// from the combine waiting list, the board and the bench; during a fight bench copies are parked
// in the waiting list instead of merging with board copies.
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"

namespace {

using Event = QelDelegateCenter::Event;
using HomeSlotInfo = QelDynamicBrainStruct_Player::HomeSlotInfo;
using Record = std::array<int32_t, 3>;

// Consumed copies are logged as three-number records. Waiting list copies carry this value in the
// first field, while bench copies carry their slot index and board copies the id of their brain.
constexpr int32_t kWaitingListSlot = 6;  // one past the last bench slot

// Copies of one card still available per source. CheckCombine lowers these as it takes copies, so
// they must stay in step with the lists themselves.
struct Counts {
    int b = 0;  // board
    int h = 0;  // bench
    int w = 0;  // waiting list
};

using CardKey = std::pair<int16_t, int16_t>;
// CardInfo is turned into an ordered pair so that it can serve as a map key.
CardKey KeyOf(CardInfo card) { return {card.m_Id, card.m_Lv}; }
// Stars 1 and 2 can rise, so 3 is the highest star a merge produces. An id of 0 or less marks an
// empty slot.
bool Mergeable(CardInfo card) { return card.m_Id > 0 && (card.m_Lv == 1 || card.m_Lv == 2); }

// Keeps the low 32 bits so that a 64-bit id fits a record field: 4294967301 becomes 5. Going
// through unsigned types keeps the upper bits from mattering.
int32_t Low32(int64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id))); }

void AppendItems(std::vector<int16_t>& items, const QelItemIdList& list) {
    if (list) items.insert(items.end(), list->begin(), list->end());
}

// Whether a bench merge of card that takes `need` copies from the bench (slots 5 down to 0) finds
// a slot for the merged card: one holding it, an empty one, or one the merge empties.
bool BenchMergeHasDestination(const std::vector<HomeSlotInfo>& slots, CardInfo card, CardInfo merged, int need) {
    // Walks from the last slot down, as the consuming loop in CheckCombine does, so the same slots
    // are counted as emptied. With need 3, a stack of 2 leaves need 1, and a following stack of 1
    // is then used up and frees its slot. A stack of 4 would keep one copy and free nothing.
    for (int i = static_cast<int>(slots.size()) - 1; i >= 0; --i) {
        const HomeSlotInfo& slot = slots[static_cast<std::size_t>(i)];
        if (slot.m_CardInfo == merged || slot.m_CardInfo.m_Id < 1) return true;
        if (slot.m_CardInfo == card && need > 0) {
            if (slot.m_StackCount <= need) return true;
            need -= slot.m_StackCount;
        }
    }
    return false;
}

}  // namespace

// Returns whether this call merged on the bench; a merge that lands on the board alone gives
// false. Nothing happens for a player without life or a context without a level.
bool QelBrainLogic_Player::CheckCombine(QelBrainData_Player& player) {
    QelContext* context = player.Context();
    QelDynamicBrainStruct_Player& d = player.m_DynamicStruct;
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(context);
    if (d.m_Life <= QelFloat() || level == nullptr) return false;
    if (!d.m_BoardUnitInfoList) d.m_BoardUnitInfoList.emplace();
    if (!d.m_HomeSlots) d.m_HomeSlots.emplace(static_cast<std::size_t>(QelConstants::BENCH_UNIT_MAX));
    if (!d.m_CombineWaittingList) d.m_CombineWaittingList.emplace();
    std::vector<QelDynamicBrainStruct_Player::UnitInfo>& board = *d.m_BoardUnitInfoList;
    std::vector<HomeSlotInfo>& bench = *d.m_HomeSlots;
    std::vector<HomeSlotInfo>& waiting = *d.m_CombineWaittingList;

    // Remembers cards in the order first seen: board, bench, then waiting list. Merges draw random
    // numbers and raise events, so they follow this order and not the sorted order of the map.
    std::vector<CardInfo> order;
    std::map<CardKey, Counts> counts;
    auto count = [&](CardInfo card) -> Counts& {
        auto [entry, added] = counts.try_emplace(KeyOf(card));
        if (added) order.push_back(card);
        return entry->second;
    };
    for (const auto& entry : board) {
        if (Mergeable(entry.m_CardInfo)) ++count(entry.m_CardInfo).b;
    }
    for (const HomeSlotInfo& slot : bench) {
        if (Mergeable(slot.m_CardInfo)) count(slot.m_CardInfo).h += slot.m_StackCount;
    }
    for (const HomeSlotInfo& entry : waiting) {
        if (Mergeable(entry.m_CardInfo)) count(entry.m_CardInfo).w += entry.m_StackCount;
    }

    // Outside Idle and Standby the board must not be touched. If board and bench together would
    // make three, one bench slot is parked for later: with one copy on the board and a bench stack
    // of 2, the stack moves to the waiting list and nothing merges now.
    const eQelAIState levelState = level->m_StaticStruct.m_InfoStruct.m_StateName;
    if (levelState != eQelAIState::Idle && levelState != eQelAIState::Standby) {
        for (CardInfo card : order) {
            Counts& c = counts[KeyOf(card)];
            if (c.b >= 1 && c.w == 0 && c.b + c.h >= 3) {
                for (HomeSlotInfo& slot : bench) {
                    if (!(slot.m_CardInfo == card)) continue;
                    HomeSlotInfo parked;
                    // The slot is copied before Clear, which would otherwise lose the stack and
                    // its items.
                    parked.CopyFrom(context, slot);
                    waiting.push_back(std::move(parked));
                    c.h -= slot.m_StackCount;
                    slot.Clear(context);
                    break;
                }
            }
            // With these two at zero, the merges below see bench copies alone and skip both the
            // waiting list and the board.
            c.b = 0;
            c.w = 0;
        }
    }

    bool benchMerge = false;
    bool boardMerge = false;
    for (CardInfo card : order) {
        Counts& c = counts[KeyOf(card)];
        const CardInfo merged(card.m_Id, static_cast<int16_t>(card.m_Lv + 1));
        // The number of merges is fixed up front: 7 copies give 2 merges and leave 1. Cards
        // produced here are not added to the counts.
        for (int merges = (c.b + c.h + c.w) / 3; merges > 0; --merges) {
            // Copies are taken from the waiting list first, then the board, then the bench. With 2
            // waiting, 1 on the board and 1 on the bench, the bench copy stays, and the result
            // goes to the board because a board copy was used.
            const int fromWaiting = std::min(c.w, 3);
            const bool usesBoard = fromWaiting < 3 && c.b >= 1;
            // A bench merge with nowhere to put the merged card is not made: no copy is lost.
            if (!usesBoard && !BenchMergeHasDestination(bench, card, merged, 3 - fromWaiting)) break;

            int consumed = 0;
            std::vector<int16_t> items;
            std::vector<Record> records;
            if (c.w >= 1) {
                // Going backwards lets an emptied entry be erased without shifting the entries
                // still to be visited.
                for (int i = static_cast<int>(waiting.size()) - 1; i >= 0 && consumed < 3; --i) {
                    HomeSlotInfo& entry = waiting[static_cast<std::size_t>(i)];
                    if (!(entry.m_CardInfo == card)) continue;
                    while (consumed < 3 && entry.m_StackCount > 0) {
                        AppendItems(items, entry.Pop());
                        ++consumed;
                        --c.w;
                        records.push_back({kWaitingListSlot, -1, -1});
                    }
                    if (entry.m_StackCount == 0) waiting.erase(waiting.begin() + i);
                }
            }
            int16_t tileX = 0;
            int16_t tileZ = 0;
            int boardIndex = -1;
            bool boardConsumed = false;
            if (consumed < 3 && c.b >= 1) {
                for (int i = static_cast<int>(board.size()) - 1; i >= 0 && consumed < 3; --i) {
                    // Taken by value because the entry is still read after RemoveFromBoard(i).
                    const QelDynamicBrainStruct_Player::UnitInfo entry = board[static_cast<std::size_t>(i)];
                    if (!(entry.m_CardInfo == card)) continue;
                    // The first board copy taken, the one with the highest index, decides the tile
                    // of the merged unit. boardIndex is overwritten each time and so ends as the
                    // lowest index taken.
                    if (!boardConsumed) {
                        tileX = entry.m_GridX;
                        tileZ = entry.m_GridZ;
                        boardConsumed = true;
                    }
                    boardIndex = i;
                    d.RemoveFromBoard(i);
                    AppendItems(items, d.TakeBoardUnitEquipedItems(i));
                    if (QelBrainData* unit = entry.m_BrainInfo.Get(context)) {
                        QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Disappear, QelAITaskPriority::Highest);
                    }
                    records.push_back({entry.m_BrainInfo.m_BrainId, entry.m_GridX, entry.m_GridZ});
                    --c.b;
                    ++consumed;
                }
            }
            if (consumed < 3 && c.h >= 1) {
                for (int i = static_cast<int>(bench.size()) - 1; i >= 0 && consumed < 3; --i) {
                    HomeSlotInfo& slot = bench[static_cast<std::size_t>(i)];
                    if (!(slot.m_CardInfo == card)) continue;
                    while (consumed < 3 && slot.m_StackCount > 0) {
                        AppendItems(items, slot.Pop());
                        ++consumed;
                        --c.h;
                        records.push_back({i, -1, -1});
                    }
                }
            }
            QelDebug::Assert(consumed == 3, "CheckCombine: fewer than three copies consumed");

            // The shuffle decides which items stay on the card when the three copies held more
            // than the limit.
            ShuffleList(items, player);
            std::vector<int16_t> extra;
            // The surplus is saved before the resize drops it. With a limit of 3 and 5 items,
            // those at index 4 and 3 go to the bag.
            for (int i = static_cast<int>(items.size()) - 1; i >= QelConstants::UNIT_MAX_ITEMS; --i) {
                extra.push_back(items[static_cast<std::size_t>(i)]);
            }
            if (items.size() > static_cast<std::size_t>(QelConstants::UNIT_MAX_ITEMS)) {
                items.resize(static_cast<std::size_t>(QelConstants::UNIT_MAX_ITEMS));
            }

            // A stack of the merged card is preferred over an empty slot, and the lowest index
            // wins in both searches. The check made before any copy was taken is what lets the
            // assert hold.
            if (!boardConsumed) {
                int destination = -1;
                for (std::size_t i = 0; i < bench.size() && destination < 0; ++i) {
                    if (bench[i].m_CardInfo == merged) destination = static_cast<int>(i);
                }
                for (std::size_t i = 0; i < bench.size() && destination < 0; ++i) {
                    if (bench[i].m_CardInfo.m_Id < 1) destination = static_cast<int>(i);
                }
                QelDebug::Assert(destination >= 0, "CheckCombine: no bench slot for the merged card");
                bench[static_cast<std::size_t>(destination)].PushCard(merged, QelItemIdList(items));
                context->RaiseEvent(player, Event::CombineOnBench, std::any(static_cast<QelBrainData*>(&player)),
                                    player.BrainId(), destination, 0);
                benchMerge = true;
            } else {
                QelBrainData_Unit* unit =
                    CreateUnitFor(player, merged, tileX, tileZ, eSide::Player, true, -1, false, boardIndex);
                // The items are stored under the card and tile first, because the unit then asks
                // the player for them with the same card and tile.
                d.EquipBoardUnitItems(&items, merged, tileX, tileZ);
                unit->RetrieveItemsFromPlayer(merged, tileX, tileZ, &player);
                context->RaiseEvent(*unit, Event::UnitLvUp, unit->BrainId(), merged.m_Lv, 1);
                // The new unit's record goes last, after those of the three consumed copies, so
                // the board event carries four records.
                records.push_back({Low32(unit->BrainId()), tileX, tileZ});
                context->RaiseEvent(player, Event::CombineOnBoard, std::any(records), player.BrainId(), 0, 0);
                boardMerge = true;
            }
            player.AddItemsToBag(extra);
        }
    }

    // A merged bench card may be the third of its own kind, which the old counts do not show, so
    // everything is counted again. The recursion ends because each merge turns three cards into
    // one.
    if (benchMerge && !boardMerge) CheckCombine(player);

    // Runs whether or not anything merged, and fills up the living units on the board, not just a
    // new one.
    if (player.GetSynergyTier(eUnitSpec::Troll) >= 1) {
        for (const auto& entry : board) {
            auto* unit = QelBrainCast<QelBrainData_Unit>(entry.m_BrainInfo.Get(context));
            // A dying unit stays dead.
            if (unit != nullptr && unit->Hp() > QelFloat()) unit->SetHp(unit->GetMaxHp(), nullptr);
        }
    }
    return benchMerge;
}
