// The profiles: the rename rules; the own profile opened from the home screen's avatar and filled
// by its record (grid order, the chosen avatar, favourite, level bar); choosing an avatar; the
// rename through the input; the avatar draw; another player's profile from a social row.
#include <gtest/gtest.h>

#include "client/home/ProfileViews.h"
#include "client/home/SocialItems.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "client/services/protocol/FriendProtocol.h"
#include "client/services/protocol/ProfileProtocol.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "config/ConfigLibInterface.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace hometest;
using profilename::Verdict;

TEST(ProfileNames, RenameRules) {
  struct Case {
    const char* m_Input;
    Verdict m_Verdict;
    const char* m_After;  // the input once checked
  };
  const Case cases[] = {
      {"", Verdict::Refused, ""},
      {"Ann", Verdict::Unchanged, "Ann"},  // the current name
      {"Bob7", Verdict::Send, "Bob7"},
      {"Bo b", Verdict::Refused, "Bo b"},
      {"Bo-b", Verdict::Refused, "Bo-b"},
      {"Bob_", Verdict::Refused, "Bob_"},
      {"<b>x</b>", Verdict::Refused, "<b>x</b>"},
      {"Δημήτρης", Verdict::Send, "Δημήτρης"},  // another script's letters
      {"山田太郎٣", Verdict::Send, "山田太郎٣"},  // and digits
      {"Ann😀", Verdict::Refused, "Ann😀"},
      {"abc\xff", Verdict::Refused, "abc\xff"},  // not UTF-8
      {"abcdefghijklm", Verdict::Send, "abcdefghijkl"},  // 13 letters: cut to 12
      {"abcdefghijkl m", Verdict::Send, "abcdefghijkl"},  // the cut comes before the check
      {"ÀÉÎÕÜàéîõüçñß", Verdict::Send, "ÀÉÎÕÜàéîõüçñ"},  // cut by letters, not bytes
  };
  for (const Case& c : cases) {
    std::string input = c.m_Input;
    EXPECT_EQ(profilename::Check("Ann", input), c.m_Verdict) << c.m_Input;
    EXPECT_EQ(input, c.m_After) << c.m_Input;
  }
  EXPECT_EQ(profilename::Length("山田"), 2u);
}

namespace {

class ProfileTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    CommonManager& common = CommonManager::Instance();
    common.Avatar = "3";
    common.BoughtAvatarId = {1, 3, 5};
    common.SetScrapeTimes(0);
    common.ScrapeNotiState = 0;
    NetworkRequests::IsAddFriendBack = true;
    FriendManager::Instance().m_FriendData.clear();
  }
  void TearDown() override {
    VastelProtocol::R_GetUserInfo fresh(nullptr);  // account exp 0 again
    CommonManager::Instance().SetUserData(fresh);
    CommonManager::Instance().BoughtAvatarId.clear();
    CommonManager::Instance().Avatar = "1";
    FriendManager::Instance().m_FriendData.clear();
    HomeTest::TearDown();
  }
  static nlohmann::json Record(std::int32_t uid, const std::string& name, std::int32_t favourite = 2001, int draws = 0) {
    return {{"uid", uid}, {"name", name}, {"avatar", "3"}, {"trophy", 700}, {"best_trophy", 950}, {"favorite", favourite},
            {"topOne", "4"}, {"topThree", "11"}, {"avatar_scrape_times", draws}};
  }
  // Taps the home screen's avatar and answers the own record.
  PlayerProfileView* OpenOwn(nlohmann::json record = {}) {
    HomeView* home = OpenHome();
    Take();
    Tap(home->BtnPlayerInfo->GetGameObject());
    auto sent = Take();
    EXPECT_EQ(sent.size(), 1u);
    PlayerProfileView* view = m_Mgr->GetUIViewInstance<PlayerProfileView>();
    EXPECT_NE(view, nullptr);
    if (!view || sent.empty()) return nullptr;
    EXPECT_EQ(sent[0]->CmdId, 12006);
    EXPECT_FALSE(view->GetGameObject().ActiveSelf()) << "hidden until the record comes";
    Answer(*sent[0], record.is_null() ? Record(kMe, "Ann") : record);
    Frames(1);
    EXPECT_TRUE(view->GetGameObject().ActiveSelf());
    return view;
  }
  std::vector<int> GridIndexes(const PlayerProfileView& view) {
    std::vector<int> out;
    for (const auto& cell : view.m_Cells) out.push_back(cell->avatarD->Ref().m_Idx);
    return out;
  }
};

}  // namespace

