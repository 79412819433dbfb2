// Small components effect templates and scene objects carry for common behaviours: a particle
// start delayed by time or frames, a steady spin, a sound only for the watched board, a stun
// marker hidden while its unit is in the air, a trail that does not streak when its object is
// reused, an object that scrolls and wraps, and a material whose alpha breathes between two values.
// Nothing calls them: they act through the engine's notifications, delayed calls and routines.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "platform/scene/Component.h"

namespace plat {
class MeshRenderer;
class ParticleSystem;
class Renderer;
class TrailRenderer;
}  // namespace plat
class QelAILibVornAgent;
class QelAILibVornAgent_Player;

class PaticlePlayDelay : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<PaticlePlayDelay>(*this); }
  float Delay = 0.2f;
  int DelayFrame = 0;
  bool IncludeChild = true;
  plat::Ref<plat::ParticleSystem> particles;
  std::vector<plat::Ref<plat::TrailRenderer>> Trails;

  bool isPlaying = false;
  int passFrame = 0;
  bool hadChecked = false;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void OnCreate() override;
  void OnEnable() override;
  void Update() override;

 private:
  void SwitchOn();
  void SwitchOff();
  void StartDelay();
};

class FXRotation : public plat::Component {
 public:
  enum class spaceEnum { Local = 0, World = 1 };
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FXRotation>(*this); }
  plat::Vec3 rotateVector{};  // degrees per second
  spaceEnum rotateSpace = spaceEnum::Local;

 protected:
  void Update() override;
};

class FxPlaySound : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxPlaySound>(*this); }
  std::string SfxName;
  float DelayTime = 0;
  plat::Ref<QelAILibVornAgent_Player> agentPlayer;

 protected:
  void OnCreate() override;
  void OnEnable() override;

 private:
  void Play();
};

class StunnedEffect : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<StunnedEffect>(*this); }
  plat::Ref<plat::GameObject> Fx;
  plat::Ref<plat::Renderer> m_Renderer;
  // Below this absolute model height the unit stands on the ground.
  static constexpr float kGroundHeight = 0.1f;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void OnCreate() override;
  void OnEnable() override;
  void Update() override;

 private:
  plat::Ref<plat::Transform> m_Parent;
  plat::Ref<plat::Transform> m_CachedTransform;
  plat::Ref<QelAILibVornAgent> m_Agent;
  bool m_ParentSeen = false;
  void Show(bool on);
};

// Settings only: nothing reads them.
class StunEffectGenerator : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<StunEffectGenerator>(*this); }
  int angleStep = 3;
  float radiusStep = 0.005f;
  float radiusStart = 1;
};

class TrailRendererCleaner : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<TrailRendererCleaner>(*this); }
  float delay = 0.2f;
  plat::Ref<plat::TrailRenderer> r;

 protected:
  void OnCopied(const plat::CopyMap& map) override { r = map.Remap(r); }
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void EnableRenderer();
};

class LoopMoving : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<LoopMoving>(*this); }
  float XSpeed = 0;
  std::vector<float> Ranges;  // [0] wrap-to x, [1] wrap-at x

 protected:
  void Update() override;
};

class MaterialAlphaLoop : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<MaterialAlphaLoop>(*this); }
  std::array<float, 2> Alphas{0, 1};
  float Speed = 1;
  plat::Ref<plat::MeshRenderer> mRenderer;
  int curAlpha = 0;

 protected:
  void OnStart() override;
  void Update() override;
};
