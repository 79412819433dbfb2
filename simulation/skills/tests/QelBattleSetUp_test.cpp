// The battle set-up on the authored tables, unit by unit: the items that act from the start of a
// fight (on their holder, as a skill aimed at it, or as the orb's aura over every unit of the
// board) and the synergies that act once, against the rivals or on the own units, with their draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "config/ConfigLibInterface.h"
#include "simulation/rules/QelStateLogic_LevelRun.h"
#include "simulation/skills/tests/QelSkillBattle.h"

namespace skill_test {
namespace {

class BattleSetUpTest : public SkillBattleTest {
protected:
    QelAIRandom& Random() { return m_Player->m_DynamicStruct.m_QelAIRandom; }
    // The player's board counts `count` distinct units of that synergy, and no unit of another.
    void Only(eUnitSpec spec, int count) {
        auto& info = m_Player->m_DynamicStruct.m_SynergyInfo;
        info.emplace();
        for (int key = 1; key <= count; ++key) (*info)[spec][9000 + key] = 1;
    }
    bool Has(const QelBrainData_Unit& unit, int skillId) const {
        const std::vector<int32_t> ids = BuffIds(unit);
        return std::find(ids.begin(), ids.end(), skillId) != ids.end();
    }
    static void Equip(QelBrainData_Unit& unit, const std::vector<int>& items) {
        auto& list = unit.m_DynamicStruct.m_ItemList;
        list.emplace();
        for (int id : items) list->push_back(ConfigLibInterface::Instance().GetItemData(id));
    }
};

TEST_F(BattleSetUpTest, ItemsBuffTheirHolderAimTheRefresherAtItAndTheOrbCoversTheWholeBoard) {
    QelBrainData_Unit& both = Place(1002, 1, 0, 0);     // 4001 (skill 3001) and 3003 (skill 3002)
    QelBrainData_Unit& aimed = Place(1002, 1, 1, 0);    // 4002: the refresher, a skill aimed at it
    QelBrainData_Unit& orb = Place(1002, 1, 2, 0);      // 4006: the orb's aura
    QelBrainData_Unit& quiet = Place(1002, 1, 3, 0);    // 4003 (skill 3005, acts on hits) and 1001 (stats)
    QelBrainData_Unit& rival = Place(1002, 1, 3, 7, eSide::Enemy);
    Equip(both, {4001, 3003});
    Equip(aimed, {4002});
    Equip(orb, {4006});
    Equip(quiet, {4003, 1001});
    Tick();  // the units settle into the frame the orb walks
    const QelAIRandom before = Random();
    QelStateLogic_LevelRun::initItems({&both, &aimed, &orb, &quiet}, *m_Player);
    QelStateLogic_LevelRun::initItems({&rival}, *m_Player);
    EXPECT_EQ(Random(), before) << "items draw nothing";
    Tick();
    EXPECT_TRUE(Has(both, 3001));
    EXPECT_TRUE(Has(both, 3002));
    const std::vector<QelBrainData_Skill*> refreshers = Skills(eSkillId::ItemRefresh);
    ASSERT_EQ(refreshers.size(), 1u);
    EXPECT_EQ(refreshers[0]->m_DynamicStruct.m_TargetBrain.Get(m_Context.get()), &aimed);
    for (QelBrainData_Unit* unit : {&both, &aimed, &orb, &quiet, &rival}) {
        EXPECT_TRUE(Has(*unit, 3006)) << unit->BrainId() << ": the orb covers both sides of the board";
    }
    EXPECT_FALSE(Has(quiet, 3005));
    EXPECT_FALSE(Has(aimed, 3001) || Has(orb, 3001) || Has(rival, 3001));
}

TEST_F(BattleSetUpTest, InstantSynergiesActOnTheirUnitsWithTheirDraws) {
    // Own units in board order, and three rivals.
    const std::vector<int> ownIds = {1011, 1004, 1021, 1002, 1016};  // Ranger; Berserker, Beast; Dragon, Ranger; Human; Elf
    struct Case {
        const char* what;
        eUnitSpec spec;
        int count;
        int buff;                 // the skill id of the buff, or of the skill brains for Shaman
        std::vector<int> own;     // indices of the own units buffed
        std::vector<int> rivals;  // indices of the rivals buffed
    };
    const std::vector<Case> cases = {
        {"Ranger: units of the synergy", eUnitSpec::Ranger, 2, 2008, {0, 2}, {}},
        {"Berserker tier 1: units of the synergy", eUnitSpec::Berserker, 2, 2006, {1}, {}},
        {"Berserker tier 2: every own unit", eUnitSpec::Berserker, 4, 2006, {0, 1, 2, 3, 4}, {}},
        {"Beast: every own unit", eUnitSpec::Beast, 2, 2012, {0, 1, 2, 3, 4}, {}},
        {"Human tier 2: units of the synergy", eUnitSpec::Human, 4, 2004, {3}, {}},
        {"Mage: every rival", eUnitSpec::Mage, 3, 2009, {}, {0, 1, 2}},
        {"Undead: every rival", eUnitSpec::Undead, 2, 2007, {}, {0, 1, 2}},
        {"Dragon: no buff", eUnitSpec::Dragon, 3, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::vector<QelBrainData_Unit*> own, rivals;
        for (std::size_t i = 0; i < ownIds.size(); ++i) own.push_back(&Place(ownIds[i], 1, static_cast<int>(i), 0));
        for (int i = 0; i < 3; ++i) rivals.push_back(&Place(1002, 1, i, 7, eSide::Enemy));
        Only(c.spec, c.count);
        const QelAIRandom before = Random();
        QelStateLogic_LevelRun::initInstantSynergy(m_Player, rivals, own);
        EXPECT_EQ(Random(), before) << "no draw";
        // Dragons are filled with mana at once, whatever else.
        EXPECT_EQ(own[2]->Mp() == QelFloat(100.0f), c.spec == eUnitSpec::Dragon);
        EXPECT_EQ(own[0]->Mp() == QelFloat(100.0f), false);
        Tick();
        for (std::size_t i = 0; i < own.size(); ++i) {
            const bool expected = std::find(c.own.begin(), c.own.end(), static_cast<int>(i)) != c.own.end();
            EXPECT_EQ(c.buff != 0 && Has(*own[i], c.buff), expected) << "own " << i;
        }
        for (std::size_t i = 0; i < rivals.size(); ++i) {
            const bool expected = std::find(c.rivals.begin(), c.rivals.end(), static_cast<int>(i)) != c.rivals.end();
            EXPECT_EQ(c.buff != 0 && Has(*rivals[i], c.buff), expected) << "rival " << i;
        }
    }
}

TEST_F(BattleSetUpTest, HumanTierOneBuffsOneDrawnUnitAndShamanHexesDrawnRivals) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TearDown();
        SetUp();
        std::vector<QelBrainData_Unit*> own, rivals;
        for (int i = 0; i < 5; ++i) own.push_back(&Place(1016, 1, i, 0));
        for (int i = 0; i < 3; ++i) rivals.push_back(&Place(1002, 1, i, 7, eSide::Enemy));
        auto& info = m_Player->m_DynamicStruct.m_SynergyInfo;
        info.emplace();
        (*info)[eUnitSpec::Human][9001] = 1;  // tier 1 (two units)
        (*info)[eUnitSpec::Human][9002] = 1;
        for (int key = 1; key <= 4; ++key) (*info)[eUnitSpec::Shaman][9000 + key] = 1;  // tier 2: two hexes
        Random().seed(seed);
        // Visited in spec order: Shaman (7) draws first, then Human (110).
        QelAIRandom expected = Random();
        std::vector<int> candidates = {0, 1, 2};
        std::vector<int> hexed;
        for (int i = 0; i < 2; ++i) {
            const int c = static_cast<int>(candidates.size());
            const int k = c > 1 ? expected.Int(0, c - 1) : 0;  // the last candidate is never drawn
            hexed.push_back(candidates[static_cast<std::size_t>(k)]);
            candidates.erase(candidates.begin() + k);
        }
        const int human = expected.Int(0, 4);
        QelStateLogic_LevelRun::initInstantSynergy(m_Player, rivals, own);
        EXPECT_EQ(Random(), expected) << "one draw per hex while more than one rival is left, one for Human";
        EXPECT_EQ(hexed[1], hexed[0] == 0 ? 1 : 0) << "the second hex takes the first rival left";
        const std::vector<QelBrainData_Skill*> hexes = Skills(eSkillId::ShamanHex);
        ASSERT_EQ(hexes.size(), 0u) << "made this tick, settled on the next";
        Tick();
        std::vector<QelBrainData*> targets;
        for (QelBrainData_Skill* hex : Skills(eSkillId::ShamanHex)) {
            if (hex->m_DynamicStruct.m_TargetBrain.Get(m_Context.get()) != nullptr &&
                hex->m_ConstData->m_SpawnStruct.m_Side == eSide::Player) {
                targets.push_back(hex->m_DynamicStruct.m_TargetBrain.Get(m_Context.get()));
            }
        }
        EXPECT_EQ(targets, (std::vector<QelBrainData*>{rivals[static_cast<std::size_t>(hexed[0])],
                                                      rivals[static_cast<std::size_t>(hexed[1])]}));
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Has(*own[static_cast<std::size_t>(i)], 2004), i == human) << "own " << i;
    }
}

}  // namespace
}  // namespace skill_test
