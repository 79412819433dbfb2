// Card rows: slots filled with pooled models, colliders and quality effects, bench widgets kept
// up to date, touches and screen points mapped to slots, model turning, the five-slot row with
// a camera per render texture, and models built for UI slots.
#include <gtest/gtest.h>

#include "client/services/data/CommonManager.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "client/ui/widgets/FloatingView.h"
#include "client/ui/widgets/tests/widgets_support.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Layers.h"
#include "scene/assets/QelStage.h"
#include "scene/input/InputDispatcher.h"

namespace {

// A row of slots 2 units apart along x on the ground, filmed by the main camera.
class TestRow : public CardDisplayerBase {
 public:
  float xInterval() override { return 2; }
  plat::Vec3 getOffset() override { return {}; }
  eModelRotationMode ModelRotationMode() override { return m_Mode; }
  std::string GetModelLayer() override { return "Default"; }
  bool ShouldListenToClick() override { return true; }
  void OnModelClicked(int idx, plat::Vec2, bool) override { m_Clicked.push_back(idx); }
  plat::Vec3 GetPos(int idx) override { return {2.0f * idx, 0, 0}; }
  eModelRotationMode m_Mode = eFaceOut;
  std::vector<int> m_Clicked;
};

class QelUiWidgetsCardRow : public widgettest::WidgetFixture {
 protected:
  QelUiWidgetsCardRow() {
    plat::GameObject& cam = m_Engine.CreateObject("MainCamera");
    cam.SetTag("MainCamera");
    m_Cam = &cam.AddComponent<plat::Camera>();
    m_Cam->SetFieldOfView(40);
    cam.GetTransform().SetPosition({3, 3, -9});
    cam.GetTransform().LookAt({3, 0.8f, 0});
    m_Row = &m_Engine.CreateObject("Row").AddComponent<TestRow>();
    m_Driver.Step();  // the row starts and takes its camera
  }
  // The screen point of a slot's model body.
  plat::Vec2 OnSlot(int idx) {
    const plat::Vec3 p = m_Cam->WorldToScreenPoint(m_Row->GetPos(idx) + plat::Vec3{0, 0.8f, 0});
    return {p.x, p.y};
  }
  plat::Camera* m_Cam = nullptr;
  TestRow* m_Row = nullptr;
};

TEST_F(QelUiWidgetsCardRow, SlotsTakeModelsFromThePoolAndKeepTheirCollidersWhenEmptied) {
  StartBotMatch();  // a battle runs: slots get bench widgets
  FloatingView* view = m_Mgr->CreateUIViewInstance<FloatingView>();
  ASSERT_NE(view, nullptr);
  m_Row->DisplayCard(1, {1001, 1}, 1);
  const auto& slots = m_Row->Slots();
  ASSERT_EQ(slots.size(), 2u);  // grown on demand
  EXPECT_EQ(slots[0].m_Collider.Get(), nullptr);
  plat::GameObject* model = m_Row->GetCardModel(1);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(slots[1].m_ModelName, CommonManager::Instance().GetChampionModelName(1001, 1));
  plat::CapsuleCollider* collider = slots[1].m_Collider.Get();
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->GetGameObject().Name(), "collider_1");
  EXPECT_EQ(model->GetTransform().Parent(), collider->GetTransform().Parent());
  EXPECT_EQ(collider->GetTransform().Parent()->GetGameObject().Name(), "1");
  EXPECT_FLOAT_EQ(collider->Height(), 1.5f);
  EXPECT_FLOAT_EQ(collider->Radius(), 0.45f);
  FloatingView::BenchStatus* widget = view->BenchWidget(1);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->Bound(), &model->GetTransform());

  // The same card with a new stack count keeps the model and only updates the marker.
  m_Row->DisplayCard(1, {1001, 1}, 2);
  EXPECT_EQ(m_Row->GetCardModel(1), model);
  EXPECT_EQ(view->BenchWidget(1), widget);
  EXPECT_EQ(widget->StackNum(), 2);
  // The same unit at another level rebuilds the slot: the old model goes back to the pool.
  // (Without mastery both levels show the level-1 champion model: the pooled one comes back.)
  m_Row->DisplayCard(1, {1001, 2}, 1);
  EXPECT_EQ(slots[1].m_ModelName, CommonManager::Instance().GetChampionModelName(1001, 2));
  EXPECT_EQ(slots[1].m_CardInfo, (CardInfo{1001, 2}));
  EXPECT_NE(m_Row->GetCardModel(1), nullptr);
  EXPECT_EQ(view->BenchWidget(1)->Lv(), 2);
  // A card of id 0 empties the slot but keeps its collider, and a touch there is ignored.
  m_Row->DisplayCard(1, {0, 0}, 0);
  EXPECT_EQ(m_Row->GetCardModel(1), nullptr);
  EXPECT_EQ(slots[1].m_Collider.Get(), collider);
  EXPECT_EQ(view->BenchWidget(1), nullptr);
  EXPECT_FALSE(m_Row->HandleTouch(0, OnSlot(1), true, false, false));
  EXPECT_TRUE(m_Row->m_Clicked.empty());
}

