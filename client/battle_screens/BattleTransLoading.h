// The wipe over the jump of the camera from one player's board to another's: shown, its
// animator state "transloading_in" played, hidden again 0.7 s later. It leaves the back key to
// the next view.
#pragma once
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Animator;
}

class BattleTransLoading : public UIView {
 public:
  static constexpr float kWipeSeconds = 0.7f;
  plat::Ref<plat::Animator> Anim;

  // Hides the view.
  void Init();
  // Shows the view and runs the wipe (again from its start when one runs).
  void Play();
  bool HandleEscape() override { return false; }

 private:
  plat::Routine Wipe();
};
