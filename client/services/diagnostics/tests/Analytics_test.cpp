// The analytics events: names, values in order, the no-room case, and the JSON-lines file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/services/diagnostics/AnalyticsSink.h"
#include "client/services/testing/ServicesTestKit.h"

namespace {
// Drives the analytics manager against a sink that keeps events in memory, then against the real
// file sink in a temporary folder. The fixture fixes the clock and the user id, so the values
// common to all events are known in advance. The manager is a singleton, so its sink and round
// source are set before each test and cleared after it.
struct Event {
  std::string name;
  AnalyticsValues values;
};

// Copies each event, so the tests can inspect it after the manager's call has returned.
class RecordingSink final : public IAnalyticsSink {
 public:
  void CustomEvent(const std::string& name, const AnalyticsValues& values) override { m_Events.push_back({name, values}); }
  std::vector<Event> m_Events;
};

// Joins the keys with commas in list order, so one string comparison checks both which keys are
// present and their order: "UId,Time".
std::string Keys(const AnalyticsValues& values) {
  std::string keys;
  for (const auto& [key, value] : values) keys += (keys.empty() ? "" : ",") + key;
  return keys;
}

// Returns a pointer into the given list, valid only while that list lives and is unchanged; null
// when the key is absent.
const AnalyticsValue* Find(const AnalyticsValues& values, const std::string& key) {
  for (const auto& [k, v] : values)
    if (k == key) return &v;
  return nullptr;
}

class ServicesAnalytics : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    AnalyticsManager::instance().SetSink(&m_Sink);
    AnalyticsManager::instance().SetRoundSource(nullptr);
    // The extra 500 milliseconds show that the time is sent in whole seconds: the tests expect
    // 1700000000.
    m_Clock.SetUtcMilliseconds(1'700'000'000'500);
    CommonManager::Instance().SetUid(305);
  }
  void TearDown() override {
    // The sink is a member of the fixture and dies with it, while the manager lives on, so the
    // pointer must be cleared here.
    AnalyticsManager::instance().SetSink(nullptr);
    AnalyticsManager::instance().SetRoundSource(nullptr);
    ServicesTest::TearDown();
  }
  RecordingSink m_Sink;
};
}  // namespace

