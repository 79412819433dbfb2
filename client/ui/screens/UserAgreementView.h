// The user agreement with its own check, handed back and forth with the sign-up view's check.
#pragma once
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class Text;
class Toggle;
}  // namespace plat

class UserAgreementView : public UIView {
 public:
  plat::Ref<plat::Button> BtnClose;
  plat::Ref<plat::Toggle> BtnCheck;
  plat::Ref<plat::Text> TxtContent, TxtStaticTitle, TxtCheckContent;
  // The sign-up view's check when the agreement was opened.
  static inline bool IsContentRead = false;

  // Closes the agreement; an open sign-up view whose check is off takes this check's state.
  void OnClickClose();

 protected:
  void OnStart() override;
};
