// The social page: its tabs, the friends list with its headers, the recommendations and the
// search by uid.
#include "client/home/SocialView.h"

#include <algorithm>
#include <climits>

#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelRequest.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/ViewClicks.h"
#include "client/ui/screens/ViewFields.h"
#include "platform/app/Device.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using VastelProtocol::FriendData;

namespace {
std::string Txt(int id) { return TextManager::Instance().GetText(id); }

using viewclicks::OnClick;
}  // namespace

// --- the header rows ---

void SocialItemTitle::OnStart() { OnClick(BtnRefresh, this, [](SocialItemTitle& t) { t.OnFreshRequst(); }); }

// A copy starts with the template's own refs, so each is mapped to the matching object of the
// copy. Without this, Init on a copied header would hide the template's button and write into the
// template's text.
void SocialItemTitle::OnCopied(const plat::CopyMap& map) {
  BtnRefresh = map.Remap(BtnRefresh);
  TxtTitle = map.Remap(TxtTitle);
}

// Only 1 gives the friends header; any other index gives the applications header. With 2 online, 5
// friends and 3 applications, index 1 ends in "(2/5)" and index 0 in "(3)".
std::string SocialItemTitle::Title(int i, std::int32_t online, std::size_t friends, std::size_t applications) {
  if (i == 1) return Txt(TextIdx::Social_Friends) + "(" + std::to_string(online) + "/" + std::to_string(friends) + ")";
  return Txt(TextIdx::Social_Request) + "(" + std::to_string(applications) + ")";
}

// The counts are read from FriendManager at the time of the call, so the manager must hold the new
// lists before a header is built.
void SocialItemTitle::Init(int i) {
  if (plat::Button* b = BtnRefresh.Get()) {
    if (plat::Image* img = b->GetGameObject().GetComponent<plat::Image>()) img->SetEnabled(false);
    b->GetGameObject().SetActive(false);
  }
  const FriendManager& friends = FriendManager::Instance();
  if (plat::Text* t = TxtTitle.Get())
    t->SetText(Title(i, friends.OnLineNum, friends.m_FriendData.size(), friends.m_FriendRequestData.size()));
}

void SocialItemTitle::OnFreshRequst() {
  if (plat::Button* b = BtnRefresh.Get()) b->GetGameObject().SetActive(false);
  NetworkRequests::RequestGetFriendApplyList();
}

// --- the page ---

void SocialView::onAwake() {
  s_Current = this;
  // The vector is only ever grown here, so entries beyond the third keep their callbacks.
  if (TabBtnOnClick.size() < 3) TabBtnOnClick.resize(3);
  TabBtnOnClick[0] = [this] { OnShowFriensListByNet(); };
  TabBtnOnClick[1] = [this] { OnShowSearchsList(); };
  TabBtnOnClick[2] = [this] { OnLeaderBoradList(); };
  if (plat::GameObject* rank = GOListRank.Get(); rank && !LeaderBoardTemplate.empty())
    if (auto tmpl = GetEngine().Service<plat::Resources>().Load<plat::Template>(LeaderBoardTemplate)) {
      plat::GameObject& panel = plat::Instantiate(GetEngine(), *tmpl, &rank->GetTransform());
      plat::RectTransform& r = plat::RectTransform::Of(panel);
      // Anchors at opposite corners with a zero size delta stretch the leaderboard over its whole
      // parent panel, whatever size the template was saved with.
      r.SetAnchors({0, 0}, {1, 1});
      r.SetSizeDelta({0, 0});
      r.SetAnchoredPosition({0, 0});
    }
  // Picks the friends panel without asking the server; the request goes out only through
  // OnShowFriensListByNet.
  ShowPanel(0);
  UpdateSearchButton();
  if (plat::Text* t = TxtRequestHint.Get())
    if (plat::Transform* parent = t->GetTransform().Parent()) parent->GetGameObject().SetActive(false);
  // The templates of the list rows stay hidden; the list shows copies.
  if (SocailItemView* row = SocialItem.Get()) row->GetGameObject().SetActive(false);
  if (SocialItemTitle* title = SocialTitle.Get()) title->GetGameObject().SetActive(false);
}

