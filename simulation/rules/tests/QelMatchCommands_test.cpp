// Match start, gauntlet and cheat commands: the start seed and seats, refused commands that change
// nothing, the gauntlet's corner placement and its single end.
#include <algorithm>
#include <functional>
#include <set>

#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelInputRules_Match.h"
#include "simulation/rules/tests/QelMatchKit.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace match_test {
namespace {

// Feeds match commands to the simulation and checks the frame and the events they leave behind.
// Run plays a fresh match with or without a command and returns the digest with the event count,
// so a refused command is shown to be harmless by comparing two runs. The cheat and gauntlet tests
// call Start, then Send, and read the player, the level and the recorded events. Start has to come
// first, because it creates the context that Send and the lookups work on.
class MatchCommandsTest : public MatchTest {
protected:
    // The digest and the number of events after `frames` ticks of a fresh match, with the
    // commands made by `inputs` handed in after the start.
    std::pair<uint64_t, std::size_t> Run(const std::vector<std::string>& uids, eGameMode mode,
                                         const std::function<void()>& inputs, int frames) {
        // Run is called twice in one test. Lives kept from the first match would make the second
        // match's full life look like a rise, and a stale m_EventsSeen would make Tick pass over
        // new events.
        m_Host->ClearRecords();
        m_EventsSeen = 0;
        m_LastLife.clear();
        m_GameEnds = 0;
        Start(uids, mode);
        if (inputs) inputs();
        Tick(frames);
        return {Digest(), m_Host->Events().size()};
    }
};

// bits must stay within 1 to 31, since a shift by 32 is undefined. Rotl(0x80000001, 1) gives 3:
// the top bit comes back in at the bottom.
uint32_t Rotl(uint32_t v, int bits) { return (v << bits) | (v >> (32 - bits)); }

TEST_F(MatchCommandsTest, StartSeedsEverySeatFromTheIdsAndSetsLifeAndRollbackByMode) {
    // Ids are folded in the order given, times 31 plus the next unit: 65 x 31 + 66 = 2081. Within
    // one id the units go from last to first, as the next two checks show.
    EXPECT_EQ(QelInputRules_Match::StartSeed({"A", "B"}), 2081u);
    // A character outside the 16-bit range is walked as two units, the low one first.
    EXPECT_EQ(QelInputRules_Match::StartSeed({"\xF0\x9F\x98\x80"}), 0xDE00u * 31u + 0xD83Du);
    EXPECT_EQ(QelInputRules_Match::StartSeed({"Zo\xC3\xAB"}), (0xEBu * 31u + 'o') * 31u + 'Z');
    // The literal is split because the hex escape would otherwise swallow the b. A byte that is
    // not valid UTF-8 becomes U+FFFD.
    EXPECT_EQ(QelInputRules_Match::Utf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));

    for (eGameMode mode : {eGameMode::Pvp, eGameMode::Pve}) {
        // Start is not used here, since it would apply the command before the callback below could
        // be set.
        m_Context = QelAILibInterface::CreateContext();
        // The seats as the start command leaves them, before any player logic draws.
        std::vector<std::pair<uint32_t, int64_t>> seats;
        int gameStarts = 0;
        QelContext* context = m_Context.get();
        m_Context->m_QelDelegateCenter.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
            [&, context](QelBrainData*, Event event, std::any, int64_t, int64_t, int64_t) {
                if (event != Event::GameStart) return;
                ++gameStarts;
                for (int64_t id = 1; id <= 3; ++id) {
                    auto* p = dynamic_cast<QelBrainData_Player*>(
                        context->CurrentFrame().GetBrainByBrainId(id, eQelAIType::Player));
                    if (p != nullptr) seats.emplace_back(p->m_DynamicStruct.m_QelAIRandom.seed(), p->m_DynamicStruct.m_Life.i());
                }
            });
        QelAILibInterface::Input(*m_Context, std::make_shared<QelInput_StartGame>(
                                                 *m_Context, std::vector<std::string>{"A", "", "B"}, mode));
        for (int i = 0; i < 4; ++i) QelAILibInterface::UpdateAI(*m_Context);
        EXPECT_EQ(gameStarts, 1);
        const uint32_t seed = QelInputRules_Match::StartSeed({"A", "IsNullOrEmpty", "B"});
        // Raw fixed-point life, 10000 to the unit: 300 becomes 3000000. Seat n gets the match seed
        // rotated left by n bits, so the three seats start from different values.
        const int64_t life = (mode == eGameMode::Pvp ? 300 : 450) * 10000;
        EXPECT_EQ(seats, (std::vector<std::pair<uint32_t, int64_t>>{
                             {Rotl(seed, 1), life}, {Rotl(seed, 2), life}, {Rotl(seed, 3), life}}));
        EXPECT_EQ(Player(2).m_ConstData->m_SpawnStruct.m_Name, "IsNullOrEmpty");
        EXPECT_EQ(m_Context->m_RollbackEnabled, mode == eGameMode::Pvp);
        EXPECT_EQ(m_Context->m_GameMode, mode);
    }
}

