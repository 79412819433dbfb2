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
std::uint32_t Hash(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

bool Has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

GameObject& Child(GameObject& parent, const char* name, Vec3 local = {}) {
  GameObject& c = parent.GetEngine().CreateObject(name);
  c.GetTransform().SetParent(&parent.GetTransform(), false);
  c.GetTransform().SetLocalPosition(local);
  return c;
}

std::shared_ptr<Material> Mat(GameObject& o, const char* name, const char* shader, Color c) {
  return MakeMaterial(o.GetEngine(), name, shader, c);
}

void AddMesh(GameObject& o, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat) {
  o.AddComponent<MeshFilter>(std::move(mesh));
  o.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
}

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
  const Color base = kQualities[std::clamp(l.m_Quality, 1, 5) - 1];
  if (l.m_UnitType == 0) return Mix(base, Color{0, 0, 0, 1}, 0.12f);
  if (l.m_UnitType == 2) return Mix(base, Color::White(), 0.15f);
  return base;
}

void BuildUnit(GameObject& root, const UnitLook& look, Color color, bool hero) {
  const float h = std::max(0.5f, look.m_Height);
  const float s = 1 + 0.1f * static_cast<float>(std::clamp(look.m_Star, 1, 3) - 1);
  auto& col = root.AddComponent<SphereCollider>();
  col.SetRadius(0.5f);
  col.SetCenter({0, h * 0.5f, 0});
  GameObject& model = Child(root, "Model");
  auto& body = model.AddComponent<SkinnedMeshRenderer>();
  body.SetSharedMesh(Primitives::Capsule(0.3f * s, h * 0.8f, 14));
  auto mat = Mat(model, "Unit", "Custom/Toon", color);
  mat->SetFloat("_Outline", 0.03f);
  body.SetSharedMaterial(mat);
  AddMesh(Child(model, "Head", {0, h * 0.8f + 0.12f * s, 0}), Primitives::Sphere(0.2f * s, 12),
          Mat(model, "Head", "Custom/Toon", Mix(color, Color::White(), 0.35f)));
  AddMesh(Child(model, "Face", {0, h * 0.62f, 0.28f * s}), Primitives::Box({0.22f * s, 0.12f, 0.1f}),
          Mat(model, "Face", "Unlit/Color", {0.12f, 0.12f, 0.15f, 1}));
  if (hero)
    AddMesh(Child(model, "Crown", {0, h * 0.8f + 0.28f * s, 0}), Primitives::Cone(0.2f * s, 0.3f, 10),
            Mat(model, "Crown", "Custom/Toon", {1, 0.82f, 0.2f, 1}));
  GameObject& bip = Child(model, "Bip001");
  Child(bip, "Spine", {0, h * 0.6f, 0});
  GameObject& weapon = Child(bip, "Weapon", {0.36f * s, h * 0.5f, 0.25f});
  AddMesh(weapon, Primitives::Box({0.08f, 0.08f, 0.5f}), Mat(model, "Weapon", "Custom/Toon", {0.75f, 0.75f, 0.8f, 1}));
  model.AddComponent<Animator>().SetController(AnimatorController::Standard(h));
  GameObject& rings = Child(root, "Stars");
  for (int i = 0; i < std::clamp(look.m_Star, 1, 3); ++i) {
    const float r = 0.42f + 0.09f * static_cast<float>(i);
    GameObject& ring = Child(rings, "Star", {0, 0.02f + 0.01f * static_cast<float>(i), 0});
    AddMesh(ring, Primitives::Ring(r, r + 0.05f, 24), Mat(ring, "Star", "Unlit/Color", {1, 0.85f, 0.25f, 1}));
    ring.GetComponent<MeshRenderer>()->SetShadowCasting(ShadowCastingMode::Off);
  }
}

