// The area and projectile skill effects.
#include "client/effects/AreaEffects.h"

#include <algorithm>
#include <cmath>

#include "client/effects/UnitEffects.h"
#include "config/TableSkill.h"
#include "platform/core/Random.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

using plat::Vec3;

// Drives the visible parts of skill effects (rockets, ships, cones, bullets) from the data of the
// skill that was cast. OnCopied points the part references at the copy's own children, ResetFx
// returns an effect to idle, InitFx reads durations and positions from the skill, Update moves the
// parts by frame time, and UpdateFx takes positions reported by the simulation. Several InitFx
// methods leave the clock alone, so reusing an effect needs ResetFx first. A missing table row
// gives a duration of zero, and missing parts are skipped. Random draws come from the cosmetic
// generator.
const TableSkillStruct* Row(const QelBrainData_Skill& skill) {
  const TableSkillData* row = skill.TableConfig();
  return row ? &row->Ref() : nullptr;
}
// Zero stands for no row as well as no duration; callers that divide by it test for zero first.
float RowDuration(const QelBrainData_Skill& skill) { return Row(skill) ? Row(skill)->Duration : 0; }
float RowRadius(const QelBrainData_Skill& skill) { return Row(skill) ? Row(skill)->Radius : 0; }

// The simulation is flat: its x and z go to the ground plane and the height is 0.
Vec3 ToVector3(const QelVector2& v) { return {v.x.floatValue(), 0, v.z.floatValue()}; }
// A skill without constant data spawns at the origin.
Vec3 SpawnPosition(const QelBrainData_Skill& skill) {
  return skill.m_ConstData ? ToVector3(skill.m_ConstData->m_SpawnStruct.m_Position) : Vec3{};
}
// For the integer coordinates handed to UpdateFx, which need converting before use.
Vec3 RawPosition(std::int64_t x, std::int64_t z) { return {FxRawValue(x), 0, FxRawValue(z)}; }

// Null is accepted so callers can pass a reference's Get() directly, even when the part was not
// set.
void Show(plat::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
void Show(plat::Transform* t, bool on) {
  if (t) t->GetGameObject().SetActive(on);
}

// Gives null at any missing link from brain to agent, so callers need one test.
QelAILibVornAgent* AgentOf(const QelBrainData* brain) {
  return brain && brain->m_ConstData ? QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject) : nullptr;
}

}  // namespace

// ---- CallDown ----

void FxCallDown::OnCopied(const plat::CopyMap& map) {
  // Without the remap a copied effect would go on moving the rocket of the effect it was copied
  // from.
  m_Rocket = map.Remap(m_Rocket);
  m_Particle = map.Remap(m_Particle);
  m_Particle2 = map.Remap(m_Particle2);
}

void FxCallDown::ResetFx() {
  if (plat::ParticleSystem* burst = m_Particle.Get()) burst->GetGameObject().SetActive(false);
  if (plat::Transform* rocket = m_Rocket.Get()) {
    rocket->SetLocalPosition({0, RocketHeight, 0});
    rocket->GetGameObject().SetActive(false);
  }
  Show(m_Particle2.Get(), false);
  m_Clock.Reset();
  m_Duration1 = m_Duration2 = 0;
  // Names the launch whose sound is due: 1 or 2 is waited for, and 3 means both have sounded.
  soundState = 1;
}

void FxCallDown::InitFx(QelBrainData_Skill& skill) {
  playerId = FxPlayerIdOf(skill);
  const TableSkillData* row = skill.TableConfig();
  m_Duration1 = row ? row->Ref().GetParamFloat("Duration1") : 0;
  m_Duration2 = row ? row->Ref().GetParamFloat("Duration2") : 0;
  m_Clock.Reset();
  soundState = 1;
  // The launch point if no caster can be found.
  shootPos = GetTransform().Position();
  if (QelAILibVornAgent_Unit* caster = FxUnitAgentOf(FxCasterOf(skill))) {
    const Vec3 from = caster->MyTransform().Position();
    // Three tenths of the way from the caster to the effect: with the caster at x 0 and the effect
    // at x 10, the rocket rises at x 3.
    shootPos = from + (GetTransform().Position() - from) * 0.3f;
  }
  // The waiting effect starts at 2 s, when the second launch ends, and stops 0.1 s before the
  // second impact.
  Invoke("ShowWaitingFx", 2, [this] { Show(m_Particle2.Get(), true); });
  Invoke("CloseWaitingFx", m_Duration2 - 0.1f, [this] { Show(m_Particle2.Get(), false); });
}

