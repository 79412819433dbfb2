// Sliced images and the shared look of panels and buttons: the pieces of a sliced sprite, the
// look the shared rule gives the images of a template (copies made before the first drawing
// included), and the same rounded pictures in the software drawing and through OpenGL.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Raster.h"
#include "platform/ui/UILook.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/tests/ui_support.h"

namespace plat {
namespace {

class PlatUILook : public uitest::UIFixture {
 protected:
  std::vector<UIDrawItem> ItemsOf(const Graphic& g) {
    std::vector<UIDrawItem> out;
    for (const UIDrawItem& item : m_Engine.Service<UISystem>().BuildDrawList())
      if (item.m_Source == &g) out.push_back(item);
    return out;
  }
};

TEST_F(PlatUILook, ASlicedImageKeepsItsEdgesAndStretchesOnlyItsMiddle) {
  m_Engine.Service<UISystem>().SetScreenSize({1080, 1920});  // one canvas unit per pixel
  auto sprite = std::make_shared<Sprite>("s", std::make_shared<PixelTexture>("t", 40, 40), Vec2{40, 40});
  sprite->SetBorder({10, 10, 10, 10});
  struct Case {
    Vec2 size;
    float scale;
    Vec2 edge;  // the corner piece's size in pixels
    std::size_t pieces;
  };
  const Case cases[] = {
      {{400, 200}, 1.0f, {10, 10}, 9},
      {{400, 200}, 2.0f, {20, 20}, 9},
      {{30, 30}, 2.0f, {15, 15}, 4},  // edges that do not fit shrink to meet in the middle
      {{30, 200}, 2.0f, {15, 20}, 6},
  };
  for (const Case& c : cases) {
    GameObject& o = Box("Sliced", m_Canvas->GetTransform(), {540, 960}, c.size);
    Image& img = o.AddComponent<Image>();
    img.SetSprite(sprite);
    img.m_Type = Image::Type::Sliced;
    img.m_SliceScale = c.scale;
    const std::vector<UIDrawItem> items = ItemsOf(img);
    ASSERT_EQ(items.size(), c.pieces) << c.size.x << "x" << c.size.y;
    const UIRect whole = CanvasRectOf(img.Rect());
    float area = 0;
    for (const UIDrawItem& p : items) {
      area += p.m_Rect.width * p.m_Rect.height;
      EXPECT_GE(p.m_Rect.x, whole.x - 1e-3f);
      EXPECT_LE(p.m_Rect.x + p.m_Rect.width, whole.x + whole.width + 1e-3f);
    }
    EXPECT_NEAR(area, whole.width * whole.height, 1e-2f);
    // The bottom-left piece: its edge size and the sprite's border texels.
    EXPECT_NEAR(items[0].m_Rect.width, c.edge.x, 1e-3f);
    EXPECT_NEAR(items[0].m_Rect.height, c.edge.y, 1e-3f);
    EXPECT_NEAR(items[0].m_Uv.width, 0.25f, 1e-6f);
    EXPECT_NEAR(items.back().m_Uv.x + items.back().m_Uv.width, 1.0f, 1e-6f);
    m_Engine.DestroyNow(&o);
  }
  // A sprite without a border draws whole, as a simple image does.
  GameObject& o = Box("Whole", m_Canvas->GetTransform(), {540, 960}, {300, 100});
  Image& img = o.AddComponent<Image>();
  img.SetSprite(std::make_shared<Sprite>("w", std::make_shared<PixelTexture>("t", 8, 8), Vec2{8, 8}));
  img.m_Type = Image::Type::Sliced;
  ASSERT_EQ(ItemsOf(img).size(), 1u);
  EXPECT_EQ(ItemsOf(img)[0].m_Rect, CanvasRectOf(img.Rect()));
}

constexpr const char* kTemplate = R"({
  "templates": {
    "Prefab/View/Looks": {
      "name": "Looks",
      "components": [ {"type": "Rect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Canvas"},
                      {"type": "CanvasScaler", "referenceResolution": [1080, 1920]} ],
      "children": [
        { "name": "TopBar", "components": [
            {"type": "Rect", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 200]},
            {"type": "Image", "color": "#141C2E"}, {"type": "Outline", "color": "#C9A449"} ] },
        { "name": "Panel", "components": [
            {"type": "Rect", "size": [800, 700]}, {"type": "Image", "color": "#243047"}, {"type": "Outline"} ],
          "children": [
            { "name": "Header", "components": [
                {"type": "Rect", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 120]},
                {"type": "Image", "color": "#1A2336"} ] },
            { "name": "Footer", "components": [
                {"type": "Rect", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 90]},
                {"type": "Image", "color": "#1A2336"} ] },
            { "name": "Inset", "components": [ {"type": "Rect", "size": [300, 100]}, {"type": "Image"} ] },
            { "name": "Chip", "components": [
                {"type": "Rect", "size": [60, 60], "anchoredPosition": [-300, 0]}, {"type": "Image"}, {"type": "Outline"} ] },
            { "name": "Ok", "components": [
                {"type": "Rect", "size": [300, 120], "anchoredPosition": [-200, -200]}, {"type": "Image", "color": "#2F8F46"},
                {"type": "Button"} ],
              "children": [ { "name": "On", "components": [
                  {"type": "Rect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Image"} ] } ] },
            { "name": "Plain", "components": [
                {"type": "Rect", "size": [300, 120], "anchoredPosition": [200, -200]}, {"type": "Image", "color": "#2F8F46"},
                {"type": "Button"}, {"type": "Shadow"} ] },
            { "name": "Field", "components": [
                {"type": "Rect", "size": [400, 90], "anchoredPosition": [0, -300]}, {"type": "Image", "color": "#FFFFFF"},
                {"type": "InputField"} ] },
            { "name": "Square", "components": [
                {"type": "Rect", "size": [120, 120], "anchoredPosition": [200, 0]}, {"type": "Image", "look": "Flat"},
                {"type": "Button"} ] },
            { "name": "Bar", "components": [
                {"type": "Rect", "size": [300, 20], "anchoredPosition": [0, 100]},
                {"type": "Image", "imageType": "Filled", "fillAmount": 0.5}, {"type": "Button"} ] } ] }
      ]
    }
  }
})";

