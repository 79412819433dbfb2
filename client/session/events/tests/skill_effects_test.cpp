// The skills' effects in offline matches: every cast skill whose template carries an effect
// class is started through its skill events, each kind does what it is for while its skill
// runs, and an effect object put back into the pool gives back what it changed on units (tints,
// frozen or sped-up animators, hidden models, spins) before the next cast takes it again.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <typeinfo>

#include "client/battle_screens/tests/battle_support.h"
#include "client/effects/AreaEffects.h"
#include "client/effects/EffectTemplates.h"
#include "client/effects/FxSkill.h"
#include "client/effects/UnitEffects.h"
#include "client/session/events/QelEventRows.h"
#include "platform/anim/Animation.h"
#include "platform/render/Camera.h"
#include "platform/sdl/SdlApp.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif


class SkillEffectsMatch : public battletest::BattleFixture {
 protected:
  // What an effect changed on units while it ran, to be found given back once it is put away.
  struct Watch {
    std::string kind;
    std::set<std::int64_t> skills;  // the casts it served
    std::vector<plat::Ref<plat::GameObject>> hiddenModels;
    std::vector<plat::Ref<plat::Animator>> animators;  // frozen or sped up by it
    std::vector<plat::Ref<plat::Transform>> spun;
    bool wasActive = false;
    plat::Ref<FxSkill> self;
  };
  std::map<const FxSkill*, Watch> m_Watches;
  std::map<std::string, int> m_Checked;
  std::map<std::string, int> m_Frames;  // frames seen running, by kind
  std::set<std::string> m_Pictures;     // kinds drawn  // checks made while running, by kind
  std::vector<std::string> m_Faults;

  void TearDown() override {
    QelAILibVornAgentFactory::s_AgentCreatedCallback = nullptr;
    BattleFixture::TearDown();
  }

  void Fault(const std::string& what) {
    if (m_Faults.size() < 20) m_Faults.push_back(what);
  }

  // Looks at every running effect; called each frame.
  void Observe() {
    std::vector<QelBrainData*> brains;
    if (QelContext* context = QelVornLibInterface::Instance().ContextObj())
      QelAILibInterface::GetBrains(*context, eQelAIType::Skill, &brains);
    for (QelBrainData* b : brains) {
      auto* s = dynamic_cast<QelBrainData_Skill*>(b);
      auto* agent = s ? qelrows::AgentOf<QelAILibVornAgent_Skill>(s) : nullptr;
      auto* fx = agent ? dynamic_cast<FxSkill*>(agent->m_FxSkill.Get()) : nullptr;
      if (!fx || !fx->GetGameObject().ActiveInHierarchy()) continue;
      Watch& w = m_Watches[fx];
      w.self = fx;
      w.kind = typeid(*fx).name();
      const bool fresh = w.skills.insert(s->BrainId()).second;
      w.wasActive = true;
      CheckRunning(*fx, *s, w, fresh);
      MaybePicture(*fx, w.kind);
    }
    // Effects back in the pool: nothing of theirs is left on units.
    for (auto& [key, w] : m_Watches) {
      const FxSkill* fx = w.self.Get();
      if (!w.wasActive || (fx && fx->GetGameObject().ActiveInHierarchy())) continue;
      w.wasActive = false;
      for (auto& m : w.hiddenModels)
        if (plat::GameObject* model = m.Get(); model && !model->ActiveSelf()) Fault(w.kind + " left a model hidden");
      for (auto& a : w.animators)
        if (plat::Animator* anim = a.Get(); anim && anim->Speed() != 1 && !FrozenByAnother(key, anim))
          Fault(w.kind + " left an animator at speed " + std::to_string(anim->Speed()));
      for (auto& t : w.spun)
        if (plat::Transform* model = t.Get(); model && plat::Quat::Angle(model->LocalRotation(), plat::Quat::Identity()) > 0.5f)
          Fault(w.kind + " left a model turned");
      w.hiddenModels.clear();
      w.animators.clear();
      w.spun.clear();
      if (!fx) continue;
      if (auto* tint = dynamic_cast<const FxPulsingTint*>(fx); tint && (tint->m_Tint.Count() || tint->m_Tint.Agent()))
        Fault(w.kind + " kept its tinted renderers");
      if (auto* ward = dynamic_cast<const FxPlagueWard*>(fx); ward && ward->m_CloneTint.Count())
        Fault("the ward kept its tinted renderers");
    }
  }

