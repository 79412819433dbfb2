// The shop, board, bench and item commands through the facade's Input: what each accepted command
// changes, that each refused one changes nothing and raises nothing, and the bookkeeping rules
// over a long scripted session.
#include <functional>

#include "simulation/kernel/QelConstants.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/tests/QelPlayerRulesKit.h"

namespace player_rules_test {
namespace {

using Event = QelDelegateCenter::Event;

// Runs input commands against a prepared player and compares gold, shop, bench, board and item bag
// before and after. SetUp deals a known shop and adds a second player, whose unit and item later
// stand in as foreign ones. A test arranges state directly or through earlier commands, passes a
// QelInput to Send, then reads the dynamic struct behind m_P or compares Describe strings from
// both sides of the Send. Where events are checked, the host's records are cleared first, so that
// older events do not count. Steps within a test build on one another, so their order and the
// running gold total matter.
class PlayerCommandsTest : public PlayerRulesTest {
protected:
    void SetUp() override {
        PlayerRulesTest::SetUp();
        m_P = &AddPlayer(99);
        m_Other = &AddPlayer(5);
        // Index 3 holds the empty card that the refused pick and spawn cases point at; the other
        // four indices hold cards that can be bought.
        Shop(*m_P, {1002, 1011, 1012, -1, 1013});
        // The exact gold amounts checked later start from this 20, such as 19 after one purchase,
        // or 15 and then 13 after buying experience and refreshing.
        m_P->m_DynamicStruct.SetGold(20);
    }
    void Shop(QelBrainData_Player& p, std::vector<int16_t> ids) {
        // Overwrites only as many slots as there are ids and leaves the rest as dealt, so a
        // two-card call keeps 1012 at index 2. An id that is not positive gets star level -1 as
        // well, which makes the empty card. The list must not be longer than the shop.
        for (std::size_t i = 0; i < ids.size(); ++i) (*p.m_DynamicStruct.m_CardDealt)[i] = CardInfo(ids[i], ids[i] > 0 ? 1 : -1);
    }
    int64_t Id() const { return m_P->BrainId(); }
    QelContext& C() { return *m_Context; }

    QelBrainData_Player* m_P = nullptr;
    QelBrainData_Player* m_Other = nullptr;
};

// One continuous session: the 2-star card merged from purchases is the one deployed, swapped and
// finally sold, so a change to an early step shifts the slots, tiles and gold that later steps
// expect.
TEST_F(PlayerCommandsTest, BuyPlaceMoveSellAndCombine) {
    QelDynamicBrainStruct_Player& d = m_P->m_DynamicStruct;
    Send(std::make_shared<QelInput_PickUpCard>(C(), Id(), 0));
    EXPECT_EQ(d.Gold(), 19);
    EXPECT_EQ((*d.m_HomeSlots)[0].m_CardInfo, CardInfo(1002, 1));
    EXPECT_EQ((*d.m_CardDealt)[0], CardInfo::Empty());
    // Two more copies: the third purchase merges on the bench and says so.
    Shop(*m_P, {1002, 1002});
    Send(std::make_shared<QelInput_PickUpCard>(C(), Id(), 0));
    // Drops the events of the first two purchases; otherwise the single PickupCard event expected
    // below could not be tied to the merging purchase.
    m_Host->ClearRecords();
    Send(std::make_shared<QelInput_PickUpCard>(C(), Id(), 1));
    auto picked = m_Host->Events(Event::PickupCard);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].c, 1);
    EXPECT_EQ((*d.m_HomeSlots)[0].m_CardInfo, CardInfo(1002, 2));

