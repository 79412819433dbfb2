// Desync-hash folds (the fixed build constants, cancelling and ordering properties, the record
// folds) and the rule constants with the own-half board test.
#include "simulation/kernel/QelCombineHash.h"

#include <gtest/gtest.h>

#include "simulation/kernel/QelAIState.h"
#include "simulation/kernel/QelBrainLogicTask.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelVector2.h"

using H = QelCombineHash;

TEST(QelCombineHash, BuildConstantsNeverChange) {
    // Peers and replays rely on these values: this vector must keep passing unchanged.
    EXPECT_EQ(H::INT_ADDEND, 0x9E3779B9u);
    EXPECT_EQ(H::LOW_ADDEND, 0x85EBCA6Bu);
    EXPECT_EQ(H::HIGH_ADDEND, 0xC2B2AE35u);
    EXPECT_EQ(H::TRUE_CODE, 0x5Au);
    EXPECT_EQ(H::FALSE_CODE, 0x33u);
    int32_t h = 0;
    // Each fold starts from the previous result, so the single value at the end changes if any one
    // of the folds changes.
    h = H::CombineHashInt(h, 1);
    h = H::CombineHashByte(h, 2);
    h = H::CombineHashUShort(h, 3);
    h = H::CombineHashShort(h, -4);
    h = H::CombineHashBool(h, true);
    h = H::CombineHashBool(h, false);
    h = H::CombineHashLong(h, 0x123456789ABCDEF0LL);
    EXPECT_EQ(h, -189288959);
    // Starting from zero, the result is just the value plus INT_ADDEND: 7 + 0x9E3779B9 =
    // 0x9E3779C0, which reads as -1640531520 in a signed int.
    EXPECT_EQ(H::CombineHashInt(0, 7), -1640531520);
    // Each half gets its own addend, modulo 2^32. The low half gives 0x9ABCDEF0 + 0x85EBCA6B =
    // 0x20A8A95B, the high half 0x12345678 + 0xC2B2AE35 = 0xD4E704AD. Their exclusive or is
    // 0xF44FADF6, or -196104714 as a signed int.
    EXPECT_EQ(H::CombineHashLong(0, 0x123456789ABCDEF0LL), -196104714);
}

TEST(QelCombineHash, FoldsCancelAndCommute) {
    const int32_t h = 0x1234567;
    // Folding the same value twice restores the old hash, so a value folded an even number of
    // times leaves no trace.
    EXPECT_EQ(H::CombineHashInt(H::CombineHashInt(h, -99), -99), h);
    EXPECT_EQ(H::CombineHashLong(H::CombineHashLong(h, -5), -5), h);
    EXPECT_EQ(H::CombineHashBool(H::CombineHashBool(h, true), true), h);
    // Folds of different widths can change places without changing the result, so the hash does
    // not record their order.
    EXPECT_EQ(H::CombineHashByte(H::CombineHashInt(h, 5), 9), H::CombineHashInt(H::CombineHashByte(h, 9), 5));
    // Equal numbers fold equally as byte and unsigned short, differently as int and byte.
    EXPECT_EQ(H::CombineHashByte(h, 200), H::CombineHashUShort(h, 200));
    // As a byte, 200 counts as 200 * 65537 = 13107400 (0x00C800C8); as an int it counts as plain
    // 200.
    EXPECT_NE(H::CombineHashByte(h, 200), H::CombineHashInt(h, 200));
    // A short is s * 65537 when s >= 0 and the sign-widened s otherwise.
    EXPECT_EQ(H::CombineHashShort(h, 300), H::CombineHashUShort(h, 300));
    // Widened with its sign, -300 is 0xFFFFFED4, the same bits as the int -300.
    EXPECT_EQ(H::CombineHashShort(h, -300), H::CombineHashInt(h, -300));
    EXPECT_EQ(H::CombineHashShort(h, INT16_MIN), H::CombineHashInt(h, INT16_MIN));
    EXPECT_NE(H::CombineHashBool(h, true), H::CombineHashBool(h, false));
    // The two halves of a long carry different addends, so swapping them changes the fold.
    EXPECT_NE(H::CombineHashLong(h, 0x0000123400005678LL), H::CombineHashLong(h, 0x0000567800001234LL));
    const QelVector2 p(QelFloat::FromScaledValue(12345), QelFloat::FromScaledValue(-678));
    // A vector folds as the raw 64-bit values of x and z, so 1.2345 enters as 12345.
    EXPECT_EQ(H::CombineHashVector(h, p), H::CombineHashLong(H::CombineHashLong(h, 12345), -678));
}

