// Board, bench and item commands: moving, retrieving and swapping board units, placing units from
// the bench or the shop, selling, reordering the bench and equipping items.
#include <string>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelPlayerCommandRules.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelInputRules.h"
#include "simulation/state/QelMapUnit.h"

namespace {

using Event = QelDelegateCenter::Event;

bool ValidBenchIndex(int index) { return index >= 0 && index < QelConstants::BENCH_UNIT_MAX; }

// Units stand in the middle of a cell: cell 3 gives 3.5. Rounding the position down gives the cell
// back, which SellBoardCard relies on.
QelFloat TileCentre(int cell) { return QelFloat(static_cast<float>(cell)) + QelFloat::FromScaledValue(5000); }

// Stored brain references hold 32-bit ids, so a 64-bit id is cut to its low half before it is
// compared with one. The unsigned steps keep the bits as they are.
int32_t Low32(int64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id))); }

QelBrainData_Unit* UnitOf(QelContext& context, int64_t brainId) {
    return QelBrainCast<QelBrainData_Unit>(context.CurrentFrame().GetBrainByBrainId(brainId, eQelAIType::Unit));
}

// The unit stands on the player's own side of the player's board.
bool IsOwnUnit(const QelBrainData_Unit& unit, const QelBrainData_Player& player) {
    return unit.m_DynamicStruct.m_PlayerBrain.m_BrainId == Low32(player.BrainId()) &&
           unit.m_ConstData->m_SpawnStruct.m_Side == eSide::Player;
}

// A missing unit row gives -1. Callers refuse the sale on a negative price, while a price of 0
// still sells.
int32_t SoldPrice(CardInfo card) {
    const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
    return row != nullptr ? row->Ref().m_SoldPrice : -1;
}

void PlaceOnTile(QelMap& map, QelBrainData_Unit& unit, int x, int z) {
    // The position is set first because the map call receives only the unit and no cell of its
    // own.
    unit.m_DynamicStruct.m_Position = QelVector2(TileCentre(x), TileCentre(z));
    QelMapUnit::SetMapPoint(map, unit);
}

// The senders let a player place, move or sell board units only at some moments of a round; a
// record that comes (or is stamped) at another moment is refused here too, on the frame it runs,
// so every client refuses the same records.
bool BoardMayChange(const QelBrainData_Player& player) { return player.MayArrangeBoardNow(); }

// Moves a unit to another cell, swaps it with the unit standing there, or takes it off the board.
// The entry's cell, the unit's position and the map must change together, since other commands
// find units through each of them.
void MoveHero(QelInput& input, QelContext& context) {
    const auto& command = static_cast<QelInput_MoveHero&>(input);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr || !BoardMayChange(*player)) return;
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    const int64_t id = player->GetUnitBrainIdByGrid(command.m_curGridX, command.m_curGridZ);
    if (id < 0) return;
    QelBrainData_Unit* unit = UnitOf(context, id);
    if (unit == nullptr) return;
    // A negative target coordinate is the request to take the unit off the board, not a bad cell.
    if (command.m_newGridX < 0 || command.m_newGridZ < 0) {
        player->TryRetrieveUnit(*unit);
    } else if (QelConstants::IsValidBoardPos(command.m_newGridX, command.m_newGridZ) && d.m_Map &&
               d.m_BoardUnitInfoList) {
        QelMap& map = *d.m_Map;
        std::vector<QelDynamicBrainStruct_Player::UnitInfo>& board = *d.m_BoardUnitInfoList;
        // Looked up before the loop changes any entry; afterwards the moved unit itself would be
        // found on the target cell.
        const int other = QelBrainLogic_Player::GetSlotUnitBoardIndex(*player, command.m_newGridX, command.m_newGridZ);
        for (auto& entry : board) {
            if (entry.m_GridX != command.m_curGridX || entry.m_GridZ != command.m_curGridZ) continue;
            entry.m_GridX = command.m_newGridX;
            entry.m_GridZ = command.m_newGridZ;
            // The entry's own unit: a merged unit can share its cell for a frame with the copy it
            // replaced, which is still fading out.
            auto* moving = QelBrainCast<QelBrainData_Unit>(entry.m_BrainInfo.Get(&context));
            if (moving == nullptr) moving = unit;
            // The old point is cleared while the unit still has its old position, because
            // PlaceOnTile overwrites it.
            map.SetMapPoint(moving->m_DynamicStruct.m_Position, 0);
            PlaceOnTile(map, *moving, command.m_newGridX, command.m_newGridZ);
        }
        if (other >= 0) {
            // The index is still valid, as the loop above changed entries but neither added nor
            // removed any. In a move from 1,2 to 3,1 the unit that stood on 3,1 gets 1,2.
            auto& entry = board[static_cast<std::size_t>(other)];
            entry.m_GridX = command.m_curGridX;
            entry.m_GridZ = command.m_curGridZ;
            if (auto* swapped = QelBrainCast<QelBrainData_Unit>(entry.m_BrainInfo.Get(&context))) {
                QelMapUnit::ClearMapPoint(map, *swapped);
                PlaceOnTile(map, *swapped, command.m_curGridX, command.m_curGridZ);
            }
        }
    }
    // The opponent's side holds copies of this board, so they are rebuilt. This also runs when the
    // target cell was refused.
    QelBrainLogic_Player::RecreateEnemyUnits(*player);
}

