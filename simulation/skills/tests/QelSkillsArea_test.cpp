// Area and damage-over-time skills in small battles: the spin, the two delayed strikes, the
// delayed blast, the travelling orb, the line of light and the curse, each cast at full mana.
#include <gtest/gtest.h>

#include "config/ConfigLibInterface.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/skills/tests/QelStrikeChecks.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace skill_test {
namespace {

using AreaSkillTest = SkillBattleTest;

// The melee kind fills cells next to the caster, where a spin can reach it. The ranged kind is
// used where a target should keep its distance and fight from its own cell.
constexpr int kVanillaMelee = 1002;
constexpr int kVanillaRanged = 1011;

// The front and side opponents both stand in cells touching the caster's, one straight ahead and
// one diagonal, so a single strike frame has to hurt both of them.
TEST_F(AreaSkillTest, BladeFurySpinsHitsNeighboursEveryTenFramesAndIsImmuneToSkills) {
    QelBrainData_Unit& caster = Place(1017, 1, 2, 3);
    QelBrainData_Unit& front = Place(kVanillaMelee, 1, 2, 4, eSide::Enemy);
    QelBrainData_Unit& side = Place(kVanillaMelee, 1, 3, 4, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::BladeFury).empty(); }));
    QelBrainData_Skill& spin = *Skills(eSkillId::BladeFury).front();
    // Later lookups go through the id, because Skill(id) yields null once the brain is deleted,
    // while a kept reference would dangle.
    const int64_t spinId = spin.BrainId();
    EXPECT_LT(caster.Mp(), QelFloat(10.0f));  // emptied by the cast; hits taken since give a little back
    EXPECT_EQ(BuffIds(caster), std::vector<int32_t>{1001});

    // Skills cannot pick the spinning unit, attacks can; opponents' magic does nothing to it.
    QelBrainLogic_Unit* logic = QelBrainLogic_Unit::Of(caster);
    // The second argument decides the answer: with a skill's data the spinning unit is refused,
    // with null, which stands for a plain attack, it is accepted.
    EXPECT_FALSE(logic->CanBeTargeted(caster, ConfigLibInterface::Instance().GetSkillData(eSkillId::LagunaBlade, 1)));
    EXPECT_TRUE(logic->CanBeTargeted(caster, nullptr));
    // The scale multiplies incoming damage by element, so 0 cancels magical damage completely and
    // 1 leaves physical damage as it is.
    EXPECT_EQ(caster.GetBuffDamageTakenScale(front.m_ConstData.get(), eQelDamageElementType::Magical), QelFloat());
    EXPECT_EQ(caster.GetBuffDamageTakenScale(front.m_ConstData.get(), eQelDamageElementType::Physical), QelFloat(1.0f));

    const TableSkillStruct& row = SkillRow(eSkillId::BladeFury, 1);
    int ticks = 0;
    // The loop starts from whatever count the spin has already reached and ticks once per pass.
    // The pass entered at 9 checks the strike of frame 10, and the one entered at 19 checks frame
    // 20 and is the last.
    for (int frames = QelSkill::StateFrames(spin); frames < 20; frames = QelSkill::StateFrames(*Skill(spinId))) {
        // Hit points are taken again before every tick, so each difference below is the loss of
        // that single frame.
        const auto hp = HpOf({&front, &side});
        Tick();
        ++ticks;
        if (QelSkill::StateFrames(*Skill(spinId)) % 10 == 0) {
            EXPECT_TRUE(IsOneHit(hp.at(&front) - front.Hp(), front, row, 0.5f));
            EXPECT_TRUE(IsOneHit(hp.at(&side) - side.Hp(), side, row, 0.5f));
        } else {
            // Between strikes the loss must be exactly zero, so a normal attack by the caster
            // landing during the spin would fail here too.
            EXPECT_EQ(hp.at(&front), front.Hp());
            EXPECT_EQ(hp.at(&side), side.Hp());
        }
    }
    // If the spin were first seen at frame 20 or later, the loop would check nothing and still
    // pass; this makes sure it ran.
    EXPECT_GT(ticks, 0);
    // Duration 3 s: the spin asks for its end on the idle update where t passes 3 s.
    EXPECT_EQ(TickUntilSkillEnds(spinId), 61);
    // The buff is not expected to vanish on the very update that asks for the end, so a few ticks
    // pass before the caster is checked for leftovers.
    Tick(3);
    EXPECT_TRUE(BuffIds(caster).empty());
}

