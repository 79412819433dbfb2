// Player record: gold clamp, bench stacks, board entries with their item lists, synergy counting
// and tiers, equip codes, deploy and retrieve with their events, the two hashes and deep copies.
#include "simulation/state/tests/QelRecordsFixture.h"

using namespace records_test;
using Event = QelDelegateCenter::Event;
using UnitInfo = QelDynamicBrainStruct_Player::UnitInfo;
using HomeSlotInfo = QelDynamicBrainStruct_Player::HomeSlotInfo;

namespace {

// Every test starts with one freshly spawned player. D() and Bench() reach straight into its
// dynamic struct, so a test can set up state piece by piece and then check what the player-level
// methods make of it.
class PlayerRecordTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        m_Player = SpawnPlayer();
    }
    QelDynamicBrainStruct_Player& D() { return m_Player->m_DynamicStruct; }
    // Dereferences the optional collection, so it may be called only while m_HomeSlots is present,
    // as it is after Init.
    std::vector<HomeSlotInfo>& Bench() { return *D().m_HomeSlots; }
    // A unit on the board as the player logic places it.
    QelBrainData_Unit* Place(int unitId, int x, int z, int level = 1) {
        // Goes through the player logic, so one call adds the board entry, its item list and the
        // unit's synergy contribution. Tests that need the synergies or the two board lists to
        // agree rely on this.
        return TestPlayerLogic().CreateUnit(*m_Player, CardInfo(static_cast<int16_t>(unitId), static_cast<int16_t>(level)),
                                            static_cast<int16_t>(x), static_cast<int16_t>(z), eSide::Player, true, -1,
                                            false, -1);
    }
    QelBrainData_Player* m_Player = nullptr;
};

TEST_F(PlayerRecordTest, InitCreatesEveryCollectionAndGoldIsClamped) {
    const QelDynamicBrainStruct_Player& d = D();
    ASSERT_TRUE(d.m_BoardUnitInfoList && d.m_EnemyUnitInfoList && d.m_HomeSlots && d.m_CardDealt && d.m_SynergyInfo &&
                d.m_ItemBagList && d.m_BoardUnitItems && d.m_CombineWaittingList && d.m_Map);
    // Six slots exist from the start, and each holds an empty list of copies, not a null one.
    // ClearAll leaves the slot lists null instead, so code that fills a slot has to cope with both
    // forms.
    EXPECT_EQ(d.m_HomeSlots->size(), 6u);
    for (const HomeSlotInfo& slot : *d.m_HomeSlots) EXPECT_TRUE(slot.m_Items && slot.m_Items->empty());
    EXPECT_EQ(*d.m_CardDealt, std::vector<CardInfo>(5, CardInfo(0, 0)));
    EXPECT_EQ(d.m_Map->SizeX(), 6);
    EXPECT_EQ(d.m_Map->SizeZ(), 8);
    // This collection stays null after Init, which lets the snapshot test use it to check that
    // null is copied as null.
    EXPECT_FALSE(d.m_NeutralDropItems.has_value());
    EXPECT_EQ(d.Gold(), 1);
    // Gold is held within 0 to 99: 150 is stored as 99 and -3 as 0, while both limits themselves
    // pass unchanged.
    for (auto [set, stored] : std::vector<std::pair<int, int>>{{150, 99}, {-3, 0}, {99, 99}, {0, 0}, {42, 42}}) {
        D().SetGold(set);
        EXPECT_EQ(D().Gold(), stored) << set;
    }
}