void SpawnUnit(QelInput& input, QelContext& context) {
    const auto& command = static_cast<QelInput_SpawnUnit&>(input);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr || !BoardMayChange(*player)) return;
    // Only a free cell of the own half: a cell off the grid would stop every client.
    if (!QelConstants::IsValidBoardPos(command.m_GridX, command.m_GridZ) ||
        QelBrainLogic_Player::SlotOccupied(*player, command.m_GridX, command.m_GridZ)) {
        return;
    }
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    if (command.m_FromBench) {
        // The record refuses a slot or copy index outside the bench and its stack.
        player->DeployHomeCard(command.m_Idx, command.m_StackSlotIdx, command.m_GridX, command.m_GridZ);
    } else {
        // Without the bench flag the same index names a dealt shop card, so it is checked against
        // the shop's size here.
        if (command.m_Idx < 0 || command.m_Idx >= QelConstants::CARD_DEALT_EACH_TIME || !d.m_CardDealt) return;
        CardInfo& dealt = (*d.m_CardDealt)[static_cast<std::size_t>(command.m_Idx)];
        if (dealt.m_Id <= 0) return;
        // Copied out because dealt is a reference into the shop, and the slot is emptied before
        // the unit is created. A card from the shop enters at level 1.
        const CardInfo card(dealt.m_Id, 1);
        const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, 1);
        // The last refusal: a missing row or too little gold returns before gold, shop or board
        // has changed.
        if (row == nullptr || d.Gold() < row->Ref().m_Cost) return;
        d.SetGold(d.Gold() - row->Ref().m_Cost);
        dealt = CardInfo::Empty();
        QelBrainData_Unit* unit = QelBrainLogic_Player::CreateUnitFor(*player, card, command.m_GridX, command.m_GridZ,
                                                                      eSide::Player, true, -1, false, -1);
        // The any holds exactly a QelBrainData pointer. Listeners must cast to that type, as
        // any_cast does not convert from a derived pointer.
        const std::any object(static_cast<QelBrainData*>(unit));
        context.RaiseEvent(*player, Event::PlayerGoldChange, d.Gold(), 0, 0);
        context.RaiseEvent(*player, Event::DeployUnit, object, -1, -1, -1);
        context.RaiseEvent(*player, Event::ShowActiveSynergy, object, 0, 0, 0);
    }
    QelBrainLogic_Player::RecreateEnemyUnits(*player);
}

