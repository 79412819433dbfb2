// The battle loading screen: a dark background and a random game tip while a match is joined and
// loaded. It closes itself once its owner's close test answers true, and a canvas left without a
// camera takes the game camera (else the main camera).
#pragma once
#include <functional>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Canvas;
class Image;
class Text;
}  // namespace plat

class BattleloadingView : public UIView {
 public:
  static constexpr int kTipCount = 27;  // "ToolTips_1" to "ToolTips_27"

  plat::Ref<plat::Image> ImgBg;
  plat::Ref<plat::Text> TxtTips;
  plat::Ref<plat::Canvas> cvs;
  // Checked every frame while set; true closes the view.
  std::function<bool()> m_CloseHandler;
  // The tip shown (1 to 27).
  int TipNumber() const { return m_Tip; }

  // false (what every creator asks for): an opaque dark grey; true: the see-through grey the
  // view starts with.
  void SetBg(bool transparent);

 protected:
  void onAwake() override;
  void onUpdate() override;

 private:
  int m_Tip = 0;
};
