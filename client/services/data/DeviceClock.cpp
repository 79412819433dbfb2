// The system's device clock and the injection point.
#include "client/services/data/DeviceClock.h"

#include <chrono>
#include <ctime>

namespace {
// Chooses which clock DeviceClock::Current hands out, through one process-wide pointer, and reads
// the system's UTC time, zone offset and steady elapsed time for the default one.
const DeviceClock* s_Injected = nullptr;

// The steady clock does not jump when the device's date is changed, so elapsed time stays right.
std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Read when the program is loaded: the start of the application.
const std::int64_t s_ProcessStart = SteadyNanoseconds();
}  // namespace

const DeviceClock& DeviceClock::Current() {
  if (s_Injected != nullptr) return *s_Injected;
  static const SystemDeviceClock system;
  return system;
}

// Only the pointer is kept: an injected clock must outlive its use.
void DeviceClock::Set(const DeviceClock* clock) { s_Injected = clock; }

SystemDeviceClock::SystemDeviceClock() : m_StartNanoseconds(s_ProcessStart) {}

std::int64_t SystemDeviceClock::UtcMilliseconds() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int32_t SystemDeviceClock::UtcOffsetSeconds(std::int64_t unixSeconds) const {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // An instant the C library cannot break down counts as UTC.
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

double SystemDeviceClock::SecondsSinceStart() const {
  return static_cast<double>(SteadyNanoseconds() - m_StartNanoseconds) / 1e9;
}
