// The reward window after a round against neutral monsters: the dropped items as offers, one to
// three unlocked by the share of monsters killed, one picked by a tap or, when the phase's 15 s
// run out, the default offer.
#pragma once
#include <cstdint>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace plat
class ChooseItemView;

// One offer.
class ChooseItemHandler : public plat::Component, public TemplateFields {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<ChooseItemHandler>(*this); }
  plat::Ref<ChooseItemView> ItemView;
  plat::Ref<plat::Button> BtnItem;
  plat::Ref<plat::Text> TextTitle, TextInfo;
  plat::Ref<plat::Image> ImgBg, ImgIcon;
  plat::Ref<plat::GameObject> LockObj, LockObj2;
  plat::Ref<plat::Image> ImgSelecting;
  std::int16_t Idx = 0;
  std::int32_t itemId = 0;
  bool isUnlocked = false;
  std::int32_t ItemQuality = 0;

  void SetItem(std::int32_t id, bool unlocked);
  void OnClickItem();

 protected:
  void OnCreate() override;
  void OnCopied(const plat::CopyMap& map) override;
};

class ChooseItemView : public UIView {
 public:
  std::vector<plat::Ref<ChooseItemHandler>> ItemHandlers;
  plat::Ref<plat::Text> TextTitle, TxtPhaseTimer;
  plat::Ref<plat::GameObject> NoItemTip;
  plat::Ref<plat::Button> BtnClose;
  std::int16_t defIdx = 0;
  bool hadSelected = false;
  float killRatio = 0;
  std::int16_t curRound = 0;

  // Needs at least as many ids as there are offers (missing ones show as empty offers).
  void SetInfo(const std::vector<std::int16_t>& ids, std::int16_t killed, std::int16_t total);
  // Unlocked offers for a kill ratio: 0, 1 below 0.34, 2 below 0.67, else 3.
  static int RewardItemNum(float ratio);
  // killed / total in single precision; 0 when total is 0 or less.
  static float KillRatio(int killed, int total);
  void SelectingItemBg(int index);
  void SelectItem(int round, int index);
  void RefreshTimer();

 protected:
  void onAwake() override;

 private:
  void TimerTick();
};
