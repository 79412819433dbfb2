// The record of one player of a match: gold, experience and life, the shop row, the bench, the
// board units with their items, the item bag, the synergy counters, the player's random generator
// and its board grid; with the bench, board, bag and synergy operations the rules and commands use.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/TableItem.h"
#include "simulation/kernel/QelAIRandom.h"
#include "simulation/kernel/QelFlatMap.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelMap.h"
#include "simulation/kernel/QelStorageKeeping.h"
#include "simulation/state/CardInfo.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelBrainInfo.h"

class QelBrainData_Skill;
class QelBrainData_Unit;

// An item list that may be absent (a bench copy bought from the shop carries none).
using QelItemIdList = std::optional<std::vector<int16_t>>;

struct QelDynamicBrainStruct_Player {
    // One unit on the board.
    struct UnitInfo {
        QelBrainInfo m_BrainInfo;
        CardInfo m_CardInfo;
        int16_t m_GridX = 0;
        int16_t m_GridZ = 0;

        UnitInfo() = default;
        UnitInfo(const QelBrainInfo& brainInfo, CardInfo card, int16_t x, int16_t z)
            : m_BrainInfo(brainInfo), m_CardInfo(card), m_GridX(x), m_GridZ(z) {}

        int32_t CombineHash(int32_t hash) const;
        bool operator==(const UnitInfo&) const = default;
    };

    // One bench slot: a stack of equal cards, one item list per copy in stack order.
    struct HomeSlotInfo {
        CardInfo m_CardInfo;
        int16_t m_StackCount = 0;
        std::optional<std::vector<QelItemIdList>> m_Items;

        int16_t StackCount() const { return m_StackCount; }
        // An empty slot takes the card; then a slot of that card gets one more copy carrying the
        // items; any other card fails the assertion "Wrong bench slot!".
        void PushCard(CardInfo card, QelItemIdList items);
        // Takes copy i out and hands its items (absent for an index outside the stack, which
        // changes nothing); the last copy leaves the card (-1, -1).
        QelItemIdList RemoveAt(int i);
        QelItemIdList Pop() { return RemoveAt(m_StackCount - 1); }
        // Card (-1, -1), count 0, no items.
        void Clear(QelContext* context);
        void CopyFrom(QelContext* context, const HomeSlotInfo& src);
        int32_t CombineHash(int32_t hash) const;
        bool operator==(const HomeSlotInfo&) const = default;
    };

    // Contributor key -> copy count, by ascending key.
    using SynergyContributors = QelFlatMap<int32_t, int32_t>;
    // By ascending synergy. Copied by every snapshot: flat, so a copy over a map of the same
    // synergies writes each list over its own storage.
    using SynergyMap = QelFlatMap<eUnitSpec, SynergyContributors>;

    int16_t m_MyUnitBrainId = 0;     // running number of the player's own units
    int16_t m_EnemyUnitBrainId = 0;  // running number of mirrored opponent units
    int32_t m_Gold = 0;              // 0..99 through the setter
    bool m_LockCards = false;
    int32_t m_Exp = 0;
    int32_t m_WinStreak = 0;
    QelBrainInfo m_EnemyPlayer;  // the player met in the current round
    QelFloat m_Life;             // 0 or below means eliminated
    int32_t m_Hash = 0;          // the player's units and skills, hashed when a battle ends
    QelStorageKeepingList<UnitInfo> m_BoardUnitInfoList;
    std::optional<std::vector<CardInfo>> m_CardDealt;  // the shop row of 5
    std::optional<QelMap> m_Map;                       // 6 x 8; own half z 0..3
    QelAIRandom m_QelAIRandom;
    int32_t m_RandomNumber = 0;
    std::optional<SynergyMap> m_SynergyInfo;  // per synergy: contributor key -> copy count
    QelStorageKeepingList<UnitInfo> m_EnemyUnitInfoList;
    std::optional<std::vector<HomeSlotInfo>> m_HomeSlots;  // the bench of 6
    QelFloat m_IdleDecisionTime;
    uint8_t m_IdleDecisonStep = 0;
    int16_t m_KilledNeutralNum = 0;
    int16_t m_TotalNeutralNum = 0;
    std::optional<std::vector<int16_t>> m_NeutralDropItems;
    int16_t m_Wins = 0;
    int16_t m_Loses = 0;
    int16_t m_RoundEndState = 0;
    float m_RoundEndTime = 0.0f;
    std::optional<std::map<int16_t, int16_t>> m_ItemBagList;  // item id -> count (above 0)
    // Equipped item ids per board unit; entry i belongs to board entry i.
    std::optional<std::vector<QelItemIdList>> m_BoardUnitItems;
    std::optional<std::vector<HomeSlotInfo>> m_CombineWaittingList;

