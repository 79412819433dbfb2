// Every unit skill cast on a constructed board in the first preparation of an offline match: each
// skill's own unit, half of them on each side, casts at the other side, twice, in two waves, so
// that every effect object is taken from the pool a second time. While an effect runs it must show
// what its skill does (rockets, ship, missile, fields, shot, cones, mine, souls, the ward's colour,
// the vanished caster, the critter, the frozen, spun and tinted units); once a wave is over and its
// effects are back in the pool, no unit may be left hidden, frozen, sped up, turned or tinted; and
// the whole run logs no error (a missing template or model would). Also: pictures of effects
// mid-cast drawn through OpenGL, the stun marker on a thrown unit, and the watched board's sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/effects/AreaEffects.h"
#include "client/effects/EffectHelpers.h"
#include "client/effects/EffectTemplates.h"
#include "client/effects/FxSkill.h"
#include "client/effects/UnitEffects.h"
#include "client/session/events/QelEventRows.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "platform/anim/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/sdl/SdlApp.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelBrainLogic_Unit.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"

namespace {

using Skill = eSkillId;
constexpr float kDt = 0.1f;

// The sanitizer build draws no pictures (its software rasterising would take minutes).
#if defined(__SANITIZE_ADDRESS__)
#define QEL_SKILL_CAST_PICTURES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_SKILL_CAST_PICTURES 0
#endif
#endif
#ifndef QEL_SKILL_CAST_PICTURES
#define QEL_SKILL_CAST_PICTURES 1
#endif

bool Active(const plat::GameObject* o) { return o && o->ActiveInHierarchy(); }
bool Active(const plat::Transform* t) { return t && t->GetGameObject().ActiveInHierarchy(); }

// One cast and what its effect was seen doing.
struct Cast {
  Skill id = Skill::None;
  std::int64_t skillBrain = 0;
  bool byHand = false;  // no unit casts it: made as a cast makes it
  plat::Ref<FxSkill> fx;
  const FxSkill* object = nullptr;  // the pooled component serving it, kept for the second wave
  bool hadEffect = false;            // the skill agent played an effect object
  bool running = false, ended = false;
  int frames = 0;        // seen running
  std::set<std::string> seen;  // the moments of its animation observed
};

class SkillCasts : public battletest::BattleFixture {
 protected:
  plat::LogCapture m_Log;
  std::vector<std::string> m_Faults;
  std::map<Skill, QelBrainData_Unit*> m_Casters;
  std::map<bool, std::vector<QelBrainData_Unit*>> m_Sides;  // by "on the other side"
  std::vector<QelBrainData_Unit*> m_Units;
  std::map<const QelBrainData_Unit*, std::vector<plat::Color>> m_Colours;  // before any cast

  void Fault(const std::string& what) {
    if (std::find(m_Faults.begin(), m_Faults.end(), what) == m_Faults.end() && m_Faults.size() < 40)
      m_Faults.push_back(what);
  }

  static QelContext* Context() { return QelVornLibInterface::Instance().ContextObj(); }

  // The unit whose own skill this is (a stand-in unit when none carries it).
  static int UnitFor(Skill id) {
    TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
    for (int unit : units.GetUnitIdList())
      if (const auto* row = units.GetUnitData(unit, 1); row && row->Ref().m_SkillId == id) return unit;
    return units.GetUnitIdList().front();
  }

  QelBrainData_Unit* PlaceUnit(int unitId, int x, int z, eSide side) {
    CardInfo card;
    card.m_Id = static_cast<std::int16_t>(unitId);
    card.m_Lv = 3;
    QelBrainData_Unit* u = QelBrainLogic_Player::CreateUnitFor(*Me(), card, static_cast<std::int16_t>(x),
                                                               static_cast<std::int16_t>(z), side, false, -1, false, -1);
    if (u) m_Units.push_back(u);
    return u;
  }

  QelAILibVornAgent_Unit* AgentOfUnit(const QelBrainData_Unit* u) const { return qelrows::AgentOf<QelAILibVornAgent_Unit>(u); }

  static std::vector<plat::Color> Colours(QelAILibVornAgent& agent) {
    std::vector<plat::Color> out;
    if (!agent.ModelTransform()) return out;
    for (plat::Renderer* r : agent.ModelTransform()->GetGameObject().GetComponentsInChildren<plat::Renderer>(true)) {
      auto m = r->HasInstanceMaterials() ? r->GetMaterial() : r->SharedMaterial();
      if (m && m->HasProperty("_Color")) out.push_back(m->GetColor("_Color"));
    }
    return out;
  }

  // Keeps the board's units alive through every wave of damage.
  void TopUp() {
    for (QelBrainData_Unit* u : m_Units)
      if (u && u->Hp() > QelFloat()) u->SetHp(QelFloat(100000.0f), nullptr);
  }

  // The board: the unit of each skill, three-star, half of them on each side so that each half
  // casts at the other; the skills no unit carries are cast from a stand-in unit.
  void BuildBoard(const std::vector<Skill>& skills) {
    int tiles[2] = {0, 0};
    int n = 0;
    for (Skill id : skills) {
      const bool other = n++ % 2;
      const int tile = tiles[other]++;
      const int x = tile % 6, z = tile / 6;
      QelBrainData_Unit* u = PlaceUnit(UnitFor(id), x, other ? 7 - z : z, other ? eSide::Enemy : eSide::Player);
      m_Casters[id] = u;
      m_Sides[other].push_back(u);
    }
  }

  static bool OwnSkill(const QelBrainData_Unit& u, Skill id) {
    const auto* row = u.TableConfig();
    return row && row->Ref().m_SkillId == id;
  }

