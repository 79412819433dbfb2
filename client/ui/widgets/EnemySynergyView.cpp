// The enemy synergy list and the unit information window.
#include "client/ui/widgets/EnemySynergyView.h"

#include <cmath>
#include <string>

#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

// Fills two battle windows from the simulation's state. The synergy window's SetData starts over
// at each call: it destroys the old cells, picks the player to show, makes new cells through a
// BattleViewSlots hook and sizes the list to them, hiding itself when there is no player or no
// active synergy. The unit window writes one table row into its widgets, with HP and mana from a
// brain when one is given, and wires its buttons on waking. Neither follows later changes by
// itself, so fresh values need another SetData.
QelBrainData_Player* PlayerBrain(QelContext* ctx, std::int64_t id) {
  return ctx ? dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, id, eQelAIType::Player)) : nullptr;
}

// Cuts toward zero instead of rounding, so 99.9 shows "99". The value must be finite and fit a
// long long, or the cast is undefined.
std::string Whole(float v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

}  // namespace

void EnemySynergyView::SetData() {
  // Done before the early returns, so a window that ends up hidden keeps no old cells.
  for (auto& cell : itemList)
    if (plat::GameObject* o = cell.Get()) GetEngine().Destroy(o);
  itemList.clear();

  QelContext* ctx = QelAILibVornAgent::ContextObj();
  const QelAILibVornAgent_Level* levelAgent = QelAILibVornAgent_Level::Instance();
  const QelAILibVornAgent_Player* meAgent = QelAILibVornAgent_Player::Me();
  // Without agents both ids are 0, so the own-board branch below is taken.
  const std::int64_t w = levelAgent ? levelAgent->CurWatchingPlayerBrainId() : 0;
  const std::int64_t me = meAgent ? meAgent->BrainId() : 0;
  SetVisible(true);
  QelBrainData_Player* p = PlayerBrain(ctx, w);
  // On one's own board p moves on to the opponent; on another board the watched player stays,
  // without the neutral and life checks.
  if (w == me) {
    const QelBrainData_Level* level = ctx ? QelBrainData_Level::GetLevelBrain(ctx) : nullptr;
    if (!p || (level && level->m_DynamicStruct.m_IsNeutral)) {
      if (TxtName.Get()) TxtName->SetText("");
      SetVisible(false);
      return;
    }
    if (p->m_DynamicStruct.m_Life.i() <= 0) {
      SetVisible(false);
      return;
    }
    // ctx can't be null here, since PlayerBrain gives no player without it. An opponent that
    // doesn't resolve leaves p null for the test below.
    p = dynamic_cast<QelBrainData_Player*>(p->m_DynamicStruct.m_EnemyPlayer.Get(ctx));
  }
  if (TxtName.Get()) {
    TxtName->m_RichText = false;  // the player's id as the match was given it, never markup
    TxtName->SetText(BattleViewSlots::GetPlayerName(p));
  }
  if (!p) {
    SetVisible(false);
    return;
  }
  const std::map<eUnitSpec, int> active = p->GetAllActiveSynergyInfo();
  if (active.empty() || !SynergyContent.Get() || !BattleViewSlots::AddSynergyCell) {
    SetVisible(false);
    return;
  }
  // The battle view's own synergy cell, in enemy mode.
  for (const auto& [synergy, tier] : active)
    if (plat::GameObject* cell = BattleViewSlots::AddSynergyCell(*SynergyContent, synergy, p->GetSpecNum(synergy),
                                                                 p->GetSynergyTier(synergy), p->BrainId()))
      itemList.emplace_back(cell);
  // Counts the cells really made, as the hook may return none. Three cells give a list height of
  // 285 and a background of 310.
  const float n = static_cast<float>(itemList.size());
  const float width = RtBg.Get() ? RtBg->SizeDelta().x : SynergyContent->SizeDelta().x;
  SynergyContent->SetSizeDelta({width, kCellHeight * n});
  if (RtBg.Get()) RtBg->SetSizeDelta({RtBg->SizeDelta().x, kCellHeight * n + kBackgroundExtra});
}

void UnitInfoView::onAwake() {
  UIView::onAwake();
  if (BtnClose.Get())
    BtnClose->m_OnClick.AddListener([this] {
      // Tracked, it closes through the view manager; a copy of its own (it has no entry in the
      // view table) destroys its object.
      UIMgr* mgr = UIMgr::Instance();
      if (mgr && mgr->GetUIViewInstance<UnitInfoView>() == this) mgr->CloseUIViewInstance(this);
      else GetEngine().Destroy(&GetGameObject());
    });
  if (BtnHideDetail.Get())
    BtnHideDetail->m_OnClick.AddListener([this] {
      if (FeatureDetail.Get()) FeatureDetail->SetActive(false);
    });
}

// Without a unit the table's HP serves as both current and maximum and mana counts as full, so
// both bars are full.
void UnitInfoView::SetData(const TableUnit::TableUnitData& row, const QelBrainData_Unit* unit) {
  const auto& r = row.Ref();
  if (TxtName.Get()) TxtName->SetText(r.m_Name);
  // Lights the first m_Level stars: level 2 shows indices 0 and 1.
  for (std::size_t i = 0; i < Stars.size(); ++i)
    if (Stars[i].Get()) Stars[i]->SetActive(static_cast<int>(i) < r.m_Level);
  if (ImgIcon.Get()) ImgIcon->SetTexture(GetEngine().Service<plat::Resources>().Load<plat::Texture>("Icon/Unit/" + r.m_Icon));
  if (TxtDamage.Get()) TxtDamage->SetText(Whole(r.m_PhysicPower_Low) + "-" + Whole(r.m_PhysicPower_High));
  if (TxtPhysicResist.Get()) TxtPhysicResist->SetText(Whole(r.m_PhysicResist));
  if (TxtMagicResist.Get()) TxtMagicResist->SetText(Whole(r.m_MagicResist));
  const float maxHp = unit ? unit->GetMaxHp().floatValue() : r.m_HP;
  const float hp = unit ? unit->Hp().floatValue() : r.m_HP;
  const float maxMp = QelConstants::UNIT_MP.floatValue();
  const float mp = unit ? unit->Mp().floatValue() : maxMp;
  if (TxtHp.Get()) TxtHp->SetText(Whole(hp) + "/" + Whole(maxHp));
  if (TxtMp.Get()) TxtMp->SetText(Whole(mp) + "/" + Whole(maxMp));
  // A maximum of 0 gives an empty bar instead of a division by zero.
  if (ImgHp.Get()) ImgHp->SetFillAmount(maxHp > 0 ? hp / maxHp : 0);
  if (ImgMp.Get()) ImgMp->SetFillAmount(mp / maxMp);
  // Two frames more than the row has synergies: two synergies show four frames, as far as Features
  // reaches.
  const std::size_t frames = r.m_UnitSpec.size() + 2;
  for (std::size_t i = 0; i < Features.size(); ++i)
    if (Features[i].Get()) Features[i]->SetActive(i < frames);
}
