// An offscreen screenshot of a view with text in every offered script: written as a PNG, and
// checked to show glyphs on every line.
#include <gtest/gtest.h>

#include "platform/ui/Font.h"
#include "platform/ui/Raster.h"
#include "platform/ui/tests/text_fit_check.h"
#include "platform/ui/tests/ui_support.h"

namespace plat {
namespace {

class PlatUIScreenshot : public uitest::UIFixture {};

TEST_F(PlatUIScreenshot, ScriptsOfTheOfferedLanguagesShowGlyphs) {
  UISystem& ui = m_Engine.Service<UISystem>();
  ui.SetScreenSize({540, 960});
  GameObject& bg = Box("Background", m_Canvas->GetTransform(), {540, 960}, {1000, 1800});
  bg.AddComponent<Image>().SetColor({0.12f, 0.14f, 0.2f, 1});
  const char* lines[] = {"English: Play now!", "Русский: Играть сейчас", "Tiếng Việt: Chơi ngay bây giờ",
                         "ภาษาไทย: เล่นเลยตอนนี้", "日本語: 今すぐプレイ", "한국어: 지금 플레이",
                         "简体中文: 立即开始游戏", "繁體中文: 立即開始遊戲"};
  std::vector<Text*> texts;
  for (int i = 0; i < 8; ++i) {
    GameObject& o = Box("Line" + std::to_string(i), bg.GetTransform(), {500, 1700 - 170.0f * i}, {960, 140});
    Text& t = o.AddComponent<Text>();
    t.m_FontSize = 56;
    t.m_Alignment = TextAnchor::MiddleLeft;
    t.SetText(lines[i]);
    t.SetColor(i % 2 ? Color{1, 0.87f, 0.6f, 1} : Color::White());
    texts.push_back(&t);
  }
  texts[0]->SetText("<color=#66FF66>English:</color> <b>Play</b> <size=40>now!</size>");
  texts[1]->GetGameObject().AddComponent<Outline>().m_EffectColor = {0, 0, 0, 1};
  GameObject& bar = Box("Bar", bg.GetTransform(), {500, 250}, {800, 60});
  Image& fill = bar.AddComponent<Image>();
  fill.SetColor({0.2f, 0.8f, 0.3f, 1});
  fill.m_Type = Image::Type::Filled;
  fill.SetFillAmount(0.6f);
  ui.Update();

  const auto items = ui.BuildDrawList();
  const RgbaImage img = RasterizeUI(items, 540, 960, {0, 0, 0, 1});
  ASSERT_TRUE(WritePng("ui_scripts.png", img));

  // No character falls back to a missing-glyph box.
  for (const char* line : lines) {
    const std::string_view sv(line);
    for (std::size_t i = 0, len = 0; i < sv.size(); i += len) {
      const std::uint32_t cp = DecodeUtf8(sv, i, len);
      EXPECT_TRUE(FontLibrary::Instance().HasGlyph(FontLibrary::Instance().FaceFor(cp, false), cp)) << line << " U+" << std::hex << cp;
    }
  }
  // Every line has bright glyph pixels in its band; the bar is drawn to 60 percent.
  for (int i = 0; i < 8; ++i) {
    const UIRect r = texts[static_cast<std::size_t>(i)]->Rect().WorldRect();
    int lit = 0;
    for (int y = 960 - static_cast<int>(r.y + r.height); y < 960 - static_cast<int>(r.y); ++y)
      for (int x = 0; x < 540; ++x)
        if (img.Pixel(x, y).r > 0.5f && img.Pixel(x, y).g > 0.5f) ++lit;
    EXPECT_GT(lit, 300) << lines[i];
  }
  const UIRect b = RectTransform::Of(bar).WorldRect();
  const int row = 960 - static_cast<int>(b.Center().y);
  EXPECT_GT(img.Pixel(static_cast<int>(b.x + b.width * 0.5f), row).g, 0.7f);
  EXPECT_LT(img.Pixel(static_cast<int>(b.x + b.width * 0.7f), row).g, 0.3f);
}

// A Thai paragraph wrapped in a narrow panel, twice: with zero-width spaces between its words it
// breaks only between words; without them the layout must break wherever a line is full.
TEST_F(PlatUIScreenshot, ThaiWrapsBetweenWords) {
  UISystem& ui = m_Engine.Service<UISystem>();
  ui.SetScreenSize({540, 960});
  GameObject& bg = Box("Background", m_Canvas->GetTransform(), {540, 960}, {1080, 1920});
  bg.AddComponent<Image>().SetColor({0.12f, 0.14f, 0.2f, 1});
  // "Fight seven other players. The last player left standing wins the match."
  const std::string marked =
      "สู้\u200Bกับ\u200Bผู้เล่น\u200Bอีก\u200Bเจ็ด\u200Bคน "
      "ผู้เล่น\u200Bคน\u200Bสุดท้าย\u200Bที่\u200Bเหลือ\u200Bรอด\u200Bคือ\u200Bผู้ชนะ\u200Bของ\u200Bการแข่งขัน";
  std::string plain;
  for (std::size_t i = 0, len = 0; i < marked.size(); i += len)
    if (DecodeUtf8(marked, i, len) != kZeroWidthSpace) plain += marked.substr(i, len);
  std::vector<Text*> texts;
  for (int i = 0; i < 2; ++i) {
    GameObject& panel = Box(i ? "Plain" : "Marked", bg.GetTransform(), {540, 1380 - 760.0f * i}, {560, 600});
    panel.AddComponent<Image>().SetColor({0.22f, 0.26f, 0.36f, 1});
    GameObject& o = Box("Text", panel.GetTransform(), {280, 300}, {520, 560});
    Text& t = o.AddComponent<Text>();
    t.m_FontSize = 48;
    t.m_Alignment = TextAnchor::UpperLeft;
    t.SetText(i ? plain : marked);
    texts.push_back(&t);
  }
  ui.Update();
  const auto items = ui.BuildDrawList();
  ASSERT_TRUE(WritePng("ui_thai_wrap.png", RasterizeUI(items, 540, 960, {0, 0, 0, 1})));
  // Only the unmarked copy breaks inside a word; the marked one has whole words on every line.
  const std::vector<std::string> faults = plattest::TextFaults(items);
  ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "" : faults[0]);
  EXPECT_EQ(faults[0].rfind("word broken across lines", 0), 0u) << faults[0];
  EXPECT_NE(faults[0].find("in \"" + plain + "\""), std::string::npos) << faults[0];
  EXPECT_GE(texts[0]->Lines().size(), 3u);
}

}  // namespace
}  // namespace plat

