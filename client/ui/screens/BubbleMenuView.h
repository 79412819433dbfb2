// The small menu beside a row of a player list: "view" (the player's profile) and, for friends'
// rows, "remove". IsShow tells the home view whether the menu may be closed by a touch outside
// it; it is armed a moment after the menu opens or moves, so the opening touch cannot close it.
#pragma once
#include <functional>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
}

class BubbleMenuView : public UIView {
 public:
  plat::Ref<plat::GameObject> BgRect;
  plat::Ref<plat::Button> BtnView, BtnView1, BtnRemove;
  std::function<void()> m_AcView, m_AcRemove;
  float screenHeight = 0;
  static inline bool IsShow = false;

  static constexpr float kTwoButtonHeight = 270, kOneButtonHeight = 140;
  static constexpr float kArmOnStart = 0.3f, kArmOnLayout = 0.5f;

  // Lays the menu out beside the row's object and keeps its actions (remove none: one button).
  void SetBgPosition(plat::GameObject& tf, std::function<void()> acView, std::function<void()> acRemove);
  void SetIsShow() { IsShow = false; }
  void OnClickView();
  void OnClickRemove();
  void OnClose();

 protected:
  void onAwake() override;
  void OnStart() override;

 private:
  plat::Routine ArmAfter(float seconds);
};
