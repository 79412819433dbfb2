// The battle session's slots in the client services: quitting a running match, rejoining a room
// by name and resuming an online match after a short absence.
#include "client/session/SessionSlots.h"

#include "client/services/boot/Bootstrap.h"
#include "client/services/boot/ClientScreens.h"
#include "client/session/BattleFlow.h"
#include "client/session/NetworkRPC.h"
#include "client/session/RoomnetLogic.h"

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
}