TEST_F(MatchCommandsTest, RefusedCommandsChangeNothingAndRaiseNothing) {
    struct Case {
        const char* name;
        eGameMode mode;
        std::function<std::shared_ptr<QelInput>(QelContext&)> make;
    };
    const std::vector<Case> cases = {
        {"second start", eGameMode::Pvp,
         [](QelContext& c) { return std::make_shared<QelInput_StartGame>(c, std::vector<std::string>{"q"}, eGameMode::Pve); }},
        {"cheat online", eGameMode::Pvp, [](QelContext& c) { return std::make_shared<QelInput_Cheat>(c, 1); }},
        {"cheat for nobody", eGameMode::Pve, [](QelContext& c) { return std::make_shared<QelInput_Cheat>(c, 9); }},
        {"gauntlet spawn outside the gauntlet", eGameMode::Pve,
         [](QelContext& c) { return std::make_shared<QelInput_GachaSpawnUnit>(c, 1, std::vector<int16_t>{1002}, 1002); }},
        {"gauntlet spawn for a missing player", eGameMode::Gacha,
         [](QelContext& c) { return std::make_shared<QelInput_GachaSpawnUnit>(c, 5, std::vector<int16_t>{1002}, 1002); }},
        {"gauntlet start outside the gauntlet", eGameMode::Pve,
         [](QelContext& c) { return std::make_shared<QelInput_GachaStartBattle>(c); }},
    };
    for (const Case& c : cases) {
        const auto reference = Run({"a", "b"}, c.mode, nullptr, 300);
        // The command is built inside the callback because it needs the context that Run has just
        // created. It goes through Input and not Send, whose four extra ticks would change the
        // frame count in the digest and make the runs differ.
        const auto refused = Run({"a", "b"}, c.mode, [&] { QelAILibInterface::Input(*m_Context, c.make(*m_Context)); }, 300);
        EXPECT_EQ(refused, reference) << c.name;
    }

    // More ids than seats: no match at all.
    m_Context = QelAILibInterface::CreateContext();
    QelAILibInterface::Input(*m_Context, std::make_shared<QelInput_StartGame>(
                                             *m_Context, std::vector<std::string>(9, "p"), eGameMode::Pve));
    // Ten ticks are well past the frame at which a start command applies, so a missing level means
    // a refusal and not a delay.
    for (int i = 0; i < 10; ++i) QelAILibInterface::UpdateAI(*m_Context);
    EXPECT_EQ(QelBrainData_Level::GetLevelBrain(m_Context.get()), nullptr);
    EXPECT_EQ(Count(eQelAIType::Player), 0);
}

TEST_F(MatchCommandsTest, CheatFillsTheGoldOffline) {
    Start({"a", "b"}, eGameMode::Pve);
    m_Host->ClearRecords();
    m_EventsSeen = 0;
    Send(std::make_shared<QelInput_Cheat>(*m_Context, 2));
    // The income paid after the cheat does not lift the gold over 99, the same ceiling that Tick
    // asserts.
    EXPECT_EQ(Player(2).m_DynamicStruct.m_Gold, 99);
    EXPECT_EQ(Player(1).m_DynamicStruct.m_Gold, 1);
    // The cheat comes first; the round's income follows it.
    const auto changes = m_Host->Events(Event::PlayerGoldChange);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].brain->BrainId(), 2);
    EXPECT_EQ(changes[0].a, 99);
}

