// The gauntlet page: entering and leaving it, the season's countdown, the champions' states and
// mastery, the entry and fix-fight boxes, and its rules pop-up.
#include "client/home/GauntletView.h"

#include <algorithm>

#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/GameTime.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/StandInPictures.h"
#include "platform/anim/Animation.h"
#include "platform/assets/Resources.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "platform/ui/Widgets.h"

namespace {

// The text shown in the not-enough-candy box.
constexpr int kNotEnoughCandyText = TextIdx::Gauntlet_Nomoney_Desc;

// Shows or hides the object that carries the widget. An empty reference is skipped, so callers
// pass optional scene fields without checking them first.
template <class T>
void Show(const plat::Ref<T>& widget, bool shown) {
  if (T* w = widget.Get()) w->GetGameObject().SetActive(shown);
}
void Show(const plat::Ref<plat::GameObject>& object, bool shown) {
  if (plat::GameObject* o = object.Get()) o->SetActive(shown);
}
void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}

// The listener keeps a Ref to the page and tests it at each click, so the raw `self` pointer is
// never used after this call returns.
template <class F>
void OnClick(const plat::Ref<plat::Button>& button, GauntletView* self, F f) {
  const plat::Ref<GauntletView> ref(self);
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener([ref, f] {
      if (ref) f(*ref.Get());
    });
}

// A champion's index in this list is also its slot index in m_ChampionInfo and its card index in
// the displayer's row, so the three have to stay in step.
const std::vector<std::int32_t>& Champions() { return CommonManager::Instance().m_GachaSeasonUnitId; }

std::string UnitName(std::int32_t id) { return UIUtils::GetText("Unit_Name_" + std::to_string(id)); }

