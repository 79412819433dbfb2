// Unit record: initial values, hit points and mana with their events and clamps, maximum HP and
// range bonuses, buffs (reactions, spell shield, combination, pruning), items, target orderings,
// the desync hash and copy semantics.
#include "simulation/state/tests/QelRecordsFixture.h"

#include "simulation/state/QelByteStream.h"

using namespace records_test;
using Event = QelDelegateCenter::Event;

namespace {

// The tests spawn units with m_Player as owner. Owner, side and synergies decide many of the
// values checked here, so m_Player is set up before any unit.
class UnitRecordTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        m_Player = SpawnPlayer();
    }
    QelBrainData_Player* m_Player = nullptr;
};

TEST_F(UnitRecordTest, InitFacesBySideAndCreatesItsLists) {
    // Ordinary sides face along the z axis, towards each other. The four gauntlet sides face along
    // the diagonals, where 0.707 on both axes keeps the vector at about length 1.
    const std::vector<std::pair<eSide, QelVector2>> cases = {
        {eSide::Player, QelVector2(0.0f, 1.0f)},          {eSide::Enemy, QelVector2(0.0f, -1.0f)},
        {eSide::GachaBattle1, QelVector2(0.707f, 0.707f)}, {eSide::GachaBattle2, QelVector2(0.707f, -0.707f)},
        {eSide::GachaBattle3, QelVector2(-0.707f, -0.707f)}, {eSide::GachaBattle4, QelVector2(-0.707f, 0.707f)},
    };
    for (const auto& [side, direction] : cases) {
        QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 2, 3, side);
        const QelDynamicBrainStruct_Unit& d = unit->m_DynamicStruct;
        EXPECT_EQ(d.m_Direction, direction) << static_cast<int>(side);
        // The position is the centre of the spawn cell, so (2, 3) becomes (2.5, 3.5) whatever the
        // side.
        EXPECT_EQ(d.m_Position, QelVector2(2.5f, 3.5f));
        EXPECT_EQ(d.m_Hp, QelFloat(100.0f));
        EXPECT_EQ(d.m_Mp, QelFloat());
        // The raw value is -1000.0, far before the start of the clock, so an interval measured
        // from it has long passed when the unit first acts.
        EXPECT_EQ(d.m_LastActionTime.i(), -10000000);
        EXPECT_EQ(d.m_LastSkillTime.i(), -10000000);
        ASSERT_TRUE(d.m_Path && d.m_BuffList && d.m_ItemList);
        EXPECT_TRUE(d.m_Path->empty() && d.m_BuffList->empty() && d.m_ItemList->empty());
    }
    // A record from the pool with reset has null collections until Init.
    auto fresh = Context().GenerateBrainData(eQelAIType::Unit, true);
    const auto& d = dynamic_cast<QelBrainData_Unit&>(*fresh).m_DynamicStruct;
    // Null lists and empty lists are different states: a record fresh from the pool has none, and
    // Init creates them. Code that runs before Init must not dereference them.
    EXPECT_FALSE(d.m_Path || d.m_BuffList || d.m_ItemList);
    EXPECT_EQ(fresh->m_ConstData, nullptr);
}

TEST_F(UnitRecordTest, SetHpReportsTheLossAndStoresBelowZero) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    QelBrainData_Unit* attacker = SpawnUnit(*m_Player, 1, 1, 0, eSide::Enemy);
    // Hp__ sets the starting value without going through SetHp, and the event list is cleared
    // after it.
    unit->m_DynamicStruct.Hp__(QelFloat(20.0f));
    m_Events.clear();
    unit->SetHp(QelFloat(20.0f), attacker->m_ConstData.get());
    EXPECT_TRUE(m_Events.empty()) << "the same value raises nothing";

    unit->SetHp(QelFloat(20.0f) - QelFloat(30.0f), attacker->m_ConstData.get());
    // Overkill is kept as a negative value, so code that asks whether a unit is dead must compare
    // with zero or less, not with zero alone.
    EXPECT_EQ(unit->Hp(), QelFloat(-10.0f));
    ASSERT_EQ(m_Events.size(), 1u);
    const RecordedEvent& e = m_Events[0];
    EXPECT_EQ(e.event, Event::HpChange);
    EXPECT_EQ(e.brain, unit);
    EXPECT_EQ(std::any_cast<const QelBrainConstData*>(e.object), attacker->m_ConstData.get());
    // The reported loss stops at zero: 20 to -10 counts as 20, or 200000 raw, not 30. The other
    // two values are the maximum and the new HP, which is shown as 0.
    EXPECT_EQ(e.a, 200000);
    EXPECT_EQ(e.b, QelFloat(100.0f).i());
    EXPECT_EQ(e.c, 0);

    unit->SetHp(QelFloat(50.0f), nullptr);
    // Without an attacker the event's object stays empty, so a listener has to test it before
    // any_cast.
    EXPECT_FALSE(m_Events.back().object.has_value());
    // The loss starts from the stored value, which was -10. Going to 50 therefore gives -60, and
    // healing shows up as a negative loss.
    EXPECT_EQ(m_Events.back().a, QelFloat(-60.0f).i());
}