TEST_F(PlatUILook, TheSharedRuleRoundsPanelsTheirStripsAndButtonsAndCopiesTakeItToo) {
  RegisterUITypes(m_Engine.Service<ComponentTypes>());
  Resources& res = m_Engine.Service<Resources>();
  ASSERT_TRUE(LoadAssetText(res, kTemplate, "looks"));
  GameObject& view = Instantiate(m_Engine, *res.Load<Template>("Prefab/View/Looks"));
  // A copy made before the first drawing, as a strip of cards is made from its first card.
  GameObject& copy = m_Engine.Copy(view.GetTransform().Find("Panel/Ok")->GetGameObject(), view.GetTransform().Find("Panel"));
  m_Driver.Step();
  m_Engine.Service<UISystem>().BuildDrawList();
  const auto image = [&](const char* path) -> Image& { return *view.GetTransform().Find(path)->GetGameObject().GetComponent<Image>(); };
  const struct {
    const char* path;
    UILook look;
  } expected[] = {
      {"TopBar", UILook::PanelBottom},  // along the screen's top: square where it meets the edge
      {"Panel", UILook::Panel},          {"Panel/Header", UILook::PanelTop}, {"Panel/Footer", UILook::PanelBottom},
      {"Panel/Inset", UILook::Flat},     {"Panel/Chip", UILook::Flat},     {"Panel/Ok", UILook::Button},       {"Panel/Ok/On", UILook::ButtonFace},
      {"Panel/Plain", UILook::Button},   {"Panel/Field", UILook::ButtonFace},  // a field: rounded, lying flat
      {"Panel/Square", UILook::Flat},    {"Panel/Bar", UILook::Flat},
  };
  for (const auto& e : expected) {
    Image& img = image(e.path);
    EXPECT_EQ(img.GetSprite(), UILookSprite(e.look)) << e.path;
    EXPECT_EQ(img.m_Type, e.look == UILook::Flat ? (std::string(e.path) == "Panel/Bar" ? Image::Type::Filled : Image::Type::Simple)
                                                 : Image::Type::Sliced)
        << e.path;
  }
  // A button gets a drop shadow unless it has a shadow of its own; its face none.
  EXPECT_EQ(image("Panel/Ok").GetGameObject().GetComponents<Shadow>().size(), 1u);
  EXPECT_TRUE(image("Panel/Ok/On").GetGameObject().GetComponents<Shadow>().empty());
  EXPECT_EQ(image("Panel/Plain").GetGameObject().GetComponents<Shadow>().size(), 1u);
  EXPECT_TRUE(image("Panel/Field").GetGameObject().GetComponents<Shadow>().empty());
  EXPECT_EQ(image("Panel/Plain").GetGameObject().GetComponent<Shadow>()->m_EffectDistance, (Vec2{1, -1}));
  Image& copied = *copy.GetComponent<Image>();
  EXPECT_EQ(copied.GetSprite(), UILookSprite(UILook::Button));
  EXPECT_EQ(copied.GetGameObject().GetComponents<Shadow>().size(), 1u);
}

