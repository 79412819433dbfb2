// The rating prompt, the reward pop-up and the two league ladders.
#include "client/home/HomePopups.h"

#include <algorithm>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/StandInPictures.h"
#include "client/ui/screens/ViewFields.h"
#include "config/ConfigLibInterface.h"
#include "platform/app/Device.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {

// Fills small views and wires their buttons. Click listeners hold a Ref to their view and test it
// before acting, and closing goes through UIMgr, which may be absent. A missing widget is skipped
// and does not stop the view: this helper accepts null, and Below yields null for a path it cannot
// follow. Both ladders take their rows from LeaguesHighestFirst; one fills slots that already
// exist, the other copies a template row per league.
void SetText(plat::Text* text, const std::string& value) {
  if (text) text->SetText(value);
}

template <class T>
T* Below(plat::GameObject& root, const char* path) {
  plat::Transform* t = root.GetTransform().Find(path);
  return t ? t->GetGameObject().GetComponent<T>() : nullptr;
}

// The listener runs after this function has returned, so it captures its own Ref by value and
// looks up the manager at click time.
void CloseOnClick(const plat::Ref<plat::Button>& button, UIView* view) {
  const plat::Ref<UIView> self(view);
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener([self] {
      if (UIMgr* mgr = UIMgr::Instance(); mgr && self) mgr->CloseUIViewInstance(self.Get());
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rating

void GradeScoreView::OnStart() {
  const plat::Ref<GradeScoreView> self(this);
  if (plat::Button* b = Btn_Yes.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickOk();
    });
  if (plat::Button* b = Btn_NO.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnCloseUI();
    });
}

// Without a stored address only the page is skipped; the server call, the close and the analytics
// event follow either way.
void GradeScoreView::OnClickOk() {
  const std::string url = PlayerPrefsManager::Instance().GetString(kStoreUrlKey);
  if (url.empty()) plat::Log::Warning(std::string("No store page is set (") + kStoreUrlKey + ")");
  else GetEngine().Service<plat::Device>().OpenUrl(url);
  NetworkRequests::SetMarkScore();
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
  // Touches no member of this view, which matters because the view has just been handed to the
  // manager for closing.
  AnalyticsManager::instance().RateInStore();
}

void GradeScoreView::OnCloseUI() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}

void GradeScoreView::OnClickCancel() {
  CommonManager::Instance().OnCountRateTimes();
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}

// ---------------------------------------------------------------------------------------------
// Reward

void GainRewardView::onAwake() {
  UIView::onAwake();
  CloseOnClick(BtnOk, this);
}

// Each call adds num to the balance again, so call it once per reward: with 50 candy, SetData(20)
// shows 20 and leaves 70, and a second call leaves 90.
void GainRewardView::SetData(int num) {
  if (!TxtBouns.empty()) SetText(TxtBouns[0].Get(), std::to_string(num));
  CommonManager& common = CommonManager::Instance();
  common.SetCandy(common.Candy() + num);
  // Comes after SetCandy so that the redraw can show the new balance.
  if (ClientScreens::Query(ClientScreens::IsHomeOpen)) ClientScreens::Call(ClientScreens::HomeShowPlayInfo);
}

// ---------------------------------------------------------------------------------------------
// League ladders

std::vector<const TableLeague::TableLeagueData*> LeaguesHighestFirst() {
  // The pointers belong to the league table, not to the caller, and stay usable only as long as
  // the table keeps its rows.
  std::vector<const TableLeague::TableLeagueData*> rows;
  try {
    for (const auto& [key, row] : ConfigLibInterface::Instance().GetTableLeague().GetleagueTable()) rows.push_back(row.get());
  } catch (const std::exception& e) {
    plat::Log::Error(std::string("No league table: ") + e.what());
  }
  // Levels 1, 3, 2 become 3, 2, 1; rows of equal level keep the order in which the table gave
  // them.
  std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->Ref().m_Level > b->Ref().m_Level; });
  return rows;
}

