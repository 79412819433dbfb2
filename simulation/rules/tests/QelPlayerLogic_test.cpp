// Player logic: brain ids and mirroring, the factory's logic choice, battle queries and the
// copies-in-play statistic, the shop and drop draws, and combining.
#include <algorithm>
#include <array>
#include <set>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/tests/QelPlayerRulesKit.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelUtility_Query.h"

namespace player_rules_test {
namespace {

using Event = QelDelegateCenter::Event;
using Factory = QelAIBrainFactory;

// Calls the player logic, the brain factory and the battle queries directly, without input
// commands, and checks exact results on small hand-built boards and benches. The fixture's helpers
// place units and bench cards into a player's dynamic struct; the function under test then changes
// that struct, and the host records the events it raises. The merge tests all go through
// CheckCombine, whose return value is true when a merge ends on the bench and false for a board
// merge, a waiting set or no merge. Tick is called where later checks rely on the frame having
// processed placed or removed units.
TEST(BrainFactoryKeys, UnitAndProjectileLogicByRowSkill) {
    // Each pair is a row's skill and the logic key expected for it. 1001 and 1034 map to
    // themselves, the others to shared keys. Neighbours can differ, as 1000 and 1001 or 1034 and
    // 1035 do, so a key cannot be inferred from the id next to it.
    const std::array<std::pair<int32_t, int32_t>, 9> units = {{{0, Factory::kUnitLogicPlain},
                                                               {2001, Factory::kUnitLogicPlain},
                                                               {1000, Factory::kUnitLogicPlain},
                                                               {1001, 1001},
                                                               {1036, Factory::kUnitLogicChannel},
                                                               {1035, Factory::kUnitLogicChannel},
                                                               {1034, 1034},
                                                               {1041, Factory::kUnitLogicExitQuickly},
                                                               {1002, Factory::kUnitLogicExitQuickly}}};
    for (auto [skill, key] : units) EXPECT_EQ(Factory::UnitLogicKey(skill), key) << skill;
    EXPECT_EQ(Factory::AmmoLogicKey(1015), Factory::kAmmoLogicBounce);
    EXPECT_EQ(Factory::AmmoLogicKey(1006), Factory::kAmmoLogicBounce);
    EXPECT_EQ(Factory::AmmoLogicKey(0), Factory::kAmmoLogicPlain);
}

TEST_F(PlayerRulesTest, SkillsAskForAnAgentOnlyWithAnEffectAndBuffsNeedALivingTarget) {
    QelBrainData_Player& p = AddPlayer();
    QelBrainData_Unit& caster = PlaceUnit(p, CardInfo(1002, 1), 0, 0);
    QelBrainData_Unit& target = PlaceUnit(p, CardInfo(1011, 1), 1, 0);
    // Taken after both units are placed, so that only agents created for skills count in the
    // comparisons below.
    const int agents = m_Host->AgentsCreated();
    // The suggested id is the one the next skill gets, which lets the test tell whether a call
    // used up an id.
    const int64_t firstId = m_Context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Skill);
    QelBrainData_Skill* plain = Factory::CreateSkillBrain(caster.m_ConstData, p, eSkillId::MoonGlaive, 1, QelVector2(), eSide::Player);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->BrainId(), firstId);
    EXPECT_EQ(m_Host->AgentsCreated(), agents);
    Factory::CreateSkillBrain(caster.m_ConstData, p, eSkillId::BladeFury, 1, QelVector2(), eSide::Player);
    EXPECT_EQ(m_Host->AgentsCreated(), agents + 1);

