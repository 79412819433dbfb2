// The stand-in parts of the skills' effect templates.
#include "client/effects/EffectTemplates.h"

#include "client/effects/AreaEffects.h"
#include "client/effects/EffectHelpers.h"
#include "client/effects/UnitEffects.h"
#include "config/ConfigEnums.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace {

using plat::Color;
using plat::GameObject;
using plat::Vec3;
namespace Primitives = plat::Primitives;

// The position is set after parenting because it is measured from the parent. The default places
// the part at the parent's origin.
GameObject& Child(GameObject& parent, const char* name, Vec3 local = {}) {
  GameObject& c = parent.GetEngine().CreateObject(name);
  c.GetTransform().SetParent(&parent.GetTransform(), false);
  c.GetTransform().SetLocalPosition(local);
  return c;
}

// The name serves both the object and its material. The shader follows the transparent flag and
// not the colour, so a colour with an alpha below 1 needs the flag set as well, as the calls below
// do.
GameObject& Mesh(GameObject& parent, const char* name, std::shared_ptr<plat::Mesh> mesh, Color color, Vec3 local = {},
                 bool transparent = false) {
  GameObject& o = Child(parent, name, local);
  o.AddComponent<plat::MeshFilter>(std::move(mesh));
  o.AddComponent<plat::MeshRenderer>().SetSharedMaterial(
      plat::MakeMaterial(o.GetEngine(), name, transparent ? "Unlit/Transparent" : "Unlit/Color", color));
  return o;
}

// A burst count with a zero rate gives a single puff, and a zero burst with a rate and loop gives
// a steady stream. The end colour is the start colour at alpha 0, so particles fade out over their
// 0.7 s of life.
plat::ParticleSystem& Particles(GameObject& o, Color c, plat::ParticleShape shape, float speed, int burst, float rate,
                                bool loop, float size = 0.2f) {
  auto& ps = o.AddComponent<plat::ParticleSystem>();
  ps.Main().m_StartColor = c;
  ps.Main().m_EndColor = {c.r, c.g, c.b, 0};
  ps.Main().m_StartSpeed = speed;
  ps.Main().m_StartSize = size;
  ps.Main().m_StartLifetime = 0.7f;
  ps.Main().m_Loop = loop;
  ps.Emission().m_BurstCount = burst;
  ps.Emission().m_RateOverTime = rate;
  ps.Shape().m_Shape = shape;
  ps.Shape().m_Radius = 0.4f;
  auto& r = o.AddComponent<plat::ParticleSystemRenderer>();
  r.SetSharedMaterial(plat::MakeMaterial(o.GetEngine(), "Particle", "Particles/Additive", c));
  r.SharedMaterial()->SetColor("_TintColor", Color::White());
  return ps;
}

plat::TrailRenderer& Trail(GameObject& o, Color c, float width, float time) {
  auto& trail = o.AddComponent<plat::TrailRenderer>();
  trail.SetTime(time);
  // The trail tapers from the given width to nothing, while its colour fades to alpha 0.
  trail.SetWidth(width, 0);
  trail.SetColors(c, {c.r, c.g, c.b, 0});
  // The material is white because the colour sits on the trail itself.
  trail.SetSharedMaterial(plat::MakeMaterial(o.GetEngine(), "Trail", "Unlit/Transparent", Color::White()));
  return trail;
}

// One puff of 40 particles without a loop, by default half a unit above the parent's origin.
GameObject& Burst(GameObject& parent, const char* name, Color c, Vec3 at = {0, 0.5f, 0}) {
  GameObject& o = Child(parent, name, at);
  Particles(o, c, plat::ParticleShape::Sphere, 4, 40, 0, false, 0.3f);
  return o;
}

// ---- Area and projectile effects ----