void SocialView::OnStart() {
  OnClick(BtnSearchGray, this, [](SocialView& v) { v.OnSearchsList(); });
  OnClick(BtnGoAndSearch, this, [](SocialView& v) { v.OnShowGoAndSearch(); });
  OnClick(BtnSearchAgain, this, [](SocialView& v) { v.OnShowSearchsListAgain(); });
  OnClick(BtnCopy, this, [](SocialView& v) { v.OnCopyText(); });
  if (plat::InputField* input = InputTxt.Get()) {
    // The listeners hold a Ref instead of the bare pointer, so an input event that comes after the
    // page is gone finds the Ref empty and does nothing.
    const plat::Ref<SocialView> self(this);
    input->m_OnEndEdit.AddListener([self](const std::string& s) {
      if (self) self->InputEnd(s);
    });
    input->m_OnValueChanged.AddListener([self](const std::string& s) {
      if (self) self->OnInputYzmChange(s);
    });
  }
}

void SocialView::onDestroy() {
  // Another page may have registered itself before this one is destroyed; clearing without the
  // check would drop that newer page from Current().
  if (s_Current.Get() == this) s_Current.Reset();
}

// Index 0 is the friends list, 1 the search and 2 the leaderboard. Activating by comparison leaves
// at most one panel on, and an index outside 0 to 2 would hide all three.
void SocialView::ShowPanel(int index) {
  const plat::Ref<plat::GameObject>* panels[] = {&GOListView, &GOListSearch, &GOListRank};
  for (int i = 0; i < 3; ++i)
    if (plat::GameObject* p = panels[i]->Get()) p->SetActive(i == index);
}

// Checks only that some text is there, and a missing input field counts as empty. Whether the text
// is a valid uid is decided later, in OnSearchsList.
void SocialView::UpdateSearchButton() {
  const plat::InputField* input = InputTxt.Get();
  const bool usable = input && !input->GetText().empty();
  if (plat::Button* b = BtnSearchGray.Get()) {
    b->SetInteractable(usable);
    if (plat::Transform* t = b->GetTransform().Find("Image"))
      if (plat::Image* img = t->GetGameObject().GetComponent<plat::Image>()) img->SetEnabled(usable);
  }
}

void SocialView::SetUidLine() {
  if (plat::Text* t = TxtUid.Get()) t->SetText(StringFormatter::Format(Txt(TextIdx::Social_MyID), CommonManager::Instance().Uid()));
}

// The panel shows the rows it already has; new ones appear once the answer has filled
// FriendManager and the list is rebuilt.
void SocialView::OnShowFriensListByNet() {
  ShowPanel(0);
  NetworkRequests::RequestGetFriendList();
}

void SocialView::OnShowSearchsList() {
  ShowPanel(1);
  // The hint is not one of the panels ShowPanel switches, so it has to be hidden separately or it
  // would stay on over this tab.
  HideNoFriendInfo();
  NetworkRequests::GetFriendRecommendtion();
  SetUidLine();
}

void SocialView::OnLeaderBoradList() {
  ShowPanel(2);
  HideNoFriendInfo();
  NetworkRequests::GetLeaderBoard();
}

void SocialView::OnShowGoAndSearch() { OnClickBtn(1); }

void SocialView::OnShowSearchsListAgain() { NetworkRequests::GetFriendRecommendtion(); }

// The field takes digits only, but a pasted or otherwise odd text must not reach the server.
void SocialView::OnSearchsList() {
  const plat::InputField* input = InputTxt.Get();
  if (!input || input->GetText().empty()) return;
  // A text that gives no number and a number of zero or less end in the same message, so "0" is
  // refused just like letters.
  const auto uid = AnswerField::ParseDecimal(input->GetText(), INT32_MIN, INT32_MAX);
  if (!uid || *uid <= 0) {
    MsgBox::Instance().PopupMsg(Txt(TextIdx::Social_WrongUID));
    return;
  }
  // A search for the player's own uid ends silently, with neither a message nor a request.
  if (*uid == CommonManager::Instance().Uid()) return;
  NetworkRequests::FriendResearchPlayerByUid(std::to_string(*uid));
}

