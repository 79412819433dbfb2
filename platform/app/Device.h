// Device services (engine.Service<Device>()): what the phone or desktop is, opening a web page,
// quitting, the screen's sleep time-out, the target frame rate and the clipboard. A backend does
// the work (the SDL one on a desktop); the headless one keeps everything in memory for tests.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Engine;

enum class DeviceType { Unknown, Handheld, Console, Desktop };

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  virtual std::string Model() const = 0;
  virtual DeviceType Type() const = 0;
  // Hands the address to the system's browser; false when it could not.
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual void SetScreenSleep(bool allowed) = 0;
  virtual std::string Clipboard() const = 0;
  virtual void SetClipboard(const std::string& text) = 0;
  // Shows or hides the system's mouse cursor (nothing where there is none).
  virtual void SetCursorVisible(bool visible) { (void)visible; }
};

// Remembers what was asked of it: the pages opened, the clipboard, the sleep setting.
class HeadlessDeviceBackend : public DeviceBackend {
 public:
  std::string Model() const override { return "Headless"; }
  DeviceType Type() const override { return DeviceType::Unknown; }
  bool OpenUrl(const std::string& url) override {
    m_Opened.push_back(url);
    return true;
  }
  void SetScreenSleep(bool allowed) override { m_SleepAllowed = allowed; }
  std::string Clipboard() const override { return m_Clipboard; }
  void SetClipboard(const std::string& text) override { m_Clipboard = text; }
  const std::vector<std::string>& Opened() const { return m_Opened; }
  bool SleepAllowed() const { return m_SleepAllowed; }

 private:
  std::vector<std::string> m_Opened;
  std::string m_Clipboard;
  bool m_SleepAllowed = true;
};

class Device {
 public:
  // The sleep time-outs the game sets: never sleep, or leave it to the system.
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  explicit Device(Engine& engine);
  void SetBackend(std::shared_ptr<DeviceBackend> backend);  // none = the headless one
  DeviceBackend& Backend() const { return *m_Backend; }

  std::string DeviceModel() const { return m_Backend->Model(); }
  DeviceType GetDeviceType() const { return m_Backend->Type(); }
  // Opens a web page: only an http or https address without spaces or control characters
  // is handed on; anything else is refused and logged (false).
  bool OpenUrl(std::string_view url);
  static bool IsWebAddress(std::string_view url);
  // Asks the application to end after this frame (the SDL loop stops; headless runs read it).
  void Quit() { m_Quit = true; }
  bool QuitRequested() const { return m_Quit; }
  // kNeverSleep keeps the screen on; kSystemSetting (the default) or seconds leave it to the system.
  void SetSleepTimeout(int timeout);
  int SleepTimeout() const { return m_SleepTimeout; }
  // Frames per second the main loop aims at; 0 or less: as fast as the display allows (default).
  void SetTargetFrameRate(int fps) { m_TargetFrameRate = fps; }
  int TargetFrameRate() const { return m_TargetFrameRate; }
  std::string ClipboardText() const { return m_Backend->Clipboard(); }
  void SetClipboardText(const std::string& text) { m_Backend->SetClipboard(text); }
  // The system's mouse cursor (a game that draws its own hides it).
  void SetCursorVisible(bool visible) {
    m_CursorVisible = visible;
    m_Backend->SetCursorVisible(visible);
  }
  bool CursorVisible() const { return m_CursorVisible; }

  // What the application goes through, reported by the backend (the SDL one: focus lost or
  // minimised, focus back or restored; its loop's end) or by a test: to the background and back,
  // and quitting. A state already reported changes nothing; quitting is reported once.
  enum class AppEvent { Background, Foreground, Quit };
  void SetInBackground(bool background);
  bool InBackground() const { return m_InBackground; }
  void ReportQuit();
  // Listeners hear every change, in the order added; the answer removes the listener again.
  int AddAppListener(std::function<void(AppEvent)> listener);
  void RemoveAppListener(int id);

 private:
  void Notify(AppEvent e);
  std::vector<std::pair<int, std::function<void(AppEvent)>>> m_AppListeners;
  int m_NextListener = 1;
  bool m_InBackground = false;
  bool m_QuitReported = false;
  std::shared_ptr<DeviceBackend> m_Backend;
  bool m_Quit = false;
  int m_SleepTimeout = kSystemSetting;
  int m_TargetFrameRate = -1;
  bool m_CursorVisible = true;
};

}  // namespace plat
