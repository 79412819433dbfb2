// The device model and kind.
#include "client/services/utils/Device.h"

#include <sys/utsname.h>

#include <optional>

namespace {
// Holds one device description for the process: Current fills it from uname on first use unless
// SetCurrent came first. A later SetCurrent changes what references from Current show.
std::optional<DeviceInfo>& Slot() {
  static std::optional<DeviceInfo> info;
  return info;
}

DeviceInfo Desktop() {
  DeviceInfo info;
  info.m_Type = DeviceType::Desktop;
  utsname name{};
  // Gives for example "Linux x86_64", or plain "Desktop" when uname fails.
  info.m_Model = uname(&name) == 0 ? std::string(name.sysname) + " " + name.machine : std::string("Desktop");
  return info;
}
}  // namespace

const char* DeviceTypeName(DeviceType type) {
  switch (type) {
    case DeviceType::Handheld: return "Handheld";
    case DeviceType::Console: return "Console";
    case DeviceType::Desktop: return "Desktop";
    case DeviceType::Unknown: break;
  }
  return "Unknown";
}

const DeviceInfo& DeviceInfo::Current() {
  if (!Slot()) Slot() = Desktop();
  return *Slot();
}

void DeviceInfo::SetCurrent(DeviceInfo info) { Slot() = std::move(info); }
