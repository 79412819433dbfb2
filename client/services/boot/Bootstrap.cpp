// The boot object, its boot states, the return from the background and the restart through the
// empty scene, with the Dummy and KillApp components.
#include "client/services/boot/Bootstrap.h"

#include "client/services/boot/ClientScreens.h"
#include "client/services/boot/GameConstants.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/DeviceClock.h"
#include "client/services/data/GameTime.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/services/diagnostics/DebugUtils.h"
#include "client/services/diagnostics/ErrorReporter.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/app/Device.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/assets/QelAssetBundleDownload.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

using eBootState = Bootstrap::eBootState;

// A value outside the enumerators, such as a cast 7, falls out of the switch and comes back as its
// decimal number, "7".
std::string QelStateName(Bootstrap::eBootState name) {
  switch (name) {
    case eBootState::None: return "None";
    case eBootState::DownloadAssets: return "DownloadAssets";
    case eBootState::FinishBoot: return "FinishBoot";
    case eBootState::Count: return "Count";
  }
  return std::to_string(static_cast<int>(name));
}

// Assigns an empty function to each slot by hand. A slot added to the header needs a line here
// too, or its old target stays callable after Clear. Afterwards Call does nothing and Query
// answers false, while slots invoked directly need their own test for empty.
void ClientScreens::Clear() {
  OpenSplash = {};
  IsSplashOpen = {};
  SetSplashProgress = {};
  SplashOnDelay = {};
  OpenSignin = {};
  CloseSignin = {};
  OpenLoginNotice = {};
  ShowForceUpdateNotice = {};
  OpenHome = {};
  IsHomeOpen = {};
  CloseHome = {};
  HomeShowPlayInfo = {};
  HomeRefreshExp = {};
  HomeRebuildUpdateNotes = {};
  HomeFriendOnlineHint = {};
  HomeSetNickNameAndGem = {};
  SocialSetSearchListData = {};
  SocialOnSearchBack = {};
  SocialOnRemoveReseachItem = {};
  SocialOnRemoveItem = {};
  SocialOnShowRequest = {};
  IsPlayerProfileOpen = {};
  PlayerProfileSetData = {};
  PlayerProfileSetScrapeResult = {};
  OpenOtherPlayerProfile = {};
  IsCreateRoomOpen = {};
  OpenCreateRoom = {};
  CloseCreateRoom = {};
  CreateRoomSetChatInfo = {};
  CreateRoomOnFreshInviteFriendList = {};
  CreateRoomOnFreshPlayStatus = {};
  CreateRoomSetMessageView = {};
  CreateRoomOnResetChatCd = {};
  CreateRoomResetChatTimeCd = {};
  CreateRoomResetStatusTime = {};
  CreateRoomOnChangeItemStatus = {};
  IsInvitationOpen = {};
  ShowInvitation = {};
  CloseInvitation = {};
  IsMatchMakingOpen = {};
  OpenMatchMaking = {};
  CloseMatchMaking = {};
  MatchMakingSetMessageView = {};
  MatchMakingOnResetChatCd = {};
  RefreshSettingsLoginState = {};
  OpenTutorial = {};
  HomeStartMode = {};
  HomeSetEventHint = {};
  EmailInitEmailView = {};
  EmailSetMailItemView = {};
  OpenGainReward = {};
  SocialHideNoFriendTips = {};
  LeaderBoardSetData = {};
  IsGachaFlow = {};
  GachaFlowRefresh = {};
  GachaFlowNetworkResponse = {};
  QuitRunningBattle = {};
  RejoinRoom = {};
  ResumeOnlineMatch = {};
  CurrentBattleType = {};
  CreatePvpRoom = {};
  InstallEventHandler = {};
  SetRoomCredentials = {};
  InitRenderSettings = {};
  DestroyCameraManager = {};
}

// ---------------------------------------------------------------------------------------------
// Boot states

