// Device services over their backend; web addresses are checked before they leave the game.
#include "platform/app/Device.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace plat {

// Passes requests on to a replaceable backend and reports application changes to listeners. It
// starts with a headless backend, and a null replacement gives another, so calls through the
// backend have one to reach. Background and quit reports are filtered for repeats, then go through
// one notifier that calls the listeners.
Device::Device(Engine&) : m_Backend(std::make_shared<HeadlessDeviceBackend>()) {}

void Device::SetBackend(std::shared_ptr<DeviceBackend> backend) {
  m_Backend = backend ? std::move(backend) : std::make_shared<HeadlessDeviceBackend>();
  // The time-out may have been set before this backend arrived, so it is applied again here.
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
  // Without the cast, bytes above 0x7F would be negative where char is signed and be refused as
  // control characters.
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

void Device::SetInBackground(bool background) {
  if (background == m_InBackground) return;
  m_InBackground = background;
  Notify(background ? AppEvent::Background : AppEvent::Foreground);
}

void Device::ReportQuit() {
  if (m_QuitReported) return;
  // Set before notifying, so a listener that reports quitting again returns at once.
  m_QuitReported = true;
  Notify(AppEvent::Quit);
}

int Device::AddAppListener(std::function<void(AppEvent)> listener) {
  m_AppListeners.emplace_back(m_NextListener, std::move(listener));
  // Ids count up from 1 and are not reused after a removal.
  return m_NextListener++;
}

void Device::RemoveAppListener(int id) {
  std::erase_if(m_AppListeners, [id](const auto& l) { return l.first == id; });
}

void Device::Notify(AppEvent e) {
  // A listener may add or remove listeners: the ones present now hear it.
  const auto listeners = m_AppListeners;
  for (const auto& entry : listeners) {
    const int id = entry.first;
    // Looked up again before each call, because an earlier listener may have removed this one
    // during the same event.
    const bool present = std::any_of(m_AppListeners.begin(), m_AppListeners.end(), [id](const auto& l) { return l.first == id; });
    if (present && entry.second) Engine::SafeCall([&] { entry.second(e); });
  }
}

}  // namespace plat
