// Putting the client together on an engine, and taking it apart again.
#include "client/app/Client.h"
#include "client/app/AutoPlayer.h"
#include "client/app/FriendRoomHands.h"

#include <algorithm>

#include "client/battle_screens/BattleEndViews.h"
#include "client/battle_screens/BattleScreenSlots.h"
#include "client/battle_screens/BattleScreenTypes.h"
#include "client/effects/EffectsSlots.h"
#include "client/effects/QelCamera.h"
#include "client/effects/QelCameraMgr.h"
#include "client/effects/SkillEffects.h"
#include "client/home/HomeView.h"
#include "client/home/MatchMakingView.h"
#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/boot/GameConstants.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/services/diagnostics/AnalyticsSink.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/CombinedHttpConnect.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/utils/Utils.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/session/BattleScene.h"
#include "client/session/ClientSession.h"
#include "client/session/NetworkRPC.h"
#include "client/session/ReplayDriver.h"
#include "client/session/RoomnetLogic.h"
#include "client/session/SessionSlots.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/screens/LoginScreens.h"
#include "client/ui/screens/MailScreens.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/room/OfflineRoomService.h"
#include "platform/room/nats/RoomServiceChoice.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/Widgets.h"
#include "scene/assets/QelAssetBundleDownload.h"
#include "scene/assets/QelStandInAssets.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelGameDataAssets.h"
#include "scene/bridge/QelVornLibInterface.h"

namespace {
// The home view's start buttons on the room session. Without a networked room service the
// random rooms fall back to the offline match, and the player is told so.
void InstallHomeRooms(bool online) {
  HomeView::s_Rooms.m_JoinOffline = [](int seats) { RoomnetLogic::JoinOffline(seats); };
  HomeView::s_Rooms.m_JoinRandom = [online](int players) {
    if (!online) {
      MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, TextManager::Instance().GetText(TextIdx::MsgBox_Title),
                                    TextManager::Instance().GetText("MsgBox_NoRoomService"));
      RoomnetLogic::JoinOffline(4);
      return;
    }
    RoomnetLogic::Players_In_Room = static_cast<std::uint8_t>(players);
    RoomnetLogic::JoinRandom();
  };
}
}  // namespace

Client::Client(plat::Engine& engine) : m_Engine(engine) {}

namespace {
// The engine's unscaled time as a wall clock: an offline room's start time and time syncs move
// with the frames of a headless run, however fast they go.
class EngineWallClock final : public plat::WallClock {
 public:
  explicit EngineWallClock(const plat::Engine& engine) : m_Engine(engine), m_LocalStart(plat::SystemClock().LocalTicks()) {}
  std::int64_t LocalTicks() const override { return m_LocalStart + MonotonicTicks(); }
  std::int64_t MonotonicTicks() const override {
    return static_cast<std::int64_t>(static_cast<double>(m_Engine.Time().UnscaledTime()) * plat::kTicksPerSecond);
  }

 private:
  const plat::Engine& m_Engine;
  std::int64_t m_LocalStart;
};

// Starts the asked-for match once, when the player is logged in and the home view is open, tells
// the lobby's slots while a random room fills, and says when that match has run and the home view
// is open again.
class StartModeOnHome final : public plat::Component {
 public:
  int m_Mode = 0;
  std::function<bool()> m_When;

