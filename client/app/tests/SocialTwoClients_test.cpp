// Two clients against one qelserver process: Ann finds Bob by his uid and applies, Bob agrees,
// each friend list shows the other; Ann opens a friend room and invites Bob, whose heartbeat and
// invitation poll find it; Bob accepts, each sees the other's chat line; the server restarts on
// the same port and its database still holds the friends, the room and the chat; Ann starts the
// battle and Bob receives the battle-start line. Bob is a second process (a fork of this test
// made before anything else exists), because a client's managers are process-wide. The screens
// of friend rooms and invitations come later; a small stand-in plays their part here.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "client/app/tests/ClientTestKit.h"
#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/screens/SigninView.h"

using namespace clienttest;

namespace {
// The room-service room of a friend room.
std::string FriendRoomName(std::int32_t roomId) {
  std::string name = "f";
  name += std::to_string(roomId);
  return name;
}

// The friend-room view and the invitation popup reduced to what they do with the data and the
// requests: while the player has a room the room view polls its invite list and seats, and its
// chat from the line after the highest one parsed, every 6 s of unscaled time; it shows the
// history once and then the new lines, skipping the echo of its own lines, and joins the battle
// on a battle-start line. The popup remembers the invitation it was asked to show.
class SocialScreensStandIn {
 public:
  explicit SocialScreensStandIn(const ClientWorld& world) : m_World(world), m_Last(world.Now()) {
    using CS = ClientScreens;
    CS::IsCreateRoomOpen = [this] { return m_RoomOpen; };
    CS::OpenCreateRoom = [this] {
      if (m_RoomOpen) return;
      m_RoomOpen = true;
      m_StatusTime = m_ChatTime = 0.2f;
    };
    CS::CloseCreateRoom = [this] { m_RoomOpen = false; };
    CS::CreateRoomSetMessageView = [this](bool isFirst) { isFirst ? ShowOldMessage() : ShowNewMessage(); };
    CS::CreateRoomOnResetChatCd = [this](const std::string& txt) {
      m_Sent.push_back(txt);
      ChatMessageData own;
      own.mType = ChatType::Normal;
      own.Uid = CommonManager::Instance().Uid();
      own.Message = txt;
      m_Shown.push_back(own);
    };
    CS::CreateRoomResetChatTimeCd = [this] { m_ChatTime = 0; };
    CS::CreateRoomResetStatusTime = [this] { m_StatusTime = 6; };
    CS::IsInvitationOpen = [this] { return m_InvitationRoom > 0; };
    CS::ShowInvitation = [this] { m_InvitationRoom = FriendManager::Instance().InviteRoomId; };
    CS::CloseInvitation = [this] { m_InvitationRoom = 0; };
  }

  void Update() {
    const float now = m_World.Now();
    const float dt = now - m_Last;
    m_Last = now;
    FriendManager& friends = FriendManager::Instance();
    if (!m_RoomOpen || friends.RoomId <= 0) return;
    if ((m_StatusTime -= dt) < 0) {
      NetworkRequests::RequestFriendAttackGetInvitationList1();
      NetworkRequests::RequestFriendAttackGetSeatInfo(friends.RoomId);
      m_StatusTime = 6;
    }
    if ((m_ChatTime -= dt) < 0) {
      friends.m_FriendNewMessageData.clear();
      NetworkRequests::RequestFriendAttacChatInfo(friends.RoomId, friends.MaxChatId + 1);
      m_ChatTime = 6;
    }
  }

  // Whether a shown line is a normal line of that player with that text.
  bool Shows(std::int32_t uid, const std::string& message) const {
    return std::any_of(m_Shown.begin(), m_Shown.end(),
                       [&](const ChatMessageData& d) { return d.mType == ChatType::Normal && d.Uid == uid && d.Message == message; });
  }
  bool ShowsEntered(std::int32_t uid) const {
    return std::any_of(m_Shown.begin(), m_Shown.end(), [&](const ChatMessageData& d) {
      return d.mType == ChatType::System && d.sType == ChatSystemType::EnterRoom && d.Uid == uid;
    });
  }

  bool m_RoomOpen = false;
  std::int32_t m_InvitationRoom = 0;
  std::string m_JoinedRoom;  // the room-service room a battle-start line joined
  std::vector<ChatMessageData> m_Shown;

