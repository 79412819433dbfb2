// Offscreen pictures of the home screens through the SDL backend, written beside the test in
// English, Japanese, Russian and Thai (home_<language>_<screen>.png): each of the five tabs, the
// settings with the language panel, the gauntlet page with its four champions, the league pop-up
// and list, the gauntlet's rules, the candy won and the rating prompt, the social page's three
// tabs, the gauntlet's count-down and fight, the friend room and the lobby, the profiles and the
// encyclopaedia; the profiles' rename in Russian. Each must show more than a flat picture and the
// texts of its language, each text fitting its widget with the glyphs of its font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/home/CreateRoomView.h"
#include "client/home/CyclopediaView.h"
#include "client/home/GauntletView.h"
#include "client/home/MatchMakingView.h"
#include "client/services/boot/ClientScreens.h"
#include "client/session/RoomnetSession.h"
#include "platform/room/HubRoomService.h"
#include "platform/room/RoomHubScheduler.h"
#include "client/home/HomePopups.h"
#include "client/home/HomeSettingView.h"
#include "client/home/ProfileViews.h"
#include "client/home/SocialView.h"
#include "client/services/data/FriendManager.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/session/GachaFlow.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "scene/bridge/QelExtensions.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/render/Camera.h"
#include "platform/sdl/SdlApp.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/tests/text_fit_check.h"

using namespace hometest;

