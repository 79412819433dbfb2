// Builds the stand-in templates, materials and tones and registers them by name.
#include "platform/standin/StandIns.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animation.h"
#include "platform/assets/Resources.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

namespace {
// FNV-1a over the bytes, wrapping in 32 bits on purpose. Reading through unsigned char keeps bytes
// above 127 from being sign-extended. The result depends on the text alone, so a name gets the
// same colour and particle seed in each run.
std::uint32_t Hash(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Case-sensitive substring test. The builders below choose shapes with it, so "bolt" does not
// match "ElecBolt".
bool Has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The parent is set before the position, so `local` is read in the parent's space. The new object
// belongs to the parent's engine; callers get a reference, not ownership.
GameObject& Child(GameObject& parent, const char* name, Vec3 local = {}) {
  GameObject& c = parent.GetEngine().CreateObject(name);
  c.GetTransform().SetParent(&parent.GetTransform(), false);
  c.GetTransform().SetLocalPosition(local);
  return c;
}

std::shared_ptr<Material> Mat(GameObject& o, const char* name, const char* shader, Color c) {
  return MakeMaterial(o.GetEngine(), name, shader, c);
}

// Adds a filter and a renderer to `o` itself, so a part with its own material needs an object of
// its own, made with Child first.
void AddMesh(GameObject& o, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat) {
  o.AddComponent<MeshFilter>(std::move(mesh));
  o.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
}

// The end colour is the start colour with alpha 0, so particles fade out rather than vanish.
// `burst` is a count and `rate` a flow over time; callers pass 0 for the burst to get a steady
// stream.
ParticleSystem& AddParticles(GameObject& o, Color c, ParticleShape shape, float speed, int burst, float rate,
                             bool loop, float size = 0.18f) {
  auto& ps = o.AddComponent<ParticleSystem>();
  ps.Main().m_StartColor = c;
  ps.Main().m_EndColor = {c.r, c.g, c.b, 0};
  ps.Main().m_StartSpeed = speed;
  ps.Main().m_StartSize = size;
  ps.Main().m_StartLifetime = 0.8f;
  ps.Main().m_Loop = loop;
  ps.Emission().m_BurstCount = burst;
  ps.Emission().m_RateOverTime = rate;
  ps.Shape().m_Shape = shape;
  ps.Shape().m_Radius = 0.5f;
  // Seeding from the object's name makes the spray repeatable: two objects called "Sparks" get the
  // same seed.
  ps.SetSeed(Hash(o.Name()) + 1);
  o.AddComponent<ParticleSystemRenderer>().SetSharedMaterial(Mat(o, "Particle", "Particles/Additive", c));
  o.GetComponent<ParticleSystemRenderer>()->SharedMaterial()->SetColor("_TintColor", Color::White());
  return ps;
}

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

// The body by quality (1 grey, 2 green, 3 blue, 4 purple, 5 orange), a little lighter for a
// rogue and darker for a warrior, so that the unit type still shows.
Color QualityColor(const UnitLook& l) {
  static const Color kQualities[5] = {{0.72f, 0.72f, 0.68f, 1}, {0.32f, 0.72f, 0.34f, 1}, {0.28f, 0.52f, 0.95f, 1},
                                      {0.66f, 0.34f, 0.9f, 1}, {1.0f, 0.58f, 0.14f, 1}};
  // Quality is clamped before indexing, so 0 from a bad table cell reads the grey entry and 9
  // reads the orange one instead of running off the array.
  const Color base = kQualities[std::clamp(l.m_Quality, 1, 5) - 1];
  // Type 0 goes 12 percent towards black and type 2 goes 15 percent towards white; other types
  // keep the plain quality colour. Blue's 0.95 channel becomes 0.836 for type 0.
  if (l.m_UnitType == 0) return Mix(base, Color{0, 0, 0, 1}, 0.12f);
  if (l.m_UnitType == 2) return Mix(base, Color::White(), 0.15f);
  return base;
}

// A part of a model: a primitive under a local pose, into the body's one mesh or a renderer of its own.
struct Part {
  // Left implicit so that parts can be written as nested brace lists. Angles are in degrees. The
  // poses below treat cylinders, capsules and cones as growing up from their origin, while boxes
  // and spheres are centred on it.
  Part(std::shared_ptr<Mesh> mesh, Vec3 at, Vec3 euler = {}, Vec3 scale = {1, 1, 1})
      : m_Mesh(std::move(mesh)), m_At(at), m_Euler(euler), m_Scale(scale) {}
  std::shared_ptr<Mesh> m_Mesh;
  Vec3 m_At;
  Vec3 m_Euler;
  Vec3 m_Scale;
};

// Scale applies first, then rotation, then the move, so `m_At` is not affected by the part's own
// scale or turn.
Mat4 PoseOf(const Part& p) { return Mat4::TRS(p.m_At, Quat::Euler(p.m_Euler), p.m_Scale); }

// Bakes the part poses into one mesh, which then takes a single material. A part that needs
// another colour has to go into a separate Piece.
std::shared_ptr<Mesh> Combine(const std::vector<Part>& parts) {
  std::vector<CombineInstance> entries;
  for (const Part& p : parts) entries.push_back({p.m_Mesh, 0, PoseOf(p)});
  auto mesh = std::make_shared<Mesh>("Body");
  mesh->CombineMeshes(entries);
  return mesh;
}

// A separate toon-shaded piece (head, weapon, shield, hat ...) under `parent`.
GameObject& Piece(GameObject& parent, const char* name, const std::vector<Part>& parts, Color color,
                  const char* shader = "Custom/Toon") {
  GameObject& o = Child(parent, name);
  AddMesh(o, Combine(parts), Mat(o, name, shader, color));
  return o;
}

constexpr Color kMetal{0.78f, 0.8f, 0.86f, 1}, kWood{0.52f, 0.34f, 0.18f, 1}, kCloth{0.28f, 0.22f, 0.4f, 1},
                kGold{1, 0.8f, 0.22f, 1}, kBone{0.92f, 0.9f, 0.8f, 1}, kDark{0.12f, 0.12f, 0.15f, 1};

// BodyParts uses this to pick the lying body, and BuildUnit uses it for the snout and the weapon
// anchor. A species added here changes in all three places.
bool FourLegged(int species) {
  return species == UnitSpecies::kBeast || species == UnitSpecies::kFeline || species == UnitSpecies::kDragon;
}

// The body's shape by species: one mesh in the quality colour, its top at 0.8 of the height
// for those that stand upright. Answers where the head goes and its radius.
std::vector<Part> BodyParts(const UnitLook& look, float h, float s, Vec3& head, float& headRadius) {
  using namespace Primitives;
  std::vector<Part> p;
  const int sp = look.m_Species;
  if (FourLegged(sp)) {
    const bool cat = sp == UnitSpecies::kFeline, dragon = sp == UnitSpecies::kDragon;
    // The height `h` sets lengths and the star factor `s` sets girth. With h = 2 and s = 1 a beast
    // is 1.1 long with radius 0.3, a cat has radius 0.22 and a dragon 0.36.
    const float bodyR = (cat ? 0.22f : 0.3f) * s * (dragon ? 1.2f : 1.0f), len = 0.55f * h;
    // The body's axis sits 0.6 of its radius above the leg length, so the belly sinks below the
    // leg tops and no gap shows. For a beast with h = 2 and s = 1, legs of 0.64 give an axis at
    // 0.82 and a belly at 0.52.
    const float legH = 0.32f * h, y = legH + bodyR * 0.6f;
    p.push_back({Capsule(bodyR, len, 14), {0, y, -len * 0.5f}, {90, 0, 0}});  // lying along z
    for (float x : {-1.0f, 1.0f})
      for (float z : {-1.0f, 1.0f})
        p.push_back({Cylinder(0.07f * s * (dragon ? 1.4f : 1.0f), legH + 0.05f, 8), {x * bodyR * 0.6f, 0, z * len * 0.32f}});
    // The model faces +z, so the head goes past the front end of the body and above its axis. For
    // a beast with h = 2 and s = 1 that is y = 1.19, z = 0.67.
    head = {0, y + bodyR * 0.9f + 0.05f * h, len * 0.5f + bodyR * 0.4f};
    headRadius = (cat ? 0.17f : 0.2f) * s;
    // The tail: long and thin for a cat, a cone for a dragon, a stub for a beast.
    if (cat) p.push_back({Cylinder(0.035f * s, 0.45f * h, 6), {0, y, -len * 0.55f}, {-50, 0, 0}});
    else if (dragon) p.push_back({Cone(0.14f * s, 0.5f * h, 8), {0, y, -len * 0.5f}, {-100, 0, 0}});
    else p.push_back({Sphere(0.1f * s, 8), {0, y + 0.05f, -len * 0.55f}});
    return p;
  }
  // Proportions of an ordinary upright figure; the switch overrides just what differs, and a
  // species without a case keeps these.
  float torsoR = 0.3f * s, legR = 0.09f * s, lean = 0, armLen = 0.38f * h;
  switch (sp) {
    case UnitSpecies::kDwarf: torsoR = 0.4f * s, legR = 0.12f * s; break;
    case UnitSpecies::kTroll: torsoR = 0.38f * s, lean = 18, armLen = 0.55f * h; break;
    case UnitSpecies::kElf: torsoR = 0.22f * s, legR = 0.07f * s; break;
    case UnitSpecies::kUndead: torsoR = 0.19f * s, legR = 0.05f * s; break;
    case UnitSpecies::kHomunculi: torsoR = 0.42f * s, armLen = 0.25f * h; break;
    default: break;
  }
  const float legTop = 0.34f * h, top = 0.8f * h;
  // Legs run 0.05 past `legTop` so that they end inside an ordinary torso instead of touching its
  // edge.
  for (float x : {-1.0f, 1.0f}) p.push_back({Cylinder(legR, legTop + 0.05f, 8), {x * torsoR * 0.45f, 0, 0}});
  if (sp == UnitSpecies::kHomunculi) {
    // A round belly on short legs.
    p.push_back({Sphere(torsoR, 14), {0, top - torsoR, 0}});
  } else {
    // The capsule starts 0.2 of its radius below the leg tops and is longer by the same amount, so
    // an upright torso still ends at `top`. With h = 2 and radius 0.3 it starts at 0.62, is 0.98
    // long and ends at 1.6.
    p.push_back({Capsule(torsoR, top - legTop + torsoR * 0.2f, 14), {0, legTop - torsoR * 0.2f, 0}, {lean, 0, 0}});
  }
  // Arms hang at the sides (the undead reach forwards).
  const float armX = torsoR + 0.06f * s;
  const Vec3 arm = sp == UnitSpecies::kUndead ? Vec3{-80, 0, 0} : Vec3{180, 0, 0};
  // Shoulders lie 0.08 h below the top. With h = 2 an ordinary hanging arm starts at 1.44 and,
  // being 0.76 long, ends at 0.68, level with the leg tops.
  for (float x : {-1.0f, 1.0f}) p.push_back({Capsule(0.07f * s * (sp == UnitSpecies::kTroll ? 1.5f : 1.0f), armLen, 8), {x * armX, top - 0.08f * h, 0}, arm});
  // The head's centre is close enough to the torso for the two to overlap: with h = 2 and s = 1 it
  // is at 1.72 with radius 0.2, so it reaches down to 1.52, below the top at 1.6. A troll's head
  // moves down and forward to follow its leaning torso.
  head = {0, top + 0.12f * s + (sp == UnitSpecies::kTroll ? -0.12f * h : 0), sp == UnitSpecies::kTroll ? 0.18f * h : 0};
  headRadius = (sp == UnitSpecies::kDwarf ? 0.22f : sp == UnitSpecies::kHomunculi ? 0.15f : 0.2f) * s;
  return p;
}

// What a species wears on its head: horns, ears, a halo, a hood, a mask, a beard.
void SpeciesMarks(GameObject& model, const UnitLook& look, Vec3 head, float r, Color body) {
  using namespace Primitives;
  // The marks are children of the model, not of the Head object, so positions add `head`
  // themselves. Sizes mostly scale with the head radius `r`, which keeps them fitting on cats,
  // dwarfs and higher stars.
  switch (look.m_Species) {
    case UnitSpecies::kDemon:
    case UnitSpecies::kDragon:
    case UnitSpecies::kBeast:
      // The left horn turns by +25 degrees about z and the right one by -25, which tips both
      // outwards.
      Piece(model, "Horns", {{Cone(0.06f, 0.3f, 8), head + Vec3{-r * 0.6f, r * 0.6f, 0}, {0, 0, 25}},
                             {Cone(0.06f, 0.3f, 8), head + Vec3{r * 0.6f, r * 0.6f, 0}, {0, 0, -25}}},
            look.m_Species == UnitSpecies::kDemon ? kDark : kBone);
      break;
    case UnitSpecies::kElf:
    case UnitSpecies::kFeline:
      Piece(model, "Ears", {{Cone(0.06f, 0.22f, 6), head + Vec3{-r * 0.8f, r * 0.3f, 0}, {0, 0, 60}},
                            {Cone(0.06f, 0.22f, 6), head + Vec3{r * 0.8f, r * 0.3f, 0}, {0, 0, -60}}},
            Mix(body, Color::White(), 0.35f));
      break;
    case UnitSpecies::kAngel:
      // The ring lies flat above the skull: with r = 0.2 it floats 0.28 over the head's centre,
      // 0.08 clear of the top. The unlit shader keeps it bright from any side.
      Piece(model, "Halo", {{Ring(r * 0.9f, r * 1.15f, 20), head + Vec3{0, r * 1.4f, 0}}}, kGold, "Unlit/Color");
      break;
    case UnitSpecies::kFaceless:
      // This cone takes the place of the head, since BuildUnit gives a faceless unit no head
      // sphere or face. It runs from 1.1 r below the head's centre to 2.1 r above it.
      Piece(model, "Hood", {{Cone(r * 1.3f, r * 3.2f, 12), head - Vec3{0, r * 1.1f, 0}}}, kCloth);
      break;
    case UnitSpecies::kVoodoo:
      // The mask sits at 0.95 r, just in front of the face box at 0.9 r, and is larger than it in
      // both directions, so the dark face is hidden behind it.
      Piece(model, "Mask", {{Box({r * 1.6f, r * 2.2f, 0.06f}), head + Vec3{0, 0, r * 0.95f}},
                            {Cone(0.05f, r * 2.5f, 6), head + Vec3{0, r * 0.8f, -r * 0.2f}, {-15, 0, 0}}},
            kBone);
      break;
    case UnitSpecies::kDwarf:
      // Half a turn about x makes the cone hang point down from the front of the head.
      Piece(model, "Beard", {{Cone(r * 0.9f, r * 2.2f, 10), head + Vec3{0, -r * 0.1f, r * 0.55f}, {180, 0, 0}}},
            {0.75f, 0.45f, 0.2f, 1});
      break;
    case UnitSpecies::kUndead:
      // The offset is subtracted, so its negative z moves the ribs forward. With r = 0.2 they are
      // centred at z = 0.18 and their front face reaches 0.20, just outside the undead torso's
      // radius of 0.19.
      Piece(model, "Ribs", {{Box({r * 1.6f, 0.04f, 0.04f}), head - Vec3{0, r * 2.2f, -r * 0.9f}},
                            {Box({r * 1.4f, 0.04f, 0.04f}), head - Vec3{0, r * 2.8f, -r * 0.9f}}},
            kBone);
      break;
    default:
      break;
  }
  // Tested apart from the switch because these two species get wings on top of their halo or
  // horns.
  if (look.m_Species == UnitSpecies::kAngel || look.m_Species == UnitSpecies::kDragon) {
    // Wings: two flat blades behind the shoulders, raised.
    const float span = 0.9f * std::max(0.8f, r * 4);
    // Here the subtracted z is positive, so the wings go behind the head, further back for a
    // dragon. Before turning, blade centres at 0.45 of the span to either side make the two
    // overlap by a tenth of a span in the middle.
    const Vec3 back = head - Vec3{0, r * 2.2f, look.m_Species == UnitSpecies::kDragon ? r * 1.5f : r * 1.2f};
    Piece(model, "Wings", {{Box({span, 0.5f, 0.04f}), back + Vec3{-span * 0.45f, 0.25f, 0}, {0, 20, 30}},
                           {Box({span, 0.5f, 0.04f}), back + Vec3{span * 0.45f, 0.25f, 0}, {0, -20, -30}}},
          look.m_Species == UnitSpecies::kAngel ? Color{0.95f, 0.95f, 1, 1} : Mix(body, kDark, 0.3f));
  }
}

// The class's mark: what the unit holds (right hand at the weapon anchor, left hand opposite).
void ClassMarks(GameObject& model, GameObject& weapon, const UnitLook& look, Vec3 head, float r, float h) {
  using namespace Primitives;
  int cls = look.m_Class;
  // A negative class means that none was given. The unit type then decides: 1 holds a bow, 2 holds
  // daggers, and other types get the axe.
  if (cls < 0) cls = look.m_UnitType == 1 ? UnitClass::kRanger : (look.m_UnitType == 2 ? UnitClass::kAssassin : UnitClass::kBerserker);
  // Mirrors the weapon anchor across x. The anchor is local to "Bip001", which sits unmoved at the
  // model's origin, so the result is also valid in model space; giving that node an offset would
  // shift the left-hand pieces away from the hand.
  const Vec3 left{-weapon.GetTransform().LocalPosition().x, weapon.GetTransform().LocalPosition().y,
                  weapon.GetTransform().LocalPosition().z};
  // Pieces under `weapon` use offsets from the right hand, while pieces under `model` must add
  // `left` or `head`. Mixing the two would put a piece at the feet or count the hand's position
  // twice.
  switch (cls) {
    case UnitClass::kBerserker:  // a big axe
      Piece(weapon, "Axe", {{Cylinder(0.035f, 0.8f, 6), {0, -0.3f, 0}}, {Box({0.36f, 0.3f, 0.05f}), {0.16f, 0.4f, 0}}}, kMetal);
      break;
    case UnitClass::kGuardian:  // a tall shield in front of the left side
      Piece(model, "Shield", {{Box({0.55f, 0.75f, 0.08f}), left + Vec3{0, 0.05f, 0.12f}}}, kMetal);
      break;
    case UnitClass::kTemplar:  // a sword and a round shield
      Piece(weapon, "Sword", {{Box({0.06f, 0.75f, 0.03f}), {0, 0.3f, 0}}, {Box({0.25f, 0.05f, 0.06f}), {0, -0.05f, 0}}}, kMetal);
      Piece(model, "Buckler", {{Cylinder(0.28f, 0.06f, 14), left + Vec3{0, 0, 0.12f}, {90, 0, 0}}}, kGold);
      break;
    case UnitClass::kDemonHunter:  // twin long blades
      Piece(weapon, "Blade", {{Box({0.05f, 0.05f, 0.8f}), {0, 0, 0.3f}}}, kMetal);
      Piece(model, "Blade", {{Box({0.05f, 0.05f, 0.8f}), left + Vec3{0, 0, 0.3f}}}, kMetal);
      break;
    case UnitClass::kRanger:  // a tall bow in the left hand
      // Seen broadside from the front: two limbs bent outwards from the grip, and the string.
      Piece(model, "Bow", {{Box({0.05f, 0.22f, 0.05f}), left + Vec3{-0.1f, 0, 0.2f}},
                           {Box({0.04f, 0.45f, 0.04f}), left + Vec3{-0.02f, 0.3f, 0.2f}, {0, 0, 30}},
                           {Box({0.04f, 0.45f, 0.04f}), left + Vec3{-0.02f, -0.3f, 0.2f}, {0, 0, -30}},
                           {Box({0.01f, 0.95f, 0.01f}), left + Vec3{0.1f, 0, 0.2f}}},
            kWood);
      break;
    case UnitClass::kMage:  // a pointed hat and a staff with an orb
      Piece(model, "Hat", {{Cone(r * 1.25f, r * 3, 12), head + Vec3{0, r * 0.5f, 0}}, {Cylinder(r * 1.8f, 0.03f, 16), head + Vec3{0, r * 0.5f, 0}}},
            {0.25f, 0.3f, 0.75f, 1});
      // The shaft runs from -0.5 to 0.6 around the hand, and the orb below, centred at 0.66 with
      // radius 0.12, begins at 0.54, so the shaft's end is buried in it.
      Piece(weapon, "Staff", {{Cylinder(0.035f, 1.1f, 6), {0, -0.5f, 0}}}, kWood);
      Piece(weapon, "Orb", {{Sphere(0.12f, 10), {0, 0.66f, 0}}}, {0.5f, 0.85f, 1, 1}, "Unlit/Color");
      break;
    case UnitClass::kShaman:  // a staff with a totem and a feather
      // The same overlap as the mage's staff: the shaft ends at 0.55 and the totem box starts at
      // 0.51.
      Piece(weapon, "Totem", {{Cylinder(0.035f, 1.0f, 6), {0, -0.45f, 0}}, {Box({0.2f, 0.22f, 0.2f}), {0, 0.62f, 0}}}, kWood);
      Piece(model, "Feather", {{Cone(0.05f, 0.4f, 6), head + Vec3{r * 0.5f, r * 0.6f, -r * 0.3f}, {-20, 0, -20}}}, {0.9f, 0.25f, 0.2f, 1});
      break;
    case UnitClass::kWarlock:  // a floating book and a hood
      Piece(weapon, "Book", {{Box({0.28f, 0.06f, 0.36f}), {0, 0.25f, 0.05f}, {-20, 0, 0}}}, {0.45f, 0.1f, 0.5f, 1});
      Piece(model, "Cowl", {{Sphere(r * 1.15f, 10), head + Vec3{0, r * 0.1f, -r * 0.15f}, {}, {1, 1, 1.05f}}}, kCloth);
      break;
    case UnitClass::kAssassin:  // two short daggers held low
      Piece(weapon, "Dagger", {{Box({0.04f, 0.04f, 0.4f}), {0, -0.1f, 0.18f}}}, kMetal);
      Piece(model, "Dagger", {{Box({0.04f, 0.04f, 0.4f}), left + Vec3{0, -0.1f, 0.18f}}}, kMetal);
      break;
    case UnitClass::kRogue:  // a cape and a crossbow
      // The cape's height follows the unit's, and its centre drops by half of that, so before the
      // tilt its upper edge stays level with the underside of the head. With h = 2 it is 0.6 tall
      // and centred 0.3 below that edge.
      Piece(model, "Cape", {{Box({0.6f, 0.6f * h / 2, 0.03f}), head - Vec3{0, r + 0.3f * h / 2, r * 1.6f}, {-8, 0, 0}}}, {0.6f, 0.12f, 0.15f, 1});
      Piece(weapon, "Crossbow", {{Box({0.06f, 0.06f, 0.45f}), {0, 0, 0.1f}}, {Box({0.45f, 0.04f, 0.04f}), {0, 0, 0.28f}}}, kWood);
      break;
    default:
      break;
  }
}

// Builds a unit under `root`. BodyParts must run first, as it sets the head's place and radius
// that the later pieces use, and the weapon anchor must exist before ClassMarks reads its
// position. The collider and star rings hang on the root, outside the model that carries the
// Animator.
void BuildUnit(GameObject& root, const UnitLook& look, Color color, bool hero) {
  // A tiny, zero or negative height from the table would collapse the body, so 0.5 is the least.
  const float h = std::max(0.5f, look.m_Height);
  // Stars 1, 2 and 3 give a girth factor of 1, 1.1 and 1.2; values outside that range are clamped.
  // The height does not change with stars.
  const float s = 1 + 0.1f * static_cast<float>(std::clamp(look.m_Star, 1, 3) - 1);
  auto& col = root.AddComponent<SphereCollider>();
  // The radius is fixed whatever the unit's size; the centre alone follows the height.
  col.SetRadius(0.5f);
  col.SetCenter({0, h * 0.5f, 0});
  GameObject& model = Child(root, "Model");
  Vec3 head;
  float r = 0.2f;
  auto& body = model.AddComponent<SkinnedMeshRenderer>();
  // This call fills `head` and `r` through references; until it returns they hold placeholders.
  body.SetSharedMesh(Combine(BodyParts(look, h, s, head, r)));
  body.SetSharedMaterial(Mat(model, "Unit", "Custom/Toon", color));
  const bool faceless = look.m_Species == UnitSpecies::kFaceless;
  // The Head object is made even for a faceless unit, which leaves it without a mesh, so the
  // hierarchy has the same node for each species.
  GameObject& headObj = Child(model, "Head", head);
  if (!faceless) {
    AddMesh(headObj, Primitives::Sphere(r, 12), Mat(model, "Head", "Custom/Toon", Mix(color, Color::White(), 0.35f)));
    AddMesh(Child(headObj, "Face", {0, -r * 0.1f, r * 0.9f}), Primitives::Box({r * 1.1f, r * 0.5f, 0.06f}),
            Mat(model, "Face", "Unlit/Color", kDark));
  }
  if (FourLegged(look.m_Species))  // a snout
    AddMesh(Child(headObj, "Snout", {0, -r * 0.2f, r * 0.9f}), Primitives::Box({r, r * 0.7f, r * 1.1f}),
            Mat(model, "Snout", "Custom/Toon", Mix(color, Color::White(), 0.2f)));
  if (hero)
    AddMesh(Child(model, "Crown", head + Vec3{0, r * 0.8f, 0}), Primitives::Cone(0.2f * s, 0.3f, 10),
            Mat(model, "Crown", "Custom/Toon", kGold));
  SpeciesMarks(model, look, head, r, color);
  // "Bip001" and "Spine" are bare nodes without meshes. "Weapon" is the right-hand anchor: beside
  // and below the head on a four-legged body, at half height on an upright one.
  GameObject& bip = Child(model, "Bip001");
  Child(bip, "Spine", {0, h * 0.6f, 0});
  const bool four = FourLegged(look.m_Species);
  GameObject& weapon = Child(bip, "Weapon", four ? head + Vec3{0.3f * s, -r, 0} : Vec3{0.36f * s, h * 0.5f, 0.25f});
  ClassMarks(model, weapon, look, head, r, h);
  // The controller is built for the clamped height, the same `h` that shaped the body.
  model.AddComponent<Animator>().SetController(AnimatorController::Standard(h));
  GameObject& rings = Child(root, "Stars");
  for (int i = 0; i < std::clamp(look.m_Star, 1, 3); ++i) {
    // Inner radii are 0.42, 0.51 and 0.60 with a width of 0.05, so 0.04 stays free between rings.
    // Each further ring also lies 0.01 higher.
    const float rr = 0.42f + 0.09f * static_cast<float>(i);
    GameObject& ring = Child(rings, "Star", {0, 0.02f + 0.01f * static_cast<float>(i), 0});
    AddMesh(ring, Primitives::Ring(rr, rr + 0.05f, 24), Mat(ring, "Star", "Unlit/Color", {1, 0.85f, 0.25f, 1}));
    ring.GetComponent<MeshRenderer>()->SetShadowCasting(ShadowCastingMode::Off);
  }
}

// Picks the look from parts of the name. The tests run top to bottom and the first match returns,
// so a name holding two of the words takes the earlier look, and moving a block can change
// existing effects.
void BuildEffect(GameObject& root, const std::string& name) {
  const Color c = NameColor(name);
  if (Has(name, "TileHighlight") || Has(name, "RedArea")) {
    const bool red = Has(name, "RedArea");
    const Color tint = red ? Color{1, 0.1f, 0.1f, 0.45f} : Color{1, 1, 1, 0.5f};
    // A tile highlight hangs at its tile's corner: its quad covers the tile from there. The red
    // area hangs at the board's corner and covers the half a unit may not be dropped on (x 0..6,
    // z 4..8 of the board).
    const Vec3 at = red ? Vec3{3, 0.03f, 6} : Vec3{0.5f, 0.03f, 0.5f};
    // The quad is centred on its own object, so the offset is half its size from the corner: the
    // white 1 x 1 quad at 0.5 covers 0 to 1 on x and z.
    GameObject& quad = Child(root, "Quad", at);
    AddMesh(quad, red ? Primitives::Quad(6, 4) : Primitives::Quad(1, 1), Mat(quad, "Highlight", "Unlit/Transparent", tint));
    return;
  }
  if (Has(name, "ElecBolt")) {
    GameObject& bolt = Child(root, "Bolt");
    AddParticles(bolt, {0.55f, 0.75f, 1, 1}, ParticleShape::Cone, 6, 12, 30, false, 0.12f);
    return;
  }
  if (Has(name, "Shield")) {
    GameObject& bubble = Child(root, "Bubble", {0, 1, 0});
    AddMesh(bubble, Primitives::Sphere(0.9f, 16), Mat(bubble, "Shield", "Custom/Rimlight_Alpha", {0.4f, 0.7f, 1, 0.35f}));
    // No burst and a looping flow of 8, so the sparks go on for as long as the bubble exists.
    AddParticles(Child(root, "Sparks", {0, 1, 0}), {0.6f, 0.85f, 1, 1}, ParticleShape::Sphere, 0.5f, 0, 8, true);
    return;
  }
  if (Has(name, "Stunned")) {
    AddParticles(Child(root, "Stars", {0, 2.3f, 0}), {1, 0.9f, 0.2f, 1}, ParticleShape::Ring, 0.3f, 5, 6, true, 0.14f);
    return;
  }
  // "Level" also catches names such as "fx_UnitLevelUp_2" and "fx_StarLevelUp_1".
  if (Has(name, "Level") || Has(name, "Winner")) {
    GameObject& ring = Child(root, "Ring", {0, 0.05f, 0});
    AddMesh(ring, Primitives::Ring(0.55f, 0.7f, 28), Mat(ring, "Ring", "Unlit/Transparent", {1, 0.85f, 0.3f, 0.8f}));
    AddParticles(Child(root, "Rise"), {1, 0.85f, 0.3f, 1}, ParticleShape::Cone, 3, 20, 15, false);
    return;
  }
  // The underscore matters: "fx_BornOnBench" does not match here and ends up in the ground burst
  // at the bottom.
  if (Has(name, "BenchUnit_")) {
    GameObject& ring = Child(root, "Ring", {0, 0.04f, 0});
    AddMesh(ring, Primitives::Ring(0.45f, 0.55f, 24), Mat(ring, "Ring", "Unlit/Transparent", {c.r, c.g, c.b, 0.8f}));
    AddParticles(Child(root, "Glow"), c, ParticleShape::Ring, 0.6f, 0, 6, true, 0.1f);
    return;
  }
  if (Has(name, "Fly") || Has(name, "Aura") || Has(name, "Equip")) {
    GameObject& core = Child(root, "Core");
    AddParticles(core, c, ParticleShape::Sphere, 0.8f, 6, 20, true);
    auto& trail = core.AddComponent<TrailRenderer>();
    // The trail narrows to nothing and fades to alpha 0, so its tail has no hard end.
    trail.SetWidth(0.25f, 0);
    trail.SetColors(c, {c.r, c.g, c.b, 0});
    trail.SetSharedMaterial(Mat(core, "Trail", "Unlit/Transparent", Color::White()));
    return;
  }
  // Names that matched nothing above get a single burst in their own colour: a ring spreading near
  // the ground for arrivals, otherwise a sphere at 0.8. "fx_Landing" takes the ring,
  // "fx_ManaBreak" the sphere.
  const bool ring = Has(name, "Summon") || Has(name, "Born") || Has(name, "Landing");
  GameObject& burst = Child(root, "Burst", {0, ring ? 0.1f : 0.8f, 0});
  AddParticles(burst, c, ring ? ParticleShape::Ring : ParticleShape::Sphere, ring ? 2.5f : 3, 24, 10, false);
}

void BuildSkillModel(GameObject& root, const std::string& name) {
  const Color c = NameColor(name);
  GameObject& disc = Child(root, "Disc", {0, 0.04f, 0});
  AddMesh(disc, Primitives::Ring(0.2f, 1.0f, 28), Mat(disc, "Skill", "Unlit/Transparent", {c.r, c.g, c.b, 0.55f}));
  AddParticles(Child(root, "Burst", {0, 0.5f, 0}), c, ParticleShape::Sphere, 2, 16, 12, true);
}

void BuildAmmo(GameObject& root, const std::string& name) {
  const Color c = NameColor(name, 0.5f, 1);
  // Lower-case words in the name choose a long thin box lying along z; other ammunition is a small
  // ball.
  const bool blade = Has(name, "arrow") || Has(name, "dagger") || Has(name, "sniper") || Has(name, "bolt");
  GameObject& body = Child(root, "Body");
  AddMesh(body, blade ? Primitives::Box({0.08f, 0.08f, 0.6f}) : Primitives::Sphere(0.15f, 10),
          Mat(body, "Ammo", "Unlit/Color", c));
  auto& trail = root.AddComponent<TrailRenderer>();
  trail.SetTime(0.25f);
  trail.SetWidth(0.12f, 0);
  trail.SetColors(c, {c.r, c.g, c.b, 0});
}

void BuildBuilding(GameObject& root, const std::string& name) {
  // The name's colour is mixed half and half with grey, so buildings differ from one another but
  // stay muted.
  const Color c = Mix(NameColor(name, 0.3f, 0.8f), {0.6f, 0.6f, 0.6f, 1}, 0.5f);
  GameObject& body = Child(root, "Model", {0, 1, 0});
  AddMesh(body, Primitives::Box({1.4f, 2, 1.4f}), Mat(body, "Building", "Custom/Toon", c));
  // The collider is on the root while the box is on a child raised by 1, so the centre set next
  // has to repeat that offset. Both then span y from 0 to 2.
  root.AddComponent<BoxCollider>().SetSize({1.4f, 2, 1.4f});
  root.GetComponent<BoxCollider>()->SetCenter({0, 1, 0});
}
}  // namespace

// One list carries both kinds: 100 and up is a species, 0 to 99 a class, and negatives are
// skipped. The last of a kind wins, and a kind not listed keeps its value. {3, 105, -1} sets class
// 3 and species 105.
void SetSynergies(UnitLook& look, const std::vector<int>& synergies) {
  for (int v : synergies) {
    if (v >= 100) look.m_Species = v;
    else if (v >= 0) look.m_Class = v;
  }
}

// Turns the hash into a hue and converts HSV to RGB, so a name has one fixed colour. With a hash
// of 90 modulo 360, saturation 0.5 and value 1: hue is 1.5, c = 0.5, x = 0.25, m = 0.5, and sector
// 1 gives (0.75, 1, 0.5).
Color NameColor(std::string_view name, float saturation, float value) {
  const float hue = static_cast<float>(Hash(name) % 360) / 60.0f;
  const float c = value * saturation, x = c * (1 - std::fabs(std::fmod(hue, 2.0f) - 1)), m = value - c;
  const int sector = static_cast<int>(hue) % 6;
  const float rgb[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
  return {rgb[sector][0] + m, rgb[sector][1] + m, rgb[sector][2] + m, 1};
}

// The match is exact and the first column wins. The -1 for a missing name must be tested before it
// is used as an index.
int TsvTable::Column(std::string_view name) const {
  for (std::size_t i = 0; i < m_Columns.size(); ++i)
    if (m_Columns[i] == name) return static_cast<int>(i);
  return -1;
}

// The first non-empty line becomes the column names and later ones become rows; blank lines are
// dropped. Rows are not padded to the header's length, so readers must check the size before
// indexing. Cells are copied, so the result does not depend on `text` staying alive.
TsvTable ParseTsv(std::string_view text) {
  TsvTable t;
  bool header = true;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without a newline leaves nothing behind, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Files with CRLF line ends would otherwise keep the carriage return in the last cell, and the
    // last column's name would not be found.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', start);
      // Empty cells are kept so that columns stay aligned: "a", two tabs and "b" give three cells,
      // and a trailing tab gives an empty last one.
      cells.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (header) t.m_Columns = std::move(cells);
    else t.m_Rows.push_back(std::move(cells));
    header = false;
  }
  return t;
}

// Keeps a pointer without taking ownership, so the resources must outlive this object.
StandIns::StandIns(Resources& resources) : m_Resources(&resources) {}

std::string StandIns::ModelPath(ModelKind kind, std::string_view name) {
  const char* prefix = StandInPrefix::kUnit;
  switch (kind) {
    case ModelKind::Unit: prefix = StandInPrefix::kUnit; break;
    case ModelKind::Hero: prefix = StandInPrefix::kHero; break;
    case ModelKind::Building: prefix = StandInPrefix::kBuilding; break;
    case ModelKind::Ammo: prefix = StandInPrefix::kAmmo; break;
    case ModelKind::Skill: prefix = StandInPrefix::kSkill; break;
  }
  return prefix + std::string(name);
}

// What is already registered under a path wins, so assets loaded earlier are not replaced and
// repeated names do no harm. `m_Paths` records just the paths that were really added here.
void StandIns::Add(const std::string& path, std::shared_ptr<Asset> asset) {
  if (path.empty() || m_Resources->Contains(path)) return;
  if (m_Resources->Add(path, std::move(asset))) m_Paths.push_back(path);
}

// Fills `m_Looks`, which AddModelTable reads, so this table has to be read before the model
// tables. It also registers the effects and spawn sounds that the rows name.
void StandIns::ReadUnitTable(std::string_view tsv) {
  const TsvTable t = ParseTsv(tsv);
  const int card = t.Column("Card"), level = t.Column("Level"), type = t.Column("UnitType"),
            quality = t.Column("Quality"), height = t.Column("Height"), fx = t.Column("BulletCollideFx"),
            spec = t.Column("Spec"),
            sfx = t.Column("SpawnSfx");
  // Card and Level form the key, so without them nothing is read. Other columns may be missing:
  // their index of -1 makes `cell` return an empty string and the default applies.
  if (card < 0 || level < 0) {
    Log::Error("Stand-ins: the unit table has no Card or Level column");
    return;
  }
  auto cell = [](const std::vector<std::string>& row, int c) { return c >= 0 && c < static_cast<int>(row.size()) ? row[c] : std::string(); };
  // Empty, non-numeric and out-of-range text gives the default `d`. std::stof accepts a numeric
  // start, so "2x" reads as 2.
  auto num = [](const std::string& s, float d) {
    try {
      return s.empty() ? d : std::stof(s);
    } catch (...) {
      return d;
    }
  };
  for (const auto& row : t.m_Rows) {
    UnitLook l;
    l.m_Star = static_cast<int>(num(cell(row, level), 1));
    l.m_UnitType = static_cast<int>(num(cell(row, type), 0));
    l.m_Quality = static_cast<int>(num(cell(row, quality), 1));
    l.m_Height = num(cell(row, height), 2);
    std::vector<int> synergies;
    const std::string specs = cell(row, spec);
    // Splits on commas. For "3,105" it takes "3", moves to 2, takes "105", moves to 6 and stops.
    // An empty or unreadable entry becomes -1, which SetSynergies ignores.
    for (std::size_t at = 0; at < specs.size();) {
      const std::size_t comma = std::min(specs.find(',', at), specs.size());
      synergies.push_back(static_cast<int>(num(specs.substr(at, comma - at), -1)));
      at = comma + 1;
    }
    SetSynergies(l, synergies);
    // The key is the card and star joined by "#", as in "X#2". A later row with the same pair
    // replaces the earlier look.
    m_Looks[cell(row, card) + "#" + std::to_string(l.m_Star)] = l;
    if (!cell(row, fx).empty()) AddEffect(cell(row, fx));
    if (!cell(row, sfx).empty()) AddSound(StandInPrefix::kUnitSound + cell(row, sfx));
  }
}

// Both columns are optional, and each row's length is checked because short rows are allowed.
// Effects are registered under their bare name, sounds under the unit sound prefix.
void StandIns::ReadSkillTable(std::string_view tsv) {
  const TsvTable t = ParseTsv(tsv);
  const int fx = t.Column("EffectPrefab"), sfx = t.Column("SpawnSfx");
  for (const auto& row : t.m_Rows) {
    if (fx >= 0 && fx < static_cast<int>(row.size()) && !row[fx].empty()) AddEffect(row[fx]);
    if (sfx >= 0 && sfx < static_cast<int>(row.size()) && !row[sfx].empty())
      AddSound(StandInPrefix::kUnitSound + row[sfx]);
  }
}

// Scans free text for the marker and takes the name up to a comma, semicolon, bar or the end.
// "sfx:4:Drum,2;sfx:4:Boom" registers Drum and Boom.
void StandIns::ReadStepScript(std::string_view text) {
  std::size_t at = 0;
  while ((at = text.find("sfx:4:", at)) != std::string_view::npos) {
    // Steps over the six characters of the marker, which also keeps the next search from finding
    // the same one again.
    at += 6;
    const std::size_t end = text.find_first_of(",;|", at);
    const std::string_view name = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!name.empty()) AddSound(StandInPrefix::kUnitSound + std::string(name));
  }
}