TEST_F(ServicesAnalytics, EveryEventCarriesItsValuesInOrder) {
  AnalyticsManager& a = AnalyticsManager::instance();
  const AnalyticsRoom room{"p1234", 8};
  a.SetRoundSource([] { return std::optional<std::int32_t>(12); });
  a.EnterGame();
  a.GamePause();
  a.GameQuit();
  a.StartBattle(BattleType::Pvp, &room);
  a.BattleEnd(BattleType::Pvp, &room, true);
  a.FirstBattleFinish(BattleType::Pve, &room, false);
  a.ManualQuitBattle(BattleType::FriendAttack, &room);
  a.RateInStore();
  a.ShowingTutorial(4);
  a.ChangeAvatar("7");
  // Has no row in the expected list, so an event sent from here would break the count.
  a.LogInfo("Ignored", {});

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"EnterGame", "UId,Time"},
      {"GamePause", "UId,Time"},
      {"GameQuit", "UId,Time"},
      {"StartBattle", "UId,Type,BattleTimes,PlayerCount,Room,Time"},
      {"BattleEnd", "UId,Type,BattleTimes,PlayerCount,Room,IsWin,Round,Time"},
      {"FirstBattleFinish", "UId,Type,Room,IsWin,Round,Time"},
      {"ManualQuitBattle", "UId,Type,BattleTimes,PlayerCount,Room,Round,Time"},
      {"RateInStore", "UId,WaitTimes,Time"},
      {"Tutorial", "UId,Step,Time"},
      {"ChangeAvatar", "UId,Avatar,Time"},
  };
  // Stops the test on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(m_Sink.m_Events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Event& e = m_Sink.m_Events[i];
    EXPECT_EQ(e.name, expected[i].first);
    EXPECT_EQ(Keys(e.values), expected[i].second) << e.name;
    // Variants are equal only when they hold the same type, so this also checks that the id is
    // 32-bit and, below, that the time is 64-bit.
    EXPECT_EQ(*Find(e.values, "UId"), AnalyticsValue(std::int32_t{305})) << e.name;
    EXPECT_EQ(*Find(e.values, "Time"), AnalyticsValue(std::int64_t{1'700'000'000})) << e.name;
  }
  // Index 4 is BattleEnd, the fifth call above; index 8 further down is the tutorial event.
  const AnalyticsValues& end = m_Sink.m_Events[4].values;
  EXPECT_EQ(*Find(end, "Type"), AnalyticsValue(std::string("Pvp")));
  EXPECT_EQ(*Find(end, "PlayerCount"), AnalyticsValue(std::int32_t{8}));
  EXPECT_EQ(*Find(end, "Room"), AnalyticsValue(std::string("p1234")));
  EXPECT_EQ(*Find(end, "IsWin"), AnalyticsValue(true));
  // The round source gives the number 12, but the event carries it as text.
  EXPECT_EQ(*Find(end, "Round"), AnalyticsValue(std::string("12")));
  EXPECT_EQ(*Find(m_Sink.m_Events[8].values, "Step"), AnalyticsValue(std::int32_t{4}));
}

TEST_F(ServicesAnalytics, ABattleWithoutARoomAndTheStoredCounters) {
  // The battle counter is stored per battle type, the rating counter per user id, here the
  // fixture's 305.
  m_Settings.SetInt("BattleTimes_Pve", 6);
  m_Settings.SetInt("RateTimes305", 3);
  AnalyticsManager::instance().ManualQuitBattle(BattleType::Pve, nullptr);
  AnalyticsManager::instance().RateInStore();
  const AnalyticsValues& quit = m_Sink.m_Events[0].values;
  EXPECT_EQ(*Find(quit, "PlayerCount"), AnalyticsValue(std::int32_t{0}));
  EXPECT_EQ(*Find(quit, "Room"), AnalyticsValue(std::string("null")));
  EXPECT_EQ(*Find(quit, "BattleTimes"), AnalyticsValue(std::int32_t{6}));
  EXPECT_EQ(*Find(quit, "Round"), AnalyticsValue(std::string("0")));  // no simulation running
  EXPECT_EQ(*Find(m_Sink.m_Events[1].values, "WaitTimes"), AnalyticsValue(std::int32_t{3}));

  // Without a sink events are dropped.
  AnalyticsManager::instance().SetSink(nullptr);
  AnalyticsManager::instance().EnterGame();
  EXPECT_EQ(m_Sink.m_Events.size(), 2u);
}

TEST_F(ServicesAnalytics, TheShippedSinkAppendsJsonLinesAndRollsTheFileOver) {
  EXPECT_EQ(JsonLinesAnalyticsSink::DefaultFile(), m_Folder / "analytics.jsonl");
  // The folder "sub" is left for the sink to create. The first line is 131 bytes, under the limit
  // of 150, so the second is still appended, making 192; the third event then finds the file too
  // large.
  JsonLinesAnalyticsSink sink(m_Folder / "sub" / "events.jsonl", 150);
  // This sink is destroyed before TearDown clears the pointer, so no event may be sent in between.
  AnalyticsManager::instance().SetSink(&sink);
  // The quote in the room name checks that it is escaped in the JSON.
  const AnalyticsRoom room{"f\"9", 3};
  AnalyticsManager::instance().StartBattle(BattleType::FriendAttack, &room);
  AnalyticsManager::instance().GamePause();
  EXPECT_EQ(ReadFile(sink.File()),
            "{\"event\":\"StartBattle\",\"values\":{\"UId\":305,\"Type\":\"FriendAttack\",\"BattleTimes\":0,"
            "\"PlayerCount\":3,\"Room\":\"f\\\"9\",\"Time\":1700000000}}\n"
            "{\"event\":\"GamePause\",\"values\":{\"UId\":305,\"Time\":1700000000}}\n");

  // Past the limit the file moves aside and a new one starts.
  AnalyticsManager::instance().GameQuit();
  EXPECT_EQ(ReadFile(sink.File()), "{\"event\":\"GameQuit\",\"values\":{\"UId\":305,\"Time\":1700000000}}\n");
  EXPECT_NE(ReadFile(sink.File().string() + ".old").find("GamePause"), std::string::npos);
}
