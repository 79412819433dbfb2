// The how-to-play pages (turns, the lock, Play and the check), the bubble menu (one or two
// buttons, the arming delays), the mail page (rows and their envelopes, the detail view's
// buttons, reads and collections, the boxes when there is nothing to do, update notes newest
// first with their measured heights) and the leaderboard (the countdown's forms and its
// refetch, the own row's arrows, an empty list, which rows open the menu). Each screen is also
// drawn to a PNG beside the test.
#include <gtest/gtest.h>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/MailManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/BubbleMenuView.h"
#include "client/ui/screens/LeaderBoardView.h"
#include "client/ui/screens/NewAndEmailView.h"
#include "client/ui/screens/TutorialView.h"
#include "client/ui/screens/tests/ScreensTestKit.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace screentest;
using nlohmann::json;
using VastelProtocol::MailData;

namespace {
// Drives the tutorial, bubble menu, mail and leaderboard screens through the shared test fixture.
// The tests open a screen, feed it data as the server would, tap or call its handlers, and let
// frames run so that timers, layouts and closings take effect. They then compare widgets, stored
// values and the records kept in m_Calls, m_Analytics and the sent commands. Taking the commands
// also empties their record, so each check sees just what was sent since the last one. The small
// helpers read positions and build mails and leaderboard rows.
float X(const plat::GameObject& o) { return plat::RectTransform::Of(const_cast<plat::GameObject&>(o)).AnchoredPosition().x; }
float Height(const plat::GameObject& o) { return plat::RectTransform::Of(const_cast<plat::GameObject&>(o)).SizeDelta().y; }
bool Active(const plat::Component* c) { return c && c->GetGameObject().ActiveInHierarchy(); }

// Builds a mail whose reward map exists only when candy is given. The map does not depend on the
// type, so a mail of a type without reward can still carry candy, as the table of cases needs.
std::shared_ptr<MailData> Mail(int id, int type, int read, int received, std::optional<int> candy, std::string title = "Gift") {
  auto m = std::make_shared<MailData>();
  m->id = id;
  m->type = type;
  m->read = read;
  m->received = received;
  m->title = std::move(title);
  m->content = "A few words.";
  m->time = "1767225600";  // 2026-01-01
  if (candy) m->reward = std::map<std::string, std::int32_t>{{"candy", *candy}};
  return m;
}

// Builds a leaderboard entry. The sign of rise tells the direction of the move, and 0 means no
// move.
std::shared_ptr<VastelProtocol::FriendData> Row(int uid, const std::string& name, int trophy, int rank, int rise) {
  auto f = std::make_shared<VastelProtocol::FriendData>();
  f->uid = uid;
  f->name = name;
  f->avatar = "1";
  f->trophy = trophy;
  f->rank = rank;
  f->rise = rise;
  return f;
}

using ScreensMail = ScreensTest;
}  // namespace

