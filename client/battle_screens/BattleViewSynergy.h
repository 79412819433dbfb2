// The own player's synergy panel of the battle view, and its cell. The panel lists the
// synergies of the units on the own board in two columns (species first, classes second), one
// cell per synergy, highest tier and then highest unit count first. A cell shows the synergy's
// icon, one dot per tier with the reached ones lit, and a bar of the progress towards the next
// tier whose step marks show how many units a step takes; a rising count animates the bar, and
// reaching a tier fills it and plays the tier-up stars. A tap opens the synergy's tooltip and
// marks the units that count for it. In enemy mode (another player's synergies: the enemy list
// and the fight-start banner) a cell shows its lit dots and no bar.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/ConfigEnums.h"
#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Animator;
class Button;
class Image;
class RectTransform;
class Sprite;
class Text;
}  // namespace plat
class QelBrainData_Player;
class TableSynergyData;

class BattleViewSynergySlot : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewSynergySlot>(*this); }

  // ---- Set in the template ----
  plat::Ref<plat::Image> ImgBg;  // the empty cell's background
  plat::Ref<plat::Button> Btn;
  plat::Ref<plat::RectTransform> RectT;
  plat::Ref<plat::Image> ImgIcon;
  plat::Ref<plat::Text> TextCount;
  plat::Ref<plat::GameObject> Highlight;  // where the tooltip's highlight goes
  plat::Ref<plat::GameObject> Highlight2;
  plat::Ref<plat::Animator> AnimHighlight2;
  std::vector<plat::Ref<plat::GameObject>> LvDots, LvHighDots;
  plat::Ref<plat::Image> ImgSlider;  // filled
  std::vector<std::shared_ptr<plat::Sprite>> SpExp;  // step marks of 2 and of 3 units
  plat::Ref<plat::Image> ImgExp;
  plat::Ref<plat::Animator> AnimLvUp;
  std::vector<plat::Color> SliderColors;  // at least 3

  // ---- Shown now ----
  const TableSynergyData* synergyData = nullptr;
  const TableSynergyData* SynergyData() const { return synergyData; }
  int m_CurNum = 0, m_CurLv = 0;
  std::string curProcess;          // the running progress routine, "" for none
  std::int64_t enemyPlayerId = 0;  // above 0 in enemy mode

  // Shows a synergy with its unit count and tier; own mode animates the bar from the previous
  // count when asked.
  void Refresh(eUnitSpec spec, int count, int tier, std::int64_t enemyId, bool animate, int previousCount);
  void SetDefaultView();
  // The synergy's tooltip and the board's marks of the units counting for it.
  void OnClick();
  void SetLevelDotsCount(int tiers);
  void SetLevelDots(int tiers, int lit);
  void SetSliderCount(int step);

  // The units a step of the bar takes at that tier: threshold[tier] - threshold[tier - 1] between
  // the first and the top tier, the first threshold at tier 0 and at the top.
  static int StepOf(const TableSynergyData& row, int tier);
  // The bar's colour entry for a count: how many of the tiers' thresholds lie below it, 0..2.
  static int ColorIndexOf(const TableSynergyData& row, int count);
  // The bar's fill once settled: what the count has gathered of its step (0 at a tier boundary
  // and at the top tier).
  static float SettledFill(const TableSynergyData& row, int count, int tier);

  static constexpr float kProgressTime = 1, kStarsDelay = 0.9f, kFlashTime = 0.3f, kFlashHold = 0.6f;

 protected:
  void onAwake() override;
  void OnCopied(const plat::CopyMap& map) override;

 private:
  plat::Routine ShowSliderProcess(int tiers, int tier, int count, int step, bool animate, int previousCount);
  void StopProcess();
  void SetFill(float v);
  int m_Processes = 0;
};

class BattleViewSynergy : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewSynergy>(*this); }
  static constexpr int kCellsPerColumn = 10;

  // ---- Set in the template ----
  plat::Ref<BattleViewSynergySlot> SlotPre;
  std::array<plat::Ref<plat::RectTransform>, 2> SynergyParents;  // [0] species, [1] classes

  std::vector<plat::Ref<BattleViewSynergySlot>> SpecSynergySlots, ClassSynergySlots;
  // The unit count of each synergy at the previous refresh (0 once it left the board).
  std::map<eUnitSpec, int> dicSynergyCounts;

  // Fills both columns from the player's on-board synergies.
  void RefreshSynergy(const QelBrainData_Player* player);
  // Every cell of one of the unit's synergies pulses; CloseHighlights stops them all.
  void ShowHighlights(const TableUnit::TableUnitData& unit);
  void CloseHighlights();
  // -(i + 1) for species cell i, i + 1 for class cell i, 0 when no cell shows the synergy.
  int GetSlotIdx(eUnitSpec spec) const;
  BattleViewSynergySlot* CellAt(int slotIdx) const;
  // A copy of the cell under the parent, in enemy mode, for another player's synergy.
  plat::GameObject* AddEnemyCell(plat::Transform& parent, eUnitSpec spec, int count, int tier, std::int64_t enemyId);

  // Highest tier first, then the highest count; equal ones by synergy id.
  struct Shown {
    eUnitSpec m_Spec;
    int m_Count, m_Tier;
  };
  static void SortShown(std::vector<Shown>& list);

 private:
  void SetSynergyList(int column, const std::vector<eUnitSpec>& set, std::vector<plat::Ref<BattleViewSynergySlot>>& cells,
                      const QelBrainData_Player& player);
  BattleViewSynergySlot* NewCell(plat::Transform& parent);
};