    // Remembers the next free id; it must be unchanged after the two refused buffs, which shows
    // that the target is checked before a brain is created.
    const int64_t next = m_Context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Skill);
    // Zero hit points make the target dead while it still stands in the frame, since no Tick runs
    // in between.
    target.m_DynamicStruct.Hp__(QelFloat());
    EXPECT_EQ(Factory::CreateBuffFromCaster(caster, eSkillId::BladeFury, &target, true), nullptr);
    EXPECT_EQ(Factory::CreateBuffFromCaster(caster, eSkillId::BladeFury, nullptr, true), nullptr);
    EXPECT_EQ(m_Context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Skill), next);
    // Reviving the same target and repeating the same call shows that the missing hit points were
    // the only reason for the refusal.
    target.m_DynamicStruct.Hp__(QelFloat(100.0f));
    QelBrainData_Skill* buff = Factory::CreateBuffFromCaster(caster, eSkillId::BladeFury, &target, true);
    ASSERT_NE(buff, nullptr);
    EXPECT_EQ(buff->m_DynamicStruct.m_TargetBrain.Get(m_Context.get()), &target);
    EXPECT_TRUE(target.m_DynamicStruct.ContainsBuff(buff));
}

TEST_F(PlayerRulesTest, UnitIdsCarryTheirPlayerAndCopiesStandMirrored) {
    AddPlayer();
    AddPlayer();
    QelBrainData_Player& p3 = AddPlayer();
    QelBrainData_Player& p1 = *dynamic_cast<QelBrainData_Player*>(
        m_Context->CurrentFrame().GetBrainByBrainId(1, eQelAIType::Player));
    ASSERT_EQ(p3.BrainId(), 3);
    QelBrainData_Unit& own = PlaceUnit(p3, CardInfo(1002, 1), 0, 0);
    PlaceUnit(p3, CardInfo(1011, 1), 5, 3);
    // A unit id is the player id times 2^24 plus a running number that starts at 1, here 50331648
    // + 1. The owner can thus be read from the id, and two players' units do not collide.
    EXPECT_EQ(own.BrainId(), 3 * (int64_t{1} << 24) + 1);
    // A unit of a skill whose logic is not registered yet runs the shared fallback.
    EXPECT_NE(PlaceUnit(p1, CardInfo(1001, 1), 2, 2).Logic(), nullptr);

    QelBrainLogic_Player::SetEnemyPlayer(p1, &p3);
    QelBrainLogic_Player::CreateEnemyUnits(p1, p3);
    const auto& copies = *p1.m_DynamicStruct.m_EnemyUnitInfoList;
    ASSERT_EQ(copies.size(), 2u);
    auto* first = dynamic_cast<QelBrainData_Unit*>(copies[0].m_BrainInfo.Get(m_Context.get()));
    auto* second = dynamic_cast<QelBrainData_Unit*>(copies[1].m_BrainInfo.Get(m_Context.get()));
    ASSERT_TRUE(first && second);
    // Copies take the id range of the player who fights them, not of their owner. The extra
    // 0x100000 keeps them apart from that player's own units: 16777216 + 1048576 + 1.
    EXPECT_EQ(first->BrainId(), 1 * (int64_t{1} << 24) + 0x100000 + 1);
    EXPECT_EQ(first->m_ConstData->m_SpawnStruct.m_Side, eSide::Enemy);
    // The copy is turned around the centre of the 6 by 8 field: x becomes 5 - x and z becomes 7 -
    // z. So (0, 0) lands on (5, 7), and the second unit moves from (5, 3) to (0, 4).
    EXPECT_EQ(QelFloat::RoundDown(first->m_DynamicStruct.m_Position.x), 5);
    EXPECT_EQ(QelFloat::RoundDown(first->m_DynamicStruct.m_Position.z), 7);
    EXPECT_EQ(QelFloat::RoundDown(second->m_DynamicStruct.m_Position.x), 0);
    EXPECT_EQ(QelFloat::RoundDown(second->m_DynamicStruct.m_Position.z), 4);
    // A unit stands in the middle of its tile: 5.5 is stored as 55000, in steps of one
    // ten-thousandth.
    EXPECT_EQ(first->m_DynamicStruct.m_Position.x.i(), 55000);

    // The battle of p1: its own unit against the two copies, listed in ascending id.
    Tick();
    auto& allies = QelUtility::GetAllAllyUnits(p1, eSide::Player);
    auto& rivals = QelUtility::GetAllOpponentUnits(p1, eSide::Player);
    // The two queries must return separate lists, or the second call would overwrite the result of
    // the first while the caller still holds a reference to it.
    EXPECT_NE(&allies, &rivals);
    EXPECT_EQ(allies.size(), 1u);
    ASSERT_EQ(rivals.size(), 2u);
    EXPECT_LT(rivals[0]->BrainId(), rivals[1]->BrainId());
    int32_t lost = 0;
    EXPECT_EQ(QelBrainLogic_Player::BattleResult(p1, lost), eBattleResult::NotFinish);
    // The loss is filled in even while the battle is still undecided.
    EXPECT_GT(lost, 0);
    // No Tick follows, so the next query shows that dead units are left out at the time of the
    // call.
    first->m_DynamicStruct.Hp__(QelFloat());
    EXPECT_EQ(QelUtility::GetAllOpponentUnits(p1, eSide::Player).size(), 1u);
    // Exactly on the circle is inside; the corner of the cleave square is inside.
    const QelVector2 at = second->m_DynamicStruct.m_Position;
    // The offset (3, 4) is exactly 5 away, as 9 + 16 = 25. The first copy is only about 2.2 from
    // this point and would be counted too if it had not been killed above.
    EXPECT_EQ(QelUtility::GetOpponentUnitsInRange(at + QelVector2(3.0f, 4.0f), QelFloat(5.0f), p1, eSide::Player).size(), 1u);
    // 4.9999 is one storage step below 5, the largest radius that must miss the unit.
    EXPECT_EQ(QelUtility::GetOpponentUnitsInRange(at + QelVector2(3.0f, 4.0f), QelFloat(4.9999f), p1, eSide::Player).size(), 0u);
    // The cleave square: the unit at (dx, dz) = (range, range) is inside; the target itself never.
    QelBrainData_Unit& corner = PlaceUnit(p1, CardInfo(1012, 1), 3, 3);
    QelBrainData_Unit& centre = *dynamic_cast<QelBrainData_Unit*>(
        (*p1.m_DynamicStruct.m_BoardUnitInfoList)[0].m_BrainInfo.Get(m_Context.get()));
    Tick();
    // The two units stand on (2, 2) and (3, 3), so both differences are 1 but the distance is
    // about 1.41. A circle of radius 1 would miss the neighbour, while the square includes it.
    const auto cleave = QelUtility::GetCleaveTargets(centre, QelFloat(1.0f));
    ASSERT_EQ(cleave.size(), 1u);
    EXPECT_EQ(cleave[0], &corner);
    EXPECT_TRUE(QelUtility::GetCleaveTargets(centre, QelFloat(0.9999f)).empty());
}

