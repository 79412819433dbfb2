// Every model, effect and sound name the data and the client use resolves to a visible stand-in
// (read from the table and step sources); unlisted names stay missing; units carry their parts.
#include <gtest/gtest.h>

#include <map>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/anim/Animation.h"
#include "platform/assets/Resources.h"
#include "platform/audio/Audio.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "platform/standin/StandIns.h"

using namespace plat;

namespace {
// Reads in binary mode so the text arrives byte for byte, without line-ending conversion. A path
// that can't be opened gives an empty string rather than an error, so callers notice a missing
// file only through what they then fail to find in the text.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Both directories come in as macros set by the build, so the tests read the source tables and
// step scripts themselves, whatever the working directory.
const std::filesystem::path kTables = QEL_TABLE_SOURCE_DIR;
const std::filesystem::path kSteps = QEL_STEP_SOURCE_DIR;

struct World {
  Engine engine;
  HeadlessDriver driver{engine};
  Resources resources{engine};
  StandIns standIns{resources};
  World() {
    standIns.ReadUnitTable(ReadFile(kTables / "tUnit.tsv"));
    standIns.ReadSkillTable(ReadFile(kTables / "tSkill.tsv"));
    // The kind picks the path prefix, and it doesn't always follow the file name: tModelTower.tsv
    // is registered as Building. These pairs have to agree with the file and prefix pairs in
    // ExpectedTemplates, which spell the prefixes out instead of sharing StandInPrefix.
    const std::pair<const char*, ModelKind> tables[] = {{"tModelUnit.tsv", ModelKind::Unit}, {"tModelHero.tsv", ModelKind::Hero},
                                                        {"tModelTower.tsv", ModelKind::Building}, {"tModelAmmo.tsv", ModelKind::Ammo},
                                                        {"tModelSkill.tsv", ModelKind::Skill}};
    for (const auto& [file, kind] : tables) standIns.AddModelTable(ReadFile(kTables / file), kind);
    // The iterator promises no particular order of files, so what gets listed must not depend on
    // which script is read first. A missing directory throws here, before any check runs.
    for (const auto& e : std::filesystem::directory_iterator(kSteps)) standIns.ReadStepScript(ReadFile(e.path()));
    standIns.AddFixedNames();
  }
};

// The names, gathered here independently of the stand-in code.
std::set<std::string> ExpectedTemplates() {
  // A set, since rows and levels can share a model or an effect and each path needs loading only
  // once.
  std::set<std::string> out;
  const std::pair<const char*, const char*> tables[] = {{"tModelUnit.tsv", "Models/Unit/"}, {"tModelHero.tsv", "Models/Hero/"},
                                                        {"tModelTower.tsv", "Models/Building/"}, {"tModelAmmo.tsv", "Models/Ammo/"},
                                                        {"tModelSkill.tsv", "Models/Skill/"}};
  for (const auto& [file, prefix] : tables) {
    const TsvTable t = ParseTsv(ReadFile(kTables / file));
    // Without rows a table would add no expected names, and the tests would pass for lack of
    // anything to check. EXPECT is used because the fatal ASSERT macros only work in functions
    // returning void.
    EXPECT_FALSE(t.m_Rows.empty()) << file;
    // Cell 0 is the row's key, so names start at cell 1, one per level. A row with a key and three
    // names adds three paths.
    for (const auto& row : t.m_Rows)
      for (std::size_t c = 1; c < row.size(); ++c) out.insert(prefix + row[c]);
  }
  const TsvTable skills = ParseTsv(ReadFile(kTables / "tSkill.tsv"));
  // A skill may have no effect, so blank cells are passed over. The column name must match the
  // table's header, because Column answers -1 for a name it doesn't know.
  for (const auto& row : skills.m_Rows)
    if (!row[skills.Column("EffectPrefab")].empty()) out.insert(row[skills.Column("EffectPrefab")]);
  const TsvTable units = ParseTsv(ReadFile(kTables / "tUnit.tsv"));
  // Unlike the skill effects, this cell is taken from every row with no test for blanks, so each
  // unit is expected to name an impact effect.
  for (const auto& row : units.m_Rows) out.insert(row[units.Column("BulletCollideFx")]);
  // Loaded by fixed names.
  for (const char* n : {"fx_UnitLevel2", "fx_UnitLevel3", "fx_TileHighlight", "fx_Stunned", "fx_EternalShield", "fx_EternalBreak",
                        "fx_SummonUnit_1", "fx_SummonUnit_2", "fx_SummonUnit_3", "fx_Landing", "fx_CombineFly",
                        "fx_UnitLevelUp_2", "fx_UnitLevelUp_3", "fx_ItemElecBolt", "fx_RedArea", "fx_ManaBreak",
                        "fx_ItemDaggerJump", "fx_ItemCleave", "fx_ItemRefresh", "fx_ItemOrbAura", "fx_OnEquipItem_1",
                        "fx_OnEquipItem_4", "fx_BenchUnit_1", "fx_BenchUnit_5", "SelectedEffect", "MoveEffect",
                        "BuildingAoeEffect", "BuildingPathEffect", "Prefab/Widget/BenchAreaUI", "Sound/AgentAudioSource",
                        "Sound/UIAudioSource", "Sound/CityAudioSource", "Sound/MusicAudioSource"})
    out.insert(n);
  return out;
}

std::set<std::string> ExpectedSounds() {
  std::set<std::string> out;
  for (const char* n : {"SummonUnit_1", "SummonUnit_2", "LeveUp_2", "LeveUp_3"}) out.insert(std::string("Sounds/SFX/Unit/") + n);
  for (const char* n : {"Equipment_item", "obtain_item"}) out.insert(std::string("Sounds/SFX/UI/") + n);
  out.insert("Sounds/Music/Map_Music_Final");
  const TsvTable units = ParseTsv(ReadFile(kTables / "tUnit.tsv"));
  for (const auto& row : units.m_Rows) out.insert("Sounds/SFX/Unit/" + row[units.Column("SpawnSfx")]);
  for (const auto& e : std::filesystem::directory_iterator(kSteps)) {
    const std::string text = ReadFile(e.path());
    // Finds each marker in turn. Stepping over its six characters puts the position at the start
    // of the name and also keeps the next search from finding the same marker again.
    for (std::size_t at = 0; (at = text.find("sfx:4:", at)) != std::string::npos;) {
      at += 6;
      // The name ends at the first comma, semicolon or bar. In "sfx:4:Boom,2" the position is 6
      // and the comma is at 10, so four characters, "Boom", are taken. With no such character
      // left, the length is huge and substr stops at the end of the text.
      out.insert("Sounds/SFX/Unit/" + text.substr(at, text.find_first_of(",;|", at) - at));
    }
  }
  return out;
}
}  // namespace