TEST_F(UnitRecordTest, GauntletWinnerCannotDieAndAMissingWinnerIsLoggedNotFatal) {
    QelBrainData_Unit* winner = SpawnUnit(*m_Player, 1, 0, 0, eSide::GachaBattle2);
    QelBrainData_Unit* other = SpawnUnit(*m_Player, 1, 1, 0, eSide::GachaBattle3);

    // No gauntlet figures yet: the unit dies and the fault is logged instead of stopping the tick.
    EXPECT_NO_THROW(other->SetHp(QelFloat(), nullptr));
    EXPECT_EQ(other->Hp(), QelFloat());
    // Exactly one error is recorded, and the HP change itself is still carried out.
    EXPECT_EQ(m_Errors.size(), 1u);

    Context().m_GachaInfo.emplace();
    Context().m_GachaInfo->m_GachaWinner = eSide::GachaBattle2;
    winner->SetHp(QelFloat(-5.0f), nullptr);
    // A lethal value is not applied to the winner, and its HP still reads 100. The next call shows
    // that a value of 1 is accepted, so only death is blocked.
    EXPECT_EQ(winner->Hp(), QelFloat(100.0f));
    winner->SetHp(QelFloat(1.0f), nullptr);
    EXPECT_EQ(winner->Hp(), QelFloat(1.0f));
}

TEST_F(UnitRecordTest, ManaIsCappedAtFullHasNoFloorAndPassiveUnitsNeverChange) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    m_Events.clear();
    unit->SetMp(QelFloat(150.0f));
    EXPECT_EQ(unit->Mp(), QelFloat(100.0f));
    ASSERT_EQ(m_Events.size(), 1u);
    EXPECT_EQ(m_Events[0].event, Event::MpChange);
    // The first value is old minus new, so a gain is negative: 0 - 100. The other two both read
    // 100.0, because the new mana equals the full bar.
    EXPECT_EQ(m_Events[0].a, QelFloat(-100.0f).i());
    EXPECT_EQ(m_Events[0].b, 1000000);
    EXPECT_EQ(m_Events[0].c, 1000000);
    unit->SetMp(QelFloat(120.0f));
    EXPECT_EQ(m_Events.size(), 1u) << "capped to the value already stored";
    unit->SetMp(QelFloat(-5.0f));
    // The cap has no counterpart below, so spending more than is there leaves a negative amount.
    EXPECT_EQ(unit->Mp(), QelFloat(-5.0f));

    // Passive: only once the logic is cached (the setter does not look it up).
    QelBrainData_Unit* passive = SpawnUnit(*m_Player, 7, 1, 0);
    passive->SetMp(QelFloat(30.0f));
    EXPECT_EQ(passive->Mp(), QelFloat(30.0f));
    passive->UnitLogic();
    passive->SetMp(QelFloat(60.0f));
    EXPECT_EQ(passive->Mp(), QelFloat(30.0f));
}

TEST_F(UnitRecordTest, MaxHpAddsSynergyItemAndGauntletBonuses) {
    QelBrainData_Unit* troll = SpawnUnit(*m_Player, 1, 0, 0);
    EXPECT_EQ(troll->GetMaxHp(), QelFloat(100.0f));
    // Troll tier 1 needs two distinct trolls: one unit id counts once however many copies.
    m_Player->m_DynamicStruct.addSynergy(eUnitSpec::Troll, 1);
    m_Player->m_DynamicStruct.addSynergy(eUnitSpec::Troll, 1);
    // Adding the same key twice raises the copy count but not the number of contributors, so the
    // tier stays 0 and no bonus applies.
    EXPECT_EQ(troll->GetMaxHp(), QelFloat(100.0f));
    m_Player->m_DynamicStruct.addSynergy(eUnitSpec::Troll, -12);
    // The item key -12 is the second contributor. Tier 1 adds 100 to the base of 100.
    EXPECT_EQ(troll->GetMaxHp(), QelFloat(200.0f));
    ASSERT_EQ(troll->EquipItemDirectly(10), 1);
    // The bonuses add up: 100 base, 100 from the synergy and 50 from item 10.
    EXPECT_EQ(troll->GetMaxHp(), QelFloat(250.0f));
    EXPECT_EQ(troll->Hp(), QelFloat(250.0f)) << "an item with MaxHp heals to the new maximum";

    QelBrainData_Unit* homunculus = SpawnUnit(*m_Player, 2, 1, 0);
    m_Player->m_DynamicStruct.addSynergy(eUnitSpec::Homunculi, 2);
    EXPECT_EQ(homunculus->GetMaxHp(), QelFloat(300.0f));

    // A mirrored copy counts the synergies of its real owner, the board player's opponent.
    QelBrainData_Player* rival = SpawnPlayer();
    QelBrainData_Unit* copy = SpawnUnit(*m_Player, 1, 0, 7, eSide::Enemy);
    // The board player has Troll tier 1 at this point, but the copy gets none of it. With no
    // opponent set, only the base remains.
    EXPECT_EQ(copy->GetMaxHp(), QelFloat(100.0f));
    m_Player->m_DynamicStruct.m_EnemyPlayer.Set(rival);
    rival->m_DynamicStruct.addSynergy(eUnitSpec::Troll, 1);
    rival->m_DynamicStruct.addSynergy(eUnitSpec::Troll, 5);
    rival->m_DynamicStruct.addSynergy(eUnitSpec::Troll, 9);
    // The rival's three contributors 1, 5 and 9 add 250, compared with 100 for two contributors.
    EXPECT_EQ(copy->GetMaxHp(), QelFloat(350.0f));

    QelBrainData_Unit* gWinner = SpawnUnit(*m_Player, 1, 2, 0, eSide::GachaBattle1);
    QelBrainData_Unit* gOther = SpawnUnit(*m_Player, 1, 3, 0, eSide::GachaBattle2);
    Context().m_GachaInfo.emplace();
    Context().m_GachaInfo->m_BestHp = QelFloat(400.0f);
    Context().m_GachaInfo->m_BuffTable[eSide::GachaBattle2] = {QelFloat(0.8f), QelFloat(1.1f)};
    // The first number of the side's table entry scales HP: 100 * 0.8 = 80. The Troll synergy of
    // m_Player does not enter, otherwise the base would be 200.
    EXPECT_EQ(gOther->GetMaxHp(), QelFloat(80.0f));
    Context().m_GachaInfo->m_GachaWinner = eSide::GachaBattle1;
    // The winner ignores its own row and takes the best HP times 1.25, so 400 gives 500.
    EXPECT_EQ(gWinner->GetMaxHp(), QelFloat(500.0f));
}