// Phases 1 and 2 are the launches, 3 and 4 the falls, 0 the time between. Each window leaves out
// its start and includes its end, so 1.5 is still phase 1. Where windows overlap the earlier test
// wins.
int FxCallDown::PhaseAt(float t) const {
  if (t > 1 && t <= 1.5f) return 1;
  if (t > 1.5f && t <= 2) return 2;
  if (t > m_Duration1 - RocketDuration && t <= m_Duration1) return 3;
  if (t > m_Duration2 - 1 && t <= m_Duration2) return 4;
  return 0;
}

// Without an audio manager the effect stays silent.
void FxCallDown::Sound(const char* name) const {
  if (AudioManager::Instance()) FxPlayWatchedSound(playerId, name);
}

void FxCallDown::Update() {
  m_Clock.Tick(GetEngine().Time().DeltaTime());
  plat::Transform* rocket = m_Rocket.Get();
  if (!rocket) return;
  const float t = m_Clock.Timer();
  const int phase = PhaseAt(t);
  if (phase == 1 || phase == 2) {
    // A launch lasts many frames, and the state moves on at the first of them, so its sound plays
    // once.
    if (soundState == phase) {
      soundState = phase + 1;
      Sound("gyrocoper skill");
    }
    // Turned half round for the climb; the fall sets the rotation back to zero.
    rocket->SetLocalEulerAngles({180, 0, 0});
    rocket->GetGameObject().SetActive(true);
    // Doubling turns the half-second window into 0 to 1: at t 1.25 the rocket is half way up.
    const float h = FxLerp(0, RocketHeight, (t - (phase == 1 ? 1.0f : 1.5f)) * 2);
    // A world position, since the rocket rises from the launch point; the fall below uses local
    // coordinates, above the effect itself.
    rocket->SetPosition(shootPos + Vec3{0, h, 0});
  } else if (phase == 3 || phase == 4) {
    rocket->SetLocalEulerAngles({0, 0, 0});
    rocket->GetGameObject().SetActive(true);
    const float end = phase == 3 ? m_Duration1 : m_Duration2;
    // The last second before the impact runs from 0 to 1: with an end of 4 and t at 3.75, a
    // quarter of the height is left.
    rocket->SetLocalPosition({0, FxLerp(RocketHeight, 0, t - end + 1), 0});
  } else {
    rocket->SetLocalPosition({0, RocketHeight, 0});
    rocket->GetGameObject().SetActive(false);
  }
}

// Each call is one impact: the burst is restarted, shown for a second and hidden again.
void FxCallDown::UpdateFx(QelBrainData_Skill&, const std::any&, std::int64_t, std::int64_t, std::int64_t) {
  if (plat::ParticleSystem* burst = m_Particle.Get()) {
    burst->GetGameObject().SetActive(true);
    burst->Play(true);
    Invoke("DisableParticle", 1, [this] {
      // The reference is read again here because the particle may have gone during that second.
      if (plat::ParticleSystem* b = m_Particle.Get()) b->GetGameObject().SetActive(false);
    });
  }
  // The impact is heard once both launch sounds have been started.
  if (soundState == 3) Sound("gyrocoper skill 2");
}

// ---- GhostShip ----

void FxGhostShip::OnCopied(const plat::CopyMap& map) {
  m_Ship = map.Remap(m_Ship);
  m_Ring = map.Remap(m_Ring);
  m_Explosion = map.Remap(m_Explosion);
}

void FxGhostShip::ResetFx() {
  vfxPlayed = false;
  m_Elapsed = 0;
  // Keeps Update quiet until InitFx gives the real duration; with zero it would count as arrived
  // on the first frame.
  m_Duration = 8;
  Show(m_Ship.Get(), false);
  Show(m_Ring.Get(), false);
  Show(m_Explosion.Get(), false);
}