TEST_F(PlayerRecordTest, BenchStacksEqualCardsAndEmptiesTheLastCopy) {
    D().InsertHomeCard(CardInfo(2, 1), std::nullopt);
    // Slot 0 already holds a different card, so this one goes to slot 1. The return value is the
    // index of the slot used.
    EXPECT_EQ(D().InsertHomeCard(CardInfo(1, 1), std::vector<int16_t>{10}), 1);
    // An equal card is preferred over an earlier empty slot.
    Bench()[0].RemoveAt(0);
    EXPECT_EQ(Bench()[0].m_CardInfo, CardInfo::Empty());
    EXPECT_EQ(D().InsertHomeCard(CardInfo(1, 1), std::nullopt), 1);
    EXPECT_EQ(Bench()[1].StackCount(), 2);
    // Both copies of card (1, 1) share slot 1, so five of the six slots still count as empty.
    EXPECT_EQ(D().GetHomeEmptyNum(), 5);

    // Out of range: nothing; the copies come out in stack order with their own lists.
    EXPECT_FALSE(Bench()[1].RemoveAt(2).has_value());
    // Index 2 is one past the end of a stack of two, so the refused removal must leave both copies
    // in place.
    EXPECT_EQ(Bench()[1].StackCount(), 2);
    // Pop takes the newest copy first. An empty result here does not mean that nothing was
    // removed: the copy came out, and its own list was null. The next Pop returns the older copy
    // with item 10.
    EXPECT_FALSE(Bench()[1].Pop().has_value()) << "a copy from the shop carries no list";
    EXPECT_EQ(Bench()[1].Pop(), (QelItemIdList(std::vector<int16_t>{10})));
    EXPECT_EQ(Bench()[1].m_CardInfo, CardInfo::Empty());
    EXPECT_EQ(Bench()[1].StackCount(), 0);
    EXPECT_TRUE(m_Player->CanInsertToBench(CardInfo(5, 1)));

    // Six different cards fill the bench, so slot i now holds unit i + 1 at level 2. The checks
    // below rely on this layout.
    for (int16_t id = 1; id <= 6; ++id) EXPECT_GE(D().InsertHomeCard(CardInfo(id, 2), std::nullopt), 0);
    // With no equal card and no empty slot the insertion reports -1 instead of asserting.
    EXPECT_EQ(D().InsertHomeCard(CardInfo(7, 1), std::nullopt), -1);
    EXPECT_FALSE(m_Player->CanInsertToBench(CardInfo(7, 1)));
    // A full bench still accepts a card it already holds: (3, 2) can be stacked in slot 2.
    EXPECT_TRUE(m_Player->CanInsertToBench(CardInfo(3, 2)));

    // Pushing straight into a slot skips the search, so the slot itself insists on an equal card.
    // Slot 0 holds (1, 2), and (9, 1) trips the assertion, whose text is recorded in m_Errors.
    EXPECT_THROW(Bench()[0].PushCard(CardInfo(9, 1), std::nullopt), QelAssertException);
    EXPECT_EQ(m_Errors.back(), "Wrong bench slot!");
    // Unit id 0 is a broken precondition and asserts, unlike a full bench, which is a normal
    // outcome with a return code.
    EXPECT_THROW(D().InsertHomeCard(CardInfo(0, 1), std::nullopt), QelAssertException);

    D().SwitchHomeCard(0, 5);
    EXPECT_EQ(Bench()[0].m_CardInfo, CardInfo(6, 2));
    // Index 6 is past the last slot, so the swap is ignored and slot 0 keeps the card it got from
    // slot 5.
    D().SwitchHomeCard(0, 6);
    EXPECT_EQ(Bench()[0].m_CardInfo, CardInfo(6, 2));
}

// Each synergy has an inner map from contributor to number of copies. The count used for tiers is
// the number of keys, so copies matter only when units leave.
TEST_F(PlayerRecordTest, SynergiesCountDistinctUnitsAndItems) {
    Place(1, 0, 0);
    Place(1, 1, 0);
    EXPECT_EQ(m_Player->GetSpecNum(eUnitSpec::Troll), 1) << "two copies of one unit count once";
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::Troll), 0);
    // The first removal lowers the copy count from 2 to 1 and the contributor stays. The remaining
    // unit moves down to index 0, so the second removal uses the same index.
    D().RemoveFromBoard(0);
    EXPECT_EQ(m_Player->GetSpecNum(eUnitSpec::Troll), 1);
    D().RemoveFromBoard(0);
    EXPECT_EQ(m_Player->GetSpecNum(eUnitSpec::Troll), 0);
    EXPECT_EQ(D().m_SynergyInfo->count(eUnitSpec::Troll), 1u) << "the inner map stays, empty";
    EXPECT_TRUE(m_Player->GetAllOnBoardSynery().empty());

    // An item that grants a synergy counts as a contributor with a negative key.
    const TableItemData& trollItem = *ConfigLibInterface::Instance().GetItemData(12);
    Place(1, 0, 0);
    D().AddItemSynergy(trollItem);
    // The key is the unit id for units and the negated item id for items, so item 12 becomes -12
    // and cannot be confused with unit 12. Two keys lift Troll to tier 1, where one key gave tier
    // 0.
    EXPECT_EQ(D().m_SynergyInfo->at(eUnitSpec::Troll), (QelDynamicBrainStruct_Player::SynergyContributors{{-12, 1}, {1, 1}}));
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::Troll), 1);
    // One unit can feed two synergies. Both reach tier 1 with this single contributor, so the
    // thresholds differ from Troll, which needed two.
    Place(8, 2, 0);  // Templar and Guardian
    EXPECT_EQ(m_Player->GetAllActiveSynergyInfo(),
              (std::map<eUnitSpec, int>{{eUnitSpec::Templar, 1}, {eUnitSpec::Guardian, 1}, {eUnitSpec::Troll, 1}}));
    D().removeSynergy(eUnitSpec::Rogue, 1);  // missing: nothing
}

