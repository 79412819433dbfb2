// The player record: bench stacks, board entries with their item lists, bag, synergy counting and
// tiers, equip codes, the board and bench moves, the two hashes and the initial values.
#include "simulation/state/QelBrainData_Player.h"

#include <stdexcept>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelCombineHash.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelUtility_Query.h"

namespace {

using Event = QelDelegateCenter::Event;

// Kept as a function-local static, so the pointer exists from the first use, whatever order the
// program's static objects start in. It is null until SetSynergySkillBrainMaker writes through the
// returned reference, and it is shared by all player records.
QelBrainData_Player::SynergySkillBrainMaker& SynergyMaker() {
    static QelBrainData_Player::SynergySkillBrainMaker maker = nullptr;
    return maker;
}

// Goes through unsigned types so that the upper half is simply cut off: -1 stays -1, and
// 4294967301 becomes 5.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

template <typename T>
bool ValidIndex(const std::optional<std::vector<T>>& list, int index) {
    // The order of the tests matters: the list must be present before its size is read, and a
    // negative index must be refused before the cast, which would turn it into a huge number.
    return list && index >= 0 && static_cast<std::size_t>(index) < list->size();
}

const TableItemData* ItemRow(int id) { return ConfigLibInterface::Instance().GetItemData(id); }

// Accepts null, so the result of ItemRow can be passed on directly. An AdditionalSpec of 0 or
// below means the item grants nothing.
bool GrantsSynergy(const TableItemData* item) { return item != nullptr && item->Ref().AdditionalSpec > 0; }

}  // namespace

// ---- board unit and bench slot ------------------------------------------------------------------

int32_t QelDynamicBrainStruct_Player::UnitInfo::CombineHash(int32_t hash) const {
    // Each call starts from the hash of the one before, so the order of the fields belongs to the
    // value and must stay the same wherever hashes are compared.
    hash = m_BrainInfo.CombineHash(hash);
    hash = m_CardInfo.CombineHash(hash);
    hash = QelCombineHash::CombineHashShort(hash, m_GridX);
    return QelCombineHash::CombineHashShort(hash, m_GridZ);
}

void QelDynamicBrainStruct_Player::HomeSlotInfo::PushCard(CardInfo card, QelItemIdList items) {
    // Must run before the assertion, because the (-1, -1) card of an emptied slot would never
    // equal the card being pushed.
    if (m_StackCount < 1) m_CardInfo = card;
    QelDebug::Assert(m_CardInfo == card, "Wrong bench slot!");
    ++m_StackCount;
    // The list of copies may be absent, for instance after ClearAll. It is made here so that entry
    // i keeps describing copy i.
    if (!m_Items) m_Items.emplace();
    m_Items->push_back(std::move(items));
}

QelItemIdList QelDynamicBrainStruct_Player::HomeSlotInfo::RemoveAt(int i) {
    // Pop on an empty slot arrives here with index -1 and gets an absent list.
    if (i < 0 || i >= m_StackCount) return std::nullopt;
    QelItemIdList items;
    // The item lists can be fewer than the copies. Such a copy is still taken off the count, and
    // its items come back absent.
    if (m_Items && static_cast<std::size_t>(i) < m_Items->size()) {
        items = std::move((*m_Items)[static_cast<std::size_t>(i)]);
        // The copies behind the removed one move up: in a stack of 3, taking copy 1 turns copy 2
        // into copy 1, so indices held by a caller are stale afterwards.
        m_Items->erase(m_Items->begin() + i);
    }
    --m_StackCount;
    // CanInsertToBench recognises a free slot by its card id and not by the count, so the card has
    // to go together with the last copy.
    if (m_StackCount == 0) m_CardInfo = CardInfo::Empty();
    return items;
}

void QelDynamicBrainStruct_Player::HomeSlotInfo::Clear(QelContext*) {
    // Empties the list but leaves it present, which is the same form that Init gives a slot.
    if (m_Items) m_Items->clear();
    m_CardInfo = CardInfo::Empty();
    m_StackCount = 0;
}

void QelDynamicBrainStruct_Player::HomeSlotInfo::CopyFrom(QelContext*, const HomeSlotInfo& src) { *this = src; }

int32_t QelDynamicBrainStruct_Player::HomeSlotInfo::CombineHash(int32_t hash) const {
    hash = m_CardInfo.CombineHash(hash);
    hash = QelCombineHash::CombineHashShort(hash, m_StackCount);
    if (m_Items) {
        for (const QelItemIdList& copy : *m_Items) {
            // An absent list adds as little as an empty one, so the two hash alike although
            // operator== tells them apart. Copies without items still count through the stack
            // count.
            if (!copy) continue;
            for (int16_t id : *copy) hash = QelCombineHash::CombineHashShort(hash, id);
        }
    }
    return hash;
}

// ---- dynamic struct --------------------------------------------------------------------------------

void QelDynamicBrainStruct_Player::SetGold(int32_t value) {
    // With the limits 0 and 99, a value of -5 is stored as 0 and 120 as 99.
    m_Gold = value < 0 ? 0 : (value > QelConstants::GOLD_MAX ? QelConstants::GOLD_MAX : value);
}

// An absent bench reports 0 free slots, not a full set of them.
int QelDynamicBrainStruct_Player::GetHomeEmptyNum() const {
    int empty = 0;
    if (m_HomeSlots) {
        for (const HomeSlotInfo& slot : *m_HomeSlots) empty += slot.m_StackCount <= 0 ? 1 : 0;
    }
    return empty;
}