// Walks to the last page, one page back, and forward again to Play, checking the strip, lights,
// buttons and analytics on the way. Mode 2 is held back from the start and must come out at the
// end.
TEST_F(ScreensMail, TheTutorialTurnsItsPagesWithALockAndPlaysTheHeldBackMode) {
  ASSERT_TRUE(ClientScreens::OpenTutorial(2));
  Frames(2);
  TutorialView* view = m_Mgr->GetUIViewInstance<TutorialView>();
  ASSERT_TRUE(view && view->RtContent && view->BtnNext && view->BtnPrev && view->BtnPlay);
  // Opening alone reports page 0.
  EXPECT_EQ(m_Analytics, std::vector<std::string>{"Tutorial:0"});
  EXPECT_FALSE(Active(view->BtnPlay.Get()));

  view->OnPrev();  // on page 0: nothing, no event
  EXPECT_EQ(view->c, 0);
  EXPECT_EQ(m_Analytics.size(), 1u);

  // The first tap turns to page 1 and locks both buttons, so the second one right after it must be
  // lost.
  Tap(view->BtnNext->GetGameObject());
  Tap(view->BtnNext->GetGameObject());  // within the lock: not taken
  EXPECT_EQ(view->c, 1);
  // Long enough for the 0.5 s lock to run out; without it the next tap would be lost too.
  Frames(20);
  // Three more turns from page 1 reach page 4, the last.
  for (int i = 0; i < 3; ++i) {
    Tap(view->BtnNext->GetGameObject());
    Frames(20);
  }
  EXPECT_EQ(view->c, 4);
  // Four turns of -1015 put the strip at -4060. Turns that overlapped would miss this.
  EXPECT_FLOAT_EQ(X(*view->RtContent), -4 * TutorialView::kPageWidth);
  EXPECT_TRUE(Active(view->BtnPlay.Get()));
  EXPECT_FALSE(Active(view->BtnNext.Get()));
  // The light of the page shown is the one that is on.
  for (std::size_t i = 0; i < view->GoLight.size(); ++i) EXPECT_EQ(view->GoLight[i]->ActiveSelf(), i == 4) << i;
  EXPECT_GE(Picture("tutorial_page5.png"), 8);
  view->OnNext();  // on page 4: nothing
  EXPECT_EQ(view->c, 4);

  Tap(view->BtnPrev->GetGameObject());
  Frames(20);
  EXPECT_EQ(view->c, 3);
  EXPECT_FALSE(Active(view->BtnPlay.Get()));
  EXPECT_TRUE(Active(view->BtnNext.Get()));
  // Turning back reports the page arrived at, so 3 appears a second time. The refused calls on
  // pages 0 and 4 left no entry.
  EXPECT_EQ(m_Analytics, (std::vector<std::string>{"Tutorial:0", "Tutorial:1", "Tutorial:2", "Tutorial:3", "Tutorial:4", "Tutorial:3"}));

  // The check stores 1, and 0 again.
  const std::string key = PlayerPrefsManager::TOTRIAL_FINISH();
  // Set with notification, unlike the reset in OnCreateView, so the handler runs and stores the
  // value.
  view->TglCheck->SetIsOn(true);
  EXPECT_EQ(PlayerPrefsManager::Instance().GetInt(key), 1);
  view->TglCheck->SetIsOn(false);
  EXPECT_EQ(PlayerPrefsManager::Instance().GetInt(key), 0);

  // Set by hand so that the later check shows OnPlay clearing it.
  CommonManager::Instance().m_IsTutorialFinish = true;
  // From page 3 back to page 4, where Play is offered.
  view->OnNext();
  Frames(20);
  view->OnPlay();
  // Closing takes effect by the next frame, after which the manager no longer finds the view.
  Frames(1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<TutorialView>(), nullptr);
  EXPECT_EQ(m_Calls, std::vector<std::string>{"Start(2)"});
  EXPECT_FALSE(CommonManager::Instance().m_IsTutorialFinish) << "the next start asks again";
  EXPECT_EQ(m_Analytics.back(), "Tutorial:100");
}

// Mode 7 fails the range test in OnPlay, so no start is recorded. The view still closes and 100 is
// still reported.
TEST_F(ScreensMail, PlayWithAModeOutsideOneToFourOnlyCloses) {
  ASSERT_TRUE(ClientScreens::OpenTutorial(7));
  Frames(2);
  m_Mgr->GetUIViewInstance<TutorialView>()->OnPlay();
  Frames(1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<TutorialView>(), nullptr);
  EXPECT_TRUE(m_Calls.empty());
  EXPECT_EQ(m_Analytics.back(), "Tutorial:100");
}