bool Hardcore() { return GachaFlow::GetBattleMode() == GachaFlow::eBattleMode::Hardcore; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life of the page

void GauntletView::onAwake() {
  // The first page to wake keeps s_Instance, while the flow's page pointer is taken over by
  // whichever page woke last.
  if (!s_Instance) s_Instance = this;
  GachaFlow::s_Page = this;
  OnClick(m_BtnEnterGauntlet, this, [](GauntletView& v) { v.OnClick_BtnEnterGauntlet(); });
  OnClick(m_BtnFixFight, this, [](GauntletView& v) { v.OnClick_BtnFixFight(); });
  OnClick(m_BtnQuestionMark, this, [](GauntletView& v) { v.OnClick_BtnQuestionMark(); });
  OnClick(m_BtnTimeSpeed, this, [](GauntletView& v) { v.OnClick_BtnTimeSpeed(); });
  for (int i = 0; i < kSlots; ++i)
    OnClick(m_ChampionInfo[static_cast<std::size_t>(i)].m_Button, this, [i](GauntletView& v) { v.OnClick_ChampionButton(i); });
  // From zero, the first RefreshLv sees every champion with any mastery as risen. ShowLvUp is what
  // keeps that from playing effects.
  championLevels.fill(0);
  // The bottom panel's designed place, before anything moves it.
  if (plat::GameObject* panel = m_BottomUI.Get()) m_OriginalAnchoredPosY = plat::RectTransform::Of(*panel).AnchoredPosition().y;
}

void GauntletView::OnStart() {
  // (the page may first run while the gauntlet is entered already: the panel is placed then)
  if (plat::GameObject* panel = m_BottomUI.Get(); panel && !m_Entered) {
    // The panel waits kPanelDrop below its designed place, so that EnterGauntlet can slide it up.
    plat::RectTransform& r = plat::RectTransform::Of(*panel);
    r.SetAnchoredPosition({r.AnchoredPosition().x, m_OriginalAnchoredPosY - kPanelDrop});
  }
}

void GauntletView::onDestroy() {
  // Cleared only if it still points here, so a page that has since taken over stays registered.
  if (GachaFlow::s_Page == this) GachaFlow::s_Page = nullptr;
  s_Instance.Reset();
  // The ground hangs under the flow and not under this page, so it would not go away with the page
  // by itself.
  if (plat::GameObject* ground = m_Ground.Get()) GetEngine().Destroy(ground);
}

void GauntletView::onUpdate() { UpdateTime(); }

// Null while there is no flow or the flow has no row, so each caller tests the result.
GachaHomeDisplayer* GauntletView::Displayer() const {
  GachaFlow* flow = GachaFlow::Instance();
  return flow ? flow->m_HomeDisplayer.Get() : nullptr;
}

void GauntletView::SetHomeTabsInteractable(bool interactable) {
  HomeView* home = HomeView::Instance();
  if (!home) return;
  for (int tab = 1; tab <= 4; ++tab)
    if (plat::Button* b = home->TabButton(tab)) b->SetInteractable(interactable);
}

void GauntletView::ShowHomeBackgrounds(bool shown) {
  if (HomeView* home = HomeView::Instance())
    for (const auto& layer : home->HomeBgs)
      if (plat::GameObject* o = layer.Get()) o->SetActive(shown);
}

void GauntletView::EnterGauntlet() {
  m_Entered = true;
  Show(StarLvUp, false);
  // The ground is created on the first entry only. Leaving just hides it, and later entries show
  // the same object again.
  if (!m_Ground) {
    if (auto tmpl = GetEngine().Service<plat::Resources>().Load<plat::Template>(kGroundTemplate)) {
      GachaFlow* flow = GachaFlow::Instance();
      m_Ground = &plat::Instantiate(GetEngine(), *tmpl, flow ? &flow->GetTransform() : nullptr);
      m_Ground->GetTransform().SetLocalPosition({});
    }
  }
  Show(m_Ground, true);
  ShowHomeBackgrounds(false);
  ShowCandy(CommonManager::Instance().Candy());
  // An interval of 0 switches off the frame test in UpdateTime, so the call below writes the
  // countdown at once instead of waiting for a matching frame.
  m_UpdateTimeInterval = 0;
  Show(m_BtnTimeSpeed, false);
  UpdateTime();
  if (GachaFlow* flow = GachaFlow::Instance()) {
    flow->Refresh();
    // The champion camera draws over the views: only this page shows it.
    if (plat::Camera* champion = flow->m_ChampionCamera.Get()) champion->SetEnabled(true);
  }
  if (plat::GameObject* panel = m_BottomUI.Get()) {
    plat::RectTransform& r = plat::RectTransform::Of(*panel);
    // The panel is put at its lowered place first, so the rise covers the full kPanelDrop wherever
    // the panel was left.
    r.SetAnchoredPosition({r.AnchoredPosition().x, m_OriginalAnchoredPosY - kPanelDrop});
    plat::AnchorPosYTo(r, m_OriginalAnchoredPosY, kPanelRise);
  }
}

void GauntletView::LeaveGauntlet() {
  m_Entered = false;
  Show(m_Ground, false);
  ShowHomeBackgrounds(true);
  // Must come before the rules view is closed. That view's OnDisable reads this value as the sign
  // that the page has been left; with another value it would show the page and switch the champion
  // camera on again.
  m_UpdateTimeInterval = kIdleInterval;
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<GauntletInfoView>();
  ShowLvUp = false;
  if (GachaHomeDisplayer* row = Displayer()) row->RemoveLvUpFx();
  if (GachaFlow* flow = GachaFlow::Instance())
    if (plat::Camera* champion = flow->m_ChampionCamera.Get()) champion->SetEnabled(false);
  // Undoes the double speed set by OnClick_BtnTimeSpeed, which would otherwise carry on outside
  // the gauntlet.
  GetEngine().Time().SetTimeScale(1);
  if (plat::GameObject* panel = m_BottomUI.Get()) {
    plat::RectTransform& r = plat::RectTransform::Of(*panel);
    // A rise that is still running would go on moving the panel after it has been lowered below.
    plat::KillTweens(r);
    r.SetAnchoredPosition({r.AnchoredPosition().x, m_OriginalAnchoredPosY - kPanelDrop});
  }
}

// ---------------------------------------------------------------------------------------------
// The season's countdown

std::string GauntletView::TimeLeftText(std::int64_t secs) {
  // The remainder of the day is split first, then whole days are added only if there are any.
  // 93784 seconds give 1 day, 2 hours and 3 minutes, with the last 4 seconds dropped; 3725 seconds
  // give 1, 2 and 5 as hours, minutes and seconds.
  const std::int64_t r = secs % 86400, h = r / 3600, m = (r % 3600) / 60, s = r % 60;
  if (secs >= 86400) return UIUtils::GetText(TextIdx::Gaunlet_CD, secs / 86400, h, m);
  return UIUtils::GetText(TextIdx::Gauntlet_cd_2, h, m, s);
}

void GauntletView::UpdateTime() {
  // Runs on frames divisible by the interval, so the refresh rate follows the frame rate and not
  // the clock.
  if (m_UpdateTimeInterval > 0 && GetEngine().Time().FrameCount() % m_UpdateTimeInterval != 0) return;
  CommonManager& common = CommonManager::Instance();
  // Zero or less means there is no end time to count towards, and the text is left as it is.
  if (common.m_GachaChampionTime <= 0) return;
  const std::int64_t secs = common.m_GachaChampionTime - GameTime::GetSecTime();
  if (secs <= 0) {
    // Cleared before the request goes out, so the following frames stop at the check above instead
    // of sending it again while the answer is on its way.
    common.m_GachaChampionTime = 0;
    NetworkRequests::GetMasteryInfo();
    return;
  }
  // In the last day the text shows seconds, so it is rewritten every 10 frames; before that
  // minutes are the smallest unit and 60 frames are enough.
  m_UpdateTimeInterval = secs < 86400 ? 10 : 60;
  SetText(m_TimeLeft, TimeLeftText(secs));
}

// ---------------------------------------------------------------------------------------------
// Champions and buttons

int GauntletView::Mastery(int idx) const {
  const auto& champions = Champions();
  // An index without a champion counts as mastery 0, so RefreshButtons can ask about empty slots
  // and finds them not resting.
  if (idx < 0 || idx >= static_cast<int>(champions.size())) return 0;
  return CommonManager::Instance().GetChampionMasteryLevel(champions[static_cast<std::size_t>(idx)]);
}

// A champion qualifies if its own mastery is at most 9 and at least three others are at 4 to 8 or
// above 9; others at exactly 3 or 9 do not count. With masteries 5, 10, 4 and 2 the last one
// qualifies (5, 10 and 4 count), but the first does not, as only 10 and 4 count for it.
bool GauntletView::FixFightAllowed(const std::vector<int>& mastery, int idx) {
  if (idx < 0 || idx >= static_cast<int>(mastery.size()) || mastery[static_cast<std::size_t>(idx)] > 9) return false;
  int count = 0;
  for (int i = 0; i < static_cast<int>(mastery.size()); ++i) {
    if (i == idx) continue;
    const int m = mastery[static_cast<std::size_t>(i)];
    if (m > 9 || (m >= 4 && m <= 8)) ++count;
  }
  return count > 2;
}

// The rule compares a champion with all the others, so the whole season's masteries are gathered
// for each question.
bool GauntletView::ShouldDisplayFixFight(int idx) const {
  std::vector<int> mastery;
  for (int i = 0; i < static_cast<int>(Champions().size()); ++i) mastery.push_back(Mastery(i));
  return FixFightAllowed(mastery, idx);
}

bool GauntletView::ShouldDisplayFixFight() const {
  for (int i = 0; i < static_cast<int>(Champions().size()); ++i)
    if (ShouldDisplayFixFight(i)) return true;
  return false;
}

// A champion rests from mastery 3 in the normal mode, but only from 10 in hardcore.
bool GauntletView::ShouldDisplayResting(int idx) const { return Mastery(idx) >= (Hardcore() ? 10 : 3); }

bool GauntletView::AllMaxMasteryLevel() const {
  // Without this an empty season would pass the loop and be shown as completed.
  if (Champions().empty()) return false;
  for (int i = 0; i < static_cast<int>(Champions().size()); ++i)
    if (Mastery(i) < 10) return false;
  return true;
}

// The cases are tested in order of priority: everything mastered, then choosing a champion for the
// fix fight, then the ordinary buttons. The first two return early with both buttons hidden, so
// there `interactable` affects only the home tabs.
void GauntletView::RefreshButtons(bool interactable) {
  SetHomeTabsInteractable(interactable);
  plat::Button* enter = m_BtnEnterGauntlet.Get();
  plat::Button* fix = m_BtnFixFight.Get();
  // Recorded once, before the code below can move the button to the centre; a zero vector stands
  // for not yet recorded. Reading it again later could take the centred place for the designed
  // one.
  if (enter && m_BtnEnterGauntletPos == plat::Vec3{}) m_BtnEnterGauntletPos = enter->GetTransform().LocalPosition();
  GachaHomeDisplayer* row = Displayer();
  const int count = static_cast<int>(Champions().size());
  for (int i = 0; i < kSlots; ++i) {
    ChampionInfo& slot = m_ChampionInfo[static_cast<std::size_t>(i)];
    // A season of fewer champions leaves its last slots empty.
    Show(slot.m_Button, i < count);
    Show(slot.m_Choosen, false);
    const bool resting = ShouldDisplayResting(i);
    if (row) row->HighlightCard(i, !resting);
    Show(slot.m_ZZZ, resting);
  }
  const auto hint = [this](int textId) {
    Show(m_Hint, true);
    SetText(m_Hint, UIUtils::GetText(textId));
  };
  if (AllMaxMasteryLevel()) {
    hint(TextIdx::Gauntlet_Maxlevel);
    Show(m_BtnEnterGauntlet, false);
    Show(m_BtnFixFight, false);
    return;
  }
  if (m_State == eState::FixFightPickup) {
    hint(TextIdx::Gauntlet_fix_choice);
    Show(m_BtnEnterGauntlet, false);
    Show(m_BtnFixFight, false);
    return;
  }
  Show(m_Hint, false);
  // A pending or running fight shows neither button.
  Show(m_BtnEnterGauntlet, interactable);
  if (!interactable) {
    Show(m_BtnFixFight, false);
    return;
  }
  const plat::Vec3 p = m_BtnEnterGauntletPos;
  // With both buttons shown they mirror each other about the centre: if the entry button was
  // designed at x = -150, the fix-fight button goes to 150. Alone, the entry button moves to x =
  // 0.
  if (ShouldDisplayFixFight()) {
    Show(m_BtnFixFight, true);
    if (enter) enter->GetTransform().SetLocalPosition(p);
    if (fix) fix->GetTransform().SetLocalPosition({-p.x, p.y, p.z});
  } else {
    Show(m_BtnFixFight, false);
    if (enter) enter->GetTransform().SetLocalPosition({0, p.y, p.z});
  }
}

// Turns a mastery level into the slot's progress line. Level 2 reads "2/3" with the bar at two
// thirds, level 5 reads "2/6" at one third, and level 9 reads "6/7" with a full bar. Level 3 is
// the boundary: "3/3" and full in the normal mode, "0/6" and empty in hardcore. The leading number
// picks the level-up effect, and only levels 3 and 9 give the 2 or 3 that ShowStarLvUp answers
// with a banner.
GauntletView::MasteryRow GauntletView::MasteryLine(int n, bool hardcore) {
  MasteryRow row;
  if (n <= 2) {
    row = {1, std::to_string(n) + "/3", static_cast<float>(n) / 3.0f, true, false};
  } else if (n == 3) {
    row = hardcore ? MasteryRow{2, "0/6", 0, true, true} : MasteryRow{2, "3/3", 1, true, false};
  } else if (n <= 8) {
    row = {1, std::to_string(n - 3) + "/6", static_cast<float>(n - 3) / 6.0f, true, true};
  } else if (n == 9) {
    row = {3, "6/7", 1, false, false};
  } else {
    row = {1, std::to_string(n - 3) + "/7", 1, false, false};
  }
  return row;
}

void GauntletView::RefreshLv() {
  CommonManager& common = CommonManager::Instance();
  plat::Resources& res = GetEngine().Service<plat::Resources>();
  const bool hardcore = Hardcore();
  const auto& champions = Champions();
  for (int index = 0; index < static_cast<int>(champions.size()) && index < kSlots; ++index) {
    std::int32_t star = 1;
    const int n = common.GetChampionMasteryLevel(champions[static_cast<std::size_t>(index)], star);
    // Compared before the stored level is overwritten on the next line, so a rise is reported by
    // one refresh only.
    const bool rose = championLevels[static_cast<std::size_t>(index)] < n;
    championLevels[static_cast<std::size_t>(index)] = n;
    const MasteryRow line = MasteryLine(n, hardcore);
    ChampionInfo& slot = m_ChampionInfo[static_cast<std::size_t>(index)];
    if (ShowLvUp && rose) ShowStarLvUp(index, line.m_EffectLv);
    SetText(slot.m_Num, line.m_Num);
    // Set without notifying, so the bar's change listeners are not run by a mere refresh.
    if (plat::Slider* bar = slot.m_Slider.Get()) bar->SetValueWithoutNotify(line.m_Value);
    Show(slot.m_BarStar, line.m_BarStarShown);
    if (plat::Image* barStar = slot.m_BarStar.Get())
      barStar->SetSprite(StandInSprite(res, line.m_ThreeStarSprite ? m_ThreeStar : m_TwoStar));
    // The star count decides both how many stars show and which picture they share: with star = 2
    // the first two are shown, both with SpStar[1].
    for (int k = 1; k <= 3; ++k) {
      plat::Image* image = slot.m_Star[static_cast<std::size_t>(k - 1)].Get();
      if (!image) continue;
      image->GetGameObject().SetActive(star >= k);
      if (star - 1 >= 0 && star - 1 < static_cast<int>(SpStar.size()))
        image->SetSprite(StandInSprite(res, SpStar[static_cast<std::size_t>(star - 1)]));
    }
    Show(slot.m_Choosen, false);
    Show(slot.m_Lock, false);
  }
  SetText(m_TxtEnterGauntletPrice, std::to_string(common.GachaCost()));
}

// The card's own effect plays for every level passed in, the banner only for 2 and 3.
void GauntletView::ShowStarLvUp(int i, int lv) {
  if (lv == 2 || lv == 3) {
    if (plat::Animator* banner = StarLvUp.Get()) {
      banner->GetGameObject().SetActive(true);
      banner->Play(kLvUpState, 0, 0);
      // A hide still pending from an earlier rise would cut the restarted banner short.
      CancelInvoke("StopLevelUpFx");
      Invoke("StopLevelUpFx", kLvUpBannerSeconds, [this] { StopLevelUpFx(); });
    }
  }
  if (GachaHomeDisplayer* row = Displayer()) row->ShowCardLvUp(i, lv, TextStarLvUp.Get());
}

void GauntletView::StopLevelUpFx() { Show(StarLvUp, false); }

void GauntletView::DisplayNotEnoughMoney() {
  const plat::Ref<GauntletView> self(this);
  // Either answer gives the buttons back: the entry that led here had taken them.
  const auto giveBack = [self] {
    if (self) self->RefreshButtons(true);
  };
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::YesOrNo, UIUtils::GetText(TextIdx::Gauntlet_Nomoney),
                                UIUtils::GetText(kNotEnoughCandyText), giveBack, giveBack);
}