#include "platform/render/RenderWorld.h"

namespace plat {
namespace {

TEST_F(PlatUIScreenshot, RenderServiceDrawsTheUIAsAClippedOverlay) {
  RenderWorld& rw = m_Engine.Service<RenderWorld>();
  auto backend = std::make_shared<HeadlessRenderBackend>();
  rw.SetBackend(backend);
  rw.SetScreenSize({540, 960});
  GameObject& panel = Box("Panel", m_Canvas->GetTransform(), {540, 960}, {400, 400});
  panel.AddComponent<Image>();
  panel.AddComponent<RectMask>();
  GameObject& label = Box("Label", panel.GetTransform(), {200, 200}, {300, 80});
  label.AddComponent<Text>().SetText("Ж日");
  m_Driver.Step();
  EXPECT_EQ(m_Engine.Service<UISystem>().ScreenSize(), (Vec2{540, 960}));
  int quads = 0, texts = 0;
  // Read through the render world: a headless driver's frame is drawn when it is read.
  for (const DrawCommand& c : rw.LastFrame().Commands()) {
    if (c.m_Kind == DrawCommand::Kind::Triangles) ++quads;
    if (c.m_Kind == DrawCommand::Kind::Text) {
      ++texts;
      EXPECT_FALSE(c.m_Font.empty());
      EXPECT_EQ(c.m_Clip, (Rect{170, 380, 200, 200}));  // the panel in pixels at half scale
    }
  }
  EXPECT_EQ(quads, 1);
  EXPECT_EQ(texts, 2);  // one run per font face
}

}  // namespace
}  // namespace plat

#include "platform/ui/SpriteBar.h"