// The menu's layout follows from whether a remove action is given, and IsShow turns true after a
// delay. The frame steps are set to 0.02 s to place checks on both sides of that delay.
TEST_F(ScreensMail, TheBubbleMenuHasOneOrTwoButtonsAndArmsLate) {
  plat::GameObject& row = m_Engine.CreateObject("Row");
  BubbleMenuView* menu = m_Mgr->CreateUIViewInstance<BubbleMenuView>();
  ASSERT_TRUE(menu && menu->BgRect);
  int removed = 0;
  // With a remove action the menu has its tall form with View and Remove; the single BtnView1
  // stays hidden.
  menu->SetBgPosition(row, {}, [&] { ++removed; });
  EXPECT_FLOAT_EQ(Height(*menu->BgRect), BubbleMenuView::kTwoButtonHeight);
  EXPECT_TRUE(menu->BtnView->GetGameObject().ActiveSelf());
  EXPECT_TRUE(menu->BtnRemove->GetGameObject().ActiveSelf());
  EXPECT_FALSE(menu->BtnView1->GetGameObject().ActiveSelf());
  Frames(12, 0.02f);  // 0.24 s
  EXPECT_FALSE(BubbleMenuView::IsShow);
  Frames(20, 0.02f);  // 0.64 s
  EXPECT_TRUE(BubbleMenuView::IsShow);

  // Laid out again for another row: one button, disarmed for 0.5 s.
  menu->SetBgPosition(row, {}, {});
  // An empty remove action gives the one-button form, which uses BtnView1 in place of the pair.
  EXPECT_FLOAT_EQ(Height(*menu->BgRect), BubbleMenuView::kOneButtonHeight);
  EXPECT_TRUE(menu->BtnView1->GetGameObject().ActiveSelf());
  EXPECT_FALSE(menu->BtnRemove->GetGameObject().ActiveSelf());
  // 0.4 s after the new layout the menu is still disarmed, although it was armed before.
  Frames(20, 0.02f);
  EXPECT_FALSE(BubbleMenuView::IsShow);
  // 0.6 s in total, past the 0.5 s.
  Frames(10, 0.02f);
  EXPECT_TRUE(BubbleMenuView::IsShow);

  // A view button without an action just closes the menu.
  menu->OnClickView();
  Frames(1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BubbleMenuView>(), nullptr);
  EXPECT_FALSE(BubbleMenuView::IsShow);
  // The counter shows that neither the new layout nor closing ran the remove action given first.
  EXPECT_EQ(removed, 0);
}

// Runs seven mails through the list and then through the detail view, covering the five envelopes
// and the button choices. Index i is the same mail in the table, the list and the rows.
TEST_F(ScreensMail, MailRowsShowTheirEnvelopesAndTheDetailViewItsButtons) {
  auto* page = Page<NewAndEmailView>("Prefab/Home/NewAndEmailView");
  ASSERT_TRUE(page && page->GoItem && page->TSContent);
  page->OnShowEmail();
  EXPECT_EQ(TakeCmds(), std::vector<int>{17001});
  MailManager& mails = MailManager::Instance();
  // type, read, received, candy: icon; detail buttons
  struct Case {
    // The first four fields go into the mail; the rest are what the row and the detail view must
    // show.
    int m_Type, m_Read, m_Received;
    std::optional<int> m_Candy;
    int m_Icon;
    bool m_Collect, m_Ok, m_Reward;
  };
  const Case cases[] = {
      {0, 0, 0, 5, 2, false, true, false},             // type 0 with candy: reward envelope, only OK
      {1, 0, 0, 5, 0, false, true, false},             // no reward, whatever the map
      {3, 1, 0, 5, 1, false, true, false},
      {2, 0, 0, 30, 2, true, false, true},
      {4, 1, 0, 30, 3, true, false, true},
      {2, 1, 1, 30, 4, false, true, false},
      {2, 1, 0, std::nullopt, 1, false, false, false},  // a reward type without candy: no button
  };
  std::vector<std::shared_ptr<MailData>> list;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    list.push_back(Mail(static_cast<int>(i + 1), cases[i].m_Type, cases[i].m_Read, cases[i].m_Received, cases[i].m_Candy,
                        "Mail " + std::to_string(i + 1)));
  // Handing the list to the manager is enough to fill the live page, with one row for each mail.
  mails.ParseMailDataFromServer(list);
  ASSERT_EQ(page->m_itemList.size(), std::size(cases));
  // Seven rows of 170 give 1190.
  EXPECT_FLOAT_EQ(Height(*page->TSContent), 170.0f * static_cast<float>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ListItem_Email& row = *page->m_itemList[i];
    EXPECT_EQ(ListItem_Email::IconIndex(*row.GetData()), cases[i].m_Icon) << i;
    // Checks the sprite really set on the row, not just the index computed for it.
    EXPECT_EQ(row.ImgOpenIcon->GetSprite()->Name(), row.MailIcon[cases[i].m_Icon]) << i;
    EXPECT_EQ(row.GoNew->ActiveSelf(), cases[i].m_Read == 0) << i;
    EXPECT_EQ(row.TxtDelivery->GetText(), "Sent on 2026-01-01") << i;
  }
  Frames(2);
  EXPECT_GE(Picture("mail_list.png"), 10);
  // Drops what was sent so far, so that the loop below counts the commands caused by opening a
  // mail.
  Take();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    page->m_itemList[i]->OnClickSelf();
    Frames(2);
    EmailDetailView* detail = m_Mgr->GetUIViewInstance<EmailDetailView>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(Active(detail->BtnCollect.Get()), cases[i].m_Collect) << i;
    EXPECT_EQ(Active(detail->BtnOk.Get()), cases[i].m_Ok) << i;
    EXPECT_EQ(Shown(*detail, "Panel/Body/Reward"), cases[i].m_Reward) << i;
    // Opening an unread mail sends 17002, here for indices 0, 1 and 3. The others are already read
    // and send nothing.
    EXPECT_EQ(TakeCmds(), cases[i].m_Read == 0 ? std::vector<int>{17002} : std::vector<int>{}) << i;
    // Closed, and given a frame to go, so the next lookup finds the new detail view and not this
    // one.
    detail->OnClickClose();
    Frames(1);
  }
}