namespace {

// One size serves both the offscreen window and the UI system, so the layout fills exactly the
// frame that is read back.
constexpr int kWidth = 540, kHeight = 960;

// Fixture of the pictures: it opens the offscreen app on the test engine, gives the views a camera
// and fills the shared account with known values. A test sets m_Language and loads that language
// before its first Shot, since Shot puts m_Language in the file's name and the expected texts are
// looked up in the loaded language.
class HomePictures : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    QelEditorEventHandler::Install();  // the fight's players stand at their boards
    // SDL reads this variable when its audio starts, so it is set before the app opens; the dummy
    // driver needs no sound device. The 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlApp::Options o;
    o.m_Width = kWidth;
    o.m_Height = kHeight;
    o.m_Offscreen = true;
    o.m_Audio = false;
    // A fatal failure here ends SetUp and gtest skips the test's body, yet TearDown still runs.
    ASSERT_TRUE(m_App.Open(m_Engine, o)) << m_App.Error();
    m_Engine.Service<plat::UISystem>().SetScreenSize({kWidth, kHeight});
    // The views' camera as the home screens set it: orthographic with a negative near plane,
    // tilted a little, away from the gauntlet's scene.
    plat::GameObject& cam = m_Engine.CreateObject("SceneCamera");
    cam.SetTag("MainCamera");
    cam.GetTransform().SetPosition({-100, 0, 0});
    cam.GetTransform().SetEulerAngles({10, 0, 0});
    m_Cam = &cam.AddComponent<plat::Camera>();
    m_Cam->SetOrthographic(true);
    // The view volume begins 10 units behind the camera, so objects level with it or a little
    // behind are still drawn.
    m_Cam->SetNearClipPlane(-10);
    m_Cam->SetBackgroundColor({0.05f, 0.06f, 0.1f, 1});
    plat::Camera* scene = m_Cam;
    // The hook is static and outlives the fixture. It captures a copy of the camera pointer
    // instead of this, and TearDown clears it before the camera can go.
    UIView::s_GameCamera = [scene]() -> std::optional<UIView::GameCamera> { return UIView::GameCamera{scene, 0}; };
    CommonManager& common = CommonManager::Instance();
    common.NickName = "Ann";
    common.SetCandy(240);
    common.SetTrophy(1650);
    common.SetCandyWeekly(60);
    // The ids run from 1001 (i = 0) to 1025 (i = 24).
    for (int i = 0; i < 25; ++i) common.mRandomCardList.push_back(1001 + i);
  }
  void TearDown() override {
    // Both hooks are shared by the whole test program. They are cleared before the base tears
    // down, so nothing that runs there or in a later test calls into this fixture's objects.
    UIView::s_GameCamera = nullptr;
    QelExtensions::HandleEvent = nullptr;
    HomeTest::TearDown();
  }
  // Draws a few frames and saves the last; answers the texts drawn, one a line.
  std::string Shot(const std::string& name) {
    // Each shot moves game time on by 3 x 0.03 = 0.09 s. Tests that wait for a certain moment have
    // to count that in.
    for (int i = 0; i < 3; ++i) m_Engine.Step(0.03f);
    const std::string file = "home_" + m_Language + "_" + name + ".png";
    EXPECT_TRUE(m_App.SaveScreenshot(file));
    std::vector<std::uint8_t> frame;
    int w = 0, h = 0;
    EXPECT_TRUE(m_App.ReadFrame(frame, w, h));
    // The colours are counted coarsely: each channel falls into 16 steps and the three steps are
    // packed into 12 bits. A pixel of 200, 100, 50 gives 12, 6 and 3, so 12 + 6 x 16 + 3 x 256 =
    // 876. Slight shading within a step adds no new colour, and alpha is ignored.
    std::set<int> colours;
    // Every third pixel of every third row is enough to tell a drawn screen from a flat one, at a
    // ninth of the work. If the read leaves the sizes at 0, the loop does nothing and the colour
    // check below fails.
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3) {
        // The frame holds 4 bytes a pixel, row after row: in a frame 540 wide, pixel (3, 3) starts
        // at byte (3 x 540 + 3) x 4 = 6492.
        const std::uint8_t* px = &frame[(static_cast<std::size_t>(y) * w + x) * 4];
        colours.insert((px[0] / 16) | (px[1] / 16) << 4 | (px[2] / 16) << 8);
      }
    EXPECT_GE(colours.size(), 12u) << file;
    std::string texts;
    // The texts come from the draw list, not from the widgets, so a text that is set but not drawn
    // cannot satisfy a test.
    const std::vector<plat::UIDrawItem> items = m_Engine.Service<plat::UISystem>().BuildDrawList();
    plattest::ExpectTextsFit(items, file);
    // Each text whole, though its runs are drawn in the faces of their scripts.
    std::set<const plat::Text*> seen;
    // One text can be the source of several draw items; insert reports true just for the first, so
    // it is added once. Items of other widgets fail the cast and are passed over. The result keeps
    // the order of drawing, which the social page's test uses to compare rows.
    for (const plat::UIDrawItem& item : items)
      if (const auto* text = dynamic_cast<const plat::Text*>(item.m_Source); text && seen.insert(text).second)
        texts += text->VisibleText() + "\n";
    return texts;
  }
  // Changes the tab and lets 30 x 0.05 = 1.5 s pass, so that the next picture shows the page at
  // rest.
  void Switch(HomeView& home, int tab) {
    home.SwitchTab(tab);
    for (int i = 0; i < 30; ++i) m_Engine.Step(0.05f);
  }
  // Opened on the engine in SetUp. As a member of the derived class it is destroyed before
  // anything inherited from HomeTest.
  plat::SdlApp m_App;
  // Not owned: the camera belongs to the engine object made in SetUp.
  plat::Camera* m_Cam = nullptr;
  std::string m_Language;
};

// The pictures drawn in each of English, Japanese, Russian and Thai as a test of its own. The
// sanitizer build draws only the English ones: the others would lay the same texts out as the
// release build does, at many times the cost.
class HomePicturesIn : public HomePictures,
                       public ::testing::WithParamInterface<std::pair<TextManager::eLANGUAGE, const char*>> {
 protected:
  // A skip returns before the pictures' own SetUp, but gtest still calls the inherited TearDown.
  // That one must therefore cope with a fixture whose app was never opened and whose camera is
  // null.
  void SetUp() override {
    if (plattest::kSanitizerBuild && GetParam().first != TextManager::EN)
      GTEST_SKIP() << "the release build checks the texts in this language";
    HomePictures::SetUp();
  }
};

// The last argument names each test after its language tag, as in
// Languages/HomePicturesIn.TheProfilesAndTheEncyclopaedia/ru. gtest wants these tags unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Languages, HomePicturesIn,
                         ::testing::Values(std::pair{TextManager::EN, "en"}, std::pair{TextManager::JP, "jp"},
                                           std::pair{TextManager::RU, "ru"}, std::pair{TextManager::THAI, "thai"}),
                         [](const auto& i) { return std::string(i.param.second); });

}  // namespace

