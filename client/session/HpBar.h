// A unit's world-space bar, carried by a unit's template when it has one: HP, mana and channel
// bars drawn by sprite renderers, a crown by star level and a level badge (with the bars, or
// alone while they are hidden), and a "double" stack marker. Once per frame, after every other
// per-frame step, it turns to the camera and slides a little around its anchor towards it, so
// that the model does not cover it. The simulation-event handler drives it: a spawn sets the
// star and hides the bars; HP, mana and channel changes show them and set their fill.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"

namespace plat {
class Resources;
class SpriteRenderer;
class Sprite;
class Text;
class Transform;
}  // namespace plat

class HpBar : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<HpBar>(*this); }
  void OnCopied(const plat::CopyMap& map) override;

  // ---- Set on the scene object ----
  plat::Ref<plat::SpriteRenderer> SprRdBar;  // the HP bar
  std::shared_ptr<plat::Sprite> SprGreen, SprRed;  // its sprite for own and enemy units
  plat::Ref<plat::SpriteRenderer> SprBlueBar;      // the mana bar
  plat::Ref<plat::SpriteRenderer> SprChannelBar;   // the channel bar
  plat::Ref<plat::GameObject> ChannelObj;          // the channel bar's object
  plat::Ref<plat::Text> TxtStar, TxtStarOnly;      // star texts, not written here
  plat::Ref<plat::GameObject> HpLevel, OnlyLevel;  // the level badge with the bars / alone
  plat::Ref<plat::GameObject> HpCrown, OnlyCrown;  // the crown with the bars / alone
  plat::Ref<plat::SpriteRenderer> ImgHpCrown, ImgOnlyCrown;
  std::vector<std::shared_ptr<plat::Sprite>> SpriteCrowns;  // [0] two stars, [1] three

  // ---- Operations ----
  void SetHp(float v);
  void SetMp(float v);
  // Shows the channel bar and fills it to v.
  void SetChannel(float v);
  // Empties the channel bar and hides it.
  void HideChannel();
  // v = value clamped to 0..1: the bar's local x scale becomes v and its local x
  // (v - 1) x width x 0.5, so the fill shrinks towards its left edge; the rest stays.
  static void SetBar(plat::Transform* bar, float value, float width);
  // The HP bar's sprite: red for an enemy, else green.
  void Init(bool enermy);
  // The bars, their badge and the crowns shown (true) or the lone badge and crown (false).
  void ShowHpMp(bool show);
  void SetStar(int star);
  void SetStackIndicatorAct(bool active);

  // ---- Kept at run time ----
  plat::Ref<plat::Transform> mCamera;  // the main camera's unless set
  float mBarWidth = 0;
  bool isShowingHp = false;
  int curStar = 0;
  plat::Vec3 initPos;
  plat::Ref<plat::Transform> cachedTransform;
  plat::Vec3 lastC;
  plat::Ref<plat::GameObject> stackIndicator;

  // How far the bar slides towards the camera, and the squared change of the facing vector
  // below which it stays as it is.
  static constexpr float kSlide = 0.55f;
  static constexpr float kFacingThreshold = 0.001f;
  static constexpr const char* kStackIndicator = "Prefab/Widget/DoubleUI";
  // The bar a unit's template carries, built from plain sprites ("Prefab/Widget/HpBar"), and
  // its stack marker; both registered once per resources.
  static constexpr const char* kStandInTemplate = "Prefab/Widget/HpBar";
  static void RegisterStandIns(plat::Resources& resources);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void LateUpdate() override;
};
