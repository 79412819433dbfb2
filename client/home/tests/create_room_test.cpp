// The friend room screen's rules: seat strings, the seat-count toggles' refresh for the number
// of seats, and the humans and bots a start asks for.
#include <gtest/gtest.h>

#include "client/home/CreateRoomView.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/FriendManager.h"
#include "client/services/protocol/FriendRoomProtocol.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace hometest;

TEST(SeatStrings, FieldsReadAsNumbersAndAnythingElseAsZero) {
  struct Case {
    const char* seat;
    std::int32_t uid, avatar, state;
  } cases[] = {{"305|4|1", 305, 4, 1}, {"77|2|0", 77, 2, 0}, {"77|x|", 77, 0, 0}, {"", 0, 0, 0}, {"9|1|1|extra", 9, 1, 1}};
  for (const Case& c : cases) {
    const SeatInfo s = SeatInfo::Parse(c.seat);
    EXPECT_EQ(s.uid, c.uid) << c.seat;
    EXPECT_EQ(s.avatar, c.avatar) << c.seat;
    EXPECT_EQ(s.state, c.state) << c.seat;
  }
}

namespace {
using FriendRoom = HomeTest;

CreateRoomView& MakeRoomView(plat::Engine& engine) {
  plat::GameObject& root = engine.CreateObject("Room");
  CreateRoomView& v = root.AddComponent<CreateRoomView>();
  plat::Toggle* toggles[3];
  plat::Text* labels[3];
  for (int i = 0; i < 3; ++i) {
    plat::GameObject& o = engine.CreateObject("Tgl");
    o.GetTransform().SetParent(&root.GetTransform(), false);
    toggles[i] = &o.AddComponent<plat::Toggle>();
    labels[i] = &o.AddComponent<plat::Text>();
  }
  v.TglPlayers4 = toggles[0];
  v.TglPlayers6 = toggles[1];
  v.TglPlayers8 = toggles[2];
  v.TxtTglPlayers4 = labels[0];
  v.TxtTglPlayers6 = labels[1];
  v.TxtTglPlayers8 = labels[2];
  return v;
}

std::vector<std::string> Seats(int n) {
  std::vector<std::string> seats;
  for (int i = 0; i < n; ++i) seats.push_back(std::to_string(i == 0 ? 305 : 400 + i) + "|1|1");
  return seats;
}
}  // namespace

TEST_F(FriendRoom, TheTogglesFollowTheNumberOfSeatsAndTheStartFillsWithBots) {
  OpenHome();
  FriendManager& friends = FriendManager::Instance();
  friends.RoomId = 12;
  struct Case {
    int seats;
    int chosenBefore;  // the toggle on before the refresh
    int chosen;
    bool can4, can6;
    int bots;
  } cases[] = {
      {2, 4, 4, true, true, 2}, {3, 6, 6, true, true, 3}, {4, 8, 8, true, true, 4},
      {5, 4, 6, false, true, 1}, {6, 8, 8, false, true, 2}, {7, 4, 8, false, false, 1}, {8, 4, 8, false, false, 0},
  };
  for (const Case& c : cases) {
    friends.m_FriendRoomSeat = Seats(c.seats);
    CreateRoomView& v = MakeRoomView(m_Engine);
    Frames(2);
    (c.chosenBefore == 4 ? v.TglPlayers4 : c.chosenBefore == 6 ? v.TglPlayers6 : v.TglPlayers8)->SetIsOn(true);
    Frames(1);
    v.DoRefreshToggles();
    Frames(1);
    EXPECT_EQ(v.ChosenSeats(), c.chosen) << c.seats;
    EXPECT_EQ(v.TglPlayers4->Interactable(), c.can4) << c.seats;
    EXPECT_EQ(v.TglPlayers6->Interactable(), c.can6) << c.seats;
    EXPECT_EQ(CreateRoomView::BotsFor(v.ChosenSeats(), c.seats), c.bots) << c.seats;
    const int on = v.TglPlayers4->IsOn() + v.TglPlayers6->IsOn() + v.TglPlayers8->IsOn();
    EXPECT_EQ(on, 1) << c.seats;
    m_Engine.DestroyNow(&v.GetGameObject());
  }
  // Back to four seats: 4 and 6 are selectable again.
  friends.m_FriendRoomSeat = Seats(8);
  CreateRoomView& v = MakeRoomView(m_Engine);
  Frames(2);
  v.DoRefreshToggles();
  friends.m_FriendRoomSeat = Seats(3);
  v.DoRefreshToggles();
  Frames(1);
  EXPECT_TRUE(v.TglPlayers4->Interactable());
  EXPECT_TRUE(v.TglPlayers6->Interactable());
  EXPECT_EQ(v.ChosenSeats(), 8) << "the 8 toggle stays chosen";
}

