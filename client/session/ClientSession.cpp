// The client's session hooks and its manager object.
#include "client/session/ClientSession.h"

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/GameTime.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/session/MatchMakingLogic.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"
#include "client/session/RoomnetManager.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

RoomnetHooks ClientRoomnetHooks(MatchMakingStandIn* lobbyStandIn) {
  const plat::Ref<MatchMakingStandIn> lobby(lobbyStandIn);
  RoomnetHooks h;
  h.OwnUid = [] {
    const AccountManager* account = AccountManager::Instance();
    return std::to_string(account ? account->AccountInfo.UId() : 0);
  };
  h.MyNickName = [] { return RoomnetLogic::LinkorPlayerDetail::GetMyNickName(); };
  h.ServerSeconds = [] { return GameTime::GetSecTime(); };
  h.FriendRoomId = [] { return FriendManager::Instance().RoomId; };
  h.MatchRunning = [] { return QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()) != nullptr; };
  h.NetworkObjectExists = [] { return NetworkRPC::Instance() != nullptr; };
  h.FailureBox = [](int content) {
    const TextManager& texts = TextManager::Instance();
    MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, texts.GetText(TextIdx::MsgBox_Oops), texts.GetText(content));
  };
  h.CloseLoading = [] { MsgBox::CloseLoading(); };
  h.OpenMatchMaking = [lobby] {
    if (ClientScreens::OpenMatchMaking) ClientScreens::OpenMatchMaking();
    else if (MatchMakingStandIn* l = lobby.Get()) l->Open();
  };
  h.CloseMatchMaking = [lobby] {
    if (ClientScreens::CloseMatchMaking) ClientScreens::CloseMatchMaking();
    if (MatchMakingStandIn* l = lobby.Get()) l->Close();
  };
  h.CloseFriendRoom = [] { ClientScreens::Call(ClientScreens::CloseCreateRoom); };
  h.RequestPvpRoom = [] { NetworkRequests::CreatePvpRoom(); };
  h.JoinPvpRoom = [](std::int32_t roomId) { NetworkRequests::JoinPvpRoom(roomId); };
  h.PvpStartFight = [](const std::vector<std::int32_t>& uids) { NetworkRequests::BattlePvpStartFight(uids); };
  h.FriendAttackStart = [] { NetworkRequests::RequestFriendAttackStart(); };
  return h;
}

RoomnetManager& InstallRoomSession(plat::Engine& engine, plat::RoomService& room) {
  if (RoomnetManager* running = RoomnetManager::Instance()) return *running;
  plat::GameObject& object = engine.CreateObject("RoomnetManager");
  engine.KeepAcrossLoads(object);
  RoomnetManager& manager = object.AddComponent<RoomnetManager>();
  MatchMakingStandIn& lobby = object.AddComponent<MatchMakingStandIn>();
  lobby.Bind(room);
  manager.Attach(std::make_unique<RoomnetSession>(room, ClientRoomnetHooks(&lobby)));
  return manager;
}

void RemoveRoomSession(plat::Engine& engine) {
  if (RoomnetManager* manager = RoomnetManager::Instance()) engine.DestroyNow(&manager->GetGameObject());
}