TEST_F(MatchCommandsTest, GauntletPlacesOneChampionPerCornerAndEndsOnceWhenNoneIsLeft) {
    Start({"g"}, eGameMode::Gacha);
    ASSERT_EQ(LevelState(), eQelAIState::LevelGachaWaiting);
    QelBrainData_Player& player = Player(1);
    // A kept champion, with an item list, and one the new list drops.
    QelBrainLogic_Player::CreateUnitFor(player, CardInfo(1013, 1), 0, 0, eSide::GachaBattle1, true, -1, false, -1);
    QelBrainLogic_Player::CreateUnitFor(player, CardInfo(1016, 1), 5, 0, eSide::GachaBattle4, true, -1, false, -1);
    // Item lists are matched to board units by index, so entry 0 belongs to 1013 and entry 1 to
    // 1016, which the new list drops.
    auto& items = *player.m_DynamicStruct.m_BoardUnitItems;
    items.resize(2);
    items[0] = std::vector<int16_t>{1001};
    items[1] = std::vector<int16_t>{};
    m_Host->ClearLines();
    // 999 has no row; 1013 is kept from the board and must win; four corners take three new ones.
    Send(std::make_shared<QelInput_GachaSpawnUnit>(*m_Context, 1, std::vector<int16_t>{1002, 999, 1013, 1011, 1012, 1014},
                                                   1013));
    const auto& board = *player.m_DynamicStruct.m_BoardUnitInfoList;
    // One kept and three new: 1002, 1011 and 1012 take the free corners, among them the one 1016
    // leaves. 999 is skipped, and 1014 is left over with one warning.
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(player.m_DynamicStruct.m_BoardUnitItems->size(), board.size());
    EXPECT_EQ(board[0].m_CardInfo.m_Id, 1013);
    EXPECT_EQ((*player.m_DynamicStruct.m_BoardUnitItems)[0], (std::vector<int16_t>{1001}));
    std::set<int> cells;
    std::set<int> sides;
    for (const auto& entry : board) {
        // Packs a cell as x * 100 + z, so 507 is x 5, z 7. Two champions sharing a corner or a
        // side would shrink the sets below four.
        cells.insert(entry.m_GridX * 100 + entry.m_GridZ);
        sides.insert(static_cast<int>(entry.m_BrainInfo.Get(m_Context.get())->m_ConstData->m_SpawnStruct.m_Side));
    }
    EXPECT_EQ(cells, (std::set<int>{0, 7, 507, 500}));
    EXPECT_EQ(sides, (std::set<int>{2, 3, 4, 5}));
    EXPECT_EQ(board[1].m_CardInfo.m_Id, 1002);
    EXPECT_EQ(board[3].m_CardInfo.m_Id, 1012);  // 1014 finds no corner
    ASSERT_TRUE(m_Context->m_GachaInfo && m_Context->m_GachaInfo->m_GachaWinner);
    EXPECT_EQ(*m_Context->m_GachaInfo->m_GachaWinner, eSide::GachaBattle1);
    EXPECT_EQ(m_Context->m_GachaInfo->m_BuffTable.size(), 4u);
    const auto warnings = m_Host->Lines(QelLogLevel::Warning);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("no corner left") != std::string::npos; }),
              1);

    // Once the battle runs, a spawn does nothing.
    Send(std::make_shared<QelInput_GachaStartBattle>(*m_Context));
    ASSERT_EQ(LevelState(), eQelAIState::LevelGachaBattle);
    Send(std::make_shared<QelInput_GachaSpawnUnit>(*m_Context, 1, std::vector<int16_t>{1015}, 1015));
    EXPECT_EQ(Count(eQelAIType::Unit), 4);
    Tick(100);
    EXPECT_EQ(m_GameEnds, 0);

    // The last units fall in one tick: one GameEnd without a unit, then no more checks.
    m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [](QelBrainData& unit) {
        // The units are all pushed out before the next tick, so the level does not find a lone
        // survivor, which would be named as in the next test.
        QelBrainLogicExtension::EndTaskAndPushNew(unit, eQelAIState::Disappear, 255);
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    // The long run shows that the end is not raised again by later ticks.
    Tick(300);
    EXPECT_EQ(Count(eQelAIType::Unit), 0);
    const auto ends = m_Host->Events(Event::GameEnd);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].object.has_value());
}

TEST_F(MatchCommandsTest, GauntletWithOneChampionLeftNamesIt) {
    Start({"g"}, eGameMode::Gacha);
    Send(std::make_shared<QelInput_GachaSpawnUnit>(*m_Context, 1, std::vector<int16_t>{1002}, 1002));
    Send(std::make_shared<QelInput_GachaStartBattle>(*m_Context));
    Tick(20);
    const auto ends = m_Host->Events(Event::GameEnd);
    ASSERT_FALSE(ends.empty());
    // The pointer form of any_cast gives null for a wrong type instead of throwing, and the stored
    // type must be exactly QelBrainData*, not a derived pointer.
    QelBrainData* const* unit = std::any_cast<QelBrainData*>(&ends[0].object);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ((*unit)->m_ConstData->m_SpawnStruct.m_IdInMyClass, 1002);
}

}  // namespace
}  // namespace match_test