TEST_F(PlayerRulesTest, CopiesInPlayWeighStarLevelsAndSkipEliminatedPlayers) {
    QelBrainData_Player& a = AddPlayer();
    QelBrainData_Player& b = AddPlayer();
    PlaceUnit(a, CardInfo(1002, 2), 1, 1);
    PutOnBench(a, 3, CardInfo(1002, 1), 2);
    PutOnBench(b, 0, CardInfo(1011, 3), 1);
    auto copies = QelUtility::GetCurFrameUnitsStatistic(*m_Context);
    // A card counts as the number of 1-star copies it took to build: one 2-star unit is 3, and two
    // 1-star bench copies bring the sum to 5. The 3-star card of the other player counts as 9.
    EXPECT_EQ(copies[1002], 5);
    EXPECT_EQ(copies[1011], 9);
    // Life of zero marks the player as eliminated, and the cards still on that bench stop
    // counting.
    b.m_DynamicStruct.m_Life = QelFloat();
    EXPECT_EQ(QelUtility::GetCurFrameUnitsStatistic(*m_Context).count(1011), 0u);
}

TEST_F(PlayerRulesTest, DrawsUseOnlyThePlayersGenerator) {
    QelBrainData_Player& p = AddPlayer(1234);
    // Level 1 deals quality 1 only; every card costs exactly two draws.
    QelAIRandom expected = p.m_DynamicStruct.m_QelAIRandom;
    for (int i = 0; i < 20; ++i) {
        const int32_t id = QelBrainLogic_Player::GetRandomCard(p, {});
        EXPECT_EQ(ConfigLibInterface::Instance().GetTableUnit().GetUnitData(id, 1)->Ref().m_Quality, 1);
        expected.Next();
        // Advances the copied generator by hand, two draws for each card. After 20 cards it must
        // match the player's own, so an additional draw anywhere in GetRandomCard shows up below.
        expected.Next();
    }
    EXPECT_EQ(p.m_DynamicStruct.m_QelAIRandom.m_w, expected.m_w);

    // Weights (10, 20): draws 0..9 give index 0, 10..29 index 1.
    std::set<int32_t> seen;
    for (int i = 0; i < 40; ++i) {
        // Drawing from a copy reveals the number the next call will get without moving the
        // player's generator. The bound of 30 is the sum of the weights.
        QelAIRandom copy = p.m_DynamicStruct.m_QelAIRandom;
        const int32_t r = copy.Int(0, 30);
        const int32_t index = QelBrainLogic_Player::getRandomInWeightList({10, 20}, p);
        EXPECT_EQ(index, r < 10 ? 0 : 1) << r;
        seen.insert(index);
    }
    EXPECT_EQ(seen.size(), 2u);
    // Weights that add up to zero leave nothing to choose from, and this raises an error instead
    // of returning an index.
    EXPECT_ANY_THROW(QelBrainLogic_Player::getRandomInWeightList({0, 0}, p));

    std::vector<int16_t> two = {4, 9};
    QelBrainLogic_Player::ShuffleList(two, p);
    EXPECT_EQ(two, (std::vector<int16_t>{9, 4}));
    const QelAIRandom before = p.m_DynamicStruct.m_QelAIRandom;
    std::vector<int16_t> one = {4};
    QelBrainLogic_Player::ShuffleList(one, p);
    // A list of one element needs no draw. Taking one anyway would shift every later random result
    // of this player.
    EXPECT_EQ(p.m_DynamicStruct.m_QelAIRandom.m_w, before.m_w);

    // Drops are distinct.
    for (int round : {1, 2, 5, 10, 20, 30, 40}) {
        QelBrainLogic_Player::SetDropItems(QelConstants::DROP_ITEM_NUM, p, round);
        const auto& drops = *p.m_DynamicStruct.m_NeutralDropItems;
        // A set keeps one of each value, so a size of 3 means three different items.
        EXPECT_EQ(std::set<int16_t>(drops.begin(), drops.end()).size(), 3u) << round;
    }
    // Rounds past the table read its last row (a round without drops: a clean assertion, as for 45).
    EXPECT_ANY_THROW(QelBrainLogic_Player::SetDropItems(1, p, 45));
    EXPECT_ANY_THROW(QelBrainLogic_Player::SetDropItems(1, p, 46));
}

