// Test kit of the battle session: a world of room-session clients on one headless engine, on the
// in-process hub (seeded latency, jitter and drops, on the engine's clock) or on a private
// nats-server, with a stand-in game server that hands out random room ids, and each client's hook
// calls recorded as lines:
//   "box N" (failure box of text N), "loading-", "lobby+", "lobby-", "friendroom-",
//   "15006", "15007 ID", "15008 UID,UID,...", "15009", "object TEMPLATE", "object- VIEW"
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/session/MatchMakingLogic.h"
#include "client/session/RoomnetManager.h"
#include "client/session/RoomnetSession.h"
#include "platform/core/Log.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/room/RoomClient.h"
#include "platform/room/RoomHubScheduler.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"

namespace plat {
class NatsTestServer;
}

namespace sessiontest {

enum class WorldKind { Hub, Nats };
inline const char* WorldKindName(WorldKind k) { return k == WorldKind::Hub ? "Hub" : "Nats"; }

class SessionWorld;

// The lobby's schedule for sessions without screens: once opened (the room check opens the
// lobby), it refreshes the list every 30th engine frame and runs the master's bot timer on the
// frames 15 later; it closes when asked, when the client is out of the room, and once the client
// is disconnected.
class TestLobby : public plat::Component {
 public:
  void Bind(plat::RoomService& room) {
    m_Logic = std::make_unique<MatchMakingLogic>(room);
    m_Room = &room;
  }
  void Open() { m_Open = m_Logic != nullptr; }
  void Close();
  bool IsOpen() const { return m_Open; }
  MatchMakingLogic* Logic() const { return m_Logic.get(); }

 protected:
  void Update() override;

 private:
  std::unique_ptr<MatchMakingLogic> m_Logic;
  plat::RoomService* m_Room = nullptr;
  bool m_Open = false;
};

struct SessionClient {
  std::string m_Uid;
  std::string m_Name;  // the display name in the room nickname
  std::unique_ptr<plat::RoomClient> m_Room;
  RoomnetManager* m_Manager = nullptr;
  TestLobby* m_Lobby = nullptr;
  std::vector<std::string> m_Log;
  // Whether the player's first battle is behind him (his random rooms are created open).
  bool m_FirstBattleDone = true;
  // The network objects of the room alive on this client.
  std::vector<plat::RoomObject> m_Objects;
  bool m_MatchRunning = false;
  std::int32_t m_FriendRoomId = 0;
  // Run when the room makes its network object on this client (after it is recorded), and when
  // the object goes.
  std::function<void(SessionClient&, const plat::RoomObject&)> m_OnObject;
  std::function<void(SessionClient&, int viewId)> m_OnObjectGone;

  RoomnetSession& S() const { return *m_Manager->Session(); }
  plat::RoomService& Room() const { return *m_Room; }
  // The lines of the log that start with the prefix.
  std::vector<std::string> Lines(const std::string& prefix) const;
  bool Has(const std::string& line) const;
  int Count(const std::string& prefix) const { return static_cast<int>(Lines(prefix).size()); }
};

class SessionWorld {
 public:
  static constexpr float kFrameSeconds = 0.05f;

  explicit SessionWorld(WorldKind kind = WorldKind::Hub, std::uint64_t seed = 1, plat::RoomLinkFaults faults = {},
                        std::uint32_t clockStartMs = 0);
  ~SessionWorld();
  SessionWorld(const SessionWorld&) = delete;
  SessionWorld& operator=(const SessionWorld&) = delete;

  // A new client with this user id, not connected, its manager made and its session attached
  // (on NATS with the user's credentials unless told otherwise).
  SessionClient& AddClient(const std::string& uid, bool credentials = true);
  plat::NatsTestServer* NatsServer() { return m_Server.get(); }
  // The client's process ends: its manager and its connection go at once.
  void Kill(SessionClient& client);

  // One engine frame (every client pumps its room service and runs its routines and checks).
  void Frame();
  void Run(double seconds);
  // Frames until done holds (checked after each) or maxSeconds of engine time have passed.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);

  WorldKind Kind() const { return m_Kind; }
  // On NATS: how many times faster than real time the engine's clock may run (the links and the
  // server work in real time).
  void SetTimeScale(double scale) { m_TimeScale = scale; }
  plat::Engine& Engine() { return m_Engine; }
  plat::HeadlessDriver& Driver() { return m_Driver; }
  plat::RoomHubScheduler* Network() { return m_Network.get(); }
  std::list<SessionClient>& Clients() { return m_Clients; }
  // Faults of the hub links made from now on.
  void SetFaults(plat::RoomLinkFaults faults) { m_Faults = std::move(faults); }
  // The hooks every client gets; a scenario may change them before clients are added.
  RoomnetHooks Hooks(SessionClient& client);

  plat::LogCapture m_LogCapture;

 private:
  struct PendingRoom {
    SessionClient* m_Client = nullptr;
    int m_DueFrame = 0;
  };
  void Settle();

  WorldKind m_Kind;
  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver{m_Engine};
  std::unique_ptr<plat::RoomHubScheduler> m_Network;
  std::unique_ptr<plat::NatsTestServer> m_Server;
  plat::RoomLinkFaults m_Faults;
  std::list<SessionClient> m_Clients;
  std::vector<PendingRoom> m_PendingRooms;
  int m_Frame = 0;
  int m_NextRoomId = 100;
  double m_TimeScale = 4;
  std::chrono::steady_clock::time_point m_RealStart = std::chrono::steady_clock::now();
};

// The display names the tests give the bots.
std::vector<std::string> TestNickNames();

}  // namespace sessiontest
