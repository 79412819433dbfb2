// The fighting-unit test board: its tables, step lists, level and player stand-ins and skill
// stand-ins.
#include "simulation/rules/tests/QelUnitRulesKit.h"

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/QelRulesRegistration.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/tests/QelRecordsFixture.h"
#include "simulation/state/QelLogicRegistration.h"

namespace unit_test {
namespace {

using records_test::PackRows;
using records_test::Row;

eQelAIState& HeldLevelState() {
    static eQelAIState state = eQelAIState::Run;
    return state;
}

// Registers Init, the named states as plain looping states, and Die.
void PlainStates(QelPureLogicAIStateMachine& machine, std::initializer_list<eQelAIState> names) {
    QelBrainLogic::TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
    for (eQelAIState name : names) QelBrainLogic::TryAddState(machine, name, &QelSingleton<QelStateLogic_Idle>::Instance());
    QelBrainLogic::TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_Destroy>::Instance());
}

// The level sits in the state the test holds.
class HeldLevelLogic : public QelBrainLogic {
public:
    // Standby is registered as well, although HoldBattle switches only between Run and Idle.
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        PlainStates(machine, {eQelAIState::Idle, eQelAIState::Run, eQelAIState::Standby});
    }
    // The held state is read only when a task is picked, so changing the static does nothing while
    // the current task is still running.
    void PickupATask(QelBrainData&, QelTaskStruct& task) override { QelAITaskFactory::FillTask(task, HeldLevelState(), 255); }
};

// Players that neither shop nor fight.
class QuietPlayerLogic : public QelBrainLogic {
public:
    // With Idle as the only looping state and the only task ever picked, the player takes no
    // decisions that could disturb a unit test.
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override { PlainStates(machine, {eQelAIState::Idle}); }
    void PickupATask(QelBrainData&, QelTaskStruct& task) override { QelAITaskFactory::FillTask(task, eQelAIState::Idle, 100); }
};

// A buff that answers from its row and lasts until it is ended.
class RowBuffLogic : public QelBrainLogic, public QelSkillBuffLogic {
public:
    // Only the state machine and the task choice are supplied here; the buff answers come
    // unchanged from QelSkillBuffLogic. Since the task is Idle again at each pick, nothing in this
    // class ends the buff.
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override { PlainStates(machine, {eQelAIState::Idle}); }
    void PickupATask(QelBrainData&, QelTaskStruct& task) override { QelAITaskFactory::FillTask(task, eQelAIState::Idle, 100); }
};

// A skill that may always be cast, needs no target and empties the caster's mana.
class AlwaysCastLogic : public RowBuffLogic, public QelSkillCastLogic {
public:
    // Clearing the info matters because the caller's struct could still hold the target of an
    // earlier question.
    bool ShouldCastSkill(QelBrainData_Unit&, SkillTargetInfo& info) override {
        info.Clear();
        return true;
    }
};

// A channelled skill aimed at a point two tiles ahead of its caster.
class PointCastLogic : public RowBuffLogic, public QelSkillCastLogic {
public:
    // The offset is fixed along the second axis and ignores where the caster faces: from (3.5,
    // 2.5) the aim is (3.5, 4.5).
    bool ShouldCastSkill(QelBrainData_Unit& caster, SkillTargetInfo& info) override {
        info.Clear();
        info.SetTargetPosition(caster.m_DynamicStruct.m_Position + QelVector2(0.0f, 2.0f));
        return true;
    }
};

