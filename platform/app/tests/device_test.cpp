// Device services on the headless backend: pages, the address check, sleep, quit, the clipboard.
#include <gtest/gtest.h>

#include "platform/app/Device.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

using namespace plat;

// Runs the device service against a headless backend and reads back what reached it. The test
// shares ownership of the backend, so it can compare the service's answers with the backend's own
// record. Addresses come first, then sleep, clipboard, frame rate and quitting.
TEST(PlatAppDevice, OpensOnlyWebPagesAndKeepsItsSettings) {
  Log::SetEchoToStderr(false);
  Engine engine;
  Device& device = engine.Service<Device>();
  auto backend = std::make_shared<HeadlessDeviceBackend>();
  device.SetBackend(backend);
  EXPECT_EQ(device.DeviceModel(), "Headless");
  EXPECT_EQ(device.GetDeviceType(), DeviceType::Unknown);
  struct Case { const char* url; bool opened; };
  for (const Case& c : {Case{"https://example.org/terms", true}, Case{"HTTP://example.org", true},
                        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                        Case{"https://", false}, Case{"https://a b", false}, Case{"https://a\nb", false},
                        Case{"market://details?id=x", false}, Case{"", false}})
    EXPECT_EQ(device.OpenUrl(c.url), c.opened) << c.url;
  // Only the two accepted addresses arrive, in call order and with their original case.
  EXPECT_EQ(backend->Opened(), (std::vector<std::string>{"https://example.org/terms", "HTTP://example.org"}));

  EXPECT_TRUE(backend->SleepAllowed());
  device.SetSleepTimeout(Device::kNeverSleep);  // what the boot object does
  EXPECT_FALSE(backend->SleepAllowed());
  device.SetSleepTimeout(Device::kSystemSetting);
  EXPECT_TRUE(backend->SleepAllowed());

  device.SetClipboardText("uid 12345");
  EXPECT_EQ(device.ClipboardText(), "uid 12345");
  device.SetTargetFrameRate(30);
  EXPECT_EQ(device.TargetFrameRate(), 30);
  EXPECT_FALSE(device.QuitRequested());
  // Quitting only raises a flag here, so the test carries on.
  device.Quit();
  EXPECT_TRUE(device.QuitRequested());
}
