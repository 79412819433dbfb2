// The home view: its creation, the tab switch with its animations and page slides, the timers
// of the showcase unit, the friend list and the mail notice, the top bar and the league panel,
// the badges, the start buttons, the touches and the back key.
#include "client/home/HomeView.h"

#include <cmath>
#include <stdexcept>

#include "client/home/GauntletView.h"
#include "client/home/HomePopups.h"
#include "client/home/HomeSettingView.h"
#include "client/home/SocialView.h"
#include "client/effects/QelCamera.h"
#include "client/effects/RenderSetting.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelRequest.h"
#include "client/services/utils/Utils.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/BubbleMenuView.h"
#include "client/ui/screens/NewAndEmailView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/StandInPictures.h"
#include "client/ui/widgets/CardDetailView.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "client/home/CyclopediaView.h"
#include "config/ConfigLibInterface.h"
#include "platform/anim/Animation.h"
#include "platform/app/Device.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "platform/ui/Widgets.h"
#include "scene/audio/AudioManager.h"

namespace {

// The view that Instance() hands out. onAwake fills it just when it is empty and onDestroy clears
// it just when it still names the dying view, so a second view neither takes over the slot nor
// empties it.
plat::Ref<HomeView> s_Home;

// Seconds for a page to slide. The drop of the units page in OnMoveView is followed by waits of
// 0.2 and 0.3 seconds that add up to this value, so a change here has to be matched there.
constexpr float kPageSlide = 0.5f;
constexpr float kHomeFxSeconds = 0.8f;
constexpr float kBarsTween = 0.4f;
// Anchored y of the two bars. Hiding moves the top bar up from 0 to 350 and the bottom bar down
// from 370 to -100.
constexpr float kTopShownY = 0, kTopHiddenY = 350, kBottomShownY = 370, kBottomHiddenY = -100;
// The units page enters from kUnitsPageAbove and leaves towards it. kUnitsPageAway is a parking
// height, used for the battle page while the units tab is open and for the units page in
// SwitchCyclopediaView.
constexpr float kUnitsPageAbove = 2000, kUnitsPageAway = 3000;

// Widgets that are not bound are skipped here and in the Show helpers, so callers need no null
// checks of their own.
void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}

template <class T>
void Show(const plat::Ref<T>& widget, bool shown) {
  if (T* w = widget.Get()) w->GetGameObject().SetActive(shown);
}
void Show(const plat::Ref<plat::GameObject>& object, bool shown) {
  if (plat::GameObject* o = object.Get()) o->SetActive(shown);
}

plat::RectTransform* RectOf(const plat::Ref<plat::GameObject>& object) {
  plat::GameObject* o = object.Get();
  return o ? &plat::RectTransform::Of(*o) : nullptr;
}

// The width of a tab belongs to the parent of its button, and that parent is what OnMoveBtn and
// OnMoveUIByMouseDown resize.
plat::RectTransform* ParentRect(const plat::Button* button) {
  return button ? plat::RectTransform::Get(button->GetTransform().Parent()) : nullptr;
}

// Maps an ease name from HomeBgCurves to its function. At t = 0.5 OutQuad gives 0.75 and OutCubic
// 0.875. An unknown name gives null, and tweenLayer then sets no ease on the tween.
plat::EaseFunction EaseByName(const std::string& name) {
  if (name == "OutQuad") return [](float t) { return 1 - (1 - t) * (1 - t); };
  if (name == "OutCubic") return [](float t) { return 1 - (1 - t) * (1 - t) * (1 - t); };
  if (name == "InOutSine") return [](float t) { return 0.5f - 0.5f * std::cos(t * 3.14159265f); };
  return nullptr;  // linear
}

CyclopediaView* Encyclopaedia() { return CyclopediaView::Instance(); }

CardDetailView* DetailWindow() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<CardDetailView>() : nullptr;
}