namespace plat {
namespace {

TEST_F(PlatUIScreenshot, SpriteBarKeepsItsLeftEnd) {
  GameObject& bar = m_Engine.CreateObject("HealthBar");
  GameObject& fill = m_Engine.CreateObject("Fill");
  fill.GetTransform().SetParent(&bar.GetTransform(), false);
  SpriteBar& b = bar.AddComponent<SpriteBar>();
  b.m_FullSize = {2, 0.2f};
  b.m_Fill = &fill.AddComponent<SpriteRenderer>();
  struct Case { float value, width, x; };
  for (const Case& c : {Case{1, 2, 0}, Case{0.25f, 0.5f, -0.75f}, Case{-1, 0, -1}, Case{3, 2, 0}}) {
    b.SetValue(c.value);
    EXPECT_NEAR(b.m_Fill->Size().x, c.width, 1e-5f) << c.value;
    EXPECT_NEAR(fill.GetTransform().LocalPosition().x, c.x, 1e-5f) << c.value;
  }
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// Colours vertices from top (first colour) to bottom (second), as a UI gradient does.
struct TopDown : Component, MeshModifier {
  void ModifyMesh(std::vector<UIVertex>& v) override {
    float lo = v[0].m_Position.y, hi = lo;
    for (const UIVertex& x : v) {
      lo = std::min(lo, x.m_Position.y);
      hi = std::max(hi, x.m_Position.y);
    }
    for (UIVertex& x : v) x.m_Color = Color::Lerp({0, 0, 1, 1}, {1, 0, 0, 1}, (x.m_Position.y - lo) / (hi - lo));
  }
};

TEST_F(PlatUIScreenshot, MeshModifiersRecolourVertices) {
  UISystem& ui = m_Engine.Service<UISystem>();
  ui.SetScreenSize({108, 192});
  GameObject& o = Box("Gradient", m_Canvas->GetTransform(), {540, 960}, {1000, 1000});
  o.AddComponent<Image>();
  o.AddComponent<TopDown>();
  ui.Update();
  const auto items = ui.BuildDrawList();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_TRUE(items[0].m_HasCornerColors);
  EXPECT_EQ(items[0].m_CornerColors[0], (Color{0, 0, 1, 1}));  // bottom-left
  EXPECT_EQ(items[0].m_CornerColors[2], (Color{1, 0, 0, 1}));  // top-right
  const RgbaImage img = RasterizeUI(items, 108, 192, {0, 0, 0, 1});
  EXPECT_GT(img.Pixel(54, 50).r, 0.6f);   // near the top: red
  EXPECT_GT(img.Pixel(54, 140).b, 0.6f);  // near the bottom: blue
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

TEST_F(PlatUIScreenshot, DrawListCarriesGroupAlphaEffectsAndFills) {
  UISystem& ui = m_Engine.Service<UISystem>();
  ui.SetScreenSize({108, 192});  // scale 0.1
  GameObject& panel = Box("Panel", m_Canvas->GetTransform(), {540, 960}, {1000, 1000});
  panel.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  Image& radial = panel.AddComponent<Image>();
  radial.m_Type = Image::Type::Filled;
  radial.m_FillMethod = Image::FillMethod::Radial360;
  radial.SetFillAmount(0.3f);
  GameObject& label = Box("Label", panel.GetTransform(), {500, 500}, {800, 200});
  Text& text = label.AddComponent<Text>();
  text.SetText("Ab");
  label.AddComponent<Outline>();
  label.AddComponent<Shadow>().m_EffectDistance = {20, -20};
  ui.Update();
  const auto items = ui.BuildDrawList();
  // The radial image, then four outline copies, one shadow and the text run.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].m_Fill, UIDrawItem::Fill::Radial360);
  EXPECT_FLOAT_EQ(items[0].m_Color.a, 0.5f);
  EXPECT_FLOAT_EQ(items[6].m_Color.a, 0.5f);
  EXPECT_EQ(items[6].m_Text, "Ab");
  EXPECT_NEAR(items[5].m_Rect.x - items[6].m_Rect.x, 2, 1e-4f);  // 20 units at scale 0.1
  EXPECT_FLOAT_EQ(items[5].m_Color.a, 0.25f);                   // the effect's half alpha x the group's
  const RgbaImage img = RasterizeUI({items[0]}, 108, 192, {0, 0, 0, 1});
  // From twelve o'clock clockwise to 108 degrees: the upper right is filled, the upper left not.
  EXPECT_GT(img.Pixel(80, 70).r, 0.4f);
  EXPECT_LT(img.Pixel(28, 70).r, 0.1f);
  EXPECT_LT(img.Pixel(54, 130).r, 0.1f);
}

}  // namespace
}  // namespace plat
