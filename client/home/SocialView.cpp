// The social page's stand-in: its tabs and panels.
#include "client/home/SocialView.h"

#include "client/services/network/NetworkRequests.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Text.h"

void SocialView::onAwake() {
  s_Current = this;
  if (TabBtnOnClick.size() < 3) TabBtnOnClick.resize(3);
  TabBtnOnClick[0] = [this] { OnShowFriensListByNet(); };
  TabBtnOnClick[1] = [this] { OnShowSearchsList(); };
  TabBtnOnClick[2] = [this] { OnLeaderBoradList(); };
  if (plat::GameObject* rank = GOListRank.Get(); rank && !LeaderBoardTemplate.empty())
    if (auto tmpl = GetEngine().Service<plat::Resources>().Load<plat::Template>(LeaderBoardTemplate)) {
      plat::GameObject& panel = plat::Instantiate(GetEngine(), *tmpl, &rank->GetTransform());
      plat::RectTransform& r = plat::RectTransform::Of(panel);
      r.SetAnchors({0, 0}, {1, 1});
      r.SetSizeDelta({0, 0});
      r.SetAnchoredPosition({0, 0});
    }
  ShowPanel(0);
  if (plat::Text* t = TxtRequestHint.Get())
    if (plat::Transform* parent = t->GetTransform().Parent()) parent->GetGameObject().SetActive(false);
}

void SocialView::onDestroy() {
  if (s_Current.Get() == this) s_Current.Reset();
}

void SocialView::ShowPanel(int index) {
  const plat::Ref<plat::GameObject>* panels[] = {&GOListView, &GOListSearch, &GOListRank};
  for (int i = 0; i < 3; ++i)
    if (plat::GameObject* p = panels[i]->Get()) p->SetActive(i == index);
}

void SocialView::OnShowFriensListByNet() {
  if (plat::GameObject* rank = GOListRank.Get(); rank && !LeaderBoardTemplate.empty())
    if (auto tmpl = GetEngine().Service<plat::Resources>().Load<plat::Template>(LeaderBoardTemplate)) {
      plat::GameObject& panel = plat::Instantiate(GetEngine(), *tmpl, &rank->GetTransform());
      plat::RectTransform& r = plat::RectTransform::Of(panel);
      r.SetAnchors({0, 0}, {1, 1});
      r.SetSizeDelta({0, 0});
      r.SetAnchoredPosition({0, 0});
    }
  ShowPanel(0);
  NetworkRequests::RequestGetFriendList();
}

void SocialView::OnShowSearchsList() {
  ShowPanel(1);
  HideNoFriendInfo();
}

void SocialView::OnLeaderBoradList() {
  ShowPanel(2);
  HideNoFriendInfo();
  NetworkRequests::GetLeaderBoard();
}

void SocialView::HideNoFriendInfo() {
  if (plat::GameObject* hint = GoNotFriendInfo.Get()) hint->SetActive(false);
}
