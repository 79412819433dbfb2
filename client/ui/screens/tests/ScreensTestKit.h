// Test kit of the shared screens: a headless engine on a 1080 x 1920 screen with the view
// manager, the shipped view templates and English texts, the screens' slots filled, a started
// request engine whose logic pass is never updated (a test takes what was queued and answers it
// itself), the data folder's tables (for the avatars and leagues), an in-memory settings store for a player of uid 305, and the analytics events kept.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/services/diagnostics/AnalyticsSink.h"
#include "client/services/network/VastelRequest.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Settings.h"
#include "tests/host/QelTestHost.h"

namespace screentest {

class ScreensTest : public ::testing::Test, public IAnalyticsSink {
 protected:
  void SetUp() override;
  void TearDown() override;
  void CustomEvent(const std::string& name, const AnalyticsValues& values) override;

  // A copy of a page template ("Prefab/Home/...") on the screen; its component.
  template <class T>
  T* Page(const std::string& path) {
    plat::GameObject* page = MakePage(path);
    return page ? page->GetComponent<T>() : nullptr;
  }
  // Frames of dt seconds.
  void Frames(int n, float dt = 1.0f / 30) { m_Driver.Steps(n, dt); }
  // A tap at the centre of the object, and two frames.
  void Tap(const plat::GameObject& object);
  // The commands queued on the logic pass since the last Take (taken off it).
  std::vector<std::shared_ptr<VastelRequest>> Take();
  std::vector<int> TakeCmds();
  static void Answer(VastelRequest& request, const nlohmann::json& data);
  // The body of the open message box, "" for none; closes it.
  std::string TakeBox();
  // Whether the object at the path below the component's object is active in the hierarchy.
  static bool Shown(const plat::Component& c, const std::string& path);
  static std::string TextAt(const plat::Component& c, const std::string& path);
  // Writes the screen to a PNG beside the test; the distinct colours it holds.
  int Picture(const std::string& file);

  static constexpr std::int32_t kMe = 305;
  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver{m_Engine};
  plat::MemorySettings m_Settings;
  QelTestHost m_Host;
  UIMgr* m_Mgr = nullptr;
  std::vector<std::string> m_Analytics;  // "<event>:<step>" of the tutorial events
  std::vector<std::string> m_Calls;      // slot calls of the home view and the reward view

 private:
  plat::GameObject* MakePage(const std::string& path);
};

}  // namespace screentest