TEST_F(PlayerRulesTest, ThreeBenchCopiesMergeAndChainToThreeStars) {
    QelBrainData_Player& p = AddPlayer();
    PutOnBench(p, 1, CardInfo(1002, 2), 2);
    PutOnBench(p, 4, CardInfo(1002, 1), 3);
    // Three 1-star copies give one 2-star card, which makes three with the two in slot 1, and
    // these give the 3-star card. A single call has to carry out both steps.
    EXPECT_TRUE(QelBrainLogic_Player::CheckCombine(p));
    const auto& bench = *p.m_DynamicStruct.m_HomeSlots;
    // The third 2-star copy joins slot 1; the repeated pass empties it and puts the 3-star copy
    // into the first empty slot.
    EXPECT_EQ(bench[0].m_CardInfo, CardInfo(1002, 3));
    EXPECT_EQ(bench[0].m_StackCount, 1);
    EXPECT_EQ(bench[1].m_StackCount, 0);
    EXPECT_EQ(bench[4].m_StackCount, 0);
    // Each merge raises its own event, so the chain reports two and not just the final result.
    EXPECT_EQ(m_Host->Events(Event::CombineOnBench).size(), 2u);
    ExpectConsistent(p);

    // Star 3 never merges; four copies leave one.
    PutOnBench(p, 0, CardInfo(1002, 3), 1);
    PutOnBench(p, 2, CardInfo(1011, 1), 4);
    EXPECT_TRUE(QelBrainLogic_Player::CheckCombine(p));
    EXPECT_EQ(bench[0].m_StackCount, 2);
    // Slot 0 is taken by the 3-star stack, so the merged card goes into slot 1, the first empty
    // one.
    EXPECT_EQ(bench[1].m_CardInfo, CardInfo(1011, 2));
    int ones = 0;
    // Sums over all slots, so the check holds wherever the copy left over from the four is kept.
    for (const auto& slot : bench) ones += slot.m_CardInfo == CardInfo(1011, 1) ? slot.m_StackCount : 0;
    EXPECT_EQ(ones, 1);
}