 protected:
  void Update() override {
    if (m_Started) {
      if (BattleFlow::Instance()) m_SawMatch = true;
      if (!m_SawMatch) TellLobby();
      if (m_SawMatch) PressEndScreens();
      if (!BattleFlow::Instance() && m_SawMatch && ClientScreens::Query(ClientScreens::IsHomeOpen)) {
        plat::Log::Info("qel: the match is over, home again");
        m_Started = m_SawMatch = false;
      }
      return;
    }
    if (m_Mode == 0 || CommonManager::Instance().Uid() == 0 || !ClientScreens::Query(ClientScreens::IsHomeOpen)) return;
    if (!RoomnetLogic::Session()) return;
    if (m_When && !m_When()) {
      if (!m_SaidWaiting) plat::Log::Info("qel: home, the match waits for its start");
      m_SaidWaiting = true;
      return;
    }
    if (m_Mode == 4) {
      RoomnetLogic::JoinOffline(4);
    } else if (m_Mode == 5 || m_Mode == 6) {
      // A friendly match: the stand-in hands work the friend room's screens until it starts.
      plat::GameObject& hands = GetEngine().CreateObject("FriendRoomHands");
      GetEngine().KeepAcrossLoads(hands);
      hands.AddComponent<FriendRoomHands>().m_Role = m_Mode == 5 ? FriendRoomHands::Role::Host : FriendRoomHands::Role::Guest;
    } else {
      RoomnetLogic::Players_In_Room = static_cast<std::uint8_t>(m_Mode == 1 ? 2 : m_Mode == 2 ? 4 : 8);
      RoomnetLogic::JoinRandom();
    }
    plat::Log::Info("qel: started mode " + std::to_string(m_Mode));
    m_Mode = 0;
    m_Started = true;
  }

 private:
  // The match's end screens are left as a player leaves them, each 2 s after it shows: the
  // splashes' button, the result table's Back.
  void PressEndScreens() {
    UIMgr* mgr = UIMgr::Instance();
    if (!mgr) return;
    BattleVictoryView* victory = mgr->GetUIViewInstance<BattleVictoryView>();
    BattleDefeatView* defeat = mgr->GetUIViewInstance<BattleDefeatView>();
    BattleResultView* table = mgr->GetUIViewInstance<BattleResultView>();
    plat::Component* shown = victory ? static_cast<plat::Component*>(victory) : defeat ? static_cast<plat::Component*>(defeat) : table;
    if (shown != m_EndScreen.Get()) {
      m_EndScreen = shown;
      m_EndScreenSince = GetEngine().Time().UnscaledTime();
      return;
    }
    if (!shown || GetEngine().Time().UnscaledTime() - m_EndScreenSince < 2) return;
    m_EndScreen = nullptr;
    if (victory) victory->OnClose();
    else if (defeat) defeat->OnClose();
    else table->OnClickReturn();
  }

  // Logs the lobby's filled slots whenever they change: "qel: the lobby shows N: name, ...".
  void TellLobby() {
    const MatchMakingView* lobby = MatchMakingView::Current();
    if (!lobby) return;
    std::vector<std::string> names;
    for (const auto& slot : lobby->AvatarList) {
      if (!slot || !slot->Enabled()) continue;
      const plat::Transform* parent = slot->GetTransform().Parent();
      const plat::Transform* name = parent ? parent->Find("name") : nullptr;
      const plat::Text* text = name ? name->GetGameObject().GetComponent<plat::Text>() : nullptr;
      names.push_back(text ? text->GetText() : std::string());
    }
    // Until its first tick the lobby shows the template's empty slots.
    if (std::all_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); })) return;
    if (names == m_LobbyNames) return;
    m_LobbyNames = names;
    std::string line = "qel: the lobby shows " + std::to_string(names.size()) + ":";
    for (std::size_t i = 0; i < names.size(); ++i) line += (i ? ", " : " ") + names[i];
    plat::Log::Info(line);
  }

  bool m_Started = false, m_SawMatch = false, m_SaidWaiting = false;
  std::vector<std::string> m_LobbyNames;
  plat::Ref<plat::Component> m_EndScreen;
  float m_EndScreenSince = 0;
};
}  // namespace

Client::~Client() {
  RemoveRoomSession(m_Engine);
  NetworkEngine::ReleaseInstance();
  NetworkEngine::SetClock({});
  ClientScreens::Clear();
  UIView::s_GameCamera = {};
  NetworkRPC::SetInstance(nullptr);
  BattleResultManager::OpenResultView = {};
  UninstallBattleScreens();
  NetworkHooks::Clear();
  QelExtensions::HandleEvent = nullptr;
  UninstallHome();
  QelVornLibInterface::Instance().Reset(nullptr);
  QelVornLibInterface::Instance().SetHost({});
  AnalyticsManager::instance().SetSink(nullptr);
  PlayerPrefsManager::SetStore(nullptr);
  Utils::SetUserDataFolder({});
  TextManager::Instance().Clear();
  CombinedHttpConnect::ResetServerUrls();
}