// Looks up the unit at level argument 1. Ids of zero or below and lookups that throw both come
// back as null, so callers have one failure case to test.
const TableUnit::TableUnitData* UnitRow(int id) {
  if (id <= 0) return nullptr;
  try {
    return ConfigLibInterface::Instance().GetTableUnit().GetUnitData(id, 1);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// A point that cannot be converted to the rectangle's local space counts as outside.
bool ScreenPointInside(plat::RectTransform& r, plat::Vec2 screen) {
  plat::Vec2 local;
  return plat::ScreenPointToLocal(r, screen, nullptr, local) && r.Rect().Contains(local);
}

// The listener holds a Ref and tests it at the click instead of capturing the raw view pointer, so
// a click that arrives when the Ref no longer resolves does nothing.
template <class F>
void OnClick(const plat::Ref<plat::Button>& button, HomeView* view, F f) {
  const plat::Ref<HomeView> self(view);
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener([self, f] {
      if (self) f(*self.Get());
    });
}

}  // namespace

HomeView* HomeView::Instance() { return s_Home.Get(); }

// Tabs are numbered from 1 to 5, while the page of a tab is ViewRects[tab - 1]. Numbers outside
// the range give null, which the callers test for.
plat::Button* HomeView::TabButton(int tab) const {
  switch (tab) {
    case 1: return BtnShop.Get();
    case 2: return BtnUnits.Get();
    case 3: return BtnBattle.Get();
    case 4: return BtnSocial.Get();
    case 5: return BtnEvents.Get();
    default: return nullptr;
  }
}

// Same numbering as TabButton. The animators are found in onAwake on the parents of the buttons,
// so this gives null before that.
plat::Animator* HomeView::TabAnimator(int tab) const {
  switch (tab) {
    case 1: return AmShop.Get();
    case 2: return AmCard.Get();
    case 3: return AmBattle.Get();
    case 4: return AmSocial.Get();
    case 5: return AmEvent.Get();
    default: return nullptr;
  }
}

// Slot 4 of ImgBg is filled by BuildPages with the page made for the fifth tab. Before that, or
// when the page lacks the component, the result is null.
NewAndEmailView* HomeView::EmailView() const {
  plat::GameObject* page = ImgBg.size() > 4 ? ImgBg[4].Get() : nullptr;
  return page ? page->GetComponent<NewAndEmailView>() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Creation

void HomeView::BuildPages() {
  // Makes one page from each named template inside the matching slot of ViewRects. A slot with an
  // empty name, an unbound rectangle or a template that fails to load is left without a page, and
  // the others are still built.
  plat::Resources& res = GetEngine().Service<plat::Resources>();
  for (std::size_t i = 0; i < PageTemplates.size() && i < ViewRects.size(); ++i) {
    if (PageTemplates[i].empty() || !ViewRects[i]) continue;
    auto tmpl = res.Load<plat::Template>(PageTemplates[i]);
    if (!tmpl) continue;
    // A page's child "Content", when it has one, is where the page goes.
    plat::Transform* content = ViewRects[i]->GetTransform().Find("Content");
    plat::GameObject& page = plat::Instantiate(GetEngine(), *tmpl, content ? content : &ViewRects[i]->GetTransform());
    plat::RectTransform& r = plat::RectTransform::Of(page);
    // Stretches the page over its whole parent: anchors at opposite corners with no extra size and
    // no offset.
    r.SetAnchors({0, 0}, {1, 1});
    r.SetSizeDelta({0, 0});
    r.SetAnchoredPosition({0, 0});
    // A page's own canvas becomes a part of the view's.
    if (plat::Canvas* canvas = page.GetComponent<plat::Canvas>()) canvas->SetOverrideSorting(false);
    // Index 4 is the fifth tab. EmailView reads the page from ImgBg[4], so the list is grown when
    // it is shorter than five entries.
    if (i == 4) {
      if (ImgBg.size() < 5) ImgBg.resize(5);
      ImgBg[4] = &page;
    }
    // The social page is recognised by its component and not by its index. onUpdate and
    // SetSocialHint depend on this reference.
    if (SocialView* social = page.GetComponent<SocialView>()) m_socialView = social;
  }
}

// The order matters: the pages are built first, then the buttons are wired, then the badges and
// tab animators are looked up, because the loop over the tabs below reads the animators through
// TabAnimator.
void HomeView::onAwake() {
  if (!s_Home) s_Home = this;
  UIView::onAwake();
  if (plat::Canvas* canvas = GetGameObject().GetComponent<plat::Canvas>()) canvas->SetPlaneDistance(4);
  GetEngine().Time().SetTimeScale(1);
  RenderSetting::SetOutlineMenu();
  SetText(TxtVersion, kVersionText);
  // Paired with UnRegTouchListener in onDestroy, which keeps the dispatcher from holding a
  // destroyed view.
  if (InputDispatcher* dispatcher = InputDispatcher::CreateInstance()) dispatcher->RegTouchListener(this);

  BuildPages();
  // The view owns this scene object and destroys it in onDestroy.
  m_GachaScene = &GachaFlow::CreateScene(GetEngine()).GetGameObject();
  WireButtons();
  // A tab's badge text sits at "hint/Text" beside the button, below their common parent. A tab
  // without such a child gives null, and SetBadge then ignores it.
  const auto badge = [](plat::Button* b) -> plat::Text* {
    plat::Transform* parent = b ? b->GetTransform().Parent() : nullptr;
    plat::Transform* t = parent ? parent->Find("hint/Text") : nullptr;
    return t ? t->GetGameObject().GetComponent<plat::Text>() : nullptr;
  };
  TxtShopHint = badge(BtnShop.Get());
  TxtCardHint = badge(BtnUnits.Get());
  TxtSocialHint = badge(BtnSocial.Get());
  TxtEventHint = badge(BtnEvents.Get());
  // Hides the "hint" object around each text, so no badge shows until a count arrives through the
  // Set...Hint methods.
  for (const plat::Ref<plat::Text>* hint : {&TxtShopHint, &TxtCardHint, &TxtSocialHint, &TxtEventHint})
    if (plat::Text* t = hint->Get())
      if (plat::Transform* parent = t->GetTransform().Parent()) parent->GetGameObject().SetActive(false);
  const auto parentAnimator = [](plat::Button* b) -> plat::Animator* {
    plat::Transform* parent = b ? b->GetTransform().Parent() : nullptr;
    return parent ? parent->GetGameObject().GetComponent<plat::Animator>() : nullptr;
  };
  AmShop = parentAnimator(BtnShop.Get());
  AmCard = parentAnimator(BtnUnits.Get());
  AmBattle = parentAnimator(BtnBattle.Get());
  AmSocial = parentAnimator(BtnSocial.Get());
  AmEvent = parentAnimator(BtnEvents.Get());
  if (plat::GameObject* top = ImgTop.Get()) AmTapImg = top->GetComponent<plat::Animator>();
  // Tab 3 is the one left running. The other tab animators are frozen at speed 0 and the buttons'
  // own animators are switched off until ResetIsAbs and OnMoveUIByMouseDown set them going.
  for (int tab = 1; tab <= kTabCount; ++tab) {
    if (plat::Animator* a = TabAnimator(tab)) a->SetSpeed(tab == 3 ? 1 : 0);
    if (plat::Button* b = TabButton(tab))
      if (plat::Animator* own = b->GetGameObject().GetComponent<plat::Animator>()) own->SetEnabled(tab == 3);
  }
  // Held still until the first tab switch, when ResetIsAbs picks a clip for it and sets the speed
  // to 1.
  if (plat::Animator* a = AmTapImg.Get()) a->SetSpeed(0);
  if (plat::Animator* own = GetGameObject().GetComponent<plat::Animator>()) own->SetSpeed(0);

  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBgm(kMenuMusic, true);
  CommonManager::Instance().InItAnimition();

  // Stays hidden until FriendOnlineHint receives its first number.
  if (plat::Image* hint = ImgHintBg.Get()) hint->GetGameObject().SetActive(false);
  Show(BtnStartWithFour, false);
  Show(BtnStart, false);
  RefreshExp();
}

// Called once from onAwake. Listeners are added and not replaced, so a second call would make one
// click run its handler twice.
void HomeView::WireButtons() {
  OnClick(BtnStart, this, [](HomeView& v) { v.onClickStart(); });
  OnClick(BtnStartWithFour, this, [](HomeView& v) { v.onClickStartFour(); });
  OnClick(BtnStartWithEight, this, [](HomeView& v) { v.onClickStartEight(); });
  OnClick(BtnOffline, this, [](HomeView& v) { v.onClickOffline(); });
  OnClick(BtnShop, this, [](HomeView& v) { v.SwitchTab(1); });
  OnClick(BtnUnits, this, [](HomeView& v) { v.SwitchTab(2); });
  OnClick(BtnBattle, this, [](HomeView& v) { v.SwitchTab(3); });
  OnClick(BtnSocial, this, [](HomeView& v) { v.SwitchTab(4); });
  OnClick(BtnEvents, this, [](HomeView& v) { v.SwitchTab(5); });
  OnClick(BtnFriends, this, [](HomeView& v) { v.OnClickFriendAttack(); });
  OnClick(BtnPlayerInfo, this, [](HomeView& v) { v.OnClickShowPlayer(); });
  OnClick(BtnShowModelDetail, this, [](HomeView& v) { v.OnClickShowModel(); });
  OnClick(BtnArenaInfo, this, [](HomeView& v) { v.OnClickArenaInfo(); });
  OnClick(BtnSettings, this, [](HomeView& v) { v.OnClickSettings(); });
  OnClick(BtnUnitsBack, this, [](HomeView& v) { v.OnClickBattle(); });
}

// Runs after the pages have been made active at least once, which is why the unneeded ones are
// hidden here and not in BuildPages.
void HomeView::OnStart() {
  // Every page has woken (the gauntlet page registered itself); only the shown one stays active.
  ShowOnlyCurrentPage();
  ShowPlayInfo();
  // The scene camera set up for the home screens. The gauntlet's scene, made with this view, has
  // untagged it already: it stays the camera the home screens are drawn by.
  if (QelCamera* camera = QelCamera::Instance(); camera && (camera->IsMainCam() || GachaFlow::Instance())) camera->HomeViewSetCamera();
  // Comes back in HandleTouch when the first touch ends.
  if (ImgBg.size() > 1) Show(ImgBg[1], false);
  if (CommonManager::Instance().IsShowRateView())
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<GradeScoreView>();
}

// Undoes what onAwake set up outside the view itself: the instance slot, the touch registration
// and the gauntlet scene.
void HomeView::onDestroy() {
  if (s_Home.Get() == this) s_Home.Reset();
  if (InputDispatcher* dispatcher = InputDispatcher::Instance()) dispatcher->UnRegTouchListener(this);
  if (plat::GameObject* gacha = m_GachaScene.Get()) GetEngine().Destroy(gacha);
}

// ---------------------------------------------------------------------------------------------
// Tabs

void HomeView::SwitchTab(int tab) {
  // The entry point for a change of tab. It records the old and the new tab, lets ResetIsAbs start
  // the animations and the two move routines, then sets up the 3D models, the showcase root and
  // the gauntlet for the new tab.
  if (tab < 1 || tab > kTabCount) return;
  const float now = GetEngine().Time().Time();
  // beforePos differs from m_currentView while a switch is running, and OnMoveUIByMouseDown makes
  // them equal at its end. Going from 3 to 5 sets them to 3 and 5, so a tap on 1 is dropped until
  // the move has settled or kSwitchLockSeconds have passed. The time limit keeps an interrupted
  // move from locking the tabs for good.
  if (beforePos != m_currentView && now - lastClickTime < kSwitchLockSeconds) return;
  beforePos = m_currentView;
  if (tab == beforePos) return;
  m_currentView = tab;
  // Has to follow the two assignments above, since the clips, the buttons and the slide are chosen
  // from beforePos and m_currentView.
  ResetIsAbs();
  CyclopediaView* units = Encyclopaedia();
  GauntletView* gauntlet = GauntletView::Instance();
  switch (tab) {
    case 1:
      if (units) units->ShowAll3dModels(false);
      Show(GoRoot, false);
      if (gauntlet) gauntlet->EnterGauntlet();
      break;
    case 2:
      if (units) units->ShowAll3dModels(true);
      Show(GoRoot, false);
      if (gauntlet) gauntlet->LeaveGauntlet();
      // The argument is a height, as in SetShadow, where it is the y of the model.
      RenderSetting::ShowHomeViewShadow(-100);
      // Holds back just the next effect. Whichever of ShowBattlePage or UpdateShowcase comes next
      // skips PlayHomeFx and sets the flag to true again.
      canPlayHomeFx = false;
      break;
    case 3:
      if (units) units->ShowAll3dModels(false);
      if (gauntlet) gauntlet->LeaveGauntlet();
      canPlayHomeFx = true;
      // Points the shadow back at the showcase model, as SetDetailShadow may have aimed it at
      // another one.
      m_ShadowModel = m_3DModel ? &m_3DModel->GetTransform() : nullptr;
      // Stopping first leaves a single run, so quick returns to this tab do not stack up effects.
      StopRoutine("ShowBattlePage");
      StartRoutine("ShowBattlePage", ShowBattlePage());
      break;
    default:
      if (units) units->ShowAll3dModels(false);
      Show(GoRoot, false);
      if (gauntlet) gauntlet->LeaveGauntlet();
      break;
  }
}

// Snaps the bars off the screen, then slides them in after 0.1 seconds. The 0.4 seconds that
// follow equal kBarsTween, so the effect, the model and its shadow appear once the bars have
// arrived, half a second after the start.
plat::Routine HomeView::ShowBattlePage() {
  SwitchHomeView(false, false);
  co_await plat::WaitSeconds(0.1f);
  SwitchHomeView(true, true);
  co_await plat::WaitSeconds(0.4f);
  if (canPlayHomeFx) PlayHomeFx();
  Show(GoRoot, true);
  SetShadow();
  canPlayHomeFx = true;
}

void HomeView::ShowOnlyCurrentPage() {
  for (int i = 0; i < static_cast<int>(ViewRects.size()); ++i)
    if (plat::GameObject* page = ViewRects[static_cast<std::size_t>(i)].Get()) page->SetActive(i == m_currentView - 1);
}

// Starts the visible part of a switch from beforePos to m_currentView. SwitchTab must have set
// both before the call.
void HomeView::ResetIsAbs() {
  // Starts the lock period that SwitchTab measures.
  lastClickTime = GetEngine().Time().Time();
  // The pages are shown while they slide (afterwards the ones off the screen rest hidden).
  for (const auto& page : ViewRects)
    if (plat::GameObject* p = page.Get()) p->SetActive(true);
  // The buttons' own animators rest during the move. OnMoveUIByMouseDown turns on the one of the
  // chosen tab when the move is over.
  for (int tab = 1; tab <= kTabCount; ++tab)
    if (plat::Button* b = TabButton(tab))
      if (plat::Animator* own = b->GetGameObject().GetComponent<plat::Animator>()) own->SetEnabled(false);
  if (beforePos >= 1 && beforePos <= kTabCount) {
    if (plat::Animator* a = TabAnimator(beforePos)) {
      a->Play("homebtn_out", -1, 0);
      a->SetSpeed(1);
    }
    mBtnBefore = TabButton(beforePos);
  }
  if (plat::Animator* top = AmTapImg.Get()) {
    const auto& names = CommonManager::Instance().HomeTopAminition;
    // The clip for the top marker is keyed by both tabs, so a move from 3 to 5 looks up "3_5". A
    // pair that is not in the table starts no new clip.
    const auto it = names.find(std::to_string(beforePos) + "_" + std::to_string(m_currentView));
    if (it != names.end()) top->Play(it->second, -1, 0);
    top->SetSpeed(1);
  }
  if (plat::Animator* a = TabAnimator(m_currentView)) {
    a->Play("homebtn_in", -1, 0);
    a->SetSpeed(1);
  }
  mBtnNow = TabButton(m_currentView);
  // The card detail window belongs to the tab being left, so an open one is closed through its own
  // close handler.
  if (CardDetailView* detail = DetailWindow(); detail && detail->GetGameObject().ActiveInHierarchy()) detail->OnClickBtnClose();
  // Both routines are stopped before a restart, otherwise an older run would go on moving the same
  // pages and buttons towards its own target.
  StopRoutine("OnMoveView");
  StopRoutine("OnMoveBtn");
  StartRoutine("OnMoveView", OnMoveView());
  StartRoutine("OnMoveBtn", OnMoveBtn());
}

// Moves one page sideways and leaves its y alone. A running tween is killed first, as it would
// pull the page back to its old target. A duration of zero or less places the page at once, and an
// index without a page is ignored.
void HomeView::SetPageX(int index, float x, float duration) {
  plat::RectTransform* r = index >= 0 && index < static_cast<int>(ViewRects.size()) ? RectOf(ViewRects[static_cast<std::size_t>(index)]) : nullptr;
  if (!r) return;
  plat::KillTweens(*r);
  if (duration <= 0) r->SetAnchoredPosition({x, r->AnchoredPosition().y});
  else plat::AnchorPosXTo(*r, x, duration);
}

// Moves the pages for one switch. Tabs 1, 3, 4 and 5 lie in a row and slide sideways, while the
// units page of tab 2 drops in from above and leaves upwards. At the end of each path the pages
// off the screen are hidden again.
plat::Routine HomeView::OnMoveView() {
  // Taken once at the start, so this run keeps to one pair of tabs even though beforePos is
  // overwritten when the buttons settle.
  const int target = m_currentView;
  const int from = beforePos;
  // The background layers, each with its own duration and ease.
  const auto layer = [this](int i) { return i < static_cast<int>(HomeBgs.size()) ? RectOf(HomeBgs[static_cast<std::size_t>(i)]) : nullptr; };
  // A layer without a configured time moves in half a second.
  const auto time = [this](int i) { return i < static_cast<int>(HomeBgTimes.size()) ? HomeBgTimes[static_cast<std::size_t>(i)] : 0.5f; };
  const auto tweenLayer = [&](int i, float x, float duration) {
    plat::RectTransform* r = layer(i);
    if (!r) return;
    plat::KillTweens(*r);
    plat::TweenRef t = plat::AnchorPosXTo(*r, x, duration);
    if (i < static_cast<int>(HomeBgCurves.size()))
      if (plat::EaseFunction ease = EaseByName(HomeBgCurves[static_cast<std::size_t>(i)])) t.SetEase(ease);
  };
  // The layers follow the row of pages in steps of 1080: around 0 for tabs 1 and 3, -1080 for tab
  // 4 and about -2160 for tab 5. On tabs 1, 3 and 5 they are set 15 units apart.
  switch (target) {
    case 1:
    case 3:
      tweenLayer(0, 0, time(0));
      tweenLayer(1, 15, time(1));
      tweenLayer(2, 30, time(1));
      break;
    case 2:
      // The units page comes from above, so the layers jump to their resting places without a
      // sideways tween. The third one keeps its y.
      for (int i = 0; i < 3; ++i)
        if (plat::RectTransform* r = layer(i)) {
          plat::KillTweens(*r);
          r->SetAnchoredPosition(i < 2 ? plat::Vec2{i == 0 ? 0.0f : 15.0f, 0} : plat::Vec2{30, r->AnchoredPosition().y});
        }
      break;
    case 4:
      tweenLayer(0, -1080, time(0));
      tweenLayer(1, -1080, time(1));
      tweenLayer(2, -1080, time(2));
      break;
    case 5:
      tweenLayer(0, -2160, time(0));
      tweenLayer(1, -2175, time(1));
      tweenLayer(2, -2190, time(2));
      break;
    default: break;
  }
  plat::RectTransform* units = ViewRects.size() > 1 ? RectOf(ViewRects[1]) : nullptr;
  plat::RectTransform* battle = ViewRects.size() > 2 ? RectOf(ViewRects[2]) : nullptr;
  CyclopediaView* page = Encyclopaedia();
  // The units page climbs away with its items hidden, whichever tab comes next.
  if (from == 2) {
    if (units) {
      plat::KillTweens(*units);
      plat::AnchorPosYTo(*units, kUnitsPageAbove, kPageSlide);
    }
    if (page) page->SetItemsShow(false);
  } else if (target != 2 && battle) {
    // Opening the units tab parks the battle page at kUnitsPageAway, and SetPageX keeps y. Without
    // this reset the page would slide in far above the screen. The way from tab 2 to tab 3 has its
    // own reset below.
    battle->SetAnchoredPosition({battle->AnchoredPosition().x, 0});
  }

  // Rows are target tabs and columns are the x of pages 0, 2, 3 and 4, the units page being left
  // out. For tab 4 the row is -2160, -1080, 0, 1080, which puts page 3 in the centre. Row 2 equals
  // row 3 because the units page covers the battle page's place. Row 0 is padding, as tabs start
  // at 1.
  static constexpr float kRows[6][4] = {
      {0, 0, 0, 0}, {0, 1080, 2160, 3240}, {-1080, 0, 1080, 2160}, {-1080, 0, 1080, 2160}, {-2160, -1080, 0, 1080}, {-3240, -2160, -1080, 0}};
  // Rows 2 and 3 are equal, so nothing slides sideways here: the battle page is put in place and
  // the units page lifts off it. The waits add up to 0.8 seconds, which outlasts the climb of 0.5
  // seconds, so the units page is not hidden halfway.
  if (target == 3 && from == 2) {
    if (battle) {
      plat::KillTweens(*battle);
      battle->SetAnchoredPosition({0, 0});
    }
    SwitchHomeView(false, false);
    co_await plat::WaitSeconds(0.3f);
    SwitchHomeView(true, true);
    co_await plat::WaitSeconds(kPageSlide);
    ShowOnlyCurrentPage();
    co_return;
  }
  // Tab 1 is entered without a slide. The pages jump to their places and the wait below is zero.
  const float duration = target == 1 ? 0 : kPageSlide;
  SetPageX(0, kRows[target][0], duration);
  // For tab 2 the battle page is left where it is as a backdrop, until the arriving units page
  // covers it and it is parked further down.
  if (target != 2) SetPageX(2, kRows[target][1], duration);
  SetPageX(3, kRows[target][2], duration);
  SetPageX(4, kRows[target][3], duration);
  // The pages may be hidden only after the slide, or the one leaving would vanish at once.
  if (target != 2) {
    co_await plat::WaitSeconds(duration);
    ShowOnlyCurrentPage();
    co_return;
  }
  // Starts the page above the screen, one frame before its tween begins.
  if (units) {
    plat::KillTweens(*units);
    units->SetAnchoredPosition({0, kUnitsPageAbove});
  }
  co_await plat::NextFrame();
  // The items stay hidden during the drop and come back when the page has landed.
  if (page) page->SetItemsShow(false);
  SwitchHomeView(false, true);
  if (units) plat::AnchorPosYTo(*units, 0, kPageSlide);
  co_await plat::WaitSeconds(0.2f);
  // The battle page is moved out of the way 0.2 seconds into the drop. Its y stays there until a
  // later switch resets it.
  if (battle) {
    plat::KillTweens(*battle);
    battle->SetAnchoredPosition({0, kUnitsPageAway});
  }
  // Completes the half second of the drop before the items return and the other pages are hidden.
  co_await plat::WaitSeconds(0.3f);
  if (page) page->SetItemsShow(true);
  ShowOnlyCurrentPage();
}

// Widens the new tab and narrows the old one by MoveDis per frame until TapMoveTime has passed.
// The widths reached depend on the number of frames, so OnMoveUIByMouseDown sets the exact ones at
// the end.
plat::Routine HomeView::OnMoveBtn() {
  co_await plat::WaitSeconds(0.01f);
  if (m_currentView == 2)
    if (CyclopediaView* page = Encyclopaedia()) page->OnPageDisplay();
  m_BtnElapsed = 0;
  while (true) {
    m_BtnElapsed += GetEngine().Time().DeltaTime();
    if (plat::RectTransform* now = ParentRect(mBtnNow.Get()))
      now->SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Horizontal, now->Size().x + MoveDis);
    if (plat::RectTransform* before = ParentRect(mBtnBefore.Get()))
      before->SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Horizontal, before->Size().x - MoveDis);
    if (m_BtnElapsed >= TapMoveTime) break;
    co_await plat::NextFrame();
  }
  OnMoveUIByMouseDown();
}

