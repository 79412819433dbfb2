// The skill tests' battle: authored data, real logics, a level that stays in its battle state.
#include "simulation/skills/tests/QelSkillBattle.h"

#include <string>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/QelRulesRegistration.h"
#include "simulation/skills/QelSkillRegistration.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/QelLogicRegistration.h"
#include "tests/host/QelTestData.h"

namespace skill_test {
namespace {

// A level that enters its battle state (Run) and stays there doing nothing, so units fight.
class BattleLevelLogic : public QelBrainLogic {
public:
    // Init is a shared singleton, while Run belongs to this logic object and is handed over by
    // address, so the object must outlive any machine built here.
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
        TryAddState(machine, eQelAIState::Run, &m_Run);
    }
    // Run is the one task ever offered, so after Init this logic has no other state to ask for.
    void PickupATask(QelBrainData&, QelTaskStruct& task) override {
        QelAITaskFactory::FillTask(task, eQelAIState::Run, QelAITaskPriority::Idle);
    }

private:
    QelAIPureLogicState m_Run;
};

}  // namespace

void SkillBattleTest::SetUp() {
    m_Host = std::make_unique<QelTestHost>();
    std::string error;
    // A failure here ends SetUp with m_Context and m_Player still null; gtest then skips the test
    // body but still runs TearDown, whose resets accept null pointers.
    ASSERT_TRUE(QelInstallTestData(*m_Host, error)) << error;
    QelRegisterRulesLogic();
    QelBrainLogic_Unit::Register();
    QelRegisterSkillLogic();
    QelLogicRegistration::Mark(eQelLogicPart::BotStates);  // the fixture's players stand still
    // The factory receives a bare address, so the logic is static and outlives each fixture that
    // uses it.
    static BattleLevelLogic level;
    QelAIBrainFactory::SetLevelLogic(&level);

    m_Context = QelAILibInterface::CreateContext();
    // Attached before the level and player are created, so the host can already receive what their
    // creation reports.
    m_Host->Attach(m_Context->m_QelDelegateCenter);
    QelSpawnStruct levelSpawn;
    levelSpawn.m_BrainId = QelConstants::LEVEL_CONTROLLER_BRAIN_ID;
    levelSpawn.m_TypeAI = eQelAIType::Level;
    QelAIBrainFactory::CreateBrainData(*m_Context, levelSpawn, true, true, false);
    QelSpawnStruct playerSpawn;
    playerSpawn.m_Name = "p1";
    playerSpawn.m_BrainId = m_Context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Player);
    playerSpawn.m_TypeAI = eQelAIType::Player;
    playerSpawn.m_StepConfigFileName = "playerBrain";
    // The cast gives null for a failed creation as well as for a brain of another type, and the
    // assertion below catches both.
    m_Player = dynamic_cast<QelBrainData_Player*>(
        QelAIBrainFactory::CreateBrainData(*m_Context, playerSpawn, true, true, false));
    ASSERT_NE(m_Player, nullptr);
    // A fixed seed makes the battle's draws repeat from run to run; tests that need another
    // sequence reseed this same generator.
    m_Player->m_DynamicStruct.m_QelAIRandom.seed(12345u);
}

// The context goes first, while the tables and the host it was attached to still exist.
void SkillBattleTest::TearDown() {
    m_Context.reset();
    ConfigLibInterface::Reset();
    m_Host.reset();
}

QelBrainData_Unit& SkillBattleTest::Place(int unitId, int star, int x, int z, eSide side) {
    CardInfo card;
    card.m_Id = static_cast<int16_t>(unitId);
    card.m_Lv = static_cast<int16_t>(star);
    QelBrainData_Unit* unit = QelBrainLogic_Player::CreateUnitFor(*m_Player, card, static_cast<int16_t>(x),
                                                                  static_cast<int16_t>(z), side, false, -1, false, -1);
    EXPECT_NE(unit, nullptr);
    return *unit;
}

void SkillBattleTest::Tick(int frames) {
    // One UpdateAI call is one frame of 0.05 s, so Tick(45) passes 2.25 s, enough to outlast a 2 s
    // cooldown.
    for (int i = 0; i < frames; ++i) QelAILibInterface::UpdateAI(*m_Context);
}

// Looks in the current frame on each call and gives null when no unit has the id, so tests can
// keep ids across ticks instead of pointers.
QelBrainData_Unit* SkillBattleTest::Unit(int64_t brainId) const {
    return dynamic_cast<QelBrainData_Unit*>(m_Context->CurrentFrame().GetBrainByBrainId(brainId, eQelAIType::Unit));
}

