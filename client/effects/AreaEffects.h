// The effects of skills that act on an area or send something across the board: fields that grow
// and shrink, missiles, orbs, a ship, rockets, waves of cones, rings of souls and flying axes.
// Board coordinates are local to the player agent the effect hangs under. Visual draws use the
// engine's cosmetic generator, never the simulation's.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "client/effects/FxPatterns.h"
#include "client/effects/FxSkill.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "scene/agents/QelAILibVornAgent.h"

namespace plat {
class ParticleSystem;
class TrailRenderer;
}  // namespace plat
class QelAILibVornAgent;
class QelContext;

class FxCallDown : public FxSkill {
 public:
  static constexpr float RocketHeight = 15, RocketDuration = 1;
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxCallDown>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t, std::int64_t, std::int64_t) override;
  // Which phase a time falls in: 1, 2 the launches, 3, 4 the falls, 0 none.
  int PhaseAt(float t) const;

  plat::Ref<plat::Transform> m_Rocket;          // template
  plat::Ref<plat::ParticleSystem> m_Particle;   // template: the impact burst
  plat::Ref<plat::GameObject> m_Particle2;      // template: the waiting marker
  float m_Duration1 = 0, m_Duration2 = 0;
  FxClock m_Clock;
  int soundState = 1;
  plat::Vec3 shootPos{};
  std::int64_t playerId = 0;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void ResetFx() override;
  void Update() override;

 private:
  void Sound(const char* name) const;
};

class FxGhostShip : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxGhostShip>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;

  plat::Ref<plat::Transform> m_Ship;                 // template
  plat::Ref<plat::GameObject> m_Ring, m_Explosion;  // template
  float m_Radius = 8;
  float m_Duration = 8;
  float m_Elapsed = 0;
  std::int64_t skillBrainId = 0;
  bool vfxPlayed = false;
  plat::Vec3 m_Heading{};  // the drawn heading (x, 0, z)

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void ResetFx() override;
  void Update() override;

 private:
  QelContext* m_Context = nullptr;
};

class FxHeatSeekingMissile : public FxSkill {
 public:
  static constexpr float SrcHeight = 1.3f, DstHeight = 0.75f;
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxHeatSeekingMissile>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;

  plat::Ref<plat::Transform> m_Rocket;             // template
  plat::Ref<plat::TrailRenderer> m_RocketTrail;    // template
  plat::Ref<plat::Transform> m_Explosion;          // template
  std::function<float(float)> m_HeightCurve;       // template, over 0..1; a hump by default
  float m_Duration = 0, m_Height = 0;
  FxClock m_Clock;
  plat::Vec3 m_SrcPos{}, m_TargetPos{}, m_LastPosition{}, m_OffsetLateral{};
  plat::Ref<QelAILibVornAgent> m_TargetAgent;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void ResetFx() override;
  void Update() override;

 private:
  void Step();
  float Curve(float t) const;
};

class FxIllusoryOrb : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxIllusoryOrb>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;

  plat::Vec3 m_StartPos{}, m_TargetPos{};
  float m_Duration = 0;
  FxClock m_Clock;
  plat::Ref<QelAILibVornAgent> m_agentPlayer;
  bool playedEndFx = false;

 protected:
  void Update() override;

 private:
  bool m_Started = false;
};

class FxPlasmaField : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxPlasmaField>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  // The field's width at an elapsed time: out to the radius by half the duration, back by its end.
  static float Breadth(float elapsed, float duration, float half, float radius);

  float m_Duration = 0, m_Radius = 0, m_Elapsed = 0;

 protected:
  void ResetFx() override;
  void Update() override;
};

class FxPlasmaFieldNew : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxPlasmaFieldNew>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  // Sets the systems' durations and lifetimes, then plays the first (started by nothing).
  plat::Routine InitParticles();

  std::vector<plat::Ref<plat::ParticleSystem>> Particles;  // template; the first is the root system
  int SetLifeTimeIdx = 0;                                  // template
  float m_Duration = 0, m_Radius = 0, m_Elapsed = 0, halfDuration = 0;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void ResetFx() override;
  void Update() override;
};

class FxPowerShot : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxPowerShot>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;

  plat::Ref<plat::TrailRenderer> m_Trail;  // template
  plat::Ref<plat::GameObject> m_FxTrail;   // template
  plat::Vec3 m_Src{}, m_Dst{};
  float m_Duration = 0;
  FxClock m_Clock;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void ResetFx() override;
  void Update() override;

 private:
  bool m_Started = false;
};

class FxRavage : public FxSkill {
 public:
  static constexpr float radius = 4;
  struct ConeInfo {
    float sqrDistance = 0;
    plat::Ref<plat::Transform> cone;
    float timeStart = 0;
  };
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxRavage>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  // Authoring: 100 copies of `cone` at random points inside the circle of `radius`.
  void Generate();
  // A cone's height at an age: up to 1 in a quarter second, down again in the next.
  static float ConeHeight(float age);

  std::vector<plat::Ref<plat::Transform>> m_Cones;  // template
  plat::Ref<plat::GameObject> cone;                 // template
  std::vector<ConeInfo> m_ConesInvisible, m_ConesVisible;
  float m_Duration = 0, m_Radius = 0, m_Elapsed = 0;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void ResetFx() override;
  void Update() override;
};

class FxRemoteMines : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxRemoteMines>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t, std::int64_t, std::int64_t) override {
    InitFx(skill);
  }

  plat::Ref<plat::GameObject> m_Bomb, m_Explosion;  // template
  std::string SfxExplosion = "sfx_skill_remoteMines";  // template
  float m_Duration = 0;
  FxClock m_Clock;
  std::int64_t playerId = 0;
  bool soundPlayed = false;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void ResetFx() override;
  void Update() override;

 private:
  bool m_Started = false;
};

class FxRequiemOfSouls : public FxSkill {
 public:
  struct BulletInfo {
    plat::Ref<plat::Transform> bullet;
    std::vector<plat::Ref<plat::TrailRenderer>> trails;
    plat::Ref<plat::Transform> mesh;
    FxSmoothedPart blendInfo;
  };
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxRequiemOfSouls>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t line, std::int64_t x, std::int64_t z) override;

  plat::Ref<plat::Transform> m_Bullet;  // template
  std::vector<BulletInfo> m_InfoList;
  float m_Duration = 0;
  static inline float s_ScaleZ = 0;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void OnCreate() override;
  void ResetFx() override;

 private:
  plat::Ref<plat::Transform> m_CachedTransform;
};

class FxRequiemOfSoulsNew : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxRequiemOfSoulsNew>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t line, std::int64_t x, std::int64_t z) override;

  plat::Ref<plat::Transform> m_Bullet;         // template
  plat::Ref<plat::ParticleSystem> FxShow;      // template
  float m_Duration = 0;
  int totalCount = 0;
  std::vector<FxSmoothedPart> bullets;  // each bullet with its history

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void OnCreate() override;
  void ResetFx() override;

 private:
  plat::Ref<plat::Transform> m_CachedTransform;
  void HideAll();
};

class FxWildAxes : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxWildAxes>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t axe, std::int64_t x, std::int64_t z) override;

  plat::Ref<plat::Transform> m_Axe1, m_Axe2;  // template
  FxSmoothedPart m_PositionBlendInfo1, m_PositionBlendInfo2;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void OnCreate() override { HideAxes(); }

 private:
  void HideAxes();
};
