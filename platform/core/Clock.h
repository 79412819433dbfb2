// The wall clock, injectable: local time in 100-ns ticks since year 1, and a monotonic
// reading for differences (a clock change or daylight-saving shift never moves it).
#pragma once
#include <cstdint>

namespace plat {

class WallClock {
 public:
  virtual ~WallClock() = default;
  // Local date and time as 100-ns ticks since 0001-01-01 00:00.
  virtual std::int64_t LocalTicks() const = 0;
  // 100-ns ticks of a clock that only moves forward, for elapsed times.
  virtual std::int64_t MonotonicTicks() const = 0;
};

class SystemClock final : public WallClock {
 public:
  std::int64_t LocalTicks() const override;
  std::int64_t MonotonicTicks() const override;
};

// A clock that moves only when told; both readings advance together.
class ManualClock final : public WallClock {
 public:
  explicit ManualClock(std::int64_t localTicks = 0) : m_Local(localTicks) {}
  std::int64_t LocalTicks() const override { return m_Local; }
  std::int64_t MonotonicTicks() const override { return m_Mono; }
  void Advance(std::int64_t ticks) { m_Local += ticks; m_Mono += ticks; }
  void AdvanceSeconds(double s) { Advance(static_cast<std::int64_t>(s * 1e7)); }
  // A user clock change: only the local reading jumps.
  void SetLocalTicks(std::int64_t t) { m_Local = t; }

 private:
  std::int64_t m_Local;
  std::int64_t m_Mono = 0;
};

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMillisecond = 10'000;
// 100-ns ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000LL;

// The clock in use (the system clock unless one is injected); a null restores the system clock.
WallClock& Clock();
void SetClock(WallClock* clock);

}  // namespace plat