void FxGhostShip::InitFx(QelBrainData_Skill& skill) {
  // The context and id are kept, not the skill, because the skill is looked up afresh when the
  // ship arrives.
  m_Context = skill.Context();
  skillBrainId = skill.BrainId();
  m_Radius = 8;
  m_Duration = RowDuration(skill);
  const Vec3 spawn = SpawnPosition(skill);
  plat::CosmeticRandom& random = plat::Cosmetic();
  // Whole-range draws with both ends included: towards the board's middle from the target.
  auto draw = [&random](float lo, float hi) { return lo + (hi - lo) * (static_cast<float>(random.NextU32() % 10001u) / 10000.0f); };
  // The sign is chosen against the spawn's side: a spawn at x 5, z 1 draws x from -6 to 0 and z
  // from 0 to 8.
  const float x = spawn.x > 6 * 0.5f ? draw(-6, 0) : draw(0, 6);
  const float z = spawn.z > 4 ? draw(-8, 0) : draw(0, 8);
  m_Heading = {x, 0, z};
  if (plat::Transform* ship = m_Ship.Get()) {
    ship->GetGameObject().SetActive(true);
    // The ship starts this far along the local forward axis; with the root turned to the heading,
    // it sails in from that side.
    ship->SetLocalPosition({0, 0, m_Radius});
  }
  // Both draws can come out as 0, which would leave no direction to look in.
  if (m_Heading.SqrLength() > 0) GetTransform().LookAt(GetTransform().Position() + m_Heading, Vec3::Up());
}

void FxGhostShip::Update() {
  // Time stops at the duration. The clamp needs a duration that is not negative.
  m_Elapsed = std::clamp(m_Elapsed + GetEngine().Time().DeltaTime(), 0.0f, m_Duration);
  if (plat::Transform* ship = m_Ship.Get()) {
    Vec3 p = ship->LocalPosition();
    // With a duration of 4, one second takes the ship from 8 to 6. A zero duration puts it at the
    // centre at once.
    p.z = FxLerp(m_Radius, 0, m_Duration > 0 ? m_Elapsed / m_Duration : 1);
    ship->SetLocalPosition(p);
  }
  // The ring announces the last two seconds; a shorter effect shows it from the first frame.
  if (m_Elapsed >= m_Duration - 2) Show(m_Ring.Get(), true);
  if (m_Elapsed < m_Duration) return;
  Show(m_Ship.Get(), false);
  Show(m_Ring.Get(), false);
  Show(m_Explosion.Get(), true);
  // The code above may repeat every frame after arrival without harm; the sound may not.
  if (vfxPlayed || !m_Context) return;
  vfxPlayed = true;
  // Gives null when the brain is gone or is not a skill, and then no sound plays. The flag is
  // already set, so it is not tried again.
  auto* skill = dynamic_cast<QelBrainData_Skill*>(QelAILibInterface::GetBrainData(*m_Context, skillBrainId, eQelAIType::Skill));
  if (QelAILibVornAgent* agent = skill ? AgentOf(skill) : nullptr)
    agent->PlaySound(eQelSfxType::Unit, "kunkka skill 2", FxPlayerIdOf(*skill), 1);
}

// ---- HeatSeekingMissile ----

void FxHeatSeekingMissile::OnCopied(const plat::CopyMap& map) {
  m_Rocket = map.Remap(m_Rocket);
  m_RocketTrail = map.Remap(m_RocketTrail);
  m_Explosion = map.Remap(m_Explosion);
}

void FxHeatSeekingMissile::ResetFx() {
  Show(m_Rocket.Get(), false);
  if (plat::TrailRenderer* trail = m_RocketTrail.Get()) trail->Clear();
  Show(m_Explosion.Get(), false);
  m_Clock.Reset();
}

float FxHeatSeekingMissile::Curve(float t) const {
  // A curve that has been set replaces the default hump; the default gives 0.75 at t 0.25.
  if (m_HeightCurve) return m_HeightCurve(t);
  return 4 * t * (1 - t);  // a hump: 0 at both ends, 1 in the middle
}

void FxHeatSeekingMissile::InitFx(QelBrainData_Skill& skill) {
  // Taken from this cast's own state, not from the table row.
  m_Duration = skill.m_DynamicStruct.m_Duration.floatValue();
  if (QelAILibVornAgent* agent = AgentOf(skill.m_DynamicStruct.m_TargetBrain.Get(skill.Context())))
    m_TargetAgent = agent;
  QelAILibVornAgent* target = m_TargetAgent.Get();
  // Without a target the rocket stays hidden, and Step returns early too.
  if (!target) return;
  Show(m_Rocket.Get(), true);
  m_SrcPos = m_LastPosition = SpawnPosition(skill);
  m_TargetPos = target->MyTransform().LocalPosition();
  plat::CosmeticRandom& random = plat::Cosmetic();
  // Horizontal and at right angles to the flight. It is zero when the target is straight above or
  // below the source, hence the test before normalising.
  const Vec3 side = Vec3::Cross(m_TargetPos - m_SrcPos, Vec3::Up());
  m_OffsetLateral = (side.SqrLength() > 0 ? side.Normalized() : Vec3{}) * random.Range(-1.0f, 1.0f);
  if (plat::Transform* rocket = m_Rocket.Get()) rocket->SetForward(Vec3::Up());
  // Longer flights arc higher: a duration of 2 gives a peak between 2 and 3.2.
  m_Height = m_Duration * random.Range(1.0f, 1.6f);
  // Places the rocket at once, so it is not seen for a frame where the last flight left it.
  Step();
}