void BuildEffect(GameObject& root, const std::string& name) {
  const Color c = NameColor(name);
  if (Has(name, "TileHighlight") || Has(name, "RedArea")) {
    const Color tint = Has(name, "RedArea") ? Color{1, 0.1f, 0.1f, 0.45f} : Color{1, 1, 1, 0.5f};
    // A tile highlight hangs at its tile's corner: its quad covers the tile from there.
    const Vec3 at = Has(name, "TileHighlight") ? Vec3{0.5f, 0.03f, 0.5f} : Vec3{0, 0.03f, 0};
    GameObject& quad = Child(root, "Quad", at);
    AddMesh(quad, Primitives::Quad(1, 1), Mat(quad, "Highlight", "Unlit/Transparent", tint));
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
    AddParticles(Child(root, "Sparks", {0, 1, 0}), {0.6f, 0.85f, 1, 1}, ParticleShape::Sphere, 0.5f, 0, 8, true);
    return;
  }
  if (Has(name, "Stunned")) {
    AddParticles(Child(root, "Stars", {0, 2.3f, 0}), {1, 0.9f, 0.2f, 1}, ParticleShape::Ring, 0.3f, 5, 6, true, 0.14f);
    return;
  }
  if (Has(name, "Level") || Has(name, "Winner")) {
    GameObject& ring = Child(root, "Ring", {0, 0.05f, 0});
    AddMesh(ring, Primitives::Ring(0.55f, 0.7f, 28), Mat(ring, "Ring", "Unlit/Transparent", {1, 0.85f, 0.3f, 0.8f}));
    AddParticles(Child(root, "Rise"), {1, 0.85f, 0.3f, 1}, ParticleShape::Cone, 3, 20, 15, false);
    return;
  }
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
    trail.SetWidth(0.25f, 0);
    trail.SetColors(c, {c.r, c.g, c.b, 0});
    trail.SetSharedMaterial(Mat(core, "Trail", "Unlit/Transparent", Color::White()));
    return;
  }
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
  const Color c = Mix(NameColor(name, 0.3f, 0.8f), {0.6f, 0.6f, 0.6f, 1}, 0.5f);
  GameObject& body = Child(root, "Model", {0, 1, 0});
  AddMesh(body, Primitives::Box({1.4f, 2, 1.4f}), Mat(body, "Building", "Custom/Toon", c));
  root.AddComponent<BoxCollider>().SetSize({1.4f, 2, 1.4f});
  root.GetComponent<BoxCollider>()->SetCenter({0, 1, 0});
}
}  // namespace

Color NameColor(std::string_view name, float saturation, float value) {
  const float hue = static_cast<float>(Hash(name) % 360) / 60.0f;
  const float c = value * saturation, x = c * (1 - std::fabs(std::fmod(hue, 2.0f) - 1)), m = value - c;
  const int sector = static_cast<int>(hue) % 6;
  const float rgb[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
  return {rgb[sector][0] + m, rgb[sector][1] + m, rgb[sector][2] + m, 1};
}

int TsvTable::Column(std::string_view name) const {
  for (std::size_t i = 0; i < m_Columns.size(); ++i)
    if (m_Columns[i] == name) return static_cast<int>(i);
  return -1;
}

TsvTable ParseTsv(std::string_view text) {
  TsvTable t;
  bool header = true;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', start);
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

void StandIns::Add(const std::string& path, std::shared_ptr<Asset> asset) {
  if (path.empty() || m_Resources->Contains(path)) return;
  if (m_Resources->Add(path, std::move(asset))) m_Paths.push_back(path);
}

void StandIns::ReadUnitTable(std::string_view tsv) {
  const TsvTable t = ParseTsv(tsv);
  const int card = t.Column("Card"), level = t.Column("Level"), type = t.Column("UnitType"),
            quality = t.Column("Quality"), height = t.Column("Height"), fx = t.Column("BulletCollideFx"),
            sfx = t.Column("SpawnSfx");
  if (card < 0 || level < 0) {
    Log::Error("Stand-ins: the unit table has no Card or Level column");
    return;
  }
  auto cell = [](const std::vector<std::string>& row, int c) { return c >= 0 && c < static_cast<int>(row.size()) ? row[c] : std::string(); };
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
    m_Looks[cell(row, card) + "#" + std::to_string(l.m_Star)] = l;
    if (!cell(row, fx).empty()) AddEffect(cell(row, fx));
    if (!cell(row, sfx).empty()) AddSound(StandInPrefix::kUnitSound + cell(row, sfx));
  }
}

void StandIns::ReadSkillTable(std::string_view tsv) {
  const TsvTable t = ParseTsv(tsv);
  const int fx = t.Column("EffectPrefab"), sfx = t.Column("SpawnSfx");
  for (const auto& row : t.m_Rows) {
    if (fx >= 0 && fx < static_cast<int>(row.size()) && !row[fx].empty()) AddEffect(row[fx]);
    if (sfx >= 0 && sfx < static_cast<int>(row.size()) && !row[sfx].empty())
      AddSound(StandInPrefix::kUnitSound + row[sfx]);
  }
}

void StandIns::ReadStepScript(std::string_view text) {
  std::size_t at = 0;
  while ((at = text.find("sfx:4:", at)) != std::string_view::npos) {
    at += 6;
    const std::size_t end = text.find_first_of(",;|", at);
    const std::string_view name = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!name.empty()) AddSound(StandInPrefix::kUnitSound + std::string(name));
  }
}