// The demon tier is not a plain count. It also looks at the opponent's hunters, the kind of round
// and the player's own hunter tier, so the steps below change one shared state in turn and their
// order matters.
TEST_F(PlayerRecordTest, DemonTierDependsOnHuntersAndTheRound) {
    QelBrainData_Level* level = SpawnLevel();
    QelBrainData_Player* enemy = SpawnPlayer();
    D().m_EnemyPlayer.Set(enemy);
    Place(4, 0, 0);
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::Demon), 1);
    // The contributor is added directly, without a unit on the enemy board. The 6 is just a key,
    // and one key is enough to switch the demon off.
    enemy->m_DynamicStruct.addSynergy(eUnitSpec::DemonHunter, 6);
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::Demon), 0) << "the opponent has demon hunters";
    level->m_DynamicStruct.m_IsNeutral = true;
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::Demon), 1) << "no opponent in a neutral round";
    level->m_DynamicStruct.m_IsNeutral = false;
    Place(5, 1, 0);
    // A single own hunter is not enough to keep the demon tier. The enemy hunter from the earlier
    // step is still registered here.
    D().addSynergy(eUnitSpec::DemonHunter, 6);
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::Demon), 0) << "two different demons";
    // A second distinct key brings the own hunters to tier 2, and the demon tier returns although
    // there are two demons and an enemy hunter.
    D().addSynergy(eUnitSpec::DemonHunter, 7);
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::DemonHunter), 2);
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::Demon), 1) << "own hunters at tier 2 keep it";
}

TEST_F(PlayerRecordTest, EquipCodesOnBenchAndBoard) {
    D().InsertHomeCard(CardInfo(1, 1), std::nullopt);
    // Both copies stack in slot 0, the first with a null list and the second with an empty one.
    // Equipping has to work for both, so a null list must be created on the first item.
    D().InsertHomeCard(CardInfo(1, 1), std::vector<int16_t>{});
    // The cases run in order on the same two copies, so later codes depend on earlier rows. 1
    // means equipped, -1 a bad slot, copy or item id, -4 a synergy the unit already has, -2 no
    // free place, -3 a synergy item already carried. Copy 0 takes 10 and then 13, so 11 gets -2.
    const std::vector<std::tuple<int, int, int16_t, int16_t>> bench = {
        {-1, 0, 10, -1}, {6, 0, 10, -1}, {0, 0, 0, -1}, {3, 0, 10, -1}, {0, 2, 10, -1},
        {0, 0, 12, -4},  // the unit is a troll already
        {0, 0, 10, 1},  {0, 0, 13, 1}, {0, 0, 11, -2},
        {0, 1, 14, 1},   // Homunculi item on a troll: allowed
        {0, 1, 10, -3},  // a copy carrying a synergy item takes nothing more
    };
    for (const auto& [slot, copy, item, code] : bench) {
        EXPECT_EQ(D().EquipHomeUnitItem(slot, copy, item), code) << slot << "," << copy << "," << item;
    }
    // Only the two successful equips left a trace; the refused ones changed nothing.
    EXPECT_EQ((*Bench()[0].m_Items)[0], (QelItemIdList(std::vector<int16_t>{10, 13})));

    QelBrainData_Unit* unit = Place(2, 0, 0);
    const CardInfo card(2, 1);
    // Unit 2 is a homunculus, so item 14 would grant a synergy it already has. The same item was
    // accepted on the troll above.
    EXPECT_EQ(D().EquipBoardUnitItem(14, card, unit->BrainId()), -4);
    // The card alone does not identify a board unit, since copies share it. A brain id that does
    // not match gives -1.
    EXPECT_EQ(D().EquipBoardUnitItem(12, card, unit->BrainId() + 1), -1);
    EXPECT_EQ(D().EquipBoardUnitItem(12, card, unit->BrainId()), 1);
    EXPECT_EQ(D().EquipBoardUnitItem(10, card, unit->BrainId()), -3);
    EXPECT_EQ(*D().GetBoardUnitEquipedItems(card, 0, 0), (std::vector<int16_t>{12}));
    // Lookup is by card and cell together, and a miss returns a null pointer, so callers must test
    // it before reading the list.
    EXPECT_EQ(D().GetBoardUnitEquipedItems(card, 1, 0), nullptr);
}