// Maps each table name to its packed bytes; SetUp hands the pairs to the host, which serves them
// to the config library.
std::map<std::string, std::vector<uint8_t>> Tables() {
    std::map<std::string, std::vector<uint8_t>> files;
    // Starts from a complete default row and lets the extra pairs change it, so a unit lists only
    // what makes it special.
    auto unit = [](int id, const char* type, const char* name, std::vector<std::pair<std::string, std::string>> extra) {
        Row row = {{"Id", std::to_string(id)}, {"Spec", "9"}, {"UnitType", type}, {"Name", name}, {"Level", "1"},
                   {"HP", "1000"}, {"AtkPhysicPower", "100#100"}, {"AtkInterval", "1"}, {"AfterRun", "0.2"},
                   {"Config", "melee"}, {"MPSpdAtk", "0.5"}, {"MPAtkMax", "10"}, {"MPSpdDmg", "0.3"}, {"MPDmgMax", "15"},
                   {"PlayerHpDamage", "1"}};
        // Assignment by key replaces a default instead of adding a second value: the Archer's
        // "50#50" overwrites "100#100", while its HP stays 1000.
        for (auto& [k, v] : extra) row[k] = v;
        return row;
    };
    files["tUnit"] = PackRows(records_test::kUnitColumns, {
        unit(kMelee, "0", "Melee", {}),
        unit(kArcher, "1", "Archer", {{"AtkRange", "3"}, {"BulletSpeed", "10"}, {"BulletConfig", "arrow"},
                                      {"AtkPhysicPower", "50#50"}, {"Config", "ranged"}}),
        unit(kArmoured, "0", "Armoured", {{"PhysicResist", "0.9"}, {"MagicResist", "0.5"}}),
        unit(kTarget, "0", "Target", {{"PhysicResist", "0.2"}, {"MPSpdDmg", "0.5"}}),
        unit(kCaster, "1", "Caster", {{"AtkRange", "3"}, {"BulletSpeed", "10"}, {"BulletConfig", "arrow"},
                                      {"SkillId", "1002"}, {"MPSpdAtk", "1"}, {"MPAtkMax", "50"}, {"Config", "ranged"}}),
        unit(kRogue, "2", "Rogue", {}),
        unit(kRegen, "0", "Regen", {{"HP", "100"}}),
        unit(kChanneler, "1", "Channeler", {{"AtkRange", "3"}, {"SkillId", "1035"}, {"Config", "ranged"}}),
        unit(kBouncer, "1", "Bouncer", {{"AtkRange", "3"}, {"BulletSpeed", "10"}, {"BulletConfig", "arrow"},
                                        {"SkillId", "1015"}, {"Config", "ranged"}}),
    });
    // Each item changes a single effect, apart from the spikes with their block and return damage,
    // so a changed result can be traced to one field.
    files["tItems"] = PackRows(records_test::kItemColumns, {
        {{"Id", std::to_string(kItemPower)}, {"AtkPhyPower", "10"}},
        {{"Id", std::to_string(kItemArmour)}, {"PhyResist", "0.15"}},
        {{"Id", std::to_string(kItemPierce)}, {"ReducePhyResist", "0.2"}},
        {{"Id", std::to_string(kItemSpikes)}, {"BlockDmg", "30"}, {"ReturnDmg", "0.5"}},
        {{"Id", std::to_string(kItemLeech)}, {"LifeSteal", "0.2"}},
        {{"Id", std::to_string(kItemHaste)}, {"AtkSpeed", "0.2"}},
        {{"Id", std::to_string(kItemRegen)}, {"HpRecPerSec", "2"}},
    });
    // Rows 1002, 1015 and 1035 are the ones that unit rows name in SkillId. Row 1015 has equal
    // damage ends, 30 and 30, which keeps its damage roll from varying.
    files["tSkill"] = PackRows(records_test::kSkillColumns, {
        {{"SkillId", "1002"}, {"Lv", "1"}, {"CD", "3"}},
        {{"SkillId", "1013"}, {"Lv", "1"}, {"BuffDamage", "0.5"}},
        {{"SkillId", "1035"}, {"Lv", "1"}, {"Param1", "ChannelDuration=2"}},
        {{"SkillId", "1015"}, {"Lv", "1"}, {"Damage", "30#30"}, {"DamageType", "2"}, {"Radius", "2"},
         {"Param1", "BounceCount=3"}},
        {{"SkillId", "1020"}, {"Lv", "1"}, {"BuffDamageTaken", "1"}},
        {{"SkillId", "2001"}, {"Lv", "1"}, {"BuffStun", "1"}},
        {{"SkillId", "2003"}, {"Lv", "1"}, {"BuffEvasion", "1"}},
        {{"SkillId", "2011"}, {"Lv", "1"}, {"BuffPhysicResist", "0.1"}},
        {{"SkillId", "3003"}, {"Lv", "1"}, {"BuffCleave", "0.5"}},
    });
    files["tSynergy"] = PackRows(records_test::kSynergyColumns, {
        {{"SynergyId", "9"}, {"Tier1Num", "9"}, {"Tier1Val", "1"}},
    });
    files["tPlayerLv"] = PackRows(records_test::kPlayerLvColumns, {
        {{"PlayerLv", "1"}, {"Exp", "0"}, {"Chesses", "9"}, {"Quality1Drop", "100"}},
    });
    return files;
}

}  // namespace

