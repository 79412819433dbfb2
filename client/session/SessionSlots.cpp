// The battle session's slots in the client services: quitting a running match, rejoining a room
// by name, resuming an online match after a short absence, the game server's random room, a
// login's room credentials and the battle type of the match.
#include "client/session/SessionSlots.h"

#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"
#include "platform/core/Log.h"
#include "platform/room/nats/RoomServiceChoice.h"

void InstallBattleStandIns() {
  ClientScreens::QuitRunningBattle = [] {
    BattleFlow* flow = BattleFlow::Instance();
    if (!flow) return false;
    flow->QuitGame(false);
    return true;
  };
  ClientScreens::RejoinRoom = &RoomnetLogic::Rejoin;
  ClientScreens::ResumeOnlineMatch = [] {
    NetworkRPC* rpc = NetworkRPC::Instance();
    if (!rpc) return false;
    rpc->m_InputBlocked = Bootstrap::kResumeInputBlockFrames;
    rpc->ResumeGame();
    return true;
  };
  ClientScreens::CreatePvpRoom = &RoomnetLogic::CreatePvpRoom;
  ClientScreens::SetRoomCredentials = [](const std::string& jwt, const std::string& seed, std::int64_t expiresUnix) {
    RoomnetSession* session = RoomnetLogic::Session();
    if (!session) return;
    if (plat::SetRoomServiceCredentials(session->Room(), plat::NatsUserCredentials{jwt, seed, expiresUnix}))
      plat::Log::Info("[Roomnet]: the room service took the login's credentials");
  };
  ClientScreens::CurrentBattleType = [] { return BattleResultManager::Instance().m_BattleType; };
}
