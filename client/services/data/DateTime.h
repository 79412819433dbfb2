// A calendar date and time without a time zone, counted in 100-nanosecond ticks from
// 0001-01-01 00:00:00 (the proleptic Gregorian calendar), as the client's conversions use it.
#pragma once
#include <cstdint>
#include <string>

struct DateTime {
  std::int64_t m_Ticks = 0;

  static constexpr std::int64_t TicksPerSecond = 10'000'000;
  static constexpr std::int64_t TicksPerDay = 86'400 * TicksPerSecond;
  // 1970-01-01 00:00:00.
  static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000LL;
  // 9999-12-31 23:59:59.9999999, the last tick a date can hold.
  static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999LL;

  static DateTime FromTicks(std::int64_t ticks) { return DateTime{ticks}; }
  // Month 1 to 12, day 1 to 31; no check beyond what the calendar needs.
  static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // The date of a Unix second read as a wall-clock time (no time-zone conversion).
  static DateTime FromUnixSeconds(std::int64_t unixSeconds);

  // Later or earlier by a span; a result outside 0001-01-01 to 9999-12-31 is held at the edge.
  DateTime AddTicks(std::int64_t ticks) const;
  DateTime AddSeconds(std::int64_t seconds) const;

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;
  // 0 Sunday to 6 Saturday.
  int DayOfWeek() const;

  // Seconds from 1970-01-01 00:00:00, with the fraction.
  double SecondsSinceUnixEpoch() const;

  bool operator==(const DateTime&) const = default;
};