  // Each unit casts its own skill with full mana, as in a fight. A skill no unit carries, and a
  // cast that made no skill brain within a second (its caster was stunned, hexed or thrown by
  // another cast first), is made the way a cast makes it, aimed at a unit of the other side.
  std::set<Skill> m_Pending;
  std::set<const plat::Animator*> m_Driven;  // by the attack-speed effects this frame

  // Pictures of effects mid-cast, drawn through OpenGL, each at the first frame that shows the
  // moment named.
  const std::map<Skill, std::string> m_PictureMoments{
      {Skill::CallDown, "fall"},      {Skill::GhostShip, "near"},          {Skill::RequiemOfSouls, "a soul per line"},
      {Skill::Ravage, "cones"},       {Skill::HeatSeekingMissileBullet, "flight"}, {Skill::PowerShot, "midway"},
      {Skill::Refraction, "shield"},  {Skill::Hex, "critter landed"},      {Skill::StoneGaze, "petrified"},
      {Skill::Toss, "thrown"},        {Skill::WildAxes, "apart"}};
  bool m_Pictures = false;
  std::set<Skill> m_Drawn;
  std::unique_ptr<plat::SdlApp> m_App;

  void MaybePicture(const Cast& c, QelBrainData_Skill& skill) {
    auto it = m_PictureMoments.find(c.id);
    if (!m_Pictures || it == m_PictureMoments.end() || m_Drawn.count(c.id) || !c.seen.count(it->second)) return;
    m_Drawn.insert(c.id);
    if (!m_App) {
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      plat::SdlApp::Options o;
      o.m_Width = 540;
      o.m_Height = 960;
      o.m_Offscreen = true;
      o.m_Audio = false;
      o.m_Renderer = plat::SdlApp::Renderer::OpenGL;
      m_App = std::make_unique<plat::SdlApp>();
      if (!m_App->Open(m_Engine, o)) {
        std::printf("no OpenGL pictures: %s\n", m_App->Error().c_str());
        m_Pictures = false;
        return;
      }
    }
    // Looking down at the effect from the side of its board; a board-wide effect at its caster.
    plat::Vec3 at = c.fx.Get()->GetTransform().Position();
    if (auto* ca = CasterOf(skill); ca && QelAILibVornAgent_Skill::PlacementOf(static_cast<int>(c.id)) == QelAILibVornAgent_Skill::Placement::Board)
      if (QelAILibVornAgent_Unit* agent = AgentOfUnit(ca)) at = agent->MyTransform().Position();
    if (auto* cd = dynamic_cast<FxCallDown*>(c.fx.Get())) at = cd->GetTransform().Position();
    plat::Camera* cam = plat::Camera::Main(m_Engine);
    if (!cam) return;
    plat::Transform& ct = cam->GetTransform();
    const plat::Vec3 pos = ct.Position();
    const plat::Quat rot = ct.Rotation();
    ct.SetPosition(at + plat::Vec3{0, 6, -6.5f});
    ct.LookAt(at + plat::Vec3{0, 0.8f, 0});
    // The effect alone on the screen: no shop, HUD or bars over it.
    std::vector<plat::GameObject*> views;
    if (UIMgr* ui = m_Mgr) {
      if (auto* v = ui->GetUIViewInstance<BattleView>()) views.push_back(&v->GetGameObject());
      if (auto* v = ui->GetUIViewInstance<FloatingView>()) views.push_back(&v->GetGameObject());
    }
    for (plat::GameObject* v : views) v->SetActive(false);
    auto& world = m_Engine.Service<plat::RenderWorld>();
    world.SetDrawing(true);
    m_Engine.Step(0.001f);
    EXPECT_TRUE(m_App->SaveScreenshot(std::string("cast_") + SkillIdName(c.id) + ".png"));
    world.SetDrawing(false);
    for (plat::GameObject* v : views) v->SetActive(true);
    ct.SetPosition(pos);
    ct.SetRotation(rot);
  }
  void CastAll(const std::vector<Skill>& skills, std::vector<Cast>& casts) {
    for (Skill id : skills) {
      QelBrainData_Unit& caster = *m_Casters[id];
      caster.SetMp(QelFloat(100.0f));
      if (OwnSkill(caster, id) && QelBrainLogic_Unit::CastSkill(caster)) {
        m_Pending.insert(id);
        continue;
      }
      CastByHand(id, casts);
    }
  }

  void CastByHand(Skill id, std::vector<Cast>& casts) {
    QelBrainData_Unit& caster = *m_Casters[id];
    Cast c;
    c.id = id;
    c.byHand = true;
    const bool other = caster.m_ConstData->m_SpawnStruct.m_Side == eSide::Enemy;
    // Fervor speeds up its own caster.
    QelBrainData_Unit* target = id == Skill::Fervor ? &caster : m_Sides[!other].front();
    const QelSpawnStruct& spawn = caster.m_ConstData->m_SpawnStruct;
    // The synergy's hex has one level.
    const int level = static_cast<int>(id) >= 2000 ? 1 : spawn.m_Level;
    QelBrainData_Skill* skill = QelAIBrainFactory::CreateSkillBrain(caster.m_ConstData, *Me(), id, level,
                                                                    caster.m_DynamicStruct.m_Position, spawn.m_Side);
    if (!skill) return Fault(std::string("no skill brain for ") + SkillIdName(id));
    skill->m_DynamicStruct.m_TargetBrain.Set(target);
    skill->m_DynamicStruct.m_TargetPosition = target->m_DynamicStruct.m_Position;
    QelBrainLogic::Update(*skill);
    c.skillBrain = skill->BrainId();
    casts.push_back(c);
  }