void Client::RegisterScenes(plat::Engine& engine) {
  // The boot scene: the view manager first (views open from the boot object's first frame), the
  // audio manager and the bundle downloader, then the boot object (it starts the request
  // engine), then the account manager (whose creation sends the version check).
  engine.RegisterScene(std::string(GameConstants::BootStrapSceneName), [](plat::Engine& e) {
    // The camera manager first (it works out the render rectangle), then the camera the home
    // screens are drawn by.
    e.CreateObject("QelCameraMgr").AddComponent<QelCameraMgr>();
    plat::GameObject& camera = e.CreateObject("HomeCamera");
    camera.SetTag("MainCamera");
    camera.AddComponent<plat::Camera>().SetBackgroundColor({0, 0, 0, 1});
    camera.AddComponent<QelCamera>();
    e.CreateObject("UIMgr").AddComponent<UIMgr>();
    e.CreateObject("AudioManager").AddComponent<AudioManager>();
    e.CreateObject("QelAssetBundleDownload").AddComponent<QelAssetBundleDownload>();
    e.CreateObject("Bootstrap").AddComponent<Bootstrap>();
    e.CreateObject("AccountManager").AddComponent<AccountManager>();
  });
  engine.RegisterScene(std::string(GameConstants::DummySceneName), [](plat::Engine& e) { e.CreateObject("Dummy").AddComponent<Dummy>(); });
  RegisterBattleScene(engine);
}