// m_BoardUnitInfoList and m_BoardUnitItems are parallel lists joined by index. Anything that
// inserts or removes in one has to do the same in the other, or units end up with each other's
// items.
TEST_F(PlayerRecordTest, BoardEntriesKeepOneItemListEach) {
    Place(1, 0, 0);
    Place(2, 1, 0);
    // Inserting at index 0 shifts the two existing entries up, which moves unit 2 from index 1 to
    // index 2. The empty QelBrainInfo shows that an entry can exist without a brain behind it.
    D().AddToBoard(UnitInfo(QelBrainInfo{}, CardInfo(3, 1), 2, 0), 0);
    ASSERT_EQ(D().m_BoardUnitInfoList->size(), 3u);
    ASSERT_EQ(D().m_BoardUnitItems->size(), 3u);
    EXPECT_EQ((*D().m_BoardUnitInfoList)[0].m_CardInfo, CardInfo(3, 1));
    EXPECT_EQ(D().GetBoardIdxByUnitInfo(CardInfo(2, 1), 1, 0), 2);

    D().EquipBoardUnitItems(nullptr, CardInfo(2, 1), 1, 0);
    const std::vector<int16_t> three = {10, 11, 13};
    // A list longer than two is cut to the first two ids, so 13 is dropped without an error. The
    // null list before it is accepted too.
    D().EquipBoardUnitItems(&three, CardInfo(2, 1), 1, 0);
    EXPECT_EQ((*D().m_BoardUnitItems)[2], (QelItemIdList(std::vector<int16_t>{10, 11})));

    m_Events.clear();
    m_Player->GiveBackBoardUnitItems(2);
    EXPECT_EQ(*D().m_ItemBagList, (std::map<int16_t, int16_t>{{10, 1}, {11, 1}}));
    // The list is taken out, not just emptied. The board entry at that index has to go as well, or
    // the indices no longer match.
    EXPECT_EQ(D().m_BoardUnitItems->size(), 2u);
    ASSERT_EQ(m_Console.size(), 1u);
    EXPECT_EQ(m_Console[0], "GiveBack Board UnitItems: 2  items: 10, 11, ");
    // One event covers the whole batch, not one for each item returned.
    ASSERT_EQ(m_Events.size(), 1u);
    EXPECT_EQ(m_Events[0].event, Event::UpdateItemBagUI);

    // Index 7 is out of range and index 0 is a unit without items, and both give an empty list.
    // Only the valid index removes an entry, which leaves one.
    EXPECT_EQ(D().TakeBoardUnitEquipedItems(7), (QelItemIdList(std::vector<int16_t>{})));
    EXPECT_EQ(D().TakeBoardUnitEquipedItems(0), (QelItemIdList(std::vector<int16_t>{})));
    EXPECT_EQ(D().m_BoardUnitItems->size(), 1u);
}

TEST_F(PlayerRecordTest, BagCountsAndItsEvents) {
    m_Player->AddItemToBag(0, 1);
    EXPECT_TRUE(m_Events.empty()) << "an id of 0 or less is ignored";
    m_Player->AddItemToBag(10, 2);
    m_Player->AddItemsToBag({10, 11});
    EXPECT_EQ(*D().m_ItemBagList, (std::map<int16_t, int16_t>{{10, 3}, {11, 1}}));
    // A batch of two ids raises a single event, so the two calls make two events in total.
    EXPECT_EQ(EventsOf(Event::UpdateItemBagUI).size(), 2u);
    m_Player->RemoveItemFromBag(10, 2);
    m_Player->RemoveItemFromBag(11, 1);
    m_Player->RemoveItemFromBag(99, 1);
    // Item 10 drops from 3 to 1, item 11 reaches 0 and its key is erased, and the unknown 99 is
    // ignored. Removals raise no event, so the count below is still 2.
    EXPECT_EQ(*D().m_ItemBagList, (std::map<int16_t, int16_t>{{10, 1}}));
    EXPECT_EQ(EventsOf(Event::UpdateItemBagUI).size(), 2u);
}