  static QelBrainData_Unit* TargetOf(const QelBrainData_Skill& skill) {
    return dynamic_cast<QelBrainData_Unit*>(skill.m_DynamicStruct.m_TargetBrain.Get(skill.Context()));
  }
  QelBrainData_Unit* CasterOf(const QelBrainData_Skill& skill) const {
    const auto& caster = skill.CasterConst();
    return caster ? dynamic_cast<QelBrainData_Unit*>(caster->CurrentFrameBrainData()) : nullptr;
  }

  QelBrainData_Skill* SkillBrain(const Cast& c) const {
    return dynamic_cast<QelBrainData_Skill*>(Context()->CurrentFrame().GetBrainByBrainId(c.skillBrain, eQelAIType::Skill));
  }

  // What each effect shows at its own time, by the formulas of its animation.
  void CheckRunning(Cast& c, QelBrainData_Skill* skill) {
    FxSkill* fx = c.fx.Get();
    const std::string name = SkillIdName(c.id);
    auto fault = [&](const std::string& what) { Fault(name + ": " + what); };
    const plat::Transform& own = fx->GetTransform();
    if (auto* cd = dynamic_cast<FxCallDown*>(fx)) {
      const float t = cd->m_Clock.Timer();
      plat::Transform* rocket = cd->m_Rocket.Get();
      const int phase = cd->PhaseAt(t);
      if (!rocket) return fault("no rocket");
      if (Active(rocket) != (phase != 0)) fault("the rocket shows outside its flights");
      if (phase == 1 || phase == 2) {
        const float h = std::clamp((t - (phase == 1 ? 1.0f : 1.5f)) * 2, 0.0f, 1.0f) * FxCallDown::RocketHeight;
        if (std::abs(rocket->Position().y - cd->shootPos.y - h) > 0.05f) fault("the rocket does not rise from the caster");
        c.seen.insert("launch");
      } else if (phase == 3 || phase == 4) {
        const float end = phase == 3 ? cd->m_Duration1 : cd->m_Duration2;
        const float h = std::clamp(1 - (t - end + 1), 0.0f, 1.0f) * FxCallDown::RocketHeight;
        if (std::abs(rocket->LocalPosition().y - h) > 0.05f || std::abs(rocket->LocalPosition().x) > 1e-3f)
          fault("the rocket does not fall on the target");
        c.seen.insert("fall");
      }
      if (cd->m_Particle.Get() && Active(&cd->m_Particle.Get()->GetGameObject())) c.seen.insert("impact");
    } else if (auto* ship = dynamic_cast<FxGhostShip*>(fx)) {
      plat::Transform* hull = ship->m_Ship.Get();
      if (!hull) return fault("no ship");
      const float e = ship->m_Elapsed, d = ship->m_Duration;
      if (c.frames == 1) {
        // Started in this frame: its clock runs from the next.
      } else if (e < d) {
        const float z = 8 * (1 - e / d);
        if (!Active(hull) || std::abs(hull->LocalPosition().z - z) > 0.05f) fault("the ship does not sail in from 8 away");
        if (Active(ship->m_Ring.Get()) != (e >= d - 2)) fault("the ring shows at the wrong time");
        c.seen.insert(e > d * 0.6f ? "near" : "sail");
      } else {
        if (Active(hull) || !Active(ship->m_Explosion.Get())) fault("the ship does not crash");
        c.seen.insert("crash");
      }
      const QelVector2 at = skill ? skill->m_ConstData->m_SpawnStruct.m_Position : QelVector2();
      const plat::Vec3 h = ship->m_Heading;
      const bool east = at.x.floatValue() > 3, north = at.z.floatValue() > 4;
      if ((east ? h.x > 1e-4f || h.x < -6 : h.x < -1e-4f || h.x > 6) || (north ? h.z > 1e-4f || h.z < -8 : h.z < -1e-4f || h.z > 8))
        fault("the heading is not towards the board's middle");
    } else if (auto* missile = dynamic_cast<FxHeatSeekingMissile*>(fx)) {
      plat::Transform* rocket = missile->m_Rocket.Get();
      if (!rocket) return fault("no rocket");
      const float t = missile->m_Clock.Progress(missile->m_Duration);
      if (t < 1 && missile->m_TargetAgent.Get()) {
        if (!Active(rocket)) fault("the missile is hidden in flight");
        const float y = rocket->LocalPosition().y;
        if (y < FxHeatSeekingMissile::DstHeight - 0.05f || y > FxHeatSeekingMissile::SrcHeight + missile->m_Height + 0.05f)
          fault("the missile leaves its arc");
        c.seen.insert("flight");
      } else if (t >= 1) {
        if (Active(rocket)) fault("the missile shows after its hit");
        if (missile->m_Explosion.Get() && Active(missile->m_Explosion.Get())) c.seen.insert("explosion");
      }
    } else if (auto* field = dynamic_cast<FxPlasmaField*>(fx)) {
      const float b = FxPlasmaField::Breadth(field->m_Elapsed, field->m_Duration, field->m_Duration * 0.5f, field->m_Radius);
      if (c.frames > 1 && (std::abs(own.LocalScale().x - b) > 1e-3f || std::abs(own.LocalScale().z - b) > 1e-3f ||
                           own.LocalScale().y != 1))
        fault("the field's width");
      if (b > field->m_Radius * 0.9f) c.seen.insert("wide");
      if (field->m_Elapsed > field->m_Duration * 0.6f && b < field->m_Radius * 0.8f) c.seen.insert("closing");
    } else if (auto* shot = dynamic_cast<FxPowerShot*>(fx)) {
      const float t = std::min(1.0f, shot->m_Clock.Progress(shot->m_Duration));
      const plat::Vec3 p = shot->m_Src + (shot->m_Dst - shot->m_Src) * t;
      const plat::Vec3 at = own.LocalPosition();
      if (std::abs(at.x - p.x) + std::abs(at.z - p.z) > 1e-2f) fault("the shot leaves its line");
      if (!shot->m_Trail.Get() || !shot->m_Trail.Get()->Enabled() || !Active(shot->m_FxTrail.Get())) fault("the shot has no trail");
      if (t > 0.2f && t < 0.8f) c.seen.insert("midway");
    } else if (auto* ravage = dynamic_cast<FxRavage*>(fx)) {
      for (const auto& info : ravage->m_ConesVisible)
        if (plat::Transform* cone = info.cone.Get()) {
          const float y = cone->LocalPosition().y;
          if (!Active(cone) || y < -1e-4f || y > 1 + 1e-4f) fault("a cone out of the ground's reach");
          c.seen.insert("cones");
        }
      if (ravage->m_Elapsed >= ravage->m_Duration && ravage->m_ConesVisible.empty()) {
        for (const auto& cone : ravage->m_Cones)
          if (Active(cone.Get())) fault("a cone stays up");
        c.seen.insert("done");
      }
    } else if (auto* mine = dynamic_cast<FxRemoteMines*>(fx)) {
      const bool blown = mine->m_Clock.Timer() >= mine->m_Duration;
      if (Active(mine->m_Bomb.Get()) == blown || Active(mine->m_Explosion.Get()) != blown) fault("the mine's bomb and blast");
      c.seen.insert(blown ? "blast" : "bomb");
    } else if (auto* souls = dynamic_cast<FxRequiemOfSouls*>(fx)) {
      const TableSkillData* row = skill ? skill->TableConfig() : nullptr;
      const int lines = row ? row->Ref().GetParamInt("Line") : 0;
      if (static_cast<int>(souls->m_InfoList.size()) > std::max(lines, 1)) fault("more souls than lines");
      int shown = 0;
      for (const auto& b : souls->m_InfoList) shown += Active(b.bullet.Get()) && Active(b.mesh.Get());
      if (lines > 0 && shown == lines) c.seen.insert("a soul per line");
    } else if (auto* ward = dynamic_cast<FxPlagueWard*>(fx)) {
      if (QelAILibVornAgent* clone = ward->m_CloneTint.Agent(); clone && ward->m_CloneTint.Count()) {
        for (const plat::Color& col : Colours(*clone))
          if (col != ward->m_ColorForClone) fault("the ward clone keeps its own colour");
        c.seen.insert("tinted clone");
      }
    } else if (auto* wave = dynamic_cast<FxWaveForm*>(fx)) {
      QelAILibVornAgent_Unit* caster = AgentOfUnit(CasterOf(*skill));
      if (!wave->m_Model.Hiding() || !caster || !caster->ModelTransform() || caster->ModelTransform()->GetGameObject().ActiveSelf())
        fault("the caster shows in its wave");
      else
        c.seen.insert("vanished");
    } else if (dynamic_cast<FxHex*>(fx)) {
      QelAILibVornAgent_Unit* target = AgentOfUnit(TargetOf(*skill));
      if (target && target->ModelTransform() && target->ModelTransform()->GetGameObject().ActiveSelf()) fault("the hexed model shows");
      if (own.LocalPosition().y == 0) c.seen.insert("critter landed");
    } else if (auto* gaze = dynamic_cast<FxStoneGaze*>(fx)) {
      for (const auto& info : gaze->m_InfoList)
        if (plat::Animator* a = info.m_Animator.Get()) {
          // A bloodlusted unit animates with its attack speed, petrified or not.
          if (a->Speed() != 0 && !m_Driven.count(a)) fault("a petrified unit moves");
          c.seen.insert("petrified");
        }
      if (Active(gaze->m_Blaze.Get()) != (gaze->m_Clock.Timer() < gaze->m_Duration)) fault("the blaze outlives the gaze");
    } else if (auto* toss = dynamic_cast<FxToss*>(fx)) {
      QelAILibVornAgent* thrown = toss->m_TargetAgent.Get();
      if (thrown && thrown->ModelTransform() && toss->m_Duration > 0 && c.frames > 1) {
        // Three turns about up over the flight.
        const float turned = std::fmod(FxToss::kTurns * std::min(1.0f, toss->m_Clock.Progress(toss->m_Duration)), 360.0f);
        const float off = plat::Quat::Angle(thrown->ModelTransform()->LocalRotation(), plat::Quat::AngleAxis(turned, {0, 1, 0}));
        if (off > 1) fault("the thrown unit does not spin three turns");
        c.seen.insert("thrown");
      }
    } else if (auto* mark = dynamic_cast<FxAssassinate*>(fx)) {
      if (mark->m_Duration > 0 && c.frames > 1) {
        const float t = mark->m_Clock.Timer();
        const std::size_t n = mark->m_Rings.size();
        for (std::size_t i = 0; i < n; ++i)
          if (Active(mark->m_Rings[i].Get()) != (t >= mark->m_Duration * 0.8f / static_cast<float>(n) * static_cast<float>(i)))
            fault("a ring shows out of turn");
        const float scale = FxAssassinate::ScaleStart +
                            (FxAssassinate::ScaleEnd - FxAssassinate::ScaleStart) * std::min(1.0f, t / mark->m_Duration);
        if (std::abs(own.LocalScale().x - scale) > 1e-3f) fault("the mark does not close in");
        if (n > 0 && Active(mark->m_Rings[n - 1].Get())) c.seen.insert("all rings");
      }
    } else if (auto* orb = dynamic_cast<FxIllusoryOrb*>(fx)) {
      if (orb->m_Duration > 0 && c.frames > 1) {
        const plat::Vec3 p = orb->m_StartPos + (orb->m_TargetPos - orb->m_StartPos) * std::min(1.0f, orb->m_Clock.Progress(orb->m_Duration));
        if (std::abs(own.LocalPosition().x - p.x) + std::abs(own.LocalPosition().z - p.z) > 1e-2f) fault("the orb leaves its line");
        if (orb->m_Clock.Progress(orb->m_Duration) > 0.9f) c.seen.insert("across");
      }
    } else if (auto* axes = dynamic_cast<FxWildAxes*>(fx)) {
      const bool early = skill->m_StaticStruct.m_StateStruct.m_StateTimeFrameCount <= 2;
      if (early && skill->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Idle &&
          (Active(axes->m_Axe1.Get()) || Active(axes->m_Axe2.Get())))
        fault("the axes show in the first two ticks");
      if (Active(axes->m_Axe1.Get()) && Active(axes->m_Axe2.Get())) {
        c.seen.insert("axes");
        if (plat::Vec3::Distance(axes->m_Axe1.Get()->LocalPosition(), axes->m_Axe2.Get()->LocalPosition()) > 0.1f) c.seen.insert("apart");
      }
    } else if (auto* shield = dynamic_cast<FxRefraction*>(fx)) {
      QelAILibVornAgent_Unit* caster = AgentOfUnit(CasterOf(*skill));
      if (plat::Transform* bubble = shield->m_Shield.Get(); bubble && Active(bubble)) {
        if (!caster || bubble->Parent() != caster->ModelTransform()) fault("the shield is not round the caster");
        c.seen.insert("shield");
      }
      if (shield->m_Clock.Timer() >= shield->m_Duration && c.frames > 1 && Active(shield->m_Shield.Get()))
        fault("the shield outlasts the skill");
    } else if (auto* rage = dynamic_cast<FxChemicalRage*>(fx)) {
      if (QelAILibVornAgent* unit = rage->m_Tint.Agent(); unit && rage->m_Tint.Count()) {
        for (const auto& [u, colours] : m_Colours)
          if (AgentOfUnit(u) == unit && Colours(*unit) != colours) c.seen.insert("tinted");
      }
    } else if (auto* fervor = dynamic_cast<FxFervor*>(fx)) {
      const QelBrainData_Unit* caster = CasterOf(*skill);
      if (plat::Animator* a = fervor->m_Animator.Found(); a && caster && c.frames > 1) {
        const float s = caster->m_StaticStruct.m_StateStruct.m_AIStepTimeScale.floatValue();
        if (std::abs(a->Speed() - FxAnimatorSpeed::SpeedFor(s)) > 1e-3f) fault("the animation does not follow the attack speed");
        c.seen.insert("speed");
      }
    } else if (auto* lust = dynamic_cast<FxBloodlust*>(fx)) {
      if (plat::Animator* a = lust->m_Animator.Found()) {
        const auto* unit = dynamic_cast<const QelBrainData_Unit*>(skill->m_DynamicStruct.m_TargetBrain.Get(skill->Context()));
        if (!unit) return;
        const float s = unit->m_StaticStruct.m_StateStruct.m_AIStepTimeScale.floatValue();
        if (std::abs(a->Speed() - (s == 0 ? 1 : 1 / s)) > 1e-3f) fault("the animation does not follow the attack speed");
        c.seen.insert("speed");
      }
    } else {
      c.seen.insert("running");
    }
  }

