// Message boxes (OK, Yes/No, or as the template shows them), the short toast line, and the
// battle loading screen: the facade every part of the client uses to talk to the user.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Animator;
class Button;
class Text;
}  // namespace plat

enum class MessageBoxViewType : int { OK = 0, YesOrNo = 1, RedText = 2 };

class MessageBoxView : public UIView {
 public:
  plat::Ref<plat::Text> Text_Title, Text_Content;
  plat::Ref<plat::Button> Btn_Close, Btn_Yes, Btn_NO, Btn_OK;
  std::function<void()> m_ResultOKCallback, m_ResultNoCallback;
  MessageBoxViewType m_type = MessageBoxViewType::OK;

  // Fills the box: texts, actions, style and labels (empty labels keep the template's).
  // `isSet` moves the box onto a screen-overlay canvas 0.01 s later, above every view.
  void SetMsgBox(MessageBoxViewType type, const std::string& title, const std::string& content,
                 std::function<void()> resultOk, std::function<void()> resultNo, bool isSet,
                 const std::string& yesOKText, const std::string& noText);
  // OK and Yes: the OK action, then close. No: the No action, then close. The cross: as OK
  // on an OK box, as No on a Yes/No box, a plain close otherwise.
  void OnClickOk();
  void OnClickCancel();
  void OnClickClose();
  // The back key cancels the box.
  bool HandleEscape() override;
  // Closes the box as its buttons do, 0.8 s of game time later.
  void onDestry();

 protected:
  void OnStart() override;

 private:
  void CloseBox();
  plat::Routine MoveOnTop();
  plat::Routine CloseLater();
  static void SetLabel(plat::Button* button, const std::string& text);
};

class MsgPopUpView : public UIView {
 public:
  plat::Ref<plat::Text> TxtContent, TxtContent_BenchSlot;
  static constexpr float DELAY_TIME = 2.5f;
  float mCurTime = 0;
  plat::Ref<plat::Animator> mAnimator, mAnimator_BenchSlot;
  int mAniHash = 0, mAniHash_BenchSlot = 0;
  static constexpr const char* ANIM_STATE = "demo_notice_popup";
  static constexpr const char* ANIM_STATE_BENCH = "text02";

  // Shows the line (over the bench with bInBench) at that font size and starts the 2.5 s again.
  void SetContent(const std::string& content, int fSize, bool bInBench);

 protected:
  // Its own creation step: no canvas set-up, only the two animators and state hashes.
  void OnCreateView() override;
  void onUpdate() override;
};

class MsgBox {
 public:
  static MsgBox& Instance();

  // Shows a message box: the tracked one (reused when open) or, for an error message, a copy
  // the view manager does not track. False when no box could be made.
  bool OpenMsgBox(MessageBoxViewType style, const std::string& title, const std::string& content,
                  std::function<void()> yesCallback = {}, std::function<void()> noCallback = {},
                  bool errorMsg = false, bool IsSetCanvas = false, const std::string& yesOKText = {},
                  const std::string& noText = {});
  // Shows a toast of font size fz; the same text again within 0.3 s of game time is dropped.
  void PopupMsg(const std::string& txt, int fz = 60, bool bInBench = false);
  // Gets or creates (tracked) the battle loading view; closes it.
  static void OpenLoading();
  static void CloseLoading();

  float lastPopupTime = 0;
  std::optional<std::string> lastTxt;
};
