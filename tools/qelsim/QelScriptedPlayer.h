// A scripted player for headless matches: a seat played from outside the simulation, as a human
// client would, through ordinary inputs. It buys and deploys cards, takes the items a neutral
// round drops, equips them, sells from a crowded bench, locks and refreshes the shop, so whole
// matches reach the rules and skills the built-in bot never uses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "simulation/state/QelInput.h"

class QelContext;

namespace qelsim {

class ScriptedPlayer {
public:
    explicit ScriptedPlayer(int64_t playerBrainId) : m_PlayerBrainId(playerBrainId) {}
    // The input to hand over at this tick (at most one every few ticks, only while the shop is
    // open), or null. Reads the current frame only.
    std::unique_ptr<QelInput> Act(QelContext& context);

private:
    int64_t m_PlayerBrainId;
    int32_t m_NextTick = 0;
    int32_t m_Actions = 0;
};

}  // namespace qelsim