class Bootstrap::StateDownloadAssets : public StateBase {
 public:
  using StateBase::StateBase;
  // Prepares what the later states rely on: the texts are loaded and the scene layer has its
  // single-play platform before the splash is asked to open.
  void EnterState() override {
    auto& prefs = PlayerPrefsManager::Instance();
    int language = prefs.HasKey(PlayerPrefsManager::GAME_LANGUAGE) ? prefs.GetInt(PlayerPrefsManager::GAME_LANGUAGE) : 0;
    // The stored number is not trusted as an enum value: -1 or LANGUAGE_COUNT itself becomes 0,
    // the same as when nothing was stored, so the cast below stays in range.
    if (language < 0 || language >= TextManager::LANGUAGE_COUNT) language = 0;
    TextManager::Instance().LoadLanguage(static_cast<TextManager::eLANGUAGE>(language));
    QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
    ClientScreens::Call(ClientScreens::OpenSplash);
    if (QelAssetBundleDownload* download = QelAssetBundleDownload::Instance()) download->SetBundleTxtNameWhenGameLoad("bundle");
  }
  void UpdateState() override {
    // The download counts as complete at once.
    if (ClientScreens::SetSplashProgress) ClientScreens::SetSplashProgress(1.0f);
    // The splash is given its full progress of 1.0 first, because after this change the machine no
    // longer updates this state.
    m_Fsm->ChangeState(eBootState::FinishBoot);
  }
};

class Bootstrap::StateFinishBoot : public StateBase {
 public:
  using StateBase::StateBase;
  // This is the last state: it overrides no UpdateState and asks for no further change, so the
  // machine rests here until a restart destroys the boot object and its machine. The splash's
  // closing wait is started before the home view and the notice open.
  void EnterState() override {
    ClientScreens::Call(ClientScreens::SplashOnDelay);
    ClientScreens::Call(ClientScreens::OpenHome);
    ClientScreens::Call(ClientScreens::OpenLoginNotice);
    AnalyticsManager::instance().EnterGame();
  }
};

// ---------------------------------------------------------------------------------------------
// The boot object

void Bootstrap::WireServices() {
  // The slots filled from here on are static and outlive the boot object. Each boot assigns them
  // again, which replaces the earlier targets instead of adding to them.
  AccountManager::InstallIdentity();
  NetworkHooks::OpenErrorBox = [](const std::string& title, const std::string& text, std::function<void()> onOk) {
    MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, title, text, std::move(onOk), {}, true);
  };
  // The instance is looked up when the hook is called, not captured, because a restart destroys
  // this boot object and a later one takes its place. Without an instance the request is dropped.
  NetworkHooks::Restart = [] {
    if (Bootstrap* boot = Instance()) boot->Restart();
  };
  NetworkHooks::IsHomeViewOpen = [] { return ClientScreens::Query(ClientScreens::IsHomeOpen); };
  // Query handles only yes-or-no slots, so the empty slot is tested here and reads as
  // BattleType::None.
  NetworkHooks::CurrentBattleType = [] {
    return ClientScreens::CurrentBattleType ? ClientScreens::CurrentBattleType() : BattleType::None;
  };
  NetworkHooks::OnStatus = &NetworkRequests::OnStatus;
  NetworkHooks::OnServerMaintainTime = &NetworkRequests::OnServerMaintainTime;
  NetworkHooks::RequestLoopFriendlyInvite = &NetworkRequests::RequestLoopFriendlyInvite;
  NetworkHooks::TextByKey = [](std::string_view key) { return TextManager::Instance().GetText(key); };
  GameTime::SetFirstTimeDataHandler([](std::int64_t sec) { CommonManager::Instance().SetFirstTimeData(sec); });
  // The analytics' "Round": the running simulation's level round.
  AnalyticsManager::instance().SetRoundSource([]() -> std::optional<std::int32_t> {
    // With no level brain there is no running level, and the analytics get an empty value instead
    // of round 0.
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
    if (level == nullptr) return std::nullopt;
    return static_cast<std::int32_t>(level->m_DynamicStruct.m_Round);
  });
}

void Bootstrap::WireSceneLayer() {
  // Units show their mastery models (and, with a model-name source, dead units sink).
  QelAILibVornAgent_Unit::ModelNameHandler = [](const TableUnit::TableUnitData& row, int level) {
    return CommonManager::Instance().GetChampionModelName(row, level);
  };
}