TEST(PlatStandIns, EveryListedNameResolvesToSomethingVisible) {
  World w;
  const auto templates = ExpectedTemplates();
  // A floor on the count, so a table that shrinks or stops parsing can't quietly reduce the loop
  // below to a few names.
  EXPECT_GT(templates.size(), 300u);
  for (const std::string& path : templates) {
    SCOPED_TRACE(path);
    auto t = w.resources.Load<Template>(path);
    // Fatal, because the next line dereferences the template.
    ASSERT_TRUE(t);
    GameObject& obj = Instantiate(w.engine, *t);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. It picks out the audio source templates, which have nothing to draw and are
    // checked for their component instead.
    const bool sound = path.rfind("Sound/", 0) == 0;
    // The unbraced else belongs to this if: gtest's macros are built so that they don't capture a
    // following else.
    if (sound) EXPECT_TRUE(obj.GetComponent<AudioSource>());
    else EXPECT_FALSE(obj.GetComponentsInChildren<Renderer>(true).empty());
    w.engine.Destroy(&obj);
  }
  w.driver.Step();
  for (const std::string& path : ExpectedSounds()) {
    SCOPED_TRACE(path);
    auto clip = w.resources.Load<AudioClip>(path);
    ASSERT_TRUE(clip);
    // A clip that loads but is practically empty fails here.
    EXPECT_GT(clip->Length(), 0.1f);
  }
  EXPECT_TRUE(w.resources.Load<Material>("Material/Bench"));

  // Both loads below must find nothing. The first name has the right prefix and the usual unit
  // pattern, so a registry that answered by pattern instead of by listed name would be caught.
  LogCapture log;
  EXPECT_FALSE(w.resources.Load<Template>("Models/Unit/model_unit_Card_9999_s1"));
  EXPECT_FALSE(w.resources.Load<Template>("fx_NotListed"));
}