// Brings the tab bar to its resting state after a move: widths, marker position, badges and
// animators. It needs m_currentView between 1 and 5, which SwitchTab guarantees, because kTopX is
// indexed with it.
void HomeView::OnMoveUIByMouseDown() {
  static constexpr float kTopX[] = {ShopPointX, UnitPointX, BattlePointX, SocialPointX, EventPointX};
  for (int tab = 1; tab <= kTabCount; ++tab) {
    plat::RectTransform* parent = ParentRect(TabButton(tab));
    if (!parent) continue;
    // All tabs get the default width first, and the current one is widened after the loop, so the
    // result does not depend on where the move stopped.
    parent->SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Horizontal, m_btnDefaultWidth);
    for (const char* child : {"Image", "Image1"})
      if (plat::Transform* t = parent->Find(child))
        if (plat::Image* image = t->GetGameObject().GetComponent<plat::Image>()) image->SetEnabled(false);
  }
  if (plat::RectTransform* current = ParentRect(TabButton(m_currentView)))
    current->SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Horizontal, m_btnSelectWidth);
  if (plat::GameObject* top = ImgTop.Get()) {
    plat::Transform& t = top->GetTransform();
    const plat::Vec3 p = t.LocalPosition();
    t.SetLocalPosition({kTopX[m_currentView - 1], p.y, p.z});
  }
  // Opening a tab clears its badge. Shop and units pass 0, which also hides the badge. Social and
  // events pass -1, which hides the badge on the tab but leaves the counts inside their pages
  // untouched.
  switch (m_currentView) {
    case 1: SetShopHint(0); break;
    case 2: SetUnitHint(0); break;
    case 4: SetSocialHint(-1); break;
    case 5: SetEventHint(-1); break;
    default: break;
  }
  for (int tab = 1; tab <= kTabCount; ++tab) {
    plat::Animator* a = TabAnimator(tab);
    if (tab == m_currentView) {
      if (a) a->SetSpeed(1);
      if (plat::Button* b = TabButton(tab))
        if (plat::Animator* own = b->GetGameObject().GetComponent<plat::Animator>()) own->SetEnabled(true);
    } else if (a) {
      // Playing the clip from time 0 at speed 0 holds the tab on the clip's first frame, which
      // serves as the pose of an unselected tab.
      a->Play("homebtn_in", -1, 0);
      a->SetSpeed(0);
    }
  }
  // Marks the switch as finished, which lifts the lock in SwitchTab.
  beforePos = m_currentView;
}

