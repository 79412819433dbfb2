// The data-manager base and its reset list, version numbers and the flag word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/services/boot/DataManager.h"
#include "client/services/boot/FlagSet.h"
#include "client/services/boot/GameConstants.h"
#include "platform/core/Log.h"

namespace {
// The managers append to this shared log, so its order is the order in which their methods ran.
std::vector<std::string> g_Calls;

class FirstManager : public DataManagerSingletonBase<FirstManager> {
 public:
  void Init() override {
    ++m_Inits;
    // Init may read Instance: the manager is stored before it runs.
    m_SawItself = &FirstManager::Instance() == this;
    g_Calls.push_back("init first");
  }
  void Reset() override { g_Calls.push_back("reset first"); }
  int m_Inits = 0;
  bool m_SawItself = false;
};

class SecondManager : public DataManagerSingletonBase<SecondManager> {
 public:
  void Reset() override { g_Calls.push_back("reset second"); }
};
}  // namespace

TEST(ServicesDataManager, InstanceIsMadeOnceInitRunsOnceAndResetsFollowRegistrationOrder) {
  // Fetching SecondManager before FirstManager makes the registration order differ from the
  // declaration order, so the check of the resets below can tell the two apart.
  SecondManager& second = SecondManager::Instance();
  FirstManager& first = FirstManager::Instance();
  EXPECT_EQ(&first, &FirstManager::Instance());
  EXPECT_EQ(&second, &SecondManager::Instance());
  EXPECT_EQ(first.m_Inits, 1);
  EXPECT_TRUE(first.m_SawItself);

  // A second registration of the same manager is ignored.
  DataManagerReseter::AddToClearList(&first);
  // Drops "init first", logged when FirstManager was made, so that only the resets are compared.
  g_Calls.clear();
  DataManagerReseter::Reset();
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"reset second", "reset first"}));
}

TEST(ServicesGameConstants, GenExeVersionWeighsThePiecesFromTheLast) {
  // The refused texts below each log a warning. The echo is turned on again at the end because the
  // switch is not tied to this test.
  plat::Log::SetEchoToStderr(false);
  struct Case {
    const char* text;
    int number;
  } cases[] = {
      {"0.0.17", 17}, {"2.10", 210}, {"3", 3}, {"1.2.3", 10203}, {"0.1.0", 100}, {"1.100", 200},
      // Not version texts.
      {"", 0}, {"1..2", 0}, {"1.x", 0}, {"-1.2", 0}, {"1.2.", 0}, {"99999999999", 0}, {"1.0.0.0.0.0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GameConstants::GenExeVersion(c.text), c.number) << c.text;
  // This follows from Version being "0.0.17", so the two have to change together.
  EXPECT_EQ(GameConstants::EXE_VERSION(), 17);
  plat::Log::SetEchoToStderr(true);
}

TEST(ServicesFlagSet, BitNumbersAreTakenModulo32) {
  FlagSet flags;
  EXPECT_TRUE(flags.IsClear());
  // 33 & 31 is 1, so bit 1 is set and the word is 2.
  flags.Lock(33);
  EXPECT_EQ(flags.Flags(), 2);
  flags.Lock(-1);  // bit 31
  // Bits 31 and 1 together. The cast is needed because Flags() is signed and negative once bit 31
  // is set.
  EXPECT_EQ(static_cast<std::uint32_t>(flags.Flags()), 0x80000002u);
  // Bits 1 and 31 are the ones that Lock(33) and Lock(-1) set, so the word is empty again.
  flags.Unlock(1);
  flags.Unlock(31);
  EXPECT_TRUE(flags.IsClear());
  flags.Lock(0);
  flags.Clear();
  EXPECT_TRUE(flags.IsClear());
}