// The order matters: tables and the byte handler must be in place before anything reads config,
// and the logics must be registered before brains that use them are created.
void UnitRulesTest::SetUp() {
    m_Host = std::make_unique<QelTestHost>();
    for (auto& [name, bytes] : Tables()) m_Host->SetTableBytes(name, bytes);
    // Atk: one hit at 0.3 s, over at 0.5 s; AtkEnd, Stun and flight loop; Die lasts 0.1 s.
    m_Host->SetStepText("melee",
                        "10;c:2:12,t:1:0.3;c:2:0,t:1:0.2|||11;c:2:1,t:1:0.5|||16;c:2:1,t:1:0.5|||"
                        "14;c:2:12,t:1:0.3;c:2:0,t:1:5|||5;c:2:0,t:1:0.1");
    // The same text as for "melee", so both kinds of unit hit at 0.3 s and finish at 0.3 + 0.2 =
    // 0.5 s.
    m_Host->SetStepText("ranged",
                        "10;c:2:12,t:1:0.3;c:2:0,t:1:0.2|||11;c:2:1,t:1:0.5|||16;c:2:1,t:1:0.5|||"
                        "14;c:2:12,t:1:0.3;c:2:0,t:1:5|||5;c:2:0,t:1:0.1");
    m_Host->SetStepText("arrow", "8;c:2:1,t:1:0.5");
    m_Host->SetStepText("skillBrain", "2;c:2:0,t:1:0");
    // The config library is a process-wide singleton, so anything loaded earlier is dropped before
    // the key and handler of this test go in.
    ConfigLibInterface::Reset();
    ConfigLibInterface::Instance().SetTableKey(records_test::TestKey());
    ConfigLibInterface::Instance().SetBytesHandler(m_Host->TableBytesCallback());

    QelRegisterRulesLogic();
    QelBrainLogic_Unit::Register();
    // The factory receives plain pointers to these logics. They are static because locals would be
    // gone once SetUp returns, while the brains still run on them.
    static HeldLevelLogic level;
    static QuietPlayerLogic players;
    static RowBuffLogic buffs;
    static AlwaysCastLogic cast;
    QelAIBrainFactory::SetLevelLogic(&level);
    QelAIBrainFactory::SetPlayerLogic(&players);
    // One object serves all six ids, so RowBuffLogic must not keep data about a particular buff in
    // its members.
    for (eSkillId id : {eSkillId::Bloodlust, eSkillId::Hex, eSkillId::ShamanHex, eSkillId::ElfEvasion,
                        eSkillId::GuardianFortifiedArmor, eSkillId::ItemCleave}) {
        QelAIBrainFactory::RegisterSkillLogic(id, &buffs);
    }
    QelAIBrainFactory::RegisterSkillLogic(eSkillId::PlasmaField, &cast);
    static PointCastLogic point;
    QelAIBrainFactory::RegisterSkillLogic(eSkillId::PowerShot, &point);
    // An earlier test may have left the static at Idle through HoldBattle(false); each test starts
    // in battle.
    HeldLevelState() = eQelAIState::Run;
    // The stand-ins above take the place of the skills; the held players have no bot.
    QelLogicRegistration::Mark(eQelLogicPart::Skills);
    QelLogicRegistration::Mark(eQelLogicPart::BotStates);

    m_Context = QelAILibInterface::CreateContext();
    m_Context->m_RollbackEnabled = false;
    // The host is attached before the first brain exists, so events raised from here on can be
    // recorded for Events().
    m_Host->Attach(m_Context->m_QelDelegateCenter);
    QelSpawnStruct levelSpawn;
    levelSpawn.m_BrainId = 255;
    levelSpawn.m_TypeAI = eQelAIType::Level;
    m_Level = dynamic_cast<QelBrainData_Level*>(QelAIBrainFactory::CreateBrainData(*m_Context, levelSpawn, true, true, false));
    QelSpawnStruct playerSpawn;
    playerSpawn.m_BrainId = m_Context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Player);
    playerSpawn.m_TypeAI = eQelAIType::Player;
    m_Player = dynamic_cast<QelBrainData_Player*>(QelAIBrainFactory::CreateBrainData(*m_Context, playerSpawn, true, true, false));
    m_Player->m_DynamicStruct.m_Life = QelFloat(100.0f);
    // The fixed seed makes draws repeat from run to run. Random() exposes this same generator, so
    // a test that draws from it shifts the later draws of the rules.
    m_Player->m_DynamicStruct.m_QelAIRandom.seed(12345u);
}