void SocialView::OnCopyText() {
  GetEngine().Service<plat::Device>().SetClipboardText(std::to_string(AccountManager::Instance()->AccountInfo.UId()));
}

void SocialView::HideNoFriendInfo() {
  if (plat::GameObject* hint = GoNotFriendInfo.Get()) hint->SetActive(false);
}

// Must run before the list is built again, since the build only appends. Rows whose object is
// already gone have an empty Ref and are skipped, and clearing both vectors leaves no dead Refs
// behind.
void SocialView::ClearRows() {
  for (auto& row : m_itemList)
    if (SocailItemView* r = row.Get()) GetEngine().DestroyNow(&r->GetGameObject());
  for (auto& title : m_itemTitleList)
    if (SocialItemTitle* t = title.Get()) GetEngine().DestroyNow(&t->GetGameObject());
  m_itemList.clear();
  m_itemTitleList.clear();
}

void SocialView::ScrollTop() {
  if (plat::GameObject* content = TSContent.Get()) {
    plat::RectTransform& r = plat::RectTransform::Of(*content);
    r.SetAnchoredPosition({r.AnchoredPosition().x, 0});
  }
}

// Application and friend rows count alike, while the headers are covered by the fixed rest. Three
// rows give 3 * 190 + 180 = 750.
void SocialView::SetContentHeight() {
  if (plat::GameObject* content = TSContent.Get())
    plat::RectTransform::Of(*content).SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Vertical,
                                                               static_cast<float>(m_itemList.size()) * kRowHeight + kRestHeight);
}

// Only friends count: with pending applications but no friend the hint is still shown.
void SocialView::ShowNoFriendsWhenEmpty() {
  if (plat::GameObject* hint = GoNotFriendInfo.Get()) hint->SetActive(FriendManager::Instance().m_FriendData.empty());
}

void SocialView::AddTitle(int i) {
  SocialItemTitle* title = viewfields::CopyRow(SocialTitle.Get(), TSContent.Get());
  if (!title) return;
  title->Init(i);
  m_itemTitleList.emplace_back(title);
}

// Rebuilds the whole list in a fixed order: applications header, applications, friends header,
// friends. The content height is set at the end, in SetFriendListData, when m_itemList holds both
// kinds of row.
void SocialView::OnShowRequest() {
  ClearRows();
  ScrollTop();
  AddTitle(0);
  for (const auto& d : FriendManager::Instance().m_FriendRequestData) {
    if (!d) continue;
    if (SocailItemView* row = viewfields::CopyRow(SocialItem.Get(), TSContent.Get())) {
      row->SetRequestData(d);
      m_itemList.emplace_back(row);
    }
  }
  SetFriendListData();
}

// Null entries are dropped, and any online value other than 1 counts as offline. The sort is
// stable, so equal trophies keep their incoming order. Example: A online with 10, B offline with
// 90 and C online with 30 come out as C, A, B.
std::vector<std::shared_ptr<FriendData>> SocialView::FriendOrder(const std::vector<std::shared_ptr<FriendData>>& friends) {
  std::vector<std::shared_ptr<FriendData>> online, offline;
  for (const auto& f : friends)
    if (f) (f->online == 1 ? online : offline).push_back(f);
  const auto byTrophies = [](const auto& a, const auto& b) { return a->trophy > b->trophy; };
  std::stable_sort(online.begin(), online.end(), byTrophies);
  std::stable_sort(offline.begin(), offline.end(), byTrophies);
  online.insert(online.end(), offline.begin(), offline.end());
  return online;
}