  // A picture of each kind a little way into its cast, the camera looking down at the effect
  // from the side of its board (the own board's camera would not see other boards).
  void MaybePicture(FxSkill& fx, const std::string& kind) {
    const int frame = ++m_Frames[kind];
    if (frame != 4 || m_Pictures.count(kind)) return;
    m_Pictures.insert(kind);
    std::string name = kind;
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.front()))) name.erase(0, 1);
    Picture(fx.GetTransform().Position(), "effect_" + name + ".png");
  }

  void Picture(plat::Vec3 at, const std::string& file) {
    plat::Camera* cam = plat::Camera::Main(m_Engine);
    if (!cam) return;
    plat::Transform& ct = cam->GetTransform();
    const plat::Vec3 pos = ct.Position();
    const plat::Quat rot = ct.Rotation();
    ct.SetPosition(at + plat::Vec3{0, 6, -6});
    ct.LookAt(at + plat::Vec3{0, 0.8f, 0});
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlApp::Options o;
    o.m_Width = 540;
    o.m_Height = 960;
    o.m_Offscreen = true;
    o.m_Audio = false;
    {
      plat::SdlApp app;
      if (app.Open(m_Engine, o)) {
        m_Engine.Step(0.001f);
        EXPECT_TRUE(app.SaveScreenshot(file));
      } else {
        ADD_FAILURE() << app.Error();
      }
    }
    ct.SetPosition(pos);
    ct.SetRotation(rot);
  }

  bool FrozenByAnother(const FxSkill* self, plat::Animator* anim) const {
    for (const auto& [fx, w] : m_Watches)
      if (fx != self && w.wasActive)
        for (const auto& a : w.animators)
          if (a.Get() == anim) return true;
    return false;
  }

  void CheckRunning(FxSkill& fx, QelBrainData_Skill& skill, Watch& w, bool fresh) {
    const std::string& kind = w.kind;
    if (auto* stone = dynamic_cast<FxStoneGaze*>(&fx)) {
      for (const auto& info : stone->m_InfoList)
        if (plat::Animator* a = info.m_Animator.Get()) {
          if (a->Speed() != 0) Fault("a petrified unit moves");
          w.animators.emplace_back(a);
          ++m_Checked[kind];
        }
    } else if (auto* bl = dynamic_cast<FxBloodlust*>(&fx)) {
      if (plat::Animator* a = bl->m_Animator.Found()) {
        const auto* unit = dynamic_cast<const QelBrainData_Unit*>(skill.m_DynamicStruct.m_TargetBrain.Get(skill.Context()));
        if (unit) {
          const float s = unit->m_StaticStruct.m_StateStruct.m_AIStepTimeScale.floatValue();
          if (std::abs(a->Speed() - (s == 0 ? 1 : 1 / s)) > 1e-3f && a->Speed() != 0) Fault("bloodlust speed off");
        }
        w.animators.emplace_back(a);
        ++m_Checked[kind];
      }
    } else if (auto* hex = dynamic_cast<FxHex*>(&fx)) {
      const auto* unit = dynamic_cast<const QelBrainData_Unit*>(skill.m_DynamicStruct.m_TargetBrain.Get(skill.Context()));
      auto* agent = unit ? qelrows::AgentOf<QelAILibVornAgent_Unit>(unit) : nullptr;
      if (hex->m_Model.Hiding() && agent && agent->ModelTransform()) {
        // Seen in the frame it started (later the unit may die or change its model).
        if (fresh && agent->ModelTransform()->GetGameObject().ActiveSelf()) Fault("a hexed model shows");
        w.hiddenModels.emplace_back(&agent->ModelTransform()->GetGameObject());
        ++m_Checked[kind];
      }
      if (fx.GetTransform().LocalPosition().y < 0 || fx.GetTransform().LocalPosition().y > 1) Fault("the critter flies");
    } else if (auto* wave = dynamic_cast<FxWaveForm*>(&fx)) {
      if (wave->m_Model.Hiding()) {
        auto* caster = dynamic_cast<QelAILibVornAgent_Unit*>(
            QelAILibVornAgent::FromAgentObject(skill.CasterConst() ? skill.CasterConst()->m_AgentObject : std::any{}));
        if (caster && caster->ModelTransform()) w.hiddenModels.emplace_back(&caster->ModelTransform()->GetGameObject());
        ++m_Checked[kind];
      }
    } else if (auto* toss = dynamic_cast<FxToss*>(&fx)) {
      if (QelAILibVornAgent* agent = toss->m_TargetAgent.Get(); agent && agent->ModelTransform()) {
        w.spun.emplace_back(agent->ModelTransform());
        ++m_Checked[kind];
      }
    } else if (auto* mark = dynamic_cast<FxAssassinate*>(&fx)) {
      const float s = fx.GetTransform().LocalScale().x;
      if (s > FxAssassinate::ScaleStart + 1e-4f || s < FxAssassinate::ScaleEnd - 1e-4f) Fault("the mark's scale");
      if (mark->m_Duration > 0) ++m_Checked[kind];
    } else if (auto* field = dynamic_cast<FxPlasmaField*>(&fx)) {
      if (fx.GetTransform().LocalScale().x > field->m_Radius + 1e-4f) Fault("the field outgrew its radius");
      ++m_Checked[kind];
    } else {
      ++m_Checked[kind];
    }
  }
};