TEST(PlatStandIns, UnitModelsFollowTheirRows) {
  World w;
  // Card 1001 star 1 has Height 2.2 in the unit table.
  const TsvTable units = ParseTsv(ReadFile(kTables / "tUnit.tsv"));
  // Zero means no row matched. Cells are text, so the level is compared with "1" and only the
  // height is converted.
  float height = 0;
  for (const auto& row : units.m_Rows)
    if (row[units.Column("Card")] == "Card_1001" && row[units.Column("Level")] == "1") height = std::stof(row[units.Column("Height")]);
  // With a height of 2.2 the body check further down expects 1.76 and allows 0.11 either way, so
  // 1.65 to 1.87 passes.
  ASSERT_GT(height, 0);

  GameObject& unit = Instantiate(w.engine, *w.resources.Load<Template>("Models/Unit/model_unit_Card_1001_s1"));
  EXPECT_EQ(unit.Name(), "model_unit_Card_1001_s1(Clone)");
  ASSERT_TRUE(unit.GetTransform().Find("Model/Bip001/Spine"));
  ASSERT_TRUE(unit.GetTransform().Find("Model/Bip001/Weapon"));
  EXPECT_TRUE(unit.GetComponentInChildren<Animator>());
  EXPECT_TRUE(unit.GetComponent<SphereCollider>());
  auto skinned = unit.GetComponentsInChildren<SkinnedMeshRenderer>();
  // Exactly one skinned renderer means that index 0 is the body; fatal because the lines below
  // index it.
  ASSERT_EQ(skinned.size(), 1u);
  EXPECT_TRUE(skinned[0]->SharedMaterial()->HasProperty("_Color"));
  EXPECT_TRUE(skinned[0]->SharedMaterial()->HasProperty("_Outline"));
  // Card 1001 is a troll: hunched, its back a little below 0.8 of its row's height.
  EXPECT_NEAR(skinned[0]->SharedMesh()->GetBounds().m_Max.y, height * 0.8f, height * 0.05f);
  // Checked for one star here and for three below, so a fixed number of rings can't satisfy both.
  EXPECT_EQ(unit.GetTransform().Find("Stars")->ChildCount(), 1);

  GameObject& star3 = Instantiate(w.engine, *w.resources.Load<Template>("Models/Unit/model_unit_Card_1001_s3"));
  EXPECT_EQ(star3.GetTransform().Find("Stars")->ChildCount(), 3);
  // The tile highlight's first child carries a mesh renderer; the bolt's a particle system.
  GameObject& tile = Instantiate(w.engine, *w.resources.Load<Template>("fx_TileHighlight"));
  EXPECT_TRUE(tile.GetTransform().Child(0)->GetGameObject().GetComponent<MeshRenderer>());
  // Hung at a tile's corner, the highlight covers that tile.
  EXPECT_EQ(tile.GetTransform().Child(0)->LocalPosition(), Vec3(0.5f, 0.03f, 0.5f));
  // Hung at the board's corner, the red area covers the half a unit may not be dropped on.
  GameObject& red = Instantiate(w.engine, *w.resources.Load<Template>("fx_RedArea"));
  // Mesh bounds are in the quad's own space. Adding its local position gives corners relative to
  // the effect's root, which holds only while the quad has no rotation or scale. Both corners have
  // y 0.03, so the mesh must be flat, and the area runs 6 along x and 4 along z.
  const Transform& redQuad = *red.GetTransform().Child(0);
  const Bounds area = redQuad.GetGameObject().GetComponent<MeshFilter>()->SharedMesh()->GetBounds();
  EXPECT_EQ(redQuad.LocalPosition() + area.m_Min, Vec3(0, 0.03f, 4));
  EXPECT_EQ(redQuad.LocalPosition() + area.m_Max, Vec3(6, 0.03f, 8));
  GameObject& bench = Instantiate(w.engine, *w.resources.Load<Template>("Prefab/Widget/BenchAreaUI"));
  EXPECT_TRUE(bench.GetTransform().Child(0)->GetGameObject().GetComponent<BoxCollider>());
}

