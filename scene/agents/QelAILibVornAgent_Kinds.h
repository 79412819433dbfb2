// The agent kinds the factory makes, one per brain kind, and a plain agent that only follows
// its brain's link and lifetime through the base.
#pragma once
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/agents/QelAILibVornAgent_Ammo.h"
#include "scene/agents/QelAILibVornAgent_Level.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/agents/QelAILibVornAgent_Skill.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"

// An agent that follows its brain and adds nothing of its own.
class QelAILibVornAgent_Plain : public QelAILibVornAgent {
public:
    void OnStart(QelBrainData*) override {}
    void OnUpdate(QelBrainData*) override {}
    void OnEvent(QelBrainData*, QelDelegateCenter::Event, const std::any&, int64_t, int64_t, int64_t) override {}
};
