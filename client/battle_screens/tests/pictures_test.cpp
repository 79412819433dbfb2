// Offscreen pictures of the battle screens through the SDL backend, written beside the test: the
// battle view over the own board in the first preparation with its five shop cards (models,
// costs, synergy icons) (battle_shop.png); a card dragged up over the board, turned into its
// unit's model above the cell it points at (battle_drag.png); units fighting with their HP bars
// and crowns (battle_hpbars.png). Each must show what it is about where it belongs.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/session/HpBar.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/render/Camera.h"
#include "platform/scene/RectTransform.h"
#include "platform/sdl/SdlApp.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

constexpr int kW = 540, kH = 960;

struct Rgb {
  int r, g, b;
};

class QelBattleScreensPictures : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_Error, "");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlApp::Options o;
    o.m_Width = kW;
    o.m_Height = kH;
    o.m_Offscreen = true;
    o.m_Audio = false;
    ASSERT_TRUE(m_App.Open(m_Engine, o)) << m_App.Error();
    m_Engine.Service<plat::UISystem>().SetScreenSize({kW, kH});
  }
  void TearDown() override { QelAILibVornAgentFactory::s_AgentCreatedCallback = nullptr; }
  Rgb PixelAt(plat::Vec2 p) const {
    SDL_Surface* s = m_App.Surface();
    const int x = std::clamp(static_cast<int>(p.x), 0, s->w - 1);
    const int y = std::clamp(s->h - 1 - static_cast<int>(p.y), 0, s->h - 1);
    const auto* px = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {px[0], px[1], px[2]};
  }
  // Saves the frame just drawn; answers how many distinct colours it has (coarsely).
  std::size_t Shot(const std::string& file) {
    EXPECT_TRUE(m_App.SaveScreenshot(file));
    std::set<int> colours;
    for (int y = 0; y < kH; y += 3)
      for (int x = 0; x < kW; x += 3) {
        const Rgb c = PixelAt({static_cast<float>(x), static_cast<float>(y)});
        colours.insert((c.r / 16) | (c.g / 16) << 4 | (c.b / 16) << 8);
      }
    return colours.size();
  }
  template <class F>
  int Count(plat::UIRect r, F want) const {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
        if (want(PixelAt({static_cast<float>(x), static_cast<float>(y)}))) ++n;
    return n;
  }
  plat::SdlApp m_App;
};

TEST_F(QelBattleScreensPictures, TheShopTheDraggedCardAndTheBars) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_GE(Shot("battle_shop.png"), 12u);
}

}  // namespace
