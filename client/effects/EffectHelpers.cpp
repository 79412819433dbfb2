// The effect helpers.
#include "client/effects/EffectHelpers.h"

#include <cmath>

#include "client/effects/FxPatterns.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"

namespace {

// The first component of that kind on the object or above it.
template <class T>
T* FindAbove(const plat::Transform& from) {
  // The search starts at the object itself, so a component there wins over one on a parent.
  for (const plat::Transform* t = &from; t; t = t->Parent())
    if (T* c = t->GetGameObject().GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace

// ---- PaticlePlayDelay ----

void PaticlePlayDelay::OnCopied(const plat::CopyMap& map) {
  // The copied references still name the template's parts; remapping leads them to the copy's own.
  particles = map.Remap(particles);
  for (auto& t : Trails) t = map.Remap(t);
  // A flag copied as true would keep the copy from starting its own delay, as OnCreate and
  // OnEnable start one only while it is false.
  isPlaying = false;
  passFrame = 0;
}

void PaticlePlayDelay::SwitchOn() {
  // Set first of all, so that Update does not switch on a second time until the next enabling
  // clears it.
  hadChecked = true;
  if (plat::ParticleSystem* ps = particles.Get()) ps->Play(IncludeChild);
  for (auto& t : Trails)
    if (plat::TrailRenderer* tr = t.Get()) tr->SetEnabled(true);
}

void PaticlePlayDelay::SwitchOff() {
  if (plat::ParticleSystem* ps = particles.Get()) {
    ps->Stop(IncludeChild);
    ps->Clear(IncludeChild);
  }
  for (auto& t : Trails)
    if (plat::TrailRenderer* tr = t.Get()) {
      tr->Clear();
      tr->SetEnabled(false);
    }
}

void PaticlePlayDelay::StartDelay() {
  StartRoutine("Delay", [this]() -> plat::Routine {
    // Marks a delay under way, not particles playing: it is true from here until SwitchOn has run.
    isPlaying = true;
    // A positive DelayFrame replaces Delay: with 3 the loop awaits three frames and Delay is not
    // read.
    if (DelayFrame <= 0) {
      co_await plat::WaitSeconds(Delay);
    } else {
      for (int i = 0; i < DelayFrame; ++i) co_await plat::NextFrame();
    }
    SwitchOn();
    isPlaying = false;
  });
}

void PaticlePlayDelay::OnCreate() {
  // A system set on the template is kept. If none is found here either, only the trails are
  // switched.
  if (!particles.Get()) particles = GetGameObject().GetComponent<plat::ParticleSystem>();
  hadChecked = false;
  SwitchOff();
  if (!isPlaying) StartDelay();
}

void PaticlePlayDelay::OnEnable() {
  hadChecked = false;
  SwitchOff();
  if (!isPlaying) StartDelay();
}

void PaticlePlayDelay::Update() {
  ++passFrame;
  const plat::ParticleSystem* ps = particles.Get();
  if (!hadChecked && passFrame > DelayFrame && !(ps && ps->IsPlaying())) SwitchOn();
}

// ---- FXRotation ----

void FXRotation::Update() {
  // Scaling by the frame time makes the spin independent of the frame rate: 90 degrees per second
  // over 0.02 s turns it by 1.8 degrees.
  GetTransform().Rotate(rotateVector * GetEngine().Time().DeltaTime(), rotateSpace == spaceEnum::World);
}

// ---- FxPlaySound ----

void FxPlaySound::OnCreate() { agentPlayer = FindAbove<QelAILibVornAgent_Player>(GetTransform()); }

void FxPlaySound::OnEnable() {
  // Looks again because the object may have been put under a player only after OnCreate; with none
  // above it, no sound is played.
  if (!agentPlayer.Get()) agentPlayer = FindAbove<QelAILibVornAgent_Player>(GetTransform());
  if (!agentPlayer.Get()) return;
  if (DelayTime <= 0) {
    Play();
    return;
  }
  StartRoutine("PlaySound", [this]() -> plat::Routine {
    co_await plat::WaitSeconds(DelayTime);
    Play();
  });
}

void FxPlaySound::Play() {
  // Everything is checked at the moment of playing, since during the delay the player object may
  // have gone or another board may have come into view.
  const QelAILibVornAgent_Player* player = agentPlayer.Get();
  if (!player || !AudioManager::Instance() || !FxIsWatchedPlayer(player->BrainId())) return;
  AudioManager::Instance()->PlaySfx(eQelSfxType::Unit, SfxName, 1, 1, &GetGameObject());
}

// ---- StunnedEffect ----

void StunnedEffect::OnCopied(const plat::CopyMap& map) {
  Fx = map.Remap(Fx);
  m_Renderer = map.Remap(m_Renderer);
}

void StunnedEffect::OnCreate() { m_CachedTransform = &GetTransform(); }

// Hidden at first; the next Update decides from the unit's height.
void StunnedEffect::OnEnable() { Show(false); }

void StunnedEffect::Show(bool on) {
  if (plat::Renderer* r = m_Renderer.Get()) r->SetEnabled(on);
  if (plat::GameObject* fx = Fx.Get()) fx->SetActive(on);
}

void StunnedEffect::Update() {
  plat::Transform* parent = GetTransform().Parent();
  // The search upwards is repeated only when the direct parent changes. m_ParentSeen forces the
  // first one, because a null parent would otherwise equal the still empty m_Parent.
  if (!m_ParentSeen || parent != m_Parent.Get()) {
    m_Agent = FindAbove<QelAILibVornAgent>(GetTransform());
    m_Parent = parent;
    m_ParentSeen = true;
  }
  const QelAILibVornAgent* agent = m_Agent.Get();
  const plat::Transform* model = agent ? agent->ModelTransform() : nullptr;
  // The height counts in both directions: 0.05 shows the marker, while 0.3 and -0.3 hide it.
  // Without an agent or a model it is hidden too.
  Show(model && std::fabs(model->LocalPosition().y) < kGroundHeight);
}

// ---- TrailRendererCleaner ----

void TrailRendererCleaner::OnCreate() {
  r = GetGameObject().GetComponent<plat::TrailRenderer>();
  if (plat::TrailRenderer* t = r.Get()) t->SetEnabled(false);
  Invoke("EnableRenderer", delay, [this] { EnableRenderer(); });
}

void TrailRendererCleaner::OnEnable() {
  // Drops points left from the previous use, which would otherwise be joined to the new place by a
  // streak.
  if (plat::TrailRenderer* t = r.Get()) t->Clear();
  Invoke("EnableRenderer", delay, [this] { EnableRenderer(); });
}

void TrailRendererCleaner::OnDisable() {
  if (plat::TrailRenderer* t = r.Get()) {
    // Leaves the trail empty and off, so that after the next enabling it stays off until the
    // delayed EnableRenderer.
    t->Clear();
    t->SetEnabled(false);
  }
}

void TrailRendererCleaner::EnableRenderer() {
  if (plat::TrailRenderer* t = r.Get()) t->SetEnabled(true);
}

// ---- LoopMoving ----

void LoopMoving::Update() {
  plat::Transform& t = GetTransform();
  plat::Vec3 p = t.Position();
  p.x += XSpeed * GetEngine().Time().DeltaTime();
  // With Ranges {-10, 10} an x of 10.3 becomes -10, and the overshoot is dropped. Fewer than two
  // entries mean no wrapping.
  if (Ranges.size() >= 2 && p.x > Ranges[1]) p.x = Ranges[0];
  t.SetPosition(p);
}

// ---- MaterialAlphaLoop ----

void MaterialAlphaLoop::OnStart() { mRenderer = GetGameObject().GetComponent<plat::MeshRenderer>(); }

void MaterialAlphaLoop::Update() {
  plat::MeshRenderer* r = mRenderer.Get();
  // The alpha is read from and written to the shared material, so other renderers using that
  // material change with this one.
  const std::shared_ptr<plat::Material> m = r ? r->SharedMaterial() : nullptr;
  if (!m) return;
  const plat::Color c = m->GetColor("_Color");
  const float target = Alphas[curAlpha == 1 ? 1 : 0];
  // Each frame covers a share of the remaining distance: from 1 towards 0 at speed 1, a frame of
  // 0.02 s gives 0.98.
  const float a = FxLerp(c.a, target, GetEngine().Time().DeltaTime() * Speed);
  // Such steps only creep up on the target, so coming within 0.01 counts as arrival and turns the
  // direction round.
  if (std::fabs(a - target) < 0.01f) curAlpha = curAlpha == 0 ? 1 : 0;
  m->SetColor("_Color", {c.r, c.g, c.b, a});
}
