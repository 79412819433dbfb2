// The battle view's damage meter: during a fight it ranks the own player's units by the damage
// they dealt in it (the local player agent's statistics, emptied when a fight starts), one row
// per unit with rank, icon, stars, sale price, name, a bar relative to the top damage and the
// damage number. It shares its place with the player ranking; rows are made as needed and kept.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "scene/agents/QelAILibVornAgent_Player.h"

namespace plat {
class Button;
class Image;
class LayoutGroup;
class RectTransform;
class Sprite;
class Text;
}  // namespace plat

class BattleViewDpsUnitSlot : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewDpsUnitSlot>(*this); }

  // ---- Set in the template ----
  plat::Ref<plat::Button> Btn;
  plat::Ref<plat::Image> ImgIcon;
  plat::Ref<plat::Text> TextDpsNum;
  plat::Ref<plat::Image> ImgDpsBar;
  plat::Ref<plat::Text> TextRank, TextName;
  float HpLength = 104;  // the full bar's width
  std::vector<plat::Ref<plat::Image>> Stars;
  plat::Ref<plat::Text> TxtLv;  // the unit's sale price
  std::shared_ptr<plat::Sprite> SpSliver, SpGold, SpBronze;

  std::int64_t curBrainId = 0;

  void Set(int rank, const UnitDamage& damage, QelFloat top, std::int64_t brainId);
  // Opens the unit panel for the row's unit while it lives (not bound to the row's button).
  void OnClick();
  static constexpr float kBarHeight = 25;

 protected:
  void OnCopied(const plat::CopyMap& map) override;
};

class BattleViewDpsRank : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewDpsRank>(*this); }

  bool Showing = false;
  // ---- Set in the template ----
  plat::Ref<plat::RectTransform> Rect;
  plat::Ref<plat::LayoutGroup> Layout;
  plat::Ref<plat::RectTransform> Parent;
  float ShowingHeight = -60;
  plat::Ref<BattleViewDpsUnitSlot> DpsUnitSlotPre;

  std::vector<plat::Ref<BattleViewDpsUnitSlot>> DpsUnitSlots;
  bool hasCloseAll = false;

  // Sorts the own player agent's damage records and redraws the rows.
  void Refresh();
  // Higher damage first; equal damage: the lower brain id for the same unit id, else the higher unit id.
  static bool SortUnits(const UnitDamage& a, const UnitDamage& b);
  // Slides in to (0, ShowingHeight) or out to (0, 500).
  void SwitchShow(bool show);
  void CloseAll();

 protected:
  void onAwake() override;
};