void CallDown(GameObject& root) {
  // The pattern of all the builders with parts: the effect component goes on the root, the parts
  // hang below it, and the fields the class works with are pointed at them.
  auto& fx = root.AddComponent<FxCallDown>();
  GameObject& rocket = Mesh(root, "Rocket", Primitives::Cone(0.22f, 1.1f), {0.85f, 0.3f, 0.15f, 1});
  Trail(rocket, {1, 0.6f, 0.2f, 1}, 0.3f, 0.35f);
  fx.m_Rocket = &rocket.GetTransform();
  GameObject& impact = Burst(root, "Impact", {1, 0.5f, 0.1f, 1});
  fx.m_Particle = impact.GetComponent<plat::ParticleSystem>();
  // The marker ring lies 0.05 above the root's plane, so that it does not coincide with a ground
  // at that height.
  fx.m_Particle2 = &Mesh(root, "Marker", Primitives::Ring(0.9f, 1.1f, 28), {1, 0.2f, 0.1f, 0.7f}, {0, 0.05f, 0}, true);
}

void GhostShip(GameObject& root) {
  auto& fx = root.AddComponent<FxGhostShip>();
  // Hull, mast and sail hang under one empty object, so that moving the object in m_Ship moves the
  // whole ship.
  GameObject& ship = Child(root, "Ship");
  Mesh(ship, "Hull", Primitives::Box({1.1f, 0.7f, 2.8f}), {0.4f, 0.6f, 0.55f, 0.8f}, {0, 0.35f, 0}, true);
  Mesh(ship, "Mast", Primitives::Cylinder(0.07f, 2.2f), {0.5f, 0.7f, 0.65f, 0.8f}, {0, 0.7f, 0}, true);
  Mesh(ship, "Sail", Primitives::Box({1.4f, 1.2f, 0.05f}), {0.8f, 0.95f, 0.9f, 0.6f}, {0, 1.9f, 0}, true);
  fx.m_Ship = &ship.GetTransform();
  fx.m_Ring = &Mesh(root, "Ring", Primitives::Ring(1.6f, 1.9f, 32), {0.4f, 0.9f, 0.8f, 0.6f}, {0, 0.05f, 0}, true);
  fx.m_Explosion = &Burst(root, "Splash", {0.5f, 0.85f, 1, 1});
}

void HeatSeekingMissile(GameObject& root) {
  auto& fx = root.AddComponent<FxHeatSeekingMissile>();
  GameObject& rocket = Child(root, "Rocket");
  Mesh(rocket, "Body", Primitives::Box({0.14f, 0.14f, 0.55f}), {0.9f, 0.85f, 0.8f, 1});
  // The trail sits on the moving Rocket object and not on its body mesh, so it follows the
  // transform given to m_Rocket.
  fx.m_RocketTrail = &Trail(rocket, {1, 0.55f, 0.2f, 1}, 0.18f, 0.4f);
  fx.m_Rocket = &rocket.GetTransform();
  // The empty offset overrides Burst's default of half a unit, which puts the explosion exactly at
  // the root's origin.
  fx.m_Explosion = &Burst(root, "Explosion", {1, 0.45f, 0.1f, 1}, {}).GetTransform();
}

void IllusoryOrb(GameObject& root) {
  root.AddComponent<FxIllusoryOrb>();
  GameObject& orb = Mesh(root, "Orb", Primitives::Sphere(0.4f, 16), {0.55f, 0.75f, 1, 0.7f}, {0, 0.7f, 0}, true);
  // Particles and trail are components of the orb object itself, so they start at its height of
  // 0.7 and go wherever it goes.
  Particles(orb, {0.6f, 0.8f, 1, 1}, plat::ParticleShape::Sphere, 0.6f, 0, 20, true, 0.15f);
  Trail(orb, {0.6f, 0.8f, 1, 0.8f}, 0.5f, 0.4f);
}

void PlasmaField(GameObject& root) {
  root.AddComponent<FxPlasmaField>();
  Mesh(root, "Field", Primitives::Ring(0.85f, 1, 40), {0.7f, 0.4f, 1, 0.8f}, {0, 0.1f, 0}, true);
}

