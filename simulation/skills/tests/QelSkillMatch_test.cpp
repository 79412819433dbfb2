// Whole headless matches with the real unit and skill logics: seven bots and one seat whose
// inputs come on time or late. The per-round hashes must not depend on the run or on a rollback,
// and the auras, buffs and debuffs of the skill catalogue must have been at work.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/ConfigLibInterface.h"
#include "simulation/rules/QelBrainLogic_Bot.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/rules/QelRulesRegistration.h"
#include "simulation/skills/QelSkillRegistration.h"
#include "simulation/skills/QelSkills_AuraBuff.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/QelInput.h"
#include "tests/host/QelTestData.h"

namespace skill_test {
namespace {

struct Outcome {
    std::vector<int64_t> hashes;     // the a value of every Hash event, in order
    std::set<int32_t> skillsSeen;    // skill ids of the skill brains that existed at some tick
};

class SkillMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Host = std::make_unique<QelTestHost>();
        std::string error;
        ASSERT_TRUE(QelInstallTestData(*m_Host, error)) << error;
        QelRegisterRulesLogic();
        QelRegisterBotStates();
        QelBrainLogic_Unit::Register();
        QelRegisterSkillLogic();
    }
    void TearDown() override {
        ConfigLibInterface::Reset();
        m_Host.reset();
    }

    enum class Delivery { None, OnTime, Late };

    Outcome Run(Delivery delivery, int frames) {
        Outcome outcome;
        m_Host->ClearRecords();
        std::unique_ptr<QelContext> context = QelAILibInterface::CreateContext();
        m_Host->Attach(context->m_QelDelegateCenter);
        const std::vector<std::string> uids = {"a", "-b", "-c", "-d", "-e", "-f", "-g", "-h"};
        QelAILibInterface::Input(*context, std::make_shared<QelInput_StartGame>(*context, uids, eGameMode::Pvp));
        auto tick = [&](int n) {
            for (int i = 0; i < n; ++i) {
                QelAILibInterface::UpdateAI(*context);
                context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Skill, [&](QelBrainData& brain) {
                    outcome.skillsSeen.insert(brain.m_ConstData->m_SpawnStruct.m_IdInMyClass);
                    return QelFrameData::eBrainHandlerReturnValue::Continue;
                });
            }
        };
        tick(44);
        // The seat buys its first shop card and puts it on the board.
        auto pick = std::make_shared<QelInput_PickUpCard>(*context, 1, 0);
        if (delivery == Delivery::OnTime) QelAILibInterface::Input(*context, pick);
        tick(10);
        auto spawn = std::make_shared<QelInput_SpawnUnit>(*context, 1, 0, 0, 2, 1, true);
        if (delivery == Delivery::OnTime) QelAILibInterface::Input(*context, spawn);
        tick(40);
        if (delivery == Delivery::Late) {
            QelAILibInterface::Input(*context, pick);
            QelAILibInterface::Input(*context, spawn);
        }
        tick(frames);
        for (const QelRecordedEvent& e : m_Host->Events(QelDelegateCenter::Event::Hash)) outcome.hashes.push_back(e.a);
        return outcome;
    }

    std::unique_ptr<QelTestHost> m_Host;
};

TEST_F(SkillMatchTest, HashesDoNotDependOnTheRunOrOnRollback) {
    const int frames = 20 * 60 * 8;
    const Outcome first = Run(Delivery::OnTime, frames);
    const Outcome second = Run(Delivery::OnTime, frames);
    const Outcome late = Run(Delivery::Late, frames);
    ASSERT_GE(first.hashes.size(), 5u);
    EXPECT_EQ(second.hashes, first.hashes);
    EXPECT_EQ(late.hashes, first.hashes);
    EXPECT_EQ(second.skillsSeen, first.skillsSeen);
    EXPECT_EQ(late.skillsSeen, first.skillsSeen);
    // The seat's unit is part of what the hashes cover, so the late delivery was really replayed.
    EXPECT_NE(Run(Delivery::None, frames).hashes, first.hashes);
    // Skills of this library were at work in the match.
    int ours = 0;
    for (int32_t id : {1013, 1016, 1020, 1021, 1025, 1030, 1039}) ours += static_cast<int>(first.skillsSeen.count(id));
    EXPECT_GE(ours, 2) << "too few of the aura and buff skills came into play";
    std::string seen;
    for (int32_t id : first.skillsSeen) seen += std::to_string(id) + " ";
    RecordProperty("skills", seen);
}

}  // namespace
}  // namespace skill_test