// Teardown runs against the order of SetUp: the context goes while config and host still exist,
// then the handler that came from the host is removed, and the host goes last.
void UnitRulesTest::TearDown() {
    m_Context.reset();
    ConfigLibInterface::Instance().SetBytesHandler(nullptr);
    ConfigLibInterface::Reset();
    m_Host.reset();
}

void UnitRulesTest::HoldBattle(bool inBattle) {
    HeldLevelState() = inBattle ? eQelAIState::Run : eQelAIState::Idle;
    // Ending the current task makes the level pick a new one, and that pick reads the state just
    // stored.
    QelBrainLogicExtension::SetEndTaskFlag(*m_Level);
}

QelBrainData_Unit* UnitRulesTest::Spawn(int unitId, int x, int z, eSide side) {
    // Both sides belong to the one player, with only the side argument telling them apart, so they
    // also share its random generator. The card is always star 1.
    return QelBrainLogic_Player::CreateUnitFor(*m_Player, CardInfo(static_cast<int16_t>(unitId), 1), static_cast<int16_t>(x),
                                               static_cast<int16_t>(z), side, false, -1, false, -1);
}

void UnitRulesTest::Tick(int frames) {
    // One update per frame; a count of zero leaves the board as it is.
    for (int i = 0; i < frames; ++i) QelAILibInterface::UpdateAI(*m_Context);
}

QelBrainData_Skill* UnitRulesTest::Buff(int skillId, QelBrainData_Unit& caster, QelBrainData_Unit& target) {
    return QelAIBrainFactory::CreateBuffFromCaster(caster, static_cast<eSkillId>(skillId), &target, false);
}

void UnitRulesTest::EndBrain(QelBrainData& brain) {
    // This pushes a Die task and does not delete the brain directly, so the brain still has to be
    // ticked through its Die state.
    QelBrainLogicExtension::EndTaskAndPushNew(brain, eQelAIState::Die, QelAITaskPriority::Die);
}

// A failed ASSERT returns only from this helper: the test is marked as failed, but its body
// carries on after the call.
void UnitRulesTest::Equip(QelBrainData_Unit& unit, int itemId) { ASSERT_EQ(unit.EquipItemDirectly(itemId), 1); }

int UnitRulesTest::Count(eQelAIType kind) const {
    int count = 0;
    m_Context->CurrentFrame().IterateAllBrain_AIType(kind, [&](QelBrainData&) {
        ++count;
        // Continue keeps the walk going to the last brain; stopping early would give a short
        // count.
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    return count;
}

}  // namespace unit_test