void PowerShot(GameObject& root) {
  auto& fx = root.AddComponent<FxPowerShot>();
  GameObject& arrow = Mesh(root, "Arrow", Primitives::Box({0.12f, 0.12f, 1.2f}), {1, 0.95f, 0.7f, 1}, {0, 0.9f, 0});
  fx.m_Trail = &Trail(arrow, {1, 0.9f, 0.5f, 1}, 0.35f, 0.5f);
  // The glow is an object of its own, so m_FxTrail refers to the particles alone, apart from the
  // arrow's mesh and the trail. As a child of the arrow it still travels along.
  GameObject& glow = Child(arrow, "Glow");
  Particles(glow, {1, 0.9f, 0.5f, 1}, plat::ParticleShape::Point, 0.5f, 0, 25, true, 0.25f);
  fx.m_FxTrail = &glow;
}

void Ravage(GameObject& root) {
  auto& fx = root.AddComponent<FxRavage>();
  GameObject& cone = Child(root, "Cone");
  // The spike is set 1.1 below the Cone object and is 1.2 high, so moving that object up or down
  // raises or sinks the spike with it.
  Mesh(cone, "Spike", Primitives::Cone(0.22f, 1.2f, 8), {0.2f, 0.55f, 0.5f, 1}, {0, -1.1f, 0});
  // The cone is switched off and stored in the field before Generate runs. Keep this order:
  // Generate takes no arguments, so the component's fields are how the cone reaches it.
  cone.SetActive(false);
  fx.cone = &cone;
  fx.Generate();
}

void RemoteMines(GameObject& root) {
  auto& fx = root.AddComponent<FxRemoteMines>();
  GameObject& bomb = Mesh(root, "Bomb", Primitives::Sphere(0.3f, 12), {0.25f, 0.25f, 0.28f, 1}, {0, 0.3f, 0});
  // Hung under the bomb, so it moves and disappears with it. The two offsets of 0.3 add up to 0.6
  // above the root.
  Mesh(bomb, "Light", Primitives::Sphere(0.08f, 8), {1, 0.15f, 0.1f, 1}, {0, 0.3f, 0});
  fx.m_Bomb = &bomb;
  fx.m_Explosion = &Burst(root, "Explosion", {1, 0.55f, 0.15f, 1});
}

void RequiemOfSouls(GameObject& root) {
  auto& fx = root.AddComponent<FxRequiemOfSouls>();
  // Trail and mesh share this one object, so the transform given to m_Bullet carries the complete
  // soul.
  GameObject& soul = Child(root, "Soul", {0, 0.6f, 0});
  Trail(soul, {0.6f, 0.1f, 0.2f, 1}, 0.4f, 0.35f);
  Mesh(soul, "Mesh", Primitives::Sphere(0.25f, 10), {0.35f, 0.05f, 0.1f, 1});
  fx.m_Bullet = &soul.GetTransform();
}

void WildAxes(GameObject& root) {
  auto& fx = root.AddComponent<FxWildAxes>();
  for (int i = 0; i < 2; ++i) {
    // Each axe is an empty object with the blade below it. The effect class gets the outer
    // transform, while the spin acts on the blade, so path and spin do not disturb each other.
    GameObject& axe = Child(root, i == 0 ? "Axe1" : "Axe2");
    GameObject& blade = Mesh(axe, "Blade", Primitives::Box({0.9f, 0.08f, 0.3f}), {0.75f, 0.75f, 0.8f, 1}, {0, 0.8f, 0});
    Mesh(blade, "Edge", Primitives::Box({0.3f, 0.1f, 0.5f}), {0.9f, 0.3f, 0.2f, 1}, {0.4f, 0, 0});
    // About the blade's own y axis, as rotateSpace stays Local: 900 degrees per second are two and
    // a half turns.
    blade.AddComponent<FXRotation>().rotateVector = {0, 900, 0};
    Trail(blade, {0.9f, 0.9f, 1, 0.7f}, 0.2f, 0.2f);
    (i == 0 ? fx.m_Axe1 : fx.m_Axe2) = &axe.GetTransform();
  }
}

