// Stand-in for the client's simulation-event handler, until the battle screens build it: the
// rows a match in the battle scene needs so far. The player agent's start puts each board on its
// ground (the local player's shown, the camera at its anchor); units get their summon and bench
// hop presentation and their head-up widgets; the game's start sets the battle outlines, music
// and battle type; the shopping phase is acknowledged once the local player and the battle view
// exist; a failed tick is logged; the game's end pauses the match, keeps the online result rows
// and, standing in for the end screens, brings the player home 3 s later. Every other event
// answers -1000 (a unit dropped outside a sell area: 0).
#pragma once
#include <any>
#include <cstdint>

#include "simulation/kernel/QelDelegateCenter.h"

std::int64_t BattleEventsStandIn(QelDelegateCenter::Event ev, std::any obj, std::any obj2, std::int64_t p1,
                                 std::int64_t p2, std::int64_t p3);

// The seconds between the game's end and the way home.
inline constexpr float kStandInEndSeconds = 3;
