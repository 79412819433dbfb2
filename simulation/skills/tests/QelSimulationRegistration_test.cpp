// The host's one registration call: a host that makes it (and only it, besides its hooks) gets a
// running match; every skill id of the tables then resolves to its own logic, or to none where the
// skill has no skill brain.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/ConfigLibInterface.h"
#include "config/RawTable.h"
#include "simulation/skills/QelSimulationRegistration.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelInput.h"
#include "tests/host/QelTestData.h"
#include "tests/host/QelTestHost.h"

namespace {

class QelSimulationRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(QelInstallTestData(m_Host, error)) << error;
        ASSERT_TRUE(RawTable::m_TableKey.has_value());
        m_Key = *RawTable::m_TableKey;
        RawTable::m_TableKey.reset();  // the registration call must hand the key over itself
    }
    void TearDown() override { ConfigLibInterface::Reset(); }

    QelTestHost m_Host;
    TableKey m_Key{};
};

TEST_F(QelSimulationRegistration, OneCallGivesAHostARunningMatch) {
    QelRegisterSimulation(m_Key);
    QelRegisterSimulation(m_Key);  // a second call changes nothing
    auto context = QelAILibInterface::CreateContext();
    m_Host.Attach(context->m_QelDelegateCenter);
    QelAILibInterface::Input(*context, std::make_shared<QelInput_StartGame>(*context,
                                                                         std::vector<std::string>{"a", "-b"},
                                                                         eGameMode::Pvp));
    for (int i = 0; i < 200; ++i) QelAILibInterface::UpdateAI(*context);
    EXPECT_NE(QelBrainData_Level::GetLevelBrain(context.get()), nullptr);
    EXPECT_EQ(QelAILibInterface::GetBrainListSize(*context, eQelAIType::Player), 2);
    EXPECT_FALSE(m_Host.Events().empty());
    EXPECT_GT(m_Host.AgentsCreated(), 2);
    EXPECT_TRUE(m_Host.Lines(QelLogLevel::Error).empty());
}

TEST_F(QelSimulationRegistration, EverySkillIdOfTheTablesResolvesToItsLogic) {
    QelRegisterSimulation(m_Key);
    // Their effects live in their units' logics, or (the gauntlet winner) in the winner side's rules.
    const std::set<eSkillId> withoutSkillLogic = {eSkillId::MoonGlaive, eSkillId::ManaBreak, eSkillId::GachaWinner};
    int named = 0;
    for (const auto& [id, levels] : ConfigLibInterface::Instance().GetSkillIds()) {
        ++named;
        QelBrainLogic* logic = QelAIBrainFactory::GetSkillLogic(id);
        if (withoutSkillLogic.count(id) != 0) {
            EXPECT_EQ(logic, nullptr) << static_cast<int>(id);
        } else {
            EXPECT_NE(logic, nullptr) << static_cast<int>(id);
        }
    }
    EXPECT_GT(named, 70);
    EXPECT_EQ(QelAIBrainFactory::GetSkillLogic(eSkillId::None), nullptr);
    EXPECT_EQ(QelAIBrainFactory::GetSkillLogic(static_cast<eSkillId>(999)), nullptr);
    // Each card's unit logic, chosen by the skill of its row, is installed.
    TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
    for (int unitId : units.GetUnitIdList()) {
        for (const auto* row : units.GetUnitData(unitId)) {
            const int32_t key = QelAIBrainFactory::UnitLogicKey(static_cast<int32_t>(row->Ref().m_SkillId));
            EXPECT_NE(QelBrainLogicRegistry::FindUnitLogic(key), nullptr) << unitId << " key " << key;
        }
    }
}

}  // namespace
