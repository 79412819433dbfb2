// The agent kinds the factory makes, one per brain kind. Each mirrors its brain's link and
// lifetime through the base; the unit, skill and projectile agents turn a step's model key into
// the model of the brain's level through the model tables, and the player agent knows whether it
// is the local player's (whose board is watched).
#pragma once
#include <functional>
#include <string>

#include "config/TableUnit.h"
#include "platform/core/Ref.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/agents/QelAILibVornAgent_Level.h"

// An agent that follows its brain and adds nothing of its own yet.
class QelAILibVornAgent_Plain : public QelAILibVornAgent {
public:
    void OnStart(QelBrainData*) override {}
    void OnUpdate(QelBrainData*) override {}
    void OnEvent(QelBrainData*, QelDelegateCenter::Event, const std::any&, int64_t, int64_t, int64_t) override {}
};

class QelAILibVornAgent_Unit : public QelAILibVornAgent_Plain {
public:
    // The client's model-name source (unit row, level) -> model name; empty answers fall back to
    // the unit model table. Not installed by default.
    using ModelNameSource = std::function<std::string(const TableUnit::TableUnitData& row, int level)>;
    static inline ModelNameSource ModelNameHandler;

    // A level of 100 or more counts in hundreds; the client's source first, then the unit model
    // table's name for the key at that level.
    std::string GetModelName(eQelModelType type, const std::string& itemName, int level, int index) override;
};

class QelAILibVornAgent_Skill : public QelAILibVornAgent_Plain {
public:
    // The skill model table's name for the key at that level.
    std::string GetModelName(eQelModelType type, const std::string& itemName, int level, int index) override;
};

class QelAILibVornAgent_Ammo : public QelAILibVornAgent_Plain {
public:
    // The projectile model table's name for the key at that level.
    std::string GetModelName(eQelModelType type, const std::string& itemName, int level, int index) override;
};

class QelAILibVornAgent_Player : public QelAILibVornAgent_Plain {
public:
    // The local player's agent: the last one for which IsMe answered true (kept when it goes).
    static QelAILibVornAgent_Player* Me() { return s_Me.Get(); }
    // In an online match the agent whose spawn name is the room's local user id, otherwise the
    // agent of brain 1. Sets Me when it answers true.
    bool IsMe();

    // The local player's board becomes the watched one.
    void OnStart(QelBrainData* brain) override;

private:
    static inline plat::Ref<QelAILibVornAgent_Player> s_Me;
};
