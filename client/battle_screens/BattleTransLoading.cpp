// The watch switch's wipe.
#include "client/battle_screens/BattleTransLoading.h"

#include "platform/anim/Animation.h"
#include "platform/scene/Engine.h"

// Play shows the view and starts the Wipe routine, which hides it again after its wait.
void BattleTransLoading::Init() { SetVisible(false); }

void BattleTransLoading::Play() {
  SetVisible(true);
  // An older wipe still waiting would otherwise hide the new one early.
  StopRoutine("Wipe");
  StartRoutine("Wipe", Wipe());
}

plat::Routine BattleTransLoading::Wipe() {
  if (plat::Animator* anim = Anim.Get()) anim->Play("transloading_in", 0, 0);
  co_await plat::WaitSeconds(kWipeSeconds);
  SetVisible(false);
}