void StandIns::AddModelTable(std::string_view tsv, ModelKind kind) {
  const TsvTable t = ParseTsv(tsv);
  for (const auto& row : t.m_Rows)
    for (std::size_t c = 1; c < row.size(); ++c) {
      if (row[c].empty()) continue;
      UnitLook l;
      const std::size_t s = row[c].rfind("_s");
      l.m_Star = s != std::string::npos && s + 2 < row[c].size() ? std::clamp(row[c][s + 2] - '0', 1, 3) : 1;
      if (auto it = m_Looks.find(row[0] + "#" + std::to_string(l.m_Star)); it != m_Looks.end()) l = it->second;
      else if (auto it1 = m_Looks.find(row[0] + "#1"); it1 != m_Looks.end()) l = it1->second, l.m_Star = std::clamp(static_cast<int>(c), 1, 3);
      AddModel(kind, row[c], l);
    }
}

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

void StandIns::AddEffect(const std::string& name) {
  if (m_Resources->Contains(name)) return;
  Add(name, std::make_shared<Template>(name, [name](GameObject& r) { BuildEffect(r, name); }));
}

void StandIns::AddSound(const std::string& path, bool music) {
  if (m_Resources->Contains(path)) return;
  const std::size_t slash = path.rfind('/');
  Add(path, GenerateTone(slash == std::string::npos ? path : path.substr(slash + 1), music ? ToneKind::Music : ToneKind::Effect));
}

void StandIns::AddFixedNames() {
  for (const char* fx : {"fx_UnitLevel2", "fx_UnitLevel3", "fx_TileHighlight", "fx_Stunned", "fx_EternalShield",
                         "fx_EternalBreak", "fx_SummonUnit_1", "fx_SummonUnit_2", "fx_SummonUnit_3", "fx_Landing",
                         "fx_CombineFly", "fx_UnitLevelUp_2", "fx_UnitLevelUp_3", "fx_ItemElecBolt", "fx_RedArea",
                         "fx_ManaBreak", "fx_ItemDaggerJump", "fx_ItemCleave", "fx_ItemRefresh", "fx_ItemOrbAura",
                         "fx_OnEquipItem_1", "fx_OnEquipItem_2", "fx_OnEquipItem_3", "fx_OnEquipItem_4",
                         "fx_BenchUnit_1", "fx_BenchUnit_2", "fx_BenchUnit_3", "fx_BenchUnit_4", "fx_BenchUnit_5",
                         "fx_BornOnBench", "fx_BornOnBoard", "fx_GachaWinner", "fx_Winner", "fx_StarLevelUp_2",
                         "fx_StarLevelUp_3", "SelectedEffect", "MoveEffect", "BuildingAoeEffect", "BuildingPathEffect"})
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
    const std::string group = k.group;
    const bool loop = k.loop;
    Add(k.path, std::make_shared<Template>(std::string(k.path).substr(6), [group, loop](GameObject& r) {
          auto& src = r.AddComponent<AudioSource>();
          src.SetOutputGroup(r.GetEngine().Service<AudioMixer>().FindGroup(group));
          src.SetLoop(loop);
        }));
  }
  for (const char* s : {"SummonUnit_1", "SummonUnit_2", "LeveUp_2", "LeveUp_3"}) AddSound(StandInPrefix::kUnitSound + std::string(s));
  for (const char* s : {"Equipment_item", "obtain_item", "chess_buy_exp", "chess_exp_levelup", "chess_sell", "open_backpack",
                        "Population_upgrade", "spend_5_gold_coins_upgrade", "Switch_scene", "BRPG_Defeat_Stinger",
                        "BRPG_Victory_Stinger", "3_2_1_cutdown_loud", "Drum", "FlySynergy"})
    AddSound(StandInPrefix::kUiSound + std::string(s));
  for (const char* m : {"Menu-Epic_Fantasy_Theme", "Map_Music_Final", "Battle-Vanquisher_Loop"})
    AddSound(StandInPrefix::kMusic + std::string(m), true);
}

}  // namespace plat
