// What the client knows of the device it runs on: its model and kind, as the error reports
// name them. A desktop build reports the operating system and machine.
#pragma once
#include <string>

enum class DeviceType { Unknown = 0, Handheld = 1, Console = 2, Desktop = 3 };
// "Unknown", "Handheld", "Console" or "Desktop".
const char* DeviceTypeName(DeviceType type);

struct DeviceInfo {
  std::string m_Model;
  DeviceType m_Type = DeviceType::Unknown;

  // The running device (the desktop's system and machine name unless another was set).
  static const DeviceInfo& Current();
  static void SetCurrent(DeviceInfo info);
};
