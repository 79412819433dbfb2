// The UI framework's test kit.
#include "client/ui/framework/tests/ui_framework_support.h"

#include <cstdlib>

#include "client/ui/framework/ViewTypes.h"
#include "platform/assets/Resources.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"

namespace uitest {

// Sets up and tears down what the view tests share. The fixture's constructor loads the templates
// and texts into a headless engine before it creates the view manager, and its destructor resets
// the process-wide text and log state. Taps and back-key presses go through the driver as a press
// and a release, each followed by its own frame. An unset or empty QEL_DATA_DIR falls back to the
// relative folder "data".
std::filesystem::path DataDir() {
  const char* dir = std::getenv("QEL_DATA_DIR");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("data");
}

ViewFixture::ViewFixture(TextManager::eLANGUAGE language) : m_Driver(m_Engine) {
  plat::Log::SetEchoToStderr(false);
  EXPECT_TRUE(LoadViewTemplates(m_Engine, DataDir() / "ui"));
  EXPECT_EQ(AddTextResources(m_Engine.Service<plat::Resources>(), DataDir() / "texts"), 14);
  // The text manager is one instance for the whole process, so what an earlier test loaded is
  // dropped first.
  TextManager::Instance().Clear();
  EXPECT_TRUE(TextManager::Instance().LoadLanguage(language));
  m_Engine.Service<plat::UISystem>().SetScreenSize({1080, 1920});
  m_Mgr = &m_Engine.CreateObject("UIMgr").AddComponent<UIMgr>();
}

ViewFixture::~ViewFixture() {
  TextManager::Instance().Clear();
  plat::Log::SetEchoToStderr(true);
}

void TapObject(plat::Engine& engine, plat::HeadlessDriver& driver, const plat::GameObject& object) {
  // Brings the layout up to date before the object's rectangle is read.
  engine.Service<plat::UISystem>().Update();
  // Canvas space is screen pixels on overlay and camera canvases alike.
  const plat::Vec2 at = plat::CanvasRectOf(plat::RectTransform::Of(const_cast<plat::GameObject&>(object))).Center();
  driver.TouchDown(0, at);
  driver.Step();
  driver.TouchUp(0, at);
  driver.Step();
}

void PressBackKey(plat::HeadlessDriver& driver) {
  driver.KeyDown(plat::kKeyEscape);
  driver.Step();
  driver.KeyUp(plat::kKeyEscape);
  driver.Step();
}

void ViewFixture::Tap(const plat::GameObject& object) { TapObject(m_Engine, m_Driver, object); }

void ViewFixture::BackKey() { PressBackKey(m_Driver); }

}  // namespace uitest