void FxHeatSeekingMissile::Update() {
  m_Clock.Tick(GetEngine().Time().DeltaTime());
  Step();
}

void FxHeatSeekingMissile::Step() {
  QelAILibVornAgent* target = m_TargetAgent.Get();
  plat::Transform* rocket = m_Rocket.Get();
  if (!target || !rocket) return;
  // Read again each step, so the path bends after a moving target and still ends on it.
  m_TargetPos = target->MyTransform().LocalPosition();
  const float t = std::clamp(m_Duration > 0 ? m_Clock.Timer() / m_Duration : 1.0f, 0.0f, 1.0f);
  const Vec3 p = FxLerp(m_SrcPos, m_TargetPos, t);
  const float c = Curve(t);
  const Vec3 at{p.x, FxLerp(SrcHeight, DstHeight, t) + c * m_Height, p.z};
  // The sideways offset grows and fades with the curve, so with the default one the rocket starts
  // at the source, ends on the target and swings out in between.
  rocket->SetLocalPosition(at + m_OffsetLateral * c);
  const Vec3 d = at - m_LastPosition;
  // The limit is squared, so it means 0.1 units. The last position moves on just when the limit is
  // passed, so tiny steps add up instead of giving an unsteady direction.
  if (d.SqrLength() > 0.01f) {
    // The step is in the parent's space, while the forward axis is set in world space.
    rocket->SetForward(rocket->Parent() ? rocket->Parent()->TransformDirection(d) : d);
    m_LastPosition = at;
  }
  // Stays true once reached, so the explosion is placed again each step and follows the target.
  if (t >= 1) {
    rocket->GetGameObject().SetActive(false);
    if (plat::Transform* boom = m_Explosion.Get()) {
      boom->SetLocalPosition(rocket->LocalPosition());
      boom->GetGameObject().SetActive(true);
    }
  }
}

// ---- IllusoryOrb ----

void FxIllusoryOrb::InitFx(QelBrainData_Skill& skill) {
  m_StartPos = SpawnPosition(skill);
  GetTransform().SetLocalPosition(m_StartPos);
  m_TargetPos = ToVector3(skill.m_DynamicStruct.m_TargetPosition);
  m_Duration = RowDuration(skill);
  // The clock and end flag are restarted here, so this effect does not count on a reset before
  // InitFx.
  m_Clock.Reset();
  playedEndFx = false;
  // The end effect is played through the player's agent, not as a part of the orb; without one it
  // is left out.
  m_agentPlayer = dynamic_cast<QelAILibVornAgent_Player*>(AgentOf(skill.PlayerBrain()));
  m_Started = true;
}

void FxIllusoryOrb::Update() {
  if (!m_Started) return;
  m_Clock.Tick(GetEngine().Time().DeltaTime());
  const float p = m_Clock.Progress(m_Duration);
  GetTransform().SetLocalPosition(FxLerp(m_StartPos, m_TargetPos, p));
  // Slightly before arrival: at 1.96 s for a duration of 2. The flag keeps later frames from
  // playing it again.
  if (p >= 0.98f && !playedEndFx && m_agentPlayer.Get()) {
    playedEndFx = true;
    FxPlayAgentEffect(m_agentPlayer.Get(), "fx_Puck_End", GetTransform().LocalPosition(), true, 2);
  }
}

// ---- PlasmaField ----

float FxPlasmaField::Breadth(float elapsed, float duration, float half, float radius) {
  // A triangle over time that also avoids dividing by zero. With a duration of 4, half of 2 and
  // radius 6, the breadth is 3 at 1 s, 6 at 2 s, 3 at 3 s and 0 at 4 s.
  if (half <= 0) return 0;
  if (elapsed <= half) return elapsed * radius / half;
  if (elapsed < duration) return (duration - elapsed) * radius / half;
  return 0;
}