TEST_F(UnitRecordTest, AttackRangeGrowsOnlyWithTheDwarfSynergy) {
    QelBrainData_Unit* dwarf = SpawnUnit(*m_Player, 3, 0, 0);
    QelBrainData_Unit* troll = SpawnUnit(*m_Player, 1, 1, 0);
    EXPECT_EQ(dwarf->GetAtkRange(), QelFloat(3.0f));
    m_Player->m_DynamicStruct.addSynergy(eUnitSpec::Dwarf, 3);
    // One dwarf contributor adds 1.5 cells to a range of 3. The troll of the same player keeps
    // 1.5, since the bonus depends on the unit's own kind.
    EXPECT_EQ(dwarf->GetAtkRange(), QelFloat(4.5f));
    EXPECT_EQ(troll->GetAtkRange(), QelFloat(1.5f));
}

TEST_F(UnitRecordTest, PhysicPowerOfTheGauntletWinnerDoublesBelowASixthOfItsHp) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0, eSide::GachaBattle1);
    QelFloat low, high;
    // The range is returned through the two out parameters. The call is static and takes const
    // data, so it has to find the live unit for its current HP.
    QelBrainData_Unit::GetPhysicPower(*unit->m_ConstData, low, high);
    EXPECT_EQ(low, QelFloat(10.0f));
    EXPECT_EQ(high, QelFloat(20.0f));
    Context().m_GachaInfo.emplace();
    Context().m_GachaInfo->m_GachaWinner = eSide::GachaBattle1;
    Context().m_GachaInfo->m_BestHp = QelFloat(120.0f);  // max HP 150
    Context().m_GachaInfo->m_BestDamagePower = QelFloat(33.0f);
    // A sixth of 150 is 25. HP of exactly 25 is not below it, so the power stays 33; at 24.9 it
    // doubles to 66. The winner's two bounds are equal, so its damage has no spread.
    unit->m_DynamicStruct.Hp__(QelFloat(25.0f));
    QelBrainData_Unit::GetPhysicPower(*unit->m_ConstData, low, high);
    EXPECT_EQ(low, QelFloat(33.0f));
    EXPECT_EQ(high, QelFloat(33.0f));
    unit->m_DynamicStruct.Hp__(QelFloat(24.9f));
    QelBrainData_Unit::GetPhysicPower(*unit->m_ConstData, low, high);
    EXPECT_EQ(low, QelFloat(66.0f));
    EXPECT_EQ(high, QelFloat(66.0f));
}

TEST_F(UnitRecordTest, BuffReactionsStunMuteAndEvent) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    QelDynamicBrainStruct_Unit& d = unit->m_DynamicStruct;
    // The unit is put in the middle of a run, so the reset caused by the stun can be seen.
    d.m_RunDuration = QelFloat(0.3f);
    d.m_RunTimer = QelFloat(0.1f);
    d.m_NextPathArrayIdx = 2;
    m_Events.clear();

    QelBrainData_Skill* stun = SpawnSkill(1001, 1, eSide::Enemy, nullptr, m_Player);
    unit->AddBuff(stun, true);
    EXPECT_EQ(d.m_BuffList->size(), 1u);
    const QelStaticStruct& s = unit->m_StaticStruct;
    // A stun acts in two parts: the flag ends the current task, and the waiting task names what
    // follows. Without the first the stun would have to wait for the running task to finish.
    EXPECT_TRUE(s.m_InfoStruct.m_EndTaskFlag);
    EXPECT_EQ(s.m_WaitingTaskStruct.m_TaskName, eQelAIState::Stun);
    EXPECT_EQ(s.m_WaitingTaskStruct.m_Priority, 130);
    // The run is dropped along with its place on the path, so the unit cannot resume a stale step
    // when the stun ends.
    EXPECT_EQ(d.m_RunDuration, QelFloat());
    EXPECT_EQ(d.m_RunTimer, QelFloat());
    EXPECT_EQ(d.m_NextPathArrayIdx, 0);
    ASSERT_EQ(m_Events.size(), 1u);
    EXPECT_EQ(m_Events[0].event, Event::BuffAdded);
    EXPECT_EQ(std::any_cast<QelBrainData*>(m_Events[0].object), stun);

    // Mute interrupts a cast with Idle 100.
    QelBrainData_Unit* caster = SpawnUnit(*m_Player, 1, 1, 0);
    // The state is set by hand to put the unit in the middle of a cast, which is what the mute has
    // to interrupt.
    caster->m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::Skill_1;
    caster->AddBuff(SpawnSkill(10020, 1, eSide::Enemy, nullptr, m_Player), false);
    EXPECT_EQ(caster->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Idle);
    // The priority is lower than the 130 of a stun, so the two reactions are ranked.
    EXPECT_EQ(caster->m_StaticStruct.m_WaitingTaskStruct.m_Priority, 100);

    // An already stunned unit is not pushed again.
    QelBrainData_Unit* stunned = SpawnUnit(*m_Player, 1, 2, 0);
    stunned->m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::Stun;
    stunned->AddBuff(SpawnSkill(1001, 1, eSide::Enemy, nullptr, m_Player), false);
    // The waiting task stays None, so a second stun does not restart the state.
    EXPECT_EQ(stunned->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::None);
}

