// Particle systems: emit over time and in bursts from a shape, age, fall and fade; play, stop
// (optionally clearing), pause, clear, a settable time, children included on request; systems
// that play on activation start in their first frame (so code may set them up first) and
// restart each time their object becomes active again.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"

namespace plat {

enum class ParticleShape { Point, Sphere, Ring, Cone };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct Particle {
  Vec3 m_Position;  // world space
  Vec3 m_Velocity;
  float m_Age = 0, m_Lifetime = 1, m_Size = 0.2f;
  Color m_Color;
};

class ParticleSystem : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ParticleSystem>(*this); }
  struct MainModule {
    float m_Duration = 1;
    bool m_Loop = false;
    float m_StartLifetime = 1;
    float m_StartSpeed = 2;
    float m_StartSize = 0.2f;
    Color m_StartColor = Color::White();
    Color m_EndColor = Color{1, 1, 1, 0};  // faded out
    float m_GravityModifier = 0;
    bool m_PlayOnAwake = true;
    int m_MaxParticles = 200;
  };
  struct EmissionModule {
    float m_RateOverTime = 10;
    int m_BurstCount = 0;  // emitted at time 0 of each cycle
  };
  struct ShapeModule {
    ParticleShape m_Shape = ParticleShape::Sphere;
    float m_Radius = 0.2f;
    float m_Angle = 25;  // cone half-angle, degrees
  };
  enum class State { Stopped, Playing, Paused };

  MainModule& Main() { return m_Main; }
  const MainModule& Main() const { return m_Main; }
  EmissionModule& Emission() { return m_Emission; }
  ShapeModule& Shape() { return m_Shape; }

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Playing also while particles from an ended cycle are still alive.
  bool IsPlaying() const { return m_State == State::Playing; }
  bool IsPaused() const { return m_State == State::Paused; }
  bool IsStopped() const { return m_State == State::Stopped; }
  bool IsEmitting() const { return m_State == State::Playing && m_Emitting; }
  float Time() const { return m_Time; }
  void SetTime(float t) { m_Time = t < 0 ? 0 : t; }
  int ParticleCount() const { return static_cast<int>(m_Particles.size()); }
  const std::vector<Particle>& Particles() const { return m_Particles; }
  int PlayCount() const { return m_PlayCount; }
  void SetSeed(std::uint64_t seed) { m_Random.Seed(seed); }
  // Advances by `dt` seconds (Update does this with the frame's delta).
  void Simulate(float dt);

 protected:
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // A copy starts stopped and empty; it plays on waking like a fresh one.
  void OnCopied(const CopyMap&) override {
    m_State = State::Stopped;
    m_Emitting = m_BurstDone = m_Awake = false;
    m_Time = m_EmitDebt = 0;
    m_PlayCount = 0;
    m_Particles.clear();
  }

 private:
  std::vector<ParticleSystem*> Targets(bool withChildren);
  void Emit(int count);
  MainModule m_Main;
  EmissionModule m_Emission;
  ShapeModule m_Shape;
  State m_State = State::Stopped;
  bool m_Emitting = false;
  float m_Time = 0, m_EmitDebt = 0;
  int m_PlayCount = 0;
  bool m_BurstDone = false;
  bool m_Awake = false;  // started once: later activations play at once
  std::vector<Particle> m_Particles;
  CosmeticRandom m_Random{0x51A7u};
};

// Draws the particles of the particle system on its object as camera-facing quads.
class ParticleSystemRenderer : public Renderer {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ParticleSystemRenderer>(*this); }
  void Emit(RenderContext& context) const override;
};

}  // namespace plat