void FxPlasmaField::ResetFx() {
  m_Elapsed = 0;
  // Zero scale keeps the field unseen until Update widens it.
  GetTransform().SetLocalScale({0, 0, 0});
}

void FxPlasmaField::InitFx(QelBrainData_Skill& skill) {
  m_Duration = RowDuration(skill);
  m_Radius = RowRadius(skill);
}

void FxPlasmaField::Update() {
  m_Elapsed = std::clamp(m_Elapsed + GetEngine().Time().DeltaTime(), 0.0f, m_Duration);
  const float b = Breadth(m_Elapsed, m_Duration, m_Duration * 0.5f, m_Radius);
  // Widens along the ground with a fixed height; the newer variant below scales all three axes
  // alike.
  GetTransform().SetLocalScale({b, 1, b});
}

void FxPlasmaFieldNew::OnCopied(const plat::CopyMap& map) {
  // The loop variable must be a reference, or the remapped values would be lost.
  for (auto& p : Particles) p = map.Remap(p);
}

void FxPlasmaFieldNew::ResetFx() {
  m_Elapsed = 0;
  GetTransform().SetLocalScale({0, 0, 0});
  // The first entry is treated as the root: stopping, clearing and playing it with true takes its
  // child systems along.
  if (plat::ParticleSystem* root = Particles.empty() ? nullptr : Particles.front().Get()) {
    root->Stop(true);
    root->Clear(true);
  }
}

void FxPlasmaFieldNew::InitFx(QelBrainData_Skill& skill) {
  m_Duration = RowDuration(skill);
  m_Radius = RowRadius(skill);
  halfDuration = m_Duration * 0.5f;
  if (plat::ParticleSystem* root = Particles.empty() ? nullptr : Particles.front().Get()) root->Play(true);
}

void FxPlasmaFieldNew::Update() {
  m_Elapsed = std::clamp(m_Elapsed + GetEngine().Time().DeltaTime(), 0.0f, m_Duration);
  const float a = FxPlasmaField::Breadth(m_Elapsed, m_Duration, halfDuration, m_Radius);
  GetTransform().SetLocalScale({a, a, a});
}

plat::Routine FxPlasmaFieldNew::InitParticles() {
  // The duration is read after this wait, so a value set by InitFx in the meantime is the one
  // used.
  co_await plat::WaitSeconds(0.1f);
  for (std::size_t i = 0; i < Particles.size(); ++i)
    if (plat::ParticleSystem* ps = Particles[i].Get()) {
      ps->Main().m_Duration = m_Duration;
      // Systems before this index keep their own particle lifetime and take just the duration.
      if (static_cast<int>(i) >= SetLifeTimeIdx) ps->Main().m_StartLifetime = m_Duration;
    }
  co_await plat::NextFrame();
  if (plat::ParticleSystem* root = Particles.empty() ? nullptr : Particles.front().Get()) root->Play(true);
}

// ---- PowerShot ----

void FxPowerShot::OnCopied(const plat::CopyMap& map) {
  m_Trail = map.Remap(m_Trail);
  m_FxTrail = map.Remap(m_FxTrail);
}

void FxPowerShot::ResetFx() {
  if (plat::TrailRenderer* trail = m_Trail.Get()) {
    // The old points go and the trail is switched off, so the jump to the next source draws no
    // streak.
    trail->Clear();
    trail->SetEnabled(false);
  }
  Show(m_FxTrail.Get(), false);
  m_Clock.Reset();
  m_Started = false;
}

void FxPowerShot::InitFx(QelBrainData_Skill& skill) {
  m_Duration = RowDuration(skill);
  m_Src = SpawnPosition(skill);
  m_Dst = ToVector3(skill.m_DynamicStruct.m_TargetPosition);
  GetTransform().SetLocalPosition(m_Src);
  const Vec3 dir = m_Dst - m_Src;
  // With source and target equal there is no direction, and the old rotation stays.
  if (dir.SqrLength() > 0) {
    plat::Transform* parent = GetTransform().Parent();
    GetTransform().SetForward(parent ? parent->TransformDirection(dir) : dir);
  }
  // Enabled after the effect has been moved to the source, so the trail begins there.
  if (plat::TrailRenderer* trail = m_Trail.Get()) trail->SetEnabled(true);
  Show(m_FxTrail.Get(), true);
  m_Started = true;
}

void FxPowerShot::Update() {
  if (!m_Started) return;
  m_Clock.Tick(GetEngine().Time().DeltaTime());
  GetTransform().SetLocalPosition(FxLerp(m_Src, m_Dst, m_Clock.Progress(m_Duration)));
}

