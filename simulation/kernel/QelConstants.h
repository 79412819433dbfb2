// The named constants of the match rules (tick, board and bench, gold and experience, phase
// times, decision delays, gauntlet ranges) and the test for a tile on the player's own half.
#pragma once

#include <cstdint>

#include "simulation/kernel/QelFloat.h"

// Gathers compile-time values and one board test, with no state to set up and no call order. Plain
// floats stand beside QelFloat values that are converted to raw ten-thousandths, so arithmetic
// between the latter stays in integers. Some values are related only through their literals, so
// changing one leaves its partner as it was.
class QelConstants {
public:
    static constexpr float INPUT_DELAY = 0.16f;
    static constexpr int32_t FRAME_DATA_SIZE = 6;
    static constexpr float TICK_TIME_INTERVAL = 0.05f;
    // Raw 500. The literal is repeated from the float form above, so the two must be changed
    // together.
    static constexpr QelFloat TICK_TIME_INTERVAL_QELFLOAT = QelFloat(0.05f);
    static constexpr int16_t LEVEL_CONTROLLER_BRAIN_ID = 255;
    static constexpr int16_t CHESSBOARD_SIZE_X = 6;
    static constexpr int16_t CHESSBOARD_SIZE_Z = 8;
    static constexpr int16_t CARD_DEALT_EACH_TIME = 5;
    static constexpr int16_t TIME_PICKUP_CARD = 30;
    static constexpr int16_t TIME_CHOOSEITEM = 35;
    static constexpr int16_t TIME_READY_BATTLE = 3;
    static constexpr int16_t BENCH_COLUMN = 6;
    static constexpr int16_t BENCH_ROW = 1;
    static constexpr float BENCH_START_Z = -0.3f;
    static constexpr float BENCH_START_X = 0.0f;
    // Equals BENCH_COLUMN * BENCH_ROW (6 * 1) but is written out, so it does not follow a change
    // to either.
    static constexpr int16_t BENCH_UNIT_MAX = 6;
    static constexpr int16_t GOLD_INIT = 1;
    static constexpr int16_t GOLD_MAX = 99;
    static constexpr int16_t GOLD_INTEREST_MAX = 5;
    static constexpr int16_t GOLD_STREAK_BONUS_MAX = 4;
    static constexpr int16_t GOLD_BUY_EXP = 5;
    static constexpr int16_t GOLD_REFRESH_CARDS = 2;
    static constexpr int16_t EXP_GAINED_EACH_ROUND = 1;
    static constexpr int16_t EXP_GAINED_BY_GOLD = 4;
    static constexpr QelFloat UNIT_IDLE_DECISION_WAIT = QelFloat(0.2f);
    // With the maximum below, the range is raw 4000 to 6500, or 8 to 13 tick intervals of raw 500.
    static constexpr QelFloat UNIT_IDLE_DECISION_TIME_MIN = QelFloat(0.4f);
    static constexpr QelFloat UNIT_IDLE_DECISION_TIME_MAX = QelFloat(0.65f);
    static constexpr QelFloat DECISION_DELAY_WARRIOR = QelFloat(0.0f);
    // Raw 3000 is 6 tick intervals; the 0.6 below is 12.
    static constexpr QelFloat DECISION_DELAY_HUNTER = QelFloat(0.3f);
    static constexpr QelFloat DECISION_DELAY_ASSASSIN = QelFloat(0.6f);
    static constexpr int32_t PLAYER_MAX_HP_PVE = 450;
    static constexpr int32_t PLAYER_MAX_HP_PVP = 300;
    static constexpr int32_t PLAYER_MAX_EXP = 63;
    static constexpr QelFloat UNIT_MP = QelFloat(100.0f);
    static constexpr QelFloat DASH_RADIUS = QelFloat(0.7075f);
    static constexpr QelFloat MAX_DAMAGE_BLOCK = QelFloat(0.8f);
    static constexpr QelFloat LETHAL_THRESHOLD = QelFloat(0.25f);
    static constexpr int16_t DROP_ITEM_NUM = 3;
    // A separate value from TIME_CHOOSEITEM, which is 35; one cannot stand in for the other.
    static constexpr int16_t Time_CHOOSE_ITEM = 15;
    static constexpr int16_t UNIT_MAX_ITEMS = 2;
    static constexpr int32_t NEUTRAL_ID = 10000;
    static constexpr int32_t MOVE_MAX_STRAIGHT = 2;
    static constexpr int32_t MOVE_MAX_DIAGONAL = 1;
    static constexpr int32_t PATHFINDING_JUMP_MAX = 6;
    static constexpr float STANDBY_EXTRA_TIME = 1.0f;
    static constexpr const char* CHESSINFO_BG_NAME = "ChessinfoViewWindowBtn";
    static constexpr const char* POPUPINFO_BG_NAME = "InfoPopUpWindowBtn";
    // This pair and the DamageTaken pair below each span raw 7500 to 12500, a quarter either side
    // of 1.
    static constexpr QelFloat Gacha_Min_Hp = QelFloat(0.75f);
    static constexpr QelFloat Gacha_Max_Hp = QelFloat(1.25f);
    static constexpr QelFloat Gacha_Min_DamageTaken = QelFloat(0.75f);
    static constexpr QelFloat Gacha_Max_DamageTaken = QelFloat(1.25f);
    static constexpr int16_t DUMMY_UNIT_ID = 9999;
    // Cards that make up a unit, by star level (index 0 unused).
    static constexpr int32_t CardNumPerLv[4] = {0, 1, 3, 9};
    static constexpr int32_t DUAL_DAMAGE_BASENUMBER = 20;
    static constexpr int32_t MaxRound = 45;
    static constexpr float DelayTimeOnRoundEnd = 3.0f;

    // The tile lies on the player's own half of the board: 0 <= x < 6 and 0 <= z < 4.
    static constexpr bool IsValidBoardPos(int gridX, int gridZ) {
        if (gridX < 0 || gridZ < 0) return false;
        // The x limit follows CHESSBOARD_SIZE_X, while 4 is a literal half of the 8 rows and does
        // not follow CHESSBOARD_SIZE_Z. So (5, 3) passes, and (5, 4) and (6, 0) fail.
        return gridX < CHESSBOARD_SIZE_X && gridZ < 4;
    }
};