void QelDynamicBrainStruct_Player::SwitchHomeCard(int i, int j) {
    if (!ValidIndex(m_HomeSlots, i) || !ValidIndex(m_HomeSlots, j) || i >= QelConstants::BENCH_UNIT_MAX ||
        j >= QelConstants::BENCH_UNIT_MAX) {
        return;
    }
    // Swaps whole slots, so count and item lists travel with the card. Either slot may be empty.
    std::swap((*m_HomeSlots)[static_cast<std::size_t>(i)], (*m_HomeSlots)[static_cast<std::size_t>(j)]);
}

int QelDynamicBrainStruct_Player::InsertHomeCard(CardInfo card, QelItemIdList items) {
    // A card without a positive id could equal the (-1, -1) card of an empty slot in the first
    // search below and be stacked there as if it were a real one.
    QelDebug::Assert(card.m_Id > 0, "");
    if (!m_HomeSlots) return -1;
    std::vector<HomeSlotInfo>& slots = *m_HomeSlots;
    // The whole bench is searched for an equal card before an empty slot is considered. With slot
    // 0 empty and the card in slot 1, the copy goes to slot 1; a single combined search would
    // split the stack over two slots.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].m_CardInfo == card) {
            slots[i].PushCard(card, std::move(items));
            return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].m_StackCount < 1) {
            slots[i].PushCard(card, std::move(items));
            return static_cast<int>(i);
        }
    }
    // Nothing has been stored at this point, and the item list passed by value ends with the call.
    return -1;
}

// Inserts into the board list and the item list at the same position, because entry i of one
// belongs to entry i of the other. Only the card's synergies are counted here; the new unit starts
// with no items, and whoever adds some must count theirs.
void QelDynamicBrainStruct_Player::AddToBoard(const UnitInfo& info, int index) {
    if (!m_BoardUnitInfoList) m_BoardUnitInfoList.emplace();
    if (!m_BoardUnitItems) m_BoardUnitItems.emplace();
    std::vector<UnitInfo>& board = *m_BoardUnitInfoList;
    std::vector<QelItemIdList>& items = *m_BoardUnitItems;
    // On a board of 3 units, index 1 inserts before the second unit, while 3, -1 and 7 all append.
    const std::size_t at = (index < 0 || static_cast<std::size_t>(index) > board.size()) ? board.size()
                                                                                          : static_cast<std::size_t>(index);
    board.insert(board.begin() + static_cast<std::ptrdiff_t>(at), info);
    // The smaller of the two positions keeps the iterator inside the item list should that list be
    // shorter than the board. The new entry is a present, empty list, not an absent one.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(at, items.size())), QelItemIdList(std::in_place));
    AddCardSynergy(info.m_CardInfo);
}

// Takes the unit's card and item synergies back and erases its board entry, but leaves the entry
// in m_BoardUnitItems. Call it while the items are still there, since they are read here, and then
// drop the item entry at the same index, as TryRetrieveUnit does. Otherwise the later item lists
// belong to the wrong units.
void QelDynamicBrainStruct_Player::RemoveFromBoard(int index) {
    if (!ValidIndex(m_BoardUnitInfoList, index)) return;
    const std::size_t at = static_cast<std::size_t>(index);
    // Has to precede the erase below, which destroys the entry that the card is read from.
    RemoveCardSynergy((*m_BoardUnitInfoList)[at].m_CardInfo);
    if (ValidIndex(m_BoardUnitItems, index) && (*m_BoardUnitItems)[at]) {
        for (int16_t id : *(*m_BoardUnitItems)[at]) {
            const TableItemData* item = ItemRow(id);
            if (GrantsSynergy(item)) RemoveItemSynergy(*item);
        }
    }
    m_BoardUnitInfoList->erase(m_BoardUnitInfoList->begin() + index);
}

void QelDynamicBrainStruct_Player::AddToEnemyList(const UnitInfo& info) {
    if (!m_EnemyUnitInfoList) m_EnemyUnitInfoList.emplace();
    m_EnemyUnitInfoList->push_back(info);
}

void QelDynamicBrainStruct_Player::RemoveFromEnemyList(int index) {
    if (ValidIndex(m_EnemyUnitInfoList, index)) m_EnemyUnitInfoList->erase(m_EnemyUnitInfoList->begin() + index);
}

void QelDynamicBrainStruct_Player::ClearEnemyList() { m_EnemyUnitInfoList.emplace(); }

// The key is the unit id without the level, so two copies of unit 12 at different levels share one
// key with count 2 and count once towards a tier.
void QelDynamicBrainStruct_Player::AddCardSynergy(CardInfo card) {
    const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
    if (row == nullptr) return;
    for (eUnitSpec spec : row->Ref().UnitSpec()) addSynergy(spec, card.m_Id);
}

// Pass the same card that was added: the synergies are looked up again by id and level, and
// another level's row could name different ones.
void QelDynamicBrainStruct_Player::RemoveCardSynergy(CardInfo card) {
    const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
    if (row == nullptr) return;
    for (eUnitSpec spec : row->Ref().UnitSpec()) removeSynergy(spec, card.m_Id);
}

void QelDynamicBrainStruct_Player::AddItemSynergy(const TableItemData& item) {
    // The minus sign keeps items apart from units: item 7 is stored under -7 and cannot merge with
    // unit 7. AdditionalSpec must be above 0, which the callers in this file check first.
    addSynergy(static_cast<eUnitSpec>(item.Ref().AdditionalSpec), -static_cast<int32_t>(item.Ref().m_Id));
}