namespace {
// A bubble template with both halves (name, avatar, bubble/text each).
ChatItemView& BubbleTemplate(plat::GameObject& parent) {
  plat::Engine& engine = parent.GetEngine();
  const auto child = [&engine](plat::GameObject& p, const char* name) -> plat::GameObject& {
    plat::GameObject& o = engine.CreateObject(name);
    o.GetTransform().SetParent(&p.GetTransform(), false);
    return o;
  };
  plat::GameObject& root = child(parent, "Bubble");
  ChatItemView& v = root.AddComponent<ChatItemView>();
  for (int side = 1; side <= 2; ++side) {
    plat::GameObject& half = child(root, side == 1 ? "Other" : "Own");
    (side == 1 ? v.TxtName1 : v.TxtName2) = &child(half, "Name").AddComponent<plat::Text>();
    (side == 1 ? v.RWAvatar1 : v.RWAvatar2) = &child(half, "Avatar").AddComponent<plat::RawImage>();
    plat::GameObject& bg = child(half, "Bg");
    (side == 1 ? v.TxtContent1 : v.TxtContent2) = &child(bg, "Text").AddComponent<plat::Text>();
    (side == 1 ? v.RTContentBg1 : v.RTContentBg2) = &plat::RectTransform::Of(bg);
  }
  return v;
}
}  // namespace

TEST_F(FriendRoom, OnlyTheOwnPlayersLineWithASentTextIsTakenForTheEcho) {
  OpenHome();
  FriendManager& friends = FriendManager::Instance();
  friends.RoomId = 12;
  friends.m_FriendRoomSeat = {"77|1|1", "305|1|1"};
  CreateRoomView& v = MakeRoomView(m_Engine);
  plat::GameObject& content = m_Engine.CreateObject("Content");
  v.TSChatContent = &content;
  v.ChatItem = &BubbleTemplate(content);
  v.ChatItem->GetGameObject().SetActive(false);
  Frames(2);
  v.OnResetChatCd("hi");
  ASSERT_EQ(v.m_chatItemList.size(), 1u);
  // Another player says the same first: his line is no echo.
  friends.m_FriendNewMessageData = {"1|1|77|Bob|1|hi|t", "2|1|305|Me|1|hi|t", "3|1|77|Bob|1|yo|t"};
  v.ShowNewMessage();
  ASSERT_EQ(v.m_chatItemList.size(), 3u) << "the own echo alone is dropped";
  EXPECT_EQ(v.m_chatItemList[1]->TxtContent1->GetText(), "hi");
  EXPECT_EQ(v.m_chatItemList[2]->TxtContent1->GetText(), "yo");
  EXPECT_EQ(friends.m_FriendMessageData.size(), 3u) << "every new line joins the history";
  EXPECT_TRUE(friends.m_FriendNewMessageData.empty());
  // The layout stacks the bubbles by their heights.
  Frames(4);
  EXPECT_EQ(v.m_chatItemList[2]->GetTransform().LocalPosition().y, -240);
}

