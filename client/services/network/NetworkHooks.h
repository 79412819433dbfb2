// What the request engine and the heartbeat answer need of parts of the client built beside
// them (the account, the message box, the restart, the home view, notifications, texts). Each
// is a slot the owning part fills when it starts; an empty slot does nothing.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/services/data/BattleType.h"

// Who requests travel for: the logged-in account's user id and session id (0 and empty before
// login).
struct NetworkIdentity {
  std::int32_t m_UId = 0;
  std::string m_SessionId;
};

// A local notification as the device's notification service takes it.
struct LocalNotification {
  std::int32_t m_Id = 0;
  std::int64_t m_DelayMs = 0;
  std::string m_Title;
  std::string m_Message;
  std::array<std::uint8_t, 4> m_Colour{255, 255, 255, 255};  // red, green, blue, alpha
  bool m_Sound = false;
  bool m_Vibrate = false;
  bool m_Lights = false;
  std::string m_BigIcon;
  std::string m_SoundName;
  std::string m_Channel = "default";
};

struct NetworkHooks {
  // The account manager's record.
  static inline std::function<NetworkIdentity()> Identity;
  // Opens the untracked modal OK box of a final network failure; OK runs onOk.
  static inline std::function<void(const std::string& title, const std::string& text, std::function<void()> onOk)>
      OpenErrorBox;
  // Restarts the client (the boot object's Restart).
  static inline std::function<void()> Restart;

  // Of the heartbeat answer's neighbours:
  static inline std::function<bool()> IsHomeViewOpen;
  static inline std::function<BattleType()> CurrentBattleType;  // the battle bookkeeping's type
  static inline std::function<void(std::int32_t)> SetSocialHint;
  static inline std::function<void(std::int32_t)> OnStatus;              // the shared status box
  static inline std::function<void(std::int32_t)> OnServerMaintainTime;  // maintenance warnings
  static inline std::function<void()> RequestLoopFriendlyInvite;         // the invitation poll
  static inline std::function<std::string(std::string_view key)> TextByKey;
  static inline std::function<void(const LocalNotification&)> ScheduleNotification;
  static inline std::function<void(std::int32_t id)> CancelNotification;

  static NetworkIdentity CurrentIdentity() { return Identity ? Identity() : NetworkIdentity{}; }
  // Empties every slot (tests).
  static void Clear();
};
