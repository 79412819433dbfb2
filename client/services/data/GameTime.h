// The game server's clock as the client keeps it (the device clock corrected by the offset of
// the last heartbeat answer), time conversions on the device's local clock, and the countdown
// texts. Local conversions apply the time-zone offset in force at the Unix epoch to every date,
// so a daylight-saving change between then and the date is not taken into account.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/services/data/DateTime.h"

class GameTime {
 public:
  // The state lives for the whole process and survives restarts; all of it starts at zero.
  static inline std::int64_t lastServerTime = 0;            // server Unix seconds of the last answer
  static inline std::int64_t localTimeOnSetServerTime = 0;  // device UTC seconds at that moment
  static inline std::int32_t serverDayStartTime = 0;
  static inline std::int64_t deltaSecFromServerTime = 0;     // device minus server, seconds
  static inline std::int64_t deltaMilSecFromServerTime = 0;  // the same in milliseconds
  static inline bool sUseServerTime = false;
  static inline std::int32_t serverNextDayStartTime = 0;
  static inline std::int32_t sTimeZone = 0;  // the local hour at which the server's day starts
  static constexpr std::int32_t DaySeconds = 86400;

  // Takes the server's Unix time of a heartbeat answer: the offset to the device's clock is
  // kept and the day-data handler is told.
  static void SetServerTime(std::int64_t serverSeconds);
  // Called with the server time at every SetServerTime (the player data starts a new day's
  // data there).
  static void SetFirstTimeDataHandler(std::function<void(std::int64_t)> handler);
  // Back to the start values (a new process).
  static void ResetState();

  static std::int64_t GetSecTime();       // server Unix seconds
  static std::int64_t GetMilSecTime();    // server Unix milliseconds
  static std::int64_t GetMilSecTime_();   // device UTC milliseconds, uncorrected
  static std::int64_t GetLocalSecTime();  // device local wall-clock read as UTC, corrected
  static std::int64_t GetEscapedTime(std::int64_t oldMilSec);
  static std::int32_t GetEscapedTimeSec(std::int64_t oldMilSec);
  static std::int64_t SecondToMilSec(std::int32_t seconds) { return static_cast<std::int64_t>(seconds) * 1000; }

  static void SetServerDayStartTime(std::int32_t unixSeconds);
  static std::int32_t GetServerDayStartTime() { return serverDayStartTime; }
  static std::int64_t GetServerDayStartTimeMilSec() { return static_cast<std::int64_t>(serverDayStartTime) * 1000; }
  static std::int32_t GetSecondsToNextDay();
  static void SetCurrentTimeZone(std::int64_t unixSeconds);
  static std::int32_t GetTimeZone() { return sTimeZone; }
  // The device's local hour now, 0 to 23.
  static int GetHour();
  static int NowHour() { return GetHour(); }
  // Whole hours of local minus UTC now, truncated toward zero (+5:30 gives 5).
  static int TimeZone();
  // Seconds since start-up times 10^9, computed in single precision.
  static std::int64_t NANOSECOND_GetTimeSinceStart();
  static std::int64_t NANOSECOND_GetEscapeTime(std::int64_t old) { return NANOSECOND_GetTimeSinceStart() - old; }

  // The local epoch (1970-01-01 00:00:00 UTC on the local clock) plus the seconds.
  static DateTime ConvertIntDateTime(double seconds);
  // Seconds from the local epoch to the date, with the fraction.
  static double ConvertDateTimeInt(const DateTime& date);
  // Whole seconds from 1970-01-01 00:00:00 to the date, rounded down; no time zone.
  static double ConvertToUnixOfTime(const DateTime& date);
  // A decimal count of seconds (with an optional '-') as ticks after the local epoch; any
  // other text, or one too long for a 64-bit count of 100-ns ticks, gives the local epoch
  // with a warning.
  static DateTime StampToDateTime(std::string_view text);
  // The local epoch plus Secend 100-ns ticks.
  static DateTime ConvertToDateTime(std::int64_t Secend);

  // Minutes and seconds with milliseconds: 61500 "1m 1.500s", 1005 "  1.005s", 120000 "2m",
  // 0 " ". A negative count reads as 0.
  static std::string MilSecToString(std::int64_t milliseconds);
  // Always the empty text.
  static std::string SecondToString(std::int64_t seconds);
  // [hh:]mm:ss: 59 "00:59", 3661 "01:01:01". A negative count reads as 0.
  static std::string SecondToString2(std::int64_t seconds);
  // d:hh:mm:ss with single zeros for no days or hours: 59 "0:0:00:59", 90061 "01:01:01:01".
  // A negative count reads as 0.
  static std::string SecondToString3(std::int64_t seconds);
  // The date at that Unix second (no time-zone conversion) in the culture's long or short form.
  static std::string SecondToDate(std::int64_t unixSeconds, bool longForm);
  // The local date and time "yyyy/MM/dd HH:mm".
  static std::string SecondToStringYMDLocal(std::int64_t unixSeconds);

  // How the device's culture writes a date. The default is the invariant culture: long
  // "Tuesday, 01 January 2019", short "01/01/2019".
  using DateCulture = std::function<std::string(const DateTime& date, bool longForm)>;
  static void SetDateCulture(DateCulture culture);
  static std::string InvariantDate(const DateTime& date, bool longForm);
};