// The first cell of a row is the card and each further non-empty cell names a model. Run it after
// ReadUnitTable; otherwise the cards have no entry in `m_Looks` and the models get default looks.
void StandIns::AddModelTable(std::string_view tsv, ModelKind kind) {
  const TsvTable t = ParseTsv(tsv);
  for (const auto& row : t.m_Rows)
    for (std::size_t c = 1; c < row.size(); ++c) {
      if (row[c].empty()) continue;
      UnitLook l;
      const std::size_t s = row[c].rfind("_s");
      // The digit after the last "_s" is the star: "X_s2" gives 2 and "X_s5" is clamped to 3.
      // Without a suffix the star is 1.
      l.m_Star = s != std::string::npos && s + 2 < row[c].size() ? std::clamp(row[c][s + 2] - '0', 1, 3) : 1;
      // The card's look at that star comes first. Failing that, its level 1 look is used with the
      // star taken from the column, so the second model column gives 2 stars. With neither, the
      // default look keeps the star from the name.
      if (auto it = m_Looks.find(row[0] + "#" + std::to_string(l.m_Star)); it != m_Looks.end()) l = it->second;
      else if (auto it1 = m_Looks.find(row[0] + "#1"); it1 != m_Looks.end()) l = it1->second, l.m_Star = std::clamp(static_cast<int>(c), 1, 3);
      AddModel(kind, row[c], l);
    }
}

