// What the services ask of the screens and battle parts built above them: the splash, sign-up,
// login-notice and home views, the tutorial and settings screens, the battle flow and room
// session, the render settings and the camera manager. Each part fills its slots when the
// client is put together; an empty slot does nothing, and an empty query answers no.
#pragma once
#include <functional>
#include <string>

struct ClientScreens {
  // The splash view: open it (tracked), whether it is open, its progress, its closing wait.
  static inline std::function<void()> OpenSplash;
  static inline std::function<bool()> IsSplashOpen;
  static inline std::function<void(float)> SetSplashProgress;
  static inline std::function<void()> SplashOnDelay;

  // The sign-up view.
  static inline std::function<void()> OpenSignin;
  static inline std::function<void()> CloseSignin;

  // The login notice: opened at every start; the forced-update form gets or creates it and
  // switches it to its store-page mode.
  static inline std::function<void()> OpenLoginNotice;
  static inline std::function<void()> ShowForceUpdateNotice;

  // The home view and what its answers refresh.
  static inline std::function<void()> OpenHome;
  static inline std::function<bool()> IsHomeOpen;
  static inline std::function<void()> HomeShowPlayInfo;
  static inline std::function<void()> HomeRefreshExp;
  // The news page rebuilds its update notes from what the mail manager holds.
  static inline std::function<void()> HomeRebuildUpdateNotes;
  // The settings screen's account-link switches.
  static inline std::function<void()> RefreshSettingsLoginState;
  // Opens the how-to-play pages for a start mode (1 to 4); false when there are none.
  static inline std::function<bool(int mode)> OpenTutorial;

  // The battle: quits a running match without opening the home view (false when none runs);
  // rejoins a room by name; blocks local input for 5 frames and sends the resume message of a
  // running online match (false when the room messenger is gone).
  static inline std::function<bool()> QuitRunningBattle;
  static inline std::function<void(const std::string& roomName)> RejoinRoom;
  static inline std::function<bool()> ResumeOnlineMatch;
  // The render settings' set-up and the camera manager's destruction.
  static inline std::function<void()> InitRenderSettings;
  static inline std::function<void()> DestroyCameraManager;

  static bool Query(const std::function<bool()>& slot) { return slot && slot(); }
  static void Call(const std::function<void()>& slot) {
    if (slot) slot();
  }
  // Empties every slot (tests).
  static void Clear();
};
