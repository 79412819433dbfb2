// Offscreen pictures through the SDL backend, written beside the test: a battle board with
// head-up bars, stars, a synergy row and a critical number over the units (widgets_battle.png),
// the item choice over it (widgets_itemchoice.png), the five-slot card row filmed into its render
// textures (widgets_cardrow.png) and the unit detail window with its model (widgets_detail.png).
// Each must show more than a flat picture, and what it is about must be where it belongs. Each
// is drawn in English, Japanese, Russian and Thai (widgets_<language>_<picture>.png but for
// English), its texts fitting their widgets with the glyphs of their fonts.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/services/data/CommonManager.h"
#include "client/ui/widgets/CardDetailView.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "client/ui/widgets/EnemySynergyView.h"
#include "client/ui/widgets/FloatingView.h"
#include "client/ui/widgets/tests/widgets_support.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Layers.h"
#include "platform/sdl/SdlApp.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "client/ui/framework/TextManager.h"
#include "scene/assets/QelPrefabLoader.h"
#include "platform/ui/tests/text_fit_check.h"

namespace {

using E = QelDelegateCenter::Event;
constexpr int kWidth = 540, kHeight = 960;

struct Rgb {
  int r, g, b;
};

class QelUiWidgetsPictures : public widgettest::WidgetFixture,
                             public ::testing::WithParamInterface<std::pair<TextManager::eLANGUAGE, const char*>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(GetParam().first));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlApp::Options o;
    o.m_Width = kWidth;
    o.m_Height = kHeight;
    o.m_Offscreen = true;
    o.m_Audio = false;
    ASSERT_TRUE(m_App.Open(m_Engine, o)) << m_App.Error();
    m_Engine.Service<plat::UISystem>().SetScreenSize({kWidth, kHeight});
    plat::GameObject& cam = m_Engine.CreateObject("MainCamera");
    cam.SetTag("MainCamera");
    m_Cam = &cam.AddComponent<plat::Camera>();
    m_Cam->SetFieldOfView(42);
    m_Cam->SetBackgroundColor({0.12f, 0.14f, 0.2f, 1});
    m_Cam->SetCullingMask(~(1u << plat::Layers::NameToLayer("Card")));
    cam.GetTransform().SetPosition({3, 9.5f, -6.5f});
    cam.GetTransform().LookAt({3, 0, 3.2f});
  }
  Rgb PixelAt(plat::Vec2 p) const {
    if (m_FrameW <= 0 || m_FrameH <= 0) return {0, 0, 0};
    const int x = std::clamp(static_cast<int>(p.x), 0, m_FrameW - 1);
    const int y = std::clamp(m_FrameH - 1 - static_cast<int>(p.y), 0, m_FrameH - 1);
    const auto* px = &m_Frame[(static_cast<std::size_t>(y) * m_FrameW + x) * 4];
    return {px[0], px[1], px[2]};
  }
  // Saves the frame just drawn; answers how many distinct colours it has (coarsely).
  std::size_t Shot(std::string file) {
    if (GetParam().first != TextManager::EN) file.insert(file.find('_') + 1, std::string(GetParam().second) + "_");
    plattest::ExpectTextsFit(m_Engine.Service<plat::UISystem>().BuildDrawList(), file);
    EXPECT_TRUE(m_App.SaveScreenshot(file));
    EXPECT_TRUE(m_App.ReadFrame(m_Frame, m_FrameW, m_FrameH));
    std::set<int> colours;
    for (int y = 0; y < kHeight; y += 3)
      for (int x = 0; x < kWidth; x += 3) {
        const Rgb c = PixelAt({static_cast<float>(x), static_cast<float>(y)});
        colours.insert((c.r / 16) | (c.g / 16) << 4 | (c.b / 16) << 8);
      }
    return colours.size();
  }
  // Pixels inside a screen rectangle that satisfy `want`.
  template <class F>
  int Count(plat::UIRect r, F want) const {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
        if (want(PixelAt({static_cast<float>(x), static_cast<float>(y)}))) ++n;
    return n;
  }
  plat::GameObject& Solid(const char* name, std::shared_ptr<plat::Mesh> mesh, plat::Color color, plat::Vec3 at, int queue = 2000) {
    plat::GameObject& o = m_Engine.CreateObject(name);
    o.GetTransform().SetPosition(at);
    o.AddComponent<plat::MeshFilter>(std::move(mesh));
    auto material = plat::MakeMaterial(m_Engine, name, "Unlit/Color", color);
    material->SetRenderQueue(queue);
    o.AddComponent<plat::MeshRenderer>().SetSharedMaterial(material);
    return o;
  }
  plat::Transform& Model(int id, int level, plat::Vec3 at, bool enemy) {
    const auto* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(id, level);
    plat::GameObject* m = QelPrefabLoader::GetUnitModel(CommonManager::Instance().GetChampionModelName(*row, level));
    EXPECT_NE(m, nullptr) << id;
    m->GetTransform().SetPosition(at);
    m->GetTransform().LookAt(at + plat::Vec3{0, 0, enemy ? -1.0f : 1.0f});
    return m->GetTransform();
  }
  plat::SdlApp m_App;
  std::vector<std::uint8_t> m_Frame;
  int m_FrameW = 0, m_FrameH = 0;
  plat::Camera* m_Cam = nullptr;
};