TEST_F(AreaSkillTest, BladeFuryOfAStunnedCasterDealsNothingWhileItsSpinKeepsCounting) {
    QelBrainData_Unit& caster = Place(1017, 1, 2, 3);
    QelBrainData_Unit& front = Place(kVanillaMelee, 1, 2, 4, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::BladeFury).empty(); }));
    const int64_t spinId = Skills(eSkillId::BladeFury).front()->BrainId();
    // Skills of the other side cannot reach the spinning unit; a stun of its own side can.
    EXPECT_EQ(QelAIBrainFactory::CreateBuffFromCaster(front, eSkillId::AssassinateDebuff, &caster, false) != nullptr &&
                  caster.GetBuffStun(),
              false);
    QelAIBrainFactory::CreateBuffFromCaster(caster, eSkillId::AssassinateDebuff, &caster, false);  // a 1 s stun
    Tick(2);
    ASSERT_EQ(caster.m_StaticStruct.m_InfoStruct.m_StateName, eQelAIState::Stun);
    // The count at which the stun takes hold is not fixed, so the progress below is measured from
    // here.
    const int from = QelSkill::StateFrames(*Skill(spinId));
    const QelFloat before = front.Hp();
    // Twelve updates in a row always include a multiple of ten: from 7 they cover 8 to 19, with a
    // strike due at 10. Together with the two ticks above they make 14, inside the 20 updates of
    // the 1 s stun. A shorter run could miss the strike frame and prove nothing.
    Tick(12);
    EXPECT_EQ(QelSkill::StateFrames(*Skill(spinId)), from + 12);
    EXPECT_EQ(front.Hp(), before);
}

TEST_F(AreaSkillTest, BladeFuryWithNobodyAdjacentWalksToItsTargetAndKeepsNoStaleReservation) {
    QelBrainData_Unit& caster = Place(1017, 1, 2, 3);
    QelBrainData_Unit& archer = Place(kVanillaRanged, 1, 2, 7, eSide::Enemy);  // shoots from where it stands
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::BladeFury).empty(); }));
    const int64_t spinId = Skills(eSkillId::BladeFury).front()->BrainId();
    const QelFloat archerHp = archer.Hp();
    // Map tiles hold the reserving unit's brain id as a 32-bit value, so the id is narrowed to
    // compare with them.
    const int32_t mark = static_cast<int32_t>(caster.BrainId());
    const QelMap& map = *m_Player->m_DynamicStruct.m_Map;
    // Scans the whole map and returns the index of every tile marked with the caster's id, in
    // ascending order, so a mark forgotten anywhere shows up as an extra entry.
    auto marks = [&] {
        std::vector<int> cells;
        for (std::size_t i = 0; i < map.Tiles().size(); ++i) {
            if (map.Tiles()[i] == mark) cells.push_back(static_cast<int>(i));
        }
        return cells;
    };
    int runFrames = 0;
    // The frame limit keeps the test from hanging if the spin never goes away.
    while (Skill(spinId) != nullptr && Frame() < 400) {
        Tick();
        const QelStaticStruct& st = caster.m_StaticStruct;
        if (st.m_InfoStruct.m_StateName == eQelAIState::Run) ++runFrames;
        // A unit that runs, or has Run queued as its next state, is between cells, so the one-tile
        // rule is checked only when neither holds.
        const bool stepping = st.m_InfoStruct.m_StateName == eQelAIState::Run ||
                              st.m_WaitingTaskStruct.m_TaskName == eQelAIState::Run;
        if (!stepping) {
            // Standing: the unit holds its own tile and nothing else.
            const QelVector2& at = caster.m_DynamicStruct.m_Position;
            // Tiles are stored row by row, so position (2.5, 5.5) is index 2 + 5 * SizeX.
            // Comparing whole lists catches a missing own mark as well as a second one.
            EXPECT_EQ(marks(), std::vector<int>{QelMap::Floor(at.x) + QelMap::Floor(at.z) * map.SizeX()})
                << "frame " << Frame();
        }
    }
    // Without a single running frame the check above would only have covered a unit that never
    // left its cell.
    EXPECT_GT(runFrames, 0);
    EXPECT_GE(caster.m_DynamicStruct.m_Position.z, QelFloat(5.5f));  // walked up to the archer
    EXPECT_LT(archer.Hp(), archerHp);                                 // and spun it
}