TEST_F(SkillEffectsMatch, EveryStartedEffectDoesItsPartAndLeavesNothingBehindWhenPooled) {
  StartMatch(7);
  // The sanitizer build runs the match some thirty times slower: it watches fewer rounds, which
  // still start several kinds and take an object from the pool twice.
  const int kFrames = kSanitizedBuild ? 900 : 1400;
  int frames = 0;
  RunUntil([&] {
    Observe();
    return ++frames >= kFrames;
  }, 0.2f, kFrames);
  Observe();
  std::string seen;
  for (const auto& [kind, n] : m_Checked) seen += kind + "=" + std::to_string(n) + " ";
  std::printf("effects checked: %s\n", seen.c_str());
  for (const std::string& k : m_Pictures) std::printf("picture of %s\n", k.c_str());
  for (const std::string& f : m_Faults) ADD_FAILURE() << f;
  int reused = 0;
  for (const auto& [fx, w] : m_Watches) reused += w.skills.size() >= 2;
  EXPECT_GE(reused, 1) << "no effect object was taken twice from the pool";
  EXPECT_GE(m_Checked.size(), 4u) << seen;
}

}  // namespace

namespace {

// A running skill of the match whose target is a living unit with a model and an animator.
struct CastOnUnit {
  QelBrainData_Skill* skill = nullptr;
  QelBrainData_Unit* unit = nullptr;
  QelAILibVornAgent_Unit* agent = nullptr;
  plat::Animator* animator = nullptr;
};

CastOnUnit FindCastOnUnit() {
  CastOnUnit c;
  std::vector<QelBrainData*> brains;
  if (QelContext* context = QelVornLibInterface::Instance().ContextObj())
    QelAILibInterface::GetBrains(*context, eQelAIType::Skill, &brains);
  for (QelBrainData* b : brains) {
    auto* s = dynamic_cast<QelBrainData_Skill*>(b);
    auto* u = s ? dynamic_cast<QelBrainData_Unit*>(s->m_DynamicStruct.m_TargetBrain.Get(s->Context())) : nullptr;
    auto* agent = u && u->Hp().floatValue() > 50 ? qelrows::AgentOf<QelAILibVornAgent_Unit>(u) : nullptr;
    if (!agent || !agent->ModelTransform() || !agent->ModelRoot() || !agent->ModelRoot()->Animator()) continue;
    return {s, u, agent, agent->ModelRoot()->Animator()};
  }
  return c;
}

// The unit's model colours (instance material where it has one, else the shared one).
std::vector<plat::Color> ModelColours(QelAILibVornAgent& agent) {
  std::vector<plat::Color> out;
  for (plat::Renderer* r : agent.ModelTransform()->GetGameObject().GetComponentsInChildren<plat::Renderer>(true)) {
    auto m = r->HasInstanceMaterials() ? r->GetMaterial() : r->SharedMaterial();
    if (m && m->HasProperty("_Color")) out.push_back(m->GetColor("_Color"));
  }
  return out;
}

class SkillEffectsOnAUnit : public SkillEffectsMatch {};

// The unit-bound effects driven by the skill events of a running cast on one of the match's
// units: each changes the unit while it plays and gives everything back when put away, twice.
TEST_F(SkillEffectsOnAUnit, StoneGazeBloodlustAndHexChangeTheUnitAndGiveItBackWhenPutAway) {
  StartMatch(3);
  CastOnUnit cast;
  ASSERT_TRUE(RunUntil([&] { return (cast = FindCastOnUnit()).skill != nullptr; }, 0.1f, 3000));
  std::any unit = static_cast<QelBrainData*>(cast.unit);
  const std::vector<plat::Color> colours = ModelColours(*cast.agent);
  ASSERT_FALSE(colours.empty());

  plat::GameObject& host = m_Engine.CreateObject("effects");
  plat::GameObject& gazeObject = m_Engine.CreateObject("gaze");
  gazeObject.GetTransform().SetParent(&host.GetTransform(), false);
  auto& gaze = gazeObject.AddComponent<FxStoneGaze>();
  plat::GameObject& lustObject = m_Engine.CreateObject("lust");
  lustObject.GetTransform().SetParent(&host.GetTransform(), false);
  auto& lust = lustObject.AddComponent<FxBloodlust>();
  plat::GameObject& hexObject = m_Engine.CreateObject("hex");
  hexObject.GetTransform().SetParent(&host.GetTransform(), false);
  auto& hex = hexObject.AddComponent<FxHex>();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    host.SetActive(true);
    // Petrified for 1.5 s: frozen at once.
    gaze.InitFx(*cast.skill);
    gaze.UpdateFx(*cast.skill, unit, 15000, 0, 0);
    EXPECT_EQ(cast.animator->Speed(), 0);
    lust.InitFx(*cast.skill);
    Frame(0.05f);  // the tint takes the model's renderers while they show
    hex.InitFx(*cast.skill);
    EXPECT_FALSE(cast.agent->ModelTransform()->GetGameObject().ActiveSelf());  // the critter stands in
    EXPECT_FLOAT_EQ(hexObject.GetTransform().LocalPosition().y, 1);
    float drift = 0;
    for (int f = 0; f < 10; ++f) {
      Frame(0.05f);
      const std::vector<plat::Color> now = ModelColours(*cast.agent);
      for (std::size_t i = 0; i < std::min(now.size(), colours.size()); ++i)
        drift = std::max(drift, std::abs(now[i].r - colours[i].r) + std::abs(now[i].g - colours[i].g) + std::abs(now[i].b - colours[i].b));
    }
    EXPECT_GT(drift, 0.05f) << "the bloodlust tint never showed";
    EXPECT_LT(hexObject.GetTransform().LocalPosition().y, 1);  // the critter drops
    EXPECT_EQ(cast.animator->Speed(), 0) << "petrified for 1.5 s, 0.5 s gone";
    // Put away mid-petrify: the unit moves again, its colours and its model come back.
    host.SetActive(false);
    EXPECT_EQ(cast.animator->Speed(), 1);
    EXPECT_TRUE(gaze.m_InfoList.empty());
    EXPECT_TRUE(cast.agent->ModelTransform()->GetGameObject().ActiveSelf());
    const std::vector<plat::Color> back = ModelColours(*cast.agent);
    ASSERT_EQ(back.size(), colours.size());
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], colours[i]) << i;
  }

  // A petrify time that runs out frees the unit on its own; bloodlust's speed follows the step scale.
  host.SetActive(true);
  gaze.InitFx(*cast.skill);
  gaze.UpdateFx(*cast.skill, unit, 3000, 0, 0);  // 0.3 s
  lust.InitFx(*cast.skill);
  for (int f = 0; f < 8; ++f) Frame(0.05f);
  EXPECT_TRUE(gaze.m_InfoList.empty());
  EXPECT_EQ(cast.animator->Speed(), 1);
  lust.UpdateFx(*cast.skill, unit, 0, 0, 0);
  const float s = cast.unit->m_StaticStruct.m_StateStruct.m_AIStepTimeScale.floatValue();
  EXPECT_FLOAT_EQ(cast.animator->Speed(), s == 0 ? 1 : 1 / s);
  EXPECT_FLOAT_EQ(FxAnimatorSpeed::SpeedFor(0.5f), 2);
  EXPECT_FLOAT_EQ(FxAnimatorSpeed::SpeedFor(0), 1);
  m_Engine.DestroyNow(&host);
  EXPECT_EQ(cast.animator->Speed(), 1);
}

