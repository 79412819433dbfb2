// Stand-in for the head-up rows of the client's simulation-event handler, until the battle
// session exists: the events of unit agents (spawn, shown after a summon, HP, mana, channel,
// battle start, destruction, level stars, critical damage) and the synergy rows' opening and
// closing become calls on the open head-up view. Answers whether the event was one of them.
#pragma once
#include <any>
#include <cstdint>

#include "simulation/kernel/QelDelegateCenter.h"

class FloatingView;

bool RouteHeadUpEvent(FloatingView& view, QelDelegateCenter::Event ev, const std::any& obj, const std::any& obj2,
                      std::int64_t p1, std::int64_t p2, std::int64_t p3);
