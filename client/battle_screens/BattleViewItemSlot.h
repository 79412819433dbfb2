// One item slot: in the item bag strip (draggable onto a board unit), as the floating copy that
// follows a dragged item, and in the unit panel's item picker (with an equip button for the
// panel's unit). It shows the item's icon on its quality's colour and the count, opens the item's
// tooltip when tapped, and forwards drags to the scroll view it sits in.
#pragma once
#include <cstdint>
#include <memory>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/ui/Events.h"

namespace plat {
class Button;
class Image;
class RawImage;
class RectTransform;
class ScrollRect;
class Text;
}  // namespace plat
class TableItemData;

class BattleViewItemSlot : public UIDrawable,
                           public plat::BeginDragHandler,
                           public plat::DragHandler,
                           public plat::EndDragHandler {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewItemSlot>(*this); }

  // ---- Set in the template ----
  plat::Ref<plat::Button> BtnItem, BtnEquip;
  plat::Ref<plat::RawImage> ImgIcon;
  plat::Ref<plat::Text> TextNum;
  plat::Ref<plat::Image> ImgBg;
  plat::Ref<plat::GameObject> HighLight;
  plat::Ref<plat::RectTransform> RectT;

  bool FromInventory = false;  // a bag slot: only those can be dragged
  std::int16_t ItemId = 0;
  int Index = 0;
  int itemNum = 0;
  const TableItemData* itemData = nullptr;
  const TableItemData* ItemData() const { return itemData; }
  plat::Ref<plat::ScrollRect> scrollRect;
  bool scrolling = false;
  std::int64_t fromUnit = 0;  // the unit whose picker shows the slot; 0 for bag and floating slots

  // Fills the slot (nothing for an id of 0 or less or a negative count); a count of 0 shows none.
  void SetItem(std::int16_t itemId, int num, int idx, plat::ScrollRect* scroll, bool fromInventory, std::int64_t from);
  void SetScale(float s);
  // One copy taken out by a drag: the last one hides the slot, otherwise the count shows one less.
  void SetDragHide();
  // The drag is over: the slot and its full count again.
  void SetDragShow();
  // The floating copy takes the slot's item, at its place, at 0.4 scale.
  void InitDragInfo(const BattleViewItemSlot& from);
  // The tooltip; a bag slot closes the unit panel first, a picker slot offers its equip button.
  void OnClick();
  // The picker's equip button: the equip input for the panel's unit.
  void OnClickEquip();

  void OnBeginDrag(plat::PointerEventData& e) override;
  void OnDrag(plat::PointerEventData& e) override;
  void OnEndDrag(plat::PointerEventData& e) override;

  static constexpr float kFloatingScale = 0.4f;
  static constexpr int kPickerFontSize = 36, kBagFontSize = 48;

 protected:
  void onAwake() override;
  void OnCopied(const plat::CopyMap& map) override;
};
