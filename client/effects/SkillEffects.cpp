// The generic skill effects and the classes the skills' effect templates carry.
#include "client/effects/SkillEffects.h"

#include <set>
#include <string>

#include "client/effects/EffectHelpers.h"
#include "client/effects/EffectTemplates.h"
#include "client/effects/FxPatterns.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

void FxSkillSize::InitFx(QelBrainData_Skill& skill) {
  const TableSkillData* row = skill.TableConfig();
  m_CachedTransform = &GetTransform();
  m_Radius = row ? row->Ref().Radius : 0;
  m_CachedTransform->SetLocalScale({m_Radius, m_Radius, m_Radius});
}

void FxFacing::InitFx(QelBrainData_Skill& skill) {
  const QelBrainData* caster = FxCasterOf(skill);
  QelAILibVornAgent_Unit* casterAgent = FxUnitAgentOf(caster);
  if (!casterAgent) return;
  QelAILibVornAgent* aim = nullptr;
  if (FaceType == eFaceType::FaceTarget)
    aim = FxUnitAgentOf(FxUnitOf(skill.m_DynamicStruct.m_TargetBrain, skill));
  else if (FaceType == eFaceType::FaceCaster)
    aim = casterAgent;
  if (!aim) return;
  GetTransform().LookAt(aim->MyTransform().Position());
  plat::Vec3 euler = GetTransform().LocalEulerAngles();
  euler.y += OffsetEulerY;
  GetTransform().SetLocalEulerAngles(euler);
}

namespace {

// A template rebuilt with its skill's effect class on its root.
class ScriptedTemplate : public plat::Template {
 public:
  ScriptedTemplate(const plat::Template& original, SkillEffectScript script)
      : plat::Template(original.Name(),
                       [recipe = original.GetRecipe(), script = std::move(script)](plat::GameObject& root) {
                         if (recipe) recipe(root);
                         if (!root.GetComponent<FxSkill>()) script(root);
                       },
                       original.RootActive()) {}
};

template <class Fx>
SkillEffectScript Script(std::function<void(Fx&)> set = {}) {
  return [set](plat::GameObject& root) {
    Fx& fx = root.AddComponent<Fx>();
    if (set) set(fx);
  };
}

// The stun marker's template with its helper: the marker hides while its unit is in the air. The
// marker's first child is what shows (its root must stay active to watch the unit).
class StunMarkerTemplate : public plat::Template {
 public:
  explicit StunMarkerTemplate(const plat::Template& original)
      : plat::Template(original.Name(),
                       [recipe = original.GetRecipe()](plat::GameObject& root) {
                         if (recipe) recipe(root);
                         if (root.GetComponent<StunnedEffect>()) return;
                         auto& marker = root.AddComponent<StunnedEffect>();
                         if (plat::Transform* shown = root.GetTransform().Child(0)) marker.Fx = &shown->GetGameObject();
                         marker.m_Renderer = root.GetComponent<plat::Renderer>();
                       },
                       original.RootActive()) {}
};

}  // namespace

SkillEffectScript SkillEffectScriptOf(int skillId, float radius) {
  using Placement = QelAILibVornAgent_Skill::Placement;
  // The skills with an effect class of their own, built with the parts it animates.
  if (HasSkillEffectClass(skillId)) return [skillId](plat::GameObject& root) { AddSkillEffectClass(root, skillId); };
  const Placement placement = QelAILibVornAgent_Skill::PlacementOf(skillId);
  // Areas laid on the board take the skill's radius.
  if ((placement == Placement::SpawnPosition || placement == Placement::TargetPosition) && radius > 0)
    return Script<FxSkillSize>();
  // A strike from the caster runs towards its target.
  if (skillId == static_cast<int>(eSkillId::BurrowStrike)) return Script<FxFacing>();
  return {};
}

void RegisterSkillEffectScripts(plat::Resources& resources) {
  std::set<std::string> done;
  for (const auto& [id, levels] : ConfigLibInterface::Instance().GetSkillIds()) {
    for (const auto& [level, data] : levels) {
      if (!data) continue;
      const TableSkillStruct& row = data->Ref();
      const std::string& name = row.EffectPrefab;
      if (name.empty() || !done.insert(name).second || !resources.Contains(name)) continue;
      const std::shared_ptr<plat::Template> original = resources.Load<plat::Template>(name);
      if (!original || dynamic_cast<const ScriptedTemplate*>(original.get())) continue;
      SkillEffectScript script = SkillEffectScriptOf(static_cast<int>(row.SkillId), row.Radius);
      if (!script) continue;
      resources.Add(name, std::make_shared<ScriptedTemplate>(*original, std::move(script)));
    }
  }
  const std::string stun = "fx_Stunned";
  if (resources.Contains(stun)) {
    const std::shared_ptr<plat::Template> original = resources.Load<plat::Template>(stun);
    if (original && !dynamic_cast<const StunMarkerTemplate*>(original.get()))
      resources.Add(stun, std::make_shared<StunMarkerTemplate>(*original));
  }
}
