// Civil-calendar conversions of tick counts.
#include "client/services/data/DateTime.h"

namespace {
// Days from 1970-01-01 to the civil date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March here, which puts the leap day at the end of the year. January and
  // February therefore belong to the year before.
  y -= m <= 2;
  // An era is 400 years. Taking off 399 makes the division round down for negative years: -1 falls
  // in era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since March 1: March 1 itself gives 0, and January 1, ten months on, gives (153 * 10 + 2)
  // / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 is year 1969 here: era 4 and day 135080 of it, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t y;
  unsigned m, d;
};

// The inverse of DaysFromCivil, using the same years from March and the same day shift, so the two
// must change together.
Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days, so that dividing by 365 does not run into the next
  // year on a leap year's last day.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year they belong to.
  return {y + (m <= 2), m, d};
}

// C++ division rounds toward zero. Taking 1 off for a negative, inexact quotient puts a moment
// just before 1970 on day -1 instead of day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t DaysSinceUnix(std::int64_t ticks) {
  return FloorDiv(ticks - DateTime::UnixEpochTicks, DateTime::TicksPerDay);
}

std::int64_t TicksOfDay(std::int64_t ticks) { return ticks - FloorDiv(ticks, DateTime::TicksPerDay) * DateTime::TicksPerDay; }
}  // namespace

// The parts are added up without a range check, so hour 24 is midnight of the next day.
DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return DateTime{UnixEpochTicks + seconds * TicksPerSecond};
}

DateTime DateTime::FromUnixSeconds(std::int64_t unixSeconds) {
  return DateTime{UnixEpochTicks}.AddSeconds(unixSeconds);
}

DateTime DateTime::AddTicks(std::int64_t ticks) const {
  // The limits are compared before adding, so no sum beyond MaxTicks is formed. Results stop at
  // MaxTicks and at 0.
  if (ticks > 0 && m_Ticks > MaxTicks - ticks) return DateTime{MaxTicks};
  if (ticks < 0 && m_Ticks < -ticks) return DateTime{0};
  return DateTime{m_Ticks + ticks};
}

DateTime DateTime::AddSeconds(std::int64_t seconds) const {
  // Seconds from this limit on would end at a bound anyway. Catching them here keeps the
  // multiplication below within 64 bits.
  constexpr std::int64_t kLimit = MaxTicks / TicksPerSecond + 1;
  if (seconds >= kLimit) return DateTime{MaxTicks};
  if (seconds <= -kLimit) return DateTime{0};
  return AddTicks(seconds * TicksPerSecond);
}

int DateTime::Year() const { return static_cast<int>(CivilFromDays(DaysSinceUnix(m_Ticks)).y); }
int DateTime::Month() const { return static_cast<int>(CivilFromDays(DaysSinceUnix(m_Ticks)).m); }
int DateTime::Day() const { return static_cast<int>(CivilFromDays(DaysSinceUnix(m_Ticks)).d); }
int DateTime::Hour() const { return static_cast<int>(TicksOfDay(m_Ticks) / (3600 * TicksPerSecond)); }
int DateTime::Minute() const { return static_cast<int>(TicksOfDay(m_Ticks) / (60 * TicksPerSecond) % 60); }
int DateTime::Second() const { return static_cast<int>(TicksOfDay(m_Ticks) / TicksPerSecond % 60); }
int DateTime::Millisecond() const { return static_cast<int>(TicksOfDay(m_Ticks) / 10'000 % 1000); }

int DateTime::DayOfWeek() const {
  // 1970-01-01 was a Thursday.
  const std::int64_t days = DaysSinceUnix(m_Ticks);
  // Sunday is 0 and Thursday 4. The + 7 lifts a negative remainder: day -1 gives (-1 + 7 + 4) % 7
  // = 3, a Wednesday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

double DateTime::SecondsSinceUnixEpoch() const {
  // The subtraction is done in whole ticks, before rounding to double can lose any. Moments before
  // 1970 give a negative result.
  return static_cast<double>(m_Ticks - UnixEpochTicks) / static_cast<double>(TicksPerSecond);
}