TEST_F(PlayerRecordTest, DeployMovesACopyWithItsItemsOntoTheBoard) {
    D().InsertHomeCard(CardInfo(1, 1), std::vector<int16_t>{14, 11});
    D().InsertHomeCard(CardInfo(1, 1), std::nullopt);
    m_Events.clear();
    // Slot 6 is past the bench, and the third call below names an empty slot. A refused deploy
    // must leave the board alone and raise no event.
    m_Player->DeployHomeCard(6, 0, 0, 0);
    m_Player->DeployHomeCard(0, 2, 0, 0);  // a copy not in the stack would be a free unit
    m_Player->DeployHomeCard(1, 0, 0, 0);
    EXPECT_TRUE(D().m_BoardUnitInfoList->empty());
    EXPECT_TRUE(m_Events.empty());

    m_Player->DeployHomeCard(0, 0, 3, 2);
    ASSERT_EQ(D().m_BoardUnitInfoList->size(), 1u);
    // This reference points into the board vector. The second deploy may reallocate it, so the
    // later check indexes the list again instead of reusing the reference.
    const UnitInfo& entry = (*D().m_BoardUnitInfoList)[0];
    EXPECT_EQ(entry.m_CardInfo, CardInfo(1, 1));
    EXPECT_EQ(entry.m_GridX, 3);
    EXPECT_EQ((*D().m_BoardUnitItems)[0], (QelItemIdList(std::vector<int16_t>{14, 11})));
    EXPECT_EQ(m_Player->GetSpecNum(eUnitSpec::Homunculi), 1) << "the item's synergy counts";
    EXPECT_EQ(Bench()[0].StackCount(), 1);
    auto deployed = EventsOf(Event::DeployUnit);
    ASSERT_EQ(deployed.size(), 1u);
    EXPECT_EQ(deployed[0].brain, m_Player);
    EXPECT_EQ(deployed[0].a, 0);
    // The value is the number of copies left in the stack: 1 after this deploy and 0 after the
    // last copy below.
    EXPECT_EQ(deployed[0].b, 1);
    // any_cast needs the exact stored type, the base pointer QelBrainData*. The unit's id is the
    // owner's id moved up by 24 bits plus 1, so ids of different owners keep apart.
    EXPECT_EQ(std::any_cast<QelBrainData*>(deployed[0].object)->BrainId(), m_Player->BrainId() * 0x1000000 + 1);
    EXPECT_EQ(EventsOf(Event::ShowActiveSynergy).size(), 1u);

    // The last copy: the card is kept for the unit although the slot becomes empty.
    m_Player->DeployHomeCard(0, 0, 4, 2);
    EXPECT_EQ((*D().m_BoardUnitInfoList)[1].m_CardInfo, CardInfo(1, 1));
    EXPECT_EQ(Bench()[0].m_CardInfo, CardInfo::Empty());
    EXPECT_EQ(EventsOf(Event::DeployUnit).back().b, 0);
}

TEST_F(PlayerRecordTest, RetrieveSendsABoardUnitBackToTheBench) {
    // Slot 0 is taken by another card, so the retrieved unit must land in slot 1 and the returned
    // index can be told from a default 0.
    D().InsertHomeCard(CardInfo(2, 1), std::nullopt);
    QelBrainData_Unit* unit = Place(1, 2, 1);
    const CardInfo card(1, 1);
    D().EquipBoardUnitItem(14, card, unit->BrainId());
    // Recording the item on the board and counting its synergy are two separate calls. Retrieval
    // has to undo both.
    D().AddItemSynergy(*ConfigLibInterface::Instance().GetItemData(14));
    m_Events.clear();

    EXPECT_EQ(m_Player->TryRetrieveUnit(*unit), 1);
    EXPECT_TRUE(D().m_BoardUnitInfoList->empty());
    EXPECT_TRUE(D().m_BoardUnitItems->empty());
    EXPECT_EQ(m_Player->GetSpecNum(eUnitSpec::Troll), 0) << "the unit and its item stop counting";
    EXPECT_EQ(m_Player->GetSpecNum(eUnitSpec::Homunculi), 0);
    EXPECT_EQ((*Bench()[1].m_Items)[0], (QelItemIdList(std::vector<int16_t>{14})));
    // The order is part of the check: the card's return is announced before the board removal. The
    // coordinates are raw values of the cell centre, so cell (2, 1) gives 2.5 and 1.5, or 25000
    // and 15000.
    ASSERT_EQ(m_Events.size(), 2u);
    EXPECT_EQ(m_Events[0].event, Event::CardRetrieve);
    EXPECT_EQ(m_Events[0].a, 1);
    EXPECT_EQ(m_Events[0].b, QelFloat(2.5f).i());
    EXPECT_EQ(m_Events[0].c, QelFloat(1.5f).i());
    EXPECT_EQ(m_Events[1].event, Event::OnRemoveBoardUnit);
    EXPECT_EQ(m_Events[1].a, 1);
    EXPECT_EQ(m_Events[1].b, 1);
    // The unit record is not destroyed on the spot. It gets a waiting Disappear task with priority
    // 255 and leaves through its own state change.
    EXPECT_EQ(unit->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Disappear);
    EXPECT_EQ(unit->m_StaticStruct.m_WaitingTaskStruct.m_Priority, 255);
    // The board entry is already gone, so a repeated call gives -1 and cannot put a second copy on
    // the bench.
    EXPECT_EQ(m_Player->TryRetrieveUnit(*unit), -1);
}