// Follows one mail through reading and collecting, then opens a long one to check the layout. The
// manager shares these mail records, so changes can be read from gift directly.
TEST_F(ScreensMail, ADetailReadsOnceCollectsOnceAndMovesItsRewardBelowALongBody) {
  auto* page = Page<NewAndEmailView>("Prefab/Home/NewAndEmailView");
  ASSERT_TRUE(page);
  MailManager& mails = MailManager::Instance();
  std::string body = "Thank you for playing in the first season.";
  for (int i = 0; i < 4; ++i) body += " Your league, your friends and your rank all count towards the reward.";
  auto gift = Mail(42, 2, 0, 0, 30, "Season reward");
  gift->content = "Short.";
  auto letter = Mail(43, 2, 0, 0, 10, "A long letter");
  // The doubled text has to push the reward panel down; the short body of the first mail does not.
  letter->content = body + body;
  mails.ParseMailDataFromServer({gift, letter});

  page->m_itemList[0]->OnClickSelf();
  Frames(3);
  EmailDetailView* detail = m_Mgr->GetUIViewInstance<EmailDetailView>();
  ASSERT_TRUE(detail);
  auto read = Take();
  // Opening the unread mail sent a single request, kept here so that it can be answered by hand.
  ASSERT_EQ(read.size(), 1u);
  // The mail counts as read once this answer arrives, and the row's new mark goes with it.
  Answer(*read[0], {{"status", "1"}});
  EXPECT_EQ(gift->read, 1);
  EXPECT_FALSE(page->m_itemList[0]->GoNew->ActiveSelf()) << "the row was marked read";
  EXPECT_GE(Picture("mail_detail.png"), 8);
  EXPECT_NE(TextAt(*detail, "Panel/Body/Reward/Amount").find("30"), std::string::npos);

  // Collecting marks the mail and swaps the buttons at once; no answer to 17003 is given before
  // the checks.
  Tap(detail->BtnCollect->GetGameObject());
  EXPECT_EQ(gift->received, 1);
  EXPECT_TRUE(Active(detail->BtnOk.Get()));
  EXPECT_FALSE(Active(detail->BtnCollect.Get()));
  EXPECT_EQ(m_Calls, std::vector<std::string>{"GainReward(30)"});
  EXPECT_EQ(TakeCmds(), std::vector<int>{17003});
  // Called directly because the button is already hidden; the handler itself must refuse.
  detail->OnClickCollect();
  EXPECT_TRUE(Take().empty()) << "collecting twice is refused";
  detail->OnClickClose();
  Frames(1);
  // Reopened after the read answer: no second 17002.
  page->m_itemList[0]->OnClickSelf();
  Frames(2);
  EXPECT_TRUE(Take().empty());
  m_Mgr->GetUIViewInstance<EmailDetailView>()->OnClickClose();
  Frames(1);

  page->m_itemList[1]->OnClickSelf();
  Frames(3);
  detail = m_Mgr->GetUIViewInstance<EmailDetailView>();
  ASSERT_TRUE(detail);
  const plat::Text& content = *detail->TxtContent;
  const float h = plat::RectTransform::Of(const_cast<plat::GameObject&>(content.GetGameObject())).AnchoredPosition().y -
                  content.PreferredHeight() - 10;
  // A precondition of the test: a shorter text would leave the panel where it is and the next
  // checks would not apply.
  ASSERT_LT(h, EmailDetailView::kRewardPanelLowest) << "the body is long enough";
  plat::Transform* panel = detail->GetTransform().Find("Panel/Body/Reward");
  ASSERT_TRUE(panel);
  // The panel sits 100 below that line. With h at -800 it would be at -900.
  EXPECT_FLOAT_EQ(plat::RectTransform::Of(panel->GetGameObject()).AnchoredPosition().y, h - 100);
  // The body grows to match: h at -800 would give a height of 1080.
  EXPECT_FLOAT_EQ(Height(content.GetTransform().Parent()->GetGameObject()), 280 - h);
}