    // Deploy the 2-star copy, place one from the shop with exactly its cost, swap them.
    Send(std::make_shared<QelInput_SpawnUnit>(C(), Id(), 0, 0, 2, 1, true));
    // One gold is the exact price of the card at shop index 2, so this covers the boundary where
    // gold equals cost and ends at 0.
    d.SetGold(1);
    Send(std::make_shared<QelInput_SpawnUnit>(C(), Id(), 2, 0, 4, 3, false));
    EXPECT_EQ(d.Gold(), 0);
    ASSERT_EQ(d.m_BoardUnitInfoList->size(), 2u);
    // MoveHero takes the destination first and the source second: the unit on (2, 1) goes to (4,
    // 3). That tile is taken, so its unit goes to (2, 1). The list keeps its order and only the
    // coordinates change, hence entry 0 now has x 4 and entry 1 has x 2.
    Send(std::make_shared<QelInput_MoveHero>(C(), Id(), 4, 3, 2, 1, -1));
    EXPECT_EQ((*d.m_BoardUnitInfoList)[0].m_GridX, 4);
    EXPECT_EQ((*d.m_BoardUnitInfoList)[1].m_GridX, 2);
    ExpectConsistent(*m_P);
    // The enemy half moves nothing; (-1, -1) takes the unit back to the bench.
    const std::string before = Describe(*m_P);
    Send(std::make_shared<QelInput_MoveHero>(C(), Id(), 4, 4, 4, 3, -1));
    EXPECT_EQ(Describe(*m_P), before);
    // After the swap, (2, 1) holds the 1-star unit bought from the shop, so that one returns to
    // the bench and the 2-star unit stays on the board.
    Send(std::make_shared<QelInput_MoveHero>(C(), Id(), -1, -1, 2, 1, -1));
    Tick(2);
    EXPECT_EQ(d.m_BoardUnitInfoList->size(), 1u);
    ExpectConsistent(*m_P);

    // Sell the board unit, then the top copy of a stack of three.
    const int64_t onBoard = (*d.m_BoardUnitInfoList)[0].m_BrainInfo.m_BrainId;
    Send(std::make_shared<QelInput_SellBoardCard>(C(), Id(), onBoard));
    Tick(2);
    EXPECT_TRUE(d.m_BoardUnitInfoList->empty());
    EXPECT_EQ(UnitCount(), 0);
    (*d.m_HomeSlots)[5].Clear(&C());
    // Three equal copies would merge in a combine pass. They are put on the bench directly and one
    // is sold at once, which leaves two, too few to merge.
    PutOnBench(*m_P, 5, CardInfo(1011, 2), 3);
    const int gold = d.Gold();
    Send(std::make_shared<QelInput_SellBenchCard>(C(), Id(), 5));
    EXPECT_EQ((*d.m_HomeSlots)[5].m_StackCount, 2);
    // Only a rise is checked, so the test does not depend on the sale price of a 2-star card.
    EXPECT_GT(d.Gold(), gold);
    ExpectConsistent(*m_P);
}

