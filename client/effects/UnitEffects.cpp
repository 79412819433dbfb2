// The unit-bound skill effects.
#include "client/effects/UnitEffects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "config/TableSkill.h"
#include "platform/anim/Animation.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

// An any_cast matches only the exact stored type, so a pointer held as QelBrainData_Unit* would
// not be found by asking for its base; that is why the three pointer types are tried one by one.
// An empty payload or another type gives null.
const QelBrainData* FxBrainOf(const std::any& objParam) {
  if (const auto* b = std::any_cast<QelBrainData*>(&objParam)) return *b;
  if (const auto* c = std::any_cast<const QelBrainData*>(&objParam)) return *c;
  if (const auto* u = std::any_cast<QelBrainData_Unit*>(&objParam)) return *u;
  return nullptr;
}

// Without an agent nothing is played and 0 comes back, so callers can pass an agent lookup that
// failed.
int FxPlayAgentEffect(QelAILibVornAgent* agent, const std::string& name, plat::Vec3 offset, bool worldSpace,
                      float duration) {
  if (!agent) return 0;
  return agent->PlayEffect(name, "root", offset, plat::Quat::Identity(), worldSpace, duration, false, false,
                           eQelAIState::None, 16, 0, plat::Vec3{}, nullptr, nullptr);
}

namespace {

// A skill without a table row yields 0. FxAssassinate then stays idle, while the timers of
// FxRefraction and FxStoneGaze count as run out at their first Update.
float RowDuration(const QelBrainData_Skill& skill) {
  const TableSkillData* row = skill.TableConfig();
  return row ? row->Ref().Duration : 0;
}

const QelBrainData_Unit* TargetUnit(const QelBrainData_Skill& skill) {
  return FxUnitOf(skill.m_DynamicStruct.m_TargetBrain, skill);
}

// A missing unit counts as dead, so callers need no null check of their own.
bool Alive(const QelBrainData_Unit* unit) { return unit && unit->Hp().floatValue() > 0; }

}  // namespace

// ---- Assassinate ----

void FxAssassinate::OnCopied(const plat::CopyMap& map) {
  // Clone copies the references as they are, still pointing at the source's rings; remapping makes
  // them point at the copy's own.
  for (auto& r : m_Rings) r = map.Remap(r);
}

// Puts a reused effect back to its start: rings hidden, scale at ScaleStart, and a zero duration
// that keeps Update idle until InitFx supplies one.
void FxAssassinate::ResetFx() {
  for (auto& r : m_Rings)
    if (plat::GameObject* ring = r.Get()) ring->SetActive(false);
  m_Duration = 0;
  m_Clock.Reset();
  GetTransform().SetLocalScale({ScaleStart, ScaleStart, ScaleStart});
}

void FxAssassinate::InitFx(QelBrainData_Skill& skill) { m_Duration = RowDuration(skill); }

void FxAssassinate::Update() {
  if (m_Duration <= 0) return;
  m_Clock.Tick(GetEngine().Time().DeltaTime());
  const float n = static_cast<float>(m_Rings.size());
  // Ring i shows from i equal steps of the first 80 percent of the duration. With 4 rings and 5 s
  // the step is 5 * 0.8 / 4 = 1 s, so they appear at 0, 1, 2 and 3 s. With no rings the loop body,
  // and so the division by n, is never reached.
  for (std::size_t i = 0; i < m_Rings.size(); ++i)
    if (plat::GameObject* ring = m_Rings[i].Get())
      if (m_Clock.Timer() >= m_Duration * 0.8f / n * static_cast<float>(i)) ring->SetActive(true);
  const float s = FxLerp(ScaleStart, ScaleEnd, m_Clock.Progress(m_Duration));
  GetTransform().SetLocalScale({s, s, s});
}

// ---- Bloodlust, ChemicalRage ----