// ---- Ravage ----

void FxRavage::OnCopied(const plat::CopyMap& map) {
  for (auto& c : m_Cones) c = map.Remap(c);
  cone = map.Remap(cone);
  // The entries refer to the original's cones; ResetFx fills the list again from the remapped
  // ones.
  m_ConesInvisible.clear();
  m_ConesVisible.clear();
}

void FxRavage::ResetFx() {
  m_Elapsed = 0;
  // A random turn about the vertical axis, so repeated casts do not show the same pattern.
  GetTransform().SetLocalRotation(plat::Quat::AngleAxis(static_cast<float>(plat::Cosmetic().Range(0, 360)), Vec3::Up()));
  m_ConesInvisible.clear();
  m_ConesVisible.clear();
  for (auto& c : m_Cones)
    if (plat::Transform* t = c.Get()) {
      // The squared distance from the centre is stored once, so Update can compare without square
      // roots.
      m_ConesInvisible.push_back({t->LocalPosition().SqrLength(), t, 0});
      t->GetGameObject().SetActive(false);
    }
}

void FxRavage::InitFx(QelBrainData_Skill& skill) {
  m_Duration = RowDuration(skill);
  m_Radius = RowRadius(skill);
}

float FxRavage::ConeHeight(float age) {
  // Rises to 1 at 0.25 s and falls to 0 at 0.5 s: ages 0.1 and 0.4 both give 0.4.
  if (age <= 0.25f) return 4 * age;
  return (0.5f - age) * 4;
}

void FxRavage::Update() {
  m_Elapsed = std::clamp(m_Elapsed + GetEngine().Time().DeltaTime(), 0.0f, m_Duration);
  // The radius the wave has reached: a third of the duration with a radius of 6 gives 2, which
  // starts cones whose squared distance is below 4.
  const float distance = FxLerp(0, m_Radius, m_Duration > 0 ? m_Elapsed / m_Duration : 1);
  const float now = GetEngine().Time().Time();
  // Walks backwards so erasing an entry does not shift the ones still to be visited.
  for (std::size_t k = m_ConesInvisible.size(); k-- > 0;) {
    if (distance * distance <= m_ConesInvisible[k].sqrDistance) continue;
    // Copied out because the entry is erased on the next line.
    ConeInfo info = m_ConesInvisible[k];
    m_ConesInvisible.erase(m_ConesInvisible.begin() + static_cast<std::ptrdiff_t>(k));
    // Uses engine time since m_Elapsed stops at the duration, while cones raised last still need
    // half a second to finish.
    info.timeStart = now;
    if (plat::Transform* t = info.cone.Get()) t->GetGameObject().SetActive(true);
    m_ConesVisible.push_back(info);
  }
  // Cones raised in this frame are already included, at age 0 and height 0.
  for (std::size_t k = m_ConesVisible.size(); k-- > 0;) {
    plat::Transform* t = m_ConesVisible[k].cone.Get();
    const float age = now - m_ConesVisible[k].timeStart;
    if (age <= 0.5f) {
      if (t) {
        Vec3 p = t->LocalPosition();
        p.y = ConeHeight(age);
        t->SetLocalPosition(p);
      }
      continue;
    }
    if (t) t->GetGameObject().SetActive(false);
    m_ConesVisible.erase(m_ConesVisible.begin() + static_cast<std::ptrdiff_t>(k));
  }
}

// Adds a hundred copies of the cone on each call, on top of those already listed. They join the
// wave after the next ResetFx.
void FxRavage::Generate() {
  plat::GameObject* original = cone.Get();
  if (!original) return;
  plat::CosmeticRandom& random = plat::Cosmetic();
  for (int i = 0; i < 100; ++i) {
    // A point inside the circle: the square root keeps the points evenly spread.
    const float r = radius * std::sqrt(random.Value());
    const float a = random.Range(0.0f, 6.2831853f);
    plat::GameObject& copy = GetEngine().Copy(*original, &GetTransform());
    copy.GetTransform().SetLocalPosition({r * std::cos(a), 0, r * std::sin(a)});
    m_Cones.emplace_back(&copy.GetTransform());
  }
}

// ---- RemoteMines ----

void FxRemoteMines::OnCopied(const plat::CopyMap& map) {
  m_Bomb = map.Remap(m_Bomb);
  m_Explosion = map.Remap(m_Explosion);
}