TEST_F(UnitRecordTest, BuffOnADeadUnitIsListedSilentlyAndUntargetableUnitsRefuseEnemyBuffs) {
    QelBrainData_Unit* dead = SpawnUnit(*m_Player, 1, 0, 0);
    // Zero HP is enough to count as dead. The buff is still listed, but the reactions and the
    // event are left out, so a corpse is not pushed into a new state.
    dead->m_DynamicStruct.Hp__(QelFloat());
    m_Events.clear();
    dead->AddBuff(SpawnSkill(1001, 1, eSide::Enemy, nullptr, m_Player), false);
    EXPECT_EQ(dead->m_DynamicStruct.m_BuffList->size(), 1u);
    EXPECT_EQ(dead->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::None);
    EXPECT_FALSE(dead->m_StaticStruct.m_InfoStruct.m_EndTaskFlag);
    EXPECT_TRUE(m_Events.empty());

    QelBrainData_Unit* hidden = SpawnUnit(*m_Player, 1, 1, 0);
    // The test logic answers by brain id, so this unit alone becomes untargetable.
    TestUnitLogic::s_Untargetable.insert(hidden->BrainId());
    hidden->AddBuff(SpawnSkill(1013, 1, eSide::Enemy, nullptr, m_Player), false);
    // A refused buff is not listed at all, unlike the one on the dead unit above.
    EXPECT_TRUE(hidden->m_DynamicStruct.m_BuffList->empty());
    hidden->AddBuff(SpawnSkill(1013, 1, eSide::Player, nullptr, m_Player), false);
    EXPECT_EQ(hidden->m_DynamicStruct.m_BuffList->size(), 1u) << "a friendly buff needs no target test";

    EXPECT_THROW(hidden->AddBuff(nullptr, false), QelAssertException);
}

TEST_F(UnitRecordTest, UniqueBuffReplacesTheSameSkillAndLevelOnly) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    QelBrainData_Skill* lv1 = SpawnSkill(1013, 1, eSide::Player, nullptr, m_Player);
    QelBrainData_Skill* lv2 = SpawnSkill(1013, 2, eSide::Player, nullptr, m_Player);
    QelBrainData_Skill* again = SpawnSkill(1013, 1, eSide::Player, nullptr, m_Player);
    unit->AddBuff(lv1, true);
    unit->AddBuff(lv2, true);
    // The third buff has the skill and level of lv1, so lv1's entry is removed and the new one
    // goes to the end. The list becomes lv2, again, while level 2 is untouched.
    unit->AddBuff(again, true);
    // A reference to the live list, so the last size check sees the buff added after it was taken.
    const auto& list = *unit->m_DynamicStruct.m_BuffList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_BrainId, lv2->BrainId());
    EXPECT_EQ(list[1].m_BrainId, again->BrainId());
    unit->AddBuff(lv1, false);
    EXPECT_EQ(list.size(), 3u) << "not unique: stacked";
}

TEST_F(UnitRecordTest, SpellShieldAbsorbsOneBuffOfAnySide) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 2, 0, 0);
    QelBrainData_Skill* shield = SpawnSkill(2014, 1, eSide::Player, nullptr, m_Player);
    unit->AddBuff(shield, false);
    // The shield skill keeps its charge in m_Direction.x: 1.0 means ready, and -1.0 means spent.
    // The field has nothing to do with facing here.
    shield->m_DynamicStruct.m_Direction.x = QelFloat(1.0f);
    m_Events.clear();

    // Without the Homunculi synergy the shield does nothing.
    unit->AddBuff(SpawnSkill(1013, 1, eSide::Player, nullptr, m_Player), false);
    // The list holds the shield and the new buff. The owner needs an active Homunculi tier before
    // a charged shield takes effect.
    EXPECT_EQ(unit->m_DynamicStruct.m_BuffList->size(), 2u);

    m_Player->m_DynamicStruct.addSynergy(eUnitSpec::Homunculi, 2);
    m_Events.clear();
    unit->AddBuff(SpawnSkill(1013, 2, eSide::Player, nullptr, m_Player), false);
    // The buff was added as not unique, so without the shield it would have been the third entry.
    // Even a friendly buff uses up the charge.
    EXPECT_EQ(unit->m_DynamicStruct.m_BuffList->size(), 2u) << "absorbed";
    EXPECT_EQ(shield->m_DynamicStruct.m_Direction.x.i(), -10000);
    ASSERT_EQ(m_Events.size(), 1u);
    EXPECT_EQ(m_Events[0].event, Event::EternalBreak);
    EXPECT_EQ(m_Events[0].brain, unit);
    // The object is a plain int32_t, so any_cast must name exactly that type.
    EXPECT_EQ(std::any_cast<int32_t>(m_Events[0].object), 0);

    unit->AddBuff(SpawnSkill(1001, 1, eSide::Enemy, nullptr, m_Player), false);
    EXPECT_EQ(unit->m_DynamicStruct.m_BuffList->size(), 3u) << "the spent shield lets the next buff in";
    // Still one break event in total, so a spent shield does not fire again.
    EXPECT_EQ(EventsOf(Event::EternalBreak).size(), 1u);
}