bool Client::Setup(const ClientOptions& options, std::string& error) {
  // The user's folder: settings, analytics and replay files.
  m_UserData = options.m_UserData.empty() ? plat::UserDataFolder("qel") : options.m_UserData;
  std::error_code ec;
  std::filesystem::create_directories(m_UserData, ec);
  if (ec || !std::filesystem::is_directory(m_UserData)) {
    error = "cannot use the user data folder " + m_UserData.string();
    return false;
  }
  Utils::SetUserDataFolder(m_UserData);
  m_Settings = std::make_unique<plat::FileSettings>(m_UserData / "settings.json");
  PlayerPrefsManager::SetStore(m_Settings.get());
  m_Analytics = std::make_unique<JsonLinesAnalyticsSink>(m_UserData / "analytics.jsonl");
  AnalyticsManager::instance().SetSink(m_Analytics.get());

  // The account gateway: the option, else the stored setting, else the default.
  const std::string gateway = options.m_Gateway.empty() ? m_Settings->GetString(kGatewaySettingKey, "") : options.m_Gateway;
  if (!gateway.empty() && !CombinedHttpConnect::SetAccountGateway(gateway)) {
    error = "the account gateway is not an http or https address: " + gateway;
    return false;
  }
  if (options.m_EngineClock) {
    plat::Engine* engine = &m_Engine;
    NetworkEngine::SetClock([engine] { return static_cast<double>(engine->Time().UnscaledTime()); });
  }

  // The game data, the texts and the view templates.
  plat::Resources& resources = m_Engine.Service<plat::Resources>();
  if (!QelRegisterGameDataAssets(resources, options.m_GameData, m_Key, error)) return false;
  if (AddTextResources(resources, options.m_GameData / "texts") == 0) {
    error = "no texts in " + (options.m_GameData / "texts").string();
    return false;
  }
  plat::ComponentTypes& types = m_Engine.Service<plat::ComponentTypes>();
  if (!types.Has("Canvas")) plat::RegisterUITypes(types);
  if (!types.Has("UILTxt")) RegisterViewTypes(types);
  if (!types.Has("SplashView")) RegisterLoginViewTypes(types);
  if (!types.Has("FloatingView")) RegisterWidgetTypes(types);
  if (!types.Has("HomeView")) RegisterHomeViewTypes(types);
  if (!types.Has("TutorialView")) RegisterMailViewTypes(types);
  if (!types.Has("BattleView")) RegisterBattleScreenTypes(types);
  for (const char* folder : {"ui", "ui/login", "ui/mail", "ui/widgets", "ui/battle", "ui/home"}) {
    if (!LoadViewTemplates(m_Engine, options.m_GameData / folder)) {
      error = "the view templates of " + (options.m_GameData / folder).string() + " did not load";
      return false;
    }
  }

  // The room service: the NATS one when an address is given or stored, else offline only.
  plat::MemorySettings roomSetting;
  roomSetting.SetString(plat::kRoomServiceUrlSetting, options.m_RoomService.empty()
                                                           ? m_Settings->GetString(plat::kRoomServiceUrlSetting, "")
                                                           : options.m_RoomService);
  plat::RoomClientSettings roomClient;
  if (options.m_EngineClock && !options.m_RoomOnProcessClock) {
    m_RoomClock = std::make_unique<EngineWallClock>(m_Engine);
    roomClient.m_Clock = m_RoomClock.get();
  }
  m_Room = options.m_MakeRoomService ? options.m_MakeRoomService(roomClient) : plat::MakeRoomService(roomSetting, roomClient);
  if (!m_Room) {
    error = "no room service";
    return false;
  }

  QelVornHost host;
  host.m_Engine = &m_Engine;
  host.m_RoomService = m_Room.get();
  host.m_TableKey = m_Key;
  host.m_UserDataFolder = m_UserData;
  host.m_Settings = m_Settings.get();
  QelVornLibInterface::Instance().SetHost(host);
  // The stand-in models, effects and sounds of every name the game data uses.
  if (!QelRegisterStandInAssets(resources, options.m_GameData, error)) return false;
  RegisterWidgetStandIns(resources);
  RegisterBattleScreenStandIns(resources);
  // The skills' effect templates with their effect classes on their roots.
  RegisterSkillEffectScripts(resources);

  InstallLoginScreens();
  InstallMailScreens(resources);
  InstallHome(resources);
  InstallHomeRooms(dynamic_cast<plat::OfflineRoomService*>(m_Room.get()) == nullptr);
  InstallBattleStandIns();
  InstallBattleScreens();
  ClientScreens::InstallEventHandler = &QelEditorEventHandler::Install;
  InstallEffects();
  RegisterScenes(m_Engine);
  m_Replay = options.m_Replay;
  if (!m_Replay.empty()) RegisterReplayScene(m_Engine, m_Replay.string());
  InstallRoomSession(m_Engine, *m_Room);
  if (options.m_StartMode != 0) {
    plat::GameObject& starter = m_Engine.CreateObject("StartModeOnHome");
    m_Engine.KeepAcrossLoads(starter);
    StartModeOnHome& start = starter.AddComponent<StartModeOnHome>();
    start.m_Mode = options.m_StartMode;
    start.m_When = options.m_StartWhen;
  }
  if (options.m_AutoPlay) {
    plat::GameObject& hands = m_Engine.CreateObject("AutoPlayer");
    m_Engine.KeepAcrossLoads(hands);
    hands.AddComponent<AutoPlayer>();
  }
  return true;
}

void Client::Boot() {
  if (!m_Replay.empty())
    m_Engine.LoadScene(std::string(kReplaySceneName));
  else
    m_Engine.LoadScene(GameConstants::BootStrapSceneName);
}

bool Client::ReplayOver(bool& failed) const {
  failed = false;
  if (m_Replay.empty()) return false;
  ReplayDriver* driver = FindReplayDriver(m_Engine);
  if (driver == nullptr) return false;
  failed = driver->pause;
  return driver->pause || driver->printReplayEnd;
}

bool Client::MatchRunning() {
  const BattleFlow* flow = BattleFlow::Instance();
  return flow && flow->GetFsmState() == eBattleState::BattleReady;
}