TEST_F(PlayerRulesTest, BoardMergeKeepsTwoItemsAtTheLaterCopysTile) {
    QelBrainData_Player& p = AddPlayer();
    QelDynamicBrainStruct_Player& d = p.m_DynamicStruct;
    // An unrelated unit at index 0 shifts the two merging ones to 1 and 2, which exposes any
    // mix-up between list position and unit.
    PlaceUnit(p, CardInfo(1011, 1), 5, 0);
    QelBrainData_Unit& a = PlaceUnit(p, CardInfo(1002, 1), 1, 1);
    QelBrainData_Unit& b = PlaceUnit(p, CardInfo(1002, 1), 3, 2);
    (*d.m_BoardUnitItems)[1] = std::vector<int16_t>{1001, 1002};
    (*d.m_BoardUnitItems)[2] = std::vector<int16_t>{1003, 1004};
    // The third copy comes from the bench and brings a fifth item. The merged unit can hold two,
    // so three must end up in the bag and none may be lost.
    PutOnBench(p, 2, CardInfo(1002, 1), 1, {1005});
    m_Host->ClearRecords();
    EXPECT_FALSE(QelBrainLogic_Player::CheckCombine(p));
    ASSERT_EQ(d.m_BoardUnitInfoList->size(), 2u);
    // The unrelated unit keeps index 0, and the merged one follows at index 1 with the item list
    // of the same index.
    const auto& merged = (*d.m_BoardUnitInfoList)[1];
    EXPECT_EQ(merged.m_CardInfo, CardInfo(1002, 2));
    EXPECT_EQ(merged.m_GridX, 3);
    EXPECT_EQ(merged.m_GridZ, 2);
    EXPECT_EQ((*d.m_BoardUnitItems)[1]->size(), 2u);
    int bagged = 0;
    for (const auto& [id, n] : *d.m_ItemBagList) bagged += n;
    EXPECT_EQ(bagged, 3);
    auto events = m_Host->Events(Event::CombineOnBoard);
    ASSERT_EQ(events.size(), 1u);
    // any_cast throws unless the type matches exactly, so a change to the event's payload type
    // must be repeated here.
    const auto records = std::any_cast<std::vector<std::array<int32_t, 3>>>(events[0].object);
    ASSERT_EQ(records.size(), 4u);
    // The used copies are listed from the end of the board list backwards, then the bench copy as
    // its slot number with two -1 values, and last the new unit. The ids of both old units are
    // read before the Tick below, as their data may be gone afterwards.
    EXPECT_EQ(records[0][0], static_cast<int32_t>(b.BrainId()));
    EXPECT_EQ(records[1][0], static_cast<int32_t>(a.BrainId()));
    EXPECT_EQ(records[2], (std::array<int32_t, 3>{2, -1, -1}));
    EXPECT_EQ(records[3][0], merged.m_BrainInfo.m_BrainId);
    Tick(3);
    ExpectConsistent(p);
    EXPECT_EQ(UnitCount(), 2);
}