void SellBenchCard(QelInput& input, QelContext& context) {
    const auto& command = static_cast<QelInput_SellBenchCard&>(input);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr || !ValidBenchIndex(command.mIdx)) return;
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    if (!d.m_HomeSlots || static_cast<int>(d.m_HomeSlots->size()) <= command.mIdx) return;
    QelDynamicBrainStruct_Player::HomeSlotInfo& slot = (*d.m_HomeSlots)[static_cast<std::size_t>(command.mIdx)];
    // An empty slot has nothing to sell. Unlike the board sale, selling from the bench is not tied
    // to the moments when the board may change.
    if (slot.m_CardInfo.m_Id <= 0 || slot.m_StackCount <= 0) return;
    const int32_t price = SoldPrice(slot.m_CardInfo);
    if (price < 0) return;
    d.SetGold(d.Gold() + price);
    // The last copy of the stack goes: with three copies, index 2. The price was read beforehand,
    // while the slot still held its card, and the items the copy carried return to the bag.
    const QelItemIdList items = slot.RemoveAt(slot.m_StackCount - 1);
    if (items) player->AddItemsToBag(*items);
    context.RaiseEvent(*player, Event::PlayerGoldChange, d.Gold(), 0, 0);
    context.RaiseEvent(*player, Event::OnUnitSell, command.mIdx, 0, 0);
}

void SellBoardCard(QelInput& input, QelContext& context) {
    const auto& command = static_cast<QelInput_SellBoardCard&>(input);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr || !BoardMayChange(*player)) return;
    QelBrainData_Unit* unit = UnitOf(context, command.mUnitBrainId);
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    if (unit != nullptr && IsOwnUnit(*unit, *player) && d.m_BoardUnitInfoList) {
        // The board is searched by cell, so the unit's position is turned back into one: 3.5
        // becomes 3.
        const int ux = QelFloat::RoundDown(unit->m_DynamicStruct.m_Position.x);
        const int uz = QelFloat::RoundDown(unit->m_DynamicStruct.m_Position.z);
        std::vector<QelDynamicBrainStruct_Player::UnitInfo>& board = *d.m_BoardUnitInfoList;
        for (int i = static_cast<int>(board.size()) - 1; i >= 0; --i) {
            // A copy, because RemoveFromBoard drops the entry while the last event still needs its
            // card id and level.
            const QelDynamicBrainStruct_Player::UnitInfo entry = board[static_cast<std::size_t>(i)];
            if (entry.m_GridX != ux || entry.m_GridZ != uz) continue;
            // The entry on the unit's cell must be that unit's.
            const int32_t price = SoldPrice(entry.m_CardInfo);
            // When the cell's entry belongs to another unit, or the card has no price, the sale
            // ends here with nothing changed. Ids are compared by their low 32 bits.
            if (entry.m_BrainInfo.m_BrainId != Low32(unit->BrainId()) || price < 0) break;
            d.SetGold(d.Gold() + price);
            context.RaiseEvent(*player, Event::PlayerGoldChange, d.Gold(), 0, 0);
            QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Disappear, QelAITaskPriority::Highest);
            d.RemoveFromBoard(i);
            // The item lists are kept apart from the board entries, so index i still names the
            // sold unit's items after its entry is gone.
            player->GiveBackBoardUnitItems(i);
            context.RaiseEvent(*player, Event::OnUnitSell, command.mUnitBrainId, 0, 0);
            context.RaiseEvent(*player, Event::OnRemoveBoardUnit, entry.m_CardInfo.m_Id, entry.m_CardInfo.m_Lv, 0);
            break;
        }
    }
    QelBrainLogic_Player::RecreateEnemyUnits(*player);
}

void SwitchBenchPosition(QelInput& input, QelContext& context) {
    const auto& command = static_cast<QelInput_SwitchBenchPosition&>(input);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr || !ValidBenchIndex(command.m_BenchIdx1) || !ValidBenchIndex(command.m_BenchIdx2)) return;
    player->m_DynamicStruct.SwitchHomeCard(command.m_BenchIdx1, command.m_BenchIdx2);
    // The first index is wrapped in an any and travels as the event's object, the second as its
    // first number. Listeners must read them from those two places.
    context.RaiseEvent(*player, Event::SwtichBenchPosition, std::any(command.m_BenchIdx1), command.m_BenchIdx2, 0, 0);
}