void FxPulsingTint::SetUp(QelBrainData_Skill& skill) {
  // The first agent found stays bound. While none is bound, each InitFx or UpdateFx call tries
  // again, which covers a unit whose agent appears after the cast.
  if (m_Tint.Agent()) return;
  if (const QelBrainData_Unit* unit = TargetUnit(skill)) m_Tint.Bind(FxUnitAgentOf(unit));
}

void FxPulsingTint::InitFx(QelBrainData_Skill& skill) { SetUp(skill); }

void FxPulsingTint::UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t, std::int64_t, std::int64_t) {
  SetUp(skill);
}

void FxPulsingTint::Update() {
  if (!m_Tint.TryCollect()) return;
  // A triangle wave of period 1 s, squared: the tint lingers near the unit's own colour.
  const float t = 2 * GetEngine().Time().Time();
  // At 0.25 s t is 0.5, so p = 1 - |0.5 - 1| = 0.5 and the weight is 0.25; at 0.5 s p peaks at 1,
  // and at 1 s it is back to 0. The phase comes from engine time, not from the cast, so effects
  // running together pulse in step.
  const float p = 1 - std::fabs(std::fmod(t, 2.0f) - 1);
  m_Tint.SetToward(m_Color, p * p);
}

void FxBloodlust::UpdateFx(QelBrainData_Skill& skill, const std::any& objParam, std::int64_t, std::int64_t,
                           std::int64_t) {
  SetUp(skill);
  // The animator follows whichever agent the tint holds and is rebound only when the two differ.
  // This comes before OnReport so that the report meets the current agent.
  if (m_Animator.Agent() != m_Tint.Agent()) m_Animator.Bind(m_Tint.Agent());
  m_Animator.OnReport(FxBrainOf(objParam));
}

void FxBloodlust::Update() {
  FxPulsingTint::Update();
  // Repeated here because the inherited InitFx binds only the tint; without this the animator
  // would wait for the first report.
  if (m_Animator.Agent() != m_Tint.Agent()) m_Animator.Bind(m_Tint.Agent());
  m_Animator.TryFind();
}

void FxBloodlust::RestoreFx() {
  // The override replaces the base version, so the tint has to be given back explicitly before the
  // animator.
  FxPulsingTint::RestoreFx();
  m_Animator.Restore();
}

// ---- Fervor ----

void FxFervor::InitFx(QelBrainData_Skill& skill) {
  // This guard lets UpdateFx call InitFx on every report without rebinding.
  if (m_Animator.Agent()) return;
  if (const QelBrainData_Unit* unit = TargetUnit(skill)) m_Animator.Bind(FxUnitAgentOf(unit));
}

void FxFervor::UpdateFx(QelBrainData_Skill& skill, const std::any& objParam, std::int64_t, std::int64_t,
                        std::int64_t) {
  InitFx(skill);
  m_Animator.OnReport(FxBrainOf(objParam));
}

// ---- Hex ----

void FxHex::OnCreate() { m_CachedTransform = &GetTransform(); }

// Also runs on every report, through UpdateFx. The model is hidden and the start effects are
// played only while nothing is hidden yet, but the drop and the heading restart on each call, even
// when no living target was found.
void FxHex::InitFx(QelBrainData_Skill& skill) {
  if (!m_Model.Hiding()) {
    const QelBrainData_Unit* target = TargetUnit(skill);
    QelAILibVornAgent_Unit* agent = Alive(target) ? FxUnitAgentOf(target) : nullptr;
    if (agent && agent->ModelRoot()) {
      m_Model.Hide(agent);
      FxPlayAgentEffect(agent, "fx_HexBegin_01", {}, true, 2);
      const TableSkillData* row = skill.TableConfig();
      // The extra effect on the caster belongs to the Hex skill's own row; another skill using
      // this class shows only the one on the target.
      if (row && static_cast<int>(row->Ref().SkillId) == static_cast<int>(eSkillId::Hex)) {
        QelAILibVornAgent_Unit* caster = FxUnitAgentOf(FxCasterOf(skill));
        if (caster && caster->ModelRoot()) FxPlayAgentEffect(caster, "fx_HexBegin_Caster", {}, true, 2);
      }
    }
  }
  plat::Transform& t = GetTransform();
  // One unit above the parent's origin; Update lets it fall from here to y = 0.
  t.SetLocalPosition({0, 1, 0});
  t.SetLocalRotation(plat::Quat::AngleAxis(0, plat::Vec3::Up()));
  m_DropSpeed = 0;
  m_ChickRotationSrc = m_ChickRotationDst = 0;
  m_ChickRotationTimer = 0;
}