void GauntletView::ShowCandy(int candy) { SetText(m_Candy, std::to_string(candy)); }

// A winner has its mark removed; any other champion gets the m_NotChoosen picture. Both lose the
// lock.
void GauntletView::MarkChampion(int index, bool winner) {
  if (index < 0 || index >= kSlots) return;
  ChampionInfo& slot = m_ChampionInfo[static_cast<std::size_t>(index)];
  Show(slot.m_Lock, false);
  if (winner) {
    Show(slot.m_Choosen, false);
    return;
  }
  Show(slot.m_Choosen, true);
  if (plat::Image* mark = slot.m_Choosen.Get()) mark->SetSprite(StandInSprite(GetEngine().Service<plat::Resources>(), m_NotChoosen));
}

void GauntletView::ShowTimeSpeedButton(bool shown) { Show(m_BtnTimeSpeed, shown); }

void GauntletView::StartCountDown() {
  if (plat::Animator* countDown = AnimCountDown.Get()) {
    countDown->GetGameObject().SetActive(true);
    countDown->Play(GachaFlow::kCountDownState, 0, 0);
  }
}

void GauntletView::HideCountDown() { Show(AnimCountDown, false); }

// ---------------------------------------------------------------------------------------------
// Buttons

void GauntletView::OnClick_BtnEnterGauntlet() {
  if (Champions().empty()) return;
  const CommonManager& common = CommonManager::Instance();
  if (common.Candy() < common.GachaCost()) {
    DisplayNotEnoughMoney();
    return;
  }
  // The buttons are taken away before the box opens. Refusing gives them back; agreeing only sends
  // the request and leaves them off.
  RefreshButtons(false);
  const plat::Ref<GauntletView> self(this);
  MsgBox::Instance().OpenMsgBox(
      MessageBoxViewType::YesOrNo, UIUtils::GetText(TextIdx::Base_quit_title),
      UIUtils::GetText(TextIdx::Gauntlet_Confirmation_money, common.GachaCost()), [] { NetworkRequests::EnterGauntlet(); },
      [self] {
        if (self) self->RefreshButtons(true);
      });
}

