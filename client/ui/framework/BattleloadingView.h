// The battle loading screen as the message facade opens and closes it; the battle screens
// give it its per-frame behaviour.
#pragma once
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Image;
}

class BattleloadingView : public UIView {
 public:
  plat::Ref<plat::Image> ImgBg;
  // Makes the background an opaque dark grey (0.1, 0.1, 0.1), whatever the argument.
  void SetBg(bool show);
};