// Sets has on every path: level 4 takes Rank_1, level 5 takes Rank_2, and 0 or 9 give an empty
// string with has false.
std::string ArenaInfoView::LeagueInfo(int level, int firstPlaceCandy, int maxPerDay, bool& has) {
  has = level >= 1 && level <= 8;
  if (!has) return {};
  return UIUtils::GetText(level <= 4 ? TextIdx::Rank_1 : TextIdx::Rank_2, firstPlaceCandy, maxPerDay);
}

void ArenaInfoView::onAwake() {
  UIView::onAwake();
  CloseOnClick(m_btnClose, this);
  plat::Resources& res = GetEngine().Service<plat::Resources>();
  const auto rows = LeaguesHighestFirst();
  m_Slots.clear();
  for (const auto& slotObject : m_InfoSlots) {
    LeagueInfoSlot slot;
    // A null object still adds an empty slot, so positions in m_Slots match those in m_InfoSlots
    // and later leagues do not move up.
    if (plat::GameObject* o = slotObject.Get()) {
      slot.m_imgLeagueIcon = Below<plat::Image>(*o, "icon");
      slot.m_txtLeagueName = Below<plat::Text>(*o, "icon/Arena Name");
      slot.m_txtLeagueInfo = Below<plat::Text>(*o, "icon/Info");
      slot.m_txtLeagueScore = Below<plat::Text>(*o, "rank/num");
    }
    m_Slots.push_back(slot);
  }
  // Slot 0 gets the highest league. The shorter list ends the loop: with 8 slots and 6 rows, slots
  // 6 and 7 keep the content they had, and surplus rows are not shown.
  for (std::size_t i = 0; i < m_Slots.size() && i < rows.size(); ++i) {
    const TableLeague::TableLeagueStruct& league = rows[i]->Ref();
    LeagueInfoSlot& slot = m_Slots[i];
    if (plat::Image* icon = slot.m_imgLeagueIcon.Get()) icon->SetSprite(StandInSprite(res, "Icon/League/" + league.m_Icon));
    SetText(slot.m_txtLeagueName.Get(), UIUtils::GetText(league.m_Name));
    SetText(slot.m_txtLeagueScore.Get(), std::to_string(league.m_LeagueScore));
    const auto* first = LeagueManager::Instance().GetleagueRewardDataByLv(league.m_Level, 1);
    bool has = false;
    const std::string info = LeagueInfo(league.m_Level, first ? first->Ref().m_Sweets : 0, league.m_MaxSweetsPerDay, has);
    if (has) SetText(slot.m_txtLeagueInfo.Get(), info);
  }
  if (plat::Canvas* canvas = GetGameObject().GetComponent<plat::Canvas>()) canvas->SetPlaneDistance(-2);
}

void RankInfoView::onAwake() {
  UIView::onAwake();
  CloseOnClick(m_btnClose, this);
  plat::Resources& res = GetEngine().Service<plat::Resources>();
  plat::GameObject* row = m_goRankInfoListItem.Get();
  plat::GameObject* root = m_tranInfoItemRoot.Get();
  // The close button is already wired here, so a view without its template or root can still be
  // closed.
  if (!row || !root) return;
  for (const auto* league : LeaguesHighestFirst()) {
    plat::GameObject& copy = GetEngine().Copy(*row, &root->GetTransform());
    copy.SetActive(true);
    const TableLeague::TableLeagueStruct& l = league->Ref();
    if (plat::Image* bar = Below<plat::Image>(copy, "myrank/slidebg/light")) bar->SetFillAmount(1);
    SetText(Below<plat::Text>(copy, "myrank/rank_bg/Text"), UIUtils::GetText(l.m_Name));
    SetText(Below<plat::Text>(copy, "myrank/rank_bg/rewardicon/Text"), std::to_string(l.m_SeasonRewardGem));
    if (plat::Image* icon = Below<plat::Image>(copy, "myrank/rank_bg/rewardicon"))
      icon->SetSprite(StandInSprite(res, "Icon/League/" + l.m_Icon));
    SetText(Below<plat::Text>(copy, "myrank/slidebg/light_ca/Text"), std::to_string(l.m_LeagueScore));
    m_Rows.emplace_back(&copy);
  }
  // Hides the template last, so that only its copies are seen.
  row->SetActive(false);
}
