// The social page: the friends list's order, headers, height and no-friends hint; removing rows;
// the recommendation and search-result rows; the search by uid (own uid, bad input).
#include <gtest/gtest.h>

#include "client/home/SocialView.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/data/FriendManager.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace hometest;
using VastelProtocol::FriendData;

namespace {

class SocialPage : public HomeTest {
 protected:
  // Opens the page through the home button, so the tests work on the view that the home page
  // itself holds. The final Take throws away the requests sent while opening; what a test takes
  // later comes from its own steps.
  SocialView* Open() {
    HomeView* home = OpenHome();
    Tap(home->BtnSocial->GetGameObject());
    Frames(2);
    Take();
    return home->m_socialView.Get();
  }
};

// Trophies and the online flag are parameters because the order of the list depends on them.
std::shared_ptr<FriendData> Player(std::int32_t uid, std::int32_t trophy, std::int32_t online = 1) {
  auto d = std::make_shared<FriendData>();
  d->uid = uid;
  d->name = "P";
  d->name += std::to_string(uid);
  d->avatar = "1";
  d->trophy = trophy;
  d->online = online;
  return d;
}

// Reads the uids in the order of the rows, so one comparison covers both content and order. Every
// row in the list must already have its data.
std::vector<std::int32_t> Uids(const SocialView& v) {
  std::vector<std::int32_t> uids;
  for (const auto& row : v.m_itemList) uids.push_back(row->GetData()->uid);
  return uids;
}

float ContentHeight(const SocialView& v) { return plat::RectTransform::Of(*v.TSContent).Size().y; }

}  // namespace

TEST(SocialOrder, OnlineFriendsFirstEachByTrophiesMostFirst) {
  // Being online outranks trophies: player 3 has 500 but is offline, so he follows player 1 with
  // 100. Within the online group 300, 200, 100 gives 2, 4, 1, and the offline ones follow as 3, 5.
  // The null entry is dropped.
  const auto order = SocialView::FriendOrder({Player(1, 100), Player(2, 300), Player(3, 500, 0), Player(4, 200), Player(5, 50, 0), nullptr});
  std::vector<std::int32_t> uids;
  for (const auto& f : order) uids.push_back(f->uid);
  EXPECT_EQ(uids, (std::vector<std::int32_t>{2, 4, 1, 3, 5}));
}

TEST_F(SocialPage, NoApplicationsAndNoFriendsShowEmptyHeadersAndTheHint) {
  SocialView* v = Open();
  ASSERT_NE(v, nullptr);
  // The online count is a number of its own in the manager and is not counted from the list, so a
  // test has to set it along with the friends.
  FriendManager::Instance().OnLineNum = 0;
  v->OnShowRequest();
  ASSERT_EQ(v->m_itemTitleList.size(), 2u);
  EXPECT_EQ(v->m_itemTitleList[0]->TxtTitle->GetText(), UIUtils::GetText(TextIdx::Social_Request) + "(0)");
  EXPECT_EQ(v->m_itemTitleList[1]->TxtTitle->GetText(), UIUtils::GetText(TextIdx::Social_Friends) + "(0/0)");
  EXPECT_TRUE(v->GoNotFriendInfo->ActiveSelf());
  // The two headers alone take 180, and they stay even when there is nothing to list under them.
  EXPECT_EQ(ContentHeight(*v), 180);
  EXPECT_TRUE(v->m_itemList.empty());
}

TEST_F(SocialPage, ApplicationsComeFirstThenTheFriendsAndRemovingRowsKeepsTheHeaders) {
  SocialView* v = Open();
  FriendManager& friends = FriendManager::Instance();
  friends.m_FriendRequestData = {Player(9, 10)};
  friends.m_FriendData = {Player(1, 100), Player(2, 300), Player(3, 500, 0), Player(4, 200)};
  friends.OnLineNum = 3;
  v->OnShowRequest();
  EXPECT_EQ(Uids(*v), (std::vector<std::int32_t>{9, 2, 4, 1, 3}));
  EXPECT_EQ(v->m_itemTitleList[0]->TxtTitle->GetText(), UIUtils::GetText(TextIdx::Social_Request) + "(1)");
  EXPECT_EQ(v->m_itemTitleList[1]->TxtTitle->GetText(), UIUtils::GetText(TextIdx::Social_Friends) + "(3/4)");
  // Each row adds 190 to the 180 of the headers: five rows make 1130, and after one removal four
  // rows make 940.
  EXPECT_EQ(ContentHeight(*v), 5 * 190 + 180);
  EXPECT_FALSE(v->GoNotFriendInfo->ActiveSelf());
  EXPECT_EQ(v->m_itemList[4]->MarkerIndex(), 0) << "offline";

  // Declining the application: its row goes, the header's count stays until the next rebuild.
  friends.m_FriendRequestData.clear();
  // With false only the row is taken out and the list is not rebuilt, which is why the header
  // below still says "(1)".
  v->OnRemoveItem(9, false);
  EXPECT_EQ(Uids(*v), (std::vector<std::int32_t>{2, 4, 1, 3}));
  EXPECT_EQ(v->m_itemTitleList[0]->TxtTitle->GetText(), UIUtils::GetText(TextIdx::Social_Request) + "(1)");
  EXPECT_EQ(ContentHeight(*v), 4 * 190 + 180);
  v->OnRemoveItem(77, false);
  EXPECT_EQ(v->m_itemList.size(), 4u) << "an unknown uid removes nothing";
  // Removing the last friend shows the hint.
  for (std::int32_t uid : {2, 4, 1, 3}) {
    // The friend leaves the manager's data before the row goes, so after the fourth round both are
    // empty and the hint has to appear.
    friends.RemoveFriendByFriendUid(uid);
    v->OnRemoveItem(uid, false);
  }
  EXPECT_TRUE(v->m_itemList.empty());
  EXPECT_TRUE(v->GoNotFriendInfo->ActiveSelf());
  // Agreeing to an application rebuilds the list.
  friends.m_FriendData = {Player(9, 10)};
  // With true the rows are built again from the manager's data. The application was cleared
  // earlier, so player 9 appears once, now as a friend.
  v->OnRemoveItem(9, true);
  EXPECT_EQ(Uids(*v), std::vector<std::int32_t>{9});
}

