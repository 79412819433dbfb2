// The matchmaking lobby on an in-process room hub: its avatar slots follow the room's players and
// bots on the ticks of every 30th frame, the master's bot timer runs only on the frames 15 later,
// the chat is asked for on the 61st tick, and the lobby closes once the client is off the room.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "client/home/MatchMakingView.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/protocol/FriendRoomProtocol.h"
#include "client/session/RoomnetLogic.h"
#include "client/session/RoomnetManager.h"
#include "client/session/RoomnetSession.h"
#include "config/ConfigLibInterface.h"
#include "platform/render/DrawList.h"
#include "platform/room/HubRoomService.h"
#include "platform/room/OfflineRoomService.h"
#include "platform/room/RoomHubScheduler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "platform/assets/Resources.h"

using namespace hometest;

namespace {

class Lobby : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    m_Network = std::make_unique<plat::RoomHubScheduler>(plat::RoomHubSettings{&m_Driver.Clock(), 0, true});
    m_A = Join("305", RoomnetLogic::LinkorPlayerDetail::GetNickName("Ann", "3", "1650", "0"), true);
    m_B = Join("306", RoomnetLogic::LinkorPlayerDetail::GetNickName("Bob", "x", "lots", "0"), false);
  }
  void TearDown() override {
    if (m_Mgr) m_Mgr->CloseUIViewInstance<MatchMakingView>();
    Frame();
    m_A.reset();
    m_B.reset();
    m_Network.reset();
    HomeTest::TearDown();
  }
  std::unique_ptr<plat::HubRoomService> Join(const std::string& uid, const std::string& nick, bool create) {
    auto room = std::make_unique<plat::HubRoomService>(*m_Network, plat::RoomLinkFaults{}, plat::RoomClientSettings{&m_Driver.Clock(), 0});
    room->SetGameVersion("0.0.17");
    room->SetAuthUserId(uid);
    room->SetNickName(nick);
    room->Connect();
    plat::HubRoomService* r = m_Joining = room.get();
    EXPECT_TRUE(Until([r] { return r->IsConnectedAndReady(); }));
    if (create) room->CreateRoom("p77", RoomnetSession::GetRoomOptions(4, true, true));
    else room->JoinRoom("p77");
    EXPECT_TRUE(Until([r] { return r->InRoom(); }));
    m_Joining = nullptr;
    return room;
  }
  void Frame() {
    m_Network->RunDue();
    for (plat::HubRoomService* r : {m_A.get(), m_B.get(), m_Joining})
      if (r) r->Pump();
    Frames(1);
  }
  template <class F>
  bool Until(F done, int frames = 300) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  // Frames until the next frame f with f % 30 == phase has run (the frame count the frame's
  // updates read).
  void ToPhase(std::int64_t phase) {
    do Frame();
    while (m_Engine.Time().FrameCount() % 30 != phase);
  }
  MatchMakingView& Open() {
    MatchMakingView* lobby = m_Mgr->CreateUIViewInstance<MatchMakingView>();
    EXPECT_NE(lobby, nullptr);
    lobby->Bind(*m_A);
    Frame();
    return *lobby;
  }
  static std::string NameAt(MatchMakingView& lobby, std::size_t slot) {
    plat::Transform* name = lobby.AvatarList[slot]->GetTransform().Parent()->Find("name");
    return name->GetGameObject().GetComponent<plat::Text>()->GetText();
  }
  static bool Shown(MatchMakingView& lobby, std::size_t slot) {
    plat::RawImage* avatar = lobby.AvatarList[slot].Get();
    plat::Image* frame = avatar->GetTransform().Find("frame")->GetGameObject().GetComponent<plat::Image>();
    EXPECT_EQ(frame->Enabled(), avatar->Enabled()) << slot;
    if (!avatar->Enabled()) {
      EXPECT_EQ(avatar->GetTexture(), nullptr) << slot;
    }
    return avatar->Enabled();
  }

  std::unique_ptr<plat::RoomHubScheduler> m_Network;
  std::unique_ptr<plat::HubRoomService> m_A, m_B;
  plat::HubRoomService* m_Joining = nullptr;
};

}  // namespace

