// Stand-in for the home view's tab-strip page base, until the home and meta screens exist: a
// page with a row of tab buttons, each running its action from TabBtnOnClick.
#pragma once
#include <functional>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
}

class HomeTabPage : public UIDrawable {
 public:
  std::vector<plat::Ref<plat::Button>> TabBtn;
  std::vector<std::function<void()>> TabBtnOnClick;
  // Runs the action of tab i (nothing for a tab without one).
  void OnClickTab(std::size_t i);

 protected:
  // Connects the tab buttons to their actions.
  void ConnectTabs();
};