void FxHex::Update() {
  plat::Transform& t = GetTransform();
  const float dt = GetEngine().Time().DeltaTime();
  plat::Vec3 p = t.LocalPosition();
  if (p.y > 0) {
    // Speed grows by 10 per second and is raised before the move. With dt = 0.1 the speed goes 1,
    // 2 and the height 0.9, 0.7. The clamp to 0 ends the fall exactly on the ground, after which
    // this branch is skipped.
    m_DropSpeed += dt * 10;
    p.y = std::max(0.0f, p.y - m_DropSpeed * dt);
    t.SetLocalPosition(p);
  }
  if (m_ChickRotationTimer <= ChickRotationDuration) {
    // The factor 2 turns the 0.5 s of ChickRotationDuration into a 0 to 1 fraction, so 0.25 s is
    // halfway. The two must be changed together.
    t.SetLocalRotation(
        plat::Quat::AngleAxis(FxLerp(m_ChickRotationSrc, m_ChickRotationDst, m_ChickRotationTimer * 2), plat::Vec3::Up()));
    m_ChickRotationTimer += dt;
  }
}

void FxHex::AnimationEvent() {
  // The new turn starts from the previous goal, even if that turn had not finished. The headings
  // add up and are not wrapped to 360 degrees.
  m_ChickRotationSrc = m_ChickRotationDst;
  // Both ends included: a whole-degree draw over [dst - 90, dst + 90].
  m_ChickRotationDst = m_ChickRotationDst + static_cast<float>(plat::Cosmetic().Range(-90, 91));
  m_ChickRotationTimer = 0;
}

// ---- PlagueWard ----

void FxPlagueWard::InitFx(QelBrainData_Skill& skill) {
  const auto& list = skill.m_DynamicStruct.TargetBrainList();
  // The list may still be empty at the cast; UpdateFx forwards here, so a later report can bind
  // the clone. Only the first entry is used.
  if (!list || list->empty()) return;
  if (const QelBrainData_Unit* clone = FxUnitOf(list->front(), skill)) m_CloneTint.Bind(FxUnitAgentOf(clone));
}

void FxPlagueWard::Update() {
  // The colour is set once, in the frame the collecting succeeds; later frames leave at the first
  // test.
  if (m_CloneTint.Collected() || !m_CloneTint.TryCollect()) return;
  m_CloneTint.Set(m_ColorForClone);
}

// ---- Refraction ----

void FxRefraction::OnCopied(const plat::CopyMap& map) {
  m_ShieldTemplate = map.Remap(m_ShieldTemplate);
  m_ShieldBreakTemplate = map.Remap(m_ShieldBreakTemplate);
  m_Hand = map.Remap(m_Hand);
  // The copied references point at the source effect's live shield and hands. Left in place, the
  // copy's ResetFx would destroy objects that belong to the other effect.
  m_Shield = m_ShieldBreak = m_HandLeft = m_HandRight = nullptr;
}

void FxRefraction::OnCreate() {
  m_CachedTransform = &GetTransform();
  // The originals serve only to be copied, so they stay hidden.
  for (plat::Transform* t : {m_ShieldTemplate.Get(), m_ShieldBreakTemplate.Get(), m_Hand.Get()})
    if (t) t->GetGameObject().SetActive(false);
}