    int32_t Gold() const { return m_Gold; }
    // Stores the value clamped to 0..99.
    void SetGold(int32_t value);
    const std::optional<std::vector<HomeSlotInfo>>& HomeUnitInfoList() const { return m_HomeSlots; }
    const std::optional<std::vector<UnitInfo>>& BoardUnitInfoList() const { return m_BoardUnitInfoList; }
    const std::optional<std::vector<CardInfo>>& CardDealt() const { return m_CardDealt; }
    std::optional<std::vector<QelItemIdList>>& BoardItemLists() { return m_BoardUnitItems; }

    // Bench.
    int GetHomeEmptyNum() const;
    void SwitchHomeCard(int i, int j);
    // The slot of an equal card, else the first empty slot, gets the copy; -1 when full.
    int InsertHomeCard(CardInfo card, QelItemIdList items);

    // Board.
    void AddToBoard(const UnitInfo& info, int index);
    void RemoveFromBoard(int index);
    void AddToEnemyList(const UnitInfo& info);
    void RemoveFromEnemyList(int index);
    void ClearEnemyList();

    // Synergies: a board unit contributes its unit id, an item granting a synergy minus its id.
    void AddCardSynergy(CardInfo card);
    void RemoveCardSynergy(CardInfo card);
    void AddItemSynergy(const TableItemData& item);
    void RemoveItemSynergy(const TableItemData& item);
    void addSynergy(eUnitSpec synergy, int32_t key);
    void removeSynergy(eUnitSpec synergy, int32_t key);

    void ClearNeutralStates();

    // Bag.
    void AddItemToBag(int16_t id, int16_t n);
    void AddItemsToBag(const std::vector<int16_t>& ids);
    void RemoveItemFromBag(int16_t id, int16_t n);

    // Equip codes: 1 done; -1 invalid; -2 the copy carries 2 items; -3 it carries an item that
    // grants a synergy; -4 the item's synergy is already the unit's own.
    int16_t EquipHomeUnitItem(int slot, int copy, int16_t itemId);
    bool IsEqualToBoardUnit(CardInfo card, int x, int z, int index) const;
    int GetBoardIdxByUnitInfo(CardInfo card, int x, int z) const;
    bool IsEqualToBoardUnit(CardInfo card, int64_t brainId, int index) const;
    int GetBoardIdxByUnitInfo(CardInfo card, int64_t brainId) const;
    int16_t EquipBoardUnitItem(int16_t itemId, CardInfo card, int64_t brainId);
    void EquipBoardUnitItems(const std::vector<int16_t>* ids, CardInfo card, int x, int z);
    // The matching board entry's own item list (not a copy); null when no entry matches or the
    // entry has no list.
    std::vector<int16_t>* GetBoardUnitEquipedItems(CardInfo card, int x, int z);
    std::vector<int16_t>* GetBoardUnitEquipedItems(CardInfo card, int64_t brainId);
    // Removes and hands out the list at index; an empty list for an index out of range.
    QelItemIdList TakeBoardUnitEquipedItems(int index);
    void GiveBackBoardUnitItems(int index);

    void ClearAll();

    // The player's part of the per-round hash: life, streak, wins and losses.
    int32_t CombineHash(int32_t hash) const;
    // The wide diagnostic hash of the shop and board.
    int32_t CombineHash2(int32_t hash) const;

private:
    int16_t EquipCopy(QelItemIdList& copy, CardInfo card, int16_t itemId);
};