TEST_F(AreaSkillTest, CallDownStrikesTwiceAroundTheCastPositionWithItsTwoDebuffsAndStays) {
    QelBrainData_Unit& caster = Place(2026, 1, 2, 1);
    // From the caster's cell, near is 2 away, diagonal about 1.41 and away about 4.24, so only the
    // last should escape the strikes.
    QelBrainData_Unit& near = Place(kVanillaRanged, 1, 2, 3, eSide::Enemy);
    QelBrainData_Unit& diagonal = Place(kVanillaRanged, 1, 1, 2, eSide::Enemy);
    QelBrainData_Unit& away = Place(kVanillaRanged, 1, 5, 4, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::CallDown).empty(); }));
    QelBrainData_Skill& main = *Skills(eSkillId::CallDown).front();
    const int64_t mainId = main.BrainId();
    // Stopping one update before the strike lets the snapshot below isolate it: at 20 updates a
    // second, t = 1.0 s is update 20.
    ASSERT_TRUE(TickUntil([&] { return QelSkill::StateFrames(*Skill(mainId)) == 19; }));
    const auto hp = HpOf({&near, &diagonal, &away});
    Tick();  // t = 1.0 s: the first strike
    // The strike's damage is checked against the row of the first debuff, not against the row of
    // CallDown itself.
    const TableSkillStruct& strike = SkillRow(eSkillId::CallDownDebuff1, 1);
    EXPECT_TRUE(IsOneHit(hp.at(&near) - near.Hp(), near, strike));
    EXPECT_TRUE(IsOneHit(hp.at(&diagonal) - diagonal.Hp(), diagonal, strike));
    EXPECT_EQ(BuffIds(near), std::vector<int32_t>{10310});
    EXPECT_EQ(BuffIds(diagonal), std::vector<int32_t>{10310});
    EXPECT_TRUE(BuffIds(away).empty());
    Tick(20);  // t = 2.0 s: the second strike
    EXPECT_EQ(BuffIds(near), (std::vector<int32_t>{10310, 10311}));
    // Only one brain of the first debuff is expected, although the first strike put buff 10310 on
    // two units.
    ASSERT_EQ(Skills(eSkillId::CallDownDebuff1).size(), 1u);
    // The first debuff lasts its 2 s; the strikes' brain never ends by itself.
    Tick(25);
    // This is 45 updates after the first strike, past the 40 that 2 s take. The second debuff is
    // only 25 updates old and must still be there.
    EXPECT_TRUE(Skills(eSkillId::CallDownDebuff1).empty());
    EXPECT_EQ(BuffIds(near), std::vector<int32_t>{10311});
    Tick(100);
    ASSERT_NE(Skill(mainId), nullptr);
    // Both the queued and the current state are checked, since a brain about to end would still
    // report Idle while Die waits.
    EXPECT_NE(Skill(mainId)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);
    EXPECT_EQ(Skill(mainId)->m_StaticStruct.m_InfoStruct.m_StateName, eQelAIState::Idle);
}

