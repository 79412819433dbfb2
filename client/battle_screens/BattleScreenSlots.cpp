// Filling the battle screens' slots.
#include "client/battle_screens/BattleScreenSlots.h"

#include "client/battle_screens/BattleView.h"
#include "client/session/BattleFlow.h"
#include "client/ui/framework/UIMgr.h"

void InstallBattleScreens() {
  BattleFlow::s_OpenBattleView = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<BattleView>();
  };
}

void UninstallBattleScreens() { BattleFlow::s_OpenBattleView = {}; }