// All four languages share one fixture, so each round must close what it opened, and a failed
// ASSERT also ends the languages still to come.
TEST_F(HomePictures, TheTabsSettingsGauntletAndLeagueInFourLanguages) {
  for (const auto& [language, tag] : {std::pair{TextManager::EN, "en"}, std::pair{TextManager::JP, "jp"},
                                      std::pair{TextManager::RU, "ru"}, std::pair{TextManager::THAI, "thai"}}) {
    m_Language = tag;
    // Loaded before the home screen opens, so that the screen and the texts expected of it use the
    // same language.
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(language));
    SetSeason({2, 5, 9, 10}, 50, 200000);
    CommonManager::Instance().ModleChangeTime = 0;
    HomeView* home = OpenHome();
    ASSERT_NE(home, nullptr);
    for (int i = 0; i < 10; ++i) m_Engine.Step(0.05f);
    const std::string battle = Shot("tab3_battle");
    EXPECT_NE(battle.find("Ann"), std::string::npos);
    EXPECT_NE(battle.find(UIUtils::GetText("MainUI_Play")), std::string::npos);
    // The league goes with the 1650 trophies given in SetUp; another number there may call for
    // another league name here.
    EXPECT_NE(battle.find(UIUtils::GetText("League5_Name")), std::string::npos);
    ASSERT_NE(home->m_3DModel.Get(), nullptr) << "the showcase unit stands on the battle page";

    Switch(*home, 1);
    const std::string gauntlet = Shot("tab1_gauntlet");
    EXPECT_NE(gauntlet.find(UIUtils::GetText("Gaunlet_Title")), std::string::npos);
    ASSERT_EQ(GachaFlow::Instance()->m_HomeDisplayer->Slots().size(), 4u) << "four champions";
    EXPECT_NE(gauntlet.find(UIUtils::GetText("Gaunlet_button")), std::string::npos);

    Switch(*home, 2);
    EXPECT_NE(Shot("tab2_units").find(UIUtils::GetText("MainUI_Units")), std::string::npos);
    // The units page hides the tab bar; its way out is back to the battle page.
    Tap(home->BtnUnitsBack->GetGameObject());
    for (int i = 0; i < 30; ++i) m_Engine.Step(0.05f);
    EXPECT_EQ(home->GetCurrentView(), 3);
    Switch(*home, 4);
    EXPECT_NE(Shot("tab4_social").find(UIUtils::GetText("Social_Friends")), std::string::npos);
    Switch(*home, 5);
    EXPECT_NE(Shot("tab5_events").find(UIUtils::GetText("News_Updates")), std::string::npos);
    Switch(*home, 3);

    HomeSettingView* settings = m_Mgr->CreateUIViewInstance<HomeSettingView>();
    ASSERT_NE(settings, nullptr);
    m_Engine.Step(0.03f);
    EXPECT_NE(Shot("settings").find(UIUtils::GetText("Setting_Title")), std::string::npos);
    // The panel is switched on directly, without a tap on its button.
    settings->m_goLanguageRoot->SetActive(true);
    // The list writes Japanese in its own script whatever language is loaded, so one literal
    // serves all four rounds.
    EXPECT_NE(Shot("settings_languages").find("日本語"), std::string::npos);
    m_Mgr->CloseUIViewInstance<HomeSettingView>();
    m_Engine.Step(0.03f);

    Tap(home->BtnArenaInfo->GetGameObject());
    ASSERT_NE(m_Mgr->GetUIViewInstance<ArenaInfoView>(), nullptr);
    EXPECT_NE(Shot("league").find(UIUtils::GetText("League8_Name")), std::string::npos);
    m_Mgr->CloseUIViewInstance<ArenaInfoView>();
    m_Engine.Step(0.03f);
    // The league list, the gauntlet's rules, the candy won and the rating prompt.
    ASSERT_NE(m_Mgr->CreateUIViewInstance<RankInfoView>(), nullptr);
    EXPECT_NE(Shot("leagues").find(UIUtils::GetText("League1_Name")), std::string::npos);
    m_Mgr->CloseUIViewInstance<RankInfoView>();
    ASSERT_NE(m_Mgr->CreateUIViewInstance<GauntletInfoView>(), nullptr);
    // No text is looked for here, but Shot itself still checks the colours and that the texts fit.
    Shot("gauntlet_rules");
    m_Mgr->CloseUIViewInstance<GauntletInfoView>();
    GainRewardView* reward = m_Mgr->CreateUIViewInstance<GainRewardView>();
    ASSERT_NE(reward, nullptr);
    reward->SetData(30);
    EXPECT_NE(Shot("reward").find("30"), std::string::npos);
    m_Mgr->CloseUIViewInstance<GainRewardView>();
    ASSERT_NE(m_Mgr->CreateUIViewInstance<GradeScoreView>(), nullptr);
    Shot("rating");
    m_Mgr->CloseUIViewInstance<GradeScoreView>();
    m_Engine.Step(0.03f);
    // Closes the home screen as well, so the next round opens a new one in its own language. The
    // home pointer must not be used after this.
    m_Mgr->CloseAll();
    m_Engine.Step(0.03f);
  }
}

