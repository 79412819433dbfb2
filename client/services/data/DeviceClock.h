// The device's clocks and time zone as the client reads them, injectable so that tests control
// them: the UTC clock, the local offset in force at an instant, and the time since start-up.
#pragma once
#include <cstdint>

class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  // The device's UTC clock, Unix milliseconds.
  virtual std::int64_t UtcMilliseconds() const = 0;
  // Local time minus UTC at that Unix second, in seconds (daylight saving included).
  virtual std::int32_t UtcOffsetSeconds(std::int64_t unixSeconds) const = 0;
  // Seconds since the application started.
  virtual double SecondsSinceStart() const = 0;

  // The clock in use: the system's unless one is injected; null restores the system's.
  static const DeviceClock& Current();
  static void Set(const DeviceClock* clock);
};

// The system clock and the system's time zone.
class SystemDeviceClock final : public DeviceClock {
 public:
  SystemDeviceClock();
  std::int64_t UtcMilliseconds() const override;
  std::int32_t UtcOffsetSeconds(std::int64_t unixSeconds) const override;
  double SecondsSinceStart() const override;

 private:
  std::int64_t m_StartNanoseconds;
};

// A clock that moves only when told, with a fixed offset, or a second offset from a given
// instant on (a daylight-saving change).
class ManualDeviceClock final : public DeviceClock {
 public:
  explicit ManualDeviceClock(std::int64_t utcMilliseconds = 0, std::int32_t offsetSeconds = 0)
      : m_UtcMs(utcMilliseconds), m_Offset(offsetSeconds) {}
  std::int64_t UtcMilliseconds() const override { return m_UtcMs; }
  std::int32_t UtcOffsetSeconds(std::int64_t unixSeconds) const override {
    return unixSeconds >= m_ChangeAt ? m_OffsetAfter : m_Offset;
  }
  double SecondsSinceStart() const override { return m_SinceStart; }

  void SetUtcMilliseconds(std::int64_t ms) { m_UtcMs = ms; }
  void AdvanceMilliseconds(std::int64_t ms) {
    m_UtcMs += ms;
    m_SinceStart += static_cast<double>(ms) / 1000.0;
  }
  void SetOffset(std::int32_t offsetSeconds) { m_Offset = m_OffsetAfter = offsetSeconds; }
  // From unixSeconds on, the offset is offsetAfter.
  void SetOffsetChange(std::int64_t unixSeconds, std::int32_t offsetAfter) {
    m_ChangeAt = unixSeconds;
    m_OffsetAfter = offsetAfter;
  }

 private:
  std::int64_t m_UtcMs;
  std::int32_t m_Offset;
  std::int64_t m_ChangeAt = INT64_MAX;
  std::int32_t m_OffsetAfter = 0;
  double m_SinceStart = 0;
};