TEST_F(UnitRecordTest, BuffQueriesCombineEveryLiveBuffAndPruneGoneOnes) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    QelBrainData_Skill* a = SpawnSkill(1013, 1, eSide::Player, nullptr, m_Player);
    QelBrainData_Skill* b = SpawnSkill(1013, 2, eSide::Player, nullptr, m_Player);
    QelBrainData_Skill* c = SpawnSkill(10020, 1, eSide::Player, nullptr, m_Player);
    for (QelBrainData_Skill* s : {a, b, c}) unit->AddBuff(s, false);

    // The test skill logic reads these per brain id. c has no entry and adds nothing to either
    // result.
    TestSkillLogic::s_DamageScale[a->BrainId()] = QelFloat(9.9f);
    TestSkillLogic::s_DamageScale[b->BrainId()] = QelFloat(10.0f);
    QelFloat scale, bonus;
    unit->GetBuffDamage(scale, bonus);
    EXPECT_EQ(scale, QelFloat(10.9f)) << "9.9 is a factor (1 + 9.9); 10 is a flat bonus";
    EXPECT_EQ(bonus, QelFloat(10.0f));
    // Row answers: speed 0.3 on a, 0 on the others.
    EXPECT_EQ(unit->GetBuffSpeedScale(), QelFloat(1.3f));
    // One muting buff is enough for the answer. Only c mutes, so its removal below can be followed
    // through this query.
    EXPECT_TRUE(unit->GetBuffMute());
    EXPECT_FALSE(unit->GetBuffStun());
    EXPECT_TRUE(unit->m_DynamicStruct.ContainsBuff(&Context(), eSkillId::Bloodlust));

    // The mute buff's brain goes: the next walk drops its entry, which changes the hash.
    const int32_t before = unit->HashDynamic(0);
    // Deleting the brain does not touch the units that refer to it. Their lists hold references
    // that simply stop resolving once the frame has settled.
    Context().CurrentFrame().DelBrain(c);
    Settle();
    Settle();
    EXPECT_EQ(unit->m_DynamicStruct.m_BuffList->size(), 3u) << "pruning is lazy";
    EXPECT_EQ(unit->HashDynamic(0), before);
    // This looks like a plain read, but it also prunes the list and so changes hashed state.
    // Simulations that are compared by hash must make such queries at the same points, or their
    // hashes differ.
    EXPECT_FALSE(unit->GetBuffMute());
    EXPECT_EQ(unit->m_DynamicStruct.m_BuffList->size(), 2u);
    EXPECT_NE(unit->HashDynamic(0), before);

    // Explicit removal takes effect at once, without waiting for a query.
    unit->m_DynamicStruct.DelBuff(a);
    EXPECT_EQ(unit->m_DynamicStruct.m_BuffList->size(), 1u);
    // b is still listed and was spawned without a caster, yet a null caster finds nothing. Null
    // does not work as a wildcard or as a match for no caster.
    EXPECT_EQ(unit->m_DynamicStruct.GetBuffByCaster(nullptr, eSkillId::Bloodlust), nullptr);
}

TEST_F(UnitRecordTest, BuffByCasterMatchesCasterIdAndSkill) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    QelBrainData_Unit* casterA = SpawnUnit(*m_Player, 1, 1, 0, eSide::Enemy);
    QelBrainData_Unit* casterB = SpawnUnit(*m_Player, 1, 2, 0, eSide::Enemy);
    QelBrainData_Skill* fromA = SpawnSkill(1013, 1, eSide::Player, casterA, m_Player);
    QelBrainData_Skill* fromB = SpawnSkill(1013, 1, eSide::Player, casterB, m_Player);
    unit->AddBuff(fromA, false);
    unit->AddBuff(fromB, false);
    // Both buffs have the same skill and level, so the caster's identity is the only thing that
    // tells them apart.
    EXPECT_EQ(unit->m_DynamicStruct.GetBuffByCaster(casterA->m_ConstData.get(), eSkillId::Bloodlust), fromA);
    EXPECT_EQ(unit->m_DynamicStruct.GetBuffByCaster(casterB->m_ConstData.get(), eSkillId::Bloodlust), fromB);
    // The caster matches but the skill does not, and both are required.
    EXPECT_EQ(unit->m_DynamicStruct.GetBuffByCaster(casterB->m_ConstData.get(), eSkillId::Hex), nullptr);
}

TEST_F(UnitRecordTest, DamageTakenScaleOfTheGauntletWinnerFallsWithItsHp) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0, eSide::GachaBattle1);
    QelBrainData_Unit* other = SpawnUnit(*m_Player, 1, 1, 0, eSide::GachaBattle2);
    Context().m_GachaInfo.emplace();
    Context().m_GachaInfo->m_GachaWinner = eSide::GachaBattle1;
    // The winner's maximum is 80 * 1.25 = 100, so the HP values below can be read as percentages.
    Context().m_GachaInfo->m_BestHp = QelFloat(80.0f);  // max 100
    Context().m_GachaInfo->m_BuffTable[eSide::GachaBattle2] = {QelFloat(1.0f), QelFloat(1.2f)};
    // The factor is 0.75 in the top quarter, then 0.5625, 0.375 and 0.1875, that is 0.75 times 1,
    // 0.75, 0.5 and 0.25. A value exactly on a border belongs to the upper band: 75 gives 0.75,
    // 74.99 gives 0.5625.
    const std::vector<std::pair<float, float>> cases = {{100, 0.75f}, {75, 0.75f}, {74.99f, 0.5625f},
                                                        {50, 0.5625f}, {49.99f, 0.375f}, {24.99f, 0.1875f}};
    for (const auto& [hp, expected] : cases) {
        unit->m_DynamicStruct.Hp__(QelFloat(hp));
        EXPECT_EQ(unit->GetBuffDamageTakenScale(nullptr, eQelDamageElementType::Physical), QelFloat(expected)) << hp;
    }
    // Other sides use the second number of their table entry, whatever their HP; the first number
    // scales maximum HP.
    EXPECT_EQ(other->GetBuffDamageTakenScale(nullptr, eQelDamageElementType::Magical), QelFloat(1.2f));
}

