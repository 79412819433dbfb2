// The unit encyclopaedia, the page of the home view's units tab: every unit of the card pool as a
// card with its model, name and synergy icons, grouped by quality, by species or by class (the
// page's three tabs). Each group has a header whose button opens the information window (a
// quality's drop odds per player level, or a synergy's description); a card opens the unit detail
// window, whose arrows step through the page's order. Headers, rows of two units and cards are
// pooled by kind; a tab change parks them all and refills the list one group per frame, and a
// row makes its cards only while it is on the screen.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/screens/HomeTabPage.h"
#include "config/ConfigEnums.h"
#include "config/TableUnit.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
class Image;
class ParticleSystem;
class ParticleSystemRenderer;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
class UIParticles;
class Transform;
}  // namespace plat

// The grouping and the information window's texts, apart from any view.
namespace cyclopedia {
using Row = TableUnit::TableUnitData;
using Rows = std::vector<const Row*>;
// Units by quality (1 to 5), each list in the order `sorted` leaves it.
using QualityGroups = std::map<int, Rows>;
// Units by synergy, in the order the synergies are first met.
using SynergyGroups = std::vector<std::pair<eUnitSpec, Rows>>;
// The synergy's type (1 species, 2 class, anything else neither); none for an unknown synergy.
using TypeOf = std::function<std::optional<int>(eUnitSpec)>;
using NameOf = std::function<std::string(const Row&)>;

// The pool: rows with a weight above 0, in the order given.
Rows InPool(const Rows& rows);
QualityGroups GroupByQuality(const Rows& rows, const NameOf& name);
void GroupBySynergy(const Rows& rows, const TypeOf& type, const NameOf& name, SynergyGroups& species, SynergyGroups& classes);
// Sorts by the units' names, letters compared without regard to case.
void SortByName(Rows& rows, const NameOf& name);
// How many rows of two a group of `units` takes.
inline int RowCount(int units) { return (units + 1) / 2; }

// A drop chance as the odds table writes it where it pads: "100", else two spaces before 0 to 9,
// one before anything else.
std::string GetQualityDropNum(int value);
// Whether the odds of a quality at a player level (1 to 7) are padded.
bool PaddedDrop(int quality, int level);
// The quality's colour as six upper-case hex digits (FFF9AC for quality 1).
std::string QualityHex(int quality);
// The body of a quality's information window from its seven drop chances (levels 1 to 7).
std::string DropOddsBody(int quality, const std::vector<int>& chances);
// The seven drop chances of a quality from the player-level table.
std::vector<int> DropChances(int quality);
}  // namespace cyclopedia

class CyclopediaViewEmptyCard;

// What every pooled item shares: the units it shows (none for a header).
class CyclopediaViewBase : public UIDrawable {
 public:
  cyclopedia::Rows m_Info;
  const cyclopedia::Rows* Info() const { return &m_Info; }
  plat::RectTransform* CachedRect() const;
  // Back to the pool: forgets its units.
  virtual void OnHide() { m_Info.clear(); }
  // Binds its fields and runs its creation step now, once: an item taken while the list is
  // hidden is filled before it wakes.
  void EnsureAwake();

 protected:
  void onAwake() override { EnsureAwake(); }
  void OnStart() override;
  void onUpdate() override {
    if (!m_Info.empty()) OnUpdate();
  }
  virtual void OnAwake() {}
  virtual void OnUpdate() {}

 private:
  bool m_Awake = false;
};

class CyclopediaViewTitle : public CyclopediaViewBase {
 public:
  plat::Ref<plat::Text> TxtTitle, TxtNum, TxtQuality;
  plat::Ref<plat::Button> BtnDesc;
  plat::Ref<plat::Image> Icon;
  std::shared_ptr<plat::Sprite> GoldSprite;
  std::string NumStr;
  std::optional<eUnitSpec> Spec;
  int m_quality = 0;

  void Init(int quality, int num);
  void Init(eUnitSpec spec, int num);
  void OnClickBtnDesc();

 protected:
  void OnAwake() override;
};

class CyclopediaViewCard;

// A row of up to two units; its cards exist only while it is on the screen (or within a margin).
class CyclopediaViewEmptyCard : public CyclopediaViewBase {
 public:
  std::vector<plat::Ref<CyclopediaViewCard>> m_CardList;
  void HideCards();
  void OnHide() override;

