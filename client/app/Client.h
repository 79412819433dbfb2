// The client put together on one engine: the game data, texts and view templates, the stored
// settings of the user data folder, the account gateway, the scene layer's host, the screens'
// and stand-ins' slots, and the two scenes "bootstrap" and "dummy". The program qel runs it
// with a window (or offscreen); tests run it headless.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "config/TEA.h"
#include "platform/room/RoomClient.h"
#include "platform/storage/Settings.h"

namespace plat {
class Engine;
class WallClock;
}
class IAnalyticsSink;

struct ClientOptions {
  std::filesystem::path m_GameData;  // the data folder (tables, steps, texts, templates)
  std::filesystem::path m_UserData;  // settings, analytics and replay files; empty: the platform's
  std::string m_Gateway;             // the account gateway; empty: the stored setting or the default
  // The request engine counts its time-outs, batching window and heartbeat, and the offline
  // room its time, in the engine's unscaled time instead of the wall clock (headless runs, tests).
  bool m_EngineClock = false;
  // The room service's address(es) for online play; empty: the stored setting (none: offline).
  std::string m_RoomService;
  // Makes the room service instead (tests: a room on an in-process hub), with the settings the
  // client would give its own.
  std::function<std::unique_ptr<plat::RoomClient>(const plat::RoomClientSettings&)> m_MakeRoomService;
  // A match the client starts by itself once the player is logged in and home: 1, 2 or 3 a
  // random room of 2, 4 or 8 seats, 4 an offline match, 5 a friendly match as the friend room's
  // host and 6 as a guest (`FriendRoomHands` work its screens); 0 none. Its end screens are left as a
  // player leaves them, 2 s after each shows.
  int m_StartMode = 0;
  // Holds the start-mode match back, once home, until this says go (processes started together
  // and let go one after the other, so that they meet in one room); none: at once.
  std::function<bool()> m_StartWhen;
  // A replay file to watch (a developer's tool): the client boots into the replay scene instead
  // of the boot scene, and no login happens.
  std::filesystem::path m_Replay;
  // The room service reads the process clock even with m_EngineClock: client processes playing
  // one another online, whose engines started apart, must read one room clock.
  bool m_RoomOnProcessClock = false;
  // A developer's stand-in for the player's hands in matches (`AutoPlayer`); never on unless asked.
  bool m_AutoPlay = false;
};

// The settings key of the account gateway's address.
inline constexpr const char* kGatewaySettingKey = "account_gateway";

class Client {
 public:
  explicit Client(plat::Engine& engine);
  // Leaves the process as it found it: the settings store, the host, the slots and hooks.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Installs everything; false with the reason when the data or the user folder is unusable.
  bool Setup(const ClientOptions& options, std::string& error);
  // Loads the boot scene, or the replay scene when a replay was asked for (applied at the end
  // of the next frame).
  void Boot();
  // A match is being played: its flow steps the simulation.
  static bool MatchRunning();
  // With a replay: its end has been logged (true) or it stopped on an error (true, with failed).
  bool ReplayOver(bool& failed) const;

  plat::SettingsStore& Settings() { return *m_Settings; }
  plat::RoomClient& Room() { return *m_Room; }
  const std::filesystem::path& UserData() const { return m_UserData; }

  static void RegisterScenes(plat::Engine& engine);

 private:
  plat::Engine& m_Engine;
  std::unique_ptr<plat::FileSettings> m_Settings;
  std::unique_ptr<plat::WallClock> m_RoomClock;  // before the room service, which reads it
  std::unique_ptr<plat::RoomClient> m_Room;
  std::unique_ptr<IAnalyticsSink> m_Analytics;
  std::filesystem::path m_UserData;
  std::filesystem::path m_Replay;
  TableKey m_Key{};
};
