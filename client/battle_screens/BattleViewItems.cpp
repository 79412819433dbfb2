// The battle view's item bag: the button with its counter, the bag strip that takes the shop
// strip's place with a flip, dragging an item onto an own board unit, the dropped-item widgets
// flying into the bag, and the items' quality colours.
#include <algorithm>

#include "client/battle_screens/BattleIcons.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewItemSlot.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableItem.h"
#include "platform/anim/Animation.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"

namespace {

template <class T>
T* ChildComponent(plat::GameObject& root, const char* path) {
  plat::Transform* t = root.GetTransform().Find(path);
  return t ? t->GetGameObject().GetComponent<T>() : nullptr;
}

plat::Image* ChildImage(plat::Button& button, int index) {
  plat::Transform* t = button.GetTransform().Child(index);
  return t ? t->GetGameObject().GetComponent<plat::Image>() : nullptr;
}

void Shown(const plat::Ref<plat::Image>& image, bool show) {
  if (plat::Image* i = image.Get()) i->GetGameObject().SetActive(show);
}

ChessBoardHomeDisplayer* BenchOf(const QelAILibVornAgent_Player* agent) {
  return agent ? dynamic_cast<ChessBoardHomeDisplayer*>(agent->m_HomeDisplayer.Get()) : nullptr;
}

const QelBrainData_Unit* UnitBrain(std::int64_t id) {
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  return ctx && id > 0 ? dynamic_cast<const QelBrainData_Unit*>(QelAILibInterface::GetBrainData(*ctx, id, eQelAIType::Unit)) : nullptr;
}

}  // namespace

plat::Color BattleView::GetColorByQuality(int quality) const {
  if (quality >= 1 && quality <= static_cast<int>(QualityColors.size())) return QualityColors[static_cast<std::size_t>(quality - 1)];
  return kNoQualityColor;
}

// ---- Building ----

void BattleView::InitItemInventory() {
  if (ItemTopParent.Get()) ItemTopParent->SetActive(false);
  if (plat::Button* button = BtnItem.Get()) {
    BtnItemIcon1 = ChildImage(*button, 0);
    BtnItemIcon2 = ChildImage(*button, 1);
    Shown(BtnItemIcon1, false);
    Shown(BtnItemIcon2, true);
    if (!BtnItemSprites.empty())
      if (auto* img = button->GetGameObject().GetComponent<plat::Image>()) img->SetSprite(BtnItemSprites[0]);
  }
  if (BattleViewItemSlot* copy = InstantiateItem(FrontVfxCanvas.Get())) {
    copy->FromInventory = false;
    itemDragging = copy;
  }
  for (ItemDroppingStruct& w : droppingItems) {
    plat::RectTransform* pre = ItemSelectedPre.Get();
    if (!pre || !FrontVfxCanvas.Get()) break;
    plat::GameObject& o = GetEngine().Copy(pre->GetGameObject(), FrontVfxCanvas.Get());
    o.GetTransform().SetLocalPosition({});
    o.GetTransform().SetLocalScale({1, 1, 1});
    o.GetTransform().SetLocalRotation(plat::Quat::Identity());
    w.RtTrans = &plat::RectTransform::Of(o);
    w.Anim = o.GetComponent<plat::Animator>();
    if (plat::Animator* a = w.Anim.Get()) a->SetEnabled(false);
    w.Icon = ChildComponent<plat::Image>(o, "Image");
    w.TxtName = ChildComponent<plat::Text>(o, "Text");
    w.Bg = ChildComponent<plat::Image>(o, "Bg");
    if (plat::Transform* fx = o.GetTransform().Child(0)) w.Fx = fx->GetGameObject().GetComponent<plat::ParticleSystem>();
    o.SetActive(false);
  }
}

BattleViewItemSlot* BattleView::InstantiateItem(plat::RectTransform* parent) {
  BattleViewItemSlot* pre = CandidateItem.Get();
  if (!pre || !parent) return nullptr;
  pre->ResolveTemplateFields();
  plat::GameObject& o = GetEngine().Copy(pre->GetGameObject(), parent);
  o.GetTransform().SetLocalPosition({});
  o.GetTransform().SetLocalScale({1, 1, 1});
  o.GetTransform().SetLocalRotation(plat::Quat::Identity());
  plat::RectTransform& r = plat::RectTransform::Of(o);
  r.SetSizeDelta({200, 200});
  r.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  o.SetActive(false);
  return o.GetComponent<BattleViewItemSlot>();
}

