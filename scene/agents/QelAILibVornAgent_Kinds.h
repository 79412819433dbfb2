// The agent kinds the factory makes, one per brain kind. The unit, skill, projectile and player
// agents mirror their brains' link and lifetime through the base; their presentation (models,
// placement, effects, the events they pass on) builds on these classes.
#pragma once
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/agents/QelAILibVornAgent_Level.h"

// An agent that follows its brain and shows nothing yet.
class QelAILibVornAgent_Plain : public QelAILibVornAgent {
public:
    void OnStart(QelBrainData*) override {}
    void OnUpdate(QelBrainData*) override {}
    void OnEvent(QelBrainData*, QelDelegateCenter::Event, const std::any&, int64_t, int64_t, int64_t) override {}
};

class QelAILibVornAgent_Unit : public QelAILibVornAgent_Plain {};
class QelAILibVornAgent_Skill : public QelAILibVornAgent_Plain {};
class QelAILibVornAgent_Ammo : public QelAILibVornAgent_Plain {};
class QelAILibVornAgent_Player : public QelAILibVornAgent_Plain {};