// ---------------------------------------------------------------------------------------------
// Per frame

void HomeView::onUpdate() {
  const float now = static_cast<float>(NetworkEngine::Clock());
  UpdateShowcase(now);
  CommonManager& common = CommonManager::Instance();
  FriendManager& friends = FriendManager::Instance();
  // The friend list is asked for again only while it can be seen: social tab open, list active,
  // user signed in, and neither the matchmaking nor the room screen open.
  if (now - friends.FriendRefreshTime > kFriendRefreshSeconds && common.Uid() > 0 &&
      !ClientScreens::Query(ClientScreens::IsMatchMakingOpen) && !ClientScreens::Query(ClientScreens::IsCreateRoomOpen) &&
      m_currentView == 4) {
    SocialView* social = m_socialView.Get();
    if (social && social->GOListView && social->GOListView->ActiveInHierarchy()) NetworkRequests::RequestGetFriendList();
  }
  if (now - mFreshMailNoticeTime > kMailNoticeSeconds && common.Uid() > 0) {
    // Stamped before the request goes out, so the next one waits the full interval whatever
    // becomes of this one.
    mFreshMailNoticeTime = now;
    NetworkRequests::GetMailNotice();
  }
}

// Replaces the model on the home screen when its time is up: takes down the old one, moves the
// index on, builds the next one and renews effect and shadow. Nothing happens without a signed-in
// user or with fewer than kShowcaseMinUnits units in the list.
void HomeView::UpdateShowcase(float now) {
  CommonManager& common = CommonManager::Instance();
  // A change time of 0 means that no unit has been shown yet, so the first one is due at once.
  const bool due = common.ModleChangeTime == 0 || now - common.ModleChangeTime > mModleChangeTime;
  const std::vector<std::int32_t>& list = common.mRandomCardList;
  if (!due || list.size() < static_cast<std::size_t>(kShowcaseMinUnits) || common.Uid() <= 0) return;
  common.ModleChangeTime = now;
  mModleChangeTime = static_cast<float>(CommonManager::DataSecondNowToOneHour());
  const int count = static_cast<int>(list.size());
  const int current = common.CurrentUintId;
  const int leaving = current > 0 && current < count - 1 ? list[static_cast<std::size_t>(current)] : list[0];
  CardDetailView* detail = DetailWindow();
  // False while the card detail window is open on the home model. OnClickShowModel has taken that
  // model down, so none is built behind the window, though the index still moves on.
  const bool free = !detail || !detail->GetGameObject().ActiveInHierarchy() || !CardDetailView::IsHomeViewShow;
  if (free)
    if (const TableUnit::TableUnitData* row = UnitRow(leaving)) UIModelUtility::Destruct3DModel(*row, m_3DModel, m_3DModelParticles, -1);
  common.CurrentUintId += 1;
  // The index runs from 0 to kShowcaseMinUnits - 1 and starts over, so a longer list shows just
  // its first entries.
  if (common.CurrentUintId > kShowcaseMinUnits - 1) common.CurrentUintId = 0;
  if (!free) return;
  const int id = list[static_cast<std::size_t>(std::min(common.CurrentUintId, count - 1))];
  const TableUnit::TableUnitData* row = UnitRow(id);
  plat::GameObject* root = GoRoot.Get();
  if (!row || !root) return;
  UIModelUtility::Construct3DModel(*row, root->GetTransform(), m_3DModel, m_3DModelParticles, -1);
  // OnClickShowModel opens the details of this unit, so it is set only after a model has been
  // built.
  curUnitId = id;
  if (canPlayHomeFx) PlayHomeFx();
  canPlayHomeFx = true;
  m_ShadowModel = m_3DModel ? &m_3DModel->GetTransform() : nullptr;
  // -1000 stands for a height not measured yet, and makes SetShadow read it from the new model.
  m_ShadowHeight = -1000;
  // On other tabs the shadow is left alone. ShowBattlePage sets it when tab 3 is opened again.
  if (m_currentView == 3) {
    StopRoutine("DelayedShadow");
    StartRoutine("DelayedShadow", DelayedShadow(0.1f));
  }
}

