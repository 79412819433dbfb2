// The damage meter and its rows.
#include "client/battle_screens/BattleViewDpsRank.h"

#include <algorithm>
#include <cmath>

#include "client/battle_screens/BattleIcons.h"
#include "client/battle_screens/BattleView.h"
#include "client/ui/framework/TextManager.h"
#include "config/ConfigLibInterface.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "platform/ui/Widgets.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {
constexpr float kHiddenY = 500, kSlideTime = 0.2f;
}

// ---- A row ----

void BattleViewDpsUnitSlot::OnCopied(const plat::CopyMap& map) {
  Btn = map.Remap(Btn);
  ImgIcon = map.Remap(ImgIcon);
  TextDpsNum = map.Remap(TextDpsNum);
  ImgDpsBar = map.Remap(ImgDpsBar);
  TextRank = map.Remap(TextRank);
  TextName = map.Remap(TextName);
  for (auto& s : Stars) s = map.Remap(s);
  TxtLv = map.Remap(TxtLv);
  curBrainId = 0;
}

void BattleViewDpsUnitSlot::Set(int rank, const UnitDamage& damage, QelFloat top, std::int64_t brainId) {
  curBrainId = brainId;
  const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(damage.Id, damage.Star);
  if (row)
    if (plat::Image* icon = ImgIcon.Get()) icon->SetSprite(BattleSprite(GetEngine(), "Icon/Unit/" + row->Ref().m_Icon));
  const std::shared_ptr<plat::Sprite>& star = damage.Star == 1 ? SpBronze : damage.Star == 2 ? SpSliver : SpGold;
  for (std::size_t k = 0; k < Stars.size(); ++k)
    if (plat::Image* s = Stars[k].Get()) {
      s->GetGameObject().SetActive(static_cast<int>(k) < damage.Star);
      if (star) s->SetSprite(star);
    }
  if (row)
    if (plat::Text* lv = TxtLv.Get()) lv->SetText(std::to_string(row->Ref().m_SoldPrice));
  if (plat::Image* bar = ImgDpsBar.Get()) {
    const float w = top > QelFloat() ? (damage.Damage / top).floatValue() * HpLength : 0;
    bar->Rect().SetSizeDelta({w, kBarHeight});
  }
  if (plat::Text* t = TextDpsNum.Get()) t->SetText(std::to_string(std::lround(damage.Damage.floatValue())));
  if (plat::Text* t = TextRank.Get()) t->SetText(std::to_string(rank));
  if (plat::Text* t = TextName.Get())
    t->SetText(row ? TextManager::Instance().GetText("Unit_Name_" + std::to_string(row->Ref().m_Id)) : std::string());
}

void BattleViewDpsUnitSlot::OnClick() {
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  auto* unit = ctx && curBrainId > 0
                   ? dynamic_cast<const QelBrainData_Unit*>(QelAILibInterface::GetBrainData(*ctx, curBrainId, eQelAIType::Unit))
                   : nullptr;
  if (BattleView* battle = BattleView::Instance(); battle && unit) battle->ShowUnitInfo(unit, unit->TableConfig(), 10, true, true);
}

// ---- The meter ----

void BattleViewDpsRank::onAwake() {
  if (!Rect.Get()) Rect = &plat::RectTransform::Of(GetGameObject());
  if (BattleViewDpsUnitSlot* pre = DpsUnitSlotPre.Get()) pre->ResolveTemplateFields();
}

bool BattleViewDpsRank::SortUnits(const UnitDamage& a, const UnitDamage& b) {
  if (a.Damage != b.Damage) return a.Damage > b.Damage;
  if (a.Id == b.Id) return a.BrainId < b.BrainId;
  return a.Id > b.Id;
}

void BattleViewDpsRank::Refresh() {
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (!GetGameObject().ActiveInHierarchy() || !me || me->m_UnitsDamage.empty()) return;
  hasCloseAll = false;
  std::vector<UnitDamage>& list = me->m_UnitsDamage;
  std::sort(list.begin(), list.end(), &BattleViewDpsRank::SortUnits);
  BattleViewDpsUnitSlot* pre = DpsUnitSlotPre.Get();
  while (DpsUnitSlots.size() < list.size() && pre && Parent.Get()) {
    pre->ResolveTemplateFields();
    plat::GameObject& o = GetEngine().Copy(pre->GetGameObject(), Parent.Get());
    o.GetTransform().SetLocalPosition({});
    o.GetTransform().SetLocalScale({1, 1, 1});
    o.GetTransform().SetLocalRotation(plat::Quat::Identity());
    DpsUnitSlots.emplace_back(o.GetComponent<BattleViewDpsUnitSlot>());
  }
  const QelFloat top = list.front().Damage;
  std::size_t i = 0;
  for (; i < list.size() && i < DpsUnitSlots.size(); ++i)
    if (BattleViewDpsUnitSlot* row = DpsUnitSlots[i].Get()) {
      row->GetGameObject().SetActive(true);
      row->Set(static_cast<int>(i + 1), list[i], top, list[i].BrainId);
    }
  for (; i < DpsUnitSlots.size(); ++i)
    if (BattleViewDpsUnitSlot* row = DpsUnitSlots[i].Get()) row->GetGameObject().SetActive(false);
}

void BattleViewDpsRank::SwitchShow(bool show) {
  Showing = show;
  plat::RectTransform* r = Rect.Get();
  if (!r) return;
  const plat::Vec2 to{0, show ? ShowingHeight : kHiddenY};
  // A hidden panel takes its place at once; a shown one slides there.
  if (GetGameObject().ActiveInHierarchy())
    plat::AnchorPosTo(*r, to, kSlideTime);
  else
    r->SetAnchoredPosition(to);
}

void BattleViewDpsRank::CloseAll() {
  if (hasCloseAll) return;
  for (auto& r : DpsUnitSlots)
    if (BattleViewDpsUnitSlot* row = r.Get()) row->GetGameObject().SetActive(false);
  hasCloseAll = true;
}
