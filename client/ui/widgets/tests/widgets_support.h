// Test kit of the battle widgets: a headless scene world (game data, bridge host, a single-game
// play mode so the tables read) with the view manager, the view templates, the English texts,
// the widgets' kinds and stand-in pictures, and helpers to tap and to run a bot match.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/framework/UIMgr.h"
#include "config/ConfigEnums.h"
#include "platform/scene/Component.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/tests/QelSceneTestKit.h"

namespace plat {
class GameObject;
}
class QelBrainData_Player;

namespace widgettest {

// The view manager on an engine with the view templates, the English texts, the widgets' kinds
// and stand-in pictures (the tables must be readable: a play mode is installed).
UIMgr* PrepareUi(plat::Engine& engine);

// A synergy cell as the battle view's slots hand them out: it keeps what it shows and, tapped,
// opens the synergy's tooltip and asks the board to mark the synergy's units.
class FakeSynergyCell : public plat::Component {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<FakeSynergyCell>(*this); }
  void OnClick();
  eUnitSpec m_Synergy = eUnitSpec::DemonHunter;
  std::int64_t m_PlayerBrainId = 0;
  int m_Count = 0, m_Tier = 0;
};

// Stands for the battle view above the widgets while it lives: the battle view's slots record
// what they are asked and hand out fake synergy cells, and its object is a screen canvas with a
// raycaster and one synergy cell (hidden at "SynergyPanel/Cell", its tap target "SynergyButton").
class FakeBattleView {
 public:
  explicit FakeBattleView(plat::Engine& engine);
  ~FakeBattleView();
  FakeBattleView(const FakeBattleView&) = delete;
  FakeBattleView& operator=(const FakeBattleView&) = delete;
  plat::GameObject& Object() const { return *m_Object; }
  // Destroys the object and empties the slots (no battle view any more).
  void Close();

  std::vector<int> m_FlownItems;  // item ids, in order
  struct Banner {
    std::int64_t m_Player = 0;
    int m_Round = 0;
    bool m_Preparing = false;
  };
  std::vector<Banner> m_Banners;
  std::vector<eUnitSpec> m_Highlighted;  // the synergies the panel highlights

 private:
  plat::Engine& m_Engine;
  plat::GameObject* m_Object = nullptr;
};

class WidgetFixture : public ::testing::Test {
 protected:
  WidgetFixture();
  ~WidgetFixture() override;
  // A tap at the centre of the object's rectangle (screen canvases), and one frame.
  void Tap(const plat::GameObject& object);
  void BackKey();
  // Starts a bot match and runs it until every player has an agent and the local one is known.
  void StartBotMatch(int seats = 4);
  // Runs frames of dt until the round is at least `round` (false when the match did not get there).
  bool RunToRound(int round, float dt = 0.5f);
  QelBrainData_Player* Player(std::int64_t brainId) const;

  QelSceneWorld m_World;
  plat::Engine& m_Engine = m_World.m_Engine;
  plat::HeadlessDriver& m_Driver = m_World.m_Driver;
  UIMgr* m_Mgr = nullptr;
};

}  // namespace widgettest