// One mail is tried in two states, so each button meets both its empty case and its working case.
// The update notes follow.
TEST_F(ScreensMail, NothingToDeleteOrCollectShowsABoxAndUpdateNotesComeNewestFirst) {
  auto* page = Page<NewAndEmailView>("Prefab/Home/NewAndEmailView");
  ASSERT_TRUE(page);
  MailManager& mails = MailManager::Instance();
  // Unread with an uncollected reward, so there is nothing to delete but something to collect.
  mails.ParseMailDataFromServer({Mail(1, 2, 0, 0, 5)});
  page->OnDeleteReadMail();
  EXPECT_EQ(TakeBox(), UIUtils::GetText(TextIdx::MailUI_Delete_Read_Mail_No_Read_Mail));
  page->OnCollectAllEmail();
  EXPECT_EQ(TakeBox(), "");
  EXPECT_EQ(TakeCmds(), std::vector<int>{17006});
  // The same mail, now read and collected, which turns both outcomes around.
  mails.ParseMailDataFromServer({Mail(1, 2, 1, 1, 5)});
  page->OnCollectAllEmail();
  EXPECT_EQ(TakeBox(), UIUtils::GetText(TextIdx::MailUI_Collect_All_No_Reward));
  page->OnDeleteReadMail();
  EXPECT_EQ(TakeCmds(), std::vector<int>{17005});

  // Given oldest first, so the page has to reverse them.
  const std::vector<VastelProtocol::VersionUpData> notes = {
      {"0.0.15", "Friend rooms."}, {"0.0.16", "The gauntlet: an exhibition fight of the season's champions, with mastery that grows."},
      {"0.0.17", "Leagues and the season leaderboard."}};
  mails.InitVersionData(&notes);
  // The rows measure their text at the end of a frame and the page stacks them after that, so
  // heights are not ready at once.
  Frames(4);
  ASSERT_EQ(page->m_UpdateList.size(), 3u);
  float top = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    ListItem_New& row = *page->m_UpdateList[i];
    // Row 0 shows notes[2], version 0.0.17, and row 2 shows notes[0].
    EXPECT_EQ(row.Txt_Title->GetText(), notes[2 - i].version);
    EXPECT_FLOAT_EQ(row.ItemHeight, row.Txt_Content->PreferredHeight() + 130);
    // Each row starts where the ones above it end. Heights of 200 and 250 would put the third row
    // at -450.
    EXPECT_FLOAT_EQ(plat::RectTransform::Of(row.GetGameObject()).AnchoredPosition().y, -top);
    top += row.ItemHeight;
  }
  EXPECT_FLOAT_EQ(Height(*page->TSUpdateContent), top);
  mails.InitVersionData(&notes);  // built once per page
  EXPECT_EQ(page->m_UpdateList.size(), 3u);
}

