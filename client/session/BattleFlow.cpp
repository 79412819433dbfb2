// The match driver: its states, the start with catch-up, the player's inputs and the way out.
#include "client/session/BattleFlow.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "client/effects/QelCamera.h"
#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelRequest.h"
#include "client/session/BattleResultManager.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "client/ui/widgets/FloatingView.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/room/RoomService.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelInput.h"

// Drives one match with a small state machine: Wait until a start, Init for a short delay, then
// BattleReady, in which Update ticks the simulation bridge. StartGame sets up views and sound,
// starts the bridge and enters Init; it can run before OnStart, so whichever comes first builds
// the machine. DeployUnit and SelectItem hand their inputs to the network object instead of
// changing the simulation themselves. QuitGame goes back in a fixed order: room, bridge, stage,
// sound and views, then the home screen if wanted.
std::string QelStateName(eBattleState state) {
  switch (state) {
    case eBattleState::Wait: return "Wait";
    case eBattleState::Init: return "Init";
    case eBattleState::BattleReady: return "BattleReady";
  }
  return std::to_string(static_cast<int>(state));
}

plat::RoomService* BattleRoomService() { return QelVornLibInterface::Instance().Host().m_RoomService; }

// Having no room service at all counts as offline.
bool BattleIsOffline() {
  const plat::RoomService* service = BattleRoomService();
  return !service || service->OfflineMode();
}

namespace {

// Null while the bridge has no platform or one of another type, so callers have to test the
// result.
QelPlatform_SingleGamePlay* SingleGame() {
  return dynamic_cast<QelPlatform_SingleGamePlay*>(QelVornLibInterface::Instance().Platform());
}

}  // namespace

// ---- States

class BattleFlow::StateWait : public Fsm::QelState {
 public:
  void EnterState() override {
    // The room's network object goes with the match.
    NetworkRPCView* rpc = NetworkRPCView::Live();
    if (QelStage* stage = QelStage::Instance(); stage && rpc) rpc->GetTransform().SetParent(&stage->StageTransform());
    // Nothing else to release: assets live while something holds them.
  }
};

class BattleFlow::StateInit : public Fsm::QelState {
 public:
  explicit StateInit(BattleFlow& flow) : m_Flow(&flow) {}
  // The state object is built once and may be entered again, so the time has to start from zero on
  // each entry.
  void EnterState() override { m_Duration = 0; }
  void UpdateState() override {
    m_Duration += m_Flow->GetEngine().Time().DeltaTime();
    // Adds up frame times, and moves on with the first frame that brings the sum above the limit:
    // 2 s after a rejoin, otherwise 0.2 s.
    if (m_Duration > (RoomnetLogic::isRejoin ? 2.0f : 0.2f)) m_Fsm->ChangeState(eBattleState::BattleReady);
  }
  float m_Duration = 0;

 private:
  BattleFlow* m_Flow;
};

class BattleFlow::StateBattleReady : public Fsm::QelState {
 public:
  // The three overrides add nothing to the base class. The state matters as the mark that
  // BattleFlow::Update tests before it ticks the bridge.
  void EnterState() override { QelState::EnterState(); }
  void UpdateState() override { QelState::UpdateState(); }
  void ExitState() override { QelState::ExitState(); }
};

void BattleFlow::BuildFsm() {
  m_Fsm = std::make_unique<Fsm>();
  m_Fsm->AddState(eBattleState::Wait, std::make_shared<StateWait>());
  // Init is the one state that needs the flow, because it reads the frame time from the flow's
  // engine.
  m_Fsm->AddState(eBattleState::Init, std::make_shared<StateInit>(*this));
  m_Fsm->AddState(eBattleState::BattleReady, std::make_shared<StateBattleReady>());
  m_Fsm->ChangeState(eBattleState::Wait);
  m_Fsm->Update();
}

void BattleFlow::OnStart() {
  if (QelStage* stage = QelStage::Instance()) GetTransform().SetParent(&stage->StageTransform());
  // StartGame may have built the machine already; building it again would throw away the state the
  // match is in.
  if (!m_Fsm) BuildFsm();
}

void BattleFlow::Update() {
  if (!m_Fsm) return;
  m_Fsm->Update();
  // Tested after the machine's own update, so it sees the state as that update left it. During
  // Wait and Init the bridge is not ticked from here.
  if (m_Fsm->IsInState(eBattleState::BattleReady)) QelVornLibInterface::Instance().Update();
}

// Without a machine or a current state the answer is Init, not Wait, so Init alone does not prove
// that a match was started.
eBattleState BattleFlow::GetFsmState() const {
  const Fsm::QelState* state = m_Fsm ? m_Fsm->CurState() : nullptr;
  return state ? state->mStateName : eBattleState::Init;
}

// ---- The start