TEST_F(AreaSkillTest, GhostShipBlastsAroundAnOpponentAfterItsDelayStunsAndIsKeptOneSecond) {
    QelBrainData_Unit& caster = Place(2007, 1, 2, 0);
    QelBrainData_Unit& a = Place(kVanillaRanged, 1, 2, 3, eSide::Enemy);
    QelBrainData_Unit& b = Place(kVanillaRanged, 1, 3, 3, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::GhostShip).empty(); }));
    const int64_t shipId = Skills(eSkillId::GhostShip).front()->BrainId();
    ASSERT_TRUE(TickUntil([&] { return QelSkill::StateFrames(*Skill(shipId)) == 19; }));
    const auto hp = HpOf({&a, &b});
    // One update before the blast nobody carries the buff yet, so the buffs found after the next
    // tick come from the blast.
    EXPECT_TRUE(BuffIds(a).empty());
    Tick();  // t = Duration 1 s
    const TableSkillStruct& row = SkillRow(eSkillId::GhostShip, 1);
    EXPECT_TRUE(IsOneHit(hp.at(&a) - a.Hp(), a, row));
    EXPECT_TRUE(IsOneHit(hp.at(&b) - b.Hp(), b, row));
    EXPECT_EQ(BuffIds(a), std::vector<int32_t>{10080});
    EXPECT_EQ(BuffIds(b), std::vector<int32_t>{10080});
    EXPECT_TRUE(a.GetBuffStun());
    // Die keeps the brain 1 s (deleted on the Die state's 20th update).
    Tick(20);
    EXPECT_NE(Skill(shipId), nullptr);
    Tick(2);
    EXPECT_EQ(Skill(shipId), nullptr);
}

TEST_F(AreaSkillTest, IllusoryOrbTravelsItsRadiusAndHitsEachOpponentOnItsPathOnce) {
    QelBrainData_Unit& caster = Place(1020, 1, 2, 0);
    QelBrainData_Unit& first = Place(kVanillaRanged, 1, 2, 3, eSide::Enemy);
    QelBrainData_Unit& second = Place(kVanillaRanged, 1, 2, 4, eSide::Enemy);
    QelBrainData_Unit& aside = Place(kVanillaRanged, 1, 5, 3, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::IllusoryOrb).empty(); }));
    QelBrainData_Skill& orb = *Skills(eSkillId::IllusoryOrb).front();
    const int64_t orbId = orb.BrainId();
    const auto hp = HpOf({&first, &second, &aside});
    const QelVector2 end = orb.m_DynamicStruct.m_TargetPosition;
    // The end point is already fixed when the orb appears, so the length of its path can be read
    // before it has flown.
    EXPECT_EQ((end - orb.m_ConstData->m_SpawnStruct.m_Position).magnitude().floatValue(), 5.0f);
    // Duration 1.5 s: ends on the update where t passes it.
    EXPECT_EQ(TickUntilSkillEnds(orbId), 31);
    const TableSkillStruct& row = SkillRow(eSkillId::IllusoryOrb, 1);
    const auto& hit = *Skill(orbId)->m_DynamicStruct.m_TargetBrainList;
    EXPECT_EQ(hit.size(), 2u);
    // The orb hit only the two on the line; the caster's own attacks may have hit too.
    EXPECT_TRUE(Skill(orbId)->m_DynamicStruct.ContainsTargetInList(&first));
    EXPECT_TRUE(Skill(orbId)->m_DynamicStruct.ContainsTargetInList(&second));
    EXPECT_FALSE(Skill(orbId)->m_DynamicStruct.ContainsTargetInList(&aside));
    // Only a lower bound is possible, because the caster's attacks may add to the loss. With a
    // lowest roll of 100 and a resistance of 0.25, the loss must be at least 75, less the 0.01
    // tolerance.
    EXPECT_GE((hp.at(&second) - second.Hp()).floatValue(), (*row.DamageRange)[0] * (1.0f - ResistOf(second, row)) - 0.01f);
}

