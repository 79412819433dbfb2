// The skill effects' shared parts.
#include "client/effects/FxPatterns.h"

#include <algorithm>

#include "platform/anim/Animation.h"
#include "platform/assets/Asset.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

// Gives the skill effects their common tools: clamped interpolation, sounds limited to the watched
// player, lookups from simulation data to units and their agents, and small holders that alter a
// unit's model. The tint, animator and hiding holders remember what they changed, and Restore
// undoes it. The first two are bound to an agent and then asked repeatedly until its model or
// animator is there.
float FxLerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

plat::Vec3 FxLerp(plat::Vec3 a, plat::Vec3 b, float t) {
  return {FxLerp(a.x, b.x, t), FxLerp(a.y, b.y, t), FxLerp(a.z, b.z, t)};
}

plat::Color FxLerp(plat::Color a, plat::Color b, float t) {
  return {FxLerp(a.r, b.r, t), FxLerp(a.g, b.g, t), FxLerp(a.b, b.b, t), FxLerp(a.a, b.a, t)};
}

float FxRawValue(std::int64_t raw) { return QelFloat::FromScaledValue(raw).floatValue(); }

// ---- Sounds ----

std::int64_t FxPlayerIdOf(const QelBrainData_Skill& skill) {
  // An id of 0 stands for no player, when the skill has no player brain or that brain has no
  // constant data.
  const QelBrainData_Player* player = skill.PlayerBrain();
  return player && player->m_ConstData ? player->m_ConstData->m_SpawnStruct.m_BrainId : 0;
}

std::int64_t FxPlayerIdAbove(const plat::Transform& transform) {
  // Walks from the transform itself upwards, so the nearest player agent decides; 0 when there is
  // none.
  for (const plat::Transform* t = &transform; t; t = t->Parent())
    if (const auto* agent = t->GetGameObject().GetComponent<QelAILibVornAgent_Player>()) return agent->BrainId();
  return 0;
}

bool FxIsWatchedPlayer(std::int64_t playerId) {
  const QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance();
  // Without a level nobody counts as watched.
  return level && playerId == level->CurWatchingPlayerBrainId();
}

bool FxPlayWatchedSound(std::int64_t playerId, const std::string& sound, plat::GameObject* bound) {
  AudioManager* audio = AudioManager::Instance();
  if (!audio || sound.empty() || !FxIsWatchedPlayer(playerId)) return false;
  // True only if the audio manager returned something for the sound; a refusal above and a failed
  // start look alike to the caller.
  return audio->PlaySfx(eQelSfxType::Unit, sound, 1, 1, bound) != nullptr;
}

// ---- Units ----

const QelBrainData_Unit* FxUnitOf(const QelBrainData* brain) { return dynamic_cast<const QelBrainData_Unit*>(brain); }

const QelBrainData_Unit* FxUnitOf(const QelBrainInfo& ref, const QelBrainData_Skill& skill) {
  // The cast passes null through, so a reference that resolves to nothing and one to something
  // other than a unit both give null.
  return FxUnitOf(ref.Get(skill.Context()));
}

QelAILibVornAgent_Unit* FxUnitAgentOf(const QelBrainData* brain) {
  if (!brain || !brain->m_ConstData) return nullptr;
  return dynamic_cast<QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject));
}

const QelBrainData* FxCasterOf(const QelBrainData_Skill& skill) {
  const std::shared_ptr<QelBrainConstData>& caster = skill.CasterConst();
  return caster ? caster->CurrentFrameBrainData() : nullptr;
}

// ---- Tint ----

void FxModelTint::Bind(QelAILibVornAgent* agent) {
  // Gives the previous agent its colours back before its renderers are forgotten.
  Restore();
  m_Agent = agent;
}