// Follows experience, refresh and lock in an order that keeps each command allowed: a locked shop
// refuses a refresh, so the lock comes last. The item part then fills the bag from a drop offer
// and empties it again by equipping.
TEST_F(PlayerCommandsTest, ExperienceRefreshLockAndItems) {
    QelDynamicBrainStruct_Player& d = m_P->m_DynamicStruct;
    // 62 is the last value at which experience can still be bought, since 63 is refused. The
    // purchase adds 4 for 5 gold, so the result of 66 goes past that limit: the limit is tested
    // before the addition.
    d.m_Exp = 62;
    Send(std::make_shared<QelInput_BuyExp>(C(), Id()));
    EXPECT_EQ(d.m_Exp, 66);
    EXPECT_EQ(d.Gold(), 15);
    Send(std::make_shared<QelInput_RefreshCards>(C(), Id()));
    EXPECT_EQ(d.Gold(), 13);
    // A refresh refills every slot, including index 3, which was empty before.
    for (CardInfo card : *d.m_CardDealt) EXPECT_GT(card.m_Id, 0);
    Send(std::make_shared<QelInput_LockCards>(C(), Id(), true));
    EXPECT_TRUE(d.m_LockCards);

    // The drop offer: only its items, each once; the neutral state is cleared in every case.
    d.m_KilledNeutralNum = 2;
    // 2003 is offered but not chosen below, so the clearing of the offer is also checked with an
    // item left over.
    d.m_NeutralDropItems = std::vector<int16_t>{1001, 2003, 3001};
    // The request repeats 1001 and names 4004, which was not offered. The bad entries are skipped
    // one by one and the command as a whole still counts, so 3001 at the end is granted.
    Send(std::make_shared<QelInput_ChooseItem>(C(), Id(), std::vector<int16_t>{1001, 1001, 4004, 3001}));
    EXPECT_EQ((*d.m_ItemBagList)[1001], 1);
    EXPECT_EQ((*d.m_ItemBagList)[3001], 1);
    // Uses count instead of a subscript to check that the bag has no entry for 4004 at all, not
    // just an entry of zero.
    EXPECT_EQ(d.m_ItemBagList->count(4004), 0u);
    EXPECT_EQ(d.m_KilledNeutralNum, 0);
    EXPECT_TRUE(d.m_NeutralDropItems->empty());

    // Equip from the bag onto a bench copy and onto a board unit; a third item is refused.
    PutOnBench(*m_P, 2, CardInfo(1011, 1), 1);
    // The argument after the player id is the bench slot and the next one the unit id. A slot of
    // -1, as in the calls below, selects the board unit by its id.
    Send(std::make_shared<QelInput_EquipUnitItem>(C(), Id(), 2, 0, 1001));
    // Equipping the last copy removes the bag entry instead of leaving it at zero.
    EXPECT_EQ(d.m_ItemBagList->count(1001), 0u);
    QelBrainData_Unit& unit = PlaceUnit(*m_P, CardInfo(1012, 1), 0, 0);
    d.AddItemToBag(1002, 1);
    d.AddItemToBag(1003, 1);
    Send(std::make_shared<QelInput_EquipUnitItem>(C(), Id(), -1, unit.BrainId(), 3001));
    Send(std::make_shared<QelInput_EquipUnitItem>(C(), Id(), -1, unit.BrainId(), 1002));
    // The two accepted equips come before this, so the one EquipBoardItem event counted below
    // belongs to the refused third item.
    m_Host->ClearRecords();
    Send(std::make_shared<QelInput_EquipUnitItem>(C(), Id(), -1, unit.BrainId(), 1003));
    EXPECT_EQ(unit.m_DynamicStruct.m_ItemList->size(), 2u);
    EXPECT_EQ((*d.m_ItemBagList)[1003], 1);
    auto equipped = m_Host->Events(Event::EquipBoardItem);
    // Unlike the commands in RefusedCommandsDoNothing, this refusal does raise an event, while the
    // unit's items and the bag stay as they were.
    ASSERT_EQ(equipped.size(), 1u);
    EXPECT_NE(equipped[0].a, 1);
    ExpectConsistent(*m_P);
}

