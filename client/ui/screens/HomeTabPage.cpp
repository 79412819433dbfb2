// The home pages' tab strip.
#include "client/ui/screens/HomeTabPage.h"

#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {
// Keeps tab buttons, selection images and labels in step, with the enabled image as the only
// record of which tab is shown. A click goes through onClickTabBtn to LightTab and then to the
// page's action. The lists may differ in length, because At answers null for an index outside a
// list as well as for an empty entry.
template <class T>
T* At(const std::vector<plat::Ref<T>>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)].Get() : nullptr;
}
}  // namespace

void HomeTabPage::OnCreateView() {
  for (int i = 0; i < kMaxTabs; ++i) {
    const plat::Ref<HomeTabPage> self(this);
    onClickAddListener(i, [self, i] {
      if (self) self->onClickTabBtn(i);
    });
  }
  for (std::size_t i = 0; i < TabTxtList.size(); ++i) {
    plat::Text* label = TabTxtList[i].Get();
    if (!label) continue;
    const plat::Image* image = At(TabImgList, static_cast<int>(i));
    const bool lit = image && image->Enabled();
    // A label without an image counts as hidden. The colours are static, so once set they also
    // serve pages created later.
    if (lit && !TextColorEnabled) TextColorEnabled = label->GetColor();
    if (!lit && !TextColorDisabled) TextColorDisabled = label->GetColor();
  }
  // The slots are emptied before onAwake, so actions the page sets there are kept, while any set
  // earlier would be lost.
  TabBtnOnClick.assign(TabImgList.size(), {});
  onAwake();
}

void HomeTabPage::onClickAddListener(int index, std::function<void()> action) {
  if (plat::Button* b = At(TabBtnList, index)) b->m_OnClick.AddListener(std::move(action));
}

void HomeTabPage::onClickTabBtn(int index) {
  if (const plat::Image* image = At(TabImgList, index); image && image->Enabled()) return;
  // Lit before the action runs, so CurrentTab already answers the new tab inside it.
  LightTab(index);
  if (index >= 0 && index < static_cast<int>(TabBtnOnClick.size()) && TabBtnOnClick[static_cast<std::size_t>(index)])
    TabBtnOnClick[static_cast<std::size_t>(index)]();
}

void HomeTabPage::LightTab(int index) {
  for (int i = 0; i < static_cast<int>(TabImgList.size()); ++i)
    if (plat::Image* image = At(TabImgList, i)) image->SetEnabled(i == index);
  for (int i = 0; i < static_cast<int>(TabTxtList.size()); ++i) {
    plat::Text* label = At(TabTxtList, i);
    const std::optional<plat::Color>& colour = i == index ? TextColorEnabled : TextColorDisabled;
    if (label && colour) label->SetColor(*colour);
  }
}

int HomeTabPage::CurrentTab() const {
  for (int i = 0; i < static_cast<int>(TabImgList.size()); ++i)
    if (const plat::Image* image = At(TabImgList, i); image && image->Enabled()) return i;
  return -1;
}