// The copy comes back inactive, so the caller can place it before showing it. A null original
// gives null.
plat::Transform* FxRefraction::Copy(plat::Transform* original, plat::Transform* parent) {
  if (!original) return nullptr;
  plat::GameObject& copy = GetEngine().Copy(original->GetGameObject(), parent);
  copy.SetActive(false);
  return &copy.GetTransform();
}

void FxRefraction::ResetFx() {
  // The previous cast's copies go first, since the assignments below would otherwise lose track of
  // them. The new ones have no parent until InitFx finds the caster's model.
  RestoreFx();
  m_ShieldBreak = Copy(m_ShieldBreakTemplate.Get(), nullptr);
  m_Shield = Copy(m_ShieldTemplate.Get(), nullptr);
  m_Clock.Reset();
}

void FxRefraction::RestoreFx() {
  // These copies may hang under the unit's model rather than under this effect, so they have to be
  // destroyed one by one. Clearing each reference makes a repeated call harmless.
  for (plat::Ref<plat::Transform>* r : {&m_HandLeft, &m_HandRight, &m_Shield, &m_ShieldBreak}) {
    if (plat::Transform* t = r->Get()) GetEngine().DestroyNow(&t->GetGameObject());
    *r = nullptr;
  }
}

std::pair<plat::Transform*, plat::Transform*> FxRefraction::FindHands(plat::Transform& model) {
  plat::Transform *left = nullptr, *right = nullptr;
  // Depth first in child order, the model itself first; inactive transforms are skipped.
  std::vector<plat::Transform*> stack{&model};
  while (!stack.empty() && !(left && right)) {
    plat::Transform* t = stack.back();
    stack.pop_back();
    // Leaving before the children are pushed skips the whole branch below an inactive transform.
    if (!t->GetGameObject().ActiveInHierarchy()) continue;
    const std::string& name = t->GetGameObject().Name();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("hand") != std::string::npos || lower.find("palm") != std::string::npos) {
      // The side is read from the original spelling, because a lower-case l or r occurs in many
      // names. "Hand_R" has no capital L and becomes the right hand; "Palm_L" becomes the left. A
      // later match replaces an earlier one for the same side while the other is still missing.
      if (name.find('L') != std::string::npos)
        left = t;
      else if (name.find('R') != std::string::npos)
        right = t;
    }
    // Pushed in reverse so that the first child is popped first.
    for (auto it = t->Children().rbegin(); it != t->Children().rend(); ++it) stack.push_back(*it);
  }
  // One hand alone counts as none, so hand effects appear in pairs or not at all.
  if (!(left && right)) return {nullptr, nullptr};
  return {left, right};
}

void FxRefraction::InitFx(QelBrainData_Skill& skill) {
  m_Duration = RowDuration(skill);
  const auto* caster = FxUnitOf(FxCasterOf(skill));
  QelAILibVornAgent_Unit* agent = Alive(caster) ? FxUnitAgentOf(caster) : nullptr;
  plat::Transform* model = agent ? agent->ModelTransform() : nullptr;
  if (!model) return;
  for (plat::Transform* t : {m_Shield.Get(), m_ShieldBreak.Get()}) {
    if (!t) continue;
    t->SetParent(model, false);
    t->SetLocalPosition({});
  }
  if (plat::Transform* shield = m_Shield.Get()) shield->GetGameObject().SetActive(true);
  const auto [left, right] = FindHands(*model);
  // Without both hands the shield is still shown; only the hand effects are left out.
  if (!left || !right || !m_Hand.Get()) return;
  for (auto [hand, slot] : {std::pair{left, &m_HandLeft}, std::pair{right, &m_HandRight}}) {
    plat::Transform* copy = Copy(m_Hand.Get(), hand);
    copy->SetLocalPosition({});
    copy->GetGameObject().SetActive(true);
    *slot = copy;
  }
}