namespace {
// Whether the object and each of its parents are shown.
bool Showing(const plat::Component* c) { return c && c->GetGameObject().ActiveInHierarchy(); }
}  // namespace

// The friend room and the invitation popup as the answers open them, from their templates.
TEST_F(FriendRoom, TheScreenSlotsOpenTheRoomAsHostOrGuestAndThePopupJoinsIt) {
  OpenHome();
  FriendManager& friends = FriendManager::Instance();
  const auto buddy = std::make_shared<VastelProtocol::FriendData>();
  buddy->uid = 77;
  buddy->name = "Bob";
  buddy->avatar = "2";
  buddy->status = 1;
  friends.m_FriendData = {buddy};
  friends.m_FriendRoomData = {buddy};

  // No room yet: the host-to-be sees the invite tab with Bob's row and only his own seat.
  ClientScreens::Call(ClientScreens::OpenCreateRoom);
  Frames(2);
  ASSERT_TRUE(ClientScreens::Query(ClientScreens::IsCreateRoomOpen));
  CreateRoomView* room = CreateRoomView::Current();
  ASSERT_NE(room, nullptr);
  for (const plat::LogEntry& e : m_Driver.Log().Entries()) EXPECT_EQ(e.m_Text.find("finds nothing"), std::string::npos) << e.m_Text;
  ASSERT_EQ(room->GPlayData.size(), 8u);
  EXPECT_TRUE(room->InviteTabCurrent());
  ASSERT_EQ(room->m_itemList.size(), 1u);
  EXPECT_EQ(room->m_itemList[0]->TxtName->GetText(), "Bob");
  EXPECT_TRUE(room->GPlayData[0]->ActiveInHierarchy());
  EXPECT_FALSE(room->GPlayData[1]->ActiveInHierarchy());
  EXPECT_FALSE(Showing(room->BtnStart.Get()));
  // A row of the open room opens no menu.
  EXPECT_TRUE(SocailItemView::FriendRoomOpen());

  // Tapping Invite asks the server; its answer gives the room; both seats joined show the start.
  Take();
  Tap(room->m_itemList[0]->BtnInvite->GetGameObject());
  EXPECT_EQ(TakeCmds(), (std::vector<int>{15001}));
  friends.RoomId = 12;
  friends.m_FriendRoomSeat = {"305|1|1", "77|2|1"};
  ClientScreens::Call(ClientScreens::CreateRoomSetChatInfo);
  ClientScreens::Call(ClientScreens::CreateRoomOnFreshPlayStatus);
  Frames(1);
  EXPECT_TRUE(room->GPlayData[1]->ActiveInHierarchy());
  EXPECT_TRUE(Showing(room->BtnStart.Get()));
  EXPECT_TRUE(Showing(room->TglPlayers4.Get()));
  EXPECT_EQ(room->m_itemList[0]->m_InviteData->status, 0) << "Bob's row: joined";

  // The chat tab, a stored line and an own line.
  Tap(room->BtnChat->GetGameObject());
  EXPECT_TRUE(room->ChatTabCurrent());
  friends.m_FriendNewMessageData = {"3|1|77|Bob|2|hello Ann|12:00"};
  ClientScreens::CreateRoomSetMessageView(false);
  ClientScreens::CreateRoomOnResetChatCd("hi Bob");
  Frames(4);
  ASSERT_EQ(room->m_chatItemList.size(), 2u);
  EXPECT_EQ(room->m_chatItemList[0]->TxtContent1->GetText(), "hello Ann");
  EXPECT_EQ(room->m_chatItemList[1]->TxtContent2->GetText(), "hi Bob");
  EXPECT_TRUE(Showing(room->m_chatItemList[1]->TxtContent2.Get()));
  EXPECT_FALSE(Showing(room->m_chatItemList[1]->TxtContent1.Get()));

  // Closing with a room asks first; the quit answer closes it through the slot.
  Tap(room->BtnClose->GetGameObject());
  EXPECT_EQ(BoxTitle(), TextManager::Instance().GetText(TextIdx::FriendlyBattle_Warnning_Title));
  Take();
  TapBox(true);
  EXPECT_EQ(TakeCmds(), (std::vector<int>{15004}));
  ClientScreens::Call(ClientScreens::CloseCreateRoom);
  Frames(1);
  EXPECT_FALSE(ClientScreens::Query(ClientScreens::IsCreateRoomOpen));

  // An invitation from Bob: the popup shows his name and the seats; accepting agrees and closes.
  friends.Reset();
  friends.InviteRoomId = 40;
  friends.InviteUid = 77;
  friends.m_FriendRoomSeat = {"77|2|1", "305|1|0"};
  ClientScreens::Call(ClientScreens::ShowInvitation);
  Frames(2);
  ASSERT_TRUE(ClientScreens::Query(ClientScreens::IsInvitationOpen));
  auto* popup = m_Mgr->GetUIViewInstance<InvitationMessageView>();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->GetGameObject().ActiveInHierarchy());
  EXPECT_NE(popup->TxtInfo->GetText().find("Bob"), std::string::npos);
  EXPECT_NE(popup->TxtWaitIngNum->GetText().find("1/2"), std::string::npos);
  Take();
  Tap(popup->BtnAccept->GetGameObject());
  EXPECT_EQ(TakeCmds(), (std::vector<int>{15002}));
  Frames(1);
  EXPECT_FALSE(ClientScreens::Query(ClientScreens::IsInvitationOpen));
}

