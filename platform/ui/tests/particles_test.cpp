// The UI's sparkle bursts: a burst flies out from the rect's middle, fades and ends within its
// lifetime; it draws the same every time; it takes no touch; copies and disabled ones have none.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Raster.h"
#include "platform/ui/UIParticles.h"
#include "platform/ui/tests/ui_support.h"

namespace plat {
namespace {

using uitest::UIFixture;

class PlatUIParticles : public UIFixture {
 protected:
  UIParticles& Burst(Vec2 at) {
    GameObject& o = Box("Sparkles", m_Canvas->GetTransform(), at, {200, 200});
    UIParticles& p = o.AddComponent<UIParticles>();
    p.SetColor({1, 0.9f, 0.4f, 1});
    return p;
  }
  std::vector<UIDrawItem> Items(const UIParticles& p) {
    std::vector<UIDrawItem> out;
    for (const UIDrawItem& i : m_Engine.Service<UISystem>().BuildDrawList())
      if (i.m_Source == &p) out.push_back(i);
    return out;
  }
  // How far the drawn quads reach from the point, at most, and their brightest alpha.
  static std::pair<float, float> Reach(const std::vector<UIDrawItem>& items, Vec2 from) {
    float far = 0, alpha = 0;
    for (const UIDrawItem& i : items) {
      const Vec2 c = i.m_Rect.Center();
      far = std::max(far, std::hypot(c.x - from.x, c.y - from.y));
      alpha = std::max(alpha, i.m_Color.a);
    }
    return {far, alpha};
  }
};

TEST_F(PlatUIParticles, ABurstFliesOutFadesAndEndsWithinItsLifetime) {
  UIParticles& p = Burst({540, 960});
  m_Driver.Step();
  EXPECT_TRUE(Items(p).empty()) << "nothing before it plays";
  p.Play();
  EXPECT_TRUE(p.IsPlaying());
  m_Driver.Step(0.05f);
  EXPECT_EQ(p.ParticleCount(), p.m_Settings.m_Count);
  m_Driver.Step(0.05f);
  const auto early = Reach(Items(p), {540, 960});
  EXPECT_EQ(Items(p).size(), static_cast<std::size_t>(5 * p.m_Settings.m_Count)) << "five quads a twinkle";
  m_Driver.Steps(5, 0.05f);
  const auto later = Reach(Items(p), {540, 960});
  EXPECT_GT(later.first, early.first + 20) << "the sparkles fly outwards";
  EXPECT_LT(later.second, early.second) << "and fade";
  // Slowed by the drag, they stay near the card (speed / drag at most).
  EXPECT_LT(later.first, p.m_Settings.m_Speed / p.m_Settings.m_Drag + p.m_Settings.m_Size);
  m_Driver.Steps(6, 0.05f);
  EXPECT_FALSE(p.IsPlaying()) << "gone after its lifetime";
  EXPECT_TRUE(Items(p).empty());
}

TEST_F(PlatUIParticles, EachBurstDrawsTheSamePictureAndAnyPictureShowsIt) {
  UIParticles& p = Burst({540, 960});
  const auto frame = [&] {
    p.Play();
    m_Driver.Steps(3, 0.05f);
    std::vector<float> v;
    for (const UIDrawItem& i : Items(p)) v.insert(v.end(), {i.m_Rect.x, i.m_Rect.y, i.m_Rect.width, i.m_Color.a});
    return v;
  };
  const auto first = frame();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(frame(), first);
  // The same burst elsewhere is another pattern.
  UIParticles& other = Burst({240, 400});
  other.Play();
  m_Driver.Steps(3, 0.05f);
  std::vector<float> shape, otherShape;
  for (const UIDrawItem& i : Items(p)) shape.push_back(i.m_Rect.x - 540);
  for (const UIDrawItem& i : Items(other)) otherShape.push_back(i.m_Rect.x - 240);
  EXPECT_NE(shape, otherShape);
  other.GetGameObject().SetActive(false);
  // Drawn offscreen the burst lights pixels around the middle over a black screen.
  const RgbaImage image = RasterizeUI(Items(p), 1080, 1920, Color{0, 0, 0, 1});
  int lit = 0;
  for (int y = 760; y < 1160; y += 2)
    for (int x = 340; x < 740; x += 2) lit += image.Pixel(x, y).r > 0.3f;
  EXPECT_GT(lit, 40);
}

TEST_F(PlatUIParticles, ItTakesNoTouchAndCopiesOrDisabledOnesHaveNoBurst) {
  GameObject& b = Box("Button", m_Canvas->GetTransform(), {540, 960}, {300, 300});
  b.AddComponent<Image>();
  int clicks = 0;
  b.AddComponent<Button>().m_OnClick.AddListener([&] { ++clicks; });
  UIParticles& p = Burst({540, 960});
  p.Play();
  Tap({540, 960});
  EXPECT_EQ(clicks, 1) << "the button under the sparkles is tapped";

  p.Play();
  GameObject& copy = m_Engine.Copy(p.GetGameObject(), &m_Canvas->GetTransform());
  EXPECT_FALSE(copy.GetComponent<UIParticles>()->IsPlaying());
  p.GetGameObject().SetActive(false);
  EXPECT_FALSE(p.IsPlaying());
}

}  // namespace
}  // namespace plat