void QelDynamicBrainStruct_Player::RemoveItemSynergy(const TableItemData& item) {
    removeSynergy(static_cast<eUnitSpec>(item.Ref().AdditionalSpec), -static_cast<int32_t>(item.Ref().m_Id));
}

void QelDynamicBrainStruct_Player::addSynergy(eUnitSpec synergy, int32_t key) {
    if (!m_SynergyInfo) m_SynergyInfo.emplace();
    // Missing entries are created on the way, and the count of a new key has to start at 0 for
    // this to give 1.
    ++(*m_SynergyInfo)[synergy][key];
}

void QelDynamicBrainStruct_Player::removeSynergy(eUnitSpec synergy, int32_t key) {
    if (!m_SynergyInfo) return;
    auto inner = m_SynergyInfo->find(synergy);
    if (inner == m_SynergyInfo->end()) return;
    auto entry = inner->second.find(key);
    if (entry == inner->second.end()) return;
    // The key must disappear with its last copy, because the number of keys is what decides the
    // tier. A count of 2 becomes 1 and the key stays; a count of 1 erases it. The synergy itself
    // remains with an empty key list, which GetAllOnBoardSynery has to skip.
    if (entry->second <= 1) {
        inner->second.erase(entry);
    } else {
        --entry->second;
    }
}

void QelDynamicBrainStruct_Player::ClearNeutralStates() {
    m_KilledNeutralNum = 0;
    m_TotalNeutralNum = 0;
    m_NeutralDropItems.emplace();
}

void QelDynamicBrainStruct_Player::AddItemToBag(int16_t id, int16_t n) {
    if (!m_ItemBagList) m_ItemBagList.emplace();
    // A first item of an id creates its entry with count 0, to which n is then added.
    int16_t& count = (*m_ItemBagList)[id];
    count = static_cast<int16_t>(count + n);
}

void QelDynamicBrainStruct_Player::AddItemsToBag(const std::vector<int16_t>& ids) {
    for (int16_t id : ids) AddItemToBag(id, 1);
}

void QelDynamicBrainStruct_Player::RemoveItemFromBag(int16_t id, int16_t n) {
    if (!m_ItemBagList) return;
    auto entry = m_ItemBagList->find(id);
    if (entry == m_ItemBagList->end()) return;
    entry->second = static_cast<int16_t>(entry->second - n);
    // Keeps every count left by a removal above 0. Taking 3 from a count of 2 drops the entry, and
    // the caller is not told that fewer were there.
    if (entry->second <= 0) m_ItemBagList->erase(entry);
}

// Checks one copy's list and appends the item if it is accepted; a refusal leaves the list
// unchanged. The order of the checks decides the code: a full copy carrying a synergy item reports
// -3, not -2. Neither the bag nor the synergy counters are touched here.
int16_t QelDynamicBrainStruct_Player::EquipCopy(QelItemIdList& copy, CardInfo card, int16_t itemId) {
    if (copy) {
        // One carried synergy item closes the copy to any further item, including one that grants
        // nothing.
        for (int16_t id : *copy) {
            if (GrantsSynergy(ItemRow(id))) return -3;
        }
    }
    const TableUnit::TableUnitData* unit = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
    const TableItemData* item = ItemRow(itemId);
    // The test applies only if the unit's row is found and the item grants a synergy; otherwise
    // only the item limit remains.
    if (unit && GrantsSynergy(item)) {
        for (eUnitSpec spec : unit->Ref().UnitSpec()) {
            if (static_cast<int32_t>(spec) == item->Ref().AdditionalSpec) return -4;
        }
    }
    if (!copy) {
        // The arguments are a length and a value: one element holding itemId.
        copy.emplace(1, itemId);
    } else if (copy->size() >= static_cast<std::size_t>(QelConstants::UNIT_MAX_ITEMS)) {
        return -2;
    } else {
        copy->push_back(itemId);
    }
    return 1;
}

// Counts no synergy for the item, since bench copies do not contribute. DeployHomeCard does so
// when the copy reaches the board.
int16_t QelDynamicBrainStruct_Player::EquipHomeUnitItem(int slot, int copy, int16_t itemId) {
    if (slot < 0 || itemId <= 0 || slot >= QelConstants::BENCH_UNIT_MAX || !ValidIndex(m_HomeSlots, slot)) return -1;
    HomeSlotInfo& home = (*m_HomeSlots)[static_cast<std::size_t>(slot)];
    if (home.m_StackCount <= 0) return -1;
    // The count alone is not enough, because the list of item lists may be absent or shorter than
    // the stack.
    if (copy < 0 || copy >= home.m_StackCount || !ValidIndex(home.m_Items, copy)) return -1;
    return EquipCopy((*home.m_Items)[static_cast<std::size_t>(copy)], home.m_CardInfo, itemId);
}

bool QelDynamicBrainStruct_Player::IsEqualToBoardUnit(CardInfo card, int x, int z, int index) const {
    if (!ValidIndex(m_BoardUnitInfoList, index)) return false;
    const UnitInfo& info = (*m_BoardUnitInfoList)[static_cast<std::size_t>(index)];
    return info.m_CardInfo == card && info.m_GridX == x && info.m_GridZ == z;
}