plat::Routine HomeView::DelayedShadow(float seconds) {
  co_await plat::WaitSeconds(seconds);
  SetShadow();
}

// Restarts the effect from its beginning: all particle systems and the first state of the
// animator, when it has one.
void HomeView::PlayHomeFx() {
  plat::GameObject* fx = HomePageFx.Get();
  if (!fx) return;
  fx->SetActive(true);
  for (plat::ParticleSystem* p : fx->GetComponentsInChildren<plat::ParticleSystem>()) p->Play();
  if (plat::Animator* a = fx->GetComponent<plat::Animator>(); a && a->Controller() && !a->Controller()->States().empty())
    a->Play(a->Controller()->States().front().m_Name, -1, 0);
  const plat::Ref<plat::GameObject> shown(fx);
  // Drops the hide still pending from an earlier play, which would otherwise cut the new one
  // short.
  CancelInvoke("HideHomeFx");
  Invoke("HideHomeFx", kHomeFxSeconds, [shown] {
    if (plat::GameObject* o = shown.Get()) o->SetActive(false);
  });
}

// Measures the model's height once and uses that value afterwards, so a model that moves up and
// down does not drag the shadow along. Setting m_ShadowHeight to -1000 forces a new measurement.
void HomeView::SetShadow() {
  plat::Transform* model = m_ShadowModel.Get();
  if (!model) return;
  if (m_ShadowHeight != -1000) {
    RenderSetting::ShowHomeViewShadow(m_ShadowHeight);
    return;
  }
  m_ShadowHeight = model->Position().y;
  RenderSetting::ShowHomeViewShadow(m_ShadowHeight);
}