QelBrainData_Skill* SkillBattleTest::Skill(int64_t brainId) const {
    return dynamic_cast<QelBrainData_Skill*>(m_Context->CurrentFrame().GetBrainByBrainId(brainId, eQelAIType::Skill));
}

// Ticks before it looks, so maxFrames of 1 still runs one update. A buff of 6 s returns 121:
// update 120 is exactly 6.00 s and not yet past the duration, update 121 is 6.05 s.
int SkillBattleTest::TickUntilSkillEnds(int64_t skillBrainId, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        Tick();
        QelBrainData_Skill* skill = Skill(skillBrainId);
        if (skill == nullptr) return -1;
        // The waiting task is read, not the current state: the skill is still idle when it asks to
        // die, so the frame count is still that of the idle state.
        if (skill->m_StaticStruct.m_WaitingTaskStruct.m_TaskName == eQelAIState::Die) {
            return skill->m_StaticStruct.m_StateStruct.m_StateTimeFrameCount;
        }
    }
    return -1;
}

QelBrainData_Skill& SkillBattleTest::CastByHand(QelBrainData_Unit& caster, eSkillId id, QelBrainData_Unit* target,
                                                const QelVector2* point) {
    const QelSpawnStruct& spawn = caster.m_ConstData->m_SpawnStruct;
    // Level and side come from the caster's own spawn data, so the star given to Place also picks
    // the skill's row.
    QelBrainData_Skill* skill = QelAIBrainFactory::CreateSkillBrain(caster.m_ConstData, *m_Player, id, spawn.m_Level,
                                                                    caster.m_DynamicStruct.m_Position, spawn.m_Side);
    EXPECT_NE(skill, nullptr);
    // Target and point must be set before the update below, because that update starts the idle
    // state, where a skill acts on its target. Null suits skills that choose their own, such as
    // BerserkersCall.
    skill->m_DynamicStruct.m_TargetBrain.Set(target);
    if (point != nullptr) skill->m_DynamicStruct.m_TargetPosition = *point;
    QelBrainLogic::Update(*skill);
    return *skill;
}

std::vector<QelBrainData_Skill*> SkillBattleTest::Skills(eSkillId id) const {
    std::vector<QelBrainData_Skill*> skills;
    // The callback returns Continue for matches and others alike, so the walk covers the whole
    // skill list and several copies of one skill are all returned.
    m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Skill, [&](QelBrainData& brain) {
        if (brain.m_ConstData->m_SpawnStruct.m_IdInMyClass == static_cast<int32_t>(id)) {
            skills.push_back(dynamic_cast<QelBrainData_Skill*>(&brain));
        }
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    return skills;
}

std::vector<int32_t> SkillBattleTest::BuffIds(const QelBrainData_Unit& unit) const {
    std::vector<int32_t> ids;
    const auto& list = unit.m_DynamicStruct.m_BuffList;
    if (!list) return ids;
    for (const QelBrainInfo& entry : *list) {
        // Entries whose brain can no longer be found are skipped, so the result may be shorter
        // than the raw list; a test of pruning has to look at the entries themselves.
        if (QelBrainData* buff = entry.Get(m_Context.get())) ids.push_back(buff->m_ConstData->m_SpawnStruct.m_IdInMyClass);
    }
    return ids;
}

const TableSkillStruct& SkillBattleTest::SkillRow(eSkillId id, int level) const {
    const TableSkillData* row = ConfigLibInterface::Instance().GetSkillData(id, level);
    EXPECT_NE(row, nullptr);
    return row->Ref();
}

void SkillBattleTest::Kill(int64_t unitBrainId) {
    QelBrainData_Unit* unit = Unit(unitBrainId);
    ASSERT_NE(unit, nullptr);
    const TableSkillData* row = ConfigLibInterface::Instance().GetSkillData(eSkillId::LagunaBlade, 1);
    // Passing a skill row makes this a skill hit, which is not evaded or missed, and true damage
    // ignores resistances, so one call is enough. The unit stands as its own attacker.
    QelBrainLogic_Unit::TakeDamage(*unit, unit->m_ConstData.get(), row, nullptr, eQelDamageElementType::True,
                                   QelFloat(100000.0f), 0);
    ASSERT_LE(unit->Hp(), QelFloat());
}

void SkillBattleTest::FullMana(QelBrainData_Unit& unit) { unit.SetMp(QelFloat(100.0f)); }

}  // namespace skill_test