TEST_F(AreaSkillTest, IlluminateAfterAFullChannelHitsEachOpponentOnTheLineWithAFullRoll) {
    QelBrainData_Unit& caster = Place(2025, 1, 2, 0);
    QelBrainData_Unit& a = Place(kVanillaRanged, 1, 2, 3, eSide::Enemy);
    Tick(2);
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Illuminate).empty(); }));
    QelBrainData_Skill& line = *Skills(eSkillId::Illuminate).front();
    EXPECT_EQ(line.m_DynamicStruct.m_Duration, QelFloat(1.0f));  // the channel fraction
    const int64_t lineId = line.BrainId();
    const QelFloat before = a.Hp();
    // 0.8 s is 16 updates, and the end comes on the first update past it, the 17th.
    EXPECT_EQ(TickUntilSkillEnds(lineId), 17);  // Duration 0.8 s
    ASSERT_EQ(Skill(lineId)->m_DynamicStruct.m_TargetBrainList->size(), 1u);
    EXPECT_LT(a.Hp(), before);
}

TEST_F(AreaSkillTest, DoomCursesTheOpponentWithTheMostManaTheLowerIdOnATie) {
    QelBrainData_Unit& caster = Place(1034, 1, 2, 2);
    QelBrainData_Unit& low = Place(kVanillaRanged, 1, 1, 4, eSide::Enemy);
    QelBrainData_Unit& high = Place(kVanillaRanged, 1, 3, 4, eSide::Enemy);
    Tick(2);
    low.SetMp(QelFloat(10.0f));
    high.SetMp(QelFloat(40.0f));
    SkillTargetInfo info;
    // The cast test is called directly on the skill's logic, so the choice of target can be
    // checked with set mana values and without a real cast.
    auto* doom = dynamic_cast<QelSkillCastLogic*>(QelAIBrainFactory::GetSkillLogic(eSkillId::Doom));
    ASSERT_NE(doom, nullptr);
    ASSERT_TRUE(doom->ShouldCastSkill(caster, info));
    EXPECT_EQ(info.m_TargetUnit.BrainId(), high.BrainId());
    low.SetMp(QelFloat(40.0f));
    ASSERT_TRUE(doom->ShouldCastSkill(caster, info));
    // The expected id is computed with min, so the tie check does not depend on the order in which
    // the units were created.
    EXPECT_EQ(info.m_TargetUnit.BrainId(), std::min(low.BrainId(), high.BrainId()));

    // Cast: the curse sits on its target, mutes it and pays a quarter roll every 5 frames.
    low.SetMp(QelFloat(5.0f));
    FullMana(caster);
    ASSERT_TRUE(TickUntil([&] { return !Skills(eSkillId::Doom).empty(); }));
    QelBrainData_Skill& curse = *Skills(eSkillId::Doom).front();
    const int64_t curseId = curse.BrainId();
    // Mana can change while the battle runs towards the cast, so the victim is read from the curse
    // instead of being assumed.
    QelBrainData_Unit* holder = QelSkill::TargetUnit(curse);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(BuffIds(*holder), std::vector<int32_t>{1005});
    EXPECT_TRUE(holder->GetBuffMute());
    const TableSkillStruct& row = SkillRow(eSkillId::Doom, 1);
    // The payment falls on update 5, so the wait stops at 4 and the next tick holds exactly one
    // quarter roll.
    ASSERT_TRUE(TickUntil([&] { return QelSkill::StateFrames(*Skill(curseId)) == 4; }));
    const QelFloat before = holder->Hp();
    Tick();
    EXPECT_TRUE(IsOneHit(before - holder->Hp(), *holder, row, 0.25f));
    // The returned number counts the curse's updates from its start, not the ticks made by this
    // call: 5 have already passed here, and 4 s is 80 updates, passed on the 81st.
    EXPECT_EQ(TickUntilSkillEnds(curseId), 81);  // Duration 4 s
}

}  // namespace
}  // namespace skill_test