TEST_F(PlatUILook, RoundedPanelsAndButtonsDrawTheSameInSoftwareAndThroughTheRenderer) {
  UISystem& ui = m_Engine.Service<UISystem>();
  ui.SetScreenSize({540, 960});
  const Color bg{0.05f, 0.06f, 0.1f, 1};
  GameObject& panel = Box("Panel", m_Canvas->GetTransform(), {540, 960}, {900, 700});
  Image& p = panel.AddComponent<Image>();
  p.SetColor({0.14f, 0.19f, 0.28f, 1});
  Outline& rim = panel.AddComponent<Outline>();
  rim.m_EffectColor = {0.79f, 0.64f, 0.29f, 1};
  rim.m_EffectDistance = {5, -5};
  ApplyUILook(p, UILook::Panel);
  GameObject& button = Box("Button", panel.GetTransform(), {450, 200}, {500, 140});
  Image& b = button.AddComponent<Image>();
  b.SetColor({0.18f, 0.56f, 0.27f, 1});
  button.AddComponent<Button>();
  ApplyUILook(b, UILook::Button);
  ui.Update();
  const auto items = ui.BuildDrawList();
  const RgbaImage soft = RasterizeUISoftware(items, 540, 960, bg);
  const RgbaImage drawn = RasterizeUI(items, 540, 960, bg);
  ASSERT_TRUE(WritePng("ui_looks.png", drawn));
  ASSERT_TRUE(WritePng("ui_looks_software.png", soft));
  for (const RgbaImage* img : {&soft, &drawn}) {
    // The panel spans x 45..495, y 305..655 (from the top); its corner pixel is the background's,
    // its top edge's middle is the outline's gold, and its body is lighter at the top than at
    // the bottom.
    const Color corner = img->Pixel(46, 306), top = img->Pixel(270, 308), low = img->Pixel(270, 652);
    EXPECT_NEAR(corner.b, bg.b, 0.03f);
    EXPECT_GT(img->Pixel(270, 303).r, 0.6f);
    EXPECT_GT(top.b, low.b + 0.02f);
    // The button (x 145..395, y 520..590): rounded corners, and its shadow below it.
    EXPECT_LT(img->Pixel(146, 521).g, 0.3f);
    EXPECT_GT(img->Pixel(270, 555).g, 0.4f);
    EXPECT_LT(img->Pixel(270, 592).g, img->Pixel(270, 600).g - 0.03f);
  }
  // Software and OpenGL agree (they differ only in filtering along the curves).
  double diff = 0;
  for (std::size_t i = 0; i < soft.m_Pixels.size(); ++i) diff += std::abs(soft.m_Pixels[i] - drawn.m_Pixels[i]);
  EXPECT_LT(diff / static_cast<double>(soft.m_Pixels.size()) / 255.0, 0.01);
}

}  // namespace
}  // namespace plat
