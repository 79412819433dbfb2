// The loading screen's background.
#include "client/ui/framework/BattleloadingView.h"

#include "platform/ui/Graphic.h"

void BattleloadingView::SetBg(bool) {
  if (plat::Image* bg = ImgBg.Get()) bg->SetColor({0.1f, 0.1f, 0.1f, 1});
}
