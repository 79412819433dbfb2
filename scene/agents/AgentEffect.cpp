// Agent effects: placing, ageing, pausing, hiding and the return to the stage's pool.
#include "scene/agents/AgentEffect.h"

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

// The player agent's transform for a unit or skill brain whose player agent is live; none else.
plat::Transform* PlayerBoardAnchor(const QelAILibVornAgent& owner) {
    // The chain runs from the current brain to its player brain and then to the agent object in
    // that brain's const data; a null at any step means no anchor, and PlayEffect then places
    // nothing.
    const QelBrainData* brain = owner.BrainConstData().CurrentFrameBrainData();
    if (brain == nullptr) return nullptr;
    const QelBrainData* player = nullptr;
    if (const auto* unit = dynamic_cast<const QelBrainData_Unit*>(brain)) {
        player = unit->PlayerBrain();
    } else if (const auto* skill = dynamic_cast<const QelBrainData_Skill*>(brain)) {
        player = skill->PlayerBrain();
    }
    if (player == nullptr || !player->m_ConstData) return nullptr;
    QelAILibVornAgent* agent = QelAILibVornAgent::FromAgentObject(player->m_ConstData->m_AgentObject);
    return agent != nullptr ? &agent->MyTransform() : nullptr;
}

}  // namespace

// ---- AgentEffectBase ----

float AgentEffectBase::FrameDelta() const { return m_Agent != nullptr ? m_Agent->GetEngine().Time().DeltaTime() : 0.0f; }

// The explicit anchor comes first, then the path in m_DummyName, and with an empty path the player
// agent's transform. The agent's PlayEffect calls this at once for an effect without a delay;
// otherwise Update does when the delay is over.
void AgentEffectBase::PlayEffect() {
    if (m_Played || m_Agent == nullptr) return;
    // Set before the creation, so a call made from the created-callback returns at once and a
    // failed load is not tried again.
    m_Played = true;
    plat::Transform* anchor = m_EffectAnchor.Get();
    if (anchor == nullptr) {
        anchor = m_DummyName.empty() ? PlayerBoardAnchor(*m_Agent) : m_Agent->FindTransform(m_DummyName);
    }
    // Stored before CreateEffectObject because AgentLineEffect reads it there as the start of its
    // line.
    m_EffectRootTransform = anchor;
    if (!m_EffectTransform && anchor != nullptr) {
        plat::GameObject* object = nullptr;
        bool fromCache = false;
        // The offset is added along the world axes here; for an effect under its anchor, the local
        // pose set further down replaces this one.
        CreateEffectObject(object, fromCache, anchor->Position() + m_PositionOffset, anchor->Rotation(), nullptr);
        m_FromCache = fromCache;
        if (object != nullptr) {
            m_EffectTransform = &object->GetTransform();
            if (m_OnEffectObjectCreated) m_OnEffectObjectCreated(object->GetTransform());
        }
    }
    plat::Transform* effect = m_EffectTransform.Get();
    // The created-callback may have given the object away, and its anchor may have gone with it
    // (a model swap, the agent destroyed): an object left without its anchor goes back to the pool.
    anchor = m_EffectRootTransform.Get();
    if (effect != nullptr && anchor == nullptr) ReturnEffectObject(true);
    // In both cases m_EffectTransform is empty by now, so Update returns false and the record
    // leaves the agent's list.
    if (effect == nullptr || anchor == nullptr) return;
    if (m_WorldSpace) {
        QelStage* stage = QelStage::Instance();
        effect->SetParent(stage != nullptr ? &stage->StageTransform() : nullptr, true);
        effect->SetPosition(anchor->Position() + m_PositionOffset);
        effect->SetRotation(anchor->Rotation());
    } else {
        effect->SetParent(anchor, true);
        effect->SetLocalPosition(m_PositionOffset);
        effect->SetLocalRotation(m_LocalRotation);
    }
    PostPlayEffect();
}

// The delay runs first, then the placing, then the ageing; a false result tells UpdateEffects to
// drop the record.
bool AgentEffectBase::Update(QelBrainData& brain) {
    if (m_Delay > 0) {
        // The frame that uses up the delay still returns here: with a delay of 0.05 s and steps of
        // 0.02 s, three calls bring it to about -0.01 and the fourth places the effect.
        m_Delay -= FrameDelta();
        return true;
    }
    PlayEffect();
    if (!m_EffectTransform) return false;
    // A paused effect leaves before the ageing and the state test, so it neither expires nor ends
    // on a state change until it resumes.
    if (m_Paused) return true;
    m_Duration += FrameDelta();
    // Strictly greater: an effect whose age equals its lifetime stays, and a lifetime of 0 ends on
    // the first step longer than 0.
    const bool expired = m_DurationMax < m_Duration;
    const bool stateLeft = m_StopWhenSwitchState && brain.m_StaticStruct.m_InfoStruct.m_StateName != m_State;
    if (!expired && !stateLeft) return true;
    ReturnEffectObject(true);
    return false;
}

