// The how-to-play view: five pages side by side paged with Next and Previous (a turn takes
// fTime and locks both buttons as long), a light per page, the check that keeps the view from
// opening at later starts, a close button and, on the last page, Play, which starts the mode
// the player had asked for.
#pragma once
#include <cstdint>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
class Toggle;
}  // namespace plat

class TutorialView : public UIView {
 public:
  plat::Ref<plat::Toggle> TglCheck;
  plat::Ref<plat::Button> BtnClose, BtnNext, BtnPrev, BtnPlay;
  std::vector<plat::Ref<plat::GameObject>> GoLight;
  plat::Ref<plat::GameObject> RtContent;  // the strip of the five pages
  std::int32_t c = 0;                     // the page shown
  float fTime = 0.5f;
  std::int32_t _t = 0;  // the held-back mode: 1 two players, 2 four, 3 eight, 4 offline

  static constexpr std::int32_t kLastPage = 4;
  static constexpr float kPageWidth = 1015;

  void SetType(std::int32_t t) { _t = t; }
  void OnNext();
  void OnPrev();
  void OnPlay();
  void OnTglCheck(bool b);
  void OnCloseView();

 protected:
  // Replaces the base's canvas set-up: the canvas stays as the template has it.
  void OnCreateView() override;

 private:
  void Turn(float dx);
  plat::Routine UnlockAfter(float seconds);
};
