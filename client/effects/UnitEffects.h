// The effects of skills and buffs that act on one unit: a shrinking target mark, tints that pulse
// on a buffed unit, an animation sped up with the unit's attacks, a unit turned into a critter, a
// ward clone tinted, a shield with hand effects, petrified units, a unit thrown through the air,
// and a caster that vanishes into a wave. Every one of them gives back what it changed on a unit
// (colours, hidden models, animator speeds, shields) when its object goes back to the pool or is
// destroyed, so the next cast of a pooled effect starts clean.
#pragma once
#include <memory>
#include <vector>

#include "client/effects/FxPatterns.h"
#include "client/effects/FxSkill.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "scene/agents/QelAILibVornAgent.h"

class QelAILibVornAgent;
class QelContext;

class FxAssassinate : public FxSkill {
 public:
  static constexpr float ScaleStart = 1.5f, ScaleEnd = 0.8f;
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxAssassinate>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;

  std::vector<plat::Ref<plat::GameObject>> m_Rings;  // template
  float m_Duration = 0;
  FxClock m_Clock;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void ResetFx() override;
  void Update() override;
};

// The pulsing tint of Bloodlust and ChemicalRage: the unit's colours swing towards m_Color and
// back once a second.
class FxPulsingTint : public FxSkill {
 public:
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any& objParam, std::int64_t, std::int64_t, std::int64_t) override;

  plat::Color m_Color{1, 0.2f, 0.1f, 1};  // template
  FxModelTint m_Tint;

 protected:
  void SetUp(QelBrainData_Skill& skill);
  void RestoreFx() override { m_Tint.Restore(); }
  void Update() override;
};

class FxBloodlust : public FxPulsingTint {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxBloodlust>(*this); }
  void UpdateFx(QelBrainData_Skill& skill, const std::any& objParam, std::int64_t, std::int64_t, std::int64_t) override;
  FxAnimatorSpeed m_Animator;

 protected:
  void RestoreFx() override;
  void Update() override;
};

class FxChemicalRage : public FxPulsingTint {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxChemicalRage>(*this); }
};

class FxFervor : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxFervor>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any& objParam, std::int64_t, std::int64_t, std::int64_t) override;
  FxAnimatorSpeed m_Animator;

 protected:
  void RestoreFx() override { m_Animator.Restore(); }
  void Update() override { m_Animator.TryFind(); }

 private:
  bool m_Bound = false;
};

class FxHex : public FxSkill {
 public:
  static constexpr float ChickRotationDuration = 0.5f;
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxHex>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t, std::int64_t, std::int64_t) override {
    InitFx(skill);
  }
  // Called by the critter's animation: a new heading within 90 degrees of the last one.
  void AnimationEvent();

  FxHiddenModel m_Model;
  float m_DropSpeed = 0;
  float m_ChickRotationSrc = 0, m_ChickRotationDst = 0;
  float m_ChickRotationTimer = 0;

 protected:
  void OnCreate() override;
  void RestoreFx() override { m_Model.Restore(); }
  void Update() override;

 private:
  plat::Ref<plat::Transform> m_CachedTransform;
};

class FxPlagueWard : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxPlagueWard>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t, std::int64_t, std::int64_t) override {
    InitFx(skill);
  }
  plat::Color m_ColorForClone{0.35f, 0.9f, 0.2f, 1};  // template
  FxModelTint m_CloneTint;

 protected:
  void RestoreFx() override { m_CloneTint.Restore(); }
  void Update() override;
};

class FxRefraction : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxRefraction>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t, std::int64_t, std::int64_t) override;
  // The left and right hand below the model: names holding "hand" or "palm" (any case), with a
  // capital L for the left, else a capital R for the right; the search stops once both are set.
  static std::pair<plat::Transform*, plat::Transform*> FindHands(plat::Transform& model);

  plat::Ref<plat::Transform> m_ShieldTemplate, m_ShieldBreakTemplate, m_Hand;  // template
  plat::Ref<plat::Transform> m_Shield, m_ShieldBreak, m_HandLeft, m_HandRight;
  float m_Duration = 0;
  FxClock m_Clock;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
  void OnCreate() override;
  void ResetFx() override;
  void RestoreFx() override;
  void Update() override;

 private:
  plat::Ref<plat::Transform> m_CachedTransform;
  plat::Transform* Copy(plat::Transform* original, plat::Transform* parent);
};

class FxStoneGaze : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxStoneGaze>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any& objParam, std::int64_t rawTime, std::int64_t,
                std::int64_t) override;

  struct TargetInfo {
    plat::Ref<QelAILibVornAgent> m_Agent;
    plat::Ref<plat::Animator> m_Animator;
    std::int64_t m_BrainId = 0;
    float m_Timer = 0, m_Duration = 0;
  };
  plat::Ref<plat::GameObject> m_Blaze;  // template
  std::vector<TargetInfo> m_InfoList;
  float m_Duration = 0;
  FxClock m_Clock;

 protected:
  void OnCopied(const plat::CopyMap& map) override { m_Blaze = map.Remap(m_Blaze); }
  void RestoreFx() override;
  void Update() override;

 private:
  QelContext* m_Context = nullptr;
};

class FxToss : public FxSkill {
 public:
  static constexpr float kTurns = 1080;
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxToss>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;

  plat::Ref<QelAILibVornAgent> m_TargetAgent;
  float m_Duration = 0;
  FxClock m_Clock;
  std::int64_t playerBrainId = 0;

 protected:
  void ResetFx() override;
  // Put away mid-flight: the thrown model stands upright again.
  void RestoreFx() override;
  void Update() override;
};

class FxWaveForm : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxWaveForm>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;
  void UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t, std::int64_t, std::int64_t) override {
    InitFx(skill);
  }
  FxHiddenModel m_Model;

 protected:
  void RestoreFx() override { m_Model.Restore(); }
};

// Shared by the effects: the brain a report's object carries (none for another payload), an agent
// effect played with the effects' usual arguments, and the brain of an id in the skill's frame.
const QelBrainData* FxBrainOf(const std::any& objParam);
int FxPlayAgentEffect(QelAILibVornAgent* agent, const std::string& name, plat::Vec3 offset, bool worldSpace,
                      float duration);