TEST(QelCombineHash, RecordFolds) {
    QelTaskStruct task;
    task.m_TaskName = eQelAIState::Atk;
    task.m_Priority = 120;
    // Atk has the value 10, which enters with int width here, while the priority enters as a byte.
    EXPECT_EQ(H::Hash(7, task), H::CombineHashByte(H::CombineHashInt(7, 10), 120));

    QelInfoStruct info;
    info.m_StateName = eQelAIState::Atk;
    info.m_PreviousState = eQelAIState::Idle;
    info.m_Priority = 120;
    info.m_EndTaskFlag = true;
    EXPECT_EQ(H::Hash(7, info),
              H::CombineHashBool(H::CombineHashByte(H::CombineHashByte(H::CombineHashByte(7, 10), 2), 120), true));
    // The state byte folds as an int in a task and as a byte in the info record.
    EXPECT_NE(H::CombineHashInt(0, 10), H::CombineHashByte(0, 10));

    QelStateStruct state;
    state.m_AIStepIndex = 3;
    // The two frame counts differ on purpose: both fold as ints, and equal values would cancel and
    // hide a count that was left out.
    state.m_AIStepTimerFrameCount = 40;
    state.m_StateTimeFrameCount = 41;
    state.m_AIStepTimeScale = QelFloat::FromScaledValue(15000);
    EXPECT_EQ(H::Hash(0, state),
              H::CombineHashLong(H::CombineHashByte(H::CombineHashInt(H::CombineHashInt(0, 40), 41), 3), 15000));

    // A local type with nothing but HashDynamic is enough for Hash, which passes it the starting
    // value.
    struct Brain {
        int32_t HashDynamic(int32_t h) const { return H::CombineHashInt(h, 55); }
    };
    // Without a starting value the fold begins at 0.
    EXPECT_EQ(H::Hash(Brain()), H::CombineHashInt(0, 55));
    EXPECT_EQ(H::Hash(9, Brain()), H::CombineHashInt(9, 55));
}

TEST(QelConstants, FixedPointConstantsHaveTheirRawValues) {
    // Raw values are the numbers times 10000: an interval of 0.05 is 500, and 0.7075 is 7075.
    // Comparing raw integers catches a constant that is off by a single unit.
    struct Case { const char* name; QelFloat value; int64_t raw; };
    const Case cases[] = {
        {"TICK_TIME_INTERVAL_QELFLOAT", QelConstants::TICK_TIME_INTERVAL_QELFLOAT, 500},
        {"UNIT_IDLE_DECISION_WAIT", QelConstants::UNIT_IDLE_DECISION_WAIT, 2000},
        {"UNIT_IDLE_DECISION_TIME_MIN", QelConstants::UNIT_IDLE_DECISION_TIME_MIN, 4000},
        {"UNIT_IDLE_DECISION_TIME_MAX", QelConstants::UNIT_IDLE_DECISION_TIME_MAX, 6500},
        {"DECISION_DELAY_WARRIOR", QelConstants::DECISION_DELAY_WARRIOR, 0},
        {"DECISION_DELAY_HUNTER", QelConstants::DECISION_DELAY_HUNTER, 3000},
        {"DECISION_DELAY_ASSASSIN", QelConstants::DECISION_DELAY_ASSASSIN, 6000},
        {"UNIT_MP", QelConstants::UNIT_MP, 1000000},
        {"DASH_RADIUS", QelConstants::DASH_RADIUS, 7075},
        {"MAX_DAMAGE_BLOCK", QelConstants::MAX_DAMAGE_BLOCK, 8000},
        {"LETHAL_THRESHOLD", QelConstants::LETHAL_THRESHOLD, 2500},
        {"Gacha_Min_Hp", QelConstants::Gacha_Min_Hp, 7500},
        {"Gacha_Max_Hp", QelConstants::Gacha_Max_Hp, 12500},
        {"Gacha_Min_DamageTaken", QelConstants::Gacha_Min_DamageTaken, 7500},
        {"Gacha_Max_DamageTaken", QelConstants::Gacha_Max_DamageTaken, 12500},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.i(), c.raw) << c.name;
    EXPECT_NE(QelConstants::TIME_CHOOSEITEM, QelConstants::Time_CHOOSE_ITEM);  // two different constants
}

TEST(QelConstants, IsValidBoardPosCoversTheOwnHalf) {
    struct Case { int x, z; bool valid; };
    // Valid squares have x in 0..5 and z in 0..3, both ends included. The cases take the four
    // corners, one step beyond each edge, and a z far outside with a valid x.
    const Case cases[] = {
        {0, 0, true}, {5, 3, true}, {0, 3, true}, {5, 0, true},
        {6, 0, false}, {0, 4, false}, {-1, 0, false}, {0, -1, false}, {5, 7, false},
    };
    for (const Case& c : cases) EXPECT_EQ(QelConstants::IsValidBoardPos(c.x, c.z), c.valid) << c.x << "," << c.z;
}