void Bootstrap::OnCreate() {
  TarnSingleton<Bootstrap>::OnCreate();
  GetEngine().KeepAcrossLoads(GetGameObject());
  ErrorReporter::Register();
  WireSceneLayer();
  ClientScreens::Call(ClientScreens::InstallEventHandler);
  WireServices();
  // The platform reports the trips to the background and the quitting.
  const plat::Ref<Bootstrap> self(this);
  // The listener holds a Ref and resolves it at each event, so an event that finds the boot object
  // gone is ignored. The returned number is kept because OnDestroy needs it to remove the
  // listener.
  m_AppListener = GetEngine().Service<plat::Device>().AddAppListener([self](plat::Device::AppEvent e) {
    Bootstrap* boot = self.Get();
    if (boot == nullptr) return;
    if (e == plat::Device::AppEvent::Quit) {
      AnalyticsManager::instance().GameQuit();
    } else {
      // Events other than Quit and Background count as a return to the foreground and arrive as
      // false.
      boot->OnApplicationPause(e == plat::Device::AppEvent::Background);
    }
  });
  // Started only after WireServices, so the error box, restart and status hooks are in place
  // before the engine can need them.
  NetworkEngine::instance().Start();
  ClientScreens::Call(ClientScreens::InitRenderSettings);
  GetEngine().Service<plat::Device>().SetSleepTimeout(plat::Device::kNeverSleep);
}

// Takes back the listener registered in OnCreate. Each boot adds one to the device service, which
// outlives this object, so without the removal they would pile up over restarts.
void Bootstrap::OnDestroy() {
  TarnSingleton<Bootstrap>::OnDestroy();
  GetEngine().Service<plat::Device>().RemoveAppListener(m_AppListener);
}

// Both states are registered before the first change, since DownloadAssets moves on to FinishBoot
// by name. The states keep raw pointers to the machine and to this object, which owns the machine,
// so they must not be used after it.
void Bootstrap::OnStart() {
  mFSM = std::make_unique<Fsm>();
  mFSM->AddState(eBootState::DownloadAssets, std::make_shared<StateDownloadAssets>(mFSM.get(), eBootState::DownloadAssets, this));
  mFSM->AddState(eBootState::FinishBoot, std::make_shared<StateFinishBoot>(mFSM.get(), eBootState::FinishBoot, this));
  mFSM->ChangeState(eBootState::DownloadAssets);
}

// The machine is missing until OnStart has run, hence the test. The request engine is updated in
// every boot state, after the machine.
void Bootstrap::Update() {
  if (mFSM) mFSM->Update();
  NetworkEngine::instance().Update();
}

eBootState Bootstrap::CurState() const {
  const Fsm::QelState* state = mFSM ? mFSM->CurState() : nullptr;
  return state ? state->mStateName : eBootState::None;
}

// Shifts UTC by the device's offset, then subtracts the start of 2019 as a plain civil time. At
// UTC 1546300800 (2019-01-01 00:00) with an offset of 3600, local is 1546304400 and the result
// 3600. The subtraction runs in 64 bits; the result fits 32 bits for about 68 years after 2019.
std::int32_t Bootstrap::GetSeconds() {
  const DeviceClock& clock = DeviceClock::Current();
  const std::int64_t utc = clock.UtcMilliseconds() / 1000;
  const std::int64_t local = utc + clock.UtcOffsetSeconds(utc);
  const std::int64_t since2019 = local - static_cast<std::int64_t>(DateTime::FromCivil(2019, 1, 1).SecondsSinceUnixEpoch());
  return static_cast<std::int32_t>(since2019);
}

void Bootstrap::DestroyInstance() {
  if (Bootstrap* boot = Instance()) boot->GetEngine().DestroyNow(&boot->GetGameObject());
}

namespace {
// The running simulation is an online match.
bool InOnlineMatch() {
  QelContext* context = QelVornLibInterface::Instance().ContextObj();
  // The order matters: GetGameMode dereferences the context, so the null test comes first. A
  // context without a level brain does not count as a match.
  return context && QelBrainData_Level::GetLevelBrain(context) && QelAILibInterface::GetGameMode(*context) == eGameMode::Pvp;
}
}  // namespace