// Appends to whatever the list holds and clears nothing, so a full rebuild goes through
// OnShowRequest, which empties the list first.
void SocialView::SetFriendListData() {
  AddTitle(1);
  for (const auto& d : FriendOrder(FriendManager::Instance().m_FriendData))
    if (SocailItemView* row = viewfields::CopyRow(SocialItem.Get(), TSContent.Get())) {
      row->SetFriendData(d);
      m_itemList.emplace_back(row);
    }
  SetContentHeight();
  // The list can be filled while another tab is open; the check keeps the hint from appearing over
  // the search or the leaderboard.
  if (const plat::GameObject* panel = GOListView.Get(); panel && panel->ActiveSelf()) ShowNoFriendsWhenEmpty();
  SetUidLine();
}

// Fills a fixed set of rows by index instead of making copies. With five rows and three results,
// rows 0 to 2 are shown and 3 and 4 hidden; results beyond the last row are not shown.
void SocialView::SetSearchListData() {
  if (!SocialItemDefault.empty() && SocialItemDefault[0])
    if (plat::Transform* parent = SocialItemDefault[0]->GetTransform().Parent()) parent->GetGameObject().SetActive(true);
  const auto& found = FriendManager::Instance().m_FriendSearchData;
  for (std::size_t i = 0; i < SocialItemDefault.size(); ++i) {
    SocailItemView* row = SocialItemDefault[i].Get();
    if (!row) continue;
    // The answer may come while the search panel is hidden and its rows have not woken yet.
    row->ResolveTemplateFields();
    row->GetGameObject().SetActive(i < found.size() && found[i]);
    if (i < found.size() && found[i]) row->SetSearchsData(found[i]);
  }
}

// Swaps the recommendations for the single result. The result's parent is shown even when nothing
// was found; only the row itself is hidden then.
void SocialView::OnSearchBack() {
  if (!SocialItemDefault.empty() && SocialItemDefault[0])
    if (plat::Transform* parent = SocialItemDefault[0]->GetTransform().Parent()) parent->GetGameObject().SetActive(false);
  SocailItemView* row = SocialItemRearch.Get();
  if (!row) return;
  if (plat::Transform* parent = row->GetTransform().Parent()) parent->GetGameObject().SetActive(true);
  row->ResolveTemplateFields();
  const auto& found = FriendManager::Instance().m_FriendSearchByUid;
  row->GetGameObject().SetActive(found != nullptr);
  if (found) row->SetSearchsData(found);
}

void SocialView::OnRemoveItem(std::int32_t uid, bool isAdd) {
  // An accepted player moves from the applications to the friends, which changes both sections and
  // both headers, so the whole list is rebuilt.
  if (isAdd) {
    OnShowRequest();
    return;
  }
  // The search runs to the end, so the last match wins. As friends follow the applications, a uid
  // present in both loses its friend row.
  auto hit = m_itemList.end();
  for (auto it = m_itemList.begin(); it != m_itemList.end(); ++it)
    if (SocailItemView* row = it->Get())
      if (const auto d = row->GetData(); d && d->uid == uid) hit = it;
  if (hit == m_itemList.end()) return;
  if (SocailItemView* row = hit->Get()) GetEngine().DestroyNow(&row->GetGameObject());
  m_itemList.erase(hit);
  ScrollTop();
  SetContentHeight();
  // Reads the friends from FriendManager, so the manager must have dropped the player before this
  // method is called.
  ShowNoFriendsWhenEmpty();
}

// While a search result by uid is held, it is the one removed, whatever uid is passed, and the
// recommendations stay untouched. It is reset before OnSearchBack, which reads the same pointer
// and hides the row on null.
void SocialView::OnRemoveReseachItem(std::int32_t uid) {
  FriendManager& friends = FriendManager::Instance();
  if (friends.m_FriendSearchByUid) {
    friends.m_FriendSearchByUid.reset();
    OnSearchBack();
    return;
  }
  friends.RmoveSearchDataByUid(uid);
  SetSearchListData();
}
