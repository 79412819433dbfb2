// The server clock, the local-time conversions and the countdown texts.
#include "client/services/data/GameTime.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "client/services/data/DeviceClock.h"
#include "platform/core/Log.h"

namespace {
// Keeps the server's time as an offset from the device clock and formats times and countdowns.
// SetServerTime stores the offset, and the later time queries read the device clock afresh and
// subtract it; until the first call the offset is 0 and they give plain device time. Date
// conversions go through LocalEpoch, which fixes one zone offset for all dates, while GetHour,
// TimeZone and GetLocalSecTime use the offset in force now. The handler and the date culture live
// in function-local statics, so they exist from their first use and ResetState does not touch
// them.
std::function<void(std::int64_t)>& FirstTimeDataHandler() {
  static std::function<void(std::int64_t)> handler;
  return handler;
}

GameTime::DateCulture& Culture() {
  static GameTime::DateCulture culture;
  return culture;
}

const DeviceClock& Device() { return DeviceClock::Current(); }

// Device UTC seconds, truncated toward zero.
std::int64_t DeviceUtcSeconds() { return Device().UtcMilliseconds() / 1000; }

// 1970-01-01 00:00:00 UTC on the local clock, with the offset in force then.
DateTime LocalEpoch() { return DateTime{DateTime::UnixEpochTicks}.AddSeconds(Device().UtcOffsetSeconds(0)); }

// Pads to two digits but does not cut: 7 gives "07", 123 stays "123".
std::string TwoDigits(std::int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}

// The number with one leading "0" when it is below the limit (the formats' own padding rule).
std::string Padded(std::int64_t v, bool pad) {
  std::string text(pad ? 1 : 0, '0');
  text += std::to_string(v);
  return text;
}

// The order must match DateTime::DayOfWeek, where 0 is Sunday.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
}  // namespace

void GameTime::SetServerTime(std::int64_t serverSeconds) {
  lastServerTime = serverSeconds;
  localTimeOnSetServerTime = DeviceUtcSeconds();
  // Device 1060 and server 1000 give 60; when the device reads 1070, GetSecTime returns 1010. A
  // device clock that runs behind gives a negative offset.
  deltaSecFromServerTime = localTimeOnSetServerTime - serverSeconds;
  deltaMilSecFromServerTime = SecondToMilSec(static_cast<std::int32_t>(deltaSecFromServerTime));
  sUseServerTime = true;
  // Called last, so the handler already sees the new offset through GetSecTime.
  if (FirstTimeDataHandler()) FirstTimeDataHandler()(serverSeconds);
}

void GameTime::SetFirstTimeDataHandler(std::function<void(std::int64_t)> handler) {
  FirstTimeDataHandler() = std::move(handler);
}

void GameTime::ResetState() {
  lastServerTime = 0;
  localTimeOnSetServerTime = 0;
  serverDayStartTime = 0;
  deltaSecFromServerTime = 0;
  deltaMilSecFromServerTime = 0;
  sUseServerTime = false;
  serverNextDayStartTime = 0;
  sTimeZone = 0;
}

std::int64_t GameTime::GetSecTime() { return DeviceUtcSeconds() - deltaSecFromServerTime; }
// The offset is whole seconds, so the milliseconds within the second are the device's own.
std::int64_t GameTime::GetMilSecTime() { return Device().UtcMilliseconds() - deltaMilSecFromServerTime; }
std::int64_t GameTime::GetMilSecTime_() { return Device().UtcMilliseconds(); }

std::int64_t GameTime::GetLocalSecTime() {
  const std::int64_t utc = DeviceUtcSeconds();
  return utc + Device().UtcOffsetSeconds(utc) - deltaSecFromServerTime;
}

// oldMilSec must come from GetMilSecTime, not GetMilSecTime_, or the server offset ends up in the
// result. A SetServerTime in between shifts the result by the change of the offset.
std::int64_t GameTime::GetEscapedTime(std::int64_t oldMilSec) { return GetMilSecTime() - oldMilSec; }
std::int32_t GameTime::GetEscapedTimeSec(std::int64_t oldMilSec) {
  return static_cast<std::int32_t>(GetEscapedTime(oldMilSec) / 1000);
}

void GameTime::SetServerDayStartTime(std::int32_t unixSeconds) {
  serverDayStartTime = unixSeconds;
  serverNextDayStartTime = static_cast<std::int32_t>(static_cast<std::int64_t>(unixSeconds) + DaySeconds);
  SetCurrentTimeZone(unixSeconds);
}

std::int32_t GameTime::GetSecondsToNextDay() {
  // Goes negative once the next day has begun and no new day start has been set.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(serverNextDayStartTime) - GetSecTime());
}

void GameTime::SetCurrentTimeZone(std::int64_t unixSeconds) {
  // Stores an hour of the day, not a zone offset: a day start at 16:00 UTC with a local offset of
  // +8 hours gives 0.
  sTimeZone = ConvertIntDateTime(static_cast<double>(unixSeconds)).Hour();
}

int GameTime::GetHour() {
  const std::int64_t utc = DeviceUtcSeconds();
  return DateTime::FromUnixSeconds(utc + Device().UtcOffsetSeconds(utc)).Hour();
}

int GameTime::TimeZone() { return Device().UtcOffsetSeconds(DeviceUtcSeconds()) / 3600; }