// Hands the shadow to another model. The height is forgotten and measured again 0.1 seconds later,
// and an earlier pending measurement is dropped.
void HomeView::SetDetailShadow(plat::Transform* model) {
  m_ShadowModel = model;
  m_ShadowHeight = -1000;
  StopRoutine("DelayedShadow");
  StartRoutine("DelayedShadow", DelayedShadow(0.1f));
}

// Moves both bars in or out, with a tween of kBarsTween seconds or at once. Killing the running
// tweens lets the latest call win, which matters on the way from tab 2 to tab 3, where
// ShowBattlePage and OnMoveView both drive the bars.
void HomeView::SwitchHomeView(bool show, bool showAnim) {
  const auto move = [showAnim](plat::RectTransform* r, float y) {
    if (!r) return;
    plat::KillTweens(*r);
    if (showAnim) plat::AnchorPosYTo(*r, y, kBarsTween);
    else r->SetAnchoredPosition({r->AnchoredPosition().x, y});
  };
  move(RectOf(HomePageTop), show ? kTopShownY : kTopHiddenY);
  move(RectOf(HomePageBottom), show ? kBottomShownY : kBottomHiddenY);
}

// Hides the units page by moving it away while it stays active. It is brought back only when tab 2
// is current, since it would cover another tab's page otherwise.
void HomeView::SwitchCyclopediaView(bool show) {
  plat::RectTransform* units = ViewRects.size() > 1 ? RectOf(ViewRects[1]) : nullptr;
  if (!units) return;
  if (!show) {
    units->SetAnchoredPosition({units->AnchoredPosition().x, kUnitsPageAway});
    return;
  }
  if (m_currentView != 2) return;
  units->SetAnchoredPosition({units->AnchoredPosition().x, 0});
  if (CyclopediaView* page = Encyclopaedia()) page->SetSpawnFx();
}

// ---------------------------------------------------------------------------------------------
// The top bar

HomeView::LeagueBar HomeView::LeagueProgress(int score) {
  // Progress within the current league, counted from its first score. With a league from 400 to
  // 600, a score of 450 gives the text "50/200" and a value of 0.25. A score without a league row
  // counts from 0.
  LeagueBar bar;
  const LeagueManager& leagues = LeagueManager::Instance();
  const auto* row = leagues.GetleagueDataByScore(score);
  const int next = leagues.LeagueNextLeagueScore(score);
  bar.m_Next = next;
  const int start = row ? row->Ref().m_LeagueScore : 0;
  // The top league has no next league: its bar is full.
  if (next <= start) {
    bar.m_Value = 1;
    bar.m_Text = std::to_string(score) + "/" + std::to_string(score);
    return bar;
  }
  bar.m_Value = static_cast<float>(score - start) / static_cast<float>(next - start);
  bar.m_Text = std::to_string(score - start) + "/" + std::to_string(next - start);
  return bar;
}

// Leagues of level 5 and up have a weekly candy limit, the lower ones a daily limit. The count is
// green while below the limit and grey once it is reached. The colour is markup, so the label has
// to keep rich text on.
std::string HomeView::CandyLine(int score) {
  const LeagueManager& leagues = LeagueManager::Instance();
  const CommonManager& common = CommonManager::Instance();
  const int max = leagues.LeagueMaxSweets(score);
  const auto* row = leagues.GetleagueDataByScore(score);
  const bool weekly = row && row->Ref().m_Level >= 5;
  const int count = weekly ? common.CandyWeekly() : common.CandyToday();
  const std::string colour = count < max ? "<color=#4CE64C>" : "<color=#999980>";
  return UIUtils::GetText(weekly ? TextIdx::WeeklyMaxEarn : TextIdx::DailyMaxEarn, colour + std::to_string(count) + "</color>", max);
}