TEST_F(PlayerRecordTest, SpawnOnBoardCodes) {
    QelBrainData_Level* level = SpawnLevel();
    QelBrainData_Unit* unit = Place(1, 2, 1);
    Settle();
    EXPECT_EQ(m_Player->GetUnitBrainIdByGrid(2, 1), unit->BrainId());
    EXPECT_EQ(m_Player->GetUnitBrainIdByGrid(3, 1), -1);
    EXPECT_EQ(m_Player->GetBoardUnitIdByGrid(2, 1), unit->BrainId());

    // The third argument is 0 for a new unit, or the brain id of a unit already on the board that
    // is being moved.
    EXPECT_EQ(m_Player->CanSpawnOnBoard(2, 1, 0), -1) << "cell taken";
    EXPECT_EQ(m_Player->CanSpawnOnBoard(3, 1, 0), 0) << "level 1 allows one unit";
    EXPECT_EQ(m_Player->CanSpawnOnBoard(2, 1, unit->BrainId() + 1), 6);
    level->m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::Idle;
    // With its own id the unit may stay on its own cell: neither the occupied cell nor the limit
    // of one unit refuses it.
    EXPECT_EQ(m_Player->CanSpawnOnBoard(2, 1, unit->BrainId()), 1);
    // Enough experience raises the level and with it the limit, so a second unit fits.
    D().m_Exp = 2;
    EXPECT_EQ(m_Player->CanSpawnOnBoard(3, 1, 0), 1);

    level->m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::Standby;
    // A level in Standby accepts units up to frame 19 and refuses them from frame 20 on.
    level->m_StaticStruct.m_StateStruct.m_StateTimeFrameCount = 19;
    EXPECT_EQ(m_Player->CanSpawnOnBoard(3, 1, 0), 1);
    level->m_StaticStruct.m_StateStruct.m_StateTimeFrameCount = 20;
    EXPECT_EQ(m_Player->CanSpawnOnBoard(3, 1, 0), -1);
    // The player's own Standby state overrides the level's late phase, but zero life refuses even
    // then.
    m_Player->m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::Standby;
    EXPECT_EQ(m_Player->CanSpawnOnBoard(3, 1, 0), 1);
    D().m_Life = QelFloat();
    EXPECT_EQ(m_Player->CanSpawnOnBoard(3, 1, 0), -1);
}

TEST_F(PlayerRecordTest, EnemyCopyOfAUnitTakesTheItem) {
    QelBrainData_Player* opponent = SpawnPlayer();
    // On the 6 by 8 map, cell (1, 2) mirrors to (5 - 1, 7 - 2) = (4, 5). The same unit at (4, 4)
    // is a decoy that must not get the item.
    QelBrainData_Unit* own = Place(1, 1, 2);
    QelBrainData_Unit* elsewhere = SpawnUnit(*opponent, 1, 4, 4, eSide::Enemy);
    QelBrainData_Unit* copy = SpawnUnit(*opponent, 1, 4, 5, eSide::Enemy);
    Settle();
    opponent->EquipItemOnEnemyUnit(opponent, 10, *own);
    EXPECT_TRUE(elsewhere->m_DynamicStruct.m_ItemList->empty());
    ASSERT_EQ(copy->m_DynamicStruct.m_ItemList->size(), 1u);
    ASSERT_EQ(m_Console.size(), 1u);
    EXPECT_EQ(m_Console[0], "EquipItemOnEnemyUnit : " + std::to_string(opponent->BrainId()) + ", 10, " +
                                std::to_string(copy->BrainId()));
}

