// Agent effects: a visual effect object (particles, or a line) that belongs to one agent. It is
// placed at an anchor of the agent's model or of its player's board, may wait before it starts,
// runs for a lifetime, can end when the brain leaves the state that started it, can be paused
// and hidden, and returns its object to the stage's effect pool when it ends.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "simulation/kernel/QelAIState.h"

class QelAILibVornAgent;
class QelBrainData;

class AgentEffectBase {
public:
    virtual ~AgentEffectBase() = default;

    int m_UId = 0;                  // unique in the process; 0 is never a uid
    std::string m_EffectName;       // the effect's resource path, also its pool key
    std::string m_DummyName;        // anchor path inside the agent, or empty
    bool m_WorldSpace = false;      // under the stage at the anchor's pose taken once, else a child of the anchor
    float m_Duration = 0;           // age in seconds
    float m_DurationMax = 0;        // lifetime in seconds
    bool m_StopWhenSwitchState = false;
    eQelAIState m_State = eQelAIState::None;
    bool m_Paused = false;
    float m_Delay = 0;              // seconds to wait before the object is made
    plat::Ref<plat::Transform> m_EffectAnchor;  // an explicit anchor; wins over the anchor path
    plat::Vec3 m_PositionOffset;
    plat::Quat m_LocalRotation;
    QelAILibVornAgent* m_Agent = nullptr;       // the owner (which owns the record)
    plat::Ref<plat::Transform> m_EffectTransform;
    plat::Ref<plat::Transform> m_EffectRootTransform;  // the anchor used
    bool m_Played = false;          // the placing has run
    bool m_FromCache = false;       // the loader's flag: true for a new copy, false for a pooled object
    std::function<void(plat::Transform&)> m_OnEffectObjectCreated;

    // Stops what the object shows before it goes back to the pool.
    virtual void OnRemove() {}
    virtual void Pause(bool pause) = 0;
    virtual void SetVisible(bool visible) = 0;
    // The effect object at the world pose under the parent (none: a root), with the loader's flag.
    virtual void CreateEffectObject(plat::GameObject*& object, bool& fromCache, plat::Vec3 position,
                                    plat::Quat rotation, plat::Transform* parent) = 0;
    // Waits out the delay, places, ages and finishes the effect; false when it leaves the list.
    virtual bool Update(QelBrainData& brain);
    virtual void PostPlayEffect() {}

    // Finds the anchor, makes the object and places it in world space or under the anchor; once.
    void PlayEffect();
    // The object back to the stage's effect pool (after the remove hook when asked); the record
    // keeps no object.
    void ReturnEffectObject(bool runRemoveHook);

    plat::Transform* EffectRootTransform() const { return m_EffectRootTransform.Get(); }
    plat::Transform* EffectTransform() const { return m_EffectTransform.Get(); }

protected:
    // The frame's scaled time step of the owner's engine.
    float FrameDelta() const;
};

// A particle effect.
class AgentEffect : public AgentEffectBase {
public:
    bool m_CanBePaused = true;
    plat::Vec3 m_Dir;  // the direction to face (used when its squared length is above 0.1)

    void OnRemove() override { Stop(); }
    // Pausing only when the effect can be paused; resuming always.
    void Pause(bool pause) override;
    void SetVisible(bool visible) override;
    // From the stage's pool, else a new copy; "Error when loading effect <name>" when missing.
    void CreateEffectObject(plat::GameObject*& object, bool& fromCache, plat::Vec3 position, plat::Quat rotation,
                            plat::Transform* parent) override;
    // Faces the direction; a new copy plays at once (a pooled object plays on activation).
    void PostPlayEffect() override;
    // Every particle system of the object back to time 0, and played when it is not playing.
    void Play();
    // Every particle system stopped and cleared.
    void Stop();

private:
    const std::vector<plat::Ref<plat::ParticleSystem>>& ParticleSystems();
    std::vector<plat::Ref<plat::ParticleSystem>> m_ParticleSystem;
    bool m_ParticleSystemFetched = false;
    std::vector<plat::Ref<plat::Renderer>> m_Renderer;
    bool m_RendererFetched = false;
};

// A line from the owner's anchor to a target agent's hit anchor, redrawn every frame.
class AgentLineEffect : public AgentEffectBase {
public:
    plat::Ref<plat::LineRenderer> m_LineRenderer;
    plat::Ref<plat::Transform> m_Src;
    plat::Ref<plat::Transform> m_Dst;
    float m_WidthStart = 0;
    float m_WidthEnd = 0;
    plat::Ref<QelAILibVornAgent> m_TargetVornComponent;

    void Pause(bool) override {}
    void SetVisible(bool) override {}
    void CreateEffectObject(plat::GameObject*& object, bool& fromCache, plat::Vec3 position, plat::Quat rotation,
                            plat::Transform* parent) override;
    bool Update(QelBrainData& brain) override;
    // Two points, source and destination, with the two widths; nothing unless all three exist.
    void DrawLine();
};
