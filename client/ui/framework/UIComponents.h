// The small components templates carry: a localised label (UILTxt), a sound on a pointer or
// activation event (UIPlaySound), a progress bar, a pointer-click forwarder and a synergy or
// skill icon with tier pips (FeatureHandler).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/ConfigEnums.h"
#include "platform/assets/Asset.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/ui/Events.h"

namespace plat {
class Button;
class Image;
class RawImage;
class Text;
}  // namespace plat
class QelBrainData_Unit;

// Writes the text of its key into the text on its object (or the first one below it) each
// time it is enabled. A caller that writes its own label disables it first.
class UILTxt : public plat::Component {
 public:
  plat::Ref<plat::Text> mTxt;
  std::string TxtKey;

 protected:
  void OnEnable() override;
};

// Plays its clip once through the audio manager on the event its trigger names.
class UIPlaySound : public plat::Component, public plat::PointerClickHandler, public plat::PointerEnterHandler,
                    public plat::PointerExitHandler {
 public:
  enum Trigger : int { OnClick = 0, OnMouseOver = 1, OnMouseOut = 2, OnEnabled = 3, OnDisabled = 4 };

  std::shared_ptr<plat::AudioClip> audioClip;
  Trigger trigger = OnClick;
  float volume = 1;
  float pitch = 1;

  void OnPointerClick(plat::PointerEventData&) override { Fire(OnClick); }
  void OnPointerEnter(plat::PointerEventData&) override { Fire(OnMouseOver); }
  void OnPointerExit(plat::PointerEventData&) override { Fire(OnMouseOut); }

 protected:
  void OnEnable() override { Fire(OnEnabled); }
  void OnDisable() override { Fire(OnDisabled); }

 private:
  void Fire(Trigger event) const;
};

// A bar shown by the horizontal scale of its image.
class UIProgressBar : public plat::Component, public TemplateFields {
 public:
  plat::Ref<plat::Image> m_imgProgress;
  plat::Ref<plat::Transform> m_cachedProgressTransform;
  // Sets the image's horizontal local scale to p, keeping the other two; nothing without an image.
  void SetProgress(float p);

 protected:
  void OnCreate() override;
};

// Hands a pointer click on its object to one registered action.
class PointerClickEvent : public plat::Component, public plat::PointerClickHandler {
 public:
  std::function<void(plat::PointerEventData&)> onClick;
  void Regist(std::function<void(plat::PointerEventData&)> action) { onClick = std::move(action); }
  void OnPointerClick(plat::PointerEventData& e) override {
    if (onClick) onClick(e);
  }
};

// An icon of a synergy (with its picture) or of a skill (with a cooldown and tier pips).
class FeatureHandler : public plat::Component, public TemplateFields {
 public:
  plat::Ref<plat::Button> BtnFeature;
  plat::Ref<plat::RawImage> RImgIcon;
  plat::Ref<plat::Image> ImgCD;
  plat::Ref<plat::Text> TxtCD;
  std::vector<plat::Ref<plat::GameObject>> Tiers;
  plat::Ref<plat::Text> TxtTierPrg;

  // The synergy's icon "Icon/Card/<icon>"; cooldown, pips and tier text hidden.
  void SetFeature(eUnitSpec id);
  // No icon picture; the cooldown only for a given unit; the pips show the level.
  void SetSkill(eSkillId skillId, int skillLv, const QelBrainData_Unit* unit);
  // Pip i is shown exactly when i < num.
  void SetTiers(int num);
  void OnClickIcon() {}

 protected:
  void OnCreate() override;

 private:
  void ShowTierParent(bool show);
};
