// The battle view: waking, the shop strip, the sell overlay, names, the ranking switch, the back
// key, and the slots the battle widgets reach it through.
#include "client/battle_screens/BattleView.h"

#include "client/battle_screens/BattlePanelUtils.h"
#include "client/battle_screens/BattleSettingView.h"
#include "client/battle_screens/BattleTransLoading.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewPopupInfo.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/battle_screens/BattleViewDpsRank.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/CardHandler.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "client/ui/widgets/EnemySynergyView.h"
#include "platform/render/Camera.h"
#include "platform/anim/Animation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

// Runs the battle screen. Waking wires the buttons, builds the shop strip by copying one template
// card, and fills BattleViewSlots with the callbacks through which other widgets reach the open
// view. SetCards and UpdateCards then drive the strip by slot index, the sell overlay takes the
// place of the cards while it is up, and the top buttons trade the ranking for the DpsRank panel.
// Template references may be unbound, so they are tested before use. Destroying the view undoes
// the touch registration and, if it is still the current instance, the callbacks.
void Show(plat::GameObject* o, bool show) {
  if (o) o->SetActive(show);
}
template <class T>
void Show(const plat::Ref<T>& c, bool show) {
  if (T* t = c.Get()) t->GetGameObject().SetActive(show);
}
template <class T>
bool Active(const plat::Ref<T>& c) {
  // Reads the object's own flag, so a button that is on under a hidden parent still counts as
  // active.
  T* t = c.Get();
  return t && t->GetGameObject().ActiveSelf();
}

void SetChildText(const plat::Component* c, const std::string& text) {
  if (!c) return;
  if (auto* t = UIUtils::GetComponentInChildren<plat::Text>(&c->GetGameObject(), "Text")) t->SetText(text);
}

void OnClick(const plat::Ref<plat::Button>& button, std::function<void()> call) {
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener(std::move(call));
}

}  // namespace

// ---- Waking and going ----

void BattleView::onAwake() {
  s_Instance = this;
  UIView::onAwake();
  // A list with a single colour is replaced as a whole, not topped up.
  if (CoinColors.size() < 2) CoinColors = DefaultCoinColors();
  if (InputDispatcher* dispatcher = InputDispatcher::CreateInstance()) dispatcher->RegTouchListener(this);
  // The panels below wake after the view: their template fields are bound now, for the calls
  // below.
  if (DetailInfo.Get()) DetailInfo->ResolveTemplateFields();
  if (PopupInfo.Get()) PopupInfo->ResolveTemplateFields();
  if (PlayerRank.Get()) PlayerRank->ResolveTemplateFields();
  if (RecordView.Get()) RecordView->ResolveTemplateFields();

  Show(BtnReturn, false);
  Show(ImgSellArea, false);
  Show(WatchingBg.Get(), false);
  Show(BtnBackToSelf, false);
  Show(AniWin.Get(), false);
  Show(AniLose.Get(), false);
  Show(AnimWinStreak, false);

  OnClick(BtnReturn, [this] { OnClickReturn(); });
  OnClick(BtnTopLeft, [this] { ClickTopSwitch1(); });
  OnClick(BtnExit, [this] { OnClickExit(); });
  if (UIMgr* mgr = UIMgr::Instance())
    if (BattleTransLoading* wipe = mgr->CreateUIViewInstance<BattleTransLoading>()) {
      // The wipe is created once, here, and hidden at once, so it does not cover the screen when
      // the battle opens.
      TransLoading = wipe;
      wipe->Init();
    }
  OnClick(BtnTopRight, [this] { ClickTopSwitch2(); });
  OnClick(BtnBackToSelf, [this] { ClickBackToSelf(); });
  OnClick(BtnItem, [this] { OnClickItem(); });

  if (DetailInfo.Get()) DetailInfo->OnGameStart();
  InitCards();
  if (PopupInfo.Get()) PopupInfo->OnClickClose();
  InitItemInventory();

  // The same button state as after ClickTopSwitch2, so the first press goes to ClickTopSwitch1.
  Show(BtnTopLeft, true);
  Show(BtnTopRight, false);
  SetChildText(BtnTopLeft.Get(), "");
  SetChildText(BtnTopRight.Get(), UIUtils::GetText(TextIdx::Battle_TopBar_HP));
  // Hides the number's parent object, and the number with it.
  if (ItemNumText.Get())
    if (plat::Transform* badge = ItemNumText->GetTransform().Parent()) badge->GetGameObject().SetActive(false);

  // What the battle widgets below ask of the open battle view.
  plat::Ref<BattleView> self(this);
  // The callbacks that capture the view test the reference at each call, so a widget that calls
  // after the view is gone gets null, the default colour or no action.
  BattleViewSlots::ViewObject = [self] { return self ? &self->GetGameObject() : nullptr; };
  BattleViewSlots::SynergyShowHighlights = [self](const TableUnit::TableUnitData& unit) {
    if (self && self->SynergyView.Get()) self->SynergyView->ShowHighlights(unit);
  };
  BattleViewSlots::SynergyCloseHighlights = [self] {
    if (self && self->SynergyView.Get()) self->SynergyView->CloseHighlights();
  };
  BattleViewSlots::PlayerName = &BattleView::GetPlayerName;
  BattleViewSlots::ColorByQuality = [self](int quality) { return self ? self->GetColorByQuality(quality) : kNoQualityColor; };
  BattleViewSlots::ShowChooseItemView = [self](std::vector<std::int16_t> ids, std::int16_t killed, std::int16_t total) {
    if (self) self->ShowChooseItemView(std::move(ids), killed, total);
  };
  BattleViewSlots::ShowFloatChooseItem = [self](const ChooseItemHandler& offer) {
    if (self) self->ShowFloatChooseItem(offer);
  };
  BattleViewSlots::AddSynergyCell = [self](plat::Transform& parent, eUnitSpec spec, int count, int tier, std::int64_t enemyId) {
    BattleViewSynergy* panel = self ? self->SynergyView.Get() : nullptr;
    return panel ? panel->AddEnemyCell(parent, spec, count, tier, enemyId) : nullptr;
  };
  BattleViewSlots::ClickSynergyCell = [](plat::GameObject& cell) {
    BattleViewSynergySlot* slot = cell.GetComponent<BattleViewSynergySlot>();
    if (slot) slot->OnClick();
    // Tells the caller whether the cell had a slot to click.
    return slot != nullptr;
  };
  BattleViewSlots::ShowPrepareAnimation = [self](const QelBrainData_Player* player, int round, bool preparing) {
    if (self) self->ShowPrepareAnimation(player, round, preparing);
  };
}

