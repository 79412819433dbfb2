// The generic skill effects, and which effect template carries which effect class.
//   FxSkillSize: scales its effect to the skill row's radius (r, r, r) when started.
//   FxFacing:    turns its effect, when started by a unit's cast, towards the skill's target unit
//                (FaceTarget) or the caster (FaceCaster), then adds a turn about y.
// The effect templates come from the asset bundles or their stand-ins; RegisterSkillEffectScripts
// puts each skill's effect class on the root of the template its row names, and the stun marker's
// helper (StunnedEffect) on the stun marker's template.
#pragma once
#include <functional>
#include <memory>

#include "client/effects/FxSkill.h"

namespace plat {
class GameObject;
class Resources;
class Transform;
}  // namespace plat

class FxSkillSize : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxSkillSize>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;

  float m_Radius = 0;
  plat::Ref<plat::Transform> m_CachedTransform;
};

class FxFacing : public FxSkill {
 public:
  enum class eFaceType { FaceTarget = 0, FaceCaster = 1 };
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FxFacing>(*this); }
  void InitFx(QelBrainData_Skill& skill) override;

  eFaceType FaceType = eFaceType::FaceTarget;  // set on the template
  float OffsetEulerY = 0;                     // degrees, set on the template
};

// The effect class a skill's template carries: added to the template's root when it is built.
using SkillEffectScript = std::function<void(plat::GameObject& root)>;
// The class of a skill id's effect; none for a skill whose effect carries no class.
SkillEffectScript SkillEffectScriptOf(int skillId, float radius);
// For every skill row naming an effect template that the resources hold, that template rebuilt
// with its skill's class on its root. Templates already carrying one are left as they are.
void RegisterSkillEffectScripts(plat::Resources& resources);
