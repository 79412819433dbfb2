// The player-data manager over the shipped tables: mastery stars and champion models, the
// avatar-draw hint, the daily showcase list, the rating prompt, the hour countdown, the home
// tab animations, the tutorial question and the mastery answer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/protocol/GauntletProtocol.h"
#include "client/services/protocol/ProfileProtocol.h"
#include "client/services/testing/ServicesTestKit.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "scene/bridge/QelGameDataAssets.h"

namespace {

class ServicesCommonManager : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    const char* dir = std::getenv("QEL_DATA_DIR");
    TableKey key{};
    std::string error;
    ASSERT_TRUE(QelRegisterGameDataAssets(m_Engine.Service<plat::Resources>(), dir ? dir : "data", key, error)) << error;
    ConfigLibInterface::Reset();
    ConfigLibInterface::Instance().SetTableKey(key);
    ConfigLibInterface::Instance().SetBytesHandler([this](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
      auto asset = m_Engine.Service<plat::Resources>().Load<plat::TextAsset>(name);
      if (!asset) return std::nullopt;
      return asset->Bytes();
    });
    CommonManager& c = Common();
    c.m_ChampionMasteryLevel.clear();
    c.SetScrapeTimes(-1);
    c.ScrapeNotiState = 0;
    c.ShowGradeScoreView = -1;
    c.isFirstTime = false;
    c.firstTime = 0;
    c.m_IsTutorialFinish = false;
    ClientScreens::Clear();
    NetworkHooks::Clear();
  }
  void TearDown() override {
    ClientScreens::Clear();
    NetworkHooks::Clear();
    ConfigLibInterface::Instance().SetBytesHandler(nullptr);
    ConfigLibInterface::Reset();
    ServicesTest::TearDown();
  }
  static CommonManager& Common() { return CommonManager::Instance(); }
  // The device's clock at a UTC date and time.
  void At(int year, int month, int day, int hour, int minute, int second) {
    m_Clock.SetUtcMilliseconds(static_cast<std::int64_t>(DateTime::FromCivil(year, month, day, hour, minute, second).SecondsSinceUnixEpoch()) * 1000);
  }
  static std::int64_t Unix(int year, int month, int day, int hour = 12) {
    return static_cast<std::int64_t>(DateTime::FromCivil(year, month, day, hour).SecondsSinceUnixEpoch());
  }
  plat::Engine m_Engine;
};

}  // namespace

TEST_F(ServicesCommonManager, MasteryStarsAndTheModelAChampionShows) {
  struct Case {
    int level, star;
  } stars[] = {{0, 1}, {2, 1}, {3, 2}, {8, 2}, {9, 3}, {12, 3}};
  for (const Case& c : stars) {
    Common().SetChampionMasteryLevel(1001, c.level);
    int star = 0;
    EXPECT_EQ(Common().GetChampionMasteryLevel(1001, star), c.level);
    EXPECT_EQ(star, c.star) << "level " << c.level;
  }
  // Mastery star 2 shown at in-game star 3 uses the level-2 model; no mastery keeps star 1.
  Common().SetChampionMasteryLevel(1001, 5);
  EXPECT_EQ(Common().GetChampionModelName(1001, 3), "model_unit_Card_1001_s2");
  EXPECT_EQ(Common().GetChampionModelName(1001, 1), "model_unit_Card_1001_s1");
  EXPECT_EQ(Common().GetChampionMasteryLevel(1002), 0);
  EXPECT_EQ(Common().GetChampionModelName(1002, 3), "model_unit_Card_1002_s1");

  // The mastery answer replaces the season's champions, adds levels, and schedules the
  // season notice for the seconds left.
  std::vector<LocalNotification> scheduled;
  NetworkHooks::ScheduleNotification = [&](const LocalNotification& n) { scheduled.push_back(n); };
  VastelProtocol::R_GetMasteryInfo answer({});
  answer.slist = std::map<std::int32_t, std::int32_t>{{1003, 9}};
  answer.sunits = std::vector<std::int32_t>{1004, 1007};
  answer.scost = 50;
  answer.sleft_time = "3600";
  Common().SetMasteryInfo(answer);
  EXPECT_EQ(Common().m_GachaSeasonUnitId, (std::vector<std::int32_t>{1004, 1007}));
  EXPECT_EQ(Common().GetChampionMasteryLevel(1003), 9);
  EXPECT_EQ(Common().GetChampionMasteryLevel(1001), 5);
  EXPECT_EQ(Common().GachaCost(), 50);
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].m_Id, CommonManager::kSeasonNotificationId);
  EXPECT_EQ(scheduled[0].m_DelayMs, 3600 * 1000);
}