TEST_F(UnitRecordTest, ItemsSumCountingColumnsAndRefuseAThird) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    // An id without a table row gives -1, while a unit with both places taken gives -2, so callers
    // can tell the two failures apart.
    EXPECT_EQ(unit->EquipItemDirectly(999), -1);
    EXPECT_EQ(unit->EquipItemDirectly(11), 1);
    EXPECT_EQ(unit->EquipItemDirectly(13), 1);
    EXPECT_FALSE(unit->HaveItemSlot());
    EXPECT_EQ(unit->EquipItemDirectly(10), -2);
    EXPECT_EQ(unit->m_DynamicStruct.m_ItemList->size(), 2u);
    // Neither item raises the maximum, so HP is left as it was.
    EXPECT_EQ(unit->Hp(), QelFloat(100.0f));

    std::vector<const TableItemData*> matched;
    // The sum runs over both items, and the optional vector collects the rows that counted. It is
    // cleared before the next query so that the two results do not mix.
    EXPECT_EQ(unit->GetAllItemsValByEffect(eItemEffect::AtkSpeed, &matched), QelFloat(0.75f));
    EXPECT_EQ(matched.size(), 2u);
    matched.clear();
    // Item 11 has AtkPhyPower 0 (an integer column counts from 1).
    EXPECT_EQ(unit->GetAllItemsValByEffect(eItemEffect::AtkPhyPower, &matched), QelFloat(5.0f));
    ASSERT_EQ(matched.size(), 1u);
    EXPECT_EQ(matched[0]->Ref().m_Id, 13);
    // With no matching item the sum is zero, and the vector may be left out.
    EXPECT_EQ(unit->GetAllItemsValByEffect(eItemEffect::LifeSteal), QelFloat());

    // The unit's list is rebuilt from the player's ids: 10 and 11 fill the two places, and 12
    // meets the limit. What was equipped before the stop stays.
    const std::vector<int16_t> ids = {10, 11, 12};
    EXPECT_EQ(unit->RetrieveItemsFromPlayer(&ids), -2) << "the third id stops the retrieval";
    EXPECT_EQ(unit->m_DynamicStruct.m_ItemList->size(), 2u);
    EXPECT_EQ(unit->RetrieveItemsFromPlayer(nullptr), -1);
}

TEST_F(UnitRecordTest, EquipItemOnBoardRecordsOnThePlayerAndRereadsTheItems) {
    QelBrainData_Unit* unit = SpawnUnitFor(*m_Player, CardInfo(1, 1), 0, 0, eSide::Player);
    QelBrainInfo ref;
    ref.Set(unit);
    // The board entry must refer to this unit's brain, because the player record finds the entry
    // by card and brain id. Without it there would be no list to equip into.
    m_Player->m_DynamicStruct.AddToBoard(QelDynamicBrainStruct_Player::UnitInfo(ref, CardInfo(1, 1), 0, 0), -1);
    EXPECT_EQ(unit->EquipItemOnBoard(10), 1);
    EXPECT_EQ(unit->EquipItemOnBoard(13), 1);
    // The player's record holds the limit of two and refuses the third item before the unit's own
    // list changes.
    EXPECT_EQ(unit->EquipItemOnBoard(11), -2);
    EXPECT_EQ((*m_Player->m_DynamicStruct.m_BoardUnitItems)[0], (std::vector<int16_t>{10, 13}));
    // After the second item the unit has two entries, not three: its list is read again from the
    // player's record, not added to.
    ASSERT_EQ(unit->m_DynamicStruct.m_ItemList->size(), 2u);
    // Item 10 adds 50 to the maximum of 100, and HP follows it.
    EXPECT_EQ(unit->Hp(), QelFloat(150.0f));
}