// Checks the countdown text at its limits first, then lets a real countdown of 1 s run out on an
// empty leaderboard.
TEST_F(ScreensMail, TheLeaderboardCountsDownInItsTwoFormsAndAsksAgainOnceAfterTheEnd) {
  struct Case {
    std::int32_t m_Left;
    std::string m_Text;
  };
  // 90000 s is one day and one hour, given as days, hours and minutes. From 86399 down the form is
  // hours, minutes and seconds. A zero in the middle of the first form or at the front of the
  // second is a single "0", and below zero the reset text appears.
  const Case cases[] = {
      {90000, UIUtils::GetText(TextIdx::Rank_CD, "01", "01", "00")},
      {86400, UIUtils::GetText(TextIdx::Rank_CD, "01", "0", "00")},
      {86399, UIUtils::GetText(TextIdx::Rank_CD1, "23", "59", "59")},
      {0, UIUtils::GetText(TextIdx::Rank_CD1, "0", "00", "00")},
      {-1, UIUtils::GetText(TextIdx::Rank_reset)},
  };
  for (const Case& c : cases) EXPECT_EQ(LeaderBoardView::CountdownText(c.m_Left), c.m_Text) << c.m_Left;

  auto* panel = Page<LeaderBoardView>("Prefab/Home/LeaderBoardView");
  ASSERT_TRUE(panel && panel->mTxtCd && panel->itemMyView);
  VastelProtocol::R_GetLeaderBoard answer({});
  // Rank 501 with a rise of 3: the move would call for an arrow, yet the row must show none at
  // this rank.
  answer.sinfo = Row(kMe, "Me", 40, 501, 3);
  // The shortest countdown, so that its end comes within a few simulated seconds.
  answer.sleft_time = 1;
  answer.sseason = 3;
  ClientScreens::LeaderBoardSetData(answer);
  Frames(1);
  // An empty list: height 0, the own row and the countdown still shown.
  EXPECT_TRUE(panel->ItemList.empty());
  EXPECT_FLOAT_EQ(Height(*panel->RTContent), 0);
  EXPECT_EQ(TextAt(*panel, "seasonreward/Titlebg/Text"), UIUtils::GetText(TextIdx::Rank_Season, 3));
  EXPECT_EQ(panel->mTxtCd->GetText(), LeaderBoardView::CountdownText(1));
  const LeaderBoardItemView& mine = *panel->itemMyView;
  EXPECT_EQ(mine.TxtRank->GetText(), "501");
  for (const char* arrow : {"uparrow", "Downarrow", "same"}) EXPECT_FALSE(Shown(mine, arrow)) << "rank 501: " << arrow;
  EXPECT_FALSE(Shown(mine, "Rankbg"));

  // Past the end: the reset text once, and one request 5 s later.
  Frames(75, 1.0f / 30);  // 2.5 s
  EXPECT_EQ(panel->mTxtCd->GetText(), UIUtils::GetText(TextIdx::Rank_reset));
  EXPECT_EQ(panel->mTime, 0);
  // The end of the countdown does not send the request itself; the wait comes first.
  EXPECT_TRUE(Take().empty());
  // Another 5 s, which brings the one request.
  Frames(150, 1.0f / 30);
  EXPECT_EQ(TakeCmds(), std::vector<int>{13001});
  // Ten more seconds without an answer show that the request is not repeated.
  Frames(300, 1.0f / 30);
  EXPECT_TRUE(Take().empty());
}