std::int64_t GameTime::NANOSECOND_GetTimeSinceStart() {
  // Single precision makes the steps coarser as time passes: about 100 seconds after the start
  // they are 8192 ns wide.
  const float ns = static_cast<float>(Device().SecondsSinceStart()) * 1e9f;
  // The negated test also catches NaN, which gives 0. Values too large for 64 bits must not reach
  // the cast, whose result would be undefined.
  if (!(ns < 9.2e18f)) return ns > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  return static_cast<std::int64_t>(ns);
}

DateTime GameTime::ConvertIntDateTime(double seconds) {
  const double ticks = seconds * static_cast<double>(DateTime::TicksPerSecond);
  if (std::isnan(ticks)) return LocalEpoch();
  // Both range checks come before the cast, because converting a double that does not fit into an
  // integer is undefined. AddTicks then holds the sum within the calendar.
  if (ticks >= static_cast<double>(DateTime::MaxTicks)) return DateTime{DateTime::MaxTicks};
  if (ticks <= -static_cast<double>(DateTime::MaxTicks)) return DateTime{0};
  return LocalEpoch().AddTicks(static_cast<std::int64_t>(ticks));
}

double GameTime::ConvertDateTimeInt(const DateTime& date) {
  // The inverse of ConvertIntDateTime: the same local epoch is taken off, so the zone offset
  // cancels out.
  return static_cast<double>(date.m_Ticks - LocalEpoch().m_Ticks) / static_cast<double>(DateTime::TicksPerSecond);
}

// The floor matters before 1970: half a second before the epoch gives -1, not 0.
double GameTime::ConvertToUnixOfTime(const DateTime& date) { return std::floor(date.SecondsSinceUnixEpoch()); }

DateTime GameTime::StampToDateTime(std::string_view text) {
  // Skips a leading minus; a lone "-" then has no digits left and is refused like an empty text.
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  bool ok = i < text.size();
  // The seconds with seven zeros appended must fit a signed 64-bit count: at most 11 digits.
  ok = ok && text.size() - i <= 11;
  std::int64_t seconds = 0;
  for (; ok && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') ok = false;
    else seconds = seconds * 10 + (text[i] - '0');
  }
  if (!ok) {
    // At most 64 characters of the refused text go into the log.
    plat::Log::Warning("Not a time stamp: \"" + std::string(text.substr(0, 64)) + "\"");
    return LocalEpoch();
  }
  if (text[0] == '-') seconds = -seconds;
  // Eleven digits give at most 99,999,999,999 seconds, just under 10^18 ticks, so the product
  // fits.
  return LocalEpoch().AddTicks(seconds * DateTime::TicksPerSecond);
}

DateTime GameTime::ConvertToDateTime(std::int64_t Secend) { return LocalEpoch().AddTicks(Secend); }

std::string GameTime::MilSecToString(std::int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  const std::int64_t s = milliseconds / 1000;
  const std::int64_t ms = milliseconds % 1000;
  // Below a minute the text is one blank, and the tail brings its own, hence two blanks before the
  // seconds.
  std::string text = s >= 60 ? std::to_string(s / 60) + "m" : " ";
  // Only whole minutes end here: 120000 gives "2m", while 61000 goes on to "1m 1.000s".
  if (ms == 0 && s % 60 == 0) return text;
  char tail[32];
  std::snprintf(tail, sizeof tail, " %lld.%03llds", static_cast<long long>(s % 60), static_cast<long long>(ms));
  return text + tail;
}

std::string GameTime::SecondToString(std::int64_t) { return std::string(); }

std::string GameTime::SecondToString2(std::int64_t seconds) {
  std::int64_t t = seconds < 0 ? 0 : seconds;
  std::string text;
  // 36000 seconds are ten hours, from where the hour has two digits of its own: 45296 gives
  // "12:34:56".
  if (t >= 3600) text = Padded(t / 3600, t < 36000) + ":";
  t %= 3600;
  text += Padded(t / 60, t < 600) + ":";
  return text + TwoDigits(t % 60);
}

std::string GameTime::SecondToString3(std::int64_t seconds) {
  std::int64_t t = seconds < 0 ? 0 : seconds;
  std::string text = t < 86400 ? "0:" : Padded(t / 86400, t < 864000) + ":";
  t %= 86400;
  // t is now the rest of the day, so exactly one day, 86400, gives "01:0:00:00".
  text += t < 3600 ? "0:" : Padded(t / 3600, t < 36000) + ":";
  t %= 3600;
  text += Padded(t / 60, t < 600) + ":";
  return text + TwoDigits(t % 60);
}

std::string GameTime::SecondToDate(std::int64_t unixSeconds, bool longForm) {
  const DateTime date = DateTime::FromUnixSeconds(unixSeconds);
  // With no culture set, or an empty one passed to SetDateCulture, the invariant form is used.
  return Culture() ? Culture()(date, longForm) : InvariantDate(date, longForm);
}

std::string GameTime::SecondToStringYMDLocal(std::int64_t unixSeconds) {
  const DateTime d = ConvertIntDateTime(static_cast<double>(unixSeconds));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d", d.Year(), d.Month(), d.Day(), d.Hour(), d.Minute());
  return buf;
}

void GameTime::SetDateCulture(DateCulture culture) { Culture() = std::move(culture); }

std::string GameTime::InvariantDate(const DateTime& date, bool longForm) {
  char buf[64];
  if (longForm) {
    // DayOfWeek counts from 0 and Month from 1, so only the month is shifted for its table.
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d", kDayNames[date.DayOfWeek()], date.Day(),
                  kMonthNames[date.Month() - 1], date.Year());
  } else {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.Month(), date.Day(), date.Year());
  }
  return buf;
}