// The petrifying blaze and the toss on a unit of the match, drawn mid-cast; the spin turns the
// model about up and sets it straight at the end of the flight, and when put away mid-flight.
TEST_F(SkillEffectsOnAUnit, TheTossSpinsTheModelAndTheGazeBlazesDrawnMidCast) {
  StartMatch(3);
  CastOnUnit cast;
  ASSERT_TRUE(RunUntil([&] { return (cast = FindCastOnUnit()).skill != nullptr; }, 0.1f, 3000));
  std::any unit = static_cast<QelBrainData*>(cast.unit);
  plat::GameObject& gazeObject = m_Engine.CreateObject("gaze");
  ASSERT_TRUE(AddSkillEffectClass(gazeObject, static_cast<int>(eSkillId::StoneGaze)));
  gazeObject.GetTransform().SetParent(&cast.agent->MyTransform(), false);
  auto* gaze = gazeObject.GetComponent<FxStoneGaze>();
  gaze->InitFx(*cast.skill);
  gaze->UpdateFx(*cast.skill, unit, 30000, 0, 0);
  Frame(0.05f);
  EXPECT_EQ(cast.animator->Speed(), 0);
  Picture(cast.agent->MyTransform().Position(), "effect_FxStoneGaze.png");
  m_Engine.DestroyNow(&gazeObject);
  EXPECT_EQ(cast.animator->Speed(), 1);

  plat::GameObject& tossObject = m_Engine.CreateObject("toss");
  ASSERT_TRUE(AddSkillEffectClass(tossObject, static_cast<int>(eSkillId::Toss)));
  auto* toss = tossObject.GetComponent<FxToss>();
  plat::Transform* model = cast.agent->ModelTransform();
  for (int flight = 0; flight < 2; ++flight) {
    SCOPED_TRACE(flight);
    // The flight the skill would have read from the thrown unit's run duration.
    toss->m_TargetAgent = cast.agent;
    toss->m_Duration = 1;
    toss->m_Clock.Reset();
    for (int f = 0; f < 5; ++f) Frame(0.05f);  // a quarter of the flight: 270 degrees
    const float turned = plat::Quat::Angle(model->LocalRotation(), plat::Quat::Identity());
    EXPECT_NEAR(turned, 90, 8);  // 270 degrees about up is 90 away from straight
    if (flight == 0) {
      Picture(cast.agent->MyTransform().Position(), "effect_FxToss.png");
      for (int f = 0; f < 20; ++f) Frame(0.05f);
      EXPECT_LT(plat::Quat::Angle(model->LocalRotation(), plat::Quat::Identity()), 0.5f);
      EXPECT_EQ(toss->m_TargetAgent.Get(), nullptr);
    } else {
      tossObject.SetActive(false);  // put away mid-flight
      EXPECT_LT(plat::Quat::Angle(model->LocalRotation(), plat::Quat::Identity()), 0.5f);
      tossObject.SetActive(true);
    }
  }
}

}  // namespace