TEST_F(ServicesCommonManager, TheDrawHintFollowsChangesOfTheDrawCount) {
  VastelProtocol::R_GetUserRecord record({});
  const struct {
    int draws, hint;
  } steps[] = {{5, 1}, {5, 0}, {4, 1}};
  for (const auto& s : steps) {
    Common().ScrapeNotiState = 0;  // the profile screen took the last hint
    record.savatar_scrape_times = s.draws;
    Common().SetUserRecord(record);
    EXPECT_EQ(Common().ScrapeNotiState, s.hint) << s.draws;
    EXPECT_EQ(Common().ScrapeTimes(), s.draws);
  }
}

TEST_F(ServicesCommonManager, TheShowcaseIsDealtOncePerDayOfTheMonth) {
  Common().SetFirstTimeData(Unix(2024, 3, 5));
  const std::vector<std::int32_t> first = Common().mRandomCardList;
  ASSERT_FALSE(first.empty());
  for (int id : first) EXPECT_LE(id, 4999);
  const std::string stored = m_Settings.GetString(CommonManager::ROUNDCARD, "");
  EXPECT_EQ(stored.substr(0, stored.find('|')), std::to_string(Unix(2024, 3, 5)));
  // The 5th of another month counts as the same day (only the day of the month is compared).
  Common().SetFirstTimeData(Unix(2024, 4, 5));
  EXPECT_EQ(Common().mRandomCardList, first);
  EXPECT_EQ(m_Settings.GetString(CommonManager::ROUNDCARD, ""), stored);
  Common().SetFirstTimeData(Unix(2024, 4, 6));
  EXPECT_NE(m_Settings.GetString(CommonManager::ROUNDCARD, ""), stored);
  EXPECT_EQ(Common().firstTime, Unix(2024, 4, 6));
}

TEST_F(ServicesCommonManager, RatingPromptHourCountdownAndTabAnimations) {
  CommonManager::Instance().SetUid(7);
  m_Settings.SetInt("RateTimes7", 2);
  EXPECT_FALSE(Common().IsShowRateView());
  Common().OnCountRateTimes();
  EXPECT_EQ(m_Settings.GetInt("RateTimes7", 0), 3);
  EXPECT_TRUE(Common().IsShowRateView());
  Common().ShowGradeScoreView = 1;
  EXPECT_FALSE(Common().IsShowRateView());

  At(2024, 3, 5, 10, 59, 59);
  EXPECT_EQ(CommonManager::DataSecondNowToOneHour(), 60);
  At(2024, 3, 5, 10, 0, 0);
  EXPECT_EQ(CommonManager::DataSecondNowToOneHour(), 3599);

  Common().InItAnimition();
  EXPECT_EQ(Common().HomeTopAminition["2_5"], "home_tap_btn_units-ranking");
  EXPECT_EQ(Common().HomeBGAminition["2_5"], "home_changepage_units_ranking");
  EXPECT_EQ(Common().HomeTopAminition["4_4"], "d");
  EXPECT_EQ(Common().HomeBGAminition["4_4"], "dd");
  EXPECT_EQ(Common().HomeTopAminition.size(), 25u);
}

// Stored times come in seconds or milliseconds; their first ten digits are the seconds, with
// the sign kept, down to the most negative count.
TEST_F(ServicesCommonManager, TimesInSecondsOrMillisecondsGiveTheirDate) {
  const std::int64_t noon = Unix(2024, 3, 5);
  struct Case {
    std::int64_t stored;
    std::int64_t seconds;
  } cases[] = {{noon, noon}, {noon * 1000 + 999, noon}, {-noon, -noon}, {-(noon * 1000), -noon},
               {INT64_MIN, -9223372036}, {INT64_MAX, 9223372036}};
  for (const Case& c : cases)
    EXPECT_EQ(CommonManager::LongConvertDateTime(c.stored), DateTime::FromUnixSeconds(c.seconds)) << c.stored;
}

TEST_F(ServicesCommonManager, TheTutorialQuestionOpensThePagesOncePerRun) {
  CommonManager::Instance().SetUid(7);
  std::vector<int> opened;
  ClientScreens::OpenTutorial = [&](int mode) {
    opened.push_back(mode);
    return true;
  };
  EXPECT_FALSE(Common().IsTutorialFinish(2));
  EXPECT_EQ(opened, std::vector<int>{2});
  EXPECT_TRUE(Common().IsTutorialFinish(3));  // asked once in this run
  Common().m_IsTutorialFinish = false;
  Common().SetTutorialFinsh(1);
  EXPECT_EQ(m_Settings.GetInt("TotrialFinish7", 0), 1);
  EXPECT_TRUE(Common().IsTutorialFinish(4));
  EXPECT_EQ(opened.size(), 1u);
}
