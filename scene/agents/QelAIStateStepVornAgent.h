// The scene half of the simulation's state steps: a command object per step code changes the
// brain's agent (model, animation, effect, sound, anchors). A fired step is shown at most once for
// the same frame time, state and step index (frames replayed after a rollback show nothing
// again); delayed commands keep their latest step per agent and run once after the ticks of an
// engine frame. Codes without a command are ignored.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/state/QelBrainData.h"

class QelAILibVornAgent;
class QelContext;
class QelAIStateStepDataValue;

class QelAIStateStepVornAgent {
public:
    virtual ~QelAIStateStepVornAgent() = default;
    virtual eQelCmd GetQelCmd() const = 0;
    virtual void Process(QelAIStateStep& data, QelBrainData& brainData) = 0;
    virtual bool Delayed() const { return false; }

    using DelayedSteps = std::vector<std::pair<plat::Ref<QelAILibVornAgent>, QelAIStateStep*>>;

    // The bridge's step hook (not called while rejoining).
    static void HandleAIStateStep(QelAIStateStep* step, QelBrainData* brain);
    // After the ticks of every engine frame: the kept steps of each brain kind, Unit to Level,
    // against the brain of the frame current now.
    static void HandleDelayedStateSteps();

    // The command registered for the code, or none (the step is then ignored).
    static QelAIStateStepVornAgent* GetStepInstance(eQelCmd cmd);
    // Registers a command under the code it answers, replacing an earlier one.
    static void AddIntoTable(std::unique_ptr<QelAIStateStepVornAgent> command);
    static DelayedSteps& GetDelayedStepByTypeAI(eQelAIType type);
    // The record-checking wrapper every execution goes through.
    static void Process(QelAIStateStepVornAgent& command, QelAIStateStep& step, QelBrainData& brain);
    static QelContext* ContextObj();

protected:
    // The step's parameter of that name, else the command's default for it.
    const QelAIStateStepDataValue& GetValue(std::string_view name, const QelAIStateStep& step) const;
    // The parameter read as a text, a whole number, a number or a flag (numbers and flags convert
    // into each other; a text reads as 0 or false).
    std::string GetString(std::string_view name, const QelAIStateStep& step) const;
    int GetInt(std::string_view name, const QelAIStateStep& step) const;
    float GetFloat(std::string_view name, const QelAIStateStep& step) const;
    bool GetBool(std::string_view name, const QelAIStateStep& step) const;
    // The live agent of the brain, or none.
    static QelAILibVornAgent* AgentOf(const QelBrainData& brain);
};

// The registered commands.
class QelAIStateStepVornAgent_UsePrefab final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::UsePrefab; }
    // "prefab" (a model key) and "type" through the agent's model name for the brain's level.
    void Process(QelAIStateStep& data, QelBrainData& brainData) override;
};

// The clip-list animation at the path "model" plays or cross-fades to the clip "anim".
class QelAIStateStepVornAgent_PlayAnimation_CrossFadeAnimation : public QelAIStateStepVornAgent {
protected:
    void PlayAnimation(const QelAIStateStep& data, QelAILibVornAgent& agent, bool crossfade) const;
};

class QelAIStateStepVornAgent_PlayAnimation final : public QelAIStateStepVornAgent_PlayAnimation_CrossFadeAnimation {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::PlayAnimation; }
    void Process(QelAIStateStep& data, QelBrainData& brainData) override;
};

class QelAIStateStepVornAgent_CrossFadeAnimation final : public QelAIStateStepVornAgent_PlayAnimation_CrossFadeAnimation {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::CrossFadeAnimation; }
    void Process(QelAIStateStep& data, QelBrainData& brainData) override;
};

class QelAIStateStepVornAgent_PlayEffect final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::PlayEffect; }
    // "name" at the anchor "dummy" with "world", "duration", "state_stop", "can_be_paused" and
    // "max", for the brain's current state.
    void Process(QelAIStateStep& data, QelBrainData& brainData) override;
};

class QelAIStateStepVornAgent_OrientToTarget final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::OrientToTarget; }
    void Process(QelAIStateStep&, QelBrainData&) override {}
};

class QelAIStateStepVornAgent_MecanimPlayAnimation final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::MecanimPlayAnimation; }
    // The animation type "anim" through the agent's animator.
    void Process(QelAIStateStep& data, QelBrainData& brainData) override;
};

class QelAIStateStepVornAgent_SetHurtPos final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::SetHurtPos; }
    void Process(QelAIStateStep& data, QelBrainData& brainData) override;
};

class QelAIStateStepVornAgent_SetAmmoPos final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::SetAmmoPos; }
    void Process(QelAIStateStep& data, QelBrainData& brainData) override;
};

class QelAIStateStepVornAgent_SetWeaponBindPos final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::SetWeaponBindPos; }
    void Process(QelAIStateStep&, QelBrainData&) override {}
};

// The effect sound (code 8; code 26 has no command): a unit's sound belongs to its player and
// plays at 0.6 while it attacks or shoots, a projectile's to its player, anything else to nobody.
class QelAIStateStepVornAgent_PlaySound final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::PlaySfx; }
    void Process(QelAIStateStep& data, QelBrainData& brainData) override;
};

class QelAIStateStepVornAgent_PlayLineAmmoEffect final : public QelAIStateStepVornAgent {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::PlayLineAmmoEffect; }
    void Process(QelAIStateStep&, QelBrainData&) override {}
};