// Each refused command leaves the player, the frame's units and the generator as they were and
// raises no event.
TEST_F(PlayerCommandsTest, RefusedCommandsDoNothing) {
    QelDynamicBrainStruct_Player& d = m_P->m_DynamicStruct;
    // A stack of two has copies 0 and 1, which makes copy 2 the first invalid one in the bench
    // spawn case.
    PutOnBench(*m_P, 0, CardInfo(1011, 1), 2);
    QelBrainData_Unit& mine = PlaceUnit(*m_P, CardInfo(1012, 1), 1, 1);
    QelBrainData_Unit& theirs = PlaceUnit(*m_Other, CardInfo(1013, 1), 2, 2);
    d.AddItemToBag(1001, 1);
    // Item 1002 lies only in the other player's bag, so the case that equips it shows that the
    // sender's own bag is the one searched.
    m_Other->m_DynamicStruct.AddItemToBag(1002, 1);
    QelBrainData_Player& poor = AddPlayer(3);
    Shop(poor, {1002});
    poor.m_DynamicStruct.SetGold(0);
    QelBrainData_Player& full = AddPlayer(4);
    Shop(full, {1002});
    full.m_DynamicStruct.SetGold(10);
    // Six different cards, 1011 to 1016, fill slots 0 to 5. None matches the 1002 in the shop, so
    // the purchase can neither stack nor find an empty slot.
    for (int i = 0; i < 6; ++i) PutOnBench(full, i, CardInfo(static_cast<int16_t>(1011 + i), 1), 1);
    QelBrainData_Player& locked = AddPlayer(6);
    locked.m_DynamicStruct.m_LockCards = true;
    // With 10 gold the refresh is affordable, which leaves the lock as the only reason to refuse
    // it.
    locked.m_DynamicStruct.SetGold(10);
    QelBrainData_Player& rich = AddPlayer(8);
    rich.m_DynamicStruct.SetGold(10);
    // Gold is sufficient here too, so the refusal comes from the experience value of 63 alone.
    rich.m_DynamicStruct.m_Exp = 63;
    // Lets the effects of the setup run out first, so that they are not mistaken for effects of
    // the first case.
    Tick(2);

    const int64_t p = Id();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<QelInput>()> make;
    };
    // The lambdas capture by reference and run inside this test, while the players and units they
    // name still exist. Coordinates sit just outside the own half, whose tiles are x 0 to 5 and z
    // 0 to 3.
    const std::vector<Case> cases = {
        {"pick index 5", [&] { return std::make_shared<QelInput_PickUpCard>(C(), p, 5); }},
        {"pick index -1", [&] { return std::make_shared<QelInput_PickUpCard>(C(), p, -1); }},
        {"pick empty card", [&] { return std::make_shared<QelInput_PickUpCard>(C(), p, 3); }},
        {"pick without gold", [&] { return std::make_shared<QelInput_PickUpCard>(C(), poor.BrainId(), 0); }},
        {"pick onto full bench", [&] { return std::make_shared<QelInput_PickUpCard>(C(), full.BrainId(), 0); }},
        {"pick for nobody", [&] { return std::make_shared<QelInput_PickUpCard>(C(), 77, 0); }},
        {"exp at 63", [&] { return std::make_shared<QelInput_BuyExp>(C(), rich.BrainId()); }},
        {"exp without gold", [&] { return std::make_shared<QelInput_BuyExp>(C(), poor.BrainId()); }},
        {"refresh while locked", [&] { return std::make_shared<QelInput_RefreshCards>(C(), locked.BrainId()); }},
        {"spawn x -1", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 0, 0, -1, 0, false); }},
        {"spawn x 6", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 0, 0, 6, 0, true); }},
        {"spawn z 4", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 0, 0, 0, 4, false); }},
        {"spawn z -1", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 0, 0, 0, -1, true); }},
        {"spawn on occupied", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 0, 0, 1, 1, false); }},
        {"spawn bench copy 2", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 0, 2, 3, 3, true); }},
        {"spawn bench slot 6", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 6, 0, 3, 3, true); }},
        {"spawn shop index 5", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 5, 0, 3, 3, false); }},
        {"spawn empty card", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 3, 0, 3, 3, false); }},
        {"spawn without gold", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), poor.BrainId(), 0, 0, 3, 3, false); }},
        {"sell bench 6", [&] { return std::make_shared<QelInput_SellBenchCard>(C(), p, 6); }},
        {"sell bench -1", [&] { return std::make_shared<QelInput_SellBenchCard>(C(), p, -1); }},
        {"sell empty slot", [&] { return std::make_shared<QelInput_SellBenchCard>(C(), p, 4); }},
        {"sell foreign unit", [&] { return std::make_shared<QelInput_SellBoardCard>(C(), p, theirs.BrainId()); }},
        {"sell unknown unit", [&] { return std::make_shared<QelInput_SellBoardCard>(C(), p, 123456); }},
        {"switch 0 and 6", [&] { return std::make_shared<QelInput_SwitchBenchPosition>(C(), p, 0, 6); }},
        {"switch -1 and 2", [&] { return std::make_shared<QelInput_SwitchBenchPosition>(C(), p, -1, 2); }},
        {"equip item not in bag", [&] { return std::make_shared<QelInput_EquipUnitItem>(C(), p, 0, 0, 1002); }},
        {"equip bench slot 6", [&] { return std::make_shared<QelInput_EquipUnitItem>(C(), p, 6, 0, 1001); }},
        {"equip foreign unit", [&] { return std::make_shared<QelInput_EquipUnitItem>(C(), p, -1, theirs.BrainId(), 1001); }},
        {"equip item 0", [&] { return std::make_shared<QelInput_EquipUnitItem>(C(), p, -1, mine.BrainId(), 0); }},
        {"move from empty cell", [&] { return std::make_shared<QelInput_MoveHero>(C(), p, 3, 3, 4, 0, -1); }},
        {"move a foreign unit", [&] { return std::make_shared<QelInput_MoveHero>(C(), p, 3, 3, 2, 2, -1); }},
    };
    // The cases share one set of players without a reset. That works because a refused command
    // leaves no trace; if one does change something, later cases start from the altered state.
    for (const Case& c : cases) {
        std::vector<std::string> before;
        // Ids 1 to 6 are the six players in the order they were added, not the numbers passed to
        // AddPlayer. A player added to the test needs a higher bound here and in the loop after
        // the Send, or it goes unchecked.
        for (int64_t id = 1; id <= 6; ++id) {
            before.push_back(Describe(*dynamic_cast<QelBrainData_Player*>(C().CurrentFrame().GetBrainByBrainId(id, eQelAIType::Player))));
        }
        m_Host->ClearRecords();
        Send(c.make());
        for (int64_t id = 1; id <= 6; ++id) {
            const auto* player = dynamic_cast<QelBrainData_Player*>(C().CurrentFrame().GetBrainByBrainId(id, eQelAIType::Player));
            EXPECT_EQ(Describe(*player), before[static_cast<std::size_t>(id - 1)]) << c.name << ", player " << id;
        }
        // StateChange is the one event let through; any other fails the case under its name.
        for (const auto& event : m_Host->Events()) {
            EXPECT_EQ(event.event, Event::StateChange) << c.name << " raised " << QelEventName(event.event);
        }
    }
}

