// Test fixture for the brain records: small tables built from column/value rows, a context with
// the real record classes, stand-in logics for units, skills, players and the level, spawning as
// the brain factory does, and the events raised, recorded in order.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigLibInterface.h"
#include "config/RawTable.h"
#include "config/TableTsv.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelBrainRecords.h"
#include "simulation/state/QelContext.h"

namespace records_test {

using Row = std::map<std::string, std::string>;

// PackRows writes the cells in the order of these names, so the order is part of the file that the
// tests load. A key in a row that is not listed here is dropped without a message, so a misspelt
// column leaves its cell empty.
inline const std::vector<std::string> kUnitColumns = {
    "Id", "Icon", "Spec", "UnitType", "Name", "Card", "Config", "Level", "HP", "SkillId", "MPSpdAtk", "MPAtkMax",
    "MPSpdDmg", "MPDmgMax", "PhysicResist", "MagicResist", "AfterRun", "AtkInterval", "AtkPhysicPower", "AtkRange",
    "RangeBone", "BulletConfig", "BulletCollideFx", "BulletSpeed", "BallisticHeight", "Quality", "Cost", "SoldPrice",
    "Weight", "Height", "SpawnSfx", "PlayerHpDamage"};
inline const std::vector<std::string> kSkillColumns = {
    "SkillId", "Icon", "Name", "Describe", "TipsName", "TipsDesc", "Lv", "CD", "Damage", "DamageType", "Duration",
    "Radius", "BulletConfig", "BuffDamage", "BuffSpeed", "BuffDamageTaken", "BuffStun", "BuffDisarm", "BuffMute",
    "BuffCleave", "BuffStaticPosition", "BuffMagicResist", "BuffPhysicResist", "BuffEvasion", "BuffHpRec", "BuffMiss",
    "Param1", "Param2", "Param3", "EffectPrefab", "SpawnSfx"};
inline const std::vector<std::string> kItemColumns = {
    "Id", "Icon", "NameId", "DesId", "Info", "Tier", "Weight", "AtkPhyPower", "AtkSpeed", "ReduceAtkSpeed", "PhyResist",
    "MagResist", "ReducePhyResist", "ReduceMagResist", "MaxHp", "HpRecPerSec", "MPSpdAtk", "MPSpdDmg", "LifeSteal",
    "BlockDmg", "ReturnDmg", "SelfSkill", "Range", "Interval", "TargetNum", "AdditionalSpec", "P1", "P2"};
inline const std::vector<std::string> kSynergyColumns = {"SynergyId", "Icon", "Name", "Desc", "SynergyType", "Tier1Num",
                                                         "Tier1Val", "Tier2Num", "Tier2Val", "Tier3Num", "Tier3Val",
                                                         "SkillId"};
inline const std::vector<std::string> kPlayerLvColumns = {"PlayerLv", "Exp", "Chesses", "Quality1Drop",
                                                          "Quality2Drop", "Quality3Drop", "Quality4Drop", "Quality5Drop"};

// Used both to encipher the files in PackRows and as the config's table key in SetUp. The two must
// stay the same, or the tables cannot be read.
inline TableKey TestKey() { return {0x13579BDFu, 0x2468ACE0u, 0x0F1E2D3Cu, 0x4B5A6978u}; }

// The enciphered table file of rows given as column -> cell.
inline std::vector<uint8_t> PackRows(const std::vector<std::string>& columns, const std::vector<Row>& rows) {
    // One flat list, row after row, with a cell for each column even if the row does not name it.
    // Two rows of the 8 player level columns give 16 cells, matching the two counts passed on.
    std::vector<std::string> cells;
    for (const Row& row : rows) {
        for (const std::string& column : columns) {
            auto cell = row.find(column);
            // A column that the row leaves out becomes an empty cell, which is not the same text
            // as a written "0".
            cells.push_back(cell == row.end() ? std::string() : cell->second);
        }
    }
    return EncodeTableFile(static_cast<int32_t>(rows.size()), static_cast<int32_t>(columns.size()), cells, TestKey());
}

// The default data: units with the synergies the records read, items of each column kind, buff
// skills and the synergy rows.
inline std::map<std::string, std::vector<uint8_t>> DefaultTables() {
    std::map<std::string, std::vector<uint8_t>> files;
    // Unit 1 has rows for two levels, the others for level 1 only. Units 4 and 5 share synergy 100
    // and units 6 and 7 share synergy 0, so two different units can count towards one synergy.
    // Unit 8 lists two synergies in one cell. Unit 7 is also the one that ResolveTestLogic makes
    // passive.
    files["tUnit"] = PackRows(kUnitColumns, {
        {{"Id", "1"}, {"Spec", "103"}, {"Level", "1"}, {"HP", "100"}, {"AtkPhysicPower", "10#20"}, {"AtkRange", "1.5"}},
        {{"Id", "1"}, {"Spec", "103"}, {"Level", "2"}, {"HP", "180"}, {"AtkPhysicPower", "20#40"}},
        {{"Id", "2"}, {"Spec", "111"}, {"Level", "1"}, {"HP", "200"}},
        {{"Id", "3"}, {"Spec", "107"}, {"Level", "1"}, {"HP", "80"}, {"AtkRange", "3"}},
        {{"Id", "4"}, {"Spec", "100"}, {"Level", "1"}, {"HP", "90"}},
        {{"Id", "5"}, {"Spec", "100"}, {"Level", "1"}, {"HP", "90"}},
        {{"Id", "6"}, {"Spec", "0"}, {"Level", "1"}, {"HP", "90"}},
        {{"Id", "7"}, {"Spec", "0"}, {"Level", "1"}, {"HP", "90"}},
        {{"Id", "8"}, {"Spec", "3,9"}, {"Level", "1"}, {"HP", "120"}},
    });
    // Item 11 writes its AtkPhyPower as "0" where item 10 leaves the cell empty, so both forms are
    // in the data. The AdditionalSpec of items 12 and 14 names synergies that units 1 and 2 have
    // in their Spec.
    files["tItems"] = PackRows(kItemColumns, {
        {{"Id", "10"}, {"MaxHp", "50"}},
        {{"Id", "11"}, {"AtkSpeed", "0.25"}, {"AtkPhyPower", "0"}},
        {{"Id", "12"}, {"AdditionalSpec", "103"}, {"AtkPhyPower", "7"}},
        {{"Id", "13"}, {"AtkPhyPower", "5"}, {"AtkSpeed", "0.5"}},
        {{"Id", "14"}, {"AdditionalSpec", "111"}},
    });
    // Skills 2000 and 2014 are the ones that the synergy rows below point to through SkillId.
    // Skills 1013 and 2014 have a second level, and level 2 of 1013 leaves BuffSpeed empty.
    files["tSkill"] = PackRows(kSkillColumns, {
        {{"SkillId", "1001"}, {"Lv", "1"}, {"BuffStun", "1"}},
        {{"SkillId", "1013"}, {"Lv", "1"}, {"BuffDamage", "0.5"}, {"BuffSpeed", "0.3"}},
        {{"SkillId", "1013"}, {"Lv", "2"}, {"BuffDamage", "0.5"}},
        {{"SkillId", "10020"}, {"Lv", "1"}, {"BuffMute", "1"}},
        {{"SkillId", "2000"}, {"Lv", "1"}},
        {{"SkillId", "2014"}, {"Lv", "1"}},
        {{"SkillId", "2014"}, {"Lv", "2"}},
    });
    // Each tier is a pair of number and value: synergy 103 has 100 at 2 and 250 at 3. The ids must
    // match the Spec cells of the units and the AdditionalSpec cells of the items. The value of
    // 107 holds two numbers in one cell, parted by a bar.
    files["tSynergy"] = PackRows(kSynergyColumns, {
        {{"SynergyId", "103"}, {"Tier1Num", "2"}, {"Tier1Val", "100"}, {"Tier2Num", "3"}, {"Tier2Val", "250"}},
        {{"SynergyId", "111"}, {"Tier1Num", "1"}, {"Tier1Val", "0.5"}, {"Tier2Num", "2"}, {"Tier2Val", "1"},
         {"SkillId", "2014"}},
        {{"SynergyId", "107"}, {"Tier1Num", "1"}, {"Tier1Val", "1.5|9"}},
        {{"SynergyId", "100"}, {"Tier1Num", "1"}, {"Tier1Val", "0.5"}},
        {{"SynergyId", "0"}, {"Tier1Num", "1"}, {"Tier1Val", "1"}, {"Tier2Num", "2"}, {"Tier2Val", "2"}},
        {{"SynergyId", "3"}, {"Tier1Num", "1"}, {"Tier1Val", "1"}, {"SkillId", "2000"}},
        {{"SynergyId", "9"}, {"Tier1Num", "1"}, {"Tier1Val", "1"}},
    });
    files["tPlayerLv"] = PackRows(kPlayerLvColumns, {
        {{"PlayerLv", "1"}, {"Exp", "0"}, {"Chesses", "1"}, {"Quality1Drop", "100"}},
        {{"PlayerLv", "2"}, {"Exp", "2"}, {"Chesses", "3"}, {"Quality1Drop", "100"}},
    });
    return files;
}

// A unit logic: a target test by the unit's spawn id, and passive for the listed unit ids.
class TestUnitLogic : public QelBrainLogic, public QelUnitTargetLogic {
public:
    // The state machine gets no states; tests drive the records directly, and the task picked
    // below is an idle one.
    void ConstructFSM(QelPureLogicAIStateMachine&) override {}
    void PickupATask(QelBrainData&, QelTaskStruct& task) override { QelAITaskFactory::FillTask(task, eQelAIState::Idle, 100); }
    bool CanBeTargeted(QelBrainData_Unit& target, const TableSkillData*) override {
        // Goes by the brain id of the spawned unit, not by its unit id, so one of two equal units
        // can be ruled out. The skill is not looked at.
        return s_Untargetable.count(target.BrainId()) == 0;
    }
    // Static, because the logics are singletons shared by all the brains of a type. It would carry
    // over from test to test if SetUp did not clear it.
    static inline std::set<int64_t> s_Untargetable;
};
class TestPassiveUnitLogic : public TestUnitLogic {
public:
    bool IsSkillPassive() const override { return true; }
};

// A skill logic whose buff answers can be set per skill brain id; others answer from the row.
class TestSkillLogic : public QelBrainLogic, public QelSkillBuffLogic {
public:
    void ConstructFSM(QelPureLogicAIStateMachine&) override {}
    void PickupATask(QelBrainData&, QelTaskStruct& task) override { QelAITaskFactory::FillTask(task, eQelAIState::Idle, 100); }
    QelFloat GetBuffDamageScale(const QelBrainData_Skill& skill) override {
        auto it = s_DamageScale.find(skill.BrainId());
        // The qualified call goes to the base class version. Without the qualifier it would call
        // this override again without end.
        return it == s_DamageScale.end() ? QelSkillBuffLogic::GetBuffDamageScale(skill) : it->second;
    }
    // Keyed by the skill's brain id, so two brains of the same skill row can give different
    // answers. SetUp empties it.
    static inline std::map<int64_t, QelFloat> s_DamageScale;
};

class TestLevelLogic : public QelBrainLogic {
public:
    void ConstructFSM(QelPureLogicAIStateMachine&) override {}
    void PickupATask(QelBrainData&, QelTaskStruct& task) override { QelAITaskFactory::FillTask(task, eQelAIState::Idle, 100); }
};

// Declared ahead of its definition because TestPlayerLogic::CreateUnit calls it, while the
// definition needs SpawnRecord further down.
QelBrainData_Unit* SpawnUnitFor(QelBrainData_Player& player, CardInfo card, int x, int z, eSide side);

// Creates units as the player logic does: id from the player's own or enemy counter, the tile
// taken on the map, the unit initialised, and a board entry when asked.
class TestPlayerLogic : public QelBrainLogic, public QelPlayerUnitLogic {
public:
    void ConstructFSM(QelPureLogicAIStateMachine&) override {}
    void PickupATask(QelBrainData&, QelTaskStruct& task) override { QelAITaskFactory::FillTask(task, eQelAIState::Idle, 100); }
    // The two unnamed arguments have no effect here. The unit is spawned and initialised in either
    // case; addToBoard only decides whether the player's board gets an entry for it as well.
    QelBrainData_Unit* CreateUnit(QelBrainData_Player& player, CardInfo card, int16_t gridX, int16_t gridZ, eSide side,
                                  bool addToBoard, int16_t, bool, int32_t boardIdx) override {
        QelBrainData_Unit* unit = SpawnUnitFor(player, card, gridX, gridZ, side);
        if (addToBoard) {
            QelBrainInfo ref;
            // The board entry refers to the unit through a QelBrainInfo and does not own it; the
            // frame does.
            ref.Set(unit);
            player.m_DynamicStruct.AddToBoard(QelDynamicBrainStruct_Player::UnitInfo(ref, card, gridX, gridZ), boardIdx);
        }
        return unit;
    }
};

// Chooses by brain type, and for units also by unit id. It reads the spawn struct through
// m_ConstData, so a unit must have its const data before its logic is asked for. Types without a
// test logic get null.
inline QelBrainLogic* ResolveTestLogic(const QelBrainData& brain) {
    switch (brain.TypeAI()) {
        case eQelAIType::Unit: {
            static const std::set<int32_t> passive = {7};
            if (passive.count(brain.m_ConstData->m_SpawnStruct.m_IdInMyClass)) return &QelSingleton<TestPassiveUnitLogic>::Instance();
            return &QelSingleton<TestUnitLogic>::Instance();
        }
        case eQelAIType::Skill:
        // Ammo shares the skill logic, so a damage scale set for a brain id is looked up in the
        // same map for both.
        case eQelAIType::Ammo: return &QelSingleton<TestSkillLogic>::Instance();
        case eQelAIType::Player: return &QelSingleton<TestPlayerLogic>::Instance();
        case eQelAIType::Level: return &QelSingleton<TestLevelLogic>::Instance();
        default: return nullptr;
    }
}

struct RecordedEvent {
    // Not owned: it points to a record held by the context's frame, so it must not be used once
    // that record is gone.
    QelBrainData* brain;
    QelDelegateCenter::Event event;
    std::any object;
    int64_t a, b, c;
};

// Files a record into the current frame as the brain factory does; the frame owns it.
template <typename TRecord>
TRecord* SpawnRecord(QelContext& context, QelSpawnStruct spawn, std::any row = {}) {
    // Reads the type from spawn, so it has to come before spawn is moved into the const data
    // below.
    std::unique_ptr<QelBrainData> record = context.GenerateBrainData(spawn.m_TypeAI, true);
    auto constData = std::make_shared<QelBrainConstData>();
    constData->m_Context = &context;
    constData->m_SpawnStruct = std::move(spawn);
    record->SetConstData(constData);
    // Taken before the record is moved into the frame, as the unique_ptr is empty afterwards. The
    // result is null if the class registered for the type is not a TRecord.
    auto* raw = dynamic_cast<TRecord*>(record.get());
    QelFrameData& frame = context.CurrentFrame();
    // The index is known only once the frame has taken the record, which is why the input struct
    // is filled in after the const data is set.
    constData->m_InputStruct.m_ArrayIndex = frame.AddBrain(std::move(record));
    constData->m_InputStruct.m_TimeCreated = frame.Time();
    constData->m_InputStruct.m_ConfigData = std::move(row);
    return raw;
}

inline QelBrainData_Unit* SpawnUnitFor(QelBrainData_Player& player, CardInfo card, int x, int z, eSide side) {
    QelContext& context = *player.Context();
    QelDynamicBrainStruct_Player& d = player.m_DynamicStruct;
    // Counts up before use, so a counter at 0 gives the first unit number 1. Own and enemy units
    // count separately.
    const int16_t n = side == eSide::Enemy ? ++d.m_EnemyUnitBrainId : ++d.m_MyUnitBrainId;
    QelSpawnStruct spawn;
    // The player stands above the low 24 bits, and enemy units get an extra 0x100000 so that the
    // two counters do not give the same id. For player 1 the first own unit is 16777217 and the
    // first enemy unit 17825793.
    spawn.m_BrainId = player.BrainId() * 0x1000000 + (side == eSide::Enemy ? 0x100000 : 0) + n;
    // The centre of the tile: x 2 and z 1 give (2.5, 1.5).
    spawn.m_Position = QelVector2(static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f);
    spawn.m_TypeAI = eQelAIType::Unit;
    spawn.m_IdInMyClass = card.m_Id;
    spawn.m_Level = card.m_Lv;
    spawn.m_Side = side;
    const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
    // The std::any holds the pointer type const TableUnit::TableUnitData*, and any_cast succeeds
    // only with exactly that type.
    auto* unit = SpawnRecord<QelBrainData_Unit>(context, spawn, row);
    // A player without a map, or a tile outside it, is allowed: the unit is spawned all the same
    // and no tile is marked.
    if (d.m_Map && d.m_Map->InsideMap(x, z)) d.m_Map->SetMapPoint(x, z, static_cast<int32_t>(spawn.m_BrainId));
    // Set before Init, so that Init already finds the player the unit belongs to.
    unit->m_DynamicStruct.m_PlayerBrain.Set(&player);
    unit->Init();
    return unit;
}

class RecordsTest : public ::testing::Test {
protected:
    // Every test starts with new tables, a new context and cleared static switches, since the
    // logics and the config outlive a single test. The config gets its key and its byte source
    // before the context is made.
    void SetUp() override {
        QelRegisterBrainRecordClasses();
        QelBrainLogicRegistry::SetResolver(&ResolveTestLogic);
        TestUnitLogic::s_Untargetable.clear();
        TestSkillLogic::s_DamageScale.clear();
        m_Files = DefaultTables();
        // Comes before Instance() is fetched, so the key and the handler go to the config that the
        // test will use.
        ConfigLibInterface::Reset();
        ConfigLibInterface& config = ConfigLibInterface::Instance();
        config.SetTableKey(TestKey());
        // Looks into m_Files at the time of the call, so a test can edit or remove a table there
        // before the config asks for it. An unknown name gives no bytes, not an empty file.
        config.SetBytesHandler([this](const std::string& name) -> std::optional<std::vector<uint8_t>> {
            auto it = m_Files.find(name);
            if (it == m_Files.end()) return std::nullopt;
            return it->second;
        });
        QelDebug::LogErrorHandler([this](const std::string& m) { m_Errors.push_back(m); });
        QelDebug::ConsoleHandler([this](const std::string& m) { m_Console.push_back(m); });
        m_Context = std::make_unique<QelContext>();
        // Collects the events of this context only. The object is moved into the record because
        // the callback receives its own copy.
        m_Context->m_QelDelegateCenter.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
            [this](QelBrainData* brain, QelDelegateCenter::Event event, std::any object, int64_t a, int64_t b, int64_t c) {
                m_Events.push_back({brain, event, std::move(object), a, b, c});
            });
        QelBrainData_Player::SetSynergySkillBrainMaker(nullptr);
    }
    void TearDown() override {
        // Goes first, so anything logged while the records are destroyed still reaches handlers
        // that exist. The handlers hold a pointer to this fixture and must be taken off before it
        // ends.
        m_Context.reset();
        QelDebug::LogErrorHandler(nullptr);
        QelDebug::ConsoleHandler(nullptr);
        QelBrainData_Player::SetSynergySkillBrainMaker(nullptr);
        ConfigLibInterface::Instance().SetBytesHandler(nullptr);
        ConfigLibInterface::Reset();
    }

