// The AI states a brain can be in, and the step-timing record that the step driver keeps for the
// current state inside the brain record.
#pragma once

#include <cstdint>
#include <string>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelFloat.h"

enum class eQelAIState : uint8_t {
    None = 0,
    Init = 1,
    Idle = 2,
    Run = 3,
    Patrol = 4,
    Die = 5,
    Heal = 6,
    Standby = 7,
    AmmoFlying = 8,
    AmmoAction = 9,
    Atk = 10,
    AtkEnd = 11,
    Shoot = 12,
    ShootEnd = 13,
    Skill_1 = 14,
    Skill_2 = 15,
    Stun = 16,
    Dash = 17,
    QuickDie = 18,
    MoveToMelee = 19,
    Disappear = 20,
    RunEnd = 21,
    ChooseItem = 22,
    LevelGachaWaiting = 23,
    LevelGachaBattle = 24,
    Count = 25,
};

// The member name ("Atk"); the decimal number for a value outside the enumeration.
std::string QelAIStateName(eQelAIState state);

// Where the step driver stands in the current state's step list.
struct QelStateStruct {
    uint8_t m_AIStepIndex = 0;            // next step of the list
    int32_t m_AIStepTimerFrameCount = 0;  // ticks counted by the step driver
    QelFloat m_AIStepTimeScale;           // factor on every step time; 0 means 1.0
    int32_t m_StateTimeFrameCount = 0;    // ticks spent in the current state

    // Tick length times the counts, by the fixed-point-times-float rule: 20 ticks give 1.0.
    QelFloat StateTime() const { return QelConstants::TICK_TIME_INTERVAL_QELFLOAT * static_cast<float>(m_StateTimeFrameCount); }
    QelFloat AIStepTimer() const {
        return QelConstants::TICK_TIME_INTERVAL_QELFLOAT * static_cast<float>(m_AIStepTimerFrameCount);
    }

    bool operator==(const QelStateStruct&) const = default;
};
