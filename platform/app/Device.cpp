// Device services over their backend; web addresses are checked before they leave the game.
#include "platform/app/Device.h"

#include <cctype>

#include "platform/core/Log.h"

namespace plat {

Device::Device(Engine&) : m_Backend(std::make_shared<HeadlessDeviceBackend>()) {}

void Device::SetBackend(std::shared_ptr<DeviceBackend> backend) {
  m_Backend = backend ? std::move(backend) : std::make_shared<HeadlessDeviceBackend>();
  m_Backend->SetScreenSleep(m_SleepTimeout != kNeverSleep);
}

bool Device::IsWebAddress(std::string_view url) {
  auto startsWith = [url](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

bool Device::OpenUrl(std::string_view url) {
  if (!IsWebAddress(url)) {
    Log::Warning("Not opening \"" + std::string(url) + "\": only http and https addresses are opened");
    return false;
  }
  return m_Backend->OpenUrl(std::string(url));
}

void Device::SetSleepTimeout(int timeout) {
  m_SleepTimeout = timeout;
  m_Backend->SetScreenSleep(timeout != kNeverSleep);
}

}  // namespace plat