// The seat, invite-list and chat polls of an open room: first after 0.2 s, then every 6 s (a
// guest's chat every second), on unscaled time, so a paused or doubled game clock changes
// nothing; none without a room.
TEST_F(FriendRoom, ThePollsRunOnUnscaledTimeFirstAfterAFifthOfASecondThenEverySixSeconds) {
  OpenHome();
  FriendManager& friends = FriendManager::Instance();
  const int invites = VastelProtocol::R_FriendAttackInvitationList(nullptr).CmdId;
  const int seatsCmd = VastelProtocol::R_FriendAttackRoomSeatInfo(nullptr).CmdId;
  const int chat = VastelProtocol::R_FriendAttackGetChatInfo(nullptr).CmdId;
  struct Case {
    const char* what;
    std::int32_t room;
    bool host;
    float timeScale;
    float chatEvery;  // 0: no polls at all
  } cases[] = {
      {"host", 12, true, 1, 6},          {"host, game paused", 12, true, 0, 6}, {"host, double speed", 12, true, 2, 6},
      {"guest, double speed", 12, false, 2, 1}, {"no room", 0, true, 1, 0},
  };
  constexpr float dt = 0.05f, kRun = 12.5f;
  for (const Case& c : cases) {
    friends.Reset();
    friends.RoomId = c.room;
    friends.m_FriendRoomSeat = c.host ? std::vector<std::string>{"305|1|1", "77|2|1"} : std::vector<std::string>{"77|2|1", "305|1|1"};
    m_Engine.Time().SetTimeScale(c.timeScale);
    Take();
    ClientScreens::Call(ClientScreens::OpenCreateRoom);
    ASSERT_NE(CreateRoomView::Current(), nullptr) << c.what;
    std::vector<float> statusAt, chatAt;
    int seatPolls = 0;
    float t = 0;
    while (t < kRun) {
      Frames(1, dt);
      t += dt;
      for (const auto& r : Take()) {
        if (r->CmdId == invites) statusAt.push_back(t);
        if (r->CmdId == seatsCmd) ++seatPolls;
        if (r->CmdId == chat) chatAt.push_back(t);
      }
    }
    ClientScreens::Call(ClientScreens::CloseCreateRoom);
    Frames(1);
    if (c.chatEvery == 0) {
      EXPECT_TRUE(statusAt.empty() && chatAt.empty() && seatPolls == 0) << c.what;
      continue;
    }
    // A poll goes in the frame its timer runs out, or the next: after 0.2 s, then each interval.
    const auto around = [](float seconds) { return std::pair{seconds + dt / 2, dt / 2 + 0.01f}; };
    const auto check = [&](const std::vector<float>& at, float every, const char* poll) {
      ASSERT_FALSE(at.empty()) << c.what << " " << poll;
      EXPECT_NEAR(at[0], around(0.2f).first, around(0.2f).second) << c.what << " " << poll;
      for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_NEAR(at[i] - at[i - 1], around(every).first, around(every).second) << c.what << " " << poll << " " << i;
    };
    check(statusAt, 6, "invite list");
    EXPECT_EQ(statusAt.size(), 3u) << c.what;
    EXPECT_EQ(seatPolls, 3) << c.what << ": the seats with every invite-list poll";
    check(chatAt, c.chatEvery, "chat");
  }
}

