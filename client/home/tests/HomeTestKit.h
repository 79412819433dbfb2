// Test kit of the home screens: a headless engine with the game data, the stand-in assets and the
// bridge's host (as a match gets them), the view manager with every shipped view template and
// English texts, the home screens' and the mail screens' slots filled, an in-memory settings store
// for a player of uid 305, a manual device clock, and a started request engine whose logic pass
// is never updated: a test takes what was queued and answers it itself.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/home/HomeView.h"
#include "client/services/data/DeviceClock.h"
#include "client/services/network/VastelRequest.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Settings.h"

namespace hometest {

class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The home view opened and its first frame run.
  HomeView* OpenHome();
  // Frames of dt seconds; the request engine's clock follows the engine's unscaled time.
  void Frames(int n, float dt = 1.0f / 30) { m_Driver.Steps(n, dt); }
  void Tap(const plat::GameObject& object);
  // The screen point at the centre of a view's object (its canvas's space is the screen's).
  plat::Vec2 ScreenPoint(const plat::GameObject& object);
  // The commands queued since the last Take (taken off the logic pass).
  std::vector<std::shared_ptr<VastelRequest>> Take();
  std::vector<int> TakeCmds();
  static void Answer(VastelRequest& request, const nlohmann::json& data);
  // The open message box's title and body ("" when none); Box closes it.
  std::string BoxTitle() const;
  std::string BoxText() const;
  void TapBox(bool yes);
  // Four champions with those mastery levels as the season (ids of the test data's first units).
  void SetSeason(const std::vector<int>& mastery, int cost = 50, std::int64_t secondsLeft = 3600);

  static constexpr std::int32_t kMe = 305;
  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver{m_Engine};
  plat::MemorySettings m_Settings;
  ManualDeviceClock m_Clock{1767268800000, 3600};  // 2026-01-01 12:00 UTC, an hour east
  UIMgr* m_Mgr = nullptr;
  std::vector<std::string> m_Rooms;  // "random <n>" and "offline <n>" as the start buttons ask
  std::string m_Error;
};

}  // namespace hometest
