// Two small battle windows: the active synergies of the watched player (or, while one's own board
// is watched, of the current opponent) in the battle view's synergy cells, and a unit's information window (stars, icon, damage,
// resists, HP and mana, feature frames), which nothing opens yet.
#pragma once
#include <cstdint>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/TableUnit.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class GameObject;
class Image;
class RawImage;
class RectTransform;
class Text;
}  // namespace plat
class QelBrainData_Unit;

class EnemySynergyView : public UIView {
 public:
  plat::Ref<plat::RectTransform> SynergyContent;
  plat::Ref<plat::Text> TxtName;
  plat::Ref<plat::RectTransform> RtBg;
  std::vector<plat::Ref<plat::GameObject>> itemList;
  std::int16_t Round = 0;

  void SetData();
  bool HandleEscape() override { return false; }
  static constexpr float kCellHeight = 95, kBackgroundExtra = 25;
};

class UnitInfoView : public UIView {
 public:
  plat::Ref<plat::Text> TxtName, TxtDamage, TxtPhysicResist, TxtMagicResist, TxtHp, TxtMp;
  plat::Ref<plat::Image> ImgHp, ImgMp;
  plat::Ref<plat::RawImage> ImgIcon;
  std::vector<plat::Ref<plat::GameObject>> Stars, Features;
  plat::Ref<plat::Button> BtnClose, BtnHideDetail;
  plat::Ref<plat::GameObject> FeatureDetail;

  // The unit of a card: the row (level) and, when given, its brain's current HP and mana.
  void SetData(const TableUnit::TableUnitData& row, const QelBrainData_Unit* unit);

 protected:
  void onAwake() override;
};
