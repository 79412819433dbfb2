// The in-battle settings: the music and effect volume sliders and the quit button, whose
// confirmation box leaves the match for the home view.
#pragma once
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class Slider;
}  // namespace plat

class BattleSettingView : public UIView {
 public:
  plat::Ref<plat::Button> m_btnClose, m_btnQuitGame;
  plat::Ref<plat::Slider> m_sldBgm, m_sldSfx;

  // The yes-or-no box (texts 116 and 117); yes quits the match, no only closes the box.
  void OnClickQuitGame();
  // The manual-quit analytics event, then the battle flow's quit with the home view.
  void QuitGame();

 protected:
  void onAwake() override;
  void OnStart() override;
};
