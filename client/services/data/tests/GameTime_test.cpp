// The server clock, the local conversions and the countdown texts.
#include <gtest/gtest.h>

#include <vector>

#include "client/services/data/GameTime.h"
#include "client/services/testing/ServicesTestKit.h"

using ServicesGameTime = ServicesTest;

namespace {
constexpr std::int64_t kServerNow = 1'546'300'800;  // 2019-01-01 00:00:00 UTC
}

TEST(ServicesGameTimeText, CountdownFormatsAtTheirBoundaries) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case three[] = {{59, "0:0:00:59"},       {3661, "0:01:01:01"},  {86399, "0:23:59:59"},
                        {86400, "01:0:00:00"},    {90061, "01:01:01:01"}, {864000, "10:0:00:00"},
                        {11 * 86400, "11:0:00:00"}, {0, "0:0:00:00"},     {-5, "0:0:00:00"}};
  for (const Case& c : three) EXPECT_EQ(GameTime::SecondToString3(c.value), c.text) << c.value;

  const Case two[] = {{59, "00:59"},       {3599, "59:59"},    {3600, "01:00:00"}, {3661, "01:01:01"},
                      {36000, "10:00:00"}, {90000, "25:00:00"}, {0, "00:00"},       {-1, "00:00"}};
  for (const Case& c : two) EXPECT_EQ(GameTime::SecondToString2(c.value), c.text) << c.value;

  const Case mil[] = {{59999, "  59.999s"}, {61500, "1m 1.500s"}, {1005, "  1.005s"}, {120000, "2m"},
                      {0, " "},             {60001, "1m 0.001s"},  {-20, " "}};
  for (const Case& c : mil) EXPECT_EQ(GameTime::MilSecToString(c.value), c.text) << c.value;

  EXPECT_EQ(GameTime::SecondToString(12345), "");
}

TEST_F(ServicesGameTime, ADeviceClock100SecondsAheadIsCorrectedByTheHeartbeat) {
  std::vector<std::int64_t> dayData;
  GameTime::SetFirstTimeDataHandler([&](std::int64_t s) { dayData.push_back(s); });

  // Before the first heartbeat the server time is the device's clock.
  m_Clock.SetUtcMilliseconds((kServerNow + 100) * 1000 + 250);
  EXPECT_EQ(GameTime::GetSecTime(), kServerNow + 100);
  EXPECT_FALSE(GameTime::sUseServerTime);

  GameTime::SetServerTime(kServerNow);
  EXPECT_TRUE(GameTime::sUseServerTime);
  EXPECT_EQ(GameTime::deltaSecFromServerTime, 100);
  EXPECT_EQ(GameTime::GetSecTime(), kServerNow);
  EXPECT_EQ(GameTime::GetMilSecTime(), kServerNow * 1000 + 250);  // the device's sub-second part stays
  EXPECT_EQ(GameTime::GetMilSecTime_(), (kServerNow + 100) * 1000 + 250);
  EXPECT_EQ(dayData, std::vector<std::int64_t>{kServerNow});

  const std::int64_t stamp = GameTime::GetMilSecTime();
  m_Clock.AdvanceMilliseconds(2999);
  EXPECT_EQ(GameTime::GetEscapedTime(stamp), 2999);
  EXPECT_EQ(GameTime::GetEscapedTimeSec(stamp), 2);

  // Each answer replaces the difference; there is no smoothing.
  GameTime::SetServerTime(kServerNow + 103);
  EXPECT_EQ(GameTime::GetSecTime(), kServerNow + 103);
  EXPECT_EQ(dayData.size(), 2u);

  // Nothing sets the day start, so the seconds to the next day are 0 minus server now.
  EXPECT_EQ(GameTime::GetSecondsToNextDay(), -(kServerNow + 103));
}

TEST_F(ServicesGameTime, LocalConversionsUseTheOffsetInForceAtTheEpoch) {
  // One hour east of UTC at the epoch, two hours now (a daylight-saving change since).
  m_Clock.SetOffset(3600);
  m_Clock.SetOffsetChange(1'000'000'000, 7200);
  m_Clock.SetUtcMilliseconds(kServerNow * 1000);

  EXPECT_EQ(GameTime::ConvertIntDateTime(0), DateTime::FromCivil(1970, 1, 1, 1, 0, 0));
  EXPECT_EQ(GameTime::ConvertIntDateTime(static_cast<double>(kServerNow)), DateTime::FromCivil(2019, 1, 1, 1, 0, 0));
  EXPECT_DOUBLE_EQ(GameTime::ConvertDateTimeInt(DateTime::FromCivil(1970, 1, 2, 1, 0, 0)), 86400.0);
  EXPECT_DOUBLE_EQ(GameTime::ConvertToUnixOfTime(DateTime::FromCivil(1970, 1, 2).AddTicks(5'000'000)), 86400.0);
  EXPECT_EQ(GameTime::SecondToStringYMDLocal(kServerNow + 59), "2019/01/01 01:00");
  EXPECT_EQ(GameTime::StampToDateTime("86400"), DateTime::FromCivil(1970, 1, 2, 1, 0, 0));
  EXPECT_EQ(GameTime::ConvertToDateTime(DateTime::TicksPerSecond * 30), DateTime::FromCivil(1970, 1, 1, 1, 0, 30));

  // What the device shows now uses today's offset.
  EXPECT_EQ(GameTime::GetHour(), 2);
  EXPECT_EQ(GameTime::TimeZone(), 2);
  EXPECT_EQ(GameTime::GetLocalSecTime(), kServerNow + 7200);

  // The day start sets the hour at which the server's day starts on the local clock.
  GameTime::SetServerDayStartTime(static_cast<std::int32_t>(kServerNow + 5 * 3600));
  EXPECT_EQ(GameTime::GetTimeZone(), 6);
  EXPECT_EQ(GameTime::GetSecondsToNextDay(), 5 * 3600 + 86400);
}

TEST_F(ServicesGameTime, OddZonesAndBadStampsAreHandled) {
  m_Clock.SetOffset(5 * 3600 + 1800);  // +5:30
  EXPECT_EQ(GameTime::TimeZone(), 5);
  m_Clock.SetOffset(-(3 * 3600 + 1800));  // -3:30
  EXPECT_EQ(GameTime::TimeZone(), -3);

  m_Clock.SetOffset(0);
  for (const char* bad : {"", "-", "12a", "999999999999", "1e5"}) {
    EXPECT_EQ(GameTime::StampToDateTime(bad), DateTime::FromCivil(1970, 1, 1)) << bad;
  }
  EXPECT_EQ(GameTime::StampToDateTime("-86400"), DateTime::FromCivil(1969, 12, 31));
  EXPECT_GE(m_Log.Count(plat::LogLevel::Warning), 5);
}

TEST_F(ServicesGameTime, DatesInTheCultureForms) {
  const std::int64_t t = kServerNow + 23 * 3600 + 59 * 60;  // 2019-01-01 23:59 UTC, a Tuesday
  m_Clock.SetOffset(3600);  // no effect: the date is not converted
  EXPECT_EQ(GameTime::SecondToDate(t, true), "Tuesday, 01 January 2019");
  EXPECT_EQ(GameTime::SecondToDate(t, false), "01/01/2019");
  GameTime::SetDateCulture([](const DateTime& d, bool longForm) {
    return std::to_string(d.Day()) + "." + std::to_string(d.Month()) + (longForm ? " long" : "");
  });
  EXPECT_EQ(GameTime::SecondToDate(t, true), "1.1 long");
  GameTime::SetDateCulture(nullptr);
}