void Bootstrap::OnApplicationPause(bool paused) {
  m_IsPaused = paused;
  AnalyticsManager::instance().GamePause();
  if (paused) {
    plat::Log::Info("App Goes BackGround");
    m_BackgroundTimeSeconds = GetSeconds();
    // Only an online match is paused here; an offline match gets no call from this branch.
    if (InOnlineMatch())
      if (QelPlatform* mode = QelVornLibInterface::Instance().Platform()) mode->SetPause(true);
    return;
  }
  plat::Log::Info("App Goes ForeGround");
  // Gone at 1000 and back at 1058 is 58 seconds and carries on; back at 1059 reaches the limit of
  // 59 and restarts, whatever was running.
  if (GetSeconds() - m_BackgroundTimeSeconds >= kBackgroundRestartSeconds) {
    Restart();
    return;
  }
  if (!InOnlineMatch()) return;
  const plat::RoomService* room = QelVornLibInterface::Instance().Host().m_RoomService;
  // Resuming needs a room service that exists, is connected and is still in its room. If one of
  // these fails, the match cannot be continued and the client restarts instead.
  if (room && room->IsConnected() && room->InRoom()) {
    ClientScreens::Query(ClientScreens::ResumeOnlineMatch);
  } else {
    Restart();
  }
}

void Bootstrap::Rejoin() {
  // The loading view is optional: without a UI manager or a view, the rejoin is still asked for.
  if (UIMgr* mgr = UIMgr::Instance())
    if (BattleloadingView* loading = mgr->CreateUIViewInstance<BattleloadingView>()) loading->SetBg(false);
  if (ClientScreens::RejoinRoom) ClientScreens::RejoinRoom(RoomNameToRejoin);
}

void Bootstrap::Restart() {
  // Nothing sets the flag back to false. The pending restart destroys this object, and the next
  // boot object begins with its own false.
  if (m_RestartPending) return;
  m_RestartPending = true;
  StartRoutine("Restart", RestartAtEndOfFrame());
}

plat::Routine Bootstrap::RestartAtEndOfFrame() {
  co_await plat::EndOfFrame();
  // Must stay the last step of the routine, because RestartNow destroys the object the routine
  // belongs to.
  RestartNow();
}

void Bootstrap::RestartNow() {
  // Fetched while the object is alive: GetEngine is a member call, and the engine is still needed
  // for LoadScene after this object is destroyed below.
  plat::Engine& engine = GetEngine();
  // The match is quit first, while the views, the request engine and the audio it may use still
  // exist. The answer, whether one was running, is not needed.
  ClientScreens::Query(ClientScreens::QuitRunningBattle);
  CommonManager& common = CommonManager::Instance();
  // Reset by hand, since no step of the restart calls DataManagerReseter::Reset.
  common.SetUid(0);
  common.ShowGradeScoreView = -1;
  // A friend application whose answer never came must not block the next ones.
  NetworkRequests::IsAddFriendBack = true;
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseAll();
  NetworkEngine::ReleaseInstance();
  if (AudioManager* audio = AudioManager::Instance()) engine.DestroyNow(&audio->GetGameObject());
  ClientScreens::Call(ClientScreens::DestroyCameraManager);
  // From here on no member may be touched; only the local engine reference remains usable.
  engine.DestroyNow(&GetGameObject());
  engine.LoadScene(GameConstants::DummySceneName);
}

// ---------------------------------------------------------------------------------------------
// The empty scene and the back key

void Dummy::OnCreate() { GetEngine().Service<plat::Device>().SetTargetFrameRate(60); }

// Clears what RestartNow leaves: it closes the views but does not destroy the UI manager's or the
// account manager's object. Each is tested because it may not exist; after RestartNow the boot
// object is already gone.
void Dummy::OnStart() {
  NetworkEngine::instance().Stop();
  plat::Engine& engine = GetEngine();
  if (Bootstrap* boot = Bootstrap::Instance()) engine.Destroy(&boot->GetGameObject());
  if (UIMgr* mgr = UIMgr::Instance()) engine.Destroy(&mgr->GetGameObject());
  if (AccountManager* account = AccountManager::Instance()) engine.Destroy(&account->GetGameObject());
}

void Dummy::Update() {
  // Makes the load a single request, even if this component is updated again before the boot scene
  // replaces it.
  if (m_Loaded) return;
  m_Loaded = true;
  // The time scale belongs to the engine, not to a scene, so a value left by a battle would
  // otherwise carry over into the new boot.
  GetEngine().Time().SetTimeScale(1);
  GetEngine().LoadScene(GameConstants::BootStrapSceneName);
}

// Tests for the key's release rather than its being held, so one press asks to quit once.
void KillApp::Update() {
  if (GetEngine().Service<plat::InputState>().GetKeyUp(plat::Key::Escape)) GetEngine().Service<plat::Device>().Quit();
}