  // Fervor has no effect object of its own (nothing places one): its class is tried on an object
  // of the test's, started and handed the cast's real reports as a placed effect would be, and
  // put away when its skill ends. The same object serves both waves, as the pool would.
  plat::Ref<plat::GameObject> m_FervorObject;
  void AttachFervor(QelBrainData_Skill& skill, QelAILibVornAgent_Skill& agent) {
    if (!m_FervorObject.Get()) {
      plat::GameObject& o = m_Engine.CreateObject("fervor");
      o.SetActive(false);
      if (!AddSkillEffectClass(o, static_cast<int>(Skill::Fervor))) return Fault("no class for Fervor");
      m_FervorObject = &o;
    }
    plat::GameObject& o = *m_FervorObject.Get();
    if (o.ActiveSelf()) return;  // serving another Fervor of this wave
    o.SetActive(true);
    auto* fx = o.GetComponent<FxFervor>();
    fx->InitFx(skill);
    agent.m_FxSkill = fx;
  }

  // The skill brains the units' casts make, and those that casts spawn (the missile's bullets,
  // the debuffs), are followed like the casts made by hand.
  void AdoptSpawned(std::vector<Cast>& casts) {
    std::set<std::int64_t> known;
    for (const Cast& c : casts) known.insert(c.skillBrain);
    std::vector<QelBrainData*> brains;
    QelAILibInterface::GetBrains(*Context(), eQelAIType::Skill, &brains);
    for (QelBrainData* b : brains) {
      if (known.count(b->BrainId())) continue;
      Cast c;
      c.id = static_cast<Skill>(b->m_ConstData->m_SpawnStruct.m_IdInMyClass);
      m_Pending.erase(c.id);
      c.skillBrain = b->BrainId();
      casts.push_back(c);
    }
  }