TEST_F(Lobby, SlotsFollowTheRoomOnTicksAndAPlayerWhoLeavesMovesTheOthersUp) {
  MatchMakingView& lobby = Open();
  ASSERT_EQ(lobby.AvatarList.size(), 8u);
  ASSERT_TRUE(lobby.m_Logic->CreateBot());
  const std::string bot = RoomnetLogic::LinkorPlayerDetail(std::string(), m_A->CurrentRoomProperty("b0")->substr(m_A->CurrentRoomProperty("b0")->find('$') + 1)).nickName;
  ToPhase(0);
  const char* expected[] = {"Ann", "Bob", bot.c_str(), "", "", "", "", ""};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(NameAt(lobby, i), expected[i]) << i;
    EXPECT_EQ(Shown(lobby, i), i < 3) << i;
  }
  // Bob's avatar and trophies are no numbers: avatar 1 and the frame of 0 trophies.
  plat::RawImage* bob = lobby.AvatarList[1].Get();
  EXPECT_EQ(bob->GetTexture(), m_Engine.Service<plat::Resources>().Load<plat::Texture>("Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(0)));
  EXPECT_EQ(lobby.GetLinkorPlayerScore(305), 1650);
  EXPECT_EQ(lobby.GetLinkorPlayerScore(306), 0);
  EXPECT_EQ(lobby.GetLinkorPlayerScore(999), 0);

  // Bob leaves: the slots stay until the next tick, then the bot moves up.
  m_B->LeaveRoom(false);
  ASSERT_TRUE(Until([&] { return m_A->CurrentRoomPlayerCount() == 1; }));
  if (m_Engine.Time().FrameCount() % 30 != 0) {
    EXPECT_EQ(NameAt(lobby, 1), "Bob") << "redrawn only on ticks";
  }
  ToPhase(0);
  EXPECT_EQ(NameAt(lobby, 1), bot);
  EXPECT_FALSE(Shown(lobby, 2));
  EXPECT_EQ(NameAt(lobby, 2), "");
}

TEST_F(Lobby, TheMastersBotsComeOnlyOnFrame15OfEachThirtyAndTheChatOnThe61stTick) {
  MatchMakingView& lobby = Open();
  const int chatCmd = VastelProtocol::R_FriendAttackGetChatInfo(nullptr).CmdId;
  std::vector<std::int64_t> botFrames;
  std::vector<int> chatTicks;
  std::size_t bots = 0;
  int ticks = 0;
  FriendManager::Instance().MaxChatId = 4;
  std::shared_ptr<VastelRequest> firstPoll;
  for (int i = 0; i < 30 * 63; ++i) {
    Frame();
    const std::int64_t f = m_Engine.Time().FrameCount();
    if (f % 30 == 0) ++ticks;
    EXPECT_LE(lobby.m_Logic->m_MatchMakingPlayerInfoList.size(), 4u) << "no more than the room's seats";
    std::size_t seated = 0;
    for (const std::string& key : RoomnetSession::BotSeatKeys())
      if (auto v = m_A->CurrentRoomProperty(key); v && !v->empty()) ++seated;
    if (seated > bots) botFrames.push_back(f);
    bots = seated;
    for (const auto& r : Take())
      if (r->CmdId == chatCmd) {
        chatTicks.push_back(ticks);
        if (!firstPoll) firstPoll = r;
      }
    if (!MatchMakingView::Current()) break;
  }
  ASSERT_FALSE(botFrames.empty());
  for (std::int64_t f : botFrames) EXPECT_EQ(f % 30, 15) << f;
  // The room check, not the lobby, starts the match once the room is full: here nobody does.
  EXPECT_GE(bots, 2u);
  EXPECT_EQ(chatTicks, (std::vector<int>{61}));
  ASSERT_NE(firstPoll, nullptr);
  const auto& poll = static_cast<VastelProtocol::R_FriendAttackGetChatInfo&>(*firstPoll);
  EXPECT_EQ(poll.croomId, "77");
  EXPECT_EQ(poll.cstartId, "5");
}

TEST_F(Lobby, LeavingSendsTheQuitLeavesAndDisconnectsAndTheNextTickCloses) {
  MatchMakingView& lobby = Open();
  const plat::Ref<MatchMakingView> ref(&lobby);
  Take();
  Tap(lobby.BtnLeave->GetGameObject());
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->CmdId, 15004);
  ToPhase(0);
  EXPECT_FALSE(m_A->InRoom());
  EXPECT_FALSE(m_A->IsConnected());
  EXPECT_EQ(MatchMakingView::Current(), nullptr);
  EXPECT_FALSE(ref) << "closed through the view manager";
}