TEST_P(QelUiWidgetsPictures, ABattleWithBarsTheItemChoiceTheCardRowAndTheDetailWindow) {
  // ---- The board: own units in front, enemies behind, each with its head-up widget ----
  Solid("Ground", plat::Primitives::Quad(6, 8), {0.28f, 0.42f, 0.26f, 1}, {3, 0, 4}, 1900);
  Solid("Line", plat::Primitives::Quad(6, 0.05f), {0.9f, 0.9f, 0.8f, 1}, {3, 0.01f, 4}, 1950);
  FloatingView* view = m_Mgr->CreateUIViewInstance<FloatingView>();
  ASSERT_NE(view, nullptr);
  struct Placed {
    int m_Id, m_Level;
    plat::Vec3 m_At;
    bool m_Enemy;
    float m_Hp, m_Mp;
  };
  const Placed units[] = {{1001, 2, {1.5f, 0, 1.5f}, false, 0.8f, 0.4f}, {1017, 1, {3.5f, 0, 1.5f}, false, 0.35f, 0.9f},
                          {1033, 3, {5, 0, 2.5f}, false, 1.0f, 0.1f},    {2011, 1, {1.5f, 0, 6.5f}, true, 0.6f, 0.5f},
                          {2024, 2, {3.5f, 0, 6}, true, 0.2f, 0.7f},     {10011, 1, {5, 0, 6.5f}, true, 0.5f, 0}};
  std::int64_t brain = 20;
  std::vector<plat::Transform*> models;
  for (const Placed& u : units) {
    const auto* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(u.m_Id, u.m_Level);
    ASSERT_NE(row, nullptr);
    plat::Transform& model = Model(u.m_Id, u.m_Level, u.m_At, u.m_Enemy);
    models.push_back(&model);
    view->CreateUnitStatus(model, ++brain, !u.m_Enemy, *row);
    view->HandleStatusEvt(E::BattleStart, 0, 0, brain);
    view->HandleStatusEvt(E::HpChange, u.m_Hp * 1000, 1000, brain);
    view->HandleStatusEvt(E::MpChange, u.m_Mp * 100, 100, brain);
  }
  view->HandleStatusEvt(E::Channel, 1, 3, 22);
  const auto* first = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(1001, 2);
  view->HandleStatusEvt(E::ShowingSynergies, 0, 0, 21, ConfigLibInterface::Instance().GetSynergyData(first->Ref().m_UnitSpec[0]), first);
  view->ShowCriticalPopup(*models[4], 187.6f, 2.2f);
  for (int i = 0; i < 5; ++i) m_Engine.Step(0.04f);
  EXPECT_GE(Shot("widgets_battle.png"), 10u);
  // Over the second unit: its HP bar, green where filled and dark beyond, on the model's column.
  FloatingView::BoardStatus* w = view->BoardWidget(22);
  const plat::UIRect bar = plat::CanvasRectOf(w->m_imgHp->Rect());
  auto green = [](Rgb c) { return c.g > 120 && c.g > c.r + 40 && c.g > c.b + 40; };
  auto red = [](Rgb c) { return c.r > 120 && c.r > c.g + 50 && c.r > c.b + 50; };
  EXPECT_GT(Count({bar.x, bar.y, bar.width * 0.3f, bar.height}, green), 10);
  EXPECT_EQ(Count({bar.x + bar.width * 0.5f, bar.y, bar.width * 0.5f, bar.height}, green), 0);
  const plat::UIRect enemyBar = plat::CanvasRectOf(view->BoardWidget(24)->m_imgHp->Rect());
  EXPECT_GT(Count({enemyBar.x, enemyBar.y, enemyBar.width * 0.5f, enemyBar.height}, red), 10);
  const plat::Vec3 onScreen = m_Cam->WorldToScreenPoint(models[1]->Position());
  EXPECT_NEAR(bar.Center().x, onScreen.x, 12);
  EXPECT_GT(bar.Center().y, onScreen.y);

  // ---- The item choice over the battle ----
  ChooseItemView* choose = m_Mgr->CreateUIViewInstance<ChooseItemView>();
  ASSERT_NE(choose, nullptr);
  choose->SetInfo({1001, 1005, 1009}, 2, 3);
  for (int i = 0; i < 4; ++i) m_Engine.Step(0.04f);  // the timer has run once
  EXPECT_GE(Shot("widgets_itemchoice.png"), 10u);
  // The third offer is locked: its panel is darker than the first one's.
  const plat::UIRect open = plat::CanvasRectOf(choose->ItemHandlers[0]->ImgBg->Rect());
  const plat::UIRect locked = plat::CanvasRectOf(choose->ItemHandlers[2]->ImgBg->Rect());
  auto bright = [](Rgb c) { return c.r + c.g + c.b > 330; };
  EXPECT_GT(Count(open, bright), Count(locked, bright) + 50);
  m_Mgr->CloseUIViewInstance<ChooseItemView>();
  m_Mgr->CloseUIViewInstance<FloatingView>();
  m_Engine.Step(0.04f);

  // ---- The card row: five slots, each filmed into its own texture, shown in a strip ----
  const int cardLayer = plat::Layers::NameToLayer("Card");
  plat::GameObject& cardCamObj = m_Engine.CreateObject("CardCamera");
  plat::Camera& cardCam = cardCamObj.AddComponent<plat::Camera>();
  cardCam.SetCullingMask(1u << cardLayer);
  // Aimed at the middle of a slot's unit (its top at 3.7 below the row, its level ring at its
  // feet), seeing its own ring whole and none of the neighbours' (the slots are 1.3 apart).
  cardCam.SetFieldOfView(19);
  cardCam.SetBackgroundColor({0.3f, 0.22f, 0.4f, 1});
  cardCamObj.GetTransform().SetRotation(plat::Quat::LookRotation({0, -4.6f, 2}));
  plat::GameObject& rowObj = plat::Instantiate(m_Engine, *m_Engine.Service<plat::Resources>().Load<plat::Template>("Prefab/Widget/CardDisplayer"));
  rowObj.GetTransform().SetPosition({100, 5, 0});
  CardDisplayer* row = rowObj.GetComponent<CardDisplayer>();
  m_Engine.Step(0.04f);
  const std::int16_t byQuality[] = {1001, 1017, 1033, 2011, 2024};  // qualities 1 to 5
  for (int i = 0; i < 5; ++i) row->DisplayCard(i, {byQuality[i], 1}, 1);
  plat::GameObject& strip = m_Engine.CreateObject("Strip");
  plat::Canvas& canvas = strip.AddComponent<plat::Canvas>();
  canvas.SetSortingOrder(50);
  std::vector<plat::RectTransform*> slots;
  for (int i = 0; i < 5; ++i) {
    plat::GameObject& slot = m_Engine.CreateObject("Slot" + std::to_string(i));
    slot.GetTransform().SetParent(&strip.GetTransform(), false);
    plat::RectTransform& r = plat::RectTransform::Of(slot);
    r.SetAnchors({0, 0}, {0, 0});
    r.SetSizeDelta({100, 130});
    r.SetAnchoredPosition({60.0f + 105 * i, 120});
    slot.AddComponent<plat::RawImage>().SetTexture(row->RenderTextureList[i]);
    slots.push_back(&r);
  }
  m_Engine.Step(0.04f);
  EXPECT_GE(Shot("widgets_cardrow.png"), 10u);
  auto background = [](Rgb c) { return std::abs(c.r - 77) < 20 && std::abs(c.g - 56) < 20 && std::abs(c.b - 102) < 20; };
  for (int i = 0; i < 5; ++i) {
    const plat::UIRect r = plat::CanvasRectOf(*slots[i]);
    const int all = static_cast<int>(r.width * r.height);
    const int bg = Count(r, background);
    EXPECT_GT(bg, all / 5) << "slot " << i << " shows its camera's background";
    EXPECT_GT(all - bg, all / 20) << "slot " << i << " shows its model";
  }
  m_Engine.Destroy(&strip);
  row->Destruct(true);
  m_Engine.Step(0.04f);

  // ---- The detail window with its model ----
  CommonManager::Instance().m_ChampionMasteryLevel[2024] = 4;
  CardDetailView* detail = m_Mgr->CreateUIViewInstance<CardDetailView>();
  ASSERT_NE(detail, nullptr);
  detail->SetUnitData(*ConfigLibInterface::Instance().GetTableUnit().GetUnitData(2024, 1), nullptr);
  detail->OnClickBtnDesc(0);
  m_Engine.Step(0.04f);
  EXPECT_GE(Shot("widgets_detail.png"), 10u);
  ASSERT_NE(detail->Model(), nullptr);
  const plat::Vec3 modelAt = m_Cam->WorldToScreenPoint(detail->Model()->GetTransform().Position() + plat::Vec3{0, 0, 0});
  const plat::UIRect frame = plat::CanvasRectOf(plat::RectTransform::Of(detail->m_3DRoot->Parent()->Parent()->GetGameObject()));
  EXPECT_GT(modelAt.x, frame.x);
  EXPECT_LT(modelAt.x, frame.x + frame.width);
  const Rgb panel = PixelAt({frame.x + 5, frame.y + 5});
  auto notPanel = [&](Rgb c) { return std::abs(c.r - panel.r) + std::abs(c.g - panel.g) + std::abs(c.b - panel.b) > 60; };
  EXPECT_GT(Count(frame, notPanel), static_cast<int>(frame.width * frame.height) / 30) << "the model stands in its frame";
  CommonManager::Instance().m_ChampionMasteryLevel.erase(2024);
}

}  // namespace