// Finds a board unit by card and cell. The overload below uses the brain id instead, which does
// not depend on the stored cell.
int QelDynamicBrainStruct_Player::GetBoardIdxByUnitInfo(CardInfo card, int x, int z) const {
    if (!m_BoardUnitInfoList) return -1;
    for (int i = 0; i < static_cast<int>(m_BoardUnitInfoList->size()); ++i) {
        if (IsEqualToBoardUnit(card, x, z, i)) return i;
    }
    return -1;
}

bool QelDynamicBrainStruct_Player::IsEqualToBoardUnit(CardInfo card, int64_t brainId, int index) const {
    if (!ValidIndex(m_BoardUnitInfoList, index)) return false;
    const UnitInfo& info = (*m_BoardUnitInfoList)[static_cast<std::size_t>(index)];
    // Both must agree: the right brain id with a different level is not a match, so callers have
    // to pass the card as the board entry now holds it.
    return info.m_CardInfo == card && static_cast<int64_t>(info.m_BrainInfo.m_BrainId) == brainId;
}

int QelDynamicBrainStruct_Player::GetBoardIdxByUnitInfo(CardInfo card, int64_t brainId) const {
    if (!m_BoardUnitInfoList) return -1;
    for (int i = 0; i < static_cast<int>(m_BoardUnitInfoList->size()); ++i) {
        if (IsEqualToBoardUnit(card, brainId, i)) return i;
    }
    return -1;
}

int16_t QelDynamicBrainStruct_Player::EquipBoardUnitItem(int16_t itemId, CardInfo card, int64_t brainId) {
    if (itemId <= 0) return -1;
    const int index = GetBoardIdxByUnitInfo(card, brainId);
    if (index < 0 || !ValidIndex(m_BoardUnitItems, index)) return -1;
    return EquipCopy((*m_BoardUnitItems)[static_cast<std::size_t>(index)], card, itemId);
}

// Replaces the unit's whole list without the checks of EquipCopy and without touching the synergy
// counters. The ids must not point at this same entry's list, which GetBoardUnitEquipedItems can
// hand out, because emplace destroys the old list before reading them.
void QelDynamicBrainStruct_Player::EquipBoardUnitItems(const std::vector<int16_t>* ids, CardInfo card, int x, int z) {
    if (ids == nullptr || ids->empty()) return;
    const int index = GetBoardIdxByUnitInfo(card, x, z);
    if (index < 0 || !ValidIndex(m_BoardUnitItems, index)) return;
    // Surplus ids are dropped from the end: with a limit of 2, the list 5, 8, 9 is stored as 5, 8.
    const std::size_t keep = std::min(ids->size(), static_cast<std::size_t>(QelConstants::UNIT_MAX_ITEMS));
    (*m_BoardUnitItems)[static_cast<std::size_t>(index)].emplace(ids->begin(), ids->begin() + static_cast<std::ptrdiff_t>(keep));
}

// The pointer leads into the board's item lists, so use it before a unit is added or removed;
// inserting or erasing an entry can leave it dangling.
std::vector<int16_t>* QelDynamicBrainStruct_Player::GetBoardUnitEquipedItems(CardInfo card, int x, int z) {
    const int index = GetBoardIdxByUnitInfo(card, x, z);
    if (index < 0 || !ValidIndex(m_BoardUnitItems, index)) return nullptr;
    QelItemIdList& items = (*m_BoardUnitItems)[static_cast<std::size_t>(index)];
    return items ? &*items : nullptr;
}

std::vector<int16_t>* QelDynamicBrainStruct_Player::GetBoardUnitEquipedItems(CardInfo card, int64_t brainId) {
    const int index = GetBoardIdxByUnitInfo(card, brainId);
    if (index < 0 || !ValidIndex(m_BoardUnitItems, index)) return nullptr;
    QelItemIdList& items = (*m_BoardUnitItems)[static_cast<std::size_t>(index)];
    return items ? &*items : nullptr;
}

// Erases the entry, so the later lists move up by one. To keep both lists aligned, the board entry
// at this index must go too, through RemoveFromBoard and before this call, because that method
// still reads the items.
QelItemIdList QelDynamicBrainStruct_Player::TakeBoardUnitEquipedItems(int index) {
    if (!ValidIndex(m_BoardUnitItems, index)) return QelItemIdList(std::in_place);
    QelItemIdList& entry = (*m_BoardUnitItems)[static_cast<std::size_t>(index)];
    QelItemIdList items;
    // Swaps the ids into a fresh list without copying them. An absent entry gives an absent
    // result, unlike an index out of range, which gives an empty list.
    if (entry) items.emplace().swap(*entry);
    m_BoardUnitItems->erase(m_BoardUnitItems->begin() + index);
    return items;
}

// Like TakeBoardUnitEquipedItems, but the items go to the bag one by one. The synergy counters are
// not changed here; RemoveFromBoard does that, and it needs the list this method erases.
void QelDynamicBrainStruct_Player::GiveBackBoardUnitItems(int index) {
    if (!ValidIndex(m_BoardUnitItems, index)) return;
    std::string text = "GiveBack Board UnitItems: " + std::to_string(index) + "  items: ";
    if (const QelItemIdList& items = (*m_BoardUnitItems)[static_cast<std::size_t>(index)]) {
        for (int16_t id : *items) {
            AddItemToBag(id, 1);
            text += std::to_string(id) + ", ";
        }
    }
    m_BoardUnitItems->erase(m_BoardUnitItems->begin() + index);
    QelDebug::Console(text);
}