void BattleFlow::StartGame(float elapsedTime) {
  // The network object may start a match the moment the scene is up, before this object's
  // first frame.
  if (!m_Fsm) BuildFsm();
  NetworkRPC* rpc = NetworkRPC::Instance();
  UIMgr* mgr = UIMgr::Instance();
  if (rpc && rpc->RoundReported() > 0) {
    // Joined a running match: caught up behind the loading view, with the camera off.
    if (QelPlatform_SingleGamePlay* mode = SingleGame()) mode->SetRejoining(rpc->RoundReported());
    // The loading view is spared because the close handler set below decides when the catch-up is
    // over.
    if (mgr) mgr->CloseAllExcept<BattleloadingView>();
    if (BattleloadingView* loading = mgr ? mgr->GetUIViewInstance<BattleloadingView>() : nullptr) {
      // The view may outlive this flow, so the handler holds a Ref and answers false once the flow
      // is gone.
      const plat::Ref<BattleFlow> self(this);
      loading->m_CloseHandler = [self] { return self && self->LoadingCloseTest(); };
    }
    // LoadingCloseTest switches it on again, or QuitGame if the match is left before that.
    if (QelCamera* cam = QelCamera::Instance()) cam->EnableCam(false);
  } else if (mgr) {
    mgr->CloseAll();
  }
  if (mgr) {
    // The battle views are opened after the closing above, which would otherwise take them away
    // too.
    if (s_OpenBattleView) s_OpenBattleView();
    FloatingView* floating = mgr->CreateUIViewInstance<FloatingView>();
    // The head-up widgets follow their units through the battle camera.
    if (QelCamera* cam = QelCamera::Instance(); floating && cam && cam->Cam()) floating->SetCamera(cam->Cam());
  }
  if (AudioManager* audio = AudioManager::Instance()) audio->SetInBattle(true);
  QelAILibVornAgentFactory::s_AgentCreatedCallback = [](QelAILibVornAgent&) {};
  if (auto* mode = dynamic_cast<QelPlatform_GamePlay*>(QelVornLibInterface::Instance().Platform()))
    mode->InitElapsedTime(elapsedTime);
  QelVornLibInterface& bridge = QelVornLibInterface::Instance();
  if (rpc) {
    try {
      bridge.StartGame(rpc->m_RoomPlayers, BattleIsOffline() ? eGameMode::Pve : eGameMode::Pvp);
    } catch (const std::exception& e) {
      plat::Log::Error(std::string("The match did not start: ") + e.what());
    }
  } else {
    plat::Log::Error("The match cannot start without its network object");
  }
  // One tick by hand, because Update does not tick the bridge until Init is over.
  bridge.Update();
  m_Fsm->ChangeState(eBattleState::Init);
  const plat::RoomService* service = BattleRoomService();
  // Kept here because LeaveRoom needs the name after it has already left the room.
  m_RoomName = service && service->InRoom() ? service->CurrentRoomName() : std::string();
}

bool BattleFlow::LoadingCloseTest() {
  // Looks closer only on frames whose number divides by five; the others answer false.
  if (GetEngine().Time().FrameCount() % 5 != 0) return false;
  QelPlatform_SingleGamePlay* mode = SingleGame();
  const QelContext* context = QelVornLibInterface::Instance().ContextObj();
  if (!mode || !context || mode->Rejoining()) return false;
  // The match clock and the simulation clock have to be less than 1 s apart. With 63.5 s against
  // 62 s the difference is 1.5 and the view stays; once the simulation reaches 63 s it is 0.5 and
  // the view may close.
  if (std::fabs(mode->ElapsedTime() - QelAILibInterface::CurrentFrameTime(*context).floatValue()) >= 1.0f) return false;
  // The test has this side effect: the call that lets the loading view close also brings the
  // picture back.
  if (QelCamera* cam = QelCamera::Instance()) cam->EnableCam(true);
  return true;
}

// ---- The player's inputs

void BattleFlow::DeployUnit(int idx, int gridX, int gridZ, bool bFromBench) {
  NetworkRPC* rpc = NetworkRPC::Instance();
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  QelContext* context = QelVornLibInterface::Instance().ContextObj();
  // Without a network object, a local player or a running context the input is dropped without a
  // message.
  if (!rpc || !me || !context) return;
  // The index and both grid values are cut to 16 bits, so callers have to keep them between -32768
  // and 32767.
  rpc->Input(std::make_shared<QelInput_SpawnUnit>(*context, me->BrainId(), static_cast<std::int16_t>(idx), 0,
                                                  static_cast<std::int16_t>(gridX), static_cast<std::int16_t>(gridZ), bFromBench));
}

void BattleFlow::SelectItem(std::int64_t playerBrainId, std::int16_t round, const std::vector<std::int16_t>& items) {
  NetworkRPC* rpc = NetworkRPC::Instance();
  QelContext* context = QelVornLibInterface::Instance().ContextObj();
  // One choice per round: a second call with the same round is dropped. An empty list is dropped
  // too, but does not use up the round, so a real choice can still follow.
  if (!rpc || !context || items.empty() || round == m_SelectItemRound) return;
  m_SelectItemRound = round;
  rpc->Input(std::make_shared<QelInput_ChooseItem>(*context, playerBrainId, items));
}