TEST_F(QelUiWidgetsCardRow, TouchesAndScreenPointsFindTheSlotUnderThem) {
  for (int i = 0; i < 4; ++i) m_Row->DisplayCard(i, {1001, 1}, 1);
  EXPECT_EQ(m_Row->GetUnitIndexByPos(OnSlot(2)), 2);
  const plat::Vec2 between = (OnSlot(1) + OnSlot(2)) * 0.5f;
  EXPECT_EQ(m_Row->GetUnitIndexByPos(between), -1);
  EXPECT_EQ(m_Row->GetUnitIndexByPos({1, 1}), -1);

  struct Touch {
    const char* m_What;
    bool m_Began, m_OwnedByOther, m_Dragging;
    bool m_Claimed;
  };
  const Touch touches[] = {
      {"a touch that begins on a slot", true, false, false, true},
      {"a moving touch", false, false, false, false},
      {"a touch another listener owns", true, true, false, false},
      {"a touch on a slot being dragged", true, false, true, false},
  };
  for (const Touch& t : touches) {
    SCOPED_TRACE(t.m_What);
    m_Row->m_Clicked.clear();
    m_Row->Slots()[3].IsDragging = t.m_Dragging;
    EXPECT_EQ(m_Row->HandleTouch(7, OnSlot(3), t.m_Began, t.m_OwnedByOther, false), t.m_Claimed);
    EXPECT_EQ(m_Row->m_Clicked, t.m_Claimed ? std::vector<int>{3} : std::vector<int>{});
  }
  EXPECT_EQ(m_Row->TouchId(), 7);
  // Through the touch dispatcher: a finger put down on slot 1 is the row's.
  m_Row->Slots()[3].IsDragging = false;
  ASSERT_NE(InputDispatcher::CreateInstance(), nullptr);
  plat::GameObject& late = m_Engine.CreateObject("LateRow");
  TestRow& row2 = late.AddComponent<TestRow>();
  m_Driver.Step();  // the new row starts and registers
  EXPECT_TRUE(InputDispatcher::Instance()->IsRegistered(&row2));
  for (int i = 0; i < 3; ++i) row2.DisplayCard(i, {1001, 1}, 1);
  m_Driver.TouchDown(4, OnSlot(1));
  m_Driver.Step();
  m_Driver.TouchUp(4, OnSlot(1));
  m_Driver.Step();
  EXPECT_EQ(row2.m_Clicked, std::vector<int>{1});
  EXPECT_EQ(row2.TouchId(), 4);
  // Emptying the whole row and disabling it keeps every collider.
  m_Row->Destruct(true);
  EXPECT_FALSE(m_Row->GetGameObject().ActiveSelf());
  for (const auto& s : m_Row->Slots()) {
    EXPECT_EQ(s.m_Transform.Get(), nullptr);
    EXPECT_NE(s.m_Collider.Get(), nullptr);
    EXPECT_FALSE(s.IsDragging);
  }
}

TEST_F(QelUiWidgetsCardRow, ModelsFaceTheirWayAndCarryTheEffectOfTheirQuality) {
  m_Row->m_Mode = CardDisplayerBase::eFaceCamera;
  m_Row->DisplayCard(0, {1001, 1}, 1);
  plat::Transform& model = m_Row->GetCardModel(0)->GetTransform();
  EXPECT_FLOAT_EQ(model.LocalScale().x, CardDisplayerBase::ScaleForCameraMode);
  const plat::Vec3 toCamera = m_Cam->GetTransform().Position() - model.Position();
  const plat::Vec3 flat{0, toCamera.y, toCamera.z};
  EXPECT_GT(plat::Vec3::Dot(model.Forward(), flat * (1.0f / flat.Length())), 0.999f);
  const plat::Transform& collider = m_Row->Slots()[0].m_Collider->GetTransform();
  EXPECT_GT(plat::Vec3::Dot(collider.Forward(), model.Forward()), 0.999f);
  m_Row->m_Mode = CardDisplayerBase::eFaceOut;
  m_Row->DisplayCard(1, {1002, 1}, 1);
  EXPECT_LT(m_Row->GetCardModel(1)->GetTransform().Forward().z, -0.99f);

  // Quality 1 to 5 hangs "fx_BenchUnit_<quality>" under the collider.
  const auto* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(1002, 1);
  const auto& fx = m_Row->Slots()[1].m_BenchFx;
  ASSERT_NE(fx.Get(), nullptr);
  EXPECT_EQ(fx->Name(), "fx_BenchUnit_" + std::to_string(row->Ref().m_Quality) + "(Clone)");
  EXPECT_EQ(fx->GetTransform().Parent(), &m_Row->Slots()[1].m_Collider->GetTransform());
  m_Row->Slots()[1].SwitchLvFx(false);
  EXPECT_FALSE(fx->ActiveSelf());
}