TEST_F(ProfileTest, TheHomeAvatarOpensTheOwnProfileFilledByItsRecord) {
  PlayerProfileView* view = OpenOwn();
  ASSERT_NE(view, nullptr);
  // Owned avatars from the last owned to the first, then every avatar everybody has.
  EXPECT_EQ(GridIndexes(*view), (std::vector<int>{5, 3, 1, 9, 10, 11, 12, 13, 14, 15}));
  ASSERT_NE(ItemAvatarView::SelectedItem.Get(), nullptr);
  EXPECT_EQ(ItemAvatarView::SelectedItem->avatarD->Ref().m_Idx, 3);
  for (const auto& cell : view->m_Cells) EXPECT_EQ(cell->ImgLight->Enabled(), cell.Get() == ItemAvatarView::SelectedItem.Get());
  EXPECT_EQ(view->TxtUid->GetText(), UIUtils::GetText(TextIdx::Social_MyID, kMe));
  EXPECT_EQ(view->TxtLikeCardName->GetText(), UIUtils::GetText("Unit_Name_2001"));
  EXPECT_EQ(view->TxtTrophyMax->GetText(), "950");
  EXPECT_EQ(view->TxtWins->GetText(), "4");
  EXPECT_EQ(view->TxtTops->GetText(), "11");
  EXPECT_EQ(view->InputTxt->GetText(), "Ann");
  EXPECT_EQ(view->TxtEditNameCostNum->GetText(), "100");
  EXPECT_FALSE(view->GAvatar->ActiveSelf());
  EXPECT_FALSE(view->GoChangeName->ActiveSelf());
  // The favourite shows only for card units.
  for (const int id : {2000, 5000, 1001}) EXPECT_EQ(PlayerProfileView::FavouriteName(id), "") << id;
  // The level bar: at the top level full, with the last level's span twice.
  EXPECT_EQ(PlayerProfileView::AccountExpBar(0).m_Text, "0/150");
  const PlayerProfileView::ExpBar top = PlayerProfileView::AccountExpBar(1000000);
  EXPECT_EQ(top.m_Level, 30);
  EXPECT_FLOAT_EQ(top.m_Value, 1);
  EXPECT_EQ(top.m_Text, "1550/1550");

  // Choosing an avatar from the grid: the old cell unlit, the pictures swapped, the command sent.
  Tap(view->BtnChangeAvatar->GetGameObject());
  EXPECT_TRUE(view->GAvatar->ActiveSelf());
  EXPECT_EQ(CommonManager::Instance().ScrapeNotiState, 3);
  ItemAvatarView* before = ItemAvatarView::SelectedItem.Get();
  ItemAvatarView* nine = view->m_Cells[3].Get();
  Tap(nine->GetGameObject());
  EXPECT_EQ(ItemAvatarView::SelectedItem.Get(), nine);
  EXPECT_FALSE(before->IsChoose());
  EXPECT_TRUE(nine->IsChoose());
  EXPECT_EQ(view->RWImgAvatar->GetTexture(), nine->RWAvatar->GetTexture());
  EXPECT_EQ(HomeView::Instance()->RwAvatar->GetTexture(), nine->RWAvatar->GetTexture());
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->CmdId, 12004);
  EXPECT_EQ(static_cast<VastelProtocol::R_ChangeAvatar&>(*sent[0]).cavatar, "9");
  Tap(nine->GetGameObject());  // already chosen
  EXPECT_TRUE(Take().empty());

  // The return button closes it.
  Tap(view->BtnReturn->GetGameObject());
  Frames(1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<PlayerProfileView>(), nullptr);
}

TEST_F(ProfileTest, RenamingThroughTheInput) {
  PlayerProfileView* view = OpenOwn();
  ASSERT_NE(view, nullptr);
  plat::InputField& input = *view->InputTxt.Get();
  Tap(view->BtnEditName->GetGameObject());
  EXPECT_TRUE(view->GoChangeName->ActiveSelf());
  EXPECT_EQ(input.GetText(), "Ann");
  // Typing: 13 letters are cut to 12; an empty input disables the edit button.
  input.SetText("abcdefghijklm");
  EXPECT_EQ(input.GetText(), "abcdefghijkl");
  input.SetText("");
  EXPECT_FALSE(view->BtnEditName->Interactable());
  // The unchanged name sends nothing and opens no box.
  input.SetTextWithoutNotify("Ann");
  view->OnClickEditNameOk();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(BoxTitle(), "");
  // A space is refused with the box, nothing sent.
  input.SetTextWithoutNotify("Ann B");
  Tap(view->BtnChangeNameOk->GetGameObject());
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(BoxTitle(), UIUtils::GetText(TextIdx::MsgBox_Oops));
  EXPECT_EQ(BoxText(), UIUtils::GetText(TextIdx::MsgBox_WrongName));
  TapBox(true);
  // A good name is sent; the panel hides and the name display shows it.
  input.SetTextWithoutNotify("Анна");
  Tap(view->BtnChangeNameOk->GetGameObject());
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->CmdId, 12005);
  EXPECT_EQ(static_cast<VastelProtocol::R_ChangeName&>(*sent[0]).cname, "Анна");
  EXPECT_FALSE(view->GoChangeName->ActiveSelf());
  EXPECT_EQ(view->InputChangeName->GetText(), "Анна");
  Answer(*sent[0], {{"status", "1"}});
  EXPECT_EQ(CommonManager::Instance().NickName, "Анна");
  EXPECT_EQ(HomeView::Instance()->TxtNickName->GetText(), "Анна");
}