void QelDynamicBrainStruct_Player::ClearAll() {
    // Works for every list type below and also makes an absent list present, so that later code
    // finds an empty list in either case.
    auto clear = [](auto& collection) {
        if (collection) {
            collection->clear();
        } else {
            collection.emplace();
        }
    };
    clear(m_BoardUnitInfoList);
    clear(m_EnemyUnitInfoList);
    clear(m_SynergyInfo);
    clear(m_ItemBagList);
    clear(m_BoardUnitItems);
    clear(m_CombineWaittingList);
    if (m_HomeSlots) {
        // Slots are reset in place, so the bench keeps its length and slot numbers stay valid. The
        // item lists become absent until PushCard makes them again.
        for (HomeSlotInfo& slot : *m_HomeSlots) slot = HomeSlotInfo{};
    }
    if (m_CardDealt) {
        for (CardInfo& card : *m_CardDealt) card = CardInfo();
    }
}

// HashDynamic returns this value, so differences in gold, bench or board do not show in it.
int32_t QelDynamicBrainStruct_Player::CombineHash(int32_t hash) const {
    hash = QelCombineHash::CombineHashLong(hash, m_Life.i());
    hash = QelCombineHash::CombineHashInt(hash, m_WinStreak);
    hash = QelCombineHash::CombineHashInt(hash, m_Wins);
    return QelCombineHash::CombineHashInt(hash, m_Loses);
}

// Absent lists add nothing. The equipped items of board units are not part of this hash, whereas
// those of bench copies are, through the slots.
int32_t QelDynamicBrainStruct_Player::CombineHash2(int32_t hash) const {
    hash = QelCombineHash::CombineHashInt(hash, m_Gold);
    hash = QelCombineHash::CombineHashBool(hash, m_LockCards);
    hash = QelCombineHash::CombineHashInt(hash, m_Exp);
    if (m_BoardUnitInfoList) {
        for (const UnitInfo& info : *m_BoardUnitInfoList) hash = info.CombineHash(hash);
    }
    if (m_HomeSlots) {
        for (const HomeSlotInfo& slot : *m_HomeSlots) hash = slot.CombineHash(hash);
    }
    if (m_CardDealt) {
        for (const CardInfo& card : *m_CardDealt) hash = card.CombineHash(hash);
    }
    for (uint32_t word : {m_QelAIRandom.m_w, m_QelAIRandom.m_z}) {
        // Computed on unsigned values so that the addition may wrap. Since both words enter by
        // exclusive or, exchanging m_w and m_z would give the same result.
        hash = static_cast<int32_t>(static_cast<uint32_t>(hash) ^ (word + QelCombineHash::LOW_ADDEND));
    }
    return hash;
}

// ---- record ----------------------------------------------------------------------------------------

void QelBrainData_Player::SetSynergySkillBrainMaker(SynergySkillBrainMaker maker) { SynergyMaker() = maker; }

// Makes the lists present because much of the record treats an absent one as a refusal: without a
// bench, for example, InsertHomeCard and TryRetrieveUnit return -1. m_NeutralDropItems stays
// absent until ClearNeutralStates.
void QelBrainData_Player::Init() {
    QelDynamicBrainStruct_Player& d = m_DynamicStruct;
    d.m_BoardUnitInfoList.emplace();
    d.m_EnemyUnitInfoList.emplace();
    // The bench gets its full length at once, and its methods fill or empty slots without ever
    // adding any.
    d.m_HomeSlots.emplace(static_cast<std::size_t>(QelConstants::BENCH_UNIT_MAX));
    for (QelDynamicBrainStruct_Player::HomeSlotInfo& slot : *d.m_HomeSlots) slot.m_Items.emplace();
    d.m_CardDealt.emplace(static_cast<std::size_t>(QelConstants::CARD_DEALT_EACH_TIME), CardInfo());
    d.m_SynergyInfo.emplace();
    d.m_ItemBagList.emplace();
    d.m_BoardUnitItems.emplace();
    d.m_CombineWaittingList.emplace();
    d.m_Map.emplace(QelConstants::CHESSBOARD_SIZE_X, QelConstants::CHESSBOARD_SIZE_Z);
    d.SetGold(QelConstants::GOLD_INIT);
    d.m_Wins = 0;
    d.m_Loses = 0;
}

void QelBrainData_Player::ReadDynamicFromStream(QelReadStream&) {
    throw std::logic_error("QelBrainData_Player: ReadDynamicFromStream is not implemented");
}

void QelBrainData_Player::WriteDynamicToStream(QelWriteStream&) const {
    throw std::logic_error("QelBrainData_Player: WriteDynamicToStream is not implemented");
}

// Counts different contributors, not copies: units 12, 12 and 30 together with item 7 give 3.
int QelBrainData_Player::GetSpecNum(eUnitSpec synergy) const {
    const auto& info = m_DynamicStruct.m_SynergyInfo;
    if (!info) return 0;
    auto entry = info->find(synergy);
    return entry == info->end() ? 0 : static_cast<int>(entry->second.size());
}