void BattleView::OnClickExit() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<BattleSettingView>();
}

void BattleView::onDestroy() {
  DestroyUnit();
  if (InputDispatcher* dispatcher = InputDispatcher::Instance()) dispatcher->UnRegTouchListener(this);
  // A newer view may have woken before this one goes. Its instance and its callbacks must then
  // stay, as clearing them would cut the widgets off from the open view.
  if (s_Instance.Get() == this) {
    s_Instance = nullptr;
    BattleViewSlots::Clear();
  }
}

void BattleView::onUpdate() {
  CheckClickWait();
  // The item number is refreshed on every tenth frame only, so it can trail a change by a few
  // frames.
  if (GetEngine().Time().FrameCount() % 10 == 0) UpdateItemNum();
}

// ---- The shop strip ----

void BattleView::InitCards() {
  mCards.clear();
  CardHandler* first = CandidateCard.Get() ? CandidateCard->GetGameObject().GetComponent<CardHandler>() : nullptr;
  // Without a template card the strip stays empty, and the loops over mCards do nothing.
  if (!first) return;
  first->ResolveTemplateFields();
  first->SaveInitPos();
  mCards.emplace_back(first);
  for (auto& c : CardCosts) Show(c, false);
  for (auto& s : CardSynergies) Show(s, false);
  plat::RectTransform& candidate = *CandidateCard;
  const float w = candidate.Rect().width;
  // Without a bound card parent the copies become siblings of the template.
  plat::Transform* parent = CardParent.Get() ? static_cast<plat::Transform*>(CardParent.Get()) : candidate.Parent();
  for (int i = 2; i <= 5; ++i) {
    plat::GameObject& copy = GetEngine().Copy(candidate.GetGameObject(), parent);
    copy.SetName("Card" + std::to_string(i));
    plat::RectTransform& r = plat::RectTransform::Of(copy);
    // Each copy sits one card width plus a gap of 6 further right: with a width of 100, Card2 is
    // 106 from the template and Card5 is 424.
    r.SetAnchoredPosition(candidate.AnchoredPosition() + plat::Vec2{(w + 6) * static_cast<float>(i - 1), 0});
    CardHandler* handler = copy.GetComponent<CardHandler>();
    if (!handler) continue;
    // Must follow the placing above, as the position to save is the copy's own and not the
    // template's.
    handler->SaveInitPos();
    mCards.emplace_back(handler);
  }
}

