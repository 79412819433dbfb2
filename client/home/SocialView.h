// The home view's social page (tab 4): its three tabs (friends with the pending applications,
// search with recommendations and a search by uid, the season leaderboard), the header rows of
// the friends list, and the operations the friend answers call on it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/home/SocialItems.h"
#include "client/ui/screens/HomeTabPage.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class InputField;
class Text;
}  // namespace plat

// A header row of the friends list: the applications (0) or the friends (1) with their counts.
class SocialItemTitle : public UIDrawable {
 public:
  plat::Ref<plat::Button> BtnRefresh;
  plat::Ref<plat::Text> TxtTitle;

  void Init(int i);
  void OnFreshRequst();
  // Text 77 (online/friends) for the friends header, text 80 (applications) otherwise.
  static std::string Title(int i, std::int32_t online, std::size_t friends, std::size_t applications);

  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<SocialItemTitle>(*this); }

 protected:
  void OnStart() override;
  void OnCopied(const plat::CopyMap& map) override;
};

class SocialView : public HomeTabPage {
 public:
  using FriendData = VastelProtocol::FriendData;
  static constexpr float kRowHeight = 190, kRestHeight = 180;

  plat::Ref<plat::GameObject> GOListView, GOListSearch, GOListRank, GoNotFriendInfo;
  plat::Ref<SocailItemView> SocialItem;  // template of a friend or application row
  plat::Ref<SocialItemTitle> SocialTitle;
  plat::Ref<plat::GameObject> TSContent;
  std::vector<plat::Ref<SocailItemView>> m_itemList;
  std::vector<plat::Ref<SocialItemTitle>> m_itemTitleList;
  plat::Ref<SocailItemView> SocialItemRearch;
  std::vector<plat::Ref<SocailItemView>> SocialItemDefault;
  plat::Ref<plat::Text> TxtUid, TxtRequestHint;
  plat::Ref<plat::Button> BtnSearchGray, BtnCopy, BtnGoAndSearch, BtnSearchAgain;
  plat::Ref<plat::InputField> InputTxt;
  // The leaderboard panel's template, put into the leaderboard tab's panel.
  std::string LeaderBoardTemplate;

  // Tabs and controls.
  void OnShowFriensListByNet();
  void OnShowSearchsList();
  void OnLeaderBoradList();
  void OnSearchsList();
  void OnShowGoAndSearch();
  void OnShowSearchsListAgain();
  void OnCopyText();
  void InputEnd(const std::string&) { UpdateSearchButton(); }
  void OnInputYzmChange(const std::string&) { UpdateSearchButton(); }

  // What the friend answers call.
  void OnShowRequest();
  void SetFriendListData();
  void SetSearchListData();
  void OnSearchBack();
  void OnRemoveItem(std::int32_t uid, bool isAdd);
  void OnRemoveReseachItem(std::int32_t uid);
  void HideNoFriendInfo();

  // The friends in the list's order: online ones, then the others, each by trophies, most first.
  static std::vector<std::shared_ptr<FriendData>> FriendOrder(const std::vector<std::shared_ptr<FriendData>>& friends);

  static SocialView* Current() { return s_Current.Get(); }

 protected:
  void onAwake() override;
  void OnStart() override;
  void onDestroy() override;

 private:
  void ShowPanel(int index);
  void UpdateSearchButton();
  void ClearRows();
  void AddTitle(int i);
  void SetContentHeight();
  void ScrollTop();
  void ShowNoFriendsWhenEmpty();
  void SetUidLine();
  static inline plat::Ref<SocialView> s_Current;
};
