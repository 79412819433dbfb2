// Card rows: a line of unit cards shown as 3D models standing in the scene, one per slot, each
// with an invisible capsule collider a touch can pick, its head-up bench widget and its quality
// effect (CardDisplayerBase); the five-slot row filmed slot by slot into render textures
// (CardDisplayer); and the building of single unit models for UI slots (UIModelUtility).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "scene/input/InputDispatcher.h"
#include "simulation/state/CardInfo.h"
#include "simulation/state/QelBrainData_Player.h"

namespace plat {
class Camera;
class CapsuleCollider;
class GameObject;
class ParticleSystemRenderer;
class RenderTexture;
class Transform;
}  // namespace plat
class QelInput;

class CardDisplayerBase : public plat::Component, public IInputListener {
 public:
  enum eModelRotationMode : std::int32_t { eFaceOut = 0, eFaceIn = 1, eFaceCamera = 2 };

  struct DisplayerCardInfo {
    CardInfo m_CardInfo;
    plat::Ref<plat::GameObject> m_Transform;
    std::string m_ModelName;
    plat::Ref<plat::CapsuleCollider> m_Collider;
    plat::Ref<plat::GameObject> m_HpBar;
    plat::Ref<plat::GameObject> m_BenchFx;
    bool IsDragging = false;
    void SwitchLvFx(bool show);
  };

  static constexpr float ScaleForCameraMode = 0.8f;

  // The touch dispatcher's order and the touch: a touch that began on a slot's model claims it.
  int GetPriority() const override { return 10; }
  void HandleTouch(QelTouch& touch) override;
  // A touch of that finger at a screen position; answers whether the row claimed it.
  virtual bool HandleTouch(int fingerId, plat::Vec2 position, bool began, bool ownedByOther, bool overUI);

  virtual float xInterval() = 0;
  virtual plat::Vec3 getOffset() = 0;
  virtual eModelRotationMode ModelRotationMode() = 0;
  virtual std::string GetModelLayer() = 0;
  virtual bool ShouldListenToClick() = 0;
  virtual void OnModelClicked(int idx, plat::Vec2 position, bool overUI) = 0;
  virtual plat::Vec3 GetPos(int idx) = 0;
  virtual void DisplayCard(int idx, CardInfo card, int stack);

  void DisplayCards(const std::vector<QelDynamicBrainStruct_Player::HomeSlotInfo>& cards, bool forceClear = false);
  plat::GameObject* GetCardModel(int idx) const;
  plat::Camera* GetCamera();
  void Destruct(bool disable);
  void Destruct(int idx);
  void CreateCrown(DisplayerCardInfo& slot, int idx, int stack);
  int GetUnitIndexByPos(plat::Vec2 screenPos) const;
  static plat::CapsuleCollider* CreateCollider(plat::Transform& parent, plat::Vec3 position, int index);

  const std::vector<DisplayerCardInfo>& Slots() const { return m_CardList; }
  std::vector<DisplayerCardInfo>& Slots() { return m_CardList; }
  int TouchId() const { return m_iTouchId; }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  std::vector<DisplayerCardInfo> m_CardList;
  plat::Ref<plat::Transform> m_CachedTransform;
  plat::Ref<plat::Camera> m_Camera;
  int m_iTouchId = -1;

 private:
  void SetLayer(plat::GameObject& model, int layer);
};

class CardDisplayer : public CardDisplayerBase {
 public:
  static constexpr int CardNum = 5;
  static constexpr float HalfWidth = 2.6f, yOffset = -5, zOffset = 2;
  std::vector<std::shared_ptr<plat::RenderTexture>> RenderTextureList;
  std::vector<plat::Ref<plat::Camera>> CameraList;
  static CardDisplayer* Instance() { return s_Instance.Get(); }
  // Sends an input to every client of the room; empty while there is no room.
  static inline std::function<void(std::shared_ptr<QelInput>)> s_SendInput;

  float xInterval() override { return 1; }
  plat::Vec3 getOffset() override { return {-102, -3.7f, 0}; }
  eModelRotationMode ModelRotationMode() override { return eFaceOut; }
  std::string GetModelLayer() override { return "Card"; }
  bool ShouldListenToClick() override { return true; }
  // The row ignores touches.
  void HandleTouch(QelTouch&) override {}
  bool HandleTouch(int, plat::Vec2, bool, bool, bool) override { return false; }
  plat::Vec3 GetPos(int idx) override;
  void DisplayCard(int idx, CardInfo card, int stack) override;
  // Buys the slot's card when the local player has the gold and there is a room to send it to.
  void OnModelClicked(int idx, plat::Vec2 position, bool overUI) override;

 protected:
  void OnCreate() override;

 private:
  static inline plat::Ref<CardDisplayer> s_Instance;
};

class UIModelUtility {
 public:
  // A unit model for a UI slot under `parent`, its particle renderers collected and switched off.
  // `model` stays none (after an error line) when neither the pool nor the loader has it.
  static void Construct3DModel(const TableUnit::TableUnitData& row, plat::Transform& parent, plat::Ref<plat::GameObject>& model,
                               std::vector<plat::Ref<plat::ParticleSystemRenderer>>& particles, int star = -1);
  // Gives it back to the stage's pool under the name it was built with (pass the same star).
  static void Destruct3DModel(const TableUnit::TableUnitData& row, plat::Ref<plat::GameObject>& model,
                              std::vector<plat::Ref<plat::ParticleSystemRenderer>>& particles, int star);
  static std::string ModelName(const TableUnit::TableUnitData& row, int star);
};