void FxRemoteMines::ResetFx() {
  m_Clock.Reset();
  Show(m_Explosion.Get(), false);
  Show(m_Bomb.Get(), true);
  soundPlayed = false;
  m_Started = false;
}

void FxRemoteMines::InitFx(QelBrainData_Skill& skill) {
  m_Duration = RowDuration(skill);
  soundPlayed = false;
  playerId = FxPlayerIdOf(skill);
  m_Started = true;
}

void FxRemoteMines::Update() {
  // Without this the mine would be judged by a duration InitFx has not yet set.
  if (!m_Started) return;
  m_Clock.Tick(GetEngine().Time().DeltaTime());
  if (m_Clock.Timer() < m_Duration) return;
  Show(m_Bomb.Get(), false);
  Show(m_Explosion.Get(), true);
  // Heard just for the player being watched. The flag is set when the sound really plays, so until
  // then the test repeats each frame.
  if (!soundPlayed && FxIsWatchedPlayer(playerId) && AudioManager::Instance()) {
    soundPlayed = true;
    AudioManager::Instance()->PlaySfx(eQelSfxType::Unit, SfxExplosion, 1, 1, nullptr);
  }
}

// ---- RequiemOfSouls ----

void FxRequiemOfSouls::OnCopied(const plat::CopyMap& map) {
  m_Bullet = map.Remap(m_Bullet);
  // The bullets belong to the original; the copy makes its own as lines arrive.
  m_InfoList.clear();
}

void FxRequiemOfSouls::OnCreate() {
  m_CachedTransform = &GetTransform();
  // The bullet is a pattern for copying and is not itself shown.
  Show(m_Bullet.Get(), false);
}

void FxRequiemOfSouls::ResetFx() {
  // Bullets are hidden and kept for the next cast, not destroyed.
  for (BulletInfo& info : m_InfoList) {
    info.blendInfo.Clear();
    Show(info.bullet.Get(), false);
    for (auto& t : info.trails)
      if (plat::TrailRenderer* tr = t.Get()) tr->Clear();
    Show(info.mesh.Get(), true);
  }
}

void FxRequiemOfSouls::InitFx(QelBrainData_Skill& skill) { m_Duration = RowDuration(skill); }

void FxRequiemOfSouls::UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t line, std::int64_t x,
                                std::int64_t z) {
  // A negative line ends the cast: the meshes go, but the bullets stay active so their trails can
  // remain. ResetFx turns the meshes on again.
  if (line < 0) {
    for (BulletInfo& info : m_InfoList) Show(info.mesh.Get(), false);
    return;
  }
  if (line >= static_cast<std::int64_t>(m_InfoList.size())) {
    plat::Transform* original = m_Bullet.Get();
    if (!original) return;
    plat::GameObject& copy = GetEngine().Copy(original->GetGameObject(), nullptr);
    copy.GetTransform().SetParent(m_CachedTransform.Get(), true);
    BulletInfo info;
    info.bullet = &copy.GetTransform();
    // Inactive objects are included because the copy comes from the hidden pattern.
    for (plat::TrailRenderer* tr : copy.GetComponentsInChildren<plat::TrailRenderer>(true)) info.trails.emplace_back(tr);
    if (plat::MeshRenderer* mesh = copy.GetComponentInChildren<plat::MeshRenderer>(true)) info.mesh = &mesh->GetTransform();
    info.blendInfo.SetPart(&copy.GetTransform());
    m_InfoList.push_back(std::move(info));
    if (line >= static_cast<std::int64_t>(m_InfoList.size())) return;  // a line skipped: wait for it
  }
  BulletInfo& info = m_InfoList[static_cast<std::size_t>(line)];
  Show(info.bullet.Get(), true);
  info.blendInfo.Place(RawPosition(x, z));
  if (plat::Transform* mesh = info.mesh.Get()) {
    // Shrinks the mesh from full length to a quarter over the duration; half way through the
    // factor is 0.625.
    const float f = FxLerp(1, 0.25f, m_Duration > 0 ? skill.m_StaticStruct.m_StateStruct.StateTime().floatValue() / m_Duration : 1);
    // Read once, before the scale is first changed; reading it each time would compound the
    // shrinking.
    if (s_ScaleZ == 0) s_ScaleZ = mesh->LocalScale().z;
    mesh->SetLocalScale({1, 1, s_ScaleZ * f});
    // The offset follows the length, so the mesh shifts as it shrinks: a stored scale of 2 at
    // factor 0.5 gives length 1 and offset 1.
    mesh->SetLocalPosition({0, s_ScaleZ * f, 0});
  }
}