// Showing a slot leaves its cost and synergy labels alone, while hiding it hides them too.
// SetCards hands the labels to the slot, and UpdateCards shows them itself. An index past the end
// of a list is ignored.
void BattleView::ShowSlot(std::size_t i, bool active) {
  if (i < mCards.size()) Show(mCards[i], active);
  if (!active) {
    if (i < CardCosts.size()) Show(CardCosts[i], false);
    if (i < CardSynergies.size()) Show(CardSynergies[i], false);
  }
}

void BattleView::HideLabelsWhileBagOpen() {
  // While the item bag is open the strip's labels stay hidden.
  const bool bagOpen = ItemTopParent.Get() && ItemTopParent->ActiveSelf();
  if (!bagOpen) return;
  for (auto& c : CardCosts) Show(c, false);
  for (auto& s : CardSynergies) Show(s, false);
}

// Sets each slot anew from its card. The loop ends at the shorter of the two lists: three cards on
// five slots leave the last two as they were.
void BattleView::SetCards(const std::vector<CardInfo>& cards, const QelBrainData_Player* player, bool playFx, bool FreshByGold) {
  SetDragStateToIdle(true);
  if (player && playFx)
    if (AudioManager* audio = AudioManager::Instance())
      audio->PlaySfx(eQelSfxType::UI, FreshByGold ? "shop refresh" : "automatic_shop_refresh", 1, 1);
  for (std::size_t i = 0; i < cards.size() && i < mCards.size(); ++i) {
    const CardInfo card = cards[i];
    // An id of 0 or less marks an empty slot, which is hidden but still has its position reset
    // below.
    ShowSlot(i, card.m_Id > 0);
    CardHandler* slot = mCards[i].Get();
    if (card.m_Id > 0 && slot) {
      // The label and background lists may be shorter than the strip, and a missing entry is
      // passed as null.
      slot->SetCard(static_cast<int>(i), card, i < CardCosts.size() ? CardCosts[i].Get() : nullptr,
                    i < CardSynergies.size() ? CardSynergies[i].Get() : nullptr,
                    i < CardBaseBgs.size() ? CardBaseBgs[i].Get() : nullptr, playFx, player);
    }
    if (slot) slot->ResetPos();
  }
  HideLabelsWhileBagOpen();
}

// The lighter counterpart of SetCards: it shows or hides slots and labels and renews the effects,
// but does not call SetCard and plays no refresh sound.
void BattleView::UpdateCards(const std::vector<CardInfo>& cards, const QelBrainData_Player* player, bool playFx) {
  SetDragStateToIdle(true);
  for (std::size_t i = 0; i < cards.size() && i < mCards.size(); ++i) {
    const CardInfo card = cards[i];
    ShowSlot(i, card.m_Id > 0);
    CardHandler* slot = mCards[i].Get();
    if (!slot) continue;
    if (card.m_Id > 0) {
      if (i < CardCosts.size()) Show(CardCosts[i], true);
      if (i < CardSynergies.size()) Show(CardSynergies[i], true);
      slot->SetFx(card, player, playFx);
    }
    slot->ResetPos();
  }
  // Has to come after the loop, which has just turned on the labels of the filled slots.
  HideLabelsWhileBagOpen();
}

void BattleView::UpdateCoinColor(int haveGold) {
  for (auto& card : mCards)
    if (CardHandler* c = card.Get()) c->UpdateCoinColor(haveGold);
  if (DetailInfo.Get()) DetailInfo->UpdateCoinColor(haveGold);
}

// ---- The sell overlay ----

void BattleView::ShowSellArea(bool show, int soldPrice, int id) {
  plat::Image* area = ImgSellArea.Get();
  // A call that would not change the state ends here, so a new price or unit passed while the
  // overlay is already up is not shown until it has been closed and opened again.
  if (!area || area->GetGameObject().ActiveSelf() == show) return;
  if (show && TextSellPrice.Get()) TextSellPrice->SetText(std::to_string(soldPrice));
  area->GetGameObject().SetActive(show);
  if (CardParent.Get()) CardParent->GetGameObject().SetActive(!show);
  Show(CardCostParent.Get(), !show);
  Show(BtnItem, !show);
  if (DetailInfo.Get()) DetailInfo->SwitchInfoUI(!show);
  // The unit's name is looked up by a key built from its id, so 2001 gives "Unit_Name_2001".
  SetChildText(area, UIUtils::GetText(TextIdx::Sell, UIUtils::GetText("Unit_Name_" + std::to_string(id))));
  // Runs on opening and on closing alike, so the item bag is shut after either.
  Show(ItemTopParent.Get(), false);
  Show(BtnItemIcon1, false);
  Show(BtnItemIcon2, true);
}

