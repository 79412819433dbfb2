// A context made before the simulation logic is installed fails with an error that names what is
// missing, instead of running a match in which nothing happens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelLogicRegistration.h"

namespace {

// This test binary installs no logic of its own, so the process starts with none.
TEST(QelLogicRegistration, ContextNeedsEveryLogicPart) {
    std::vector<std::string> errors;
    QelDebug::LogErrorHandler([&errors](const std::string& text) { errors.push_back(text); });
    auto expectRefused = [&errors](const std::string& missing) {
        errors.clear();
        try {
            (void)QelAILibInterface::CreateContext();
            ADD_FAILURE() << "a context was made without " << missing;
        } catch (const QelAssertException& e) {
            EXPECT_NE(std::string(e.what()).find("(missing: " + missing + ")"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("QelRegisterSimulation"), std::string::npos) << e.what();
        }
        ASSERT_EQ(errors.size(), 1u);  // the host's error log hears of it as well
    };
    expectRefused("rules, skills, bot states");
    QelLogicRegistration::Mark(eQelLogicPart::Skills);
    expectRefused("rules, bot states");
    QelLogicRegistration::Mark(eQelLogicPart::Rules);
    QelLogicRegistration::Mark(eQelLogicPart::Rules);
    expectRefused("bot states");
    QelLogicRegistration::Mark(eQelLogicPart::BotStates);
    EXPECT_TRUE(QelLogicRegistration::IsComplete());
    EXPECT_NE(QelAILibInterface::CreateContext(), nullptr);
    QelDebug::LogErrorHandler(nullptr);
}

}  // namespace