// ---- RequiemOfSoulsNew ----

void FxRequiemOfSoulsNew::OnCopied(const plat::CopyMap& map) {
  m_Bullet = map.Remap(m_Bullet);
  FxShow = map.Remap(FxShow);
  bullets.clear();
}

void FxRequiemOfSoulsNew::OnCreate() {
  m_CachedTransform = &GetTransform();
  Show(m_Bullet.Get(), false);
  if (plat::ParticleSystem* show = FxShow.Get()) show->GetGameObject().SetActive(false);
}

void FxRequiemOfSoulsNew::HideAll() {
  // The entries stay in the list, so the next cast reuses the bullets already made.
  for (FxSmoothedPart& b : bullets) {
    Show(b.Part(), false);
    b.Clear();
  }
}

void FxRequiemOfSoulsNew::ResetFx() {
  HideAll();
  if (plat::ParticleSystem* show = FxShow.Get()) show->GetGameObject().SetActive(false);
}

void FxRequiemOfSoulsNew::InitFx(QelBrainData_Skill& skill) {
  const TableSkillData* row = skill.TableConfig();
  // The number of directions, needed to spread the bullets evenly; 0 leaves them all at angle 0.
  totalCount = row ? row->Ref().GetParamInt("Line") : 0;
  if (plat::ParticleSystem* show = FxShow.Get()) {
    show->GetGameObject().SetActive(true);
    show->GetTransform().SetLocalPosition(SpawnPosition(skill));
  }
}

void FxRequiemOfSoulsNew::UpdateFx(QelBrainData_Skill&, const std::any&, std::int64_t line, std::int64_t x,
                                   std::int64_t z) {
  // Here the end signal hides whole bullets, where the older effect hides just the meshes.
  if (line < 0) {
    HideAll();
    return;
  }
  if (line >= static_cast<std::int64_t>(bullets.size())) {
    plat::Transform* original = m_Bullet.Get();
    if (!original) return;
    plat::GameObject& copy = GetEngine().Copy(original->GetGameObject(), m_CachedTransform.Get());
    float a = 0;
    // The list's size is the new bullet's index because it is read before the bullet is added.
    // With 18 lines the step is 20 degrees: bullet 0 gets 180 and bullet 9 wraps from 360 to 0.
    if (totalCount > 0) a = std::fmod(360.0f / static_cast<float>(totalCount) * static_cast<float>(bullets.size()) + 180, 360.0f);
    copy.GetTransform().SetLocalEulerAngles({-90, 0, a});
    bullets.emplace_back();
    bullets.back().SetPart(&copy.GetTransform());
    if (line >= static_cast<std::int64_t>(bullets.size())) return;
  }
  FxSmoothedPart& b = bullets[static_cast<std::size_t>(line)];
  Show(b.Part(), true);
  b.Place(RawPosition(x, z));
}

// ---- WildAxes ----

void FxWildAxes::OnCopied(const plat::CopyMap& map) {
  m_Axe1 = map.Remap(m_Axe1);
  m_Axe2 = map.Remap(m_Axe2);
}

void FxWildAxes::HideAxes() {
  for (plat::Transform* axe : {m_Axe1.Get(), m_Axe2.Get()})
    if (axe) {
      axe->GetGameObject().SetActive(false);
      // Back to the centre, so the next throw does not start where the last one ended.
      axe->SetLocalPosition({});
    }
}

void FxWildAxes::InitFx(QelBrainData_Skill&) { HideAxes(); }

void FxWildAxes::UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t axe, std::int64_t x,
                          std::int64_t z) {
  plat::Transform* axe1 = m_Axe1.Get();
  // The axes stay hidden for the first two state frames. The first axe's flag answers for both, so
  // they are shown together and once.
  if (skill.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount > 2 && axe1 && !axe1->GetGameObject().ActiveSelf()) {
    for (plat::Transform* a : {axe1, m_Axe2.Get()})
      if (a) {
        a->GetGameObject().SetActive(true);
        a->SetLocalPosition({});
      }
  }
  // Number 1 is the first axe; any other number goes to the second.
  FxSmoothedPart& part = axe == 1 ? m_PositionBlendInfo1 : m_PositionBlendInfo2;
  plat::Transform* target = axe == 1 ? axe1 : m_Axe2.Get();
  if (!target) return;
  part.SetPart(target);
  part.Place(RawPosition(x, z));
}