// Besides answering, this tints the area, so calling it during a drag also gives the player the
// feedback.
bool BattleView::IsInsideSellArea(plat::Vec2 screenPoint) {
  plat::Image* area = ImgSellArea.Get();
  if (!area || !area->GetGameObject().ActiveInHierarchy()) return false;
  plat::RectTransform& rect = area->Rect();
  plat::Vec2 local;
  plat::Camera* cam = plat::Camera::Main(GetEngine());
  if (!plat::ScreenPointToLocal(rect, screenPoint, cam, local)) return false;
  // Only the upper edge counts: in an area 200 high a local y of 150 is inside and 250 is not,
  // whatever the x.
  const bool inside = local.y <= rect.Rect().height;
  // Colour 0 is for outside and colour 1 for inside; with fewer than two the area keeps its
  // colour.
  if (SellAreaColors.size() >= 2) area->SetColor(SellAreaColors[inside ? 1 : 0]);
  return inside;
}

void BattleView::BattleStart() { ShowSellArea(false, 0, 2001); }

// ---- Names, the ranking switch, the back key ----

std::string BattleView::GetPlayerName(const QelBrainData_Player* player) {
  if (!player || !player->m_ConstData) return "";
  const std::string& spawnName = player->m_ConstData->m_SpawnStruct.m_Name;
  const NetworkRPC* rpc = NetworkRPC::Instance();
  // Without the network object there are no nicknames to ask for, so the spawn name itself is
  // shown.
  if (!rpc) return spawnName;
  const std::string nick = rpc->GetLinkorPlayerInfo(spawnName).nickName;
  // A player without a nickname is named by id, for example "Player7" for id 7.
  return nick.empty() ? "Player" + std::to_string(player->BrainId()) : nick;
}

void BattleView::ClickTopSwitch1() {
  if (PlayerRank.Get()) PlayerRank->SwitchShow(false);
  // GODps is turned on before DpsRank switches in. ClickTopSwitch2 mirrors this and turns it off
  // after DpsRank has switched out.
  Show(GODps.Get(), true);
  if (DpsRank.Get()) DpsRank->SwitchShow(true);
  Show(BtnTopLeft, false);
  Show(BtnTopRight, true);
}

void BattleView::ClickTopSwitch2() {
  if (PlayerRank.Get()) PlayerRank->SwitchShow(true);
  if (DpsRank.Get()) DpsRank->SwitchShow(false);
  Show(GODps.Get(), false);
  Show(BtnTopLeft, true);
  Show(BtnTopRight, false);
}

void BattleView::ClickTopSwitch() {
  // The opposite of what is showing now. With no ranking panel bound this is true, so the DpsRank
  // side is switched off.
  const bool rankingShown = !(PlayerRank.Get() && PlayerRank->Showing);
  if (PlayerRank.Get()) PlayerRank->SwitchShow(rankingShown);
  if (DpsRank.Get()) DpsRank->SwitchShow(!rankingShown);
  Show(GODps.Get(), !rankingShown);
  Show(BtnTopLeft, true);
  Show(BtnTopRight, false);
}

// One press undoes one step: first watching another board, then the open item bag. With both
// active it takes two presses, and false means the key was not used here.
bool BattleView::HandleEscape() {
  if (Active(BtnBackToSelf)) {
    ClickBackToSelf();
    return true;
  }
  if (IsItemInventoryOpen()) {
    CloseItemInventory();
    return true;
  }
  return false;
}

std::int64_t BattleView::WatchingPlayerId() const { return PlayerRank.Get() ? PlayerRank->WatchingPlayerId : 0; }

bool BattleView::IsWatchingOtherPlayer() const {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  const std::int64_t watched = WatchingPlayerId();
  // An id of 0 stands for nobody watched, and without an own agent to compare with the answer is
  // false.
  return watched > 0 && me && watched != me->BrainId();
}

// ---- The item choice ----

void BattleView::ShowChooseItemView(std::vector<std::int16_t> ids, std::int16_t killed, std::int16_t total) {
  // The action runs after this call has returned, so it keeps its own copies of the values, and it
  // looks up the view manager only then.
  Invoke("ShowChooseItemView", 2, [ids, killed, total] {
    UIMgr* mgr = UIMgr::Instance();
    if (ChooseItemView* view = mgr ? mgr->CreateUIViewInstance<ChooseItemView>() : nullptr) view->SetInfo(ids, killed, total);
  });
}