// ---- The counter and the button ----

void BattleView::UpdateItemNum() {
  const QelBrainData_Player* own = OwnPlayer();
  if (!QelAILibVornAgent_Player::Me()) return;
  int total = 0;
  if (own && own->m_DynamicStruct.m_ItemBagList)
    for (const auto& [id, count] : *own->m_DynamicStruct.m_ItemBagList) total += count;
  const plat::Color tint = total <= 0 ? plat::Color{0.5f, 0.5f, 0.5f, 1} : plat::Color::White();
  if (plat::Text* text = ItemNumText.Get()) {
    text->SetText(total <= 0 ? "" : std::to_string(total));
    if (plat::Transform* badge = text->GetTransform().Parent()) badge->GetGameObject().SetActive(total > 0);
  }
  if (plat::Button* button = BtnItem.Get())
    if (auto* img = button->GetGameObject().GetComponent<plat::Image>()) img->SetColor(tint);
  if (plat::Image* i = BtnItemIcon1.Get()) i->SetColor(tint);
  if (plat::Image* i = BtnItemIcon2.Get()) i->SetColor(tint);
}

void BattleView::OnClickItem() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::UI, "open_backpack", 1, 1);
  if (IsItemInventoryOpen()) {
    CloseItemInventory();
    return;
  }
  if (QelAILibVornAgent_Player::Me()) ShowItemInventory(OwnPlayer(), true);
}

bool BattleView::IsItemInventoryOpen() const { return ItemTopParent.Get() && ItemTopParent->ActiveSelf(); }

// ---- The bag strip ----

void BattleView::ShowItemInventory(const QelBrainData_Player* player, bool showAnim) {
  if (!player || !player->m_DynamicStruct.m_ItemBagList) return;
  const std::map<std::int16_t, std::int16_t>& bag = *player->m_DynamicStruct.m_ItemBagList;
  if (bag.empty()) {
    if (showAnim) MsgBox::Instance().PopupMsg(UIUtils::GetText(TextIdx::BattleMsg_NoItem), 60, false);
    return;
  }
  if (!IsItemInventoryOpen()) SetItemShowing(true, showAnim);
  std::size_t i = 0;
  for (const auto& [id, count] : bag) {
    if (i >= mItems.size()) mItems.emplace_back(InstantiateItem(ItemParent.Get()));
    if (BattleViewItemSlot* slot = mItems[i].Get()) {
      slot->GetGameObject().SetActive(true);
      slot->SetItem(id, count, static_cast<int>(i), ScrollItems.Get(), true, 0);
    }
    ++i;
  }
  for (; i < mItems.size(); ++i)
    if (BattleViewItemSlot* slot = mItems[i].Get()) slot->GetGameObject().SetActive(false);
}

void BattleView::UpdateItemInventory() {
  if (!IsItemInventoryOpen()) return;
  const QelBrainData_Player* own = OwnPlayer();
  ShowItemInventory(own, false);
  if (!own || !own->m_DynamicStruct.m_ItemBagList || own->m_DynamicStruct.m_ItemBagList->empty()) CloseItemInventory();
}

void BattleView::CloseItemInventory() {
  if (IsItemInventoryOpen()) SetItemShowing(false, true);
}

void BattleView::SetItemShowing(bool isShow, bool showAnim) {
  if (!showAnim) {
    Shown(BtnItemIcon1, isShow);
    Shown(BtnItemIcon2, !isShow);
    if (ItemTopParent.Get()) ItemTopParent->SetActive(isShow);
    if (CardTopParent.Get()) CardTopParent->SetActive(!isShow);
    return;
  }
  static int flips = 0;
  StartRoutine("ItemShowing" + std::to_string(++flips), ItemShowing(isShow));
}

