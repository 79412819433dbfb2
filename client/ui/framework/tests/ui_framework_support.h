// Test kit of the UI framework: a headless engine with the view manager, the shipped view
// templates and texts of the build's data folder, and quick ways to tap widgets and press keys.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/headless/HeadlessDriver.h"

namespace uitest {

// The build's data folder (QEL_DATA_DIR).
std::filesystem::path DataDir();

// A tap at the centre of the object's rectangle, and one frame; the back key pressed and let go.
void TapObject(plat::Engine& engine, plat::HeadlessDriver& driver, const plat::GameObject& object);
void PressBackKey(plat::HeadlessDriver& driver);

class ViewFixture : public ::testing::Test {
 protected:
  explicit ViewFixture(TextManager::eLANGUAGE language = TextManager::EN);
  ~ViewFixture() override;
  // A tap at the centre of the object's rectangle, and one frame.
  void Tap(const plat::GameObject& object);
  void BackKey();
  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver;
  UIMgr* m_Mgr = nullptr;
};

}  // namespace uitest
