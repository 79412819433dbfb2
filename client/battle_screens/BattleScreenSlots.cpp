// Filling the battle screens' slots.
#include "client/battle_screens/BattleScreenSlots.h"

#include "client/battle_screens/BattleEndViews.h"
#include "client/battle_screens/BattleView.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/UIMgr.h"

void InstallBattleScreens() {
  BattleFlow::s_OpenBattleView = [] {
    // The manager is looked up when the slot is called, not when it is installed, so installing
    // may come first. With no manager the call does nothing.
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<BattleView>();
  };
  BattleResultManager::OpenResultView = &BattleResultView::Open;
}

void UninstallBattleScreens() {
  BattleFlow::s_OpenBattleView = {};
  BattleResultManager::OpenResultView = {};
}