// Placing, moving and selling board units is refused on the frame the record runs, unless the
// round is at a moment the senders allow it (Idle, the first second of Standby, or a living player
// whose own fight is over): the same records are refused on every client.
TEST_F(PlayerCommandsTest, BoardCommandsRunOnlyAtTheMomentsTheSendersAllow) {
    QelDynamicBrainStruct_Player& d = m_P->m_DynamicStruct;
    PutOnBench(*m_P, 0, CardInfo(1011, 1), 1);
    QelBrainData_Unit& mine = PlaceUnit(*m_P, CardInfo(1012, 1), 1, 1);
    Tick(2);
    const int64_t p = Id();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<QelInput>()> make;
    };
    const std::vector<Case> board = {
        {"spawn from the bench", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 0, 0, 3, 3, true); }},
        {"spawn from the shop", [&] { return std::make_shared<QelInput_SpawnUnit>(C(), p, 1, 0, 4, 3, false); }},
        {"move", [&] { return std::make_shared<QelInput_MoveHero>(C(), p, 2, 2, 1, 1, -1); }},
        {"sell", [&] { return std::make_shared<QelInput_SellBoardCard>(C(), p, mine.BrainId()); }},
    };
    struct Moment {
        const char* name;
        eQelAIState level;
        eQelAIState player;
        bool alive;
        bool allowed;
    } moments[] = {
        {"fight", eQelAIState::Run, eQelAIState::Idle, true, false},
        {"fight, own fight over", eQelAIState::Run, eQelAIState::Standby, true, true},
    };
    for (const Moment& m : moments) {
        for (const Case& c : board) {
            // The states are set again for every case, so each command meets the moment under test
            // and not whatever the previous Send left behind.
            SetLevelState(m.level);
            m_P->m_StaticStruct.m_InfoStruct.m_StateName = m.player;
            // Taken after the states are written, so that only the command itself can make the two
            // descriptions differ.
            const std::string before = Describe(*m_P);
            Send(c.make());
            const bool changed = Describe(*m_P) != before;
            EXPECT_EQ(changed, m.allowed) << m.name << ": " << c.name;
            if (changed) return;  // the board moved: the last moment allows, and one case shows it
        }
    }
    // Reached only if no command changed the board at any moment. Without it, a rule that refused
    // everything could run through to the end of the loops.
    ADD_FAILURE() << "the allowed moment changed nothing";
    (void)d;
}