 protected:
  void OnUpdate() override;
};

class CyclopediaViewCard : public CyclopediaViewBase {
 public:
  plat::Ref<plat::Button> BtnDetail;
  plat::Ref<plat::Image> ImgSpec1, ImgSpec2, ImgClass;
  plat::Ref<plat::Text> TxtName;
  plat::Ref<plat::Transform> m_3DRoot;
  // The sparkles a card shows when it appears within the spawn-effect window.
  plat::Ref<plat::UIParticles> SpawnFx;
  plat::Ref<plat::GameObject> m_3DModel;
  plat::Ref<CyclopediaViewEmptyCard> m_Parent;
  std::vector<plat::Ref<plat::ParticleSystemRenderer>> m_3DModelParticles;

  plat::GameObject* Model3D() const { return m_3DModel.Get(); }
  void OnHide() override;
  void OnClickBtnDetail();

 protected:
  void OnAwake() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  void EnableAll(bool on);
  void ReturnModel();
};

class CyclopediaView : public HomeTabPage {
 public:
  enum class ItemKind { Title, EmptyCard, Card };
  static constexpr float kTabLockSeconds = 0.6f, kSpawnFxSeconds = 0.55f;

  struct GetNeabyUnitResult {
    const cyclopedia::Row* Data = nullptr;
    CyclopediaViewEmptyCard* Parent = nullptr;
  };

  plat::Ref<plat::RectTransform> ScrollListRoot, CacheRoot;
  plat::Ref<plat::ScrollRect> ScrollRect;
  plat::Ref<plat::Text> TxtInfoWindowTitle, TxtInfoWindowDesc;
  plat::Ref<plat::GameObject> ObjInfoWindow;
  plat::Ref<plat::Button> BtnInfoWindow;
  // The item templates (resource names).
  std::string m_TemplateTitle, m_TemplateCard, m_TemplateEmptyCard;

  std::optional<cyclopedia::QualityGroups> m_TableRarity;
  std::optional<cyclopedia::SynergyGroups> m_TableSpecies, m_TableClass;
  std::map<ItemKind, std::vector<plat::Ref<CyclopediaViewBase>>> m_Items;
  bool ShowCardSpawnFx = false;
  float lastClickTabTime = -1000;
  // The tab whose groups the list shows (-1 before the first).
  int m_ShownTab = -1;

  static CyclopediaView* Instance() { return s_Instance.Get(); }

  void OnPageDisplay();
  void onClickBtnToggleRarity();
  void onClickBtnToggleSpecies();
  void onClickBtnToggleClass();
  void ShowAll3dModels(bool show);
  void SetSpawnFx();
  void SetItemsShow(bool show);
  GetNeabyUnitResult GetNeabyUnit(CyclopediaViewEmptyCard* card, const cyclopedia::Row& cur, bool next) const;
  void OnClickBtnInfoWindow();
  // Moves the information window up or down as little as it takes to lie within the list's
  // visible area (centred on it when it is the taller), so it never covers the tabs above.
  void KeepInfoWindowInList();
  // An item of a kind from the pool (or a new one) as the last child of `parent`, showing `units`.
  CyclopediaViewBase* InstansiateItem(ItemKind kind, plat::Transform& parent, const cyclopedia::Rows& units);
  void Hide(CyclopediaViewBase& item);
  void HideAll();
  // The items of a kind in pool order.
  const std::vector<plat::Ref<CyclopediaViewBase>>& Pool(ItemKind kind) { return m_Items[kind]; }
  // The localised name of a unit.
  static std::string UnitName(const cyclopedia::Row& row);

 protected:
  void onAwake() override;
  void onDestroy() override;

 private:
  bool TabClickAccepted(int tab);
  void BuildSynergyTables();
  void AddGroupRows(const cyclopedia::Rows& units);
  plat::Routine QualityList();
  plat::Routine SynergyList(const cyclopedia::SynergyGroups* groups);
  plat::Routine SetSpawnFxProcess();
  void UpdateScrollContentHeight();
  static inline plat::Ref<CyclopediaView> s_Instance;
};