TEST_F(PlayerRulesTest, DuringAFightBenchCopiesWaitForTheBoardCopy) {
    QelBrainData_Player& p = AddPlayer();
    QelDynamicBrainStruct_Player& d = p.m_DynamicStruct;
    PlaceUnit(p, CardInfo(1002, 1), 0, 0);
    PutOnBench(p, 3, CardInfo(1002, 1), 2);
    SetLevelState(eQelAIState::Run);
    // In the Run state the board copy is still fighting and is left alone. The two bench copies
    // leave their slot and are held as one waiting entry, so no merge is reported yet.
    EXPECT_FALSE(QelBrainLogic_Player::CheckCombine(p));
    EXPECT_EQ((*d.m_HomeSlots)[3].m_StackCount, 0);
    ASSERT_EQ(d.m_CombineWaittingList->size(), 1u);
    EXPECT_EQ(d.m_BoardUnitInfoList->size(), 1u);
    SetLevelState(eQelAIState::Idle);
    // Back in Idle, the same call uses up the waiting entry together with the board copy: 1 + 2
    // copies make one 2-star unit.
    QelBrainLogic_Player::CheckCombine(p);
    EXPECT_TRUE(d.m_CombineWaittingList->empty());
    ASSERT_EQ(d.m_BoardUnitInfoList->size(), 1u);
    EXPECT_EQ((*d.m_BoardUnitInfoList)[0].m_CardInfo, CardInfo(1002, 2));
}

TEST_F(PlayerRulesTest, BenchMergeWithoutAFreeSlotKeepsTheCards) {
    QelBrainData_Player& p = AddPlayer();
    const int16_t others[] = {1011, 1012, 1013, 1014};
    for (int i = 0; i < 4; ++i) PutOnBench(p, i, CardInfo(others[i], 1), 1);
    PutOnBench(p, 4, CardInfo(1002, 1), 2);
    PutOnBench(p, 5, CardInfo(1002, 1), 2);
    // The merge takes both copies from slot 5 and one from slot 4, so one 1-star copy stays in
    // slot 4.
    EXPECT_TRUE(QelBrainLogic_Player::CheckCombine(p));
    // Slot 5 is emptied first and takes the merged card; a full bench whose consumed slot keeps a
    // copy makes no merge.
    QelBrainData_Player& q = AddPlayer();
    // Slot 4 gets 1011 again but with two stars, a different card from the one in slot 0, so the
    // two neither stack nor merge.
    for (int i = 0; i < 5; ++i) PutOnBench(q, i, CardInfo(others[i % 4], i < 4 ? 1 : 2), 1);
    // Taking three of these four would leave one in the slot, and with the other five slots
    // occupied the merged card would have no place.
    PutOnBench(q, 5, CardInfo(1002, 1), 4);
    const std::string before = Describe(q);
    EXPECT_FALSE(QelBrainLogic_Player::CheckCombine(q));
    EXPECT_EQ(Describe(q), before);
}

TEST_F(PlayerRulesTest, TrollHealsOnlyLivingBoardUnits) {
    QelBrainData_Player& p = AddPlayer();
    QelBrainData_Unit& a = PlaceUnit(p, CardInfo(1001, 1), 0, 0);
    QelBrainData_Unit& b = PlaceUnit(p, CardInfo(1010, 1), 1, 0);
    // The heal depends on this synergy tier, which the two placed units must reach; without it the
    // checks below would say nothing about healing.
    ASSERT_GE(p.GetSynergyTier(eUnitSpec::Troll), 1);
    a.m_DynamicStruct.Hp__(QelFloat(10.0f));
    b.m_DynamicStruct.Hp__(QelFloat());
    // No three cards match here, so the heal is part of the pass itself and does not depend on a
    // merge.
    QelBrainLogic_Player::CheckCombine(p);
    EXPECT_EQ(a.Hp(), a.GetMaxHp());
    // A dead unit stays at zero: the pass must not bring it back to life.
    EXPECT_EQ(b.Hp(), QelFloat());
}

}  // namespace
}  // namespace player_rules_test