void GauntletView::OnClick_BtnFixFight() {
  if (Champions().empty()) return;
  // Set before the refresh, which reads the state to show the choice hint in place of the buttons.
  m_State = eState::FixFightPickup;
  RefreshButtons(true);
  GachaHomeDisplayer* row = Displayer();
  for (int i = 0; i < static_cast<int>(Champions().size()) && i < kSlots; ++i) {
    const bool eligible = ShouldDisplayFixFight(i);
    Show(m_ChampionInfo[static_cast<std::size_t>(i)].m_Lock, !eligible);
    // Has to follow RefreshButtons, which lights the cards by who is resting; here they are lit by
    // who may be chosen.
    if (row) row->HighlightCard(i, eligible);
  }
}

void GauntletView::OnClick_ChampionButton(int idx) {
  // The eligibility test also rejects an index outside the season's list, which the lookup below
  // relies on.
  if (m_State != eState::FixFightPickup || !ShouldDisplayFixFight(idx)) return;
  // The id is copied now, so the answer concerns the unit named in the box even if the season's
  // list changes meanwhile.
  const std::int32_t unit = Champions()[static_cast<std::size_t>(idx)];
  const plat::Ref<GauntletView> self(this);
  MsgBox::Instance().OpenMsgBox(
      MessageBoxViewType::YesOrNo, UIUtils::GetText(TextIdx::Base_quit_title),
      UIUtils::GetText(TextIdx::Gauntlet_Confirmation_upgrade, UnitName(unit)),
      [self, unit] {
        // The fight is pending: the page leaves the choice and the tabs wait for it.
        if (self) {
          // The state changes before the refresh, which would otherwise take the choosing branch
          // and keep its hint up.
          self->m_State = eState::Normal;
          self->RefreshButtons(false);
        }
        // Outside the test on purpose of order: the request needs only the id, so it is sent
        // whether or not the page still exists.
        NetworkRequests::FixFight(unit);
      },
      [self] {
        if (!self) return;
        self->m_State = eState::Normal;
        self->RefreshButtons(true);
      });
}