TEST_F(QelUiWidgetsCardRow, TheFiveSlotRowFilmsEachSlotIntoItsOwnTexture) {
  const int card = plat::Layers::NameToLayer("Card");
  plat::GameObject& camObj = m_Engine.CreateObject("CardCamera");
  plat::Camera& cardCam = camObj.AddComponent<plat::Camera>();
  cardCam.SetCullingMask(1u << card);
  auto tpl = m_Engine.Service<plat::Resources>().Load<plat::Template>("Prefab/Widget/CardDisplayer");
  ASSERT_NE(tpl, nullptr);
  plat::GameObject& rowObj = plat::Instantiate(m_Engine, *tpl);
  rowObj.GetTransform().SetPosition({100, 5, 0});
  CardDisplayer* row = rowObj.GetComponent<CardDisplayer>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CardDisplayer::Instance(), row);
  m_Driver.Step();
  EXPECT_EQ(row->GetCamera(), &cardCam);
  for (int i = 0; i < CardDisplayer::CardNum; ++i) row->DisplayCard(i, {static_cast<std::int16_t>(1001 + i), 1}, 1);
  ASSERT_EQ(row->CameraList.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    plat::Camera* cam = row->CameraList[i].Get();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->TargetTexture(), row->RenderTextureList[i]);
    const plat::Vec3 slot = row->GetPos(i);
    EXPECT_NEAR(slot.x, 100 - 2.6f + 1.3f * i, 1e-4f);
    EXPECT_NEAR(cam->GetTransform().Position().x, slot.x, 1e-4f);
    EXPECT_NEAR(cam->GetTransform().Position().y, 5, 1e-4f);
    plat::GameObject* model = row->GetCardModel(i);
    ASSERT_NE(model, nullptr);
    const auto renderers = model->GetComponentsInChildren<plat::Renderer>(true);
    ASSERT_FALSE(renderers.empty());
    for (plat::Renderer* r : renderers) EXPECT_EQ(r->GetGameObject().Layer(), card);
    const auto* unitRow = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(1001 + i, 1);
    EXPECT_NEAR(model->GetTransform().LocalPosition().y, 1.3f - unitRow->Ref().m_Height, 1e-4f);
  }
  EXPECT_EQ(cardCam.TargetTexture(), row->RenderTextureList[0]);
  // The row ignores touches; emptied, its models are back on the default layer.
  EXPECT_FALSE(row->HandleTouch(0, {10, 10}, true, false, false));
  plat::GameObject* first = row->GetCardModel(0);
  row->Destruct(0);
  for (plat::Renderer* r : first->GetComponentsInChildren<plat::Renderer>(true)) EXPECT_EQ(r->GetGameObject().Layer(), 0);
}

TEST_F(QelUiWidgetsCardRow, UiModelsComeAndGoUnderTheNameOfTheirStar) {
  const auto* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(1001, 1);
  plat::GameObject& slot = m_Engine.CreateObject("Slot");
  plat::Ref<plat::GameObject> model;
  std::vector<plat::Ref<plat::ParticleSystemRenderer>> particles;
  UIModelUtility::Construct3DModel(*row, slot.GetTransform(), model, particles, 2);
  ASSERT_NE(model.Get(), nullptr);
  EXPECT_EQ(model->GetTransform().Parent(), &slot.GetTransform());
  EXPECT_NEAR(model->GetTransform().LocalEulerAngles().y, 180, 0.01f);
  for (auto& p : particles) EXPECT_FALSE(p->Enabled());
  const std::string name = UIModelUtility::ModelName(*row, 2);
  UIModelUtility::Destruct3DModel(*row, model, particles, 2);
  EXPECT_EQ(model.Get(), nullptr);
  EXPECT_TRUE(particles.empty());
  EXPECT_EQ(QelStage::Instance()->CachedCount(QelStage::ModelKey(name, eQelModelType::Unit)), 1u);
  // Star 0 and below take the champion model of level 1.
  EXPECT_EQ(UIModelUtility::ModelName(*row, 0), CommonManager::Instance().GetChampionModelName(*row, 1));
}

}  // namespace