bool FxModelTint::TryCollect() {
  if (m_Collected) return true;
  QelAILibVornAgent* agent = m_Agent.Get();
  // The model may not be there yet; false tells the caller to try again later.
  if (!agent || !agent->ModelTransform()) return false;
  // Set even if no renderer qualifies below, so the search through the children is done once per
  // binding.
  m_Collected = true;
  for (plat::Renderer* r : agent->GetGameObject().GetComponentsInChildren<plat::Renderer>()) {
    // Sprites and particles keep their own colours.
    if (dynamic_cast<plat::SpriteRenderer*>(r) || dynamic_cast<plat::ParticleSystemRenderer*>(r)) continue;
    const std::shared_ptr<plat::Material> shared = r->SharedMaterial();
    if (!shared || !shared->HasProperty(kColorProperty)) continue;
    m_Kept.emplace_back(r, shared->GetColor(kColorProperty));
  }
  return true;
}

void FxModelTint::Set(plat::Color color) {
  for (auto& [renderer, original] : m_Kept)
    if (plat::Renderer* r = renderer.Get())
      if (std::shared_ptr<plat::Material> m = r->GetMaterial(); m && m->HasProperty(kColorProperty)) m->SetColor(kColorProperty, color);
}

// Blends from the kept original and not from the current colour, so repeated calls do not add up:
// from 1 towards 0 at t 0.25 gives 0.75 every time.
void FxModelTint::SetToward(plat::Color target, float t) {
  for (auto& [renderer, original] : m_Kept)
    if (plat::Renderer* r = renderer.Get())
      if (std::shared_ptr<plat::Material> m = r->GetMaterial(); m && m->HasProperty(kColorProperty))
        m->SetColor(kColorProperty, FxLerp(original, target, t));
}

void FxModelTint::Restore() {
  for (auto& [renderer, original] : m_Kept)
    if (plat::Renderer* r = renderer.Get())
      if (std::shared_ptr<plat::Material> m = r->GetMaterial(); m && m->HasProperty(kColorProperty)) m->SetColor(kColorProperty, original);
  // With the list empty, a second Restore changes nothing, and the next binding collects afresh.
  m_Kept.clear();
  m_Collected = false;
  m_Agent = nullptr;
}

// ---- Animator speed ----

void FxAnimatorSpeed::Bind(QelAILibVornAgent* agent) {
  Restore();
  m_Agent = agent;
}

bool FxAnimatorSpeed::TryFind() {
  if (m_Animator.Get()) return true;
  QelAILibVornAgent* agent = m_Agent.Get();
  QelAILibVornAgentModelRoot* root = agent ? agent->ModelRoot() : nullptr;
  // Stored only when found, so a later call searches again.
  if (plat::Animator* a = root ? root->Animator() : nullptr) m_Animator = a;
  return m_Animator.Get() != nullptr;
}

void FxAnimatorSpeed::OnReport(const QelBrainData* unitBrain) {
  plat::Animator* a = m_Animator.Get();
  // The unit check also covers a null brain, which the next line relies on.
  if (!a || !FxUnitOf(unitBrain)) return;
  a->SetSpeed(SpeedFor(unitBrain->m_StaticStruct.m_StateStruct.m_AIStepTimeScale.floatValue()));
}

void FxAnimatorSpeed::Restore() {
  // Sets the speed to 1, not to whatever it was before the binding.
  if (plat::Animator* a = m_Animator.Get()) a->SetSpeed(1);
  m_Animator = nullptr;
  m_Agent = nullptr;
}

plat::Animator* FxAnimatorSpeed::Found() const { return m_Animator.Get(); }

// ---- Hidden model ----

void FxHiddenModel::Hide(QelAILibVornAgent* agent) {
  // While one model is hidden, further calls do nothing; otherwise the first model would be
  // forgotten and stay hidden.
  if (m_Model.Get() || !agent || !agent->ModelTransform()) return;
  m_Model = &agent->ModelTransform()->GetGameObject();
  m_Model->SetActive(false);
}

void FxHiddenModel::Restore() {
  if (plat::GameObject* model = m_Model.Get()) model->SetActive(true);
  m_Model = nullptr;
}

// ---- Smoothing ----

void FxSmoothedPart::SetPart(plat::Transform* part) { m_Part = part; }

void FxSmoothedPart::Place(plat::Vec3 localPosition) {
  // The blend is fed before the part is checked, so it receives every position even while there is
  // no part to move.
  const plat::Vec3 p = m_Blend.BlendTransformPosition(localPosition);
  if (plat::Transform* part = m_Part.Get()) part->SetLocalPosition(p);
}
