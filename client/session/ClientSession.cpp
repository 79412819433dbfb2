// The client's session hooks and its manager object.
#include "client/session/ClientSession.h"

#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/GameTime.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/session/BattleFlow.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"
#include "client/session/RoomnetManager.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/battle/QelBattleScene.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

namespace {

// Connects the room session to the client's screens, managers and battle. InstallRoomSession makes
// the RoomnetManager and gives its session the hooks; when the session reports a network object, a
// NetworkRPC is built with the environment from ClientNetworkEnv. A start message then loads the
// battle scene, and the network object starts and quits the match through BattleFlow. The engine
// and the room service are held as plain pointers or references, so both must outlive the session.
std::string OwnUid() {
  const AccountManager* account = AccountManager::Instance();
  return std::to_string(account ? account->AccountInfo.UId() : 0);
}

// Fills the environment through which the network object reaches the client. The own uid is read
// once here, while the nickname and the rejoin flag are asked for again at each call.
NetworkRPC::Env ClientNetworkEnv(plat::Engine& engine, plat::RoomService& room, RoomnetManager* manager) {
  plat::Engine* e = &engine;
  // Kept as a Ref because the manager can be destroyed while the environment is still held; a
  // later quit request then finds nothing and does nothing.
  const plat::Ref<RoomnetManager> owner(manager);
  NetworkRPC::Env env;
  env.m_Room = &room;
  env.m_OwnUid = OwnUid();
  env.m_OwnNickName = [] { return RoomnetLogic::LinkorPlayerDetail::GetMyNickName(); };
  env.m_IsRejoin = [] { return static_cast<bool>(RoomnetLogic::isRejoin); };
  env.m_Match = &NetworkRPC::BridgeMatch;
  env.m_Me = &NetworkRPC::LocalPlayerAgent;
  env.m_EngineTime = [e] { return e->Time().Time(); };
  env.m_FrameCount = [e] { return e->Time().FrameCount(); };
  env.m_OnCreated = [] {
    if (UIMgr* mgr = UIMgr::Instance())
      if (BattleloadingView* loading = mgr->CreateUIViewInstance<BattleloadingView>()) loading->SetBg(false);
  };
  // Prepares the client for a match: the session notes the room, the battle scene is loaded, the
  // lobby screens close, and the bridge gets a fresh platform so that no earlier simulation is
  // carried into the match.
  env.m_OnStartMessage = [e](const std::string& roomName) {
    if (RoomnetSession* session = RoomnetLogic::Session()) session->NoteMatchStarted(roomName);
    // The battle scene brings the battle flow, which the network object then starts.
    e->LoadScene(std::string(kQelBattleSceneName));
    ClientScreens::Call(ClientScreens::CloseHome);
    ClientScreens::Call(ClientScreens::CloseMatchMaking);
    QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  };
  // While this is false, m_StartGame below has no effect, so the elapsed time passed to it would
  // be lost.
  env.m_BattleFlowExists = [] { return BattleFlow::Instance() != nullptr; };
  env.m_StartGame = [](float elapsed) {
    if (BattleFlow* flow = BattleFlow::Instance()) flow->StartGame(elapsed);
  };
  // Leaving tears the stage and this object down: it runs after the frame's updates.
  env.m_QuitGame = [owner] {
    if (RoomnetManager* m = owner.Get())
      m->Invoke("QuitGame", 0, [] {
        // Looked up again when the delayed call runs, since the flow may have gone in the
        // meantime.
        if (BattleFlow* flow = BattleFlow::Instance()) flow->QuitGame(true);
      });
  };
  // Confirming the box restarts the client through the boot object, so a lost connection does not
  // return to the running match.
  env.m_ConnectionBox = [] {
    const TextManager& texts = TextManager::Instance();
    MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, texts.GetText(TextIdx::MsgBox_Oops), texts.GetText(TextIdx::MsgBox_Disconnect), [] {
      if (Bootstrap* boot = Bootstrap::Instance()) boot->Restart();
    });
  };
  env.m_SendRoundSummary = [](const std::string& summary) { NetworkRequests::BattlePvpSynchResult(summary); };
  env.m_AppPaused = [] {
    const Bootstrap* boot = Bootstrap::Instance();
    return boot && boot->m_IsPaused;
  };
  return env;
}

}  // namespace