// A scripted session of purchases, placements, moves, sales and swaps, many of them invalid:
// after every command gold stays in 0..99 and the bench, board, map and items agree.
TEST_F(PlayerCommandsTest, ScriptedSessionKeepsTheBookkeeping) {
    // The script has its own generator with a fixed seed, so a failing step number can be
    // reproduced and picking commands takes no draws from the player's generator.
    QelAIRandom script;
    script.seed(2026);
    QelDynamicBrainStruct_Player& d = m_P->m_DynamicStruct;
    d.AddItemToBag(1001, 2);
    d.AddItemToBag(2003, 2);
    d.AddItemToBag(3001, 1);
    for (int step = 0; step < 300; ++step) {
        const int kind = script.Int(0, 9);
        // Both ranges start at -1 and run past valid values, a beyond the last bench slot 5 and b
        // beyond the last row 3, so that valid and invalid arguments mix.
        const auto a = static_cast<int16_t>(script.Int(-1, 7));
        const auto b = static_cast<int16_t>(script.Int(-1, 5));
        const int64_t p = Id();
        // Tops up gold at steps 0, 25, 50 and so on, so that purchases stay possible through all
        // 300 steps.
        if (step % 25 == 0) d.SetGold(d.Gold() + 30);
        std::shared_ptr<QelInput> input;
        switch (kind) {
            case 0: input = std::make_shared<QelInput_PickUpCard>(C(), p, a); break;
            case 1: input = std::make_shared<QelInput_RefreshCards>(C(), p); break;
            case 2: input = std::make_shared<QelInput_SpawnUnit>(C(), p, a, b % 3, b, a, true); break;
            case 3: input = std::make_shared<QelInput_SpawnUnit>(C(), p, a, 0, a, b, false); break;
            case 4: input = std::make_shared<QelInput_MoveHero>(C(), p, b, a % 4, a, b, -1); break;
            case 5: input = std::make_shared<QelInput_SellBenchCard>(C(), p, a); break;
            case 6: {
                const auto& board = *d.m_BoardUnitInfoList;
                // b is at least -1, so b + 1 is never negative and the cast and remainder give a
                // valid index. An empty board is handled first, since a remainder by zero is
                // undefined; its id of 1 belongs to no board unit.
                const int64_t unit = board.empty() ? 1 : board[static_cast<std::size_t>(b + 1) % board.size()].m_BrainInfo.m_BrainId;
                input = std::make_shared<QelInput_SellBoardCard>(C(), p, unit);
                break;
            }
            case 7: input = std::make_shared<QelInput_SwitchBenchPosition>(C(), p, a, b); break;
            default: {
                const auto& board = *d.m_BoardUnitInfoList;
                const int64_t unit = board.empty() ? 0 : board[static_cast<std::size_t>(b + 1) % board.size()].m_BrainInfo.m_BrainId;
                const int16_t item = std::array<int16_t, 3>{1001, 2003, 3001}[static_cast<std::size_t>(b + 1) % 3];
                // a - 1 turns both -1 and 0 into a negative slot, so the board path with its unit
                // id is taken as well as the bench path.
                input = std::make_shared<QelInput_EquipUnitItem>(C(), p, static_cast<int16_t>(a - 1), unit, item);
                break;
            }
        }
        Send(input);
        ExpectConsistent(*m_P);
        // Stops at the first broken step, because later failures would only follow from it, and
        // prints the step, command kind and player state needed to trace it.
        if (HasFailure()) {
            ADD_FAILURE() << "at step " << step << " kind " << kind << "\n" << Describe(*m_P);
            return;
        }
    }
}

}  // namespace
}  // namespace player_rules_test
