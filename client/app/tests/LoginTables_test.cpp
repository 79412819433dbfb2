// The boot and login rules case by case against the local server in process: the return from
// the background, the stored social id and the account links, the status box and the
// maintenance warnings, the logic server's address, the user-info answer's room branch and
// rejoin offer, and the login screens' buttons.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "client/app/tests/ClientTestKit.h"
#include "client/home/HomeView.h"
#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/DeviceClock.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/login/AccountManager.h"
#include "client/services/login/SocialSignIn.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/utils/Utils.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "client/ui/screens/UserAgreementView.h"
#include "platform/app/Device.h"
#include "platform/input/InputState.h"
#include "platform/room/HubRoomService.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "config/ConfigLibInterface.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

using namespace clienttest;

namespace {
// Expected texts are looked up by the same ids as the client's, so the checks hold for the
// language that is loaded and don't depend on its wording.
std::string Text(int id) { return TextManager::Instance().GetText(id); }

// A named account for the client's device, made before the boot; room as the server keeps it.
ClientWorld::Setup NamedAccount(std::int64_t roomId = 0, bool friendly = false, bool fighting = false) {
  ClientWorld::Setup setup;
  // The parameters are captured by value because the callback is stored in the setup and runs
  // after this function has returned.
  setup.m_Prepare = [=](GameServer& server, const std::filesystem::path&) {
    GameStore& store = server.Store();
    // The account is made under this device's own identifier, which is how the client finds it at
    // login and reaches home without the sign-up view.
    const Account account = store.CreateAccount(Utils::GetUniqueIdentifier(), "", 1);
    store.CreateUser(account.m_Uid, "Ready", 100, 10, 1);
    store.SetRoom(account.m_Uid, roomId, friendly, fighting);
  };
  return setup;
}

// The boot counts as finished when three things hold together: the home view shows the nickname,
// the account state has reached the user info, and a 12003 request went out. It works with
// NamedAccount worlds alone, because it looks for the name "Ready".
bool AtHome(const ClientWorld& world) {
  const HomeView* home = world.View<HomeView>();
  return home && home->TxtNickName && home->TxtNickName->GetText() == "Ready" &&
         AccountManager::Instance()->CurStateName() == AccountManager::StateName::StateGetUserInfo &&
         world.CountPosts(12003) > 0;
}

// Read this after the login has filled the account info, as AtHome makes sure.
std::int32_t Uid() { return AccountManager::Instance()->AccountInfo.UId(); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Going to the background and coming back

TEST(QelClientTables, ReturningFromTheBackground) {
  // OnlineRoomLost starts like Online, but its room connection drops between the pause and the
  // return. Offline runs the same platform class in Pve mode and has no room service.
  enum class Match { None, Online, OnlineRoomLost, Offline };
  struct Case {
    const char* name;
    Match match;
    int seconds;
    // Paused is the mode's own pause flag while the client is away; resumed says whether the boot
    // asked to resume the online match. The limit lies between 58 and 59 s: an online match
    // resumes at 58 s and restarts at 59 s, and the home screen restarts at 59 s too.
    bool paused, resumed, restarts;
  } cases[] = {
      {"home 10 s", Match::None, 10, false, false, false},
      {"home 59 s", Match::None, 59, false, false, true},
      {"online 58 s", Match::Online, 58, true, true, false},
      {"online 59 s", Match::Online, 59, true, false, true},
      {"offline 10 s", Match::Offline, 10, false, false, false},
      {"online, room lost, 10 s", Match::OnlineRoomLost, 10, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This clock moves when the test advances it, so the time away is exact however long the
    // frames take. It is installed before the world is made so that the boot reads it from the
    // start.
    ManualDeviceClock clock(1'700'000'000'000LL);
    DeviceClock::Set(&clock);
    ClientWorld world(NamedAccount());
    ASSERT_TRUE(world.RunUntil([&] { return AtHome(world); }));
    // Both objects are local to one case, and the scene layer's host will hold a bare pointer to
    // the room, so that pointer has to be cleared before the case ends.
    plat::RoomHubScheduler network;
    plat::HubRoomService room(network);
    if (c.match != Match::None) {
      if (c.match != Match::Offline) {
        // The room service takes the account's uid as its user id, and it gets it before it
        // connects.
        room.SetAuthUserId(std::to_string(Uid()));
        ASSERT_TRUE(room.Connect());
        // The hub makes no progress by itself here: each pass has to run the scheduler's due work
        // and then pump the service, or the connection would never become ready.
        ASSERT_TRUE(world.RunUntil([&] {
          network.RunDue();
          room.Pump();
          return room.IsConnectedAndReady();
        }, 5));
        ASSERT_TRUE(room.CreateRoom("p1234", {}));
        ASSERT_TRUE(world.RunUntil([&] {
          network.RunDue();
          room.Pump();
          return room.InRoom();
        }, 5));
        // The host is copied, changed and set back, so its other callbacks and services stay as
        // the boot left them.
        QelVornHost host = QelVornLibInterface::Instance().Host();
        host.m_RoomService = &room;
        QelVornLibInterface::Instance().SetHost(host);
      }
      // The platform has to be in place before StartGame, and the room service before both, since
      // an online match starts with its room already joined.
      QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
      QelVornLibInterface::Instance().StartGame({"-1", "-2"}, c.match == Match::Offline ? eGameMode::Pve : eGameMode::Pvp);
      // The bridge ticks until the level brain exists (the battle flow does it every frame).
      ASSERT_TRUE(world.RunUntil([] {
        QelVornLibInterface::Instance().Update();
        return QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()) != nullptr;
      }, 5));
    }
    int resumes = 0;
    // The real resumption is replaced by a counter, so the case sees whether the boot asked for
    // it, and how often, without a battle being rebuilt.
    ClientScreens::ResumeOnlineMatch = [&] {
      ++resumes;
      return true;
    };
    Bootstrap* boot = Bootstrap::Instance();
    boot->OnApplicationPause(true);
    EXPECT_TRUE(boot->m_IsPaused);
    // At home there is no running mode and the pointer may be null; the expression then gives
    // false, which is what those rows expect.
    const QelPlatform* mode = QelVornLibInterface::Instance().Platform();
    EXPECT_EQ(mode && mode->Pause(), c.paused);
    // The room goes down while the client is away, and the wait makes sure that the service has
    // noticed it. At 10 s the time limit can't be the cause, so the restart in this row comes from
    // the lost room.
    if (c.match == Match::OnlineRoomLost) {
      room.Disconnect();
      ASSERT_TRUE(world.RunUntil([&] {
        network.RunDue();
        room.Pump();
        return !room.IsConnected();
      }, 5));
    }
    // The clock is moved between the two pause calls, so the boot measures exactly the row's
    // seconds: 58 gives 58,000 ms. The cast widens the number before it is multiplied.
    clock.AdvanceMilliseconds(static_cast<std::int64_t>(c.seconds) * 1000);
    boot->OnApplicationPause(false);
    EXPECT_FALSE(boot->m_IsPaused);
    EXPECT_EQ(resumes, c.resumed ? 1 : 0);
    EXPECT_EQ(boot->IsRestarting(), c.restarts);
    // The cleanup order matters: the host lets go of the room and the match ends before the local
    // room, scheduler and clock are destroyed, and the next case starts without a match.
    QelVornHost host = QelVornLibInterface::Instance().Host();
    host.m_RoomService = nullptr;
    QelVornLibInterface::Instance().SetHost(host);
    QelVornLibInterface::Instance().Reset(nullptr);
    DeviceClock::Set(nullptr);
  }
}

// The boot wires the scene layer (mastery model names, the event channel), hears the platform's
// trips to the background and its quitting, and gives the analytics the running round.
TEST(QelClientTables, TheBootWiresTheSceneLayerThePlatformAndTheAnalyticsRound) {
  ClientWorld world(NamedAccount());
  ASSERT_TRUE(world.RunUntil([&] { return AtHome(world); }));
  // An unset handler stops the test here, before it is called below.
  ASSERT_TRUE(QelAILibVornAgent_Unit::ModelNameHandler);
  const TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
  const TableUnit::TableUnitData* row = units.GetUnitData(units.GetUnitIdList().at(0), 2);
  ASSERT_NE(row, nullptr);
  // The handler is compared with the manager's own answer for the same unit row, so no model name
  // has to be written into the test.
  EXPECT_EQ(QelAILibVornAgent_Unit::ModelNameHandler(*row, 2), CommonManager::Instance().GetChampionModelName(*row, 2));
  // The event channel leads to the client's handler.
  ASSERT_TRUE(QelExtensions::HandleEvent);

  // The log is read again from its beginning at each call, so events written since the last call
  // are included. A line that isn't valid JSON throws and fails the test. Calling back() on the
  // result needs at least one matching event.
  auto events = [&](const std::string& name) {
    std::ifstream in(world.UserData() / "analytics.jsonl");
    std::vector<nlohmann::json> out;
    for (std::string line; std::getline(in, line);)
      if (auto j = nlohmann::json::parse(line); j["event"] == name) out.push_back(j["values"]);
    return out;
  };
  plat::Device& device = world.m_Engine.Service<plat::Device>();
  Bootstrap* boot = Bootstrap::Instance();
  device.SetInBackground(true);
  device.SetInBackground(true);  // still away: nothing new
  EXPECT_TRUE(boot->m_IsPaused);
  world.Frames(2);
  device.SetInBackground(false);
  EXPECT_FALSE(boot->m_IsPaused);
  // One trip to the background leaves two records, one for going and one for coming back. A third
  // would mean that the repeated report had been counted.
  EXPECT_EQ(events("GamePause").size(), 2u);

  // The round of the running match, in decimal.
  AnalyticsManager::instance().BattleEnd(BattleType::Pve, nullptr, true);
  // With no match running the round is written as the text "0", not left out.
  EXPECT_EQ(events("BattleEnd").back()["Round"], "0");
  QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  QelVornLibInterface::Instance().StartGame({"-1", "-2"}, eGameMode::Pve);
  // Waiting for a round above 0 keeps the next check meaningful: a round still at 0 would look the
  // same as having no match.
  ASSERT_TRUE(world.RunUntil([] {
    QelVornLibInterface::Instance().Update();
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
    return level != nullptr && level->m_DynamicStruct.m_Round > 0;
  }));
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
  AnalyticsManager::instance().BattleEnd(BattleType::Pve, nullptr, true);
  // No update runs between reading the level and writing the event, so both see the same round.
  EXPECT_EQ(events("BattleEnd").back()["Round"], std::to_string(level->m_DynamicStruct.m_Round));
  QelVornLibInterface::Instance().Reset(nullptr);

  // Quitting is reported twice on purpose; the second report must not add a record.
  device.ReportQuit();
  device.ReportQuit();
  EXPECT_EQ(events("GameQuit").size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The social id: a stored one, and the account links

namespace {
// IsSignedIn stays false, so the client has to go through SignIn, which calls back before it
// returns. The answer is a success unless m_Succeeds is cleared.
class ScriptedGamesServices final : public GamesServicesSignIn {
 public:
  // This is the bare id without the prefix; "77" here ends up stored as "Google_77".
  std::string m_Id;
  bool m_Succeeds = true;
  void Activate() override {}
  bool IsSignedIn() const override { return false; }
  void SignIn(std::function<void(bool, const std::string&)> done) override { done(m_Succeeds, m_Succeeds ? "" : "cancelled"); }
  std::string LocalUserId() const override { return m_Id; }
};
}  // namespace

TEST(QelClientTables, AStoredSocialIdLogsInBySocialIdWithoutTheDeviceId) {
  ClientWorld::Setup setup;
  setup.m_Prepare = [](GameServer&, const std::filesystem::path&) {
    // The id and its type are stored before the boot runs, because the first request already
    // carries them.
    PlayerPrefsManager::Instance().SetString(PlayerPrefsManager::ACCOUNT_SOCIAL_ID, "Google_7");
    PlayerPrefsManager::Instance().SetInt(PlayerPrefsManager::ACCOUNT_SOCIAL_TYPE, 2);
  };
  ClientWorld world(setup);
  // No account on this server owns the id, so the login ends at the sign-up view.
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
  const Post& version = world.Posts().at(0);
  // The version request has to be the first post and alone in its batch; otherwise the parameter
  // checks below would read another command.
  ASSERT_EQ(version.m_Cmds, std::vector<int>{9999});
  EXPECT_EQ(version.m_Params[0]["socialId"], "Google_7");
  EXPECT_TRUE(version.m_Params[0]["deviceId"].is_null());
  // The login that follows is the social one, 11002, with nothing else in its batch.
  EXPECT_EQ(Batches(world.Posts(), false).at(0), std::vector<int>{11002});
  EXPECT_FALSE(AccountManager::Instance()->AccountInfo.m_DeviceId.has_value());
}

TEST(QelClientTables, LinkingASocialAccount) {
  enum class Owner { Nobody, ThisAccount, AnotherAccount };
  struct Case {
    const char* name;
    Owner owner;
    bool yes;
    // A refused or needless link leaves the stored id empty; a bound or chosen one leaves the
    // prefixed id.
    const char* storedId;  // "account_social_id" afterwards
    bool restarts;
  } cases[] = {
      {"a free id is bound", Owner::Nobody, false, "Google_77", false},
      {"the running account's own id", Owner::ThisAccount, false, "", false},
      {"another account's id, Yes", Owner::AnotherAccount, true, "Google_77", true},
      {"another account's id, No", Owner::AnotherAccount, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientWorld world(NamedAccount());
    ASSERT_TRUE(world.RunUntil([&] { return AtHome(world); }));
    GameStore& store = world.Server().Store();
    // The id is set in the server's store behind the client's back, so the client learns that it
    // is its own from the server's answer.
    if (c.owner == Owner::ThisAccount) store.SetSocialId(Uid(), "Google_77");
    if (c.owner == Owner::AnotherAccount) {
      // The other account gets an empty device id, so this device's login can't lead to it.
      const Account other = store.CreateAccount("", "Google_77", 1);
      store.CreateUser(other.m_Uid, "Other", 0, 0, 1);
      // The trophies are written straight into the table because the box must name them: its text
      // is formatted with "Other" and 420.
      SqliteStatement(store.Db(), "UPDATE accounts SET trophy = 420 WHERE uid = ?").Bind(1, other.m_Uid).Run();
    }
    ScriptedGamesServices games;
    games.m_Id = "77";
    SocialSignIn::s_GamesServices = &games;
    AccountManager::Instance()->TryReplaceWithSocialId(AccountInfo::SocialType::GoolePlay);
    // A fixed number of frames is used because two of the cases end without a box, which leaves
    // nothing to wait for.
    world.Frames(40);
    if (c.owner == Owner::AnotherAccount) {
      EXPECT_EQ(world.BoxTitle(), Text(TextIdx::Setting_GooglePlay_Alert));
      EXPECT_EQ(world.BoxText(), StringFormatter::Format(Text(TextIdx::Setting_GooglePlay_AlertDesc), "Other", 420));
      // The scenes loaded by the boot are dropped, so those counted below come from the answer to
      // the box.
      world.m_Scenes.clear();
      if (c.yes) world.TapBoxYes();
      else world.TapBoxNo();
      world.Frames(3);
      // A restart loads more than one scene, so a count above 1 tells it from staying in the
      // running client.
      EXPECT_EQ(world.m_Scenes.size() > 1, c.restarts);
    } else {
      EXPECT_EQ(world.BoxText(), "");
    }
    // The bind request goes out for a free id alone. Answering Yes to another account's id
    // switches by storing that id and restarting, without a bind.
    EXPECT_EQ(world.CountPosts(11004), c.owner == Owner::Nobody ? 1 : 0);
    EXPECT_EQ(PlayerPrefsManager::Instance().GetString(PlayerPrefsManager::ACCOUNT_SOCIAL_ID), c.storedId);
    if (!c.restarts && c.owner == Owner::AnotherAccount) {
      // After No, the running account's info must not keep the id that was tried.
      EXPECT_EQ(AccountManager::Instance()->AccountInfo.SocialId, "");
      EXPECT_EQ(AccountManager::Instance()->AccountInfo.CurSocialType, AccountInfo::SocialType::None);
    }
    SocialSignIn::s_GamesServices = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The status box, the maintenance warnings and the logic server's address

TEST(QelClientTables, TheStatusBoxNamesTheReason) {
  ClientWorld world(NamedAccount());
  ASSERT_TRUE(world.RunUntil([&] { return AtHome(world); }));
  struct Case {
    // The text depends on the status and, for -9, on the home view: Desc1 with it and Desc3
    // without. The positive status 5 gives the same text as -1.
    int status;
    bool home;
    int text;
  } cases[] = {
      {-9, true, TextIdx::MsgBox_ServerMaintain_Desc1}, {-9, false, TextIdx::MsgBox_ServerMaintain_Desc3},
      {-3, true, TextIdx::MsgBox_Disconnect},           {-2, false, TextIdx::MsgBox_ServerMaintain_Desc4},
      {-1, true, TextIdx::Error_MSG_AccountNotExist},   {5, true, TextIdx::Error_MSG_AccountNotExist},
  };
  for (const Case& c : cases) {
    // Home is opened or closed anew for each row because one client serves them all, and earlier
    // rows may have left it in the other state.
    if (c.home) ClientScreens::Call(ClientScreens::OpenHome);
    else UIMgr::Instance()->CloseUIViewInstance<HomeView>();
    world.Frames(1);
    NetworkRequests::OnStatus(c.status);
    world.Frames(1);
    EXPECT_EQ(world.BoxTitle(), Text(TextIdx::MsgBox_ServerMaintain_Title)) << c.status;
    EXPECT_EQ(world.BoxText(), Text(c.text)) << c.status << (c.home ? " with home" : " without home");
    // The box is closed so that the next row reads its own text and not this one's.
    UIMgr::Instance()->CloseUIViewInstance<MessageBoxView>();
    world.Frames(1);
  }
}

TEST(QelClientTables, MaintenanceWarnings) {
  ClientWorld world(NamedAccount());
  ASSERT_TRUE(world.RunUntil([&] { return AtHome(world); }));
  const std::string in30 = StringFormatter::Format(Text(TextIdx::MsgBox_ServerMaintain_Desc2), "30");
  const std::string in10 = StringFormatter::Format(Text(TextIdx::MsgBox_ServerMaintain_Desc2), "10");
  const std::string in3 = StringFormatter::Format(Text(TextIdx::MsgBox_ServerMaintain_Desc2), "3");
  struct Step {
    // The countdown is in seconds: 1500 s is 25 minutes and falls under the 30-minute warning,
    // 1000 s under the 10-minute one, and 300 s under the 3-minute one.
    int countdown;
    bool home, boxOpen;
    std::string shown;
    // These are the marks expected after the step. They add up within a case, and a warning
    // already marked isn't shown again: the second 1000 s shows nothing.
    bool flag30, flag10, flag3;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"30, 10 and 3 minutes with the home view",
       {{1500, true, false, in30, true, false, false}, {1000, true, false, in10, true, true, false},
        {1000, true, false, "", true, true, false}, {300, true, false, in3, true, true, true}}},
      // The 10-minute window holds 1500 s too; that warning waits while the first box is open.
      {"1500 s twice", {{1500, true, false, in30, true, false, false}, {1500, true, false, in10, true, true, false}}},
      {"1500 s without the home view marks 30 and shows 10",
       {{1500, false, false, in10, true, true, false}}},
      {"3 minutes without the home view", {{300, false, false, Text(TextIdx::MsgBox_ServerMaintain_Desc3), false, false, true}}},
      {"no warning at 599, 600 or 1800 s",
       {{599, true, false, "", false, false, false}, {600, true, false, "", false, false, false}, {1800, true, false, "", false, false, false}}},
      {"another box open: nothing shown or marked", {{1000, true, true, "", false, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& flags = CommonManager::Instance().ServerMaintainData;
    // The marks live in a shared manager and outlast a case, so they are cleared here; left set,
    // they would silence the next case's warnings.
    flags = {{30, false}, {10, false}, {3, false}};
    for (const Step& s : c.steps) {
      if (s.home) ClientScreens::Call(ClientScreens::OpenHome);
      else UIMgr::Instance()->CloseUIViewInstance<HomeView>();
      if (s.boxOpen) MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, "Other", "another box");
      world.Frames(1);
      NetworkRequests::OnServerMaintainTime(s.countdown);
      world.Frames(1);
      // When another box is open its own text would be read here, so the text is left out of the
      // comparison and the marks show that the warning was held back.
      EXPECT_EQ(s.boxOpen ? "" : world.BoxText(), s.shown) << s.countdown;
      EXPECT_EQ(flags[30], s.flag30) << s.countdown;
      EXPECT_EQ(flags[10], s.flag10) << s.countdown;
      EXPECT_EQ(flags[3], s.flag3) << s.countdown;
      // Closing the box lets the next step warn; an open one would hold it back.
      UIMgr::Instance()->CloseUIViewInstance<MessageBoxView>();
      world.Frames(1);
    }
  }
}

TEST(QelClientTables, OnlyAnHttpOrHttpsLogicServerIsTaken) {
  // The four addresses are an empty one, two with schemes other than http and https, and one with
  // no scheme at all.
  for (const char* url : {"", "ftp://127.0.0.1/logic", "javascript:alert(1)", "127.0.0.1:80/logic/gateway.php"}) {
    SCOPED_TRACE(url);
    ClientWorld world;
    // The address is set before the frames that fetch it, so the client gets it with its first
    // version answer.
    world.Server().SetLogicUrl(url);
    ASSERT_TRUE(world.RunUntil([&] { return !world.BoxText().empty(); }));
    EXPECT_EQ(world.BoxText(), Text(TextIdx::MsgBox_Disconnect)) << "an unusable server, not a refused account";
    // No login batch may leave, and the account state stays at the version step, so the client
    // hasn't gone on with an address it refused.
    EXPECT_EQ(Batches(world.Posts(), false).size(), 0u);
    EXPECT_EQ(AccountManager::Instance()->CurStateName(), AccountManager::StateName::ServerVersion);
  }
}

TEST(QelClientTables, AnotherUserInfoWithTheSameLanguageAsksForNoVersionNotes) {
  ClientWorld world(NamedAccount());
  ASSERT_TRUE(world.RunUntil([&] { return AtHome(world); }));
  // These frames let the requests of the boot itself go out, so they fall before the mark taken
  // next.
  world.Frames(30);
  const std::size_t before = world.Posts().size();
  NetworkRequests::GetUserInfo();
  // Counting from the mark leaves out the boot's own 12003, which would otherwise end the wait at
  // once.
  ASSERT_TRUE(world.RunUntil([&] { return world.CountPosts(12003, before) > 0; }));
  EXPECT_EQ(world.CountPosts(10004, before), 0);
}

// ---------------------------------------------------------------------------------------------
// The room branch of the user info and the rejoin offer

TEST(QelClientTables, TheUserInfosRoomBranch) {
  struct Case {
    const char* name;
    // A room id of 0 means no room, and then the fighting flag alone brings no offer.
    std::int64_t roomId;
    bool friendly, fighting;
    float sinceLeftRoom;  // seconds since the player left a room; 0: never
    // The room's name is a letter and the id: p for a random match, as in p1234, and f for a
    // friend battle, as in f77.
    const char* offeredRoom;  // "" for no offer
    int room14009, quit15004;
  } cases[] = {
      {"no room", 0, false, true, 0, "", 0, 0},
      {"a running random match", 1234, false, true, 0, "p1234", 0, 0},
      {"a running friend battle", 77, true, true, 0, "f77", 0, 0},
      // The server lists no friend for the room, so the client leaves it again.
      {"a friend room without a battle", 77, true, false, 0, "", 1, 1},
      {"a random room without a battle", 1234, false, false, 0, "", 0, 1},
      {"left the match 5 s ago", 1234, false, true, 5, "", 0, 0},
      {"left the match 6.5 s ago", 1234, false, true, 6.5f, "p1234", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientWorld world(NamedAccount());
    // The splash has to be gone, since an offer waits for it and would come too late for the
    // frames counted below.
    ASSERT_TRUE(world.RunUntil([&] { return AtHome(world) && world.View<SplashView>() == nullptr; }));
    world.Frames(30);
    // The room is set after the boot, so the boot's own user info saw none and the request below
    // is the first to meet it.
    world.Server().Store().SetRoom(Uid(), c.roomId, c.friendly, c.fighting);
    // A row with 0 leaves the time untouched. Otherwise it is set back from now: at 5 s the room
    // just left isn't offered, at 6.5 s it is.
    if (c.sinceLeftRoom > 0) Bootstrap::Instance()->TimeQuitRoom = world.Now() - c.sinceLeftRoom;
    const std::size_t before = world.Posts().size();
    NetworkRequests::GetUserInfo();
    ASSERT_TRUE(world.RunUntil([&] { return world.CountPosts(12003, before) > 0; }));
    // The user info's answer took the friend room before it asked for its invite list.
    if (c.room14009) {
      EXPECT_EQ(FriendManager::Instance().RoomId, c.roomId);
    }
    // The friend room needs these frames: its invite list has to be answered before the client
    // decides to leave with 15004.
    world.Frames(20);
    EXPECT_EQ(world.CountPosts(14009, before), c.room14009);
    EXPECT_EQ(world.CountPosts(15004, before), c.quit15004);
    if (*c.offeredRoom) {
      EXPECT_EQ(world.BoxTitle(), Text(TextIdx::Battle_Rejoin_Title));
      EXPECT_EQ(world.BoxText(), Text(TextIdx::Battle_Rejoin_Desc));
      EXPECT_EQ(Bootstrap::Instance()->RoomNameToRejoin, c.offeredRoom);
      // No leaves the room on the server.
      const std::size_t asked = world.Posts().size();
      world.TapBoxNo();
      // The count starts just before the tap, so the one 15004 found here is the answer to No.
      ASSERT_TRUE(world.RunUntil([&] { return world.CountPosts(15004, asked) == 1; }, 5));
      EXPECT_EQ(world.BoxText(), "");
    } else {
      EXPECT_EQ(world.BoxText(), "");
    }
  }
}

TEST(QelClientTables, TheRejoinOfferWaitsForTheSplash) {
  // The running match is in the store before the boot, so the offer is due while the splash is
  // still up.
  ClientWorld world(NamedAccount(1234, false, true));
  ASSERT_TRUE(world.RunUntil([&] { return world.CountPosts(12003) > 0; }));
  ASSERT_NE(world.View<SplashView>(), nullptr);
  // Shorter frames than usual let the time check below see closely when the box opened.
  ASSERT_TRUE(world.RunUntil([&] { return !world.BoxText().empty(); }, 6, 0.05f));
  EXPECT_EQ(world.View<SplashView>(), nullptr);
  EXPECT_EQ(world.BoxText(), Text(TextIdx::Battle_Rejoin_Desc));
  // It opened within half a second of the splash's closing (3 s after the boot finished).
  EXPECT_LE(world.Now(), SplashView::kCloseDelaySeconds + 0.7f);
}

// ---------------------------------------------------------------------------------------------
// The login screens

TEST(QelClientTables, SignUpSendsANameOnceAndARefusedNameKeepsTheView) {
  ClientWorld world;
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr; }));
  world.Frames(2);
  SigninView* signin = world.View<SigninView>();
  // Closed, agreement and check stay hidden; an empty name is not sent.
  EXPECT_FALSE(signin->BtnClose->GetGameObject().ActiveSelf());
  EXPECT_FALSE(signin->BtnAgree->GetGameObject().ActiveSelf());
  EXPECT_FALSE(signin->BtnCheck->GetGameObject().ActiveSelf());
  signin->InputTxt->SetTextWithoutNotify("");
  signin->OnClickSignUp();
  // A name with the field separator is refused by the server.
  signin->InputTxt->SetTextWithoutNotify("A|B");
  signin->InputTxt->m_OnEndEdit.Invoke("A|B");  // the end of editing sends it
  signin->OnClickSignUp();                      // and the button after it sends nothing more
  ASSERT_TRUE(world.RunUntil([&] { return !world.BoxText().empty(); }));
  // Of three attempts, the empty name, the end of editing and the button, one request leaves. The
  // button is pressed while that request is still unanswered.
  EXPECT_EQ(world.CountPosts(12001), 1);
  EXPECT_EQ(world.BoxTitle(), TextManager::Instance().GetText("Error_Title"));
  EXPECT_EQ(world.BoxText(), Text(TextIdx::MsgBox_WrongName));
  EXPECT_NE(world.View<SigninView>(), nullptr);
}

TEST(QelClientTables, TheAgreementsCheckGoesBackToTheSignUpView) {
  struct Case {
    // The sign-up check ends up on if it was on before or the agreement's was on at closing. The
    // agreement can set it but not clear it: on before and off at closing stays on.
    bool signinBefore, agreementAtClose, signinAfter;
  } cases[] = {{false, true, true}, {false, false, false}, {true, false, true}, {true, true, true}};
  ClientWorld world;
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr && world.View<SplashView>() == nullptr; }));
  world.Frames(2);
  for (const Case& c : cases) {
    SigninView* signin = world.View<SigninView>();
    // One sign-up view serves the four rows, so its check is set anew and nothing carries over
    // from the row before.
    signin->BtnCheck->SetIsOn(c.signinBefore);
    signin->OnClickAgree();
    world.Frames(2);
    UserAgreementView* agreement = world.View<UserAgreementView>();
    ASSERT_NE(agreement, nullptr);
    EXPECT_EQ(agreement->BtnCheck->IsOn(), c.signinBefore);
    EXPECT_EQ(agreement->TxtStaticTitle->GetText(), "User Agreement");
    agreement->BtnCheck->SetIsOn(c.agreementAtClose);
    world.Tap(agreement->BtnClose->GetGameObject());
    world.Frames(1);
    EXPECT_EQ(world.View<UserAgreementView>(), nullptr);
    EXPECT_EQ(signin->BtnCheck->IsOn(), c.signinAfter) << c.signinBefore << c.agreementAtClose;
  }
}

TEST(QelClientTables, TheBackKeyClosesTheForcedNoticeWithoutTheStorePageOrARestart) {
  ClientWorld world(ClientWorld::Setup::Version("0.1.0"));
  // The store address is saved before the first frames, so that the notice can find it when it
  // opens.
  PlayerPrefsManager::Instance().SetString(LoginNoticeView::STORE_URL_KEY, "https://store.example/qel");
  ASSERT_TRUE(world.RunUntil([&] { return world.View<LoginNoticeView>() && world.View<LoginNoticeView>()->m_JumpToUrl; }));
  world.m_Scenes.clear();
  // Press and release are given in separate frames, because a key that goes down and up within one
  // frame might not be seen as either.
  world.m_Driver.KeyDown(plat::Key::Escape);
  world.Frames(1);
  world.m_Driver.KeyUp(plat::Key::Escape);
  world.Frames(3);
  EXPECT_EQ(world.View<LoginNoticeView>(), nullptr);
  const auto& device = static_cast<const plat::HeadlessDeviceBackend&>(world.m_Engine.Service<plat::Device>().Backend());
  EXPECT_TRUE(device.Opened().empty());
  // The single bootstrap scene tells this way out from a restart, which loads the dummy scene
  // first, as the close button does below.
  EXPECT_EQ(world.m_Scenes, std::vector<std::string>{"bootstrap"});

  // Its close button opens the store page and restarts.
  ClientScreens::Call(ClientScreens::ShowForceUpdateNotice);
  world.Frames(2);
  world.Tap(world.View<LoginNoticeView>()->m_btnClose->GetGameObject());
  world.Frames(3);
  EXPECT_EQ(device.Opened(), std::vector<std::string>{"https://store.example/qel"});
  // The list wasn't cleared in between: the first bootstrap belongs to the back key, and the dummy
  // and second bootstrap to the close button.
  EXPECT_EQ(world.m_Scenes, (std::vector<std::string>{"bootstrap", "dummy", "bootstrap"}));
}

TEST(QelClientTables, KillAppQuitsWhenTheBackKeyIsReleased) {
  // A bare engine with this one component is enough, so no other view can take the key.
  plat::Engine engine;
  plat::HeadlessDriver driver(engine);
  engine.CreateObject("KillApp").AddComponent<KillApp>();
  driver.KeyDown(plat::Key::Escape);
  driver.Step();
  // With the key held down nothing may happen yet; the quit request belongs to the step that sees
  // the release.
  EXPECT_FALSE(engine.Service<plat::Device>().QuitRequested());
  driver.KeyUp(plat::Key::Escape);
  driver.Step();
  EXPECT_TRUE(engine.Service<plat::Device>().QuitRequested());
}