void GauntletView::OnClick_BtnQuestionMark() {
  if (GachaFlow* flow = GachaFlow::Instance(); flow && flow->FightRunning()) return;
  UIMgr* mgr = UIMgr::Instance();
  GauntletInfoView* info = mgr ? mgr->CreateUIViewInstance<GauntletInfoView>() : nullptr;
  if (!info) return;
  info->GetGameObject().SetActive(true);
  // The page hides itself only once the rules view exists; GauntletInfoView::OnDisable brings it
  // and the camera back.
  GetGameObject().SetActive(false);
  if (GachaFlow* flow = GachaFlow::Instance())
    if (plat::Camera* champion = flow->m_ChampionCamera.Get()) champion->SetEnabled(false);
}

void GauntletView::OnClick_BtnTimeSpeed() {
  // The speed holds until LeaveGauntlet resets it, and the button hides because a second press
  // would change nothing.
  GetEngine().Time().SetTimeScale(2);
  Show(m_BtnTimeSpeed, false);
}

// ---------------------------------------------------------------------------------------------
// The rules pop-up

void GauntletInfoView::onAwake() {
  UIView::onAwake();
  const plat::Ref<GauntletInfoView> self(this);
  if (plat::Button* b = m_BtnClose.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->GetGameObject().SetActive(false);
    });
}

// Closing only deactivates the view, so the return to the page happens here, however the view came
// to be disabled.
void GauntletInfoView::OnDisable() {
  GauntletView* page = GauntletView::Instance();
  // (left with the page, the view goes and the camera stays off)
  if (!page || page->m_UpdateTimeInterval == GauntletView::kIdleInterval) return;
  page->GetGameObject().SetActive(true);
  if (GachaFlow* flow = GachaFlow::Instance())
    if (plat::Camera* champion = flow->m_ChampionCamera.Get()) champion->SetEnabled(true);
}
