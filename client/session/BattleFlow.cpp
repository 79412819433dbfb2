// The stand-in match driver: an offline bot match through the bridge.
#include "client/session/BattleFlow.h"

#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/network/NetworkRequests.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/core/Log.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelInput.h"

BattleFlow* BattleFlow::StartOfflineWatch(plat::Engine& engine) {
  if (BattleFlow* running = Instance()) return running;
  BattleFlow& flow = engine.CreateObject("BattleFlow").AddComponent<BattleFlow>();
  QelVornLibInterface& bridge = QelVornLibInterface::Instance();
  bridge.Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  std::vector<std::string> seats;
  for (int i = 1; i <= kBotSeats; ++i) {
    std::string seat(1, '-');  // a bot's seat
    seat += std::to_string(i);
    seats.push_back(std::move(seat));
  }
  try {
    bridge.StartGame(seats, eGameMode::Pve);
  } catch (const std::exception& e) {
    plat::Log::Error(std::string("The bot match did not start: ") + e.what());
  }
  return &flow;
}

void BattleFlow::StartGame(float elapsedTime) {
  NetworkRPC* rpc = NetworkRPC::Instance();
  if (!rpc) return;
  QelVornLibInterface& bridge = QelVornLibInterface::Instance();
  auto* mode = dynamic_cast<QelPlatform_SingleGamePlay*>(bridge.Platform());
  if (!mode) return;
  if (rpc->RoundReported() > 0) mode->SetRejoining(rpc->RoundReported());
  mode->InitElapsedTime(elapsedTime);
  const plat::RoomService* room = bridge.Host().m_RoomService;
  try {
    bridge.StartGame(rpc->m_RoomPlayers, room && room->OfflineMode() ? eGameMode::Pve : eGameMode::Pvp);
  } catch (const std::exception& e) {
    plat::Log::Error(std::string("The match did not start: ") + e.what());
  }
}

void BattleFlow::Update() { QelVornLibInterface::Instance().Update(); }

std::int32_t BattleFlow::Round() const {
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
  return level ? level->m_DynamicStruct.m_Round : 0;
}

void BattleFlow::DeployUnit(int idx, int gridX, int gridZ, bool fromBench) {
  NetworkRPC* rpc = NetworkRPC::Instance();
  QelContext* context = QelVornLibInterface::Instance().ContextObj();
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (!rpc || !context || !me) return;
  rpc->Input(std::make_shared<QelInput_SpawnUnit>(*context, me->BrainId(), static_cast<std::int16_t>(idx), std::int16_t{0},
                                                  static_cast<std::int16_t>(gridX), static_cast<std::int16_t>(gridZ), fromBench));
}

void BattleFlow::LeaveRoom() {
  if (Bootstrap* boot = Bootstrap::Instance()) boot->TimeQuitRoom = GetEngine().Time().UnscaledTime();
}

void BattleFlow::QuitGame(bool createHomeView) {
  QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  GetEngine().Destroy(&GetGameObject());
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseAll();
  if (createHomeView) ClientScreens::Call(ClientScreens::OpenHome);
  NetworkRequests::GetUserInfo();
}

