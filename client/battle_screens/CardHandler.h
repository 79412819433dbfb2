// One slot of the battle view's shop strip: a button whose child holds the dealt card's unit
// model, with the card's synergy icons and cost label (kept outside the slot), the price colour,
// the quality effects and the mark of how close the player is to combining the unit.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "simulation/state/CardInfo.h"

namespace plat {
class Button;
class Image;
class ParticleSystem;
class ParticleSystemRenderer;
class RectTransform;
class Text;
class Transform;
}  // namespace plat
class QelBrainData_Player;

class CardHandler : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<CardHandler>(*this); }
  void OnCopied(const plat::CopyMap& map) override;

  // ---- Set in the template ----
  plat::Ref<plat::Button> BtnCard;  // its click does nothing: the view handles the touches
  plat::Ref<plat::Transform> m_3DRoot;
  plat::Ref<plat::RectTransform> m_3DRootRect;
  plat::Ref<plat::Transform> m_FxRoot;
  std::vector<plat::Ref<plat::ParticleSystem>> RefreshFx;  // one per quality 1..5
  plat::Ref<plat::RectTransform> RectT;

  // ---- Set by SetCard ----
  std::vector<plat::Ref<plat::Image>> ImgSpecs;  // the first three children of SpecTrans
  plat::Ref<plat::RectTransform> SpecTrans, CostTrans;
  plat::Ref<plat::Text> TxtCost;
  plat::Ref<plat::GameObject> m_3DModel;
  std::vector<plat::Ref<plat::ParticleSystemRenderer>> m_3DModelParticles;
  const TableUnit::TableUnitData* UnitData = nullptr;
  // One idle effect per quality 1..5, made on the first fill: child 0 of its first child is the
  // owned marker, child 1 the combine hint.
  std::vector<plat::Ref<plat::GameObject>> IdleFx;
  // The model root's anchored x per slot index.
  static constexpr float xOffsets[5] = {-6, -8, 0, 6, 5};
  int Index = 0;
  plat::Vec3 mInitLocPos;
  int cardQuality = 0, cardCost = 0;

  // Fills the slot: cost and synergy row, the unit model, the quality effects and the hint.
  void SetCard(int idx, CardInfo card, plat::RectTransform* costTrans, plat::RectTransform* synergyTrans, plat::Image* frame,
               bool playFx, const QelBrainData_Player* player);
  // The quality effects and the combine hint for the card and the player's copies.
  void SetFx(CardInfo card, const QelBrainData_Player* player, bool playFx);
  void SaveInitPos();
  void ResetPos();
  // The model follows a drag: the saved place + (offset.x, offset.y + 50); the effects hide.
  void SetPosOffset(plat::Vec2 offset);
  void SetScale(float s);
  // The cost in the first price colour when affordable, else the second.
  void UpdateCoinColor(int haveGold);
  // The copies of the unit the player owns, as level-1 copies: bench stacks and board units.
  static int OwnedCopies(const QelBrainData_Player& player, int unitId);
  // The combine hint shows for these counts mod 9; otherwise the owned marker for a count above 0.
  static bool ShowsCombineHint(int owned) { return owned % 9 == 2 || owned % 9 == 5 || owned % 9 == 8; }

 private:
  void InitIdleFx();
};
