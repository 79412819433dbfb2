// Two clients against one qelserver process: Ann types Bob's uid into the social page's search
// and applies through his result row, Bob agrees through the application row on his friends tab,
// each friend list shows the other; Ann taps the home's friendly battle, her friend room opens
// and she taps Invite on Bob's row; Bob's invitation poll brings the invitation popup, he taps
// Accept and his friend room opens as a guest's; each sends a line through the chat input and sees
// the other's bubble; the server restarts on the same port and its database still holds the
// friends, the room and the chat; Ann starts the battle and both rooms meet the battle-start line
// and open the battle's loading view. Bob is a second process (a fork of this test made before
// anything else exists), because a client's managers are process-wide. The room service is
// offline here: the friendly match itself is played by the online tests.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/app/tests/ClientTestKit.h"
#include "client/home/CreateRoomView.h"
#include "client/home/HomeView.h"
#include "client/home/SocialItems.h"
#include "client/home/SocialView.h"
#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace clienttest;

namespace {
// The chat bubbles of the open friend room: whether one shows that text on the other players'
// side (own false) or on the own side.
bool RoomShows(const std::string& text, bool own) {
  const CreateRoomView* room = CreateRoomView::Current();
  if (!room) return false;
  return std::any_of(room->m_chatItemList.begin(), room->m_chatItemList.end(), [&](const plat::Ref<ChatItemView>& b) {
    const plat::Ref<plat::Text>& t = own ? b->TxtContent2 : b->TxtContent1;
    return b && t && t->GetGameObject().ActiveInHierarchy() && t->GetText() == text;
  });
}

// Types the line into the open friend room's chat input and taps its send button.
void Say(ClientWorld& world, const std::string& text) {
  CreateRoomView* room = CreateRoomView::Current();
  ASSERT_NE(room, nullptr);
  room->InputText->SetTextWithoutNotify(text);
  world.Tap(room->BtnSent->GetGameObject());
}

bool HasFriend(std::int32_t uid) {
  const auto& list = FriendManager::Instance().m_FriendData;
  return std::any_of(list.begin(), list.end(), [uid](const auto& f) { return f->uid == uid; });
}

// A fresh install that signs up with the name and ends on the home view.
void SignUp(ClientWorld& world, const std::string& name) {
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
  NetworkRequests::SetCreateUserByNickName(name);
  ASSERT_TRUE(world.RunUntil([&] { return CommonManager::Instance().NickName == name && CommonManager::Instance().Uid() > 0; }));
}

// Where a tap on the object lands: its rectangle's centre in screen pixels.
plat::Vec2 TapPoint(ClientWorld& world, const plat::GameObject& object) {
  world.m_Engine.Service<plat::UISystem>().Update();
  return plat::CanvasRectOf(plat::RectTransform::Of(const_cast<plat::GameObject&>(object))).Center();
}

// Runs frames until the object stands still on the screen, as a player waits for a sliding page
// before tapping on it (a home page goes on sliding for a while after the tab switch is over);
// false when it does not within the time.
bool UntilSteady(ClientWorld& world, const plat::GameObject& object, float seconds = 5) {
  const plat::Vec2 screen = world.m_Engine.Service<plat::UISystem>().ScreenSize();
  plat::Vec2 last = TapPoint(world, object);
  return world.RunUntil([&] {
    const plat::Vec2 now = TapPoint(world, object);
    const bool still = std::abs(now.x - last.x) < 1 && std::abs(now.y - last.y) < 1;
    last = now;
    return still && now.x >= 0 && now.y >= 0 && now.x < screen.x && now.y < screen.y;
  }, seconds);
}

// A tap once the object stands still on the screen.
void TapSteady(ClientWorld& world, const plat::GameObject& object) {
  ASSERT_TRUE(UntilSteady(world, object)) << object.Name() << " never came to rest on the screen";
  world.Tap(object);
}

// Taps the home view's social tab, as a player would until the page shows: the login notice,
// which may open a moment after the home view and covers it, is closed first. The page once it
// has slid into place, or null when it does not come.
SocialView* OpenSocialPage(ClientWorld& world) {
  HomeView* home = world.View<HomeView>();
  if (!home) return nullptr;
  float next = 0;
  const bool shown = world.RunUntil([&] {
    if (!home->IsSwitching() && home->GetCurrentView() == 4) return true;
    if (world.Now() >= next && !home->IsSwitching()) {
      if (LoginNoticeView* notice = world.View<LoginNoticeView>()) world.Tap(notice->m_btnClose->GetGameObject());
      else world.Tap(home->BtnSocial->GetGameObject());
      next = world.Now() + 1;
    }
    return false;
  });
  SocialView* social = home->m_socialView.Get();
  if (!shown || !social || !social->GetGameObject().ActiveInHierarchy()) return nullptr;
  return UntilSteady(world, social->GetGameObject()) ? social : nullptr;
}

// Runs until done, asking for the friend list every 3 s of engine time.
bool UntilWithFriendList(ClientWorld& world, const std::function<bool()>& done, float seconds) {
  float next = 0;
  return world.RunUntil(
      [&] {
        if (world.Now() >= next) {
          NetworkRequests::RequestGetFriendList();
          next = world.Now() + 3;
        }
        return done();
      },
      seconds);
}

// Bob: signs up, tells his uid, agrees to Ann's application on his social page, accepts the invitation that
// his invitation poll finds, answers Ann's line and waits for the battle to start.
bool RunBob(const std::string& gateway, const std::filesystem::path& user, int uidPipe) {
  ClientWorld world(ClientWorld::Setup::Remote(gateway, user));
  SignUp(world, "Bob");
  if (testing::Test::HasFailure()) return false;
  const std::string uid = std::to_string(CommonManager::Instance().Uid()) + "\n";
  if (write(uidPipe, uid.data(), uid.size()) != static_cast<ssize_t>(uid.size())) return false;

  // He waits on the social page's friends tab: the home view's friend refresh brings Ann's
  // application as a row there, and he taps its Yes.
  FriendManager& friends = FriendManager::Instance();
  SocialView* social = OpenSocialPage(world);
  if (!social) return false;
  std::int32_t ann = 0;
  const auto application = [&]() -> SocailItemView* {
    for (const auto& row : social->m_itemList)
      if (row && row->m_RequestData && row->BtnYes && row->BtnYes->GetGameObject().ActiveInHierarchy()) return row.Get();
    return nullptr;
  };
  EXPECT_TRUE(world.RunUntil([&] { return application() != nullptr; }, 120)) << "no application row";
  if (!application()) return false;
  ann = application()->m_RequestData->uid;
  EXPECT_EQ(application()->TxtName->GetText(), "Ann");
  TapSteady(world, application()->BtnYes->GetGameObject());
  if (testing::Test::HasFailure()) return false;
  EXPECT_TRUE(world.RunUntil([&] { return HasFriend(ann); })) << "the agreed application made no friend";
  // Her row moves under the friends' header.
  EXPECT_TRUE(std::any_of(social->m_itemList.begin(), social->m_itemList.end(),
                          [&](const auto& row) { return row && row->m_FriendData && row->m_FriendData->uid == ann; }));
  const auto popup = [&world]() -> InvitationMessageView* {
    InvitationMessageView* view = world.View<InvitationMessageView>();
    return view && view->GetGameObject().ActiveInHierarchy() ? view : nullptr;
  };
  const bool invited = world.RunUntil([&] { return popup() != nullptr; }, 400);
  EXPECT_TRUE(invited) << "no invitation; ann " << ann;
  if (!invited) return false;
  EXPECT_EQ(friends.InviteUid, ann);
  EXPECT_NE(popup()->TxtInfo->GetText().find("Ann"), std::string::npos) << popup()->TxtInfo->GetText();

  // Accepting opens his friend room as a guest's: the chat tab alone.
  world.Tap(popup()->BtnAccept->GetGameObject());
  EXPECT_TRUE(world.RunUntil([&] { return CreateRoomView::Current() != nullptr && friends.RoomId > 0; }, 30)) << "no friend room";
  world.Frames(2);
  CreateRoomView* room = CreateRoomView::Current();
  if (!room) return false;
  EXPECT_TRUE(room->ChatTabCurrent());
  EXPECT_FALSE(room->BtnInvite->GetGameObject().ActiveSelf());
  EXPECT_FALSE(room->BtnStart->GetGameObject().ActiveSelf());
  EXPECT_EQ(world.View<InvitationMessageView>(), nullptr);

  EXPECT_TRUE(world.RunUntil([] { return RoomShows("Hello from Ann", false); }, 60)) << "Ann's line never showed";
  Say(world, "Hi from Bob");
  EXPECT_TRUE(world.RunUntil([] { return RoomShows("Hi from Bob", true); }, 30)) << "his own bubble never showed";

  // The battle-start line brings him in: the battle's loading view opens.
  const bool joined = world.RunUntil([&] { return world.View<BattleloadingView>() != nullptr; }, 400);
  EXPECT_TRUE(joined) << "the battle-start line never came";
  EXPECT_EQ(RoomShows("Hi from Bob", false), false) << "the echo of his line got no second bubble";
  return joined && !testing::Test::HasFailure();
}

// The uid Bob writes, read while Ann's frames go on; 0 when none came.
std::int32_t ReadUid(ClientWorld& world, int uidPipe) {
  std::string text;
  world.RunUntil(
      [&] {
        pollfd fd{uidPipe, POLLIN, 0};
        char buffer[32];
        if (poll(&fd, 1, 0) > 0) {
          const ssize_t n = read(uidPipe, buffer, sizeof buffer);
          if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
          if (n <= 0) return true;
        }
        return text.find('\n') != std::string::npos;
      },
      120);
  return text.find('\n') == std::string::npos ? 0 : std::stoi(text);
}
}  // namespace

