// The view manager's table of view classes and templates, tracking, closing and the back key.
#include "client/ui/framework/UIMgr.h"

#include <algorithm>

#include "platform/ui/Events.h"

namespace {

// View class -> template name under "Prefab/View/".
const std::pair<const char*, const char*> kViewTemplates[] = {
    {"HomeView", "HomeView"},
    {"SplashView", "SplashView"},
    {"BattleView", "NewBattleView"},
    {"MsgPopUpView", "NoticePopUpView"},
    {"ChooseItemView", "ChooseItemView"},
    {"ChessInfoView", "BattleChessinfoView"},
    {"BubbleMenuView", "bubblemenuView"},
    {"InvitationMessageView", "InvitationMessageView"},
    {"CreateRoomView", "CreateRoomView"},
    {"BattleResultView", "BattleResultView"},
    {"UserAgreementView", "UserAgreementView"},
    {"SigninView", "SigninView"},
    {"BattleDetailView", "BattleResultDetailView"},
    {"PlayerProfileView", "PlayerProfileView"},
    {"MessageBoxView", "MessageBoxView"},
    {"BattleVictoryView", "BattleVictoryView"},
    {"BattleDefeatView", "BattleDefeatView"},
    {"MatchMakingView", "MatchmakingView"},
    {"BattleloadingView", "BattleloadingView"},
    {"HomeSettingView", "HomeSettingView"},
    {"InfoPopUpView", "InfoPopUpView"},
    {"CardDetailView", "CarddetailView"},
    {"BattleTransLoading", "BattleTransLoading"},
    {"BattleSettingView", "BattleSettingView"},
    {"FloatingView", "FloatingView"},
    {"EnemySynergyView", "EnemySynergyView"},
    {"ArenaInfoView", "ArenaInfoView"},
    {"TutorialView", "HowtoPlayView"},
    {"BattlePopView", "BattlePopView"},
    {"EmailDetailView", "EmailDetailView"},
    {"GainRewardView", "GainRewardView"},
    {"OtherPlayerProfileView", "OtherPlayerProfileView"},
    {"RankInfoView", "RankInfoView"},
    {"GauntletInfoView", "GauntletInfoView"},
    {"GemshopView", "GemshopView"},
    {"GradeScoreView", "RateingView"},
    {"LoginNoticeView", "LoginNoticeView"},
};

}  // namespace

// The class-to-template table is filled only here, so until this has run TemplateName finds
// nothing and MakeCopy answers null with an error line.
void UIMgr::OnCreate() {
  TarnSingleton<UIMgr>::OnCreate();
  GetEngine().KeepAcrossLoads(GetGameObject());
  GetEngine().Service<plat::EventSystem>();  // hears the back key from the next frame on
  // A key must equal what QelTypeName gives for the view class, because
  // CreateUntrackedUIViewInstance looks it up by that string. emplace keeps the first entry if a
  // class is listed twice.
  for (const auto& [cls, name] : kViewTemplates) m_dicViewType.emplace(cls, name);
}

// The class and template names may differ: "BattleView" gives "NewBattleView". MakeCopy takes an
// empty result as "no such view".
std::string UIMgr::TemplateName(const std::string& className) const {
  const auto it = m_dicViewType.find(className);
  return it == m_dicViewType.end() ? std::string() : it->second;
}

// Turns a class name into a live copy parented to the manager's own transform. Each way to fail is
// logged and gives null, so callers must test the result. Nothing is tracked here;
// CreateUIViewInstance does that afterwards if asked.
plat::GameObject* UIMgr::MakeCopy(const std::string& className) {
  // A copy made now would hang below an object that is already being destroyed, so the request is
  // refused before anything is loaded.
  if (GetGameObject().IsDying()) {
    plat::Log::Warning("View " + className + " is not opened: the view manager is being destroyed");
    return nullptr;
  }
  const std::string name = TemplateName(className);
  if (name.empty()) {
    plat::Log::Error("Could not find view " + className);
    return nullptr;
  }
  auto tmpl = GetEngine().Service<plat::Resources>().Load<plat::Template>(TEMPLATE_FOLDER + name);
  if (!tmpl) {
    plat::Log::Error("Could not load the template " + std::string(TEMPLATE_FOLDER) + name + " of view " + className);
    return nullptr;
  }
  plat::GameObject& copy = plat::Instantiate(GetEngine(), *tmpl, &GetTransform());
  // The object is named after the class, not the template: a GradeScoreView made from
  // "RateingView" is called "GradeScoreView".
  copy.SetName(className);
  return &copy;
}