// An id that is listed with a count of zero is treated as not held.
bool InBag(const QelDynamicBrainStruct_Player& d, int16_t itemId) {
    if (!d.m_ItemBagList) return false;
    auto found = d.m_ItemBagList->find(itemId);
    return found != d.m_ItemBagList->end() && found->second >= 1;
}

void EquipUnitItem(QelInput& input, QelContext& context) {
    const auto& command = static_cast<QelInput_EquipUnitItem&>(input);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr || command.itemId <= 0) return;
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    // Only an item the player holds.
    if (!InBag(d, command.itemId) || command.homeIdx >= QelConstants::BENCH_UNIT_MAX) return;
    // An occupied bench slot takes precedence over the unit id. A negative index or an empty slot
    // falls through to the board unit below.
    if (command.homeIdx >= 0 && d.m_HomeSlots && command.homeIdx < static_cast<int>(d.m_HomeSlots->size()) &&
        (*d.m_HomeSlots)[static_cast<std::size_t>(command.homeIdx)].m_StackCount > 0) {
        const int16_t r = d.EquipHomeUnitItem(command.homeIdx, 0, command.itemId);
        // Only result 1 uses up the item. Other results leave it in the bag, yet the event below
        // still reports them.
        if (r == 1) player->RemoveItemFromBag(command.itemId, 1);
        QelDebug::Console("QelInput_Equip home: " + std::to_string(r) + ", " + std::to_string(command.itemId) +
                          " -> " + std::to_string(command.homeIdx));
        context.RaiseEvent(*player, Event::EquipHomeItem, r, command.homeIdx, command.itemId);
        return;
    }
    if (command.unitBrainId <= 0) return;
    QelBrainData_Unit* unit = UnitOf(context, command.unitBrainId);
    // The copies on an opponent's board belong to another player or side, so this test keeps the
    // command to units on the player's own side.
    if (unit == nullptr || !IsOwnUnit(*unit, *player)) return;
    const int r = unit->EquipItemOnBoard(command.itemId);
    QelDebug::Console("QelInput_Equip board: " + std::to_string(r) + ", " + std::to_string(command.itemId) + " -> " +
                      std::to_string(command.unitBrainId));
    if (r == 1) {
        const TableItemData* item = ConfigLibInterface::Instance().GetItemData(command.itemId);
        // An item with an additional spec also counts toward the player's synergies, so it is
        // added once the unit has accepted it.
        if (item != nullptr && item->Ref().AdditionalSpec >= 1) d.AddItemSynergy(*item);
        player->RemoveItemFromBag(command.itemId, 1);
        // The current opponent has a copy of this unit on its board, so the item is passed on to
        // that copy too. Without an opponent this step is skipped.
        if (auto* opponent = QelBrainCast<QelBrainData_Player>(d.m_EnemyPlayer.Get(&context))) {
            player->EquipItemOnEnemyUnit(opponent, command.itemId, *unit);
        }
    }
    context.RaiseEvent(*player, Event::EquipBoardItem, r, command.unitBrainId, command.itemId);
}

}  // namespace

void QelInstallBoardCommandRules() {
    // Each rule casts its input, unchecked, to the type of the command it is installed for, so an
    // id must stay paired with its own function.
    QelInputRules::Install(eQelInput::QelInput_MoveHero, &MoveHero);
    QelInputRules::Install(eQelInput::QelInput_SpawnUnit, &SpawnUnit);
    QelInputRules::Install(eQelInput::QelInput_SellBenchCard, &SellBenchCard);
    QelInputRules::Install(eQelInput::QelInput_SellBoardCard, &SellBoardCard);
    QelInputRules::Install(eQelInput::QelInput_SwitchBenchPosition, &SwitchBenchPosition);
    QelInputRules::Install(eQelInput::QelInput_EquipUnitItem, &EquipUnitItem);
}
