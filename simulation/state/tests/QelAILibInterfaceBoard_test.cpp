// The facade's board questions against the player's level row.
#include <gtest/gtest.h>

#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/tests/QelRecordsFixture.h"

namespace {

// Adds nothing to the shared records fixture; it only gives these tests their own suite name.
class FacadeBoardTest : public records_test::RecordsTest {};

TEST_F(FacadeBoardTest, BoardAllowanceComesFromTheLevelRow) {
    QelBrainData_Player& player = *SpawnPlayer();
    player.m_DynamicStruct.m_Exp = 0;  // level 1: one unit on the board
    auto& board = player.m_DynamicStruct.m_BoardUnitInfoList;
    board.emplace();
    // The ids land in slots (0, 0) and (0, 1). With room for one unit, 501 fits and 502 is the one
    // too many.
    for (int32_t id : {501, 502}) {
        QelBrainInfo info;
        info.m_BrainId = id;
        board->emplace_back(info, CardInfo{}, int16_t{0}, static_cast<int16_t>(id - 501));
    }
    EXPECT_TRUE(QelAILibInterface::IsBoardOverSized(player));
    EXPECT_TRUE(QelAILibInterface::IsUnitInsideBoardRange(501, player));
    EXPECT_FALSE(QelAILibInterface::IsUnitInsideBoardRange(502, player));
    EXPECT_TRUE(QelAILibInterface::IsUnitInsideBoardRange(999, player));  // not on the list
    // Only the experience changes, not the list, so the answers below must follow the player's
    // current level: two units against an allowance of three.
    player.m_DynamicStruct.m_Exp = 2;  // level 2: three
    EXPECT_FALSE(QelAILibInterface::IsBoardOverSized(player));
    EXPECT_TRUE(QelAILibInterface::IsUnitInsideBoardRange(502, player));
    // Unit 502 stands here, as 502 - 501 = 1 gave its second coordinate.
    EXPECT_TRUE(QelAILibInterface::IsSlotOccupied(player, 0, 1));
}

}  // namespace