// The gauntlet's fight: the count-down over the champions, then the champions on the ground.
TEST_P(HomePicturesIn, TheGauntletsCountDownAndFight) {
  m_Language = GetParam().second;
  ASSERT_TRUE(TextManager::Instance().LoadLanguage(GetParam().first));
  SetSeason({0, 1, 2, 2}, 50, 200000);
  HomeView* home = OpenHome();
  ASSERT_NE(home, nullptr);
  for (int i = 0; i < 10; ++i) m_Engine.Step(0.05f);
  Switch(*home, 1);
  GauntletView::Instance()->OnClick_BtnEnterGauntlet();
  TapBox(true);
  const std::vector<int> sent = TakeCmds();
  // The commands were not emptied after the home screen opened, so others may be in the list; the
  // check counts this one instead of the list's size.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 18002), 1);
  // The test plays the server: it hands the acceptance straight to the flow, which then starts the
  // count-down.
  GachaFlow::Instance()->NetworkResponse(GachaFlow::kAccepted, 1004, 1);
  // 130 x 0.05 = 6.5 s, and Shot adds 0.09 s, so the picture falls at about 6.59 s, when the
  // count-down shows 2. A change to the steps here or in Shot can move it to another number.
  for (int i = 0; i < 130; ++i) m_Engine.Step(0.05f);
  EXPECT_NE(Shot("gauntlet_countdown").find("2"), std::string::npos);
  // Another 6 s takes the flow past the count-down; with both shots' own steps the fight is
  // pictured about 12.68 s after the acceptance.
  for (int i = 0; i < 120; ++i) m_Engine.Step(0.05f);
  Shot("gauntlet_fight");
}

TEST_F(HomePictures, TheSocialPagesThreeTabs) {
  // Builds one row of the social lists. The avatar is derived from the uid to vary the pictures:
  // 51 gives "1", 43 gives "3", 40 gives "0".
  const auto player = [](std::int32_t uid, const char* name, std::int32_t trophy, std::int32_t online) {
    auto d = std::make_shared<VastelProtocol::FriendData>();
    d->uid = uid;
    d->name = name;
    d->avatar = std::to_string(uid % 5);
    d->trophy = trophy;
    d->online = online;
    return d;
  };
  for (const auto& [language, tag] : {std::pair{TextManager::EN, "en"}, std::pair{TextManager::JP, "jp"},
                                      std::pair{TextManager::RU, "ru"}, std::pair{TextManager::THAI, "thai"}}) {
    m_Language = tag;
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(language));
    HomeView* home = OpenHome();
    ASSERT_NE(home, nullptr);
    Switch(*home, 4);
    SocialView* social = home->m_socialView.Get();
    ASSERT_NE(social, nullptr);
    FriendManager& friends = FriendManager::Instance();
    // Names as wide as a player may choose them (twelve letters) fit their rows too.
    friends.m_FriendRequestData = {player(51, "Rook", 420, 1), player(52, "龍龍龍龍龍龍龍龍龍龍龍龍", 380, 1)};
    // The order is mixed on purpose: Cid has the most trophies but is offline, and stands before
    // Dot. Left unsorted, the list would fail the check that Dot comes before Cid.
    friends.m_FriendData = {player(40, "Bea", 1300, 1), player(41, "Cid", 2500, 0), player(42, "Dot", 900, 1),
                            player(43, "WWWWWWWWWWWW", 1200, 1)};
    friends.OnLineNum = 2;
    // Redraws the friends tab, so the lists must be filled before it.
    social->OnShowRequest();
    const std::string list = Shot("social_friends");
    EXPECT_NE(list.find("Rook"), std::string::npos);
    // Positions in Shot's text stand for the order of the rows, as the texts are collected in the
    // order they are drawn.
    EXPECT_LT(list.find("Bea"), list.find("Dot")) << "online friends by trophies";
    EXPECT_LT(list.find("Dot"), list.find("Cid")) << "offline friends last";

    social->OnClickBtn(1);
    friends.m_FriendSearchData = {player(60, "Eli", 700, 1), player(61, "ฒฒฒฒฒฒฒฒฒฒฒฒ", 300, 1)};
    // Draws the search results from the manager's list, set just before; no search is sent.
    social->SetSearchListData();
    const std::string search = Shot("social_search");
    EXPECT_NE(search.find("Eli"), std::string::npos);
    EXPECT_NE(search.find(UIUtils::GetText("Social_MyID", kMe)), std::string::npos);

    social->OnClickBtn(2);
    Shot("social_leaderboard");
    m_Mgr->CloseAll();
    m_Engine.Step(0.03f);
  }
}

