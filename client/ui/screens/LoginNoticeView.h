// The login notice shown at every start, which doubles as the forced-update notice: closing it
// then opens the store page and restarts the client.
#pragma once
#include <string>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
}

class LoginNoticeView : public UIView {
 public:
  bool m_JumpToUrl = false;
  plat::Ref<plat::Button> m_btnClose;

  // The forced-update mode: drawn above the other views.
  void SetJumpToUrl();
  void OnClick_BtnClose();
  // The settings key of the store page's address.
  static constexpr const char* STORE_URL_KEY = "store_page_url";
  static constexpr int kForcedSortingOrder = 10;

 protected:
  void onAwake() override;
};
