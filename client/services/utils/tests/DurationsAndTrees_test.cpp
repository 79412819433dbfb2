// The duration texts, the device helpers, the object-tree helpers and the save folder of Utils.
#include <gtest/gtest.h>

#include <climits>

#include "client/services/testing/ServicesTestKit.h"
#include "client/services/utils/Device.h"
#include "client/services/utils/Utils.h"
#include "platform/scene/Engine.h"

// Checks the duration texts, the device and object-tree helpers and the save folder. One table
// runs each number of seconds through both duration forms, so their different treatment of zero,
// padding and negative times stands side by side. The tree test builds its objects in an engine of
// its own, while the device test changes the shared DeviceInfo and puts it back. The save folder
// test runs on the ServicesTest fixture.
TEST(ServicesUtils, DurationTextsShortAndFull) {
  struct Case {
    int seconds;
    const char* shortText;
    const char* fullText;
  } cases[] = {
      {0, "0s", "00m 00s "},        {5, " 5s", "00m 05s "},           {65, " 1m  5s", "01m 05s "},
      {600, "10m", "10m 00s "},     {3599, "59m 59s", "59m 59s "},    {3600, " 1h", "01h 00m 00s "},
      {3660, " 1h  1m", "01h 01m 00s "}, {86399, "23h 59m", "23h 59m 59s "}, {86400, "1d", "01d 00m 00s "},
      {90061, "1d  1h", "01d 01h 01m 01s "}, {-65, "0s", "-01m 05s "}, {INT_MIN, "0s", "-24855d 03h 14m 08s "},
  };
  // The last row works out as follows: INT_MIN is 2147483648 seconds below zero, 24855 days take
  // 2147472000 of them, and the 11648 left are 3 h 14 m 8 s.
  for (const Case& c : cases) {
    EXPECT_EQ(Utils::SecondToString(c.seconds), c.shortText) << c.seconds;
    EXPECT_EQ(Utils::SecondToString2(c.seconds), c.fullText) << c.seconds;
  }
}

TEST(ServicesUtils, DeviceHelpersAndObjectTrees) {
  EXPECT_EQ(Utils::GetDeviceNameByDeviceType(0), "android");
  EXPECT_EQ(Utils::GetDeviceNameByDeviceType(3), "android");
  // The current device is shared by the whole process, so a copy is kept and put back for the
  // tests that follow.
  const DeviceInfo saved = DeviceInfo::Current();
  DeviceInfo::SetCurrent({"Amazon KFTHWA", DeviceType::Handheld});
  EXPECT_TRUE(Utils::IsKindleDevice());
  // One letter longer than a listed model, to show that a matching beginning is not accepted.
  DeviceInfo::SetCurrent({"Amazon KFTHWAX", DeviceType::Handheld});
  EXPECT_FALSE(Utils::IsKindleDevice());
  DeviceInfo::SetCurrent(saved);

  plat::Engine engine;
  plat::GameObject& root = engine.CreateObject("root");
  auto child = [&](plat::GameObject& parent, const char* name) -> plat::GameObject& {
    plat::GameObject& o = engine.CreateObject(name);
    o.GetTransform().SetParent(&parent.GetTransform(), false);
    return o;
  };
  plat::GameObject& a = child(root, "a");
  plat::GameObject& deep = child(a, "x");
  // A second "x", nearer to the root than the first: a breadth-first search would find this one.
  child(root, "x");
  EXPECT_EQ(Utils::FindChildRecursion(&root.GetTransform(), "x"), &deep.GetTransform());  // a's child before root's next child
  EXPECT_EQ(Utils::FindChildRecursion(&root.GetTransform(), "root"), nullptr);
  EXPECT_EQ(Utils::FindChildRecursion(nullptr, "x"), nullptr);
  Utils::SetLayerRecursively(&root, 5);
  EXPECT_EQ(root.Layer(), 5);
  EXPECT_EQ(deep.Layer(), 5);
}

using ServicesSaveFolder = ServicesTest;

TEST_F(ServicesSaveFolder, TheSaveFolderIsMadeAndEndsInASlash) {
  const std::string& path = Utils::SAVE_PATH();
  EXPECT_EQ(path.back(), '/');
  EXPECT_NE(path.find("Saves"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // Equal addresses show that both calls return the one kept string.
  EXPECT_EQ(&Utils::SAVE_PATH(), &path);
}