// Uses a list with a riser, the player and a faller, so the three marks can be compared, and then
// taps the player's row and another one.
TEST_F(ScreensMail, LeaderboardRowsShowTheirMovesAndOnlyOthersOpenTheMenu) {
  auto* panel = Page<LeaderBoardView>("Prefab/Home/LeaderBoardView");
  ASSERT_TRUE(panel);
  VastelProtocol::R_GetLeaderBoard answer({});
  // The own row says the same rank as the list.
  answer.sinfo = Row(kMe, "Me", 1200, 2, 0);
  // The rises 2, 0 and -4 lead to the up arrow, the same mark and the down arrow.
  answer.slist = {Row(9, "Nine", 2400, 1, 2), Row(kMe, "Me", 1200, 2, 0), Row(11, "<b>Elves</b>", 900, 3, -4)};
  answer.sleft_time = 90000;
  answer.sseason = 4;
  panel->SetData(answer);
  Frames(2);
  ASSERT_EQ(panel->ItemList.size(), 3u);
  EXPECT_FLOAT_EQ(Height(*panel->RTContent), 3 * LeaderBoardView::kRowHeight);
  EXPECT_TRUE(Shown(*panel->itemMyView, "same")) << "rank 2, rise 0";
  EXPECT_EQ(panel->itemMyView->TxtRank->GetText(), "2");
  const LeaderBoardItemView& first = *panel->ItemList[0];
  EXPECT_EQ(first.TxtRank->GetText(), "1");
  EXPECT_TRUE(Shown(first, "myrank/uparrow"));
  EXPECT_EQ(TextAt(first, "myrank/uparrow/Text"), "2");
  EXPECT_TRUE(Shown(*panel->ItemList[2], "myrank/Downarrow"));
  // The name contains markup that the text widget could take as a style, so it must be shown
  // literally.
  EXPECT_EQ(panel->ItemList[2]->TxtName->VisibleText(), "<b>Elves</b>") << "a name is shown as typed";
  EXPECT_EQ(panel->ItemList[2]->TxtName->Lines().size(), 1u) << "on one line";
  // The arrow gives the direction, so -4 is written without its sign.
  EXPECT_EQ(TextAt(*panel->ItemList[2], "myrank/Downarrow/Text"), "4");
  EXPECT_TRUE(Shown(*panel->ItemList[1], "myrank/same"));
  EXPECT_EQ(panel->mTxtCd->GetText(), UIUtils::GetText(TextIdx::Rank_CD, "01", "01", "00"));
  EXPECT_GE(Picture("leaderboard.png"), 8);

  panel->ItemList[1]->OnClickItemSelf();  // the own row
  Frames(1);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BubbleMenuView>(), nullptr);
  panel->ItemList[2]->OnClickItemSelf();
  Frames(1);
  BubbleMenuView* menu = m_Mgr->GetUIViewInstance<BubbleMenuView>();
  ASSERT_TRUE(menu);
  // No remove action comes from the leaderboard, so the menu has its one-button form.
  EXPECT_FLOAT_EQ(Height(*menu->BgRect), BubbleMenuView::kOneButtonHeight);
  // Viewing the player sends one command, 12006.
  menu->OnClickView();
  auto record = Take();
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0]->CmdId, 12006);
}

// The same screens drawn in Japanese, Russian and Thai (<screen>_<language>.png): each text fits
// its widget and has its glyphs.
TEST_F(ScreensMail, TheScreensInJapaneseRussianAndThai) {
  for (const auto& [language, tag] : {std::pair{TextManager::JP, "jp"}, std::pair{TextManager::RU, "ru"}, std::pair{TextManager::THAI, "thai"}}) {
    // Loaded before the screens are built, so that their texts come from this language.
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(language));
    const std::string suffix = std::string("_") + tag + ".png";
    ASSERT_TRUE(ClientScreens::OpenTutorial(2));
    Frames(2);
    EXPECT_GE(Picture("tutorial" + suffix), 8);
    m_Mgr->CloseAll();
    Frames(1);

    auto* page = Page<NewAndEmailView>("Prefab/Home/NewAndEmailView");
    ASSERT_TRUE(page);
    page->OnShowEmail();
    // One unread reward mail and one read mail without candy, so the picture holds two different
    // envelopes.
    MailManager::Instance().ParseMailDataFromServer({Mail(1, 2, 0, 0, 30, "Season reward"), Mail(2, 0, 1, 0, std::nullopt)});
    Frames(2);
    EXPECT_GE(Picture("mail_list" + suffix), 10);
    page->m_itemList[0]->OnClickSelf();
    Frames(3);
    ASSERT_TRUE(m_Mgr->GetUIViewInstance<EmailDetailView>());
    EXPECT_GE(Picture("mail_detail" + suffix), 8);
    m_Mgr->CloseAll();
    // The page is no view of the manager's, so CloseAll does not cover it and it is destroyed by
    // hand. The frame that follows lets this take effect before the next page is made.
    m_Engine.Destroy(&page->GetGameObject());
    Frames(1);
    // Empties the record of commands before the leaderboard part.
    Take();

    auto* board = Page<LeaderBoardView>("Prefab/Home/LeaderBoardView");
    ASSERT_TRUE(board);
    VastelProtocol::R_GetLeaderBoard answer({});
    answer.sinfo = Row(kMe, "Me", 1200, 500, 0);
    answer.slist = {Row(9, "Nine", 2400, 1, 2), Row(kMe, "Me", 1200, 2, 0)};
    answer.sleft_time = 90000;
    answer.sseason = 4;
    board->SetData(answer);
    Frames(2);
    EXPECT_GE(Picture("leaderboard" + suffix), 8);
    m_Engine.Destroy(&board->GetGameObject());
    Frames(1);
  }
}