 private:
  void ShowOldMessage() {
    if (!m_Shown.empty()) return;
    FriendManager& friends = FriendManager::Instance();
    for (const std::string& line : friends.m_FriendMessageData) m_Shown.push_back(friends.StringToChatData(line));
  }
  void ShowNewMessage() {
    FriendManager& friends = FriendManager::Instance();
    for (const std::string& line : friends.m_FriendNewMessageData) {
      const ChatMessageData d = friends.StringToChatData(line);
      const bool echo = d.mType == ChatType::Normal && std::find(m_Sent.begin(), m_Sent.end(), d.Message) != m_Sent.end();
      if (d.mType == ChatType::System && d.sType == ChatSystemType::BattleStart) m_JoinedRoom = FriendRoomName(friends.RoomId);
      else if (!echo) m_Shown.push_back(d);
      friends.m_FriendMessageData.push_back(line);
    }
    m_Sent.clear();
    friends.m_FriendNewMessageData.clear();
  }

  const ClientWorld& m_World;
  float m_Last;
  float m_StatusTime = 0.2f, m_ChatTime = 0.2f;
  std::vector<std::string> m_Sent;
};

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

// Runs until done, asking for the friend list every 3 s of engine time.
bool UntilWithFriendList(ClientWorld& world, SocialScreensStandIn& screens, const std::function<bool()>& done, float seconds) {
  float next = 0;
  return world.RunUntil(
      [&] {
        screens.Update();
        if (world.Now() >= next) {
          NetworkRequests::RequestGetFriendList();
          next = world.Now() + 3;
        }
        return done();
      },
      seconds);
}

// Bob: signs up, tells his uid, agrees to the first application, accepts the invitation that
// his invitation poll finds, answers Ann's line and waits for the battle to start.
bool RunBob(const std::string& gateway, const std::filesystem::path& user, int uidPipe) {
  ClientWorld world(ClientWorld::Setup::Remote(gateway, user));
  SignUp(world, "Bob");
  if (testing::Test::HasFailure()) return false;
  const std::string uid = std::to_string(CommonManager::Instance().Uid()) + "\n";
  if (write(uidPipe, uid.data(), uid.size()) != static_cast<ssize_t>(uid.size())) return false;

  SocialScreensStandIn screens(world);
  FriendManager& friends = FriendManager::Instance();
  std::int32_t ann = 0;
  float nextApplications = 0;
  bool accepted = false, answered = false;
  const bool done = world.RunUntil(
      [&] {
        screens.Update();
        if (ann == 0 && world.Now() >= nextApplications) {
          // The social page asks for the applications; Bob agrees to the first one.
          if (!friends.m_FriendRequestData.empty()) {
            ann = friends.m_FriendRequestData.front()->uid;
            NetworkRequests::RequestAgreeFriendApplyByUid(ann);
          } else {
            NetworkRequests::RequestGetFriendApplyList();
          }
          nextApplications = world.Now() + 2;
        }
        if (!accepted && screens.m_InvitationRoom > 0) {
          EXPECT_EQ(friends.InviteUid, ann);
          EXPECT_TRUE(HasFriend(ann)) << "the agreed application made Ann a friend";
          NetworkRequests::RequestFriendAttackAgreeBattle(friends.InviteRoomId);
          ClientScreens::Call(ClientScreens::CloseInvitation);
          accepted = true;
        }
        if (!answered && ann != 0 && screens.Shows(ann, "Hello from Ann")) {
          NetworkRequests::RequestFriendAttacSentChat(friends.RoomId, "Hi from Bob");
          answered = true;
        }
        return !screens.m_JoinedRoom.empty();
      },
      400);
  EXPECT_TRUE(done) << "ann " << ann << " accepted " << accepted << " answered " << answered;
  EXPECT_EQ(screens.m_JoinedRoom, FriendRoomName(friends.RoomId));
  return done && !testing::Test::HasFailure();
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
  SocialScreensStandIn screens(world);
  FriendManager& friends = FriendManager::Instance();
  const std::int32_t me = CommonManager::Instance().Uid();
  const std::int32_t bobUid = ReadUid(world, uidPipe[0]);
  ASSERT_GT(bobUid, 0) << "Bob did not sign up";

  // Ann finds Bob by his uid and applies; the box says the application went.
  NetworkRequests::FriendResearchPlayerByUid(std::to_string(bobUid));
  ASSERT_TRUE(world.RunUntil([&] { return friends.m_FriendSearchByUid != nullptr; }));
  EXPECT_EQ(friends.m_FriendSearchByUid->name, "Bob");
  NetworkRequests::RequestApplyAddFriend(std::to_string(bobUid));
  ASSERT_TRUE(world.RunUntil([&] { return !world.BoxText().empty(); }));
  EXPECT_EQ(world.BoxText(), TextManager::Instance().GetText(TextIdx::Add_friends_request));
  world.TapBoxOk();
  ASSERT_TRUE(UntilWithFriendList(world, screens, [&] { return HasFriend(bobUid); }, 60)) << "Bob never agreed";

  // Ann opens her friend room: Bob is online and free, so the room view opens; her invitation
  // gives her the room.
  NetworkRequests::RequestFriendAttackGetInvitationList();
  ASSERT_TRUE(world.RunUntil([&] { return screens.m_RoomOpen; }));
  EXPECT_EQ(friends.RoomId, 0);
  ASSERT_EQ(friends.m_FriendRoomData.size(), 1u);
  EXPECT_EQ(friends.m_FriendRoomData[0]->status, 1);
  NetworkRequests::RequestFriendAttackInviteBattle(bobUid);
  ASSERT_TRUE(world.RunUntil([&] { return friends.RoomId > 0; }));
  const std::int32_t room = friends.RoomId;
  const std::string bobSeated = std::to_string(bobUid) + "|1|1";
  const auto seated = [&] {
    screens.Update();
    return std::find(friends.m_FriendRoomSeat.begin(), friends.m_FriendRoomSeat.end(), bobSeated) != friends.m_FriendRoomSeat.end();
  };
  ASSERT_TRUE(world.RunUntil([&] { return seated() && screens.ShowsEntered(bobUid); }, 120)) << "Bob never came in";
  EXPECT_EQ(friends.m_FriendRoomSeat.front(), std::to_string(me) + "|1|1");

  NetworkRequests::RequestFriendAttacSentChat(room, "Hello from Ann");
  ASSERT_TRUE(world.RunUntil(
      [&] {
        screens.Update();
        return screens.Shows(bobUid, "Hi from Bob");
      },
      60))
      << "Bob's line never came";
  EXPECT_TRUE(screens.Shows(me, "Hello from Ann"));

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
  ASSERT_TRUE(UntilWithFriendList(world, screens, [&] { return HasFriend(bobUid) && seated(); }, 30));
  const std::size_t before = friends.m_FriendMessageData.size();
  NetworkRequests::RequestFriendAttacChatInfo(room, 1);
  ASSERT_TRUE(world.RunUntil([&] { return friends.m_FriendMessageData.size() > before; }));
  const std::vector<std::string> history(friends.m_FriendMessageData.begin() + static_cast<long>(before), friends.m_FriendMessageData.end());
  ASSERT_GE(history.size(), 3u);
  EXPECT_EQ(friends.StringToChatData(history[0]).sType, ChatSystemType::EnterRoom);
  EXPECT_EQ(friends.StringToChatData(history[1]).Message, "Hello from Ann");
  EXPECT_EQ(friends.StringToChatData(history[2]).Message, "Hi from Bob");

  // Ann starts the battle: her next chat poll goes at once and brings the battle-start line;
  // Bob's poll brings it to him, and he joins the match.
  NetworkRequests::RequestFriendAttackStart();
  ASSERT_TRUE(world.RunUntil([&] {
    screens.Update();
    return !screens.m_JoinedRoom.empty();
  }));
  EXPECT_EQ(screens.m_JoinedRoom, FriendRoomName(room));
  ASSERT_TRUE(world.RunUntil([&] { return bobEnded(); }, 120)) << "Bob never saw the start";
  ASSERT_TRUE(WIFEXITED(bobStatus));
  EXPECT_EQ(WEXITSTATUS(bobStatus), 0);
  EXPECT_EQ(world.BoxText(), "");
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