TEST_F(PlayerRecordTest, InitSynergyMakesEndlessTemplarAndHomunculiEffects) {
    std::vector<std::pair<eUnitSpec, int>> made;
    // The maker lambda captures nothing, so it can reach this test's vector only through a static
    // pointer, which is set anew on every run.
    static std::vector<std::pair<eUnitSpec, int>>* s_Made = nullptr;
    s_Made = &made;
    QelBrainData_Player::SetSynergySkillBrainMaker(
        [](QelBrainData_Player& player, eUnitSpec synergy, int tier, eSide side) -> QelBrainData_Skill* {
            s_Made->push_back({synergy, tier});
            const eSkillId id = synergy == eUnitSpec::Templar ? eSkillId::TemplarHolyProtect : eSkillId::HomunculiSpellShield;
            QelSpawnStruct spawn;
            spawn.m_BrainId = player.Context()->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Skill);
            spawn.m_TypeAI = eQelAIType::Skill;
            spawn.m_IdInMyClass = static_cast<int32_t>(id);
            spawn.m_Level = tier;
            spawn.m_Side = side;
            auto* skill = SpawnRecord<QelBrainData_Skill>(*player.Context(), spawn,
                                                          ConfigLibInterface::Instance().GetSkillData(id, tier));
            skill->Init();
            return skill;
        });
    QelBrainData_Unit* homunculus = Place(2, 0, 0);
    QelBrainData_Unit* troll = Place(1, 1, 0);
    Place(8, 2, 0);
    m_Player->InitSynergy();
    // Guardian is active too through unit 8, but it makes no effect here. The two calls are one
    // for Templar and one shield for the single homunculus.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], std::make_pair(eUnitSpec::Templar, 1));
    EXPECT_EQ(made[1], std::make_pair(eUnitSpec::Homunculi, 1));
    EXPECT_EQ(homunculus->m_DynamicStruct.m_BuffList->size(), 1u) << "tier 1: homunculi only";
    EXPECT_TRUE(troll->m_DynamicStruct.m_BuffList->empty());
    int endless = 0;
    for (const auto& [id, slot] : *Context().CurrentFrame().GetAddList(eQelAIType::Skill)) {
        auto* skill = dynamic_cast<QelBrainData_Skill*>(Context().CurrentFrame().GetBrain(slot, id, eQelAIType::Skill));
        // The raw value -10000 is -1.0 at a scale of 10000 and marks a duration without end.
        endless += skill->m_DynamicStruct.m_Duration.i() == -10000 ? 1 : 0;
    }
    EXPECT_EQ(endless, 2);

    // Tier 2 reaches every board unit.
    made.clear();
    // Key -14 is a second contributor next to unit 2. At tier 2 the next InitSynergy makes one
    // Templar effect and three shields, one for each unit on the board.
    D().addSynergy(eUnitSpec::Homunculi, -14);
    m_Player->InitSynergy();
    EXPECT_EQ(made.size(), 1u + 3u);
    EXPECT_EQ(troll->m_DynamicStruct.m_BuffList->size(), 1u);
}

TEST_F(PlayerRecordTest, RoundHashSkipsGoldExperienceBenchAndShop) {
    // A fixed seed makes the random state reproducible, and both hashes are taken with the same
    // argument, so only the changes below can move them.
    D().m_QelAIRandom.seed(12345);
    const int32_t base = m_Player->HashDynamic(11);
    const int32_t wide = D().CombineHash2(11);
    D().SetGold(40);
    D().m_Exp = 9;
    D().InsertHomeCard(CardInfo(1, 1), std::vector<int16_t>{10});
    (*D().m_CardDealt)[2] = CardInfo(3, 1);
    D().m_LockCards = true;
    Place(1, 0, 0);
    D().AddItemToBag(10, 1);
    D().m_QelAIRandom.Int(0, 10);
    // None of the changes above may reach the round hash, while the wide hash must notice them. A
    // field added to the struct has to be placed on one side of this line deliberately.
    EXPECT_EQ(m_Player->HashDynamic(11), base);
    EXPECT_NE(D().CombineHash2(11), wide);

    const std::vector<std::pair<const char*, std::function<void(QelDynamicBrainStruct_Player&)>>> changes = {
        {"life", [](auto& d) { d.m_Life = d.m_Life + Raw(1); }},
        {"streak", [](auto& d) { d.m_WinStreak = 1; }},
        {"wins", [](auto& d) { d.m_Wins = 1; }},
        {"losses", [](auto& d) { d.m_Loses = -1; }},
    };
    for (const auto& [what, change] : changes) {
        // The whole struct is saved and restored, so every change is tested alone against the same
        // base.
        const QelDynamicBrainStruct_Player saved = D();
        change(D());
        EXPECT_NE(m_Player->HashDynamic(11), base) << what;
        D() = saved;
    }
    // Each wide-hash part is seen on its own.
    const int32_t now = D().CombineHash2(0);
    int part = -1;
    for (auto change : std::vector<std::function<void(QelDynamicBrainStruct_Player&)>>{
             [](auto& d) { d.SetGold(41); }, [](auto& d) { d.m_LockCards = false; },
             [](auto& d) { d.m_Exp = 10; }, [](auto& d) { (*d.m_BoardUnitInfoList)[0].m_GridZ = 1; },
             [](auto& d) { (*d.m_HomeSlots)[0].m_Items->at(0)->push_back(11); },
             [](auto& d) { (*d.m_CardDealt)[4] = CardInfo(2, 1); }, [](auto& d) { d.m_QelAIRandom.Int(0, 10); }}) {
        ++part;
        // The saved copy must be deep, since one edit pushes into a nested item list that a
        // shallow copy would share.
        const QelDynamicBrainStruct_Player saved = D();
        change(D());
        EXPECT_NE(D().CombineHash2(0), now) << part;
        D() = saved;
    }
}