// ---- Unit-bound effects ----

void Assassinate(GameObject& root) {
  auto& fx = root.AddComponent<FxAssassinate>();
  for (int i = 0; i < 4; ++i) {
    // The outer radii come to 0.9, 0.72, 0.54 and 0.36. Each ring is 0.06 wide, which leaves gaps
    // of 0.12. The heights climb from 0.06 to 0.09 so that no two transparent rings share a plane,
    // and the bar at 0.1 lies above them all.
    const float r = 0.9f - 0.18f * static_cast<float>(i);
    fx.m_Rings.emplace_back(&Mesh(root, "Ring", Primitives::Ring(r - 0.06f, r, 28), {1, 0.15f, 0.1f, 0.85f},
                                  {0, 0.06f + 0.01f * static_cast<float>(i), 0}, true));
  }
  Mesh(root, "Cross", Primitives::Box({0.08f, 0.02f, 1.9f}), {1, 0.15f, 0.1f, 0.85f}, {0, 0.1f, 0}, true);
}

void Hex(GameObject& root) {
  root.AddComponent<FxHex>();
  // Head and beak are children of the body, so their offsets add to its own: the head's 0.3 puts
  // it 0.6 above the root.
  GameObject& body = Mesh(root, "Chick", Primitives::Sphere(0.3f, 12), {1, 0.9f, 0.3f, 1}, {0, 0.3f, 0});
  Mesh(body, "Head", Primitives::Sphere(0.18f, 10), {1, 0.92f, 0.35f, 1}, {0, 0.3f, 0.12f});
  GameObject& beak = Mesh(body, "Beak", Primitives::Cone(0.06f, 0.16f, 6), {1, 0.5f, 0.1f, 1}, {0, 0.3f, 0.3f});
  // A quarter turn about x lays the upright cone forwards along z. Its z of 0.3 is the head's 0.12
  // plus the head's radius of 0.18, so the beak starts at the front of the head.
  beak.GetTransform().SetLocalEulerAngles({90, 0, 0});
}

void Refraction(GameObject& root) {
  auto& fx = root.AddComponent<FxRefraction>();
  GameObject& shield = Mesh(root, "Shield", Primitives::Sphere(1.0f, 18), {0.75f, 0.45f, 1, 0.35f}, {0, 1, 0}, true);
  fx.m_ShieldTemplate = &shield.GetTransform();
  // Placed at the shield's height of 1, so that the burst comes from the shield's centre.
  fx.m_ShieldBreakTemplate = &Burst(root, "ShieldBreak", {0.8f, 0.5f, 1, 1}, {0, 1, 0}).GetTransform();
  // This part has no mesh, only a steady stream of particles around the transform given to m_Hand.
  GameObject& hand = Child(root, "HandGlow");
  Particles(hand, {0.8f, 0.5f, 1, 1}, plat::ParticleShape::Sphere, 0.3f, 0, 15, true, 0.15f);
  fx.m_Hand = &hand.GetTransform();
}