// The tier is the number of thresholds reached, so with thresholds 3 and 6 a count of 4 gives tier
// 1. Demon has further conditions, which can cancel a tier already reached.
int QelBrainData_Player::GetSynergyTier(eUnitSpec synergy) const {
    const auto& info = m_DynamicStruct.m_SynergyInfo;
    if (!info) return 0;
    const auto entry = info->find(synergy);
    if (entry == info->end()) return 0;
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(synergy);
    if (row == nullptr) return 0;
    const int count = static_cast<int>(entry->second.size());  // GetSpecNum
    int tier = 0;
    for (int32_t required : row->Ref().m_TierRequiredNum) tier += count >= required ? 1 : 0;
    // Every synergy but Demon ends here. This also ends the recursion below, which asks only for
    // DemonHunter.
    if (synergy != eUnitSpec::Demon || tier <= 0) return tier;
    // From here on the first rule that applies decides. The player's own DemonHunter tier of
    // exactly 2 keeps the Demon tier, even with several demons and whatever the opponent has.
    if (GetSynergyTier(eUnitSpec::DemonHunter) == 2) return tier;
    // Different Demon contributors cancel each other. Two copies of the same unit are one key and
    // do not.
    if (count > 1) return 0;
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(Context());
    // In a monster round the opponent's synergies are not consulted.
    if (level && level->m_DynamicStruct.m_IsNeutral) return tier;
    const auto* enemy = QelBrainCast<QelBrainData_Player>(m_DynamicStruct.m_EnemyPlayer.Get(Context()));
    if (enemy == nullptr) return tier;
    // An opponent with any active DemonHunter tier cancels the Demon tier.
    return enemy->GetSynergyTier(eUnitSpec::DemonHunter) <= 0 ? tier : 0;
}

std::map<eUnitSpec, int> QelBrainData_Player::GetAllActiveSynergyInfo() const {
    std::map<eUnitSpec, int> active;
    if (m_DynamicStruct.m_SynergyInfo) {
        for (const auto& [synergy, keys] : *m_DynamicStruct.m_SynergyInfo) {
            // Asks for the tier, not the raw count, so a cancelled Demon synergy is left out here
            // although GetAllOnBoardSynery still lists it.
            const int tier = GetSynergyTier(synergy);
            if (tier > 0) active[synergy] = tier;
        }
    }
    return active;
}

std::vector<eUnitSpec> QelBrainData_Player::GetAllOnBoardSynery() const {
    std::vector<eUnitSpec> onBoard;
    if (m_DynamicStruct.m_SynergyInfo) {
        for (const auto& [synergy, keys] : *m_DynamicStruct.m_SynergyInfo) {
            // Filters out synergies whose last contributor has left, as removeSynergy keeps their
            // empty entry. No threshold has to be reached.
            if (!keys.empty()) onBoard.push_back(synergy);
        }
    }
    return onBoard;
}

// Creates the lasting skills for two synergies: one skill for the player with Templar, and one
// buff per chosen unit with Homunculi. Other synergies are passed over.
void QelBrainData_Player::InitSynergy() {
    const eSide side = m_ConstData->m_SpawnStruct.m_Side;
    if ((side != eSide::Player && side != eSide::Enemy) || !m_DynamicStruct.m_SynergyInfo) return;
    std::vector<eUnitSpec> synergies;
    // The names are copied first because the maker receives this record as non-const, and a change
    // to the map during the loop would invalidate its iterators.
    for (const auto& entry : *m_DynamicStruct.m_SynergyInfo) synergies.push_back(entry.first);
    // Gives the skill a negative duration, which stands for no end here, and passes null through
    // so that the maker's result can be wrapped directly.
    auto endless = [](QelBrainData_Skill* skill) {
        if (skill) skill->m_DynamicStruct.m_Duration = QelFloat::FromScaledValue(-10000);
        return skill;
    };
    for (eUnitSpec synergy : synergies) {
        if (synergy != eUnitSpec::Templar && synergy != eUnitSpec::Homunculi) continue;
        const int tier = GetSynergyTier(synergy);
        if (tier <= 0) continue;
        // Checked only once a skill is really due, so a player with neither synergy active can run
        // without an installed maker.
        QelDebug::Assert(SynergyMaker() != nullptr, "InitSynergy: no synergy skill brain maker installed");
        if (synergy == eUnitSpec::Templar) {
            endless(SynergyMaker()(*this, synergy, tier, side));
            continue;
        }
        std::vector<QelBrainData_Unit*> units;
        if (m_DynamicStruct.m_BoardUnitInfoList) {
            for (const auto& info : *m_DynamicStruct.m_BoardUnitInfoList) {
                auto* unit = QelBrainCast<QelBrainData_Unit>(info.m_BrainInfo.Get(Context()));
                // An entry whose brain does not resolve to a unit gets no buff.
                if (unit == nullptr) continue;
                const TableUnit::TableUnitData* row = unit->TableConfig();
                bool homunculus = false;
                if (row) {
                    for (eUnitSpec spec : row->Ref().UnitSpec()) homunculus = homunculus || spec == eUnitSpec::Homunculi;
                }
                // At tier 1 only units with the Homunculi spec are chosen; from tier 2 every unit
                // found on the board is.
                if (tier >= 2 || homunculus) units.push_back(unit);
            }
        }
        // The units were gathered first, so the board list is not being walked while skills are
        // created. Each unit gets a skill of its own, because a single one cannot be shared here
        // without sharing its state.
        for (QelBrainData_Unit* unit : units) {
            if (QelBrainData_Skill* buff = endless(SynergyMaker()(*this, synergy, tier, side))) unit->AddBuff(buff, false);
        }
    }
}

void QelBrainData_Player::AddItemToBag(int16_t id, int16_t n) {
    if (id <= 0) return;
    m_DynamicStruct.AddItemToBag(id, n);
    // Raised after the bag has changed, so listeners read the new count. Without a context the
    // item is still stored, only silently.
    if (QelContext* context = Context()) context->RaiseEvent(*this, Event::UpdateItemBagUI, std::any(int32_t{0}), 0, 0, 0);
}