// An invitation while the player is on the gauntlet tab or in a Pve battle comes as a toast and
// leaves the popup hidden but open; accepting it from the gauntlet tab goes to the battle tab.
TEST_F(FriendRoom, AnInvitationOnTheGauntletTabOrInAPveBattleIsAToastOverAHiddenPopup) {
  HomeView* home = OpenHome();
  ASSERT_NE(home, nullptr);
  FriendManager& friends = FriendManager::Instance();
  const auto buddy = std::make_shared<VastelProtocol::FriendData>();
  buddy->uid = 77;
  buddy->name = "Bob";
  struct Case {
    const char* what;
    int tab;
    BattleType battle;
    bool toast;
  } cases[] = {{"battle tab", 3, BattleType::Pvp, false}, {"gauntlet tab", 1, BattleType::Pvp, true}, {"Pve battle", 3, BattleType::Pve, true}};
  for (const Case& c : cases) {
    if (home->GetCurrentView() != c.tab) {
      Frames(30);  // past the tab bar's lock
      home->SwitchTab(c.tab);
      Frames(30);
    }
    ASSERT_EQ(home->GetCurrentView(), c.tab) << c.what;
    BattleResultManager::Instance().m_BattleType = c.battle;
    MsgBox::Instance().lastTxt.reset();
    m_Mgr->CloseUIViewInstance<MsgPopUpView>();
    friends.Reset();
    friends.m_FriendData = {buddy};
    friends.InviteRoomId = 40;
    friends.InviteUid = 77;
    friends.m_FriendRoomSeat = {"77|2|1", "305|1|0"};
    ClientScreens::Call(ClientScreens::ShowInvitation);
    Frames(2);
    ASSERT_TRUE(ClientScreens::Query(ClientScreens::IsInvitationOpen)) << c.what;
    auto* popup = m_Mgr->GetUIViewInstance<InvitationMessageView>();
    ASSERT_NE(popup, nullptr) << c.what;
    EXPECT_EQ(popup->GetGameObject().ActiveInHierarchy(), !c.toast) << c.what;
    auto* toast = m_Mgr->GetUIViewInstance<MsgPopUpView>();
    EXPECT_EQ(toast != nullptr, c.toast) << c.what;
    if (toast) {
      EXPECT_EQ(toast->TxtContent->GetText(), popup->TxtInfo->GetText()) << c.what;
      EXPECT_NE(toast->TxtContent->GetText().find("Bob"), std::string::npos) << c.what;
      EXPECT_EQ(toast->TxtContent->m_FontSize, 45) << c.what;
    }
    Take();
    popup->OnClickAccept();
    EXPECT_EQ(TakeCmds(), (std::vector<int>{15002})) << c.what;
    Frames(30);
    EXPECT_FALSE(ClientScreens::Query(ClientScreens::IsInvitationOpen)) << c.what;
    EXPECT_EQ(home->GetCurrentView(), c.tab == 1 ? 3 : c.tab) << c.what << ": accepting leaves the gauntlet tab";
  }
  BattleResultManager::Instance().m_BattleType = BattleType::Pvp;
}
