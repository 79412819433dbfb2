// Level, skill and projectile records: their hashes (which fields count), target lists with null
// and empty kept apart, the projectile's stream form and lookups, and the unit forms of the board
// grid.
#include "simulation/state/tests/QelRecordsFixture.h"

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelMapUnit.h"

using namespace records_test;

namespace {

class SmallRecordsTest : public RecordsTest {};

TEST_F(SmallRecordsTest, LevelHashSkipsOnlyTheIdleAcknowledgement) {
    EXPECT_EQ(QelBrainData_Level::GetLevelBrain(&Context()), nullptr);
    QelBrainData_Level* level = SpawnLevel();
    // The level is found as soon as it is spawned, before the frame settles it, and the same
    // pointer is found afterwards.
    EXPECT_EQ(QelBrainData_Level::GetLevelBrain(&Context()), level);
    Settle();
    EXPECT_EQ(QelBrainData_Level::GetLevelBrain(&Context()), level);

    const int32_t base = level->HashDynamic(3);
    // Despite its name the call leaves the flag true. The hash must not move, so peers that differ
    // only in this flag still agree.
    level->ResetLevelIdleInited();
    EXPECT_TRUE(level->m_DynamicStruct.m_LevelIdleInited);
    EXPECT_EQ(level->HashDynamic(3), base);
    // Each entry changes one field, so a field left out of the hash is reported by name and not
    // masked by another.
    const std::vector<std::pair<const char*, std::function<void(QelDynamicBrainStruct_Level&)>>> changes = {
        {"round", [](auto& d) { d.m_Round = 1; }},
        {"neutral", [](auto& d) { d.m_IsNeutral = true; }},
        {"redundant", [](auto& d) { d.m_CheckRedundantUnits = true; }},
        {"idle time", [](auto& d) { d.m_IdleTime = 30; }},
        {"duel factor", [](auto& d) { d.m_DuelDamageFactor = 2; }},
        {"finish state", [](auto& d) { d.m_RunFinishState = 1; }},
        {"finish time", [](auto& d) { d.m_RunFinishTime = Raw(1); }},
    };
    for (const auto& [what, change] : changes) {
        const QelDynamicBrainStruct_Level saved = level->m_DynamicStruct;
        change(level->m_DynamicStruct);
        EXPECT_NE(level->HashDynamic(3), base) << what;
        // Restoring the record keeps changes from piling up, so each comparison with base has a
        // single cause.
        level->m_DynamicStruct = saved;
    }
    QelByteWriteStream w;
    // A level has a hash but no stream form, the reverse of the projectile below.
    EXPECT_THROW(level->WriteDynamicToStream(w), std::logic_error);
}

TEST_F(SmallRecordsTest, SkillHashAndTargetList) {
    QelBrainData_Player* player = SpawnPlayer();
    QelBrainData_Unit* unit = SpawnUnit(*player, 1, 0, 0);
    QelBrainData_Skill* a = SpawnSkill(1013, 1, eSide::Player, unit, player);
    QelBrainData_Skill* b = SpawnSkill(1013, 1, eSide::Player, unit, player);
    EXPECT_EQ(a->CasterConst(), unit->m_ConstData);
    EXPECT_EQ(a->PlayerBrain(), player);
    EXPECT_EQ(a->TableConfig()->Ref().SkillId, eSkillId::Bloodlust);
    // The player reference is made equal first, so the two skills, which are separate brains,
    // differ in nothing the dynamic hash folds.
    b->m_DynamicStruct.m_PlayerBrain = a->m_DynamicStruct.m_PlayerBrain;
    EXPECT_EQ(a->HashDynamic(0), b->HashDynamic(0)) << "the same dynamic part";
    // One raw unit is the smallest step a fixed-point value can take, so even that must reach the
    // hash.
    b->m_DynamicStruct.m_Direction.z = Raw(1);
    EXPECT_NE(a->HashDynamic(0), b->HashDynamic(0));
    b->m_DynamicStruct.m_Direction.z = Raw(0);
    // The scaled value -10000 stands for -1.
    b->m_DynamicStruct.m_Duration = QelFloat::FromScaledValue(-10000);
    EXPECT_NE(a->HashDynamic(0), b->HashDynamic(0));
    b->m_DynamicStruct.m_Duration = QelFloat();

    // An empty list and a null one fold nothing; an entry does.
    const int32_t empty = a->HashDynamic(0);
    a->m_DynamicStruct.m_TargetBrainList.reset();
    EXPECT_EQ(a->HashDynamic(0), empty);
    EXPECT_FALSE(a->m_DynamicStruct.ContainsTargetInList(unit));
    // Null is not treated as empty on a write: adding needs an existing list, which Init provides
    // on the next line.
    EXPECT_THROW(a->m_DynamicStruct.AddTargetToList(unit), QelAssertException);
    a->Init();
    a->m_DynamicStruct.AddTargetToList(unit);
    EXPECT_NE(a->HashDynamic(0), empty);
    EXPECT_TRUE(a->m_DynamicStruct.ContainsTargetInList(unit));
    EXPECT_FALSE(a->m_DynamicStruct.ContainsTargetInList(b)) << "another brain";
    // Same id, another kind: not contained.
    (*a->m_DynamicStruct.m_TargetBrainList)[0].m_TypeAI = eQelAIType::Skill;
    EXPECT_FALSE(a->m_DynamicStruct.ContainsTargetInList(unit));

    // Copies own their list; a null list copies as null.
    auto copy = Context().GenerateBrainData(eQelAIType::Skill, false);
    copy->CopyFrom(*a);
    // The reference form of the cast throws if the generated record is of another kind, instead of
    // giving a null to be dereferenced.
    auto& c = dynamic_cast<QelBrainData_Skill&>(*copy);
    // Emptying the copy's list must leave the original's single entry in place, or the two records
    // would be sharing storage.
    c.m_DynamicStruct.m_TargetBrainList->clear();
    EXPECT_EQ(a->m_DynamicStruct.m_TargetBrainList->size(), 1u);
    a->m_DynamicStruct.m_TargetBrainList.reset();
    // The copy holds a list at this point, so copying a null one has to remove it and not merely
    // skip it.
    copy->CopyFrom(*a);
    EXPECT_FALSE(c.m_DynamicStruct.m_TargetBrainList.has_value());
}

TEST_F(SmallRecordsTest, SkillRowDefaultsAnswerTheBuffQuestions) {
    QelBrainData_Player* player = SpawnPlayer();
    QelBrainData_Unit* unit = SpawnUnit(*player, 1, 0, 0);
    // Neither skill has a caster, so the answers below rest on each skill's own row.
    QelBrainData_Skill* stun = SpawnSkill(1001, 1, eSide::Enemy, nullptr, player);
    QelBrainData_Skill* rage = SpawnSkill(1013, 1, eSide::Enemy, nullptr, player);
    QelSkillBuffLogic defaults;
    EXPECT_TRUE(defaults.GetBuffStun(*stun));
    EXPECT_FALSE(defaults.GetBuffStun(*rage));
    EXPECT_EQ(defaults.GetBuffDamageScale(*rage), QelFloat(0.5f));
    EXPECT_EQ(defaults.GetBuffSpeedScale(*rage), QelFloat(0.3f));
    EXPECT_FALSE(defaults.GetBuffMute(*rage, *unit));
    // A logic that does not answer buff questions is answered by the row.
    EXPECT_EQ(&QelSkillBuffLogic::Of(nullptr), &QelSkillBuffLogic::Of(&QelSingleton<TestLevelLogic>::Instance()));
}

TEST_F(SmallRecordsTest, ProjectileStreamFormAndLookups) {
    QelBrainData_Player* player = SpawnPlayer();
    QelBrainData_Unit* shooter = SpawnUnit(*player, 1, 0, 0);
    QelSpawnStruct spawn;
    spawn.m_BrainId = 1;
    spawn.m_TypeAI = eQelAIType::Ammo;
    spawn.m_Parent = shooter->m_ConstData;
    spawn.m_Level = 1;
    auto* ammo = SpawnRecord<QelBrainData_Ammo>(Context(), spawn, shooter->m_ConstData);
    ammo->Init();
    EXPECT_FALSE(ammo->m_DynamicStruct.m_TargetBrainList.has_value()) << "no list until the rules need one";
    // Asking a missing list is allowed and answers no; only adding to it throws.
    EXPECT_FALSE(ammo->m_DynamicStruct.ContainsTargetInList(shooter));
    EXPECT_THROW(ammo->m_DynamicStruct.AddTargetToList(shooter), QelAssertException);
    EXPECT_EQ(ammo->SkillData(), nullptr) << "a plain attack";
    EXPECT_EQ(ammo->ShooterConst(), shooter->m_ConstData);
    EXPECT_EQ(ammo->ShooterData(), shooter->TableConfig());
    // A projectile is streamed but not hashed, so asking for its hash is an error and not a zero.
    EXPECT_THROW(ammo->HashDynamic(0), std::logic_error);

    QelDynamicBrainStruct_Ammo& d = ammo->m_DynamicStruct;
    d.m_TargetBrain.Set(shooter);
    // The player reference, the count and the target list are filled although the stream leaves
    // them out, so that the checks on the read-back record can show that they were not carried
    // over.
    d.m_PlayerBrain.Set(player);
    d.m_TargetPosition = QelVector2(QelFloat(2.5f), QelFloat(-1.0f));
    d.m_Duration = QelFloat(0.75f);
    d.m_Timer = Raw(1);
    d.m_UpdateAICount = 4;
    d.m_TargetBrainList.emplace();
    d.AddTargetToList(shooter);
    QelByteWriteStream w;
    ammo->WriteDynamicToStream(w);
    const std::vector<uint8_t> bytes = w.Result();
    const int32_t id = static_cast<int32_t>(shooter->BrainId());
    std::vector<uint8_t> expected;
    // Writes four bytes, lowest first: 25000 is 0x61A8 and becomes A8 61 00 00. The unsigned cast
    // makes the shift well defined for negatives, so -10000 becomes F0 D8 FF FF.
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    // The stream is seven such integers: the target's id, slot and kind, then x, z, duration and
    // timer as scaled values, 2.5 being 25000 and 0.75 being 7500.
    put(id);
    put(shooter->m_ConstData->m_InputStruct.m_ArrayIndex);
    put(0);  // kind Unit
    put(25000);
    put(-10000);
    put(7500);
    put(1);
    EXPECT_EQ(bytes, expected);

    // A fresh record is read into, so a field missing from the stream shows its default there.
    auto other = Context().GenerateBrainData(eQelAIType::Ammo, true);
    QelByteReadStream r(bytes);
    other->ReadDynamicFromStream(r);
    const auto& o = dynamic_cast<QelBrainData_Ammo&>(*other).m_DynamicStruct;
    EXPECT_EQ(o.m_TargetBrain, d.m_TargetBrain);
    EXPECT_EQ(o.m_TargetPosition, d.m_TargetPosition);
    EXPECT_EQ(o.m_Duration, d.m_Duration);
    EXPECT_EQ(o.m_Timer, d.m_Timer);
    EXPECT_EQ(o.m_PlayerBrain, QelBrainInfo{}) << "not part of the stream form";
    EXPECT_FALSE(o.m_TargetBrainList.has_value());
    EXPECT_EQ(o.m_UpdateAICount, 0);

    spawn.m_BrainId = 2;
    // The first projectile left this at its default and had no skill row. Naming a skill here is
    // what makes SkillData answer.
    spawn.m_IdInMyClass = static_cast<int32_t>(eSkillId::BladeFury);
    auto* skillAmmo = SpawnRecord<QelBrainData_Ammo>(Context(), spawn, shooter->m_ConstData);
    ASSERT_NE(skillAmmo->SkillData(), nullptr);
    EXPECT_EQ(skillAmmo->SkillData()->Ref().SkillId, eSkillId::BladeFury);
}

TEST_F(SmallRecordsTest, BoardGridUnitForms) {
    QelBrainData_Player* player = SpawnPlayer();
    player->m_DynamicStruct.m_QelAIRandom.seed(99);
    QelBrainData_Unit* unit = SpawnUnit(*player, 1, 0, 0);
    QelMap& map = *player->m_DynamicStruct.m_Map;
    const int32_t tile = static_cast<int32_t>(unit->BrainId());
    unit->m_DynamicStruct.m_Position = QelVector2(2.5f, 1.25f);
    QelMapUnit::SetMapPoint(map, *unit);
    // The position (2.5, 1.25) falls in cell (2, 1), the fractions being dropped, and the cell
    // holds the unit's brain id.
    EXPECT_EQ(map.GetMapPoint(2, 1), tile);
    QelMapUnit::ClearMapPoint(map, *unit);
    EXPECT_EQ(map.GetMapPoint(0, 0), 0);
    EXPECT_EQ(map.GetMapPoint(2, 1), 0);

    // The search takes exactly one draw from the player's generator and occupies the unit's tile.
    QelAIRandom expected = player->m_DynamicStruct.m_QelAIRandom;
    // The draw comes from a copy of the generator taken before the search, over the same range, so
    // it equals the number the real search will get.
    const int draw = expected.Int(0, 10000);
    // The map is copied before the search as well, so both searches start from the same grid.
    QelMap reference = map;
    reference.CalculatePath(tile, unit->m_DynamicStruct.m_Position, draw);
    QelMapUnit::CalculatePath(map, *unit);
    // Equal generator states mean the search consumed exactly one draw; one more or fewer would
    // put later random results out of step between peers.
    EXPECT_EQ(player->m_DynamicStruct.m_QelAIRandom, expected);
    EXPECT_EQ(map.GetMapPoint(2, 1), tile);
    for (int x = 0; x < 6; ++x) {
        for (int z = 0; z < 8; ++z) {
            const auto* got = map.GetMeleeResult(x, z);
            const auto* want = reference.GetMeleeResult(x, z);
            // Both must be null or neither. The assertion stops the test here, so the comparison
            // below does not dereference a null.
            ASSERT_EQ(got == nullptr, want == nullptr);
            if (got) {
                EXPECT_EQ(*got, *want);
            }
        }
    }
    // A target in range of the shooter's own tile needs no move.
    const auto* path = QelMapUnit::GetShootResult(map, *unit, 3, 1, QelFloat(1.5f));
    // Null and empty differ: a null result has no path to read, while an empty one means the unit
    // can shoot from where it stands. The target at (3, 1) is one cell from (2, 1), within 1.5.
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->empty());
}

TEST_F(SmallRecordsTest, CardHashFoldsIdThenLevel) {
    // The empty card is (-1, -1) and not (0, 0).
    EXPECT_EQ(CardInfo::Empty(), CardInfo(-1, -1));
    EXPECT_NE(CardInfo(1, 2), CardInfo(2, 1));
    const int32_t h = CardInfo(3, 1).CombineHash(5);
    // The inner call runs first: seed 5 takes the id 3, and that result takes the level 1, each
    // folded as a short. Swapping them would change every hash that contains a card.
    EXPECT_EQ(h, QelCombineHash::CombineHashShort(QelCombineHash::CombineHashShort(5, 3), 1));
}

}  // namespace
