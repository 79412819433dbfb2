// Stand-in assets: templates for models, effects and widgets, materials and generated sounds,
// registered only for names that are listed, so a name nobody listed still answers none.
// Units are toon-shaded bodies of their row's height coloured by quality, with a silhouette per
// species (upright, stocky, hunched, four-legged, winged, ...) and a mark per class (the axe, the
// shield, the bow, the staff and hat, the daggers, ...), anchors "Model/Bip001/Spine" and
// "Model/Bip001/Weapon", a sphere collider, the standard animator and one ring per star;
// projectiles are small spheres with a trail; skill models are rings with a burst; buildings are
// boxes; effects are particle families chosen and coloured by their name.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "platform/core/Math.h"

namespace plat {

class Engine;
class GameObject;
class Resources;

// Where each kind of model is registered (the resource prefixes of the bundle table).
namespace StandInPrefix {
constexpr const char* kUnit = "Models/Unit/";
constexpr const char* kAmmo = "Models/Ammo/";
constexpr const char* kSkill = "Models/Skill/";
constexpr const char* kBuilding = "Models/Building/";
constexpr const char* kHero = "Models/Hero/";
constexpr const char* kUnitSound = "Sounds/SFX/Unit/";
constexpr const char* kUiSound = "Sounds/SFX/UI/";
constexpr const char* kMusic = "Sounds/Music/";
}  // namespace StandInPrefix

enum class ModelKind { Unit, Hero, Building, Ammo, Skill };

// Species and classes by the unit table's synergy numbers.
namespace UnitSpecies {
constexpr int kDemon = 100, kVoodoo = 101, kBeast = 102, kTroll = 103, kFeline = 104, kAngel = 105, kDragon = 106,
              kDwarf = 107, kFaceless = 108, kElf = 109, kHuman = 110, kHomunculi = 111, kUndead = 112;
}
namespace UnitClass {
constexpr int kDemonHunter = 0, kRogue = 1, kAssassin = 2, kTemplar = 3, kRanger = 4, kMage = 5, kBerserker = 6,
              kShaman = 7, kWarlock = 8, kGuardian = 9;
}

struct UnitLook {
  float m_Height = 2;
  int m_UnitType = 0;  // 0 warrior, 1 hunter, 2 rogue
  int m_Quality = 1;
  int m_Star = 1;
  int m_Species = -1;  // UnitSpecies; -1 = a plain human
  int m_Class = -1;    // UnitClass; -1 = by the unit type
};
// Splits a unit's synergy numbers into its species (100 and up) and class (below 100).
void SetSynergies(UnitLook& look, const std::vector<int>& synergies);

// A tab-separated table source: the header's column names and the rows' cells.
struct TsvTable {
  std::vector<std::string> m_Columns;
  std::vector<std::vector<std::string>> m_Rows;
  int Column(std::string_view name) const;  // -1 when absent
};
TsvTable ParseTsv(std::string_view text);

class StandIns {
 public:
  explicit StandIns(Resources& resources);

  // Looks of units by model key and star, from the unit table source (Card, Level, UnitType,
  // Quality, Height); also lists its impact effects and deploy sounds.
  void ReadUnitTable(std::string_view tsv);
  // Lists skill effects and sounds from the skill table source (EffectPrefab, SpawnSfx).
  void ReadSkillTable(std::string_view tsv);
  // Registers every model name of a model table source (key column, then one name per level);
  // read the unit table first so unit models get their rows' looks.
  void AddModelTable(std::string_view tsv, ModelKind kind);
  // Lists the sounds ("sfx") a step script plays.
  void ReadStepScript(std::string_view text);
  // The effects, widgets, materials and sounds the client loads by fixed names.
  void AddFixedNames();

  void AddModel(ModelKind kind, const std::string& name, const UnitLook& look);
  void AddEffect(const std::string& name);
  void AddSound(const std::string& path, bool music = false);

  const std::vector<std::string>& Paths() const { return m_Paths; }
  // The registry path of a model name of that kind.
  static std::string ModelPath(ModelKind kind, std::string_view name);

 private:
  Resources* m_Resources;
  std::map<std::string, UnitLook> m_Looks;  // "<card>#<star>"
  std::vector<std::string> m_Paths;
  void Add(const std::string& path, std::shared_ptr<class Asset> asset);
};

// The colour a name gets (a stable hue from a hash of the name).
Color NameColor(std::string_view name, float saturation = 0.65f, float value = 0.95f);

}  // namespace plat