void FxRefraction::UpdateFx(QelBrainData_Skill& skill, const std::any&, std::int64_t, std::int64_t, std::int64_t) {
  // The direction vector carries counters here: x the shields left, z the attacks left. Flooring
  // makes 0.9 count as none.
  const int shields = static_cast<int>(std::floor(skill.m_DynamicStruct.m_Direction.x.floatValue()));
  const int attacks = static_cast<int>(std::floor(skill.m_DynamicStruct.m_Direction.z.floatValue()));
  if (shields <= 0) {
    if (plat::Transform* shield = m_Shield.Get()) {
      shield->GetGameObject().SetActive(false);
      // The used-up shield leaves the unit's model and returns under this effect. Being inactive,
      // it also keeps Update from breaking it a second time.
      shield->SetParent(m_CachedTransform.Get(), false);
    }
    if (plat::Transform* broken = m_ShieldBreak.Get()) broken->GetGameObject().SetActive(true);
  }
  if (attacks <= 0)
    for (plat::Transform* hand : {m_HandLeft.Get(), m_HandRight.Get()})
      if (hand) hand->GetGameObject().SetActive(false);
}

void FxRefraction::Update() {
  m_Clock.Tick(GetEngine().Time().DeltaTime());
  plat::Transform* shield = m_Shield.Get();
  // The shield also breaks when its time runs out, but only if it is still showing; one already
  // used up is left alone.
  if (m_Clock.Timer() >= m_Duration && shield && shield->GetGameObject().ActiveInHierarchy()) {
    shield->GetGameObject().SetActive(false);
    if (plat::Transform* broken = m_ShieldBreak.Get()) broken->GetGameObject().SetActive(true);
  }
}

// ---- StoneGaze ----

void FxStoneGaze::InitFx(QelBrainData_Skill& skill) {
  // Units still frozen from an earlier start are released before the timers begin again.
  RestoreFx();
  // Kept because Update gets no skill, yet has to look up brains by id.
  m_Context = skill.Context();
  m_Clock.Reset();
  m_Duration = RowDuration(skill);
  if (plat::GameObject* blaze = m_Blaze.Get()) blaze->SetActive(true);
}

// Each report that names a unit with an agent adds one entry and freezes that unit for the
// reported time.
void FxStoneGaze::UpdateFx(QelBrainData_Skill& skill, const std::any& objParam, std::int64_t rawTime, std::int64_t,
                           std::int64_t) {
  m_Context = skill.Context();
  const QelBrainData* unit = FxBrainOf(objParam);
  QelAILibVornAgent* agent = unit && unit->m_ConstData ? QelAILibVornAgent::FromAgentObject(unit->m_ConstData->m_AgentObject) : nullptr;
  if (!agent) return;
  FxPlayAgentEffect(agent, "fx_StoneGaze_Rays", {}, false, 2);
  TargetInfo info;
  info.m_Agent = agent;
  info.m_BrainId = unit->BrainId();
  info.m_Duration = FxRawValue(rawTime);
  if (QelAILibVornAgentModelRoot* root = agent->ModelRoot())
    if (plat::Animator* a = root->Animator()) {
      info.m_Animator = a;
      // Speed 0 holds the current pose. A unit without an animator still gets an entry, with
      // nothing to release later.
      a->SetSpeed(0);
    }
  m_InfoList.push_back(std::move(info));
}

void FxStoneGaze::Update() {
  const float dt = GetEngine().Time().DeltaTime();
  // Walked from the back, so erasing entry k does not shift those still to be visited.
  for (std::size_t k = m_InfoList.size(); k-- > 0;) {
    TargetInfo& info = m_InfoList[k];
    info.m_Timer += dt;
    // The brain is looked up afresh by id each frame instead of keeping a pointer to it. A unit
    // that has died or is gone is released before its time is up.
    const auto* unit = m_Context ? FxUnitOf(QelAILibInterface::GetBrainData(*m_Context, info.m_BrainId, eQelAIType::Unit))
                                 : nullptr;
    if (Alive(unit) && info.m_Timer < info.m_Duration) continue;
    if (plat::Animator* a = info.m_Animator.Get()) a->SetSpeed(1);
    m_InfoList.erase(m_InfoList.begin() + static_cast<std::ptrdiff_t>(k));
  }
  m_Clock.Tick(dt);
  if (m_Clock.Timer() >= m_Duration)
    if (plat::GameObject* blaze = m_Blaze.Get()) blaze->SetActive(false);
}