void QelBrainData_Player::AddItemsToBag(const std::vector<int16_t>& ids) {
    m_DynamicStruct.AddItemsToBag(ids);
    // One event covers the whole list, not one per item.
    if (QelContext* context = Context()) context->RaiseEvent(*this, Event::UpdateItemBagUI, std::any(int32_t{0}), 0, 0, 0);
}

void QelBrainData_Player::GiveBackBoardUnitItems(int index) {
    m_DynamicStruct.GiveBackBoardUnitItems(index);
    if (QelContext* context = Context()) context->RaiseEvent(*this, Event::UpdateItemBagUI, std::any(int32_t{0}), 0, 0, 0);
}

void QelBrainData_Player::EquipItemOnEnemyUnit(QelBrainData_Player* player, int16_t itemId, const QelBrainData_Unit& unit) {
    QelContext* context = Context();
    if (player == nullptr || context == nullptr) return;
    context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [&](QelBrainData& brain) {
        auto* candidate = QelBrainCast<QelBrainData_Unit>(&brain);
        // The match must be alive, belong to the given player and stand on the Enemy side; the
        // last condition leaves out the player's own original.
        if (candidate == nullptr || candidate->Hp() <= QelFloat() || candidate->PlayerBrain() != player ||
            candidate->m_ConstData->m_SpawnStruct.m_Side != eSide::Enemy || !candidate->UnitInfoEqualTo(unit, true)) {
            return QelFrameData::eBrainHandlerReturnValue::Continue;
        }
        QelDebug::Console("EquipItemOnEnemyUnit : " + std::to_string(player->BrainId()) + ", " + std::to_string(itemId) +
                          ", " + std::to_string(candidate->BrainId()));
        candidate->EquipItemDirectly(itemId);
        // Stops at the first match, so the item is given to one unit at most.
        return QelFrameData::eBrainHandlerReturnValue::Break;
    });
}

// Foretells whether InsertHomeCard would find a place: a slot with an equal card is enough even
// when no slot is free.
bool QelBrainData_Player::CanInsertToBench(CardInfo card) const {
    if (!m_DynamicStruct.m_HomeSlots) return false;
    for (const auto& slot : *m_DynamicStruct.m_HomeSlots) {
        if (slot.m_CardInfo == card || slot.m_CardInfo.m_Id <= 0) return true;
    }
    return false;
}

int QelBrainData_Player::CanSpawnOnBoard(int x, int z, int64_t movingUnitId) const {
    const int64_t occupant = GetUnitBrainIdByGrid(x, z);
    const QelDynamicBrainStruct_Player& d = m_DynamicStruct;
    // An id of 0 stands for a new unit. Only then does the board limit count, since a move leaves
    // the number of units unchanged. The occupied cell is tested first, so a full board reports -1
    // for a taken cell and 0 for a free one.
    if (movingUnitId == 0) {
        if (occupant >= 0) return -1;
        const auto& level = ConfigLibInterface::Instance().GetLvDataByExp(d.m_Exp);
        const std::size_t onBoard = d.m_BoardUnitInfoList ? d.m_BoardUnitInfoList->size() : 0;
        // With a limit of 5, the fifth unit passes because 4 are on the board, and the sixth is
        // refused.
        if (static_cast<int64_t>(onBoard) >= level.Ref().m_ChessNum) return 0;
    } else if (occupant >= 0 && occupant != movingUnitId) {
        return 6;
    }
    return MayArrangeBoardNow() ? 1 : -1;
}

bool QelBrainData_Player::MayArrangeBoardNow() const {
    if (const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(Context())) {
        const eQelAIState state = level->m_StaticStruct.m_InfoStruct.m_StateName;
        if (state == eQelAIState::Idle) return true;
        // At exactly 1 second this no longer holds, but the player's own state below can still
        // allow it.
        if (state == eQelAIState::Standby && level->m_StaticStruct.m_StateStruct.StateTime() < QelFloat(1.0f)) return true;
    }
    // Also the only rule left when there is no level brain.
    return m_DynamicStruct.m_Life > QelFloat() && m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Standby;
}

// Searches the live units by their current position, whereas GetBoardUnitIdByGrid reads the cells
// stored in the board list.
int64_t QelBrainData_Player::GetUnitBrainIdByGrid(int x, int z) const {
    QelContext* context = Context();
    if (context == nullptr) return -1;
    for (const QelBrainData_Unit* unit : QelUtility::SettledUnitsOf(*context, Low32(BrainId()))) {
        if (unit->m_ConstData->m_SpawnStruct.m_Side == eSide::Enemy) continue;
        const QelVector2& pos = unit->m_DynamicStruct.m_Position;
        // Positions are fractional and a cell covers a whole unit of length, so x 3.7 and z 2.0
        // lie in cell (3, 2).
        if (QelFloat::RoundDown(pos.x) == x && QelFloat::RoundDown(pos.z) == z) return unit->BrainId();
    }
    return -1;
}

int64_t QelBrainData_Player::GetBoardUnitIdByGrid(int x, int z) const {
    if (!m_DynamicStruct.m_BoardUnitInfoList) return -1;
    for (const auto& info : *m_DynamicStruct.m_BoardUnitInfoList) {
        if (info.m_GridX == x && info.m_GridZ == z) return info.m_BrainInfo.m_BrainId;
    }
    return -1;
}