  // A wave: every skill cast at once, run until each has ended and its effect is back in the pool.
  std::vector<Cast> Wave(const std::vector<Skill>& skills, int wave) {
    std::vector<Cast> casts;
    m_Pending.clear();
    CastAll(skills, casts);
    bool ended = false;
    for (int frame = 0; frame < 200; ++frame) {
      // Buffs, auras and the ward last while their units live: after 6 s they end, as a
      // round's end would end them.
      // A wave of pictures ends once each of its skills has been drawn.
      const bool drawn = m_Pictures && frame > 10 && m_Pending.empty() &&
                         std::all_of(casts.begin(), casts.end(), [this](const Cast& c) {
                           return !m_PictureMoments.count(c.id) || m_Drawn.count(c.id);
                         });
      if (frame == 60 || (drawn && !ended)) {
        ended = true;
        for (const Cast& c : casts)
          if (QelBrainData_Skill* skill = SkillBrain(c)) QelSkill::End(*skill);
      }
      Frame(kDt);
      TopUp();
      AdoptSpawned(casts);
      if (frame == 10) {
        for (Skill id : std::set<Skill>(m_Pending)) CastByHand(id, casts);
        m_Pending.clear();
      }
      bool busy = false;
      m_Driven.clear();
      for (Cast& c : casts)
        if (auto* lust = dynamic_cast<FxBloodlust*>(c.fx.Get()); lust && lust->GetGameObject().ActiveInHierarchy())
          m_Driven.insert(lust->m_Animator.Found());
        else if (auto* fervor = dynamic_cast<FxFervor*>(c.fx.Get()); fervor && fervor->GetGameObject().ActiveInHierarchy())
          m_Driven.insert(fervor->m_Animator.Found());
      for (Cast& c : casts) {
        QelBrainData_Skill* skill = SkillBrain(c);
        auto* agent = skill ? qelrows::AgentOf<QelAILibVornAgent_Skill>(skill) : nullptr;
        if (agent && agent->m_EffectUid > 0) c.hadEffect = true;
        if (agent && !c.fx.Get() && c.id == Skill::Fervor) AttachFervor(*skill, *agent);
        if (agent && !c.fx.Get())
          if (auto* fx = dynamic_cast<FxSkill*>(agent->m_FxSkill.Get())) c.fx = fx, c.object = fx;
        FxSkill* fx = c.fx.Get();
        const bool active = fx && fx->GetGameObject().ActiveInHierarchy();
        if (active && skill) {
          c.running = true;
          ++c.frames;
          CheckRunning(c, skill);
          if (wave == 1) MaybePicture(c, *skill);
        }
        if (c.id == Skill::Fervor && !skill && active) fx->GetGameObject().SetActive(false);
        if (c.running && (!active || !skill)) c.ended = true;
        busy = busy || skill || (active && !c.ended);
      }
      if (!busy && m_Pending.empty()) break;
    }
    for (const Cast& c : casts)
      if (SkillBrain(c)) Fault(std::string(SkillIdName(c.id)) + " still runs 14 s after its end in wave " + std::to_string(wave));
    return casts;
  }