plat::Routine BattleView::ItemShowing(bool isShow) {
  plat::GameObject* bag = ItemTopParent.Get();
  plat::GameObject* shop = CardTopParent.Get();
  // The strip shown now stays while both turn away.
  if (bag) bag->SetActive(!isShow);
  if (shop) shop->SetActive(isShow);
  for (plat::GameObject* o : {bag, shop})
    if (o) {
      o->GetTransform().SetLocalRotation(plat::Quat::Identity());
      plat::LocalRotateTo(o->GetTransform(), {90, 0, 0}, kFlipTime);
    }
  co_await plat::WaitSeconds(kFlipTime);
  bag = ItemTopParent.Get();
  shop = CardTopParent.Get();
  Shown(BtnItemIcon1, isShow);
  Shown(BtnItemIcon2, !isShow);
  if (bag) bag->SetActive(isShow);
  if (shop) shop->SetActive(!isShow);
  if (BtnItemSprites.size() >= 2)
    if (plat::Button* button = BtnItem.Get())
      if (auto* img = button->GetGameObject().GetComponent<plat::Image>()) img->SetSprite(BtnItemSprites[isShow ? 1 : 0]);
  for (plat::GameObject* o : {bag, shop})
    if (o) plat::LocalRotateTo(o->GetTransform(), {0, 0, 0}, kFlipTime);
  co_await plat::WaitSeconds(kFlipTime);
  if ((bag = ItemTopParent.Get())) bag->SetActive(isShow);
  if ((shop = CardTopParent.Get())) shop->SetActive(!isShow);
}

// ---- Dragging an item onto a board unit ----

void BattleView::OnDraggingItem(QelTouch& touch) {
  if (!itemDragging.Get() || IsWatchingOtherPlayer()) return;
  plat::Camera* cam = plat::Camera::Main(GetEngine());
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (!cam || !me) return;
  itemPointingBoardUnit = 0;
  bool hitUnit = false;
  plat::RaycastHit hit;
  const plat::BoxCollider* ground = me->m_GroundCollider.Get();
  if (ground && ground->IsActiveAndEnabled() && ground->Raycast(cam->ScreenPointToRay(touch.v2Position()), hit, kItemRayLength)) {
    itemHitDeployable = me->IsPosDeployable(hit.m_Point, itemHittingX, itemHittingZ, 1);
    const QelBrainData_Player* own = OwnPlayer();
    if (itemHitDeployable && own) {
      const std::int64_t id = own->GetUnitBrainIdByGrid(itemHittingX, itemHittingZ);
      if (id > 0) {
        itemPointingBoardUnit = id;
        hitUnit = true;
      }
    }
  }
  SetItemPointing(hitUnit);
}

void BattleView::SetItemPointing(bool hitUnit) {
  itemPointingUnitHaveSlots = true;
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  ChessBoardHomeDisplayer* bench = BenchOf(me);
  if (!itemHitDeployable) {
    CloseChessInfo(false, false);
    if (bench) bench->HideGridEffect();
    return;
  }
  int code = 5;
  if (hitUnit) {
    if (const QelBrainData_Unit* unit = UnitBrain(itemPointingBoardUnit)) {
      ShowUnitInfo(unit, unit->TableConfig(), 10, false, false);
      itemPointingUnitHaveSlots = unit->HaveItemSlot();
      code = itemPointingUnitHaveSlots ? 3 : -1;
    } else {
      CloseChessInfo(false, false);
    }
  } else {
    CloseChessInfo(false, false);
    itemPointingBoardUnit = 0;
    itemPointingHomeUnit = -1;
  }
  if (bench && me) {
    const plat::Vec3 at = me->MyTransform().Position();
    bench->ShowGridEffect({at.x + static_cast<float>(itemHittingX), 0, at.z + static_cast<float>(itemHittingZ)}, code);
  }
}

void BattleView::SetItemPointingEnd() {
  if (itemHitDeployable && QelConstants::IsValidBoardPos(itemHittingX, itemHittingZ)) {
    itemHitDeployable = false;
    itemHittingX = itemHittingZ = -1;
  }
  if (ChessBoardHomeDisplayer* bench = BenchOf(QelAILibVornAgent_Player::Me())) bench->HideGridEffect();
}

