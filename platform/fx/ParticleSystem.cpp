// Particle emission, ageing, the play state machine and billboard drawing.
#include "platform/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

// Moves particle systems through stopped, playing and paused, and turns their particles into
// quads. Each frame Update passes the delta to Simulate, which ages and moves the live particles,
// emits new ones and then decides whether the system has stopped. Emission is tracked apart from
// the state, so a system that no longer emits stays Playing until its last particle dies. The
// control calls act on the list Targets returns, and the renderer only reads the particles of the
// system on its own object.
std::vector<ParticleSystem*> ParticleSystem::Targets(bool withChildren) {
  if (!withChildren) return {this};
  return GetGameObject().GetComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* p : Targets(withChildren)) {
    // Resuming keeps time, emission debt and play count, so it does not count as a restart.
    if (p->m_State == State::Paused) {
      p->m_State = State::Playing;
      continue;
    }
    // A system that is Playing but no longer emitting passes this check: it starts a new cycle
    // while its old particles live on.
    if (p->m_State == State::Playing && p->m_Emitting) continue;
    p->m_State = State::Playing;
    p->m_Emitting = true;
    p->m_Time = 0;
    p->m_EmitDebt = 0;
    p->m_BurstDone = false;
    ++p->m_PlayCount;
  }
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  for (ParticleSystem* p : Targets(withChildren)) {
    p->m_Emitting = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) p->m_Particles.clear();
    // With particles left, a paused system must run again, since Simulate skips paused ones and
    // they would never die out.
    if (p->m_Particles.empty()) p->m_State = State::Stopped;
    else if (p->m_State == State::Paused) p->m_State = State::Playing;
  }
}

void ParticleSystem::Pause(bool withChildren) {
  for (ParticleSystem* p : Targets(withChildren))
    if (p->m_State == State::Playing) p->m_State = State::Paused;
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* p : Targets(withChildren)) p->m_Particles.clear();
}

void ParticleSystem::OnStart() {
  m_Awake = true;
  // The play count check keeps a system that code has already played from being started again.
  if (m_Main.m_PlayOnAwake && m_PlayCount == 0 && m_State == State::Stopped) Play(false);
}

void ParticleSystem::OnEnable() {
  // Before the first start this leaves playing to OnStart, so code can still change the settings.
  if (!m_Awake || !m_Main.m_PlayOnAwake) return;
  m_State = State::Stopped;
  m_Particles.clear();
  Play(false);
}

void ParticleSystem::OnDisable() {
  m_Particles.clear();
  m_Emitting = false;
  m_State = State::Stopped;
}

void ParticleSystem::Update() { Simulate(GetEngine().Time().DeltaTime()); }