TEST_P(HomePicturesIn, TheFriendRoomWithTwoPlayersChattingAndTheLobbyWithPlayersAndBots) {
  m_Language = GetParam().second;
  ASSERT_TRUE(TextManager::Instance().LoadLanguage(GetParam().first));
  ASSERT_NE(OpenHome(), nullptr);
  FriendManager& friends = FriendManager::Instance();
  friends.RoomId = 12;
  // Ann's seat and her own chat bubbles show the avatar her account has.
  const std::string mine = CommonManager::Instance().Avatar;
  // The middle field is the avatar: Bob, 77, has 6 here and in his messages below.
  friends.m_FriendRoomSeat = {"305|" + mine + "|1", "77|6|1", "78|9|0"};
  ClientScreens::Call(ClientScreens::OpenCreateRoom);
  for (int i = 0; i < 3; ++i) m_Engine.Step(0.03f);
  CreateRoomView* room = CreateRoomView::Current();
  ASSERT_NE(room, nullptr);
  room->OnFreshPlayStatus();  // as the seat answer draws them
  room->OnClickChat();
  // The view draws from this list when SetMessageView is called, so it is filled first. In the
  // rows with a text, the sender's id, name and avatar stand before it and the time comes last.
  friends.m_FriendNewMessageData = {"1|2|1|77|Bob|6|12:00", "2|1|77|Bob|6|Hi Ann, ready for a match?|12:01",
                                    "3|1|77|Bob|6|I saved my gold for a big round|12:01"};
  room->SetMessageView(false);
  // Shows Ann's own message at once, with no server answer in the test.
  room->OnResetChatCd("Ready! Four seats?");
  const std::string roomTexts = Shot("friend_room");
  EXPECT_NE(roomTexts.find("Hi Ann, ready for a match?"), std::string::npos);
  EXPECT_NE(roomTexts.find("Ready! Four seats?"), std::string::npos);
  room->OnClose();
  m_Engine.Step(0.03f);

  // The lobby of a random room of eight: two players, and bots seated by the master.
  plat::RoomHubScheduler network(plat::RoomHubSettings{&m_Driver.Clock(), 0, true});
  // Declared after the hub, so destroyed before it: the room clients were given the hub by
  // reference.
  std::vector<std::unique_ptr<plat::HubRoomService>> rooms;
  // One frame of the room: the hub runs what is due, each client takes in what reached it, then
  // the engine updates and draws. The list is captured by reference, so a client added later is
  // pumped from its first connection on.
  const auto pump = [&] {
    network.RunDue();
    for (auto& r : rooms) r->Pump();
    m_Engine.Step(0.03f);
  };
  // A room nickname packs the name, avatar and trophies with '#' between them: Bob has avatar 6
  // and 2300 trophies.
  for (const auto& [uid, nick] : {std::pair<std::string, std::string>{"305", "Ann#" + mine + "#1650#0"}, std::pair<std::string, std::string>{"306", "Bob#6#2300#0"},
                                // as wide a name as a player may choose
                                std::pair<std::string, std::string>{"307", "WWWWWWWWWWWW#3#900#0"}}) {
    auto& r = rooms.emplace_back(std::make_unique<plat::HubRoomService>(network, plat::RoomLinkFaults{}, plat::RoomClientSettings{&m_Driver.Clock(), 0}));
    r->SetGameVersion("0.0.17");
    r->SetAuthUserId(uid);
    r->SetNickName(nick);
    r->Connect();
    // Waits at most 20 frames. A client that does not connect in that time is not reported here
    // but by the ASSERT on InRoom below.
    for (int i = 0; i < 20 && !r->IsConnectedAndReady(); ++i) pump();
    // The client is already in the list, so size 1 means the first one. It creates the room and is
    // in it before the next client starts, so the others have a room to join.
    if (rooms.size() == 1) r->CreateRoom("p78", RoomnetSession::GetRoomOptions(8, true, true));
    else r->JoinRoom("p78");
    for (int i = 0; i < 20 && !r->InRoom(); ++i) pump();
    ASSERT_TRUE(r->InRoom());
  }
  MatchMakingView* lobby = m_Mgr->CreateUIViewInstance<MatchMakingView>();
  ASSERT_NE(lobby, nullptr);
  // The lobby follows the creator's client, the room's master, which is the one that may seat
  // bots.
  lobby->Bind(*rooms[0]);
  // Three bots beside the three players take six of the eight seats, so the picture shows filled
  // and empty slots unless the lobby's own timer seats more.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(lobby->m_Logic->CreateBot());
  // The lobby redraws its slots on every 30th frame; any 40 frames in a row hold at least one of
  // those.
  for (int i = 0; i < 40; ++i) pump();
  friends.m_FriendNewMessageData = {"5|1|306|Bob|6|Good luck everyone|12:03"};
  lobby->SetMessageView();
  const std::string lobbyTexts = Shot("lobby");
  EXPECT_NE(lobbyTexts.find("Bob"), std::string::npos);
  EXPECT_NE(lobbyTexts.find("Good luck everyone"), std::string::npos);
  // The lobby is bound to rooms[0], so it is closed, and given a frame to go, while the clients
  // still exist.
  m_Mgr->CloseUIViewInstance<MatchMakingView>();
  m_Engine.Step(0.03f);
}