TEST_F(PlayerRecordTest, SnapshotCopyIsIndependentAndKeepsNullCollectionsNull) {
    D().InsertHomeCard(CardInfo(1, 1), std::vector<int16_t>{10});
    D().InsertHomeCard(CardInfo(1, 1), std::nullopt);
    D().AddItemToBag(11, 2);
    Place(1, 0, 0);
    D().m_QelAIRandom.seed(77);
    auto copyRecord = Context().GenerateBrainData(eQelAIType::Player, false);
    copyRecord->CopyFrom(*m_Player);
    auto& copy = dynamic_cast<QelBrainData_Player&>(*copyRecord);
    QelDynamicBrainStruct_Player& c = copy.m_DynamicStruct;
    // Equal wide hashes compare gold, experience, bench, board, shop and random state in one step.
    EXPECT_EQ(c.CombineHash2(0), D().CombineHash2(0));
    EXPECT_FALSE(c.m_NeutralDropItems.has_value());
    EXPECT_FALSE((*c.m_HomeSlots)[0].m_Items->at(1).has_value()) << "a null copy list stays null";
    EXPECT_EQ(c.m_QelAIRandom, D().m_QelAIRandom);
    // Const data is shared between the record and its copy, not cloned.
    EXPECT_EQ(copy.m_ConstData, m_Player->m_ConstData);

    // From here each collection of the copy is altered, and the source must not notice: item 11
    // stays at 2, although the copy now has 7.
    c.AddItemToBag(11, 5);
    (*c.m_HomeSlots)[0].m_Items->at(0)->push_back(13);
    c.addSynergy(eUnitSpec::Troll, 99);
    c.m_Map->SetMapPoint(5, 5, 3);
    c.m_QelAIRandom.Int(0, 10);
    EXPECT_EQ(D().m_ItemBagList->at(11), 2);
    EXPECT_EQ((*D().m_HomeSlots)[0].m_Items->at(0), (QelItemIdList(std::vector<int16_t>{10})));
    EXPECT_EQ(m_Player->GetSpecNum(eUnitSpec::Troll), 1);
    EXPECT_EQ(D().m_Map->GetMapPoint(5, 5), 0);
    EXPECT_NE(c.m_QelAIRandom, D().m_QelAIRandom);

    // A null collection of the source makes the copy's null.
    D().m_SynergyInfo.reset();
    copy.CopyFrom(*m_Player);
    EXPECT_FALSE(c.m_SynergyInfo.has_value());
    // A null synergy map reads as tier 0, so queries need no check by the caller.
    EXPECT_EQ(m_Player->GetSynergyTier(eUnitSpec::Troll), 0);
}

TEST_F(PlayerRecordTest, ClearAllZeroesTheBenchAndShop) {
    D().InsertHomeCard(CardInfo(1, 1), std::nullopt);
    (*D().m_CardDealt)[0] = CardInfo(1, 1);
    Place(1, 0, 0);
    D().AddItemToBag(10, 1);
    D().ClearAll();
    // These collections stay present and are merely emptied, so they can still be dereferenced.
    EXPECT_TRUE(D().m_BoardUnitInfoList->empty() && D().m_BoardUnitItems->empty() && D().m_SynergyInfo->empty() &&
                D().m_ItemBagList->empty());
    EXPECT_EQ(Bench()[0].m_CardInfo, CardInfo(0, 0));
    // The slot's list is null here, unlike after Init. A cleared slot still counts as free, so
    // inserting has to create the list again.
    EXPECT_FALSE(Bench()[0].m_Items.has_value());
    EXPECT_EQ((*D().m_CardDealt)[0], CardInfo(0, 0));
    EXPECT_TRUE(m_Player->CanInsertToBench(CardInfo(3, 1)));
}

}  // namespace