void BattleView::OnDraggingItemEnd(QelTouch& touch) {
  BattleViewItemSlot* copy = itemDragging.Get();
  if (!copy) return;
  OnDraggingItem(touch);
  SetItemPointingEnd();
  CloseInfoPopup();
  NetworkRPC* rpc = NetworkRPC::Instance();
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (itemPointingBoardUnit <= 0 || !itemPointingUnitHaveSlots || !rpc || !ctx || !me) return;
  // The slot keeps its lowered count until the bag's refresh arrives.
  mUpdateSelItemOnIdle = false;
  rpc->Input(std::make_shared<QelInput_EquipUnitItem>(*ctx, me->BrainId(), itemPointingHomeUnit, itemPointingBoardUnit, copy->ItemId));
}

// ---- Dropped items ----

void BattleView::ShowFloatChooseItem(const std::vector<std::int16_t>& ids) {
  const int n = static_cast<int>(std::min(ids.size(), droppingItems.size()));
  if (n <= 0) return;
  float x = static_cast<float>((n * -static_cast<int>(kDropSpacing)) / 2 + 100);
  for (int i = 0; i < n; ++i) {
    const TableItemData* row = ConfigLibInterface::Instance().GetItemData(ids[static_cast<std::size_t>(i)]);
    if (!row) break;
    ItemDroppingStruct& w = droppingItems[static_cast<std::size_t>(i)];
    plat::RectTransform* rt = w.RtTrans.Get();
    if (!rt) break;
    rt->GetGameObject().SetActive(true);
    if (plat::ParticleSystem* fx = w.Fx.Get()) fx->Play(true);
    if (plat::Image* icon = w.Icon.Get()) icon->SetSprite(BattleSprite(GetEngine(), "Icon/Items/" + row->Ref().m_Icon));
    if (plat::Image* bg = w.Bg.Get()) bg->SetColor(GetColorByQuality(row->Ref().m_Tier));
    if (plat::Text* name = w.TxtName.Get()) name->SetText(TextManager::Instance().GetText(row->Ref().m_NameId));
    StartRoutine("FloatItem" + std::to_string(i), FloatItem(static_cast<std::size_t>(i), x));
    x += kDropSpacing;
  }
}

plat::Routine BattleView::FloatItem(std::size_t widget, float x) {
  ItemDroppingStruct& w = droppingItems[widget];
  if (plat::RectTransform* rt = w.RtTrans.Get()) {
    rt->SetAnchoredPosition({x, -20});
    rt->SetLocalScale({0, 0, 0});
    if (plat::Animator* a = w.Anim.Get()) {
      a->SetEnabled(true);
      a->Play("ItemShow", 0, 0);
    }
  }
  co_await plat::WaitSeconds(2);
  plat::RectTransform* rt = w.RtTrans.Get();
  if (!rt) co_return;
  if (plat::Animator* a = w.Anim.Get()) a->SetEnabled(false);
  plat::ScaleTo(*rt, {0.4f, 0.4f, 0.4f}, 0.5f);
  if (plat::Button* button = BtnItem.Get()) plat::MoveTo(*rt, button->GetTransform().Position(), 0.7f);
  co_await plat::WaitSeconds(0.71f);
  if ((rt = w.RtTrans.Get())) rt->GetGameObject().SetActive(false);
}

void BattleView::ShowFloatChooseItem(const ChooseItemHandler& offer) {
  ItemDroppingStruct& w = droppingItems[0];
  plat::RectTransform* rt = w.RtTrans.Get();
  if (!rt) return;
  rt->GetGameObject().SetActive(true);
  if (plat::Image* icon = w.Icon.Get())
    if (const plat::Image* from = offer.ImgIcon.Get()) icon->SetSprite(from->GetSprite());
  if (plat::Image* bg = w.Bg.Get()) bg->SetColor(GetColorByQuality(offer.ItemQuality));
  plat::Button* button = BtnItem.Get();
  if (!button) return;
  plat::Ref<plat::RectTransform> ref(rt);
  plat::MoveTo(*rt, button->GetTransform().Position(), 0.7f).OnComplete([ref] {
    if (plat::RectTransform* r = ref.Get()) r->GetGameObject().SetActive(false);
  });
}