// Frozen units move again whenever the effect is put away or destroyed, not only after their
// petrify time: a pooled effect leaves no unit frozen.
void FxStoneGaze::RestoreFx() {
  for (TargetInfo& info : m_InfoList)
    if (plat::Animator* a = info.m_Animator.Get()) a->SetSpeed(1);
  m_InfoList.clear();
}

// ---- Toss ----

void FxToss::ResetFx() {
  // Only forgets the target; turning a model upright is left to RestoreFx, which needs the target
  // and duration still set.
  m_TargetAgent = nullptr;
  m_Duration = 0;
  m_Clock.Reset();
}

void FxToss::InitFx(QelBrainData_Skill& skill) {
  const QelBrainData* target = skill.m_DynamicStruct.m_TargetBrain.Get(skill.Context());
  if (!target) return;
  QelAILibVornAgent* agent = target->m_ConstData ? QelAILibVornAgent::FromAgentObject(target->m_ConstData->m_AgentObject) : nullptr;
  m_TargetAgent = agent;
  const auto* unit = FxUnitOf(target);
  // The flight time comes from the thrown unit's state, not from the skill row. A target that is
  // not a unit gives 0, and Update then never spins it.
  m_Duration = unit ? unit->m_DynamicStruct.m_RunDuration.floatValue() : 0;
  FxPlayAgentEffect(agent, "fx_Tiny_Begin", {}, true, 2);
  playerBrainId = FxPlayerIdOf(skill);
  FxPlayWatchedSound(playerBrainId, "tiny skill", &GetGameObject());
}

void FxToss::Update() {
  QelAILibVornAgent* agent = m_TargetAgent.Get();
  plat::Transform* model = agent ? agent->ModelTransform() : nullptr;
  if (!model || m_Duration <= 0) return;
  m_Clock.Tick(GetEngine().Time().DeltaTime());
  if (m_Clock.Timer() >= m_Duration) {
    // Landing: the model stands upright, the end effect and sound play, and clearing target and
    // duration makes this happen once per throw.
    model->SetLocalRotation(plat::Quat::Identity());
    FxPlayAgentEffect(agent, "fx_Tiny_End", {}, true, 2);
    FxPlayWatchedSound(playerBrainId, "SummonUnit_2", &GetGameObject());
    m_TargetAgent = nullptr;
    m_Duration = 0;
    return;
  }
  // 1080 degrees are three full turns, so the spin ends at the heading it began with and the reset
  // to identity on landing causes no jump.
  model->SetLocalRotation(plat::Quat::AngleAxis(FxLerp(0, kTurns, m_Clock.Progress(m_Duration)), plat::Vec3::Up()));
}

void FxToss::RestoreFx() {
  QelAILibVornAgent* agent = m_TargetAgent.Get();
  // A duration above 0 means the unit is still in flight; after a landing the target is already
  // cleared and the model is left alone.
  if (plat::Transform* model = agent ? agent->ModelTransform() : nullptr; model && m_Duration > 0)
    model->SetLocalRotation(plat::Quat::Identity());
  m_TargetAgent = nullptr;
  m_Duration = 0;
}

// ---- WaveForm ----

void FxWaveForm::InitFx(QelBrainData_Skill& skill) {
  // Reports come here too through UpdateFx, so a model already hidden is not hidden again, while a
  // caster whose agent or model was missing gets another try.
  if (m_Model.Hiding()) return;
  const auto* caster = FxUnitOf(FxCasterOf(skill));
  QelAILibVornAgent_Unit* agent = Alive(caster) ? FxUnitAgentOf(caster) : nullptr;
  if (agent && agent->ModelRoot()) m_Model.Hide(agent);
}