    QelContext& Context() { return *m_Context; }
    // Moves the brains added in this step into the index (the walks over settled brains see them).
    void Settle() { m_Context->CurrentFrame().UpdateFrame(*m_Context); }

    QelBrainData_Level* SpawnLevel() {
        QelSpawnStruct spawn;
        // A fixed id, so a test can spawn one level per context. Read as a player id it is the
        // highest that fits in one byte.
        spawn.m_BrainId = 255;
        spawn.m_TypeAI = eQelAIType::Level;
        auto* level = SpawnRecord<QelBrainData_Level>(*m_Context, spawn);
        level->Init();
        return level;
    }
    QelBrainData_Player* SpawnPlayer(eSide side = eSide::Player) {
        QelSpawnStruct spawn;
        spawn.m_BrainId = m_Context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Player);
        spawn.m_TypeAI = eQelAIType::Player;
        spawn.m_Side = side;
        auto* player = SpawnRecord<QelBrainData_Player>(*m_Context, spawn);
        player->Init();
        // Set after Init, so the tests start from a life of 300 whatever Init has put there.
        player->m_DynamicStruct.m_Life = QelFloat(300.0f);
        return player;
    }
    QelBrainData_Unit* SpawnUnit(QelBrainData_Player& player, int unitId, int x, int z, eSide side = eSide::Player,
                                 int level = 1) {
        // The id and the level are narrowed to 16 bits to fit CardInfo.
        return SpawnUnitFor(player, CardInfo(static_cast<int16_t>(unitId), static_cast<int16_t>(level)), x, z, side);
    }
    // A skill brain of that row, cast by the caster (may be null) for the player.
    QelBrainData_Skill* SpawnSkill(int skillId, int level, eSide side, const QelBrainData* caster,
                                   const QelBrainData_Player* player) {
        QelSpawnStruct spawn;
        spawn.m_BrainId = m_Context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Skill);
        spawn.m_TypeAI = eQelAIType::Skill;
        spawn.m_IdInMyClass = skillId;
        spawn.m_Level = level;
        spawn.m_Side = side;
        // Links the skill to the const data of its caster. With a null caster the parent stays at
        // its default.
        if (caster) spawn.m_Parent = caster->m_ConstData;
        // The row is looked up with the same id and level as the spawn struct, so a test needs a
        // tSkill row for that pair.
        const TableSkillData* row = ConfigLibInterface::Instance().GetSkillData(static_cast<eSkillId>(skillId), level);
        auto* skill = SpawnRecord<QelBrainData_Skill>(*m_Context, spawn, row);
        skill->Init();
        // Linked after Init, unlike the unit's player, so Init runs without this link. A null
        // player leaves it unset.
        if (player) skill->m_DynamicStruct.m_PlayerBrain.Set(player);
        return skill;
    }
    // Returns copies in the order in which the events were raised, so the result stays as it is
    // when more events follow.
    std::vector<RecordedEvent> EventsOf(QelDelegateCenter::Event event) const {
        std::vector<RecordedEvent> out;
        for (const RecordedEvent& e : m_Events) {
            if (e.event == event) out.push_back(e);
        }
        return out;
    }

    // Enciphered files by table name, read by the bytes handler. A test replaces an entry with the
    // result of PackRows to change a table.
    std::map<std::string, std::vector<uint8_t>> m_Files;
    std::unique_ptr<QelContext> m_Context;
    std::vector<RecordedEvent> m_Events;
    // Filled by the error handler from SetUp on, so lines logged while the context is made are in
    // it too.
    std::vector<std::string> m_Errors;
    std::vector<std::string> m_Console;
};

inline QelFloat Raw(int64_t raw) { return QelFloat::FromScaledValue(raw); }

}  // namespace records_test