void HomeView::ShowPlayInfo() {
  const CommonManager& common = CommonManager::Instance();
  plat::Resources& res = GetEngine().Service<plat::Resources>();
  if (plat::Text* t = TxtNickName.Get()) t->m_RichText = false;  // the player's own words, never markup
  // With no name known yet the label keeps its present text.
  if (!common.NickName.empty()) SetText(TxtNickName, common.NickName);
  const std::string candy = Utils::GetFormatStringFromInt(common.Candy());
  SetText(TxtCandy, candy);
  SetText(TxtGem, candy);
  SetText(TxtTrophy, std::to_string(common.Trophy()));
  // The avatar is stored as text. Anything that does not parse as a number falls back to avatar 0.
  const int avatar = AnswerField::ParseDecimal(common.Avatar, INT32_MIN, INT32_MAX).value_or(0);
  if (plat::RawImage* face = RwAvatar.Get()) {
    face->SetTexture(StandInTexture(res, "Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(static_cast<std::int32_t>(avatar))));
    if (plat::Transform* frame = face->GetTransform().Find("Image"))
      if (plat::RawImage* img = frame->GetGameObject().GetComponent<plat::RawImage>())
        img->SetTexture(LeagueManager::Instance().LeagueTextureFrame(res, common.Trophy()));
  }
  // The trophy count is the score by which the league, its icon, its name and the progress bar are
  // chosen.
  const int score = common.Trophy();
  const LeagueManager& leagues = LeagueManager::Instance();
  if (plat::RawImage* icon = RWLeagueIcon.Get()) icon->SetTexture(leagues.LeagueIcon(res, score));
  SetText(TxtLeague, UIUtils::GetText(leagues.LeagueName(score)));
  const LeagueBar bar = LeagueProgress(score);
  // Sets the slider without raising its change event, as the value does not come from the user.
  if (plat::Slider* s = SdLeagueExp.Get()) s->SetValueWithoutNotify(bar.m_Value);
  SetText(TxtLeagueExp, bar.m_Text);
  SetText(TxtLeagueCon, std::to_string(bar.m_Next));
  if (TxtCandyLeft) SetText(TxtCandyLeft, CandyLine(score));
}

// Level and progress for an amount of experience. If a level starts at 100 and the next at 200,
// then 130 gives "30/100" and 0.3. When the lookup fails, the maximum level is reached or a row is
// absent, the remaining fields keep their defaults.
HomeView::ExpBar HomeView::AccountExpBar(int exp) {
  ExpBar bar;
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  try {
    bar.m_Level = config.GetAccountLvByExp(exp);
  } catch (const std::exception&) {
    return bar;
  }
  if (bar.m_Level >= config.GetAccountMaxLv()) return bar;
  const auto* here = config.GetAccountLvData(bar.m_Level);
  const auto* next = config.GetAccountLvData(bar.m_Level + 1);
  if (!here || !next) return bar;
  const int into = exp - here->Ref().m_Exp, span = next->Ref().m_Exp - here->Ref().m_Exp;
  // Two levels with the same threshold would divide by zero, so the bar is shown full.
  bar.m_Value = span > 0 ? static_cast<float>(into) / static_cast<float>(span) : 1;
  bar.m_Text = std::to_string(into) + "/" + std::to_string(span);
  return bar;
}

// Refreshes the account level and the badge beside it, and also sets the size of the pages, with
// the height derived from kPageWidth.
void HomeView::RefreshExp() {
  const CommonManager& common = CommonManager::Instance();
  const ExpBar bar = AccountExpBar(common.AccountExp());
  SetText(TxtPlayerLv, std::to_string(bar.m_Level));
  if (plat::Slider* s = SldPlayerExp.Get()) s->SetValueWithoutNotify(bar.m_Value);
  SetText(TxtPlayerExp, bar.m_Text);
  for (const auto& page : ViewRects)
    if (plat::RectTransform* r = RectOf(page)) r->SetSizeDelta({kPageWidth, kPageHeightRatio * kPageWidth});
  // State 1 means there is something new to see. OnClickShowPlayer turns it into 2, so the dot
  // stays away on later refreshes.
  Show(ScrapeRedDot, common.ScrapeNotiState == 1 && !common.IsAvatarFull());
  SetText(ScrapeTimes, std::to_string(std::max(0, common.ScrapeTimes())));
}

void HomeView::SetNickName(const std::string& name) {
  // Set before the text, so tags typed into a name appear as plain characters.
  if (plat::Text* t = TxtNickName.Get()) t->m_RichText = false;
  SetText(TxtNickName, name);
}

// ---------------------------------------------------------------------------------------------
// Badges

void HomeView::SetBadge(const plat::Ref<plat::Text>& text, int num, bool visible) {
  // Writes the number even when the badge is to stay hidden. Visibility is applied to the parent,
  // which also holds the badge's background.
  plat::Text* t = text.Get();
  if (!t) return;
  t->SetText(std::to_string(num));
  if (plat::Transform* parent = t->GetTransform().Parent()) parent->GetGameObject().SetActive(visible);
}

void HomeView::SetSocialHint(int num) {
  // -1 is a command and not a count: it hides the tab's badge and leaves the request badge inside
  // the page as it is.
  if (num == -1) {
    if (plat::Text* t = TxtSocialHint.Get())
      if (plat::Transform* parent = t->GetTransform().Parent()) parent->GetGameObject().SetActive(false);
    return;
  }
  // The tab's own badge is suppressed while its page is open, but the badge inside the page
  // follows the count on any tab.
  SetBadge(TxtSocialHint, num, num > 0 && m_currentView != 4);
  if (SocialView* social = m_socialView.Get()) SetBadge(social->TxtRequestHint, num, num > 0);
}

// Works like SetSocialHint, and passes the count on to the third tab button of the events page as
// well.
void HomeView::SetEventHint(int num) {
  if (num == -1) {
    if (plat::Text* t = TxtEventHint.Get())
      if (plat::Transform* parent = t->GetTransform().Parent()) parent->GetGameObject().SetActive(false);
    return;
  }
  SetBadge(TxtEventHint, num, num > 0 && m_currentView != 5);
  NewAndEmailView* page = EmailView();
  plat::Button* mailTab = page && page->TabBtnList.size() > 2 ? page->TabBtnList[2].Get() : nullptr;
  if (!mailTab) return;
  // This badge is emptied by disabling its image and clearing its text. Its object stays active.
  if (plat::Transform* hint = mailTab->GetTransform().Find("hint"))
    if (plat::Image* image = hint->GetGameObject().GetComponent<plat::Image>()) image->SetEnabled(num > 0);
  if (plat::Transform* text = mailTab->GetTransform().Find("hint/Text"))
    if (plat::Text* t = text->GetGameObject().GetComponent<plat::Text>()) t->SetText(num > 0 ? std::to_string(num) : "");
}

void HomeView::SetShopHint(int num) { SetBadge(TxtShopHint, num, num > 0 && m_currentView != 1); }
void HomeView::SetUnitHint(int num) { SetBadge(TxtCardHint, num, num > 0 && m_currentView != 2); }

// Unlike the tab badges this one is shown for zero too, with the first sprite for nobody and the
// second for any other number.
void HomeView::FriendOnlineHint(int num) {
  plat::Image* badge = ImgHintBg.Get();
  if (!badge) return;
  if (plat::Transform* t = badge->GetTransform().Find("Text"))
    if (plat::Text* text = t->GetGameObject().GetComponent<plat::Text>()) text->SetText(std::to_string(num));
  badge->GetGameObject().SetActive(true);
  const std::size_t sprite = num != 0 ? 1 : 0;
  if (sprite < SpHintRedOrGreed.size())
    badge->SetSprite(StandInSprite(GetEngine().Service<plat::Resources>(), SpHintRedOrGreed[sprite]));
}

// ---------------------------------------------------------------------------------------------
// Starting a match

void HomeView::onClickStart() {
  // A start button does nothing until the tutorial check for its mode passes. The number checked
  // is also the mode given to StartMode.
  if (CommonManager::Instance().IsTutorialFinish(1)) StartMode(1);
}
void HomeView::onClickStartFour() {
  if (CommonManager::Instance().IsTutorialFinish(2)) StartMode(2);
}
void HomeView::onClickStartEight() {
  if (CommonManager::Instance().IsTutorialFinish(3)) StartMode(3);
}
void HomeView::onClickOffline() {
  if (CommonManager::Instance().IsTutorialFinish(4)) StartMode(4);
}

// Modes 1 to 3 join a random room and mode 4 starts an offline match. Other values are not checked
// and must not be passed, since the mode indexes kPlayers.
void HomeView::StartMode(int mode) {
  UIMgr* mgr = UIMgr::Instance();
  if (mode == 4) {
    // Blocks further presses while the offline match is being set up.
    for (const plat::Ref<plat::Button>* b : {&BtnStart, &BtnOffline, &BtnStartWithEight})
      if (plat::Button* button = b->Get()) button->SetInteractable(false);
    if (s_Rooms.m_JoinOffline) s_Rooms.m_JoinOffline(4);
    if (mgr)
      if (BattleloadingView* loading = mgr->CreateUIViewInstance<BattleloadingView>()) loading->SetBg(false);
    return;
  }
  // Players by mode: mode 1 asks for 2, mode 2 for 4 and mode 3 for 8. Entry 0 only fills the
  // place before mode 1.
  static constexpr int kPlayers[] = {0, 2, 4, 8};
  if (s_Rooms.m_JoinRandom) s_Rooms.m_JoinRandom(kPlayers[mode]);
  if (mgr) mgr->CreateUIViewInstance<BattleloadingView>();
}

void HomeView::OnClickFriendAttack() { NetworkRequests::RequestFriendAttackGetInvitationList(); }

void HomeView::OnClickShowPlayer() {
  CommonManager& common = CommonManager::Instance();
  NetworkRequests::GetUserRecord(common.Uid());
  // Opening the profile counts as having seen the notice, so the dot goes out now and RefreshExp
  // will not light it again for this state.
  if (common.ScrapeNotiState == 1) common.ScrapeNotiState = 2;
  Show(ScrapeRedDot, false);
  ClientScreens::Call(s_OpenOwnProfile);
}

// Opens the details of the unit on show. Before the first showcase unit is built curUnitId has no
// row and the click is ignored.
void HomeView::OnClickShowModel() {
  if (CommonManager::Instance().Uid() == 0) return;
  const TableUnit::TableUnitData* row = UnitRow(curUnitId);
  if (!row) return;
  // The home model is taken down before the window opens, and UpdateShowcase builds no new one
  // while IsHomeViewShow is set and the window is active.
  UIModelUtility::Destruct3DModel(*row, m_3DModel, m_3DModelParticles, -1);
  CardDetailView::IsHomeViewShow = true;
  UIMgr* mgr = UIMgr::Instance();
  CardDetailView* detail = mgr ? mgr->CreateUIViewInstance<CardDetailView>() : nullptr;
  if (detail) {
    detail->GetGameObject().SetActive(true);
    detail->SetUnitData(*row, nullptr);
  }
  if (plat::GameObject* model = m_3DModel.Get()) model->SetActive(false);
  if (plat::Button* b = BtnShowModelDetail.Get()) b->SetEnabled(false);
  SwitchHomeView(false, true);
}

void HomeView::OnClickArenaInfo() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<ArenaInfoView>();
}

void HomeView::OnClickSettings() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<HomeSettingView>();
}