TEST_F(UnitRecordTest, TargetOrderingsBreakTiesTheSameWayEverywhere) {
    // a and b stand one cell to either side, so their distances are equal and only the tie-break
    // can order them. far is three cells away.
    QelBrainData_Unit* me = SpawnUnit(*m_Player, 1, 2, 2);
    QelBrainData_Unit* a = SpawnUnit(*m_Player, 1, 3, 2, eSide::Enemy);
    QelBrainData_Unit* b = SpawnUnit(*m_Player, 1, 1, 2, eSide::Enemy);
    QelBrainData_Unit* far = SpawnUnit(*m_Player, 1, 2, 5, eSide::Enemy);
    // Equal distance: (idle time raw + brain id) mod 1024 decides.
    const int64_t keyA = a->BrainId() % 1024;
    const int64_t keyB = b->BrainId() % 1024;
    EXPECT_EQ(me->SortByDistanceNearToFar(*a, *b), keyA < keyB ? -1 : 1);
    // This moves b's key to just below a's. With keys 2 and 3, for example, the idle time is 1022,
    // and (1022 + 3) mod 1024 = 1, which is less than 2, so b now comes first.
    b->m_DynamicStruct.m_IdleDecisonTime = QelFloat::FromScaledValue(1024 - keyB + keyA - 1);
    EXPECT_EQ(me->SortByDistanceNearToFar(*a, *b), 1);
    EXPECT_EQ(me->SortByDistanceFarToNear(*a, *b), -1);
    // A unit compares equal to itself, as a sort comparison requires.
    EXPECT_EQ(me->SortByDistanceNearToFar(*a, *a), 0);
    // A difference in distance decides before the tie-break is looked at.
    EXPECT_EQ(me->SortByDistanceNearToFar(*a, *far), -1);
    EXPECT_EQ(me->SortByDistanceNearToFar(*far, *b), 1);

    // In a gauntlet fight the winner side's candidate is pushed back on an equal distance.
    Context().m_GameMode = eGameMode::Gacha;
    Context().m_GachaInfo.emplace();
    Context().m_GachaInfo->m_GachaWinner = eSide::GachaBattle1;
    QelBrainData_Unit* champion = SpawnUnit(*m_Player, 1, 3, 2, eSide::GachaBattle1);
    QelBrainData_Unit* rival = SpawnUnit(*m_Player, 1, 1, 2, eSide::GachaBattle2);
    // The idle time cancels the brain id, so the champion's key is 0 and it would win any plain
    // tie-break. Coming second in the next check can then only be due to its side.
    champion->m_DynamicStruct.m_IdleDecisonTime = QelFloat::FromScaledValue(-champion->BrainId());
    EXPECT_EQ(me->SortByDistanceNearToFar(*champion, *rival), 1);
    EXPECT_EQ(me->SortByDistanceNearToFar(*rival, *champion), -1);
    Context().m_GameMode = eGameMode::Pvp;
    EXPECT_EQ(me->SortByDistanceNearToFar(*champion, *rival), -1) << "outside a gauntlet only the tie-break counts";

    const int32_t tieA = static_cast<int32_t>(a->BrainId()) % 1024;
    const int32_t tieFar = static_cast<int32_t>(far->BrainId()) % 1024;
    // This ordering returns a weighted difference, not just a sign. One row counts 1024 and the
    // tie part stays below that, so the row decides first. Rows 2 and 5 give -3072 plus the
    // difference of the two keys.
    EXPECT_EQ(me->SortByDistanceShallowToDeep(*a, *far), tieA + (2 - 5) * 1024 - tieFar);
    // The reverse order is the exact negation, so the tie-break is reversed with it.
    EXPECT_EQ(me->SortByDistanceDeepToShallow(*a, *far), -(tieA + (2 - 5) * 1024 - tieFar));
}

TEST_F(UnitRecordTest, NextGridPositionFollowsThePath) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    // A path step is a cell number, z * 6 + x on a map six cells wide: 8 is 1 * 6 + 2, which is
    // cell (2, 1).
    unit->m_DynamicStruct.m_Path->assign({1, 8});  // (1, 0) then (2, 1)
    QelVector2 pos;
    int x = 0, z = 0;
    ASSERT_TRUE(unit->GetNextGridPosition(pos, x, z));
    EXPECT_EQ(pos, QelVector2(1.5f, 0.5f));
    unit->m_DynamicStruct.m_NextPathArrayIdx = 1;
    ASSERT_TRUE(unit->GetNextGridPosition(pos, x, z));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 1);
    unit->m_DynamicStruct.m_NextPathArrayIdx = 2;
    // An index past the end means that the path is used up. The outputs are reset to zero and -1
    // and not left with the last cell, so callers must check the result before using them.
    EXPECT_FALSE(unit->GetNextGridPosition(pos, x, z));
    EXPECT_EQ(pos, QelVector2());
    EXPECT_EQ(x, -1);
    EXPECT_EQ(z, -1);
}

TEST_F(UnitRecordTest, UnitInfoEqualToComparesMirroredSpawnCellAndRow) {
    // Spawn cell (1, 2) mirrors to (5 - 1, 7 - 2) = (4, 5) on the 6 by 8 board, which is where the
    // other two units are placed.
    QelBrainData_Unit* own = SpawnUnit(*m_Player, 1, 1, 2);
    QelBrainData_Unit* mirror = SpawnUnit(*m_Player, 1, 4, 5, eSide::Enemy);
    QelBrainData_Unit* otherLevel = SpawnUnit(*m_Player, 1, 4, 5, eSide::Enemy, 2);
    EXPECT_TRUE(mirror->UnitInfoEqualTo(*own, true));
    EXPECT_TRUE(own->UnitInfoEqualTo(*mirror, true));
    // Without mirroring the cells are compared as they are, and (1, 2) is not (4, 5).
    EXPECT_FALSE(own->UnitInfoEqualTo(*mirror, false));
    // The cell matches, but level 2 uses another table row, so the units are not the same.
    EXPECT_FALSE(otherLevel->UnitInfoEqualTo(*own, true));
}