// Leaves NetworkObjectCreated and NetworkObjectDestroyed unset; InstallRoomSession adds them
// because they need the engine, the service and the manager. The hooks look up their managers when
// called, so they follow an account or match that changes later.
RoomnetHooks ClientRoomnetHooks() {
  RoomnetHooks h;
  h.OwnUid = [] {
    const AccountManager* account = AccountManager::Instance();
    return std::to_string(account ? account->AccountInfo.UId() : 0);
  };
  h.MyNickName = [] { return RoomnetLogic::LinkorPlayerDetail::GetMyNickName(); };
  h.ServerSeconds = [] { return GameTime::GetSecTime(); };
  h.FriendRoomId = [] { return FriendManager::Instance().RoomId; };
  // A match counts as running when the bridge's simulation holds a level brain.
  h.MatchRunning = [] { return QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()) != nullptr; };
  h.NetworkObjectExists = [] { return NetworkRPC::Instance() != nullptr; };
  h.FailureBox = [](int content) {
    const TextManager& texts = TextManager::Instance();
    MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, texts.GetText(TextIdx::MsgBox_Oops), texts.GetText(content));
  };
  h.CloseLoading = [] { MsgBox::CloseLoading(); };
  h.OpenMatchMaking = [] { ClientScreens::Call(ClientScreens::OpenMatchMaking); };
  h.CloseMatchMaking = [] { ClientScreens::Call(ClientScreens::CloseMatchMaking); };
  h.CloseFriendRoom = [] { ClientScreens::Call(ClientScreens::CloseCreateRoom); };
  h.RequestPvpRoom = [] { NetworkRequests::CreatePvpRoom(); };
  h.JoinPvpRoom = [](std::int32_t roomId) { NetworkRequests::JoinPvpRoom(roomId); };
  h.PvpStartFight = [](const std::vector<std::int32_t>& uids) { NetworkRequests::BattlePvpStartFight(uids); };
  h.FriendAttackStart = [] { NetworkRequests::RequestFriendAttackStart(); };
  return h;
}

RoomnetManager& InstallRoomSession(plat::Engine& engine, plat::RoomService& room) {
  // An existing manager keeps its session, and the service given here is then not used.
  if (RoomnetManager* running = RoomnetManager::Instance()) return *running;
  plat::GameObject& object = engine.CreateObject("RoomnetManager");
  engine.KeepAcrossLoads(object);
  RoomnetManager& manager = object.AddComponent<RoomnetManager>();
  RoomnetHooks hooks = ClientRoomnetHooks();
  plat::Engine* e = &engine;
  plat::RoomService* service = &room;
  RoomnetManager* owner = &manager;
  // The room's network object: made under the boot object (it outlives the change to the battle
  // scene), gone with the room.
  hooks.NetworkObjectCreated = [e, service, owner](const plat::RoomObject& object) {
    // A second report of the live view id keeps the object and its state instead of building it
    // twice.
    if (NetworkRPC* live = NetworkRPC::Instance(); live && live->ViewId() == object.m_ViewId) return;
    plat::GameObject& go = e->CreateObject("NetworkView");
    // Without a boot object to hang under, the object itself must be kept across loads, or the
    // change to the battle scene would take it away.
    if (Bootstrap* boot = Bootstrap::Instance()) go.GetTransform().SetParent(&boot->GetTransform(), false);
    else e->KeepAcrossLoads(go);
    NetworkRPCView& view = go.AddComponent<NetworkRPCView>();
    view.Bind(std::make_unique<NetworkRPC>(ClientNetworkEnv(*e, *service, owner), object.m_ViewId));
    // Comes after Bind because Core() is the NetworkRPC that Bind has just handed to the view.
    view.Core()->Create();
  };
  hooks.NetworkObjectDestroyed = [e](int viewId) {
    NetworkRPCView* view = NetworkRPCView::Live();
    // The id is compared so that a notice about an earlier object does not remove the one now
    // live.
    if (view && view->Core()->ViewId() == viewId) e->Destroy(&view->GetGameObject());
  };
  // The hooks are moved into the session, so they must be complete by this line.
  manager.Attach(std::make_unique<RoomnetSession>(room, std::move(hooks)));
  return manager;
}

void RemoveRoomSession(plat::Engine& engine) {
  // Does nothing without a manager, so it may be called when no session was installed.
  if (RoomnetManager* manager = RoomnetManager::Instance()) engine.DestroyNow(&manager->GetGameObject());
}