TEST_F(HomePictures, TheProfilesInRussianFitTheirWidgets) {
  m_Language = "ru";
  ASSERT_TRUE(TextManager::Instance().LoadLanguage(TextManager::RU));
  CommonManager::Instance().BoughtAvatarId = {1, 3};
  HomeView* home = OpenHome();
  ASSERT_NE(home, nullptr);
  // Empties the commands sent while the home screen opened, so that the single one expected below
  // is the tap's.
  Take();
  Tap(home->BtnPlayerInfo->GetGameObject());
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  Answer(*sent[0], {{"uid", kMe}, {"name", "Ann"}, {"favorite", 2004}, {"topOne", "6"}, {"topThree", "19"}});
  PlayerProfileView* profile = m_Mgr->GetUIViewInstance<PlayerProfileView>();
  ASSERT_NE(profile, nullptr);
  EXPECT_NE(Shot("profile").find(UIUtils::GetText("Profile_Log_Favorite")), std::string::npos);
  Tap(profile->BtnEditName->GetGameObject());
  Shot("profile_rename");
  m_Mgr->CloseUIViewInstance<PlayerProfileView>();
  m_Engine.Step(0.03f);
  // The uid is not the player's own, so the record is shown in the other player's profile.
  NetworkRequests::GetUserRecord(41);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  Answer(*sent[0], {{"uid", 41}, {"name", "Cid"}, {"avatar", "10"}, {"trophy", 2500}, {"favorite", 2010}});
  EXPECT_NE(Shot("profile_other").find(UIUtils::GetText("Social_Add_Friend")), std::string::npos);
  // The manager is shared between tests, so the bought avatars are taken back.
  CommonManager::Instance().BoughtAvatarId.clear();
}

