// The sign-up view in which a new player chooses a nickname (the user id is proposed), with the
// link to the user agreement and its check.
#pragma once
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class InputField;
class Toggle;
}  // namespace plat

class SigninView : public UIView {
 public:
  plat::Ref<plat::Button> BtnClose, BtnSignUp, BtnAgree;
  plat::Ref<plat::Toggle> BtnCheck;
  plat::Ref<plat::InputField> InputTxt;

  void OnClickClose();
  // Sends a non-empty name as the new user's nickname and empties the input, so that a second
  // trigger of the same edit sends nothing.
  void OnClickSignUp();
  void OnClickAgree();
  void InputEnd(plat::InputField& input);

 protected:
  void OnStart() override;
};