// Stores a recipe rather than a built object. The lambdas capture `look` and `name` by value
// because they outlive this call, and AddModelTable passes a loop-local look. Heroes get a fixed
// gold colour and a crown in place of the quality colour.
void StandIns::AddModel(ModelKind kind, const std::string& name, const UnitLook& look) {
  const std::string path = ModelPath(kind, name);
  if (m_Resources->Contains(path)) return;
  Template::Recipe recipe;
  switch (kind) {
    case ModelKind::Unit: recipe = [look](GameObject& r) { BuildUnit(r, look, QualityColor(look), false); }; break;
    case ModelKind::Hero: recipe = [look](GameObject& r) { BuildUnit(r, look, {0.95f, 0.75f, 0.35f, 1}, true); }; break;
    case ModelKind::Building: recipe = [name](GameObject& r) { BuildBuilding(r, name); }; break;
    case ModelKind::Ammo: recipe = [name](GameObject& r) { BuildAmmo(r, name); }; break;
    case ModelKind::Skill: recipe = [name](GameObject& r) { BuildSkillModel(r, name); }; break;
  }
  Add(path, std::make_shared<Template>(name, std::move(recipe)));
}

// The name serves twice: as the resource path, and as the text from which BuildEffect picks the
// look.
void StandIns::AddEffect(const std::string& name) {
  if (m_Resources->Contains(name)) return;
  Add(name, std::make_shared<Template>(name, [name](GameObject& r) { BuildEffect(r, name); }));
}