void ParticleSystem::Emit(int count) {
  const Transform& t = GetTransform();
  const Vec3 origin = t.Position();
  // Particles beyond the maximum are dropped, not saved for a later step.
  for (int i = 0; i < count && ParticleCount() < m_Main.m_MaxParticles; ++i) {
    Vec3 dir, offset;
    const float a = m_Random.Range(0.0f, 2 * kPi);
    switch (m_Shape.m_Shape) {
      case ParticleShape::Point:
        dir = Vec3::Up();
        break;
      case ParticleShape::Sphere: {
        // A uniform height with its matching circle radius spreads directions evenly over the
        // sphere: z = 0.6 gives r = 0.8.
        const float z = m_Random.Range(-1.0f, 1.0f), r = std::sqrt(std::max(0.0f, 1 - z * z));
        dir = {r * std::cos(a), z, r * std::sin(a)};
        offset = dir * (m_Shape.m_Radius * m_Random.Value());
        break;
      }
      case ParticleShape::Ring:
        dir = {std::cos(a), 0, std::sin(a)};
        offset = dir * m_Shape.m_Radius;
        break;
      case ParticleShape::Cone: {
        const float spread = std::tan(m_Shape.m_Angle * kDegToRad) * m_Random.Value();
        dir = Vec3{spread * std::cos(a), 1, spread * std::sin(a)}.Normalized();
        offset = Vec3{std::cos(a), 0, std::sin(a)} * (m_Shape.m_Radius * m_Random.Value());
        break;
      }
    }
    Particle p;
    p.m_Position = origin + t.TransformDirection(offset);
    p.m_Velocity = t.TransformDirection(dir) * m_Main.m_StartSpeed;
    // The floor keeps Simulate's age / lifetime from dividing by zero.
    p.m_Lifetime = std::max(0.01f, m_Main.m_StartLifetime);
    p.m_Size = m_Main.m_StartSize;
    p.m_Color = m_Main.m_StartColor;
    m_Particles.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (m_State != State::Playing || dt <= 0) return;
  const Vec3 gravity{0, -9.81f * m_Main.m_GravityModifier, 0};
  for (Particle& p : m_Particles) {
    p.m_Age += dt;
    p.m_Velocity += gravity * dt;
    p.m_Position += p.m_Velocity * dt;
    p.m_Color = Color::Lerp(m_Main.m_StartColor, m_Main.m_EndColor, Clamp01(p.m_Age / p.m_Lifetime));
  }
  // Removal comes before emission, so the dead free their places under the maximum and newborns
  // first move in the next step.
  std::erase_if(m_Particles, [](const Particle& p) { return p.m_Age >= p.m_Lifetime; });
  if (m_Emitting) {
    if (!m_BurstDone) {
      Emit(m_Emission.m_BurstCount);
      m_BurstDone = true;
    }
    const float before = m_Time;
    m_Time += dt;
    const float duration = std::max(0.01f, m_Main.m_Duration);
    // A single cycle emits only up to its end: from 0.95 with dt 0.1 and duration 1, that is 0.05
    // s.
    const float emitTime = m_Main.m_Loop ? dt : std::max(0.0f, std::min(m_Time, duration) - before);
    m_EmitDebt += emitTime * m_Emission.m_RateOverTime;
    // The fraction carries over: at 10 per second and dt 0.016 the debt grows by 0.16, so the
    // seventh step reaches 1.12, emits one and keeps 0.12.
    const int n = static_cast<int>(m_EmitDebt);
    m_EmitDebt -= static_cast<float>(n);
    Emit(n);
    if (m_Time >= duration) {
      if (m_Main.m_Loop) {
        // The overshoot is kept, so 1.05 with duration 1 becomes 0.05; the next burst comes in the
        // following step.
        m_Time = std::fmod(m_Time, duration);
        m_BurstDone = false;
      } else {
        m_Emitting = false;
      }
    }
  }
  if (!m_Emitting && m_Particles.empty()) m_State = State::Stopped;
}

void ParticleSystemRenderer::Emit(RenderContext& context) const {
  const auto* ps = GetGameObject().GetComponent<ParticleSystem>();
  if (!ps || ps->Particles().empty()) return;
  RenderBatch b;
  const Vec3 right = context.m_CameraRight, up = context.m_CameraUp;
  for (const Particle& p : ps->Particles()) {
    const float h = p.m_Size * 0.5f;
    // Index of this quad's first corner: the second particle gets base 4 and the triangles 4, 5, 6
    // and 4, 6, 7.
    const int base = static_cast<int>(b.m_Positions.size());
    b.m_Positions.insert(b.m_Positions.end(), {p.m_Position - right * h - up * h, p.m_Position + right * h - up * h,
                                               p.m_Position + right * h + up * h, p.m_Position - right * h + up * h});
    b.m_Colors.insert(b.m_Colors.end(), 4, p.m_Color);
    b.m_Uvs.insert(b.m_Uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    b.m_Indices.insert(b.m_Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  b.m_Material = MaterialAt(0);
  b.m_Lit = false;
  b.m_TwoSided = true;
  context.m_Batches.push_back(std::move(b));
}

}  // namespace plat
