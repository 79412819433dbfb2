// The splash screen shown while the client boots: the client's version, closed 3 s after the
// boot finishes unless a newer client is needed.
#pragma once
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Text;
}

class SplashView : public UIView {
 public:
  plat::Ref<plat::Text> TxtVersion;
  // Starts the closing wait.
  void OnDelay();
  // The boot's download progress; the splash shows none.
  void SetProgress(float) {}
  static constexpr float kCloseDelaySeconds = 3.0f;

 protected:
  void OnStart() override;

 private:
  plat::Routine CloseAfterDelay();
};
