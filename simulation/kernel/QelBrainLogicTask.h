// Task records of the brain logic's one-slot task queue, the current-task record, and the
// priorities with which rules ask for states.
#pragma once

#include <cstdint>

#include "simulation/kernel/QelAIState.h"

// A request to enter a state with a priority; name None means no task.
struct QelTaskStruct {
    eQelAIState m_TaskName = eQelAIState::None;
    uint8_t m_Priority = 0;

    bool operator==(const QelTaskStruct&) const = default;
};

// The brain's current state and task.
struct QelInfoStruct {
    eQelAIState m_StateName = eQelAIState::None;
    eQelAIState m_PreviousState = eQelAIState::None;
    bool m_EndTaskFlag = false;
    uint8_t m_Priority = 0;

    bool operator==(const QelInfoStruct&) const = default;
};

struct QelAITaskPriority {
    static constexpr uint8_t Idle = 100;
    static constexpr uint8_t Construction = 100;
    static constexpr uint8_t Walk = 100;
    static constexpr uint8_t Run = 120;
    static constexpr uint8_t Invisible = 130;
    static constexpr uint8_t Patrol = 130;
    static constexpr uint8_t Shoot = 120;
    static constexpr uint8_t AmmoAction = 100;
    static constexpr uint8_t AmmoFlying = 100;
    static constexpr uint8_t Die = 140;
    static constexpr uint8_t Atk = 120;
    static constexpr uint8_t MoveToMelee = 120;
    static constexpr uint8_t ShootEnd = 120;
    static constexpr uint8_t Skill_1 = 122;
    static constexpr uint8_t Skill_2 = 122;
    static constexpr uint8_t Skill_3 = 120;
    static constexpr uint8_t Skill_4 = 120;
    static constexpr uint8_t Stun = 130;
    static constexpr uint8_t Dodge = 130;
    static constexpr uint8_t Highest = 255;
};

struct QelAITaskFactory {
    static void FillTask(QelTaskStruct& task, eQelAIState name, uint8_t priority) {
        task.m_TaskName = name;
        task.m_Priority = priority;
    }
};