void StoneGaze(GameObject& root) {
  auto& fx = root.AddComponent<FxStoneGaze>();
  // Eyes, beam, ground ring and particles all belong to this object, so m_Blaze switches or moves
  // the whole gaze at once.
  GameObject& blaze = Child(root, "Blaze", {0, 1.4f, 0.3f});
  Mesh(blaze, "Eyes", Primitives::Box({0.5f, 0.1f, 0.1f}), {0.75f, 1, 0.4f, 1});
  // The gaze: a wide green cone of light from the eyes forwards and a ring on the ground.
  GameObject& beam = Mesh(blaze, "Beam", Primitives::Cone(1.4f, 3, 20), {0.6f, 1, 0.3f, 0.35f}, {0, -0.4f, 3}, true);
  // The quarter turn backwards points the tip towards the eyes. The offset of 3 along z equals the
  // cone's length, so the tip meets the eyes and the wide end lies ahead.
  beam.GetTransform().SetLocalEulerAngles({-90, 0, 0});
  // The ring's -1.35 under a parent at 1.4 leaves it 0.05 above the root's plane.
  Mesh(blaze, "Ground", Primitives::Ring(1.2f, 1.6f, 32), {0.6f, 1, 0.3f, 0.6f}, {0, -1.35f, 0}, true);
  Particles(blaze, {0.7f, 1, 0.4f, 1}, plat::ParticleShape::Cone, 3, 20, 30, true, 0.25f);
  fx.m_Blaze = &blaze;
}

void Toss(GameObject& root) {
  // The component alone: no parts are built and no field is wired.
  root.AddComponent<FxToss>();
}

void WaveForm(GameObject& root) {
  root.AddComponent<FxWaveForm>();
  GameObject& wave = Mesh(root, "Wave", Primitives::Sphere(0.5f, 14), {0.3f, 0.6f, 1, 0.55f}, {0, 0.5f, 0}, true);
  // The sphere becomes low and long: its radius of 0.5 turns into 0.3 upwards and 0.9 along z.
  wave.GetTransform().SetLocalScale({1, 0.6f, 1.8f});
  Particles(wave, {0.5f, 0.8f, 1, 1}, plat::ParticleShape::Sphere, 1.2f, 0, 40, true, 0.2f);
}

template <class Fx>
void Tint(GameObject& root, Color color) {
  // For effect classes that need a colour and no parts; Fx must have an m_Color member.
  root.AddComponent<Fx>().m_Color = color;
}

}  // namespace

namespace {

// The single table from skill to builder, shared by the query and the adding function so that the
// two cannot disagree. Lambdas without captures convert to the plain function pointer returned;
// null means the skill has no class of its own.
void (*BuilderOf(int skillId))(GameObject&) {
  using S = eSkillId;
  switch (static_cast<S>(skillId)) {
    case S::CallDown: return CallDown;
    case S::GhostShip: return GhostShip;
    case S::HeatSeekingMissileBullet: return HeatSeekingMissile;
    case S::IllusoryOrb: return IllusoryOrb;
    case S::PlasmaField: return PlasmaField;
    case S::PowerShot: return PowerShot;
    case S::Ravage: return Ravage;
    case S::RemoteMines: return RemoteMines;
    case S::RequiemOfSouls: return RequiemOfSouls;
    case S::WildAxes: return WildAxes;
    case S::Assassinate: return Assassinate;
    case S::Bloodlust: return [](GameObject& r) { Tint<FxBloodlust>(r, {1, 0.15f, 0.05f, 1}); };
    case S::ChemicalRage: return [](GameObject& r) { Tint<FxChemicalRage>(r, {0.3f, 1, 0.2f, 1}); };
    case S::Fervor: return [](GameObject& r) { r.AddComponent<FxFervor>(); };
    // Both skills get the same critter.
    case S::Hex:
    case S::ShamanHex: return Hex;
    case S::PlagueWard: return [](GameObject& r) { r.AddComponent<FxPlagueWard>(); };
    case S::Refraction: return Refraction;
    case S::StoneGaze: return StoneGaze;
    case S::Toss: return Toss;
    case S::WaveForm: return WaveForm;
    default: return nullptr;
  }
}

}  // namespace

// Only looks the skill up; nothing is built.
bool HasSkillEffectClass(int skillId) { return BuilderOf(skillId) != nullptr; }

bool AddSkillEffectClass(GameObject& root, int skillId) {
  auto build = BuilderOf(skillId);
  // Nothing here looks for parts of an earlier call, so call this once per root.
  if (build) build(root);
  return build != nullptr;
}