TEST(QelClientSocial, TwoClientsBecomeFriendsChatInAFriendRoomAndStartItAcrossAServerRestart) {
  TempDir dir;
  ServerProcess server(QELSERVER_PATH, (dir.Path() / "server.db").string());
  ASSERT_GT(server.Port(), 0) << "qelserver did not start";
  int uidPipe[2];
  ASSERT_EQ(pipe(uidPipe), 0);
  std::fflush(stdout);
  const pid_t bob = fork();
  ASSERT_GE(bob, 0);
  if (bob == 0) {
    close(uidPipe[0]);
    const bool ok = RunBob(server.Url("/gateway.php"), dir.Path() / "bob", uidPipe[1]);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
  }
  close(uidPipe[1]);
  int bobStatus = -1;
  const std::function<bool()> bobEnded = [&] { return bobStatus != -1 || waitpid(bob, &bobStatus, WNOHANG) == bob; };
  struct StopBob {
    pid_t m_Pid;
    const std::function<bool()>& m_Ended;
    ~StopBob() {
      if (m_Ended()) return;
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, nullptr, 0);
    }
  } stopBob{bob, bobEnded};

  ClientWorld world(ClientWorld::Setup::Remote(server.Url("/gateway.php"), dir.Path() / "ann"));
  SignUp(world, "Ann");
  FriendManager& friends = FriendManager::Instance();
  const std::int32_t me = CommonManager::Instance().Uid();
  const std::int32_t bobUid = ReadUid(world, uidPipe[0]);
  ASSERT_GT(bobUid, 0) << "Bob did not sign up";

  // Ann finds Bob through the social page: its search tab, his uid typed into the input, the
  // search button; his result row's Add sends the application, and the box says it went.
  HomeView* home = world.View<HomeView>();
  ASSERT_NE(home, nullptr);
  SocialView* social = OpenSocialPage(world);
  ASSERT_NE(social, nullptr);
  TapSteady(world, social->TabBtnList[1]->GetGameObject());
  ASSERT_EQ(social->CurrentTab(), 1);
  social->InputTxt->SetText(std::to_string(bobUid));
  ASSERT_TRUE(social->BtnSearchGray->IsInteractable());
  TapSteady(world, social->BtnSearchGray->GetGameObject());
  const auto found = [&]() -> SocailItemView* {
    SocailItemView* row = social->SocialItemRearch.Get();
    return row && row->GetGameObject().ActiveInHierarchy() && row->m_SearchsData && row->m_SearchsData->uid == bobUid ? row : nullptr;
  };
  ASSERT_TRUE(world.RunUntil([&] { return found() != nullptr; })) << "no result row";
  EXPECT_EQ(found()->TxtName->GetText(), "Bob");
  ASSERT_TRUE(found()->BtnAdd->GetGameObject().ActiveInHierarchy());
  TapSteady(world, found()->BtnAdd->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return !world.BoxText().empty(); }));
  EXPECT_EQ(world.BoxText(), TextManager::Instance().GetText(TextIdx::Add_friends_request));
  world.TapBoxOk();
  EXPECT_FALSE(social->SocialItemRearch->GetGameObject().ActiveSelf()) << "the applied-to row stays";
  ASSERT_TRUE(UntilWithFriendList(world, [&] { return HasFriend(bobUid); }, 60)) << "Bob never agreed";

  // Ann taps the home's friendly battle: Bob is online and free, so her friend room opens on the
  // invite tab with his row; tapping Invite gives her the room.
  world.Tap(home->BtnBattle->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return !home->IsSwitching() && home->GetCurrentView() == 3; }));
  ASSERT_TRUE(home->BtnFriends->GetGameObject().ActiveInHierarchy());
  TapSteady(world, home->BtnFriends->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return CreateRoomView::Current() != nullptr; })) << world.BoxText() << " posts " << world.CountPosts(14009);
  world.Frames(2);
  CreateRoomView* view = CreateRoomView::Current();
  EXPECT_EQ(friends.RoomId, 0);
  EXPECT_TRUE(view->InviteTabCurrent());
  ASSERT_EQ(view->m_itemList.size(), 1u);
  SocailItemView* row = view->m_itemList[0].Get();
  EXPECT_EQ(row->TxtName->GetText(), "Bob");
  ASSERT_TRUE(row->BtnInvite->GetGameObject().ActiveInHierarchy());
  world.Tap(row->BtnInvite->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return friends.RoomId > 0; }));
  const std::int32_t room = friends.RoomId;
  const std::string bobSeated = std::to_string(bobUid) + "|1|1";
  const auto seated = [&] {
    return std::find(friends.m_FriendRoomSeat.begin(), friends.m_FriendRoomSeat.end(), bobSeated) != friends.m_FriendRoomSeat.end();
  };
  // Bob accepts: his seat joins, the start and the seat-count toggles show, his row says ready.
  ASSERT_TRUE(world.RunUntil(seated, 120)) << "Bob never came in";
  EXPECT_EQ(friends.m_FriendRoomSeat.front(), std::to_string(me) + "|1|1");
  world.Frames(2);
  EXPECT_TRUE(view->BtnStart->GetGameObject().ActiveInHierarchy());
  EXPECT_TRUE(view->TglPlayers4->GetGameObject().ActiveInHierarchy());
  EXPECT_TRUE(view->GPlayData[1]->ActiveInHierarchy());
  EXPECT_FALSE(view->GPlayData[2]->ActiveInHierarchy());

  // The chat tab: Bob's entry line, then each side's line.
  world.Tap(view->BtnChat->GetGameObject());
  ASSERT_TRUE(view->ChatTabCurrent());
  const std::string entered = StringFormatter::Format(TextManager::Instance().GetText(TextIdx::FriendlyBattle_JoinRoom), "Bob");
  ASSERT_TRUE(world.RunUntil([&] { return RoomShows(entered, false); }, 30)) << "no entry line";
  Say(world, "Hello from Ann");
  ASSERT_TRUE(world.RunUntil([] { return RoomShows("Hi from Bob", false); }, 60)) << "Bob's line never came";
  EXPECT_TRUE(RoomShows("Hello from Ann", true));
  EXPECT_FALSE(RoomShows("Hello from Ann", false)) << "the echo of her line got no second bubble";

  // The server restarts on the same port while Bob's process is held still.
  ASSERT_EQ(kill(bob, SIGSTOP), 0);
  int stopped = 0;
  ASSERT_EQ(waitpid(bob, &stopped, WUNTRACED), bob);
  ASSERT_TRUE(WIFSTOPPED(stopped));
  const bool restarted = server.Restart();
  kill(bob, SIGCONT);
  ASSERT_TRUE(restarted) << "qelserver did not start again on port " << server.Port();

  // Friends, seats and chat lines are all still there.
  friends.m_FriendRoomSeat.clear();
  ASSERT_TRUE(UntilWithFriendList(world, [&] { return HasFriend(bobUid) && seated(); }, 30));
  const std::size_t before = friends.m_FriendMessageData.size();
  NetworkRequests::RequestFriendAttacChatInfo(room, 1);
  ASSERT_TRUE(world.RunUntil([&] { return friends.m_FriendMessageData.size() > before; }));
  const std::vector<std::string> history(friends.m_FriendMessageData.begin() + static_cast<long>(before), friends.m_FriendMessageData.end());
  ASSERT_GE(history.size(), 3u);
  EXPECT_EQ(friends.StringToChatData(history[0]).sType, ChatSystemType::EnterRoom);
  EXPECT_EQ(friends.StringToChatData(history[1]).Message, "Hello from Ann");
  EXPECT_EQ(friends.StringToChatData(history[2]).Message, "Hi from Bob");

  // Ann starts the battle. The room service is offline here, so the start command that the
  // session sends once its friendly room exists is sent by the test: the server accepts it, her
  // next chat poll goes at once and brings the battle-start line, which opens the loading view;
  // Bob's poll brings it to him.
  ASSERT_TRUE(view->BtnStart->GetGameObject().ActiveInHierarchy());
  EXPECT_EQ(world.View<BattleloadingView>(), nullptr);
  NetworkRequests::RequestFriendAttackStart();
  ASSERT_TRUE(world.RunUntil([&] { return world.View<BattleloadingView>() != nullptr; }, 10)) << "no battle-start line";
  ASSERT_TRUE(world.RunUntil([&] { return bobEnded(); }, 120)) << "Bob never saw the start";
  ASSERT_TRUE(WIFEXITED(bobStatus));
  EXPECT_EQ(WEXITSTATUS(bobStatus), 0);
  close(uidPipe[0]);
}

TEST(QelClientSocial, ARestartOpensTheFriendApplicationGateAgain) {
  ClientWorld world;
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
  NetworkRequests::IsAddFriendBack = false;  // an application whose answer never came
  Bootstrap::Instance()->Restart();
  ASSERT_TRUE(world.RunUntil([&] { return world.m_Scenes.size() >= 3; }));
  EXPECT_EQ(world.m_Scenes, (std::vector<std::string>{"bootstrap", "dummy", "bootstrap"}));
  EXPECT_TRUE(NetworkRequests::IsAddFriendBack);
}
