// Stand-in assets: templates for models, effects and widgets, materials and generated sounds,
// registered only for names that are listed, so a name nobody listed still answers none.
// Units are capsules of their row's height coloured by quality with anchors "Model/Bip001/Spine" and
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

struct UnitLook {
  float m_Height = 2;
  int m_UnitType = 0;  // 0 warrior, 1 hunter, 2 rogue
  int m_Quality = 1;
  int m_Star = 1;
};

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
