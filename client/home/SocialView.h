// Stand-in for the home view's social page (tab 4), until the social screens exist: its three
// tabs (friends, search, the season leaderboard), the panels they show, the no-friends hint and
// the applications badge the home view writes. The friends tab asks for the friend list and the
// leaderboard tab for the leaderboard, whose panel fills itself from the answer; the friend and
// search lists are not built yet.
#pragma once
#include <string>

#include "client/ui/screens/HomeTabPage.h"
#include "platform/core/Ref.h"

namespace plat {
class Text;
}

class SocialView : public HomeTabPage {
 public:
  plat::Ref<plat::GameObject> GOListView, GOListSearch, GOListRank, GoNotFriendInfo;
  plat::Ref<plat::Text> TxtRequestHint;
  // The leaderboard panel's template, put into the leaderboard tab's panel.
  std::string LeaderBoardTemplate;

  void OnShowFriensListByNet();
  void OnShowSearchsList();
  void OnLeaderBoradList();
  // The leaderboard answer hides the no-friends hint.
  void HideNoFriendInfo();

  static SocialView* Current() { return s_Current.Get(); }

 protected:
  void onAwake() override;
  void onDestroy() override;

 private:
  void ShowPanel(int index);
  static inline plat::Ref<SocialView> s_Current;
};
