// The full-screen detail window of one unit: name, title and quote, cost, mastery progress, a
// model at a chosen star (lit only when the mastery reaches it), the stats, synergy and skill
// tabs, and arrows through the encyclopaedia's order. Closing only hides it.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/ConfigEnums.h"
#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class GameObject;
class Image;
class Outline;
class ParticleSystemRenderer;
class Shadow;
class Slider;
class Text;
}  // namespace plat
class CyclopediaViewEmptyCard;
class TableSynergyData;

// The general decimal form of a single-precision number: at most 7 significant digits, no
// trailing zeros (25, 0.3, 1.25).
std::string GeneralNumber(float v);
// The mastery bar: its text and value for a mastery level.
struct MasteryProgress {
  std::string m_Text;
  float m_Value = 0;
};
MasteryProgress MasteryBar(int mastery, bool hardcore);

class CardDetailView : public UIView {
 public:
  // What the window does to the home screen; each slot is filled by the home screen and does
  // nothing while empty.
  struct Neighbour {
    const TableUnit::TableUnitData* m_Unit = nullptr;
    CyclopediaViewEmptyCard* m_Row = nullptr;
  };
  struct HomeHooks {
    std::function<bool()> m_HomeExists;
    std::function<void(bool)> m_EnableLights;
    std::function<void()> m_ReenableModelDetail;
    std::function<void(bool)> m_SwitchHomeView;
    std::function<void(bool)> m_SwitchCyclopediaView;
    std::function<void(float)> m_ShowHomeViewShadow;
    std::function<bool()> m_HomeEscape;
    // The gauntlet's battle mode: true when every season champion has mastery 3 or more.
    std::function<bool()> m_Hardcore;
    // The encyclopaedia's unit after (next) or before a unit of one of its rows, with that unit's
    // row; none at either end or while there is no encyclopaedia.
    std::function<Neighbour(CyclopediaViewEmptyCard* row, const TableUnit::TableUnitData& unit, bool next)> m_NeighbourUnit;
    // Shows or hides the encyclopaedia's cards.
    std::function<void(bool)> m_ShowEncyclopaediaModels;
  };
  static inline HomeHooks s_Home;
  // The scene's ambient colours (sky, equator, ground).
  static inline std::array<plat::Color, 3> s_Ambient{plat::Color{0.6f, 0.65f, 0.75f, 1}, plat::Color{0.45f, 0.45f, 0.45f, 1},
                                                     plat::Color{0.3f, 0.27f, 0.25f, 1}};
  static inline bool IsHomeViewShow = false;

  plat::Ref<plat::Button> BtnClose;
  plat::Ref<plat::Text> TxtTitle, TxtHeroTitle;
  plat::Ref<plat::Outline> TitleOutline;
  plat::Ref<plat::Shadow> TitleShadow;
  std::vector<plat::Color> TitleColors;
  plat::Ref<plat::GameObject> CardStats, CardInfos;
  plat::Ref<plat::Text> TxtHp, TxtDamagePower, TxtMagBlock, TxtPhyBlock, TxtAtkInterval, TxtAtkRange;
  std::array<plat::Ref<plat::GameObject>, 5> BtnArrows;
  std::array<plat::Ref<plat::Button>, 5> BtnDesc;
  std::array<plat::Ref<plat::Image>, 5> BtnIcons;
  std::array<plat::Ref<plat::Text>, 5> BtnTexts;
  plat::Ref<plat::Transform> m_3DRoot;
  plat::Ref<plat::Text> TxtDescTitle, TxtDescDetail, TxtUnitQuote, TxtCoinNum;
  std::array<plat::Ref<plat::Button>, 3> TglLv;
  std::array<plat::Ref<plat::Text>, 3> TxtLv;
  plat::Ref<plat::Button> BtnLeft, BtnRight, BtnUnlock;
  plat::Ref<plat::Slider> SliderStar;
  plat::Ref<plat::Text> SliderStarText;

  std::array<eUnitSpec, 4> specInfos{};
  const TableUnit::TableUnitData* m_UnitData = nullptr;
  plat::Ref<plat::GameObject> m_3DModel;
  std::vector<plat::Ref<plat::ParticleSystemRenderer>> m_3DModelParticles;
  std::array<plat::Color, 3> m_Ambient{};
  CyclopediaViewEmptyCard* m_Parent = nullptr;
  int m_Star = 1;

  void SetUnitData(const TableUnit::TableUnitData& row, CyclopediaViewEmptyCard* holder);
  plat::GameObject* Model() const { return m_3DModel.Get(); }
  static void ShowSpec(eUnitSpec synergy, plat::Text* title, plat::Text* body);
  void OnClickBtnClose();
  void OnClickBtnDesc(int index);
  void OnTglStar(int star);
  void EnableLight(bool on);
  bool LightsOn() const { return m_LightsOn; }
  bool HandleEscape() override;

 protected:
  void onAwake() override;
  void OnDisable() override;

 private:
  void Step(bool next);
  bool m_LightsOn = true;
};