TEST_F(SocialPage, TheSearchSendsOnlyAnotherPlayersUid) {
  SocialView* v = Open();
  Tap(v->TabBtnList[1]->GetGameObject());
  Frames(1);
  // Opening the second tab asks for the recommendations once. Taking that request here keeps it
  // out of the search cases below.
  EXPECT_EQ(TakeCmds(), std::vector<int>{14001});
  EXPECT_EQ(v->TxtUid->GetText(), UIUtils::GetText(TextIdx::Social_MyID, kMe));
  EXPECT_FALSE(v->BtnSearchGray->Interactable()) << "nothing typed";
  // An entry has three possible outcomes: another player's uid is sent, the own uid 305 is ignored
  // without a word, and anything that is no valid uid shows the toast. "99999999999" consists of
  // digits only but does not fit a 32-bit uid.
  struct Case {
    const char* input;
    std::vector<int> sent;
    bool toast;
  } cases[] = {{"41", {14002}, false}, {"305", {}, false}, {"12x", {}, true}, {"-5", {}, true}, {"99999999999", {}, true}};
  for (const Case& c : cases) {
    // Forgets the toast of the previous case. Otherwise "-5" could pass on the message that "12x"
    // had left behind.
    MsgBox::Instance().lastTxt.reset();
    v->InputTxt->SetText(c.input);
    // Any typed text enables the button, even a wrong one; the input is judged only when the
    // search runs.
    EXPECT_TRUE(v->BtnSearchGray->Interactable());
    v->OnSearchsList();
    EXPECT_EQ(TakeCmds(), c.sent) << c.input;
    EXPECT_EQ(MsgBox::Instance().lastTxt == UIUtils::GetText(TextIdx::Social_WrongUID), c.toast) << c.input;
  }
  v->InputTxt->SetText("");
  v->OnSearchsList();
  EXPECT_TRUE(TakeCmds().empty());
}

TEST_F(SocialPage, RecommendationsFillTheFixedRowsAndASearchResultReplacesThem) {
  SocialView* v = Open();
  ASSERT_EQ(v->SocialItemDefault.size(), 3u);
  for (const auto& row : v->SocialItemDefault) ASSERT_NE(row.Get(), nullptr);
  ASSERT_NE(v->SocialItemRearch.Get(), nullptr);
  FriendManager& friends = FriendManager::Instance();
  // Two players for three fixed rows: the third row has to be hidden rather than left empty or
  // with old data.
  friends.m_FriendSearchData = {Player(41, 10), Player(42, 20)};
  v->SetSearchListData();
  EXPECT_TRUE(v->SocialItemDefault[0]->GetGameObject().ActiveSelf());
  EXPECT_TRUE(v->SocialItemDefault[1]->GetGameObject().ActiveSelf());
  EXPECT_FALSE(v->SocialItemDefault[2]->GetGameObject().ActiveSelf()) << "fewer entries than rows";
  // An application accepted drops the player from the recommendations.
  v->OnRemoveReseachItem(41);
  ASSERT_NE(v->SocialItemDefault[0]->GetData(), nullptr);
  // The remaining player moves up into the first row, so the gap closes and the second row is
  // hidden.
  EXPECT_EQ(v->SocialItemDefault[0]->GetData()->uid, 42);
  EXPECT_FALSE(v->SocialItemDefault[1]->GetGameObject().ActiveSelf());

  friends.m_FriendSearchByUid = Player(50, 30);
  v->OnSearchBack();
  // The fixed rows are hidden through their common parent. Their own active flags may still be
  // set, so the parent is the object to check.
  EXPECT_FALSE(v->SocialItemDefault[0]->GetTransform().Parent()->GetGameObject().ActiveSelf());
  EXPECT_TRUE(v->SocialItemRearch->GetGameObject().ActiveSelf());
  EXPECT_EQ(v->SocialItemRearch->TxtName->GetText(), "P50");
  // The same call also handles the single search result: it hides the row and clears the stored
  // player, so the result cannot come back when the page is drawn again.
  v->OnRemoveReseachItem(50);
  EXPECT_FALSE(v->SocialItemRearch->GetGameObject().ActiveSelf());
  EXPECT_EQ(friends.m_FriendSearchByUid, nullptr);
}
