// The system wall clock and the injection point.
#include "platform/core/Clock.h"

#include <chrono>
#include <ctime>

namespace plat {

// Reads system time as 100-ns ticks, local or steady, and hands out the injected clock or the
// system one.
std::int64_t SystemClock::LocalTicks() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const std::int64_t offset = local.tm_gmtoff;  // seconds east of UTC
  const std::int64_t ticks = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
  // At UTC+2 the offset is 7200 s, which adds 72,000,000,000 ticks.
  return kUnixEpochTicks + ticks + offset * kTicksPerSecond;
}

std::int64_t SystemClock::MonotonicTicks() const {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

namespace {
SystemClock g_SystemClock;
WallClock* g_Clock = &g_SystemClock;
}  // namespace

WallClock& Clock() { return *g_Clock; }
// The pointer is not owned, so an injected clock must stay alive until it is replaced.
void SetClock(WallClock* clock) { g_Clock = clock ? clock : &g_SystemClock; }

}  // namespace plat