TEST_F(ProfileTest, TheAvatarDrawShowsTheWonAvatarAndAddsItsCell) {
  CommonManager& common = CommonManager::Instance();
  PlayerProfileView* view = OpenOwn(Record(kMe, "Ann", 2001, 1));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->ScrapeRoot->ActiveSelf());
  EXPECT_FALSE(view->NoScrapeRoot->ActiveSelf());
  EXPECT_EQ(view->ScrapeTimes->GetText(), "1");

  Tap(view->BtnScrape->GetGameObject());
  EXPECT_FALSE(view->BtnScrape->Interactable());
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->CmdId, 12007);
  Answer(*sent[0], {{"status", "1"}, {"avatar", "7"}});
  EXPECT_TRUE(view->TextureAniNewAvatar->GetGameObject().ActiveSelf());
  EXPECT_EQ(common.BoughtAvatarId.back(), 7);
  Frames(80, 1.0f / 30);  // 2.7 s
  EXPECT_FALSE(view->GetAvatarRoot->ActiveSelf());
  Frames(12, 1.0f / 30);
  ASSERT_TRUE(view->GetAvatarRoot->ActiveSelf());
  Tap(view->BtnConfirmAvatar->GetGameObject());
  EXPECT_FALSE(view->GetAvatarRoot->ActiveSelf());
  EXPECT_EQ(GridIndexes(*view).front(), 7);
  EXPECT_FALSE(view->m_Cells.front()->IsChoose());
  EXPECT_TRUE(view->BtnScrape->Interactable());
  // No draw left: the tip names the next account level with a draw (level 5 from level 1).
  EXPECT_FALSE(view->ScrapeRoot->ActiveSelf());
  EXPECT_TRUE(view->NoScrapeRoot->ActiveSelf());
  EXPECT_EQ(view->TxtNoScrapeTips->GetText(), UIUtils::GetText("Play_nexttime", 5));

  // A won avatar the table lacks changes nothing: the button stays locked.
  common.SetScrapeTimes(1);
  view->refreshScrapeStatus();
  Tap(view->BtnScrape->GetGameObject());
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  const std::size_t cells = view->m_Cells.size();
  Answer(*sent[0], {{"status", "1"}, {"avatar", "99"}});
  Frames(100, 1.0f / 30);
  EXPECT_FALSE(view->GetAvatarRoot->ActiveSelf());
  EXPECT_EQ(view->m_Cells.size(), cells);
  EXPECT_FALSE(view->BtnScrape->Interactable());

  // At the top account level no level brings a draw: the tip keeps its text.
  VastelProtocol::R_GetUserInfo info(nullptr);
  info.suid = kMe;
  info.sname = "Ann";
  info.savatar = "3";
  info.sexp = 1000000;
  common.SetUserData(info);
  common.SetScrapeTimes(0);
  view->TxtNoScrapeTips->SetText("kept");
  view->refreshScrapeStatus();
  EXPECT_TRUE(view->NoScrapeRoot->ActiveSelf());
  EXPECT_EQ(view->TxtNoScrapeTips->GetText(), "kept");
}

TEST_F(ProfileTest, AnotherPlayersProfileFromASocialRow) {
  HomeView* home = OpenHome();
  ASSERT_NE(home, nullptr);
  Take();
  auto friendRow = std::make_shared<VastelProtocol::FriendData>();
  friendRow->uid = 40;
  friendRow->name = "Bea";
  FriendManager::Instance().m_FriendData = {friendRow};
  for (const auto& [uid, isFriend] : {std::pair{41, false}, std::pair{40, true}}) {
    NetworkRequests::GetUserRecord(uid);
    auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    Answer(*sent[0], Record(uid, "<color=red>Cid</color>", 5000));
    Frames(2);
    auto* view = m_Mgr->GetUIViewInstance<OtherPlayerProfileView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_uid, uid);
    EXPECT_EQ(view->TxtNickName->GetText(), "<color=red>Cid</color>");
    EXPECT_FALSE(view->TxtNickName->m_RichText);
    EXPECT_EQ(view->TxtLeagueScore->GetText(), "700");
    EXPECT_EQ(view->TxtLikeCardName->GetText(), "");
    EXPECT_EQ(view->TxtUid->GetText(), UIUtils::GetText(TextIdx::Social_MyID, uid));
    EXPECT_EQ(view->BtnAddFriend->GetGameObject().ActiveSelf(), !isFriend) << uid;
    if (!isFriend) {
      Tap(view->BtnAddFriend->GetGameObject());
      EXPECT_FALSE(view->BtnAddFriend->Interactable());
      sent = Take();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0]->CmdId, 14003);
      EXPECT_EQ(static_cast<VastelProtocol::R_ApplyToAddFriend&>(*sent[0]).ctoUid, "41");
      Answer(*sent[0], {{"status", "1"}});
      EXPECT_EQ(BoxText(), UIUtils::GetText(TextIdx::Add_friends_request));
      TapBox(true);
    }
    Tap(view->BtnReturn->GetGameObject());
    Frames(1);
    EXPECT_EQ(m_Mgr->GetUIViewInstance<OtherPlayerProfileView>(), nullptr);
  }
}
