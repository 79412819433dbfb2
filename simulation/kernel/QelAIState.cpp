// Names of the AI states.
#include "simulation/kernel/QelAIState.h"

#include "simulation/kernel/QelConstants.h"

// Uses the state's number as an index into a name table, so the table must keep the order of
// eQelAIState: 10 finds "Atk", while 30 lies past the end and gives "30".
std::string QelAIStateName(eQelAIState state) {
    static const char* const kNames[] = {
        "None",     "Init",     "Idle",       "Run",         "Patrol",    "Die",     "Heal",
        "Standby",  "AmmoFlying", "AmmoAction", "Atk",       "AtkEnd",    "Shoot",   "ShootEnd",
        "Skill_1",  "Skill_2",  "Stun",       "Dash",        "QuickDie",  "MoveToMelee",
        "Disappear", "RunEnd",  "ChooseItem", "LevelGachaWaiting", "LevelGachaBattle", "Count",
    };
    auto index = static_cast<std::size_t>(state);
    if (index < sizeof kNames / sizeof kNames[0]) return kNames[index];
    return std::to_string(index);
}