TEST_P(HomePicturesIn, TheProfilesAndTheEncyclopaedia) {
  m_Language = GetParam().second;
  ASSERT_TRUE(TextManager::Instance().LoadLanguage(GetParam().first));
  CommonManager& common = CommonManager::Instance();
  common.Avatar = "3";
  common.BoughtAvatarId = {1, 3, 5, 2};
  HomeView* home = OpenHome();
  ASSERT_NE(home, nullptr);
  Take();
  // The checks rest on these fields: favourite 2004 gives the text Unit_Name_2004, and the two
  // avatar draws left put the page in its state with a draw to make.
  const nlohmann::json record = {{"uid", kMe},       {"name", "Ann"},  {"avatar", "3"},  {"trophy", 1650},
                                 {"best_trophy", 1820}, {"favorite", 2004}, {"topOne", "6"}, {"topThree", "19"},
                                 {"avatar_scrape_times", 2}};
  Tap(home->BtnPlayerInfo->GetGameObject());
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  Answer(*sent[0], record);
  PlayerProfileView* profile = m_Mgr->GetUIViewInstance<PlayerProfileView>();
  ASSERT_NE(profile, nullptr);
  const std::string own = Shot("profile");
  EXPECT_NE(own.find(UIUtils::GetText("Unit_Name_2004")), std::string::npos);
  EXPECT_NE(own.find(UIUtils::GetText("Play_Draw")), std::string::npos);
  Tap(profile->BtnChangeAvatar->GetGameObject());
  EXPECT_NE(Shot("profile_avatars").find(UIUtils::GetText("Profile_ChangeAvatar_BTN")), std::string::npos);
  m_Mgr->CloseUIViewInstance<PlayerProfileView>();
  m_Engine.Step(0.03f);

  NetworkRequests::GetUserRecord(41);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  // Twelve of the widest Latin letters try the name's widget at its limit, which Shot's fit check
  // then measures.
  Answer(*sent[0], {{"uid", 41}, {"name", "MMMMMMMMMMMM"}, {"avatar", "10"}, {"trophy", 2500}, {"best_trophy", 2600},
                    {"favorite", 2010}, {"topOne", "12"}, {"topThree", "30"}});
  ASSERT_NE(m_Mgr->GetUIViewInstance<OtherPlayerProfileView>(), nullptr);
  EXPECT_NE(Shot("profile_other").find("MMMMMMMMMMMM"), std::string::npos);
  m_Mgr->CloseUIViewInstance<OtherPlayerProfileView>();
  m_Engine.Step(0.03f);

  Switch(*home, 2);
  CyclopediaView* page = CyclopediaView::Instance();
  ASSERT_NE(page, nullptr);
  Shot("units_quality");
  // The scroll list mixes headers with other children; those without the title component are left
  // out, and the headers keep the list's order.
  const std::vector<CyclopediaViewTitle*> headers = [page] {
    std::vector<CyclopediaViewTitle*> out;
    for (int i = 0; i < page->ScrollListRoot->ChildCount(); ++i)
      if (auto* t = page->ScrollListRoot->Child(i)->GetGameObject().GetComponent<CyclopediaViewTitle>()) out.push_back(t);
    return out;
  }();
  ASSERT_FALSE(headers.empty());
  Tap(headers[0]->BtnDesc->GetGameObject());
  // The level label reads the same in all four languages, so it is searched for as a literal.
  EXPECT_NE(Shot("units_odds").find("Lv 7"), std::string::npos);
  // A tap on the window itself closes it, and 20 x 0.05 = 1 s lets it go before the tab changes.
  Tap(page->BtnInfoWindow->GetGameObject());
  for (int i = 0; i < 20; ++i) m_Engine.Step(0.05f);
  page->OnClickBtn(2);
  for (int i = 0; i < 30; ++i) m_Engine.Step(0.05f);
  EXPECT_NE(Shot("units_class").find(UIUtils::GetText("ClassName_Warlock")), std::string::npos);
  // The species tab a moment after its click: its first cards sparkle as they come.
  for (int i = 0; i < 14; ++i) m_Engine.Step(0.05f);
  page->OnClickBtn(1);
  // With Shot's own steps the picture comes 0.09 + 0.09 = 0.18 s after the click; a longer wait
  // could miss the sparkle.
  for (int i = 0; i < 3; ++i) m_Engine.Step(0.03f);
  Shot("units_spawn");
  common.BoughtAvatarId.clear();
  common.Avatar = std::to_string(1);  // (a literal here trips a false -Wrestrict in GCC 12)
}