TEST(PlatStandIns, SilhouettesTellSpeciesAndClassesApart) {
  World w;
  struct Case {
    const char* name;
    int species, cls;
    const char* mark;  // a piece only that class or species wears
  };
  // The first four rows look for a mark of the class, the last four for one of the species. Angel
  // and dragon share the wings path, so it shows that both are winged, not that they differ.
  const Case cases[] = {{"human_berserker", UnitSpecies::kHuman, UnitClass::kBerserker, "Model/Bip001/Weapon/Axe"},
                        {"human_mage", UnitSpecies::kHuman, UnitClass::kMage, "Model/Hat"},
                        {"elf_ranger", UnitSpecies::kElf, UnitClass::kRanger, "Model/Bow"},
                        {"dwarf_guardian", UnitSpecies::kDwarf, UnitClass::kGuardian, "Model/Shield"},
                        {"demon_assassin", UnitSpecies::kDemon, UnitClass::kAssassin, "Model/Horns"},
                        {"angel_templar", UnitSpecies::kAngel, UnitClass::kTemplar, "Model/Wings"},
                        {"beast_shaman", UnitSpecies::kBeast, UnitClass::kShaman, "Model/Head/Snout"},
                        {"dragon_warlock", UnitSpecies::kDragon, UnitClass::kWarlock, "Model/Wings"}};
  // Keyed by the case's name. The comparisons at the end use operator[], which would silently
  // create an entry for a misspelt name, so their keys must match the table above.
  std::map<std::string, Bounds> bodies;
  for (const Case& c : cases) {
    UnitLook look;
    // One height for all cases, so differences in the bounds come from species and class alone.
    look.m_Height = 2;
    look.m_Species = c.species;
    look.m_Class = c.cls;
    w.standIns.AddModel(ModelKind::Unit, c.name, look);
    GameObject& unit = Instantiate(w.engine, *w.resources.Load<Template>(StandIns::ModelPath(ModelKind::Unit, c.name)));
    EXPECT_TRUE(unit.GetTransform().Find(c.mark)) << c.name;
    // Every silhouette has to keep this anchor, the four-legged and winged ones included.
    ASSERT_TRUE(unit.GetTransform().Find("Model/Bip001/Spine")) << c.name;
    bodies[c.name] = unit.GetComponentInChildren<SkinnedMeshRenderer>()->SharedMesh()->GetBounds();
  }
  // A warrior carries no hat, a mage no axe.
  GameObject& warrior = Instantiate(w.engine, *w.resources.Load<Template>(StandIns::ModelPath(ModelKind::Unit, "human_berserker")));
  EXPECT_FALSE(warrior.GetTransform().Find("Model/Hat"));
  GameObject& mage = Instantiate(w.engine, *w.resources.Load<Template>(StandIns::ModelPath(ModelKind::Unit, "human_mage")));
  EXPECT_FALSE(mage.GetTransform().Find("Model/Bip001/Weapon/Axe"));
  // Humans stand taller than they are long; beasts are longer than they are tall.
  const Vec3 human = bodies["human_mage"].Size(), beast = bodies["beast_shaman"].Size();
  // Here y is height, z length and x breadth. A human body 2 tall must be less than about 1.33
  // long.
  EXPECT_GT(human.y, 1.5f * human.z);
  EXPECT_GT(beast.z, beast.y);
  // A dwarf is broader than an elf of the same height.
  EXPECT_GT(bodies["dwarf_guardian"].Size().x, 1.3f * bodies["elf_ranger"].Size().x);
}

TEST(PlatStandIns, UnitBodiesShowTheirQuality) {
  World w;
  // The body colour of a hunter (type 1) of each quality: five different colours, cost 5 orange.
  std::vector<Color> bodies;
  for (int quality = 1; quality <= 5; ++quality) {
    UnitLook look;
    // Species and class stay at -1, so all five looks are the same but for quality.
    look.m_UnitType = 1;
    look.m_Quality = quality;
    const std::string name = "quality_" + std::to_string(quality);
    w.standIns.AddModel(ModelKind::Unit, name, look);
    GameObject& unit = Instantiate(w.engine, *w.resources.Load<Template>(StandIns::ModelPath(ModelKind::Unit, name)));
    bodies.push_back(unit.GetComponentInChildren<SkinnedMeshRenderer>()->SharedMaterial()->MainColor());
  }
  // Compares each pair once, ten in all. The message adds 1 because index 0 holds quality 1.
  for (std::size_t a = 0; a < bodies.size(); ++a)
    for (std::size_t b = a + 1; b < bodies.size(); ++b) EXPECT_FALSE(bodies[a] == bodies[b]) << a + 1 << " and " << b + 1;
  // Index 4 is quality 5. Orange is tested as strong red with little blue; green is left open.
  EXPECT_GT(bodies[4].r, 0.9f);
  EXPECT_LT(bodies[4].b, 0.3f);
}