// An entry whose reference has gone empty gives null just as a missing entry does, so
// CreateUIViewInstance then builds a new view.
UIView* UIMgr::Tracked(std::type_index cls) const {
  for (const Tracking& t : m_dicViewInstance)
    if (t.m_Class == cls) return t.m_View.Get();
  return nullptr;
}

// Dropping the old entry first keeps the table at one entry per class, and appending makes this
// view the most recent one, an order HandleBackKey relies on. With A and B tracked, tracking A
// again leaves B, A. A replaced view is only forgotten, not destroyed.
void UIMgr::Track(std::type_index cls, UIView& view) {
  std::erase_if(m_dicViewInstance, [&](const Tracking& t) { return t.m_Class == cls; });
  m_dicViewInstance.push_back({cls, &view});
}

void UIMgr::Close(std::type_index cls) {
  const auto it = std::find_if(m_dicViewInstance.begin(), m_dicViewInstance.end(),
                               [&](const Tracking& t) { return t.m_Class == cls; });
  if (it == m_dicViewInstance.end()) return;
  // The view is read before the erase, which invalidates the iterator. The entry goes before the
  // object, so a lookup made during the destruction no longer finds this view.
  UIView* view = it->m_View.Get();
  m_dicViewInstance.erase(it);
  if (view) GetEngine().Destroy(&view->GetGameObject());
}

void UIMgr::CloseUIViewInstance(UIView* instance) {
  // typeid on the dereferenced pointer gives the derived class, which lets UIView::HandleEscape
  // pass a plain `this` and still close the right entry.
  if (instance) Close(std::type_index(typeid(*instance)));
}

void UIMgr::CloseAll() {
  // The entries are moved to a local list first, so a table change made while the views are being
  // destroyed can't disturb the loop. The clear is needed because a moved-from vector is only
  // guaranteed to be valid, not empty.
  const auto views = std::move(m_dicViewInstance);
  m_dicViewInstance.clear();
  for (const Tracking& t : views)
    if (UIView* v = t.m_View.Get()) GetEngine().Destroy(&v->GetGameObject());
}

void UIMgr::CloseAllExcept(std::type_index except) {
  // The kept view must be looked up before the table is emptied. When its class isn't tracked this
  // is null, and the call does the same as CloseAll.
  UIView* kept = Tracked(except);
  const auto views = std::move(m_dicViewInstance);
  m_dicViewInstance.clear();
  for (const Tracking& t : views)
    if (UIView* v = t.m_View.Get(); v && t.m_Class != except) GetEngine().Destroy(&v->GetGameObject());
  // The kept view goes back through Track, which also removes an entry of its class that may have
  // been added during the loop. A view that is no longer alive stays out of the table.
  if (kept && kept->IsAlive()) Track(except, *kept);
}

// Hidden views remain tracked, so CreateUIViewInstance still returns the existing one instead of
// making a second.
void UIMgr::CloseAllUI() {
  for (const Tracking& t : m_dicViewInstance)
    if (UIView* v = t.m_View.Get()) v->GetGameObject().SetActive(false);
}

// Activates every tracked view, including one that was already inactive before CloseAllUI ran.
void UIMgr::ShowAllUI() {
  for (const Tracking& t : m_dicViewInstance)
    if (UIView* v = t.m_View.Get()) v->GetGameObject().SetActive(true);
}

void UIMgr::Update() {
  if (GetEngine().Service<plat::EventSystem>().BackKeyDown()) HandleBackKey();
}

// Offers the key to one view after another until a HandleEscape answers true. It walks a copy of
// the references because a handler may close views and so change the table. With A (priority 10),
// B (10) and C (20) tracked in that order, the key goes to C, then B, then A.
void UIMgr::HandleBackKey() {
  // Highest priority first; among equals the most recently tracked first, so a box opened over
  // a screen takes the key before the screen.
  std::vector<plat::Ref<UIView>> order;
  for (auto it = m_dicViewInstance.rbegin(); it != m_dicViewInstance.rend(); ++it) order.push_back(it->m_View);
  // The sort has to be stable: it keeps the newest-first order of the reversed walk among equal
  // priorities. An empty reference ranks as 0 and is skipped in the loop below.
  std::stable_sort(order.begin(), order.end(), [](const plat::Ref<UIView>& a, const plat::Ref<UIView>& b) {
    const int pa = a ? a->EscapeHanlePriority : 0, pb = b ? b->EscapeHanlePriority : 0;
    return pa > pb;
  });
  for (const plat::Ref<UIView>& v : order) {
    UIView* view = v.Get();
    if (view && view->HandleEscape()) return;
  }
}