// ---- The way out

void BattleFlow::RestartGame() {
  if (QelStage* stage = QelStage::Instance()) GetEngine().DestroyNow(&stage->GetGameObject());
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseAll();
  if (m_Fsm) m_Fsm->ChangeState(eBattleState::Init);
}

void BattleFlow::LeaveRoom() {
  if (Bootstrap* boot = Bootstrap::Instance()) boot->TimeQuitRoom = GetEngine().Time().UnscaledTime();
  if (plat::RoomService* service = BattleRoomService()) {
    if (service->InRoom()) service->LeaveRoom(false);
    if (service->IsConnected()) service->Disconnect();
  }
  // An empty name has to stop here, because substr(1) below throws on one. A name such as "p1234"
  // gives the id 1234; the limits passed to the parser are those of the 32-bit type the id is cast
  // to.
  if (BattleIsOffline() || m_RoomName.empty()) return;
  // "p" and "f" rooms alike: the number after the first letter names the room on the server.
  if (const std::optional<std::int64_t> id = AnswerField::ParseDecimal(std::string_view(m_RoomName).substr(1),
                                                                       std::numeric_limits<std::int32_t>::min(),
                                                                       std::numeric_limits<std::int32_t>::max()))
    NetworkRequests::RequestFriendAttacQuitRoom(static_cast<std::int32_t>(*id));
  // With the name gone, a second call does not send the quit request again.
  m_RoomName.clear();
}

namespace {
// The current local hour (0 to 23).
int LocalHour() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // localtime_r fills the caller's own struct, not a buffer shared between threads.
  localtime_r(&now, &local);
  return local.tm_hour;
}

// Asked once per user: may the game send notifications?
void AskForPushOnce() {
  PlayerPrefsManager& prefs = PlayerPrefsManager::Instance();
  const std::string asked = PlayerPrefsManager::PUSH_DIALOG();
  if (prefs.HasKey(asked)) return;
  const TextManager& texts = TextManager::Instance();
  MsgBox::Instance().OpenMsgBox(
      MessageBoxViewType::YesOrNo, texts.GetText(TextIdx::Allow_push), texts.GetText(TextIdx::Push_details),
      [] {
        PlayerPrefsManager& p = PlayerPrefsManager::Instance();
        // The stored flag is the reverse of the question: yes writes 0 and no writes 1.
        p.SetInt(PlayerPrefsManager::DISABLE_PUSH(), 0);
        p.Save();
      },
      [] {
        PlayerPrefsManager& p = PlayerPrefsManager::Instance();
        p.SetInt(PlayerPrefsManager::DISABLE_PUSH(), 1);
        p.Save();
      },
      false, false, texts.GetText(TextIdx::pushBTN_Yes), "");
  // Set as soon as the box has been opened, without waiting for an answer, so the key means asked
  // and not answered.
  prefs.SetInt(asked, 1);
}
}  // namespace

void BattleFlow::QuitGame(bool createHomeView) {
  // Taken first, because this object may be gone further down and GetEngine could then no longer
  // be called.
  plat::Engine& engine = GetEngine();
  // LeaveRoom uses this object's fields, so it has to run before the stage is destroyed.
  LeaveRoom();
  // A new platform takes the place of the match's own, which the end of the game may have left
  // paused.
  QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  if (CardDisplayer* row = CardDisplayer::Instance()) row->Destruct(true);
  // The agents, the grounds, the network object and this flow go with the stage; what follows
  // uses none of this object's fields.
  const plat::Ref<BattleFlow> self(this);
  // This can destroy the flow in the middle of its own method. The Ref on the stack then turns
  // empty, which keeps the next step from destroying it twice.
  if (QelStage* stage = QelStage::Instance()) engine.DestroyNow(&stage->GetGameObject());
  // A flow quit before its first frame has not gone under the stage yet.
  if (self) engine.DestroyNow(&self->GetGameObject());
  if (AudioManager* audio = AudioManager::Instance()) {
    audio->StopBgm();
    audio->SetInBattle(false);
  }
  // Closing comes before the home screen opens, or the new view would be closed with the old ones.
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseAll();
  if (createHomeView) ClientScreens::Call(ClientScreens::OpenHome);
  // A match left while a rejoin caught up has the camera off: the home screens draw on it too.
  if (QelCamera* cam = QelCamera::Instance(); cam && cam->Cam() && cam->Cam()->CullingMask() == 0) cam->EnableCam(true);
  AskForPushOnce();
  CommonManager& common = CommonManager::Instance();
  common.ModleChangeTime = 0;
  const int hour = LocalHour();
  if (hour != common.CurrentUintId) common.CurrentUintId = hour;
  NetworkRequests::GetUserInfo();
  // Cleared for the next match: GameStart leaves the type alone when the room name matches neither
  // letter, and would otherwise keep this one.
  BattleResultManager::Instance().m_BattleType = BattleType::None;
}
