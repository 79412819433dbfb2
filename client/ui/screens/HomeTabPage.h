// The tab strip of the home view's pages with tabs of their own (news and mail, the social page,
// the encyclopaedia): up to five tab buttons, one selection image per tab (enabled = the tab
// shown) and its label, whose colours for a shown and a hidden tab are learned once from the
// first labels the template shows in each state. A click on a tab that is not shown lights it
// and runs the page's action for it.
#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class Image;
class Text;
}  // namespace plat

class HomeTabPage : public UIDrawable {
 public:
  static constexpr int kMaxTabs = 5;

  std::vector<plat::Ref<plat::Button>> TabBtnList;
  std::vector<plat::Ref<plat::Image>> TabImgList;
  // Labels; an entry may be empty.
  std::vector<plat::Ref<plat::Text>> TabTxtList;
  // One action per tab, set by the page; an unset action does nothing.
  std::vector<std::function<void()>> TabBtnOnClick;
  // The label colours of a shown and a hidden tab, learned once per process.
  static inline std::optional<plat::Color> TextColorEnabled, TextColorDisabled;

  // Shows tab `index`: nothing when its image is already enabled; otherwise it lights that tab
  // alone, colours the labels and runs the tab's action.
  void onClickTabBtn(int index);
  void OnClickBtn(int idx) { onClickTabBtn(idx); }
  void onClickTabBtn0() { onClickTabBtn(0); }
  void onClickTabBtn1() { onClickTabBtn(1); }
  void onClickTabBtn2() { onClickTabBtn(2); }
  void onClickTabBtn3() { onClickTabBtn(3); }
  void onClickTabBtn4() { onClickTabBtn(4); }
  // Lights tab `index` alone and colours the labels, running no action.
  void LightTab(int index);
  // Adds a click listener to button `index` when it exists.
  void onClickAddListener(int index, std::function<void()> action);
  // The tab whose image is enabled, -1 when none is.
  int CurrentTab() const;

 protected:
  // Wires the tab buttons, learns the label colours, makes one unset action per image, then
  // runs the page's own creation step (onAwake).
  void OnCreateView() override;
};