// Looks up the board entry and a bench slot before changing anything, so every return of -1 leaves
// bench and board as they were.
int QelBrainData_Player::TryRetrieveUnit(QelBrainData_Unit& unit) {
    QelDynamicBrainStruct_Player& d = m_DynamicStruct;
    if (!d.m_BoardUnitInfoList || !d.m_HomeSlots) return -1;
    int index = -1;
    for (int i = 0; i < static_cast<int>(d.m_BoardUnitInfoList->size()); ++i) {
        if (static_cast<int64_t>((*d.m_BoardUnitInfoList)[static_cast<std::size_t>(i)].m_BrainInfo.m_BrainId) ==
            unit.BrainId()) {
            index = i;
            break;
        }
    }
    if (index < 0) return -1;
    // A copy, because the entry is erased before the card is used for the last event.
    const CardInfo card = (*d.m_BoardUnitInfoList)[static_cast<std::size_t>(index)].m_CardInfo;
    std::vector<QelDynamicBrainStruct_Player::HomeSlotInfo>& slots = *d.m_HomeSlots;
    int slot = -1;
    // Same preference as InsertHomeCard: an equal card anywhere on the bench wins over an empty
    // slot.
    for (int i = 0; i < static_cast<int>(slots.size()) && slot < 0; ++i) {
        if (slots[static_cast<std::size_t>(i)].m_CardInfo == card) slot = i;
    }
    for (int i = 0; i < static_cast<int>(slots.size()) && slot < 0; ++i) {
        if (slots[static_cast<std::size_t>(i)].m_StackCount <= 0) slot = i;
    }
    if (slot < 0) return -1;
    QelItemIdList items;
    // Copied, not moved: RemoveFromBoard below still needs the ids to take back the item
    // synergies.
    if (ValidIndex(d.m_BoardUnitItems, index)) items = (*d.m_BoardUnitItems)[static_cast<std::size_t>(index)];
    slots[static_cast<std::size_t>(slot)].PushCard(card, std::move(items));
    d.RemoveFromBoard(index);
    // Must follow RemoveFromBoard and use the same index, so that the remaining units keep their
    // own items.
    if (ValidIndex(d.m_BoardUnitItems, index)) d.m_BoardUnitItems->erase(d.m_BoardUnitItems->begin() + index);
    if (QelContext* context = Context()) {
        const QelVector2& pos = unit.m_DynamicStruct.m_Position;
        context->RaiseEvent(*this, Event::CardRetrieve, slot, pos.x.i(), pos.z.i());
        context->RaiseEvent(*this, Event::OnRemoveBoardUnit, card.m_Id, card.m_Lv, 0);
    }
    // The unit is not deleted here; it is sent into its Disappear state ahead of its other tasks.
    QelBrainLogicExtension::EndTaskAndPushNew(unit, eQelAIState::Disappear, QelAITaskPriority::Highest);
    return slot;
}

void QelBrainData_Player::DeployHomeCard(int slot, int copy, int x, int z) {
    QelDynamicBrainStruct_Player& d = m_DynamicStruct;
    if (slot < 0 || slot >= QelConstants::BENCH_UNIT_MAX || !ValidIndex(d.m_HomeSlots, slot)) return;
    QelDynamicBrainStruct_Player::HomeSlotInfo& home = (*d.m_HomeSlots)[static_cast<std::size_t>(slot)];
    if (home.m_CardInfo.m_Id < 1 || home.m_StackCount < 1) return;
    // A copy that is not in the stack would give a unit for nothing.
    if (copy < 0 || copy >= home.m_StackCount) return;
    // Copied before RemoveAt, which resets the slot's card when the last copy leaves.
    const CardInfo card = home.m_CardInfo;
    QelItemIdList items = home.RemoveAt(copy);
    const int16_t left = home.m_StackCount;
    auto* logic = QelBrainLogic::As<QelPlayerUnitLogic>(PlayerLogic());
    QelDebug::Assert(logic != nullptr, "DeployHomeCard: the player logic cannot create units");
    QelBrainData_Unit* unit = logic->CreateUnit(*this, card, static_cast<int16_t>(x), static_cast<int16_t>(z),
                                                eSide::Player, true, -1, false, -1);
    // The items go to the last board item list, so the new unit's entry must be the last one, as
    // AddToBoard makes it for index -1.
    if (items && d.m_BoardUnitItems && !d.m_BoardUnitItems->empty()) {
        QelItemIdList& last = d.m_BoardUnitItems->back();
        if (!last) last.emplace();
        for (int16_t id : *items) {
            last->push_back(id);
            const TableItemData* item = ItemRow(id);
            // The items start to count only now, as AddToBoard counted the card alone.
            // RemoveFromBoard later takes back the same contributions.
            if (item && item->Ref().AdditionalSpec >= 1) d.AddItemSynergy(*item);
        }
    }
    if (QelContext* context = Context()) {
        std::any object;
        // Stored as a base pointer because std::any hands a value out only under its exact type,
        // so listeners must ask for QelBrainData*. If no unit was made, the object stays empty.
        if (unit != nullptr) object = static_cast<QelBrainData*>(unit);
        context->RaiseEvent(*this, Event::DeployUnit, object, slot, left, 0);
        context->RaiseEvent(*this, Event::ShowActiveSynergy, object, 0, 0, 0);
    }
}

namespace {
// The context makes records of this class for the kind once this file is linked in.
const bool kRecordClassRegistered = (QelContext::RegisterBrainRecordClass<QelBrainData_Player>(eQelAIType::Player), true);
}  // namespace