class QelBrainData_Player;

// What the player record asks of the player logic.
class QelPlayerUnitLogic {
public:
    virtual ~QelPlayerUnitLogic() = default;
    // A unit brain for a card on the player's board (see the player logic).
    virtual QelBrainData_Unit* CreateUnit(QelBrainData_Player& player, CardInfo card, int16_t gridX, int16_t gridZ,
                                          eSide side, bool addToBoard, int16_t benchIdx, bool showFx,
                                          int32_t boardIdx) = 0;
};

class QelBrainData_Player final : public QelBrainDataOf<QelDynamicBrainStruct_Player> {
public:
    static constexpr eQelAIType kRecordClass = eQelAIType::Player;
    QelBrainData_Player() : QelBrainDataOf<QelDynamicBrainStruct_Player>(kRecordClass) {}

    // Makes the skill brain of a synergy for a player (installed by the brain factory).
    using SynergySkillBrainMaker = QelBrainData_Skill* (*)(QelBrainData_Player& player, eUnitSpec synergy, int tier,
                                                          eSide side);
    static void SetSynergySkillBrainMaker(SynergySkillBrainMaker maker);

    QelBrainLogic* PlayerLogic() const { return Logic(); }

    void Init() override;
    // Room for a full board and its mirrored opponent.
    void ReserveForCopies() override {
        m_DynamicStruct.m_BoardUnitInfoList.ReserveStorage(32);
        m_DynamicStruct.m_EnemyUnitInfoList.ReserveStorage(32);
    }
    int32_t HashDynamic(int32_t hash) const override { return m_DynamicStruct.CombineHash(hash); }
    // The player has no stream form: both throw std::logic_error.
    void ReadDynamicFromStream(QelReadStream& r) override;
    void WriteDynamicToStream(QelWriteStream& w) const override;

    // Ascending drawn ordering key: p1's key minus p2's, wrapping in 32 bits.
    static int SortByRandomNumber(const QelBrainData_Player& p1, const QelBrainData_Player& p2) {
        return static_cast<int32_t>(static_cast<uint32_t>(p1.m_DynamicStruct.m_RandomNumber) -
                                    static_cast<uint32_t>(p2.m_DynamicStruct.m_RandomNumber));
    }

    // Synergies.
    int GetSpecNum(eUnitSpec synergy) const;
    int GetSynergyTier(eUnitSpec synergy) const;
    std::map<eUnitSpec, int> GetAllActiveSynergyInfo() const;
    std::vector<eUnitSpec> GetAllOnBoardSynery() const;
    // At the start of a fight: the endless Templar and Homunculi effects.
    void InitSynergy();

    // Bag, with the UpdateItemBagUI event.
    void AddItemToBag(int16_t id, int16_t n);
    void AddItemsToBag(const std::vector<int16_t>& ids);
    void RemoveItemFromBag(int16_t id, int16_t n) { m_DynamicStruct.RemoveItemFromBag(id, n); }
    void GiveBackBoardUnitItems(int index);

    // On the opponent's record: the mirrored copy of the unit on player's board takes the item.
    void EquipItemOnEnemyUnit(QelBrainData_Player* player, int16_t itemId, const QelBrainData_Unit& unit);

    bool CanInsertToBench(CardInfo card) const;
    // 1 allowed, 0 board full, -1 refused, 6 cell taken by another unit while moving.
    int CanSpawnOnBoard(int x, int z, int64_t movingUnitId) const;
    // The player may arrange the board now (place, move or sell a board unit): while the level is
    // in Idle, in its first second of Standby, or while the player lives and is itself in Standby.
    bool MayArrangeBoardNow() const;
    int64_t GetUnitBrainIdByGrid(int x, int z) const;
    int64_t GetBoardUnitIdByGrid(int x, int z) const;
    // A board unit goes back to the bench: the slot, or -1.
    int TryRetrieveUnit(QelBrainData_Unit& unit);
    // A bench copy goes onto the board.
    void DeployHomeCard(int slot, int copy, int x, int z);
};