void StandIns::AddSound(const std::string& path, bool music) {
  // Add would reject a known path too, but checking first avoids generating a tone that is then
  // thrown away.
  if (m_Resources->Contains(path)) return;
  // The tone is made from the part after the last slash, so "a/Drum" and "b/Drum" pass the same
  // name to the generator.
  const std::size_t slash = path.rfind('/');
  Add(path, GenerateTone(slash == std::string::npos ? path : path.substr(slash + 1), music ? ToneKind::Music : ToneKind::Effect));
}

// Registers names written here in code, needing no table to be read. Because Add skips known
// paths, running it before or after the tables leaves the same set of paths.
void StandIns::AddFixedNames() {
  for (const char* fx : {"fx_UnitLevel2", "fx_UnitLevel3", "fx_TileHighlight", "fx_Stunned", "fx_EternalShield",
                         "fx_EternalBreak", "fx_SummonUnit_1", "fx_SummonUnit_2", "fx_SummonUnit_3", "fx_Landing",
                         "fx_CombineFly", "fx_UnitLevelUp_2", "fx_UnitLevelUp_3", "fx_ItemElecBolt", "fx_RedArea",
                         "fx_ManaBreak", "fx_ItemDaggerJump", "fx_ItemCleave", "fx_ItemRefresh", "fx_ItemOrbAura",
                         "fx_OnEquipItem_1", "fx_OnEquipItem_2", "fx_OnEquipItem_3", "fx_OnEquipItem_4",
                         "fx_BenchUnit_1", "fx_BenchUnit_2", "fx_BenchUnit_3", "fx_BenchUnit_4", "fx_BenchUnit_5",
                         "fx_BornOnBench", "fx_BornOnBoard", "fx_GachaWinner", "fx_Winner", "fx_StarLevelUp_1", "fx_StarLevelUp_2",
                         "fx_StarLevelUp_3", "SelectedEffect", "MoveEffect", "BuildingAoeEffect", "BuildingPathEffect",
                         "fx_HexBegin_01", "fx_HexBegin_Caster", "fx_StoneGaze_Rays", "fx_Tiny_Begin", "fx_Tiny_End",
                         "fx_Puck_End"})
    AddEffect(fx);
  Engine& engine = m_Resources->GetEngine();
  // The bench area: its first child carries a box collider and a flat image.
  Add("Prefab/Widget/BenchAreaUI", std::make_shared<Template>("BenchAreaUI", [](GameObject& r) {
        GameObject& area = Child(r, "Area");
        area.AddComponent<BoxCollider>().SetSize({8, 0.1f, 1.6f});
        auto& img = area.AddComponent<SpriteRenderer>();
        img.SetSize({8, 1.6f});
        img.SetColor({1, 1, 1, 0.25f});
        area.GetTransform().SetLocalEulerAngles({90, 0, 0});
      }));
  Add("Material/Bench", MakeMaterial(engine, "Bench", "Custom/Toon", {0.45f, 0.36f, 0.28f, 1}));
  struct SourceKind {
    const char* path;
    const char* group;
    bool loop;
  };
  for (const SourceKind& k : {SourceKind{"Sound/AgentAudioSource", "SFX", false}, SourceKind{"Sound/UIAudioSource", "SFX", false},
                              SourceKind{"Sound/CityAudioSource", "SFX", true}, SourceKind{"Sound/MusicAudioSource", "Music", true}}) {
    // The group and loop flag are copied into locals because the recipe keeps them after this
    // loop's temporary list is gone.
    const std::string group = k.group;
    const bool loop = k.loop;
    // Dropping the six characters of "Sound/" leaves the template's name, such as "UIAudioSource".
    Add(k.path, std::make_shared<Template>(std::string(k.path).substr(6), [group, loop](GameObject& r) {
          auto& src = r.AddComponent<AudioSource>();
          // The mixer group is looked up when the recipe runs, through the engine of the object
          // being built.
          src.SetOutputGroup(r.GetEngine().Service<AudioMixer>().FindGroup(group));
          src.SetLoop(loop);
        }));
  }
  for (const char* s : {"SummonUnit_1", "SummonUnit_2", "LeveUp_2", "LeveUp_3", "Drum", "3_2_1_cutdown_loud", "tiny skill",
                        "gyrocoper skill", "gyrocoper skill 2", "kunkka skill 2"})
    AddSound(StandInPrefix::kUnitSound + std::string(s));
  // "Drum" and "3_2_1_cutdown_loud" are in the unit list as well; the prefixes differ, so both
  // paths are registered.
  for (const char* s : {"Equipment_item", "obtain_item", "chess_buy_exp", "chess_exp_levelup", "chess_sell", "open_backpack",
                        "Population_upgrade", "spend_5_gold_coins_upgrade", "Switch_scene", "BRPG_Defeat_Stinger",
                        "BRPG_Victory_Stinger", "3_2_1_cutdown_loud", "Drum", "FlySynergy"})
    AddSound(StandInPrefix::kUiSound + std::string(s));
  for (const char* m : {"Menu-Epic_Fantasy_Theme", "Map_Music_Final", "Battle-Vanquisher_Loop"})
    AddSound(StandInPrefix::kMusic + std::string(m), true);
}

}  // namespace plat