namespace {
plat::Routine WaitThenMark(bool* done) {
  co_await plat::WaitSeconds(1);
  *done = true;
}
}  // namespace

// While the lobby is shown the room session's routines run on; when it goes they all stop, so a
// room operation it left waiting cannot act after it.
TEST_F(Lobby, ClosingTheLobbyStopsTheRoomSessionsRoutines) {
  plat::OfflineRoomService offline;
  plat::GameObject& holder = m_Engine.CreateObject("Roomnet");
  RoomnetManager& manager = holder.AddComponent<RoomnetManager>();
  manager.Attach(std::make_unique<RoomnetSession>(offline, RoomnetHooks{}));
  ASSERT_EQ(RoomnetLogic::Session(), manager.Session());
  RoomnetSession& session = *manager.Session();
  Open();
  bool first = false, second = false;
  ASSERT_TRUE(session.StartRoutine("Wait", [&first] { return WaitThenMark(&first); }));
  for (int i = 0; i < 45; ++i) Frame();
  EXPECT_TRUE(first) << "an open lobby leaves the routines alone";
  session.m_RoutineStartTime = 0;
  ASSERT_TRUE(session.StartRoutine("Wait", [&second] { return WaitThenMark(&second); }));
  m_Mgr->CloseUIViewInstance<MatchMakingView>();
  Frame();
  EXPECT_EQ(session.m_RoutineStartTime, 0) << "no room operation is pending any more";
  for (int i = 0; i < 45; ++i) Frame();
  EXPECT_FALSE(second);
  m_Engine.DestroyNow(&holder);
}

// Every avatar a bot can draw and every avatar of the table (what players can own) has its own
// picture, drawn: none shows as a blank square in the lobby, the rooms or the chat.
using AvatarPictures = HomeTest;
TEST_F(AvatarPictures, EveryAvatarABotOrAPlayerCanShowHasAPortrait) {
  using Detail = RoomnetLogic::LinkorPlayerDetail;
  std::set<int> indexes{0};  // a missing or unreadable avatar reads 0
  for (int i = Detail::kBotAvatarFirst; i <= Detail::kBotAvatarLast; ++i) indexes.insert(i);
  for (const auto& [idx, row] : ConfigLibInterface::Instance().GetTableAvatar().GetAvatarTable()) indexes.insert(idx);
  // The bots' names draw their avatars from that range.
  for (int i = 0; i < 300; ++i) {
    const int avatar = std::stoi(Detail(std::string(), Detail::GenerateBotNickName()).avatar);
    EXPECT_GE(avatar, Detail::kBotAvatarFirst);
    EXPECT_LE(avatar, Detail::kBotAvatarLast);
  }
  plat::Resources& resources = m_Engine.Service<plat::Resources>();
  std::set<std::string> seen;
  for (int idx : indexes) {
    const std::string icon = CommonManager::AvatarIdxToAvatarIcon(idx);
    ASSERT_FALSE(icon.empty()) << "avatar " << idx << " has no row";
    const auto picture = std::dynamic_pointer_cast<plat::PixelTexture>(resources.Load<plat::Texture>("Icon/Avatar/" + icon));
    ASSERT_NE(picture, nullptr) << "avatar " << idx << " (" << icon << ") has no picture";
    const auto& px = picture->Pixels();
    std::set<std::uint32_t> colours;
    for (std::size_t p = 0; p + 3 < px.size(); p += 4)
      if (px[p + 3] > 0) colours.insert(static_cast<std::uint32_t>(px[p]) << 16 | px[p + 1] << 8 | px[p + 2]);
    EXPECT_GT(colours.size(), 3u) << "avatar " << idx << " draws as a blank square";
    if (idx > 0) {
      EXPECT_TRUE(seen.emplace(px.begin(), px.end()).second) << "avatar " << idx << " looks like another";
    }
  }
}
