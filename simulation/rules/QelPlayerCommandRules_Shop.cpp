// Shop and economy commands: buying a dealt card onto the bench, buying experience, re-dealing and
// locking the shop, and taking items of the drop offer.
#include <algorithm>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelPlayerCommandRules.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelInputRules.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

using Event = QelDelegateCenter::Event;

// Carries out a player's shop and drop-offer commands on that player's dynamic data.
// QelInstallPlayerCommandRules ties each command id to its handler, and the handlers resolve the
// player through LivingPlayerOf and change nothing when it returns null. Handlers that read
// command fields downcast the input without a check, so each must be installed under the id of the
// type it casts to. Buying and re-dealing share the card list that EnsureShop creates on demand,
// and LockCards sets the flag that RefreshCards obeys.
bool ValidShopIndex(int index) { return index >= 0 && index < QelConstants::CARD_DEALT_EACH_TIME; }

// The list is optional and is made on first use with CARD_DEALT_EACH_TIME default cards.
// PickUpCard indexes it after checking against that same constant, so the list must keep this
// size.
void EnsureShop(QelDynamicBrainStruct_Player& d) {
    if (!d.m_CardDealt) d.m_CardDealt.emplace(static_cast<std::size_t>(QelConstants::CARD_DEALT_EACH_TIME), CardInfo());
}

void PickUpCard(QelInput& input, QelContext& context) {
    auto& command = static_cast<QelInput_PickUpCard&>(input);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr || !ValidShopIndex(command.m_CardIndex)) return;
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    EnsureShop(d);
    CardInfo& dealt = (*d.m_CardDealt)[static_cast<std::size_t>(command.m_CardIndex)];
    if (dealt.m_Id <= 0) return;
    // A copy, because dealt refers to the shop entry itself, which is emptied before the card goes
    // to the bench.
    const CardInfo card(dealt.m_Id, 1);
    const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, 1);
    // The refusals all come before gold, card entry or bench is touched, so a refused purchase
    // costs nothing. Gold equal to the cost is enough.
    if (row == nullptr || d.Gold() < row->Ref().m_Cost || !player->CanInsertToBench(card)) return;
    d.SetGold(d.Gold() - row->Ref().m_Cost);
    dealt = CardInfo::Empty();
    const int slot = d.InsertHomeCard(card, QelItemIdList());
    // Combining follows the insertion so that the new card can take part. The slot was fixed
    // earlier, so the event reports where the card was put, whatever combining does afterwards.
    const bool combined = QelBrainLogic_Player::CheckCombine(*player);
    context.RaiseEvent(*player, Event::PickupCard, command.m_CardIndex, slot, combined ? 1 : 0);
    context.RaiseEvent(*player, Event::PlayerGoldChange, d.Gold(), 0, 0);
}

void BuyExp(QelInput& input, QelContext& context) {
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr) return;
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    // Experience equal to PLAYER_MAX_EXP already refuses the purchase.
    if (d.Gold() < QelConstants::GOLD_BUY_EXP || d.m_Exp > QelConstants::PLAYER_MAX_EXP - 1) return;
    d.SetGold(d.Gold() - QelConstants::GOLD_BUY_EXP);
    context.RaiseEvent(*player, Event::PlayerGoldChange, d.Gold(), 0, 0);
    d.m_Exp += QelConstants::EXP_GAINED_BY_GOLD;
    // Carries the amount gained, whereas the gold event carries the new total.
    context.RaiseEvent(*player, Event::PlayerExpChange, QelConstants::EXP_GAINED_BY_GOLD, 1, 0);
}

void RefreshCards(QelInput& input, QelContext& context) {
    // Counted once, before the old cards are replaced, so the draws of one re-deal all receive the
    // same counts.
    const std::map<int32_t, int32_t> copies = QelUtility::GetCurFrameUnitsStatistic(context);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr) return;
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    // A locked shop refuses the paid re-deal too, and nothing is charged.
    if (d.m_LockCards || d.Gold() < QelConstants::GOLD_REFRESH_CARDS) return;
    d.SetGold(d.Gold() - QelConstants::GOLD_REFRESH_CARDS);
    EnsureShop(d);
    for (CardInfo& card : *d.m_CardDealt) {
        card = CardInfo(static_cast<int16_t>(QelBrainLogic_Player::GetRandomCard(*player, copies)), 1);
    }
    context.RaiseEvent(*player, Event::CardDealt, 1, 0, 0);
    context.RaiseEvent(*player, Event::PlayerGoldChange, d.Gold(), 0, 0);
}

void LockCards(QelInput& input, QelContext& context) {
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player != nullptr) player->m_DynamicStruct.m_LockCards = static_cast<QelInput_LockCards&>(input).mLockCards;
}

void ChooseItem(QelInput& input, QelContext& context) {
    const auto& command = static_cast<QelInput_ChooseItem&>(input);
    QelBrainData_Player* player = qel_commands::LivingPlayerOf(input, context);
    if (player == nullptr) return;
    QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    if (!command.itemIds.empty() && d.m_KilledNeutralNum > 0 && d.m_NeutralDropItems) {
        // Only items of the offer, each once.
        std::vector<int16_t> offer = *d.m_NeutralDropItems;
        for (int16_t id : command.itemIds) {
            auto found = std::find(offer.begin(), offer.end(), id);
            if (found == offer.end()) continue;
            // Each match uses up one entry of the copy: with an offer of 7, 7, 9 and a choice of
            // 7, 7, 7, two items are added and the third 7 is skipped.
            offer.erase(found);
            player->AddItemToBag(id, 1);
        }
    }
    // Reached after an empty or wholly unmatched choice as well, so the states are cleared
    // whatever was granted.
    d.ClearNeutralStates();
}

}  // namespace

namespace qel_commands {

// Searches the current frame only. Life must be above zero, so callers need just one null test to
// turn away both absent and eliminated players.
QelBrainData_Player* LivingPlayerOf(const QelInput& input, QelContext& context) {
    auto* player =
        QelBrainCast<QelBrainData_Player>(context.CurrentFrame().GetBrainByBrainId(input.m_BrainId, eQelAIType::Player));
    return player != nullptr && player->m_DynamicStruct.m_Life > QelFloat() ? player : nullptr;
}

}  // namespace qel_commands

void QelInstallBoardCommandRules();

void QelInstallPlayerCommandRules() {
    QelInputRules::Install(eQelInput::QelInput_PickUpCard, &PickUpCard);
    QelInputRules::Install(eQelInput::QelInput_BuyExp, &BuyExp);
    QelInputRules::Install(eQelInput::QelInput_RefreshCards, &RefreshCards);
    QelInputRules::Install(eQelInput::QelInput_LockCards, &LockCards);
    QelInputRules::Install(eQelInput::QelInput_ChooseItem, &ChooseItem);
    QelInstallBoardCommandRules();
}