void AgentEffectBase::ReturnEffectObject(bool runRemoveHook) {
    plat::Transform* effect = m_EffectTransform.Get();
    if (effect == nullptr) return;
    // The hook runs while m_EffectTransform is still set, because AgentEffect::Stop may need it to
    // find the particle systems.
    if (runRemoveHook) OnRemove();
    plat::GameObject* object = &effect->GetGameObject();
    if (QelStage* stage = QelStage::Instance()) {
        stage->AddEffectToCache(object, m_EffectName);
    } else {
        object->GetEngine().Destroy(object);
    }
    // Emptied so that a second call returns at once and the record lets go of an object the pool
    // may hand out again.
    m_EffectTransform.Reset();
}

// ---- AgentEffect ----

void AgentEffect::CreateEffectObject(plat::GameObject*& object, bool& fromCache, plat::Vec3 position,
                                     plat::Quat rotation, plat::Transform* parent) {
    object = QelPrefabLoader::GetEffect(m_EffectName, fromCache, position, rotation, parent);
    if (object == nullptr) plat::Log::Error("Error when loading effect " + m_EffectName);
}

void AgentEffect::PostPlayEffect() {
    plat::Transform* effect = m_EffectTransform.Get();
    if (effect == nullptr) return;
    // Replaces the rotation PlayEffect has just given. The limit is on the squared length: (0.3,
    // 0, 0) gives 0.09 and is ignored, (1, 0, 0) gives 1 and is used.
    if (m_Dir.SqrLength() > 0.1f) effect->SetForward(m_Dir);
    if (m_FromCache) Play();
}

const std::vector<plat::Ref<plat::ParticleSystem>>& AgentEffect::ParticleSystems() {
    if (!m_ParticleSystemFetched) {
        if (plat::Transform* effect = m_EffectTransform.Get()) {
            // Marked only when an object exists, so an earlier call returns an empty list and the
            // search is still made later.
            m_ParticleSystemFetched = true;
            for (plat::ParticleSystem* ps : effect->GetGameObject().GetComponentsInChildren<plat::ParticleSystem>(true)) {
                m_ParticleSystem.emplace_back(ps);
            }
        }
    }
    return m_ParticleSystem;
}

void AgentEffect::Play() {
    for (const plat::Ref<plat::ParticleSystem>& ref : ParticleSystems()) {
        plat::ParticleSystem* ps = ref.Get();
        if (ps == nullptr) continue;
        ps->SetTime(0);
        if (!ps->IsPlaying()) ps->Play(true);
    }
}

void AgentEffect::Stop() {
    for (const plat::Ref<plat::ParticleSystem>& ref : ParticleSystems()) {
        if (plat::ParticleSystem* ps = ref.Get()) ps->Stop(true, plat::ParticleStopBehavior::StopEmittingAndClear);
    }
}

void AgentEffect::Pause(bool pause) {
    if (pause == m_Paused || !m_EffectTransform) return;
    if (!pause) {
        m_Paused = false;
        // The pausing path below has already filled this list, so no search is needed here.
        for (const plat::Ref<plat::ParticleSystem>& ref : m_ParticleSystem) {
            if (plat::ParticleSystem* ps = ref.Get()) ps->Play(true);
        }
        return;
    }
    if (!m_CanBePaused) return;
    m_Paused = true;
    for (const plat::Ref<plat::ParticleSystem>& ref : ParticleSystems()) {
        if (plat::ParticleSystem* ps = ref.Get()) ps->Pause(true);
    }
}

void AgentEffect::SetVisible(bool visible) {
    plat::Transform* effect = m_EffectTransform.Get();
    if (effect == nullptr) return;
    if (!m_RendererFetched) {
        m_RendererFetched = true;
        for (plat::Renderer* r : effect->GetGameObject().GetComponentsInChildren<plat::Renderer>(true)) m_Renderer.emplace_back(r);
    }
    for (const plat::Ref<plat::Renderer>& ref : m_Renderer) {
        if (plat::Renderer* r = ref.Get()) r->SetEnabled(visible);
    }
}

// ---- AgentLineEffect ----

void AgentLineEffect::CreateEffectObject(plat::GameObject*& object, bool& fromCache, plat::Vec3 position,
                                         plat::Quat rotation, plat::Transform* parent) {
    object = QelPrefabLoader::GetEffect(m_EffectName, fromCache, position, rotation, parent);
    if (object == nullptr) return;
    m_LineRenderer = object->GetComponentInChildren<plat::LineRenderer>(true);
    m_Src = m_EffectRootTransform;
    QelAILibVornAgent* target = m_TargetVornComponent.Get();
    m_Dst = target != nullptr ? target->HurtPos() : nullptr;
    m_EffectTransform = &object->GetTransform();
    DrawLine();
}

bool AgentLineEffect::Update(QelBrainData& brain) {
    // The base runs first because it may hand the object back to the pool; the line is redrawn
    // only while the effect goes on. During the delay DrawLine finds no line renderer and returns.
    const bool keep = AgentEffectBase::Update(brain);
    if (keep) DrawLine();
    return keep;
}

void AgentLineEffect::DrawLine() {
    plat::LineRenderer* line = m_LineRenderer.Get();
    plat::Transform* src = m_Src.Get();
    plat::Transform* dst = m_Dst.Get();
    // If one end is gone, the line keeps the points it was last given.
    if (line == nullptr || src == nullptr || dst == nullptr) return;
    line->SetPositions({src->Position(), dst->Position()});
    line->SetWidth(m_WidthStart, m_WidthEnd);
}