  // Nothing of a wave is left on the board's units once its effects are back in the pool.
  void CheckBoardClean(int wave) {
    const std::string w = " after wave " + std::to_string(wave);
    for (QelBrainData_Unit* u : m_Units) {
      QelAILibVornAgent_Unit* agent = AgentOfUnit(u);
      if (!agent || !agent->ModelTransform()) continue;
      const std::string who = std::string("unit ") + std::to_string(u->BrainId());
      if (!agent->ModelTransform()->GetGameObject().ActiveSelf()) Fault(who + " left hidden" + w);
      if (plat::Quat::Angle(agent->ModelTransform()->LocalRotation(), plat::Quat::Identity()) > 0.5f) Fault(who + " left turned" + w);
      if (agent->ModelRoot() && agent->ModelRoot()->Animator() && agent->ModelRoot()->Animator()->Speed() != 1)
        Fault(who + " left at animation speed " + std::to_string(agent->ModelRoot()->Animator()->Speed()) + w);
      if (auto it = m_Colours.find(u); it != m_Colours.end() && Colours(*agent) != it->second) Fault(who + " left tinted" + w);
    }
  }
};

TEST_F(SkillCasts, EverySkillCastTwiceShowsItsEffectAndLeavesNothingBehind) {
  StartMatch(1);
  ASSERT_TRUE(InShop());
  // Nothing is looked at here: the frames are not drawn.
  m_Engine.Service<plat::RenderWorld>().SetDrawing(false);
  std::vector<Skill> skills;
  // Every unit skill with a logic of its own (the passives have none), and the hex of the synergy.
  for (int id = static_cast<int>(Skill::BladeFury); id <= static_cast<int>(Skill::SmokeScreen); ++id)
    if (QelAIBrainFactory::GetSkillLogic(static_cast<Skill>(id))) skills.push_back(static_cast<Skill>(id));
  skills.push_back(Skill::ShamanHex);
  BuildBoard(skills);
  // The other side's units show 1.5 s after they are placed, as at a fight's start.
  for (int f = 0; f < 20; ++f) Frame(kDt);
  for (QelBrainData_Unit* u : m_Units)
    if (QelAILibVornAgent_Unit* agent = AgentOfUnit(u)) m_Colours[u] = Colours(*agent);

  const std::vector<Cast> first = Wave(skills, 1);
  CheckBoardClean(1);
  const std::vector<Cast> second = Wave(skills, 2);
  CheckBoardClean(2);
  EXPECT_TRUE(InShop()) << "the casts ran past the preparation";

  // What each kind must have been seen doing in the first wave.
  const std::map<Skill, std::vector<std::string>> expected{
      {Skill::CallDown, {"launch", "fall", "impact"}},
      {Skill::GhostShip, {"sail", "crash"}},
      {Skill::PlasmaField, {"wide", "closing"}},
      {Skill::PowerShot, {"midway"}},
      {Skill::Ravage, {"cones", "done"}},
      {Skill::RemoteMines, {"bomb", "blast"}},
      {Skill::RequiemOfSouls, {"a soul per line"}},
      {Skill::PlagueWard, {"tinted clone"}},
      {Skill::WaveForm, {"vanished"}},
      {Skill::Hex, {"critter landed"}},
      {Skill::ShamanHex, {"critter landed"}},
      {Skill::Bloodlust, {"speed"}},
      {Skill::Fervor, {"speed"}},
      {Skill::HeatSeekingMissileBullet, {"flight", "explosion"}},
      {Skill::StoneGaze, {"petrified"}},
      {Skill::Toss, {"thrown"}},
      {Skill::Assassinate, {"all rings"}},
      {Skill::IllusoryOrb, {"across"}},
      {Skill::WildAxes, {"axes", "apart"}},
      {Skill::Refraction, {"shield"}},
      {Skill::ChemicalRage, {"tinted"}},
  };
  // By skill: what the first wave's casts showed, and the second wave's objects taken again.
  std::map<Skill, std::vector<const Cast*>> byId;
  std::map<Skill, std::set<const FxSkill*>> secondObjects;
  for (const Cast& c : first) byId[c.id].push_back(&c);
  for (const Cast& c : second)
    if (c.object) secondObjects[c.id].insert(c.object);
  for (Skill id : skills) EXPECT_TRUE(byId.count(id)) << SkillIdName(id) << " was never cast";
  std::string report;
  for (const auto& [id, casts] : byId) {
    const std::string name = SkillIdName(id) ? SkillIdName(id) : std::to_string(static_cast<int>(id));
    const bool placed = QelAILibVornAgent_Skill::PlacementOf(static_cast<int>(id)) != QelAILibVornAgent_Skill::Placement::None;
    bool hadEffect = false, reused = false, byHand = false;
    std::set<std::string> seen;
    for (const Cast* c : casts) {
      hadEffect = hadEffect || c->hadEffect;
      byHand = byHand || c->byHand;
      seen.insert(c->seen.begin(), c->seen.end());
      if (c->object) {
        EXPECT_TRUE(c->running && c->ended) << name;
        reused = reused || secondObjects[id].count(c->object);
      }
    }
    std::string moments;
    for (const std::string& m : seen) moments += m + ",";
    report += name + (byHand ? "(by hand)" : "") + (hadEffect ? "[fx " : "[- ") + moments + "] ";
    // A placed skill plays its effect template; one with no placement plays none.
    EXPECT_EQ(hadEffect, placed) << name;
    if (id == Skill::Fervor) {
      EXPECT_FALSE(hadEffect) << "Fervor has no placement, so no effect object";
    }
    if (std::any_of(casts.begin(), casts.end(), [](const Cast* c) { return c->object; })) {
      EXPECT_TRUE(reused) << name << "'s second cast did not take a pooled effect object again";
    }
    if (auto it = expected.find(id); it != expected.end()) {
      for (const std::string& moment : it->second) EXPECT_TRUE(seen.count(moment)) << name << " never showed " << moment;
    }
  }
  std::printf("casts: %s\n", report.c_str());
  for (const std::string& f : m_Faults) ADD_FAILURE() << f;
  for (const plat::LogEntry& e : m_Log.Entries()) {
    EXPECT_TRUE(e.m_Level == plat::LogLevel::Info || e.m_Level == plat::LogLevel::Warning)
        << plat::LogLevelName(e.m_Level) << ": " << e.m_Text;
    if (e.m_Level == plat::LogLevel::Warning) std::printf("warning: %s\n", e.m_Text.c_str());
  }
}

// Some effects drawn through OpenGL in the middle of their casts, a few at a time on a small board
// (the pictures are looked at by people).
#if QEL_SKILL_CAST_PICTURES
TEST_F(SkillCasts, PicturesOfEffectsMidCast) {
  StartMatch(1);
  ASSERT_TRUE(InShop());
  m_Engine.Service<plat::RenderWorld>().SetDrawing(false);
  std::vector<Skill> skills;
  for (const auto& [id, moment] : m_PictureMoments)
    skills.push_back(id == Skill::HeatSeekingMissileBullet ? Skill::HeatSeekingMissile : id);
  BuildBoard(skills);
  for (int f = 0; f < 20; ++f) Frame(kDt);
  m_Pictures = true;
  // Three or four at a time, each drawn where it plays.
  for (std::size_t i = 0; i < skills.size(); i += 4)
    Wave(std::vector<Skill>(skills.begin() + i, skills.begin() + std::min(skills.size(), i + 4)), 1);
  EXPECT_TRUE(InShop()) << "the casts ran past the preparation";
  for (const std::string& f : m_Faults) ADD_FAILURE() << f;
  for (const auto& [id, moment] : m_PictureMoments) {
    if (m_Pictures) {
      EXPECT_TRUE(m_Drawn.count(id)) << SkillIdName(id) << " never showed " << moment;
    }
  }
}
#endif

// The sounds playing the clip of that name.
int Playing(const std::string& clip) {
  int n = 0;
  if (AudioManager* audio = AudioManager::Instance())
    for (QelSound* sound : audio->GetGameObject().GetComponentsInChildren<QelSound>())
      if (sound->Source() && sound->Source()->IsPlaying() && sound->Source()->Clip() && sound->Source()->Clip()->Name() == clip) ++n;
  return n;
}

// The stun marker over a unit thrown by a real toss (the one it plays, and one set up by hand)
// hides while the unit is in the air and shows again once it has landed; a template's sound plays for the watched board only, at once
// or after its delay.
TEST_F(SkillCasts, TheStunMarkerHidesInTheAirAndTheSoundIsHeardOnlyFromTheWatchedBoard) {
  StartMatch(1);
  ASSERT_TRUE(InShop());
  m_Engine.Service<plat::RenderWorld>().SetDrawing(false);
  QelBrainData_Unit* tosser = PlaceUnit(UnitFor(Skill::Toss), 2, 1, eSide::Player);
  QelBrainData_Unit* thrown = PlaceUnit(UnitFor(Skill::None), 2, 6, eSide::Enemy);
  ASSERT_TRUE(tosser && thrown);
  m_Casters[Skill::Toss] = tosser;
  m_Sides[true] = {thrown};
  for (int f = 0; f < 20; ++f) Frame(kDt);  // the other side shows
  QelAILibVornAgent_Unit* agent = AgentOfUnit(thrown);
  ASSERT_TRUE(agent && agent->ModelTransform());

  // The marker as a template sets it up: a renderer and a particle object beside it.
  plat::GameObject& marker = m_Engine.CreateObject("stun");
  marker.SetActive(false);
  marker.GetTransform().SetParent(&agent->MyTransform(), false);
  auto& ring = marker.AddComponent<plat::MeshRenderer>();
  plat::GameObject& sparks = m_Engine.CreateObject("sparks");
  sparks.GetTransform().SetParent(&marker.GetTransform(), false);
  auto& stun = marker.AddComponent<StunnedEffect>();
  stun.Fx = &sparks;
  stun.m_Renderer = &ring;
  marker.SetActive(true);
  EXPECT_FALSE(ring.Enabled()) << "hidden until its first frame";
  Frame(kDt);
  EXPECT_TRUE(ring.Enabled() && sparks.ActiveSelf()) << "on the ground";

  std::vector<Cast> casts;
  CastByHand(Skill::Toss, casts);
  ASSERT_EQ(casts.size(), 1u);
  float last = 0, highest = 0;
  bool hiddenInTheAir = false, realMarker = false;
  for (int f = 0; f < 60; ++f) {
    Frame(kDt);
    const float h = std::abs(agent->ModelTransform()->LocalPosition().y);
    // The marker the unit plays while stunned carries the same helper.
    if (plat::Transform* played = agent->GetEffectTransformByUId(agent->m_StunnedEffectUid)) {
      const auto* own = played->GetGameObject().GetComponent<StunnedEffect>();
      EXPECT_NE(own, nullptr) << "the stun marker's template has no helper";
      if (own && own->Fx.Get() && h > 0.3f && last > 0.3f) {
        EXPECT_FALSE(own->Fx.Get()->ActiveSelf()) << "the unit's stun marker shows in the air";
        realMarker = true;
      }
    }
    highest = std::max(highest, h);
    // The marker follows the height it saw in its own update, one frame behind at worst.
    if (h > 0.3f && last > 0.3f) {
      EXPECT_FALSE(ring.Enabled() || sparks.ActiveSelf()) << "shown at height " << h;
      hiddenInTheAir = true;
    }
    if (h < 0.05f && last < 0.05f) {
      EXPECT_TRUE(ring.Enabled() && sparks.ActiveSelf()) << "hidden on the ground";
    }
    last = h;
  }
  EXPECT_TRUE(hiddenInTheAir) << "the unit never flew (highest " << highest << ")";
  EXPECT_TRUE(realMarker) << "the thrown unit played no stun marker in the air";
  EXPECT_LT(last, 0.05f) << "the unit never landed";
  EXPECT_TRUE(ring.Enabled() && sparks.ActiveSelf());

  // The sound of an effect on the watched board plays, that of another board does not.
  ASSERT_NE(AudioManager::Instance(), nullptr);
  QelAILibVornAgent_Player* mine = QelAILibVornAgent_Player::Me();
  QelAILibVornAgent_Player* theirs = qelrows::PlayerAgentOf(Player(2));
  ASSERT_TRUE(mine && theirs && mine != theirs);
  auto soundOn = [&](QelAILibVornAgent_Player& board, float delay) -> plat::GameObject& {
    plat::GameObject& o = m_Engine.CreateObject("sound");
    o.SetActive(false);
    o.GetTransform().SetParent(&board.MyTransform(), false);
    auto& sound = o.AddComponent<FxPlaySound>();
    sound.SfxName = "tiny skill";
    sound.DelayTime = delay;
    return o;
  };
  const std::string clip = "tiny skill";
  const int before = Playing(clip);
  soundOn(*theirs, 0).SetActive(true);
  EXPECT_EQ(Playing(clip), before) << "heard from another board";
  soundOn(*mine, 0).SetActive(true);
  EXPECT_EQ(Playing(clip), before + 1);
  plat::GameObject& later = soundOn(*mine, 0.3f);
  later.SetActive(true);
  Frame(0.2f);
  EXPECT_EQ(Playing(clip), before + 1) << "before its delay";
  Frame(0.2f);
  EXPECT_EQ(Playing(clip), before + 2) << "after its delay";
  for (const std::string& f : m_Faults) ADD_FAILURE() << f;
}

}  // namespace