void HomeView::ShowSignView() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<SigninView>();
}

// ---------------------------------------------------------------------------------------------
// Touches and the back key

void HomeView::HandleTouch(QelTouch& touch) {
  const plat::TouchPhase phase = touch.CurPhase();
  // The end of a touch closes the bubble menu when the finger lifts outside it. A menu without a
  // background rectangle has no inside, so it closes on any lift.
  if (phase == plat::TouchPhase::Ended || phase == plat::TouchPhase::Canceled) {
    if (ImgBg.size() > 1)
      if (plat::GameObject* bg = ImgBg[1].Get(); bg && !bg->ActiveSelf()) bg->SetActive(true);
    UIMgr* mgr = UIMgr::Instance();
    BubbleMenuView* menu = mgr ? mgr->GetUIViewInstance<BubbleMenuView>() : nullptr;
    if (menu && BubbleMenuView::IsShow)
      if (plat::GameObject* bg = menu->BgRect.Get(); !bg || !ScreenPointInside(plat::RectTransform::Of(*bg), touch.v2Position())) {
        menu->SetIsShow();
        mgr->CloseUIViewInstance(menu);
      }
  } else if (phase == plat::TouchPhase::Began) {
    // The info window of the units page closes already when a touch begins outside it, so the
    // touch need not end first.
    if (CyclopediaView* page = Encyclopaedia())
      if (plat::GameObject* window = page->ObjInfoWindow.Get(); window && window->ActiveInHierarchy())
        if (!ScreenPointInside(plat::RectTransform::Of(*window), touch.v2Position())) window->SetActive(false);
  }
}

// Reports the key as handled in all cases. From another tab it leads back to the battle tab, and
// from there to the quit question.
bool HomeView::HandleEscape() {
  // With the shop button locked the user cannot leave by a tab switch, so the quit question is
  // asked right here.
  if (m_currentView == 1 && BtnShop && !BtnShop->Interactable()) {
    OpenQuitBox();
    return true;
  }
  if (m_currentView != 3) {
    OnClickBattle();
    return true;
  }
  OpenQuitBox();
  return true;
}

void HomeView::OpenQuitBox() {
  // The answer comes later, so the callback captures the engine and not the view, and does not
  // depend on the view still existing.
  plat::Engine* engine = &GetEngine();
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::YesOrNo, UIUtils::GetText("Base_quit_title"),
                                UIUtils::GetText("Base_quitthegame"), [engine] { engine->Service<plat::Device>().Quit(); });
}