// The unit info window of a level-2 card (widgets_unitinfo.png): its name, stars, icon, stats,
// bars and feature frames on its panel.
TEST_P(QelUiWidgetsPictures, TheUnitInfoWindow) {
  auto tmpl = m_Engine.Service<plat::Resources>().Load<plat::Template>("Prefab/View/UnitInfoView");
  ASSERT_NE(tmpl, nullptr);
  UnitInfoView* info = plat::Instantiate(m_Engine, *tmpl, &m_Mgr->GetTransform()).GetComponent<UnitInfoView>();
  ASSERT_NE(info, nullptr);
  m_Engine.Step(0.04f);
  info->SetData(*ConfigLibInterface::Instance().GetTableUnit().GetUnitData(1017, 2), nullptr);
  m_Engine.Step(0.04f);
  EXPECT_GE(Shot("widgets_unitinfo.png"), 10u);
  const plat::UIRect icon = plat::CanvasRectOf(plat::RectTransform::Of(info->ImgIcon->GetGameObject()));
  const Rgb panel = PixelAt({icon.x - 5, icon.y + icon.height / 2});
  auto notPanel = [&](Rgb c) { return std::abs(c.r - panel.r) + std::abs(c.g - panel.g) + std::abs(c.b - panel.b) > 40; };
  EXPECT_GT(Count(icon, notPanel), static_cast<int>(icon.width * icon.height) / 2) << "the icon shows";
}

INSTANTIATE_TEST_SUITE_P(Languages, QelUiWidgetsPictures,
                         ::testing::Values(std::pair{TextManager::EN, "en"}, std::pair{TextManager::JP, "jp"},
                                           std::pair{TextManager::RU, "ru"}, std::pair{TextManager::THAI, "thai"}),
                         [](const auto& i) { return std::string(i.param.second); });