// The hash is meant to reveal simulations that have drifted apart. A field added to the dynamic
// struct should get a row in this table, so that a difference in it cannot go unnoticed.
TEST_F(UnitRecordTest, HashCoversEveryFieldButTheItems) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    QelBrainData_Skill* buff = SpawnSkill(1013, 1, eSide::Player, nullptr, m_Player);
    const std::vector<std::pair<const char*, std::function<void(QelDynamicBrainStruct_Unit&)>>> changes = {
        {"player", [](auto& d) { d.m_PlayerBrain.m_ArrayIndex += 1; }},
        {"target", [](auto& d) { d.m_TargetBrain.m_BrainId = 9; }},
        {"skill", [](auto& d) { d.m_SkillBrain.m_BrainId = 9; }},
        {"after run", [](auto& d) { d.m_SkillBrainAfterRun.m_TypeAI = eQelAIType::Skill; }},
        {"cast target", [](auto& d) { d.m_SkillTargetInfo.SetTargetPosition(QelVector2(1.0f, 0.0f)); }},
        {"hp", [](auto& d) { d.m_Hp = d.m_Hp + Raw(1); }},
        {"mp", [](auto& d) { d.m_Mp = Raw(1); }},
        {"target position", [](auto& d) { d.m_TargetBrainPosition.z = Raw(1); }},
        {"position", [](auto& d) { d.m_Position.x = Raw(1); }},
        {"direction", [](auto& d) { d.m_Direction.x = Raw(1); }},
        {"path", [](auto& d) { d.m_Path->push_back(3); }},
        {"next path", [](auto& d) { d.m_NextPathArrayIdx = 1; }},
        {"run timer", [](auto& d) { d.m_RunTimer = Raw(1); }},
        {"run duration", [](auto& d) { d.m_RunDuration = Raw(1); }},
        {"last action", [](auto& d) { d.m_LastActionTime = Raw(1); }},
        {"last skill", [](auto& d) { d.m_LastSkillTime = Raw(1); }},
        {"interval", [](auto& d) { d.m_AtkIntervalTime = Raw(1); }},
        {"idle decision", [](auto& d) { d.m_IdleDecisonTime = Raw(1); }},
        {"buffs", [&](auto& d) { QelBrainInfo r; r.Set(buff); d.m_BuffList->push_back(r); }},
    };
    for (const auto& [what, change] : changes) {
        // Every change starts from the same state. The saved copy is deep, so the rows that push
        // into the path and buff lists are undone as well.
        const QelDynamicBrainStruct_Unit saved = unit->m_DynamicStruct;
        const int32_t before = unit->HashDynamic(7);
        change(unit->m_DynamicStruct);
        EXPECT_NE(unit->HashDynamic(7), before) << what;
        unit->m_DynamicStruct = saved;
    }
    const int32_t before = unit->HashDynamic(7);
    // Item 11 leaves HP and the maximum alone. Item 10 would raise HP, which is hashed, and so
    // move the hash indirectly.
    unit->EquipItemDirectly(11);
    EXPECT_EQ(unit->HashDynamic(7), before) << "items are not hashed";
    // The lists fold nothing when empty, and a null list is skipped the same way.
    unit->m_DynamicStruct.m_BuffList.reset();
    unit->m_DynamicStruct.m_Path.reset();
    // Since null and empty lists hash alike, the hash alone cannot show that two records differ in
    // this respect.
    EXPECT_EQ(unit->HashDynamic(7), before);
    QelByteWriteStream stream;
    // A unit's dynamic state has no stream form, and trying to write it throws instead of writing
    // partial data.
    EXPECT_THROW(unit->WriteDynamicToStream(stream), std::logic_error);
}

TEST_F(UnitRecordTest, CopyIsDeepForListsAndSharesConstDataAndItemRows) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 0, 0);
    unit->EquipItemDirectly(11);
    unit->AddBuff(SpawnSkill(1013, 1, eSide::Player, nullptr, m_Player), false);
    unit->m_DynamicStruct.m_Path->assign({1, 2});
    unit->m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::Atk;

    // Without the reset flag the pooled record may be filled straight away, since CopyFrom
    // overwrites its contents.
    auto copy = Context().GenerateBrainData(eQelAIType::Unit, false);
    copy->CopyFrom(*unit);
    auto& c = dynamic_cast<QelBrainData_Unit&>(*copy);
    EXPECT_EQ(c.m_ConstData, unit->m_ConstData);
    EXPECT_EQ(c.m_StaticStruct, unit->m_StaticStruct);
    // Equal hashes cover every hashed field in one step. The items are not part of the hash, so
    // they are compared separately below.
    EXPECT_EQ(c.HashDynamic(0), unit->HashDynamic(0));
    EXPECT_EQ((*c.m_DynamicStruct.m_ItemList)[0], (*unit->m_DynamicStruct.m_ItemList)[0]);
    // The copy's three lists are changed in turn, and the source must keep its own sizes.
    c.m_DynamicStruct.m_BuffList->clear();
    c.m_DynamicStruct.m_Path->push_back(3);
    c.m_DynamicStruct.m_ItemList->clear();
    EXPECT_EQ(unit->m_DynamicStruct.m_BuffList->size(), 1u);
    EXPECT_EQ(unit->m_DynamicStruct.m_Path->size(), 2u);
    EXPECT_EQ(unit->m_DynamicStruct.m_ItemList->size(), 1u);

    // A null source list makes the copy's list null; copying again from a full one recreates it.
    unit->m_DynamicStruct.m_BuffList.reset();
    c.CopyFrom(*unit);
    EXPECT_FALSE(c.m_DynamicStruct.m_BuffList.has_value());
    unit->m_DynamicStruct.m_BuffList.emplace();
    c.CopyFrom(*unit);
    EXPECT_TRUE(c.m_DynamicStruct.m_BuffList.has_value());

    auto skill = Context().GenerateBrainData(eQelAIType::Skill, false);
    // The copy casts the source to its own record type by reference, so a mismatched kind throws
    // before anything is copied.
    EXPECT_THROW(skill->CopyDynamic(*unit), std::bad_cast);
}

TEST_F(UnitRecordTest, DyingUnitFreesItsTiles) {
    QelBrainData_Unit* unit = SpawnUnit(*m_Player, 1, 2, 1);
    // A reference to the live map, so the check after the call sees the change. Spawning wrote the
    // unit's brain id into its cell.
    QelMap& map = *m_Player->m_DynamicStruct.m_Map;
    EXPECT_EQ(map.GetMapPoint(2, 1), static_cast<int32_t>(unit->BrainId()));
    unit->ClearFromOwnerBoard();
    // A cell value of 0 means free. If the id were left behind, the cell would stay blocked by a
    // unit that is gone.
    EXPECT_EQ(map.GetMapPoint(2, 1), 0);
}

}  // namespace
