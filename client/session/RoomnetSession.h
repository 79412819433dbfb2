// One client's room session: the state and the room operations of the battle session (the
// connection, random, friend, offline and rejoin rooms, bot seats, the master's once-per-second
// room check), on one room service. The client has one, bound to its RoomnetManager, and the
// static RoomnetLogic reaches it; tests run several side by side, each on its own service.
// What the session needs of the client around it (who the player is, the screens, the game
// server, the match) comes in through its hooks; an empty hook does nothing or answers no.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/room/RoomService.h"
#include "platform/scene/Routine.h"

class RoomnetManager;

struct RoomnetHooks {
  // The logged-in user id in decimal, and the own room nickname (name#avatar#trophies#candy).
  std::function<std::string()> OwnUid;
  std::function<std::string()> MyNickName;
  // The game server's clock in whole seconds, and the player's own friend room (0 for none).
  std::function<std::int64_t()> ServerSeconds;
  std::function<std::int32_t()> FriendRoomId;

  // A simulation level exists (a match runs); the room's network object exists here.
  std::function<bool()> MatchRunning;
  std::function<bool()> NetworkObjectExists;
  // The room made its network object ("Network/NetworkView") on this client; it went away.
  std::function<void(const plat::RoomObject&)> NetworkObjectCreated;
  std::function<void(int viewId)> NetworkObjectDestroyed;

  // Screens: an OK box titled with text 10 and this content text; the battle loading view
  // closed; the matchmaking lobby opened or closed; the friend room view closed.
  std::function<void(int contentText)> FailureBox;
  std::function<void()> CloseLoading;
  std::function<void()> OpenMatchMaking;
  std::function<void()> CloseMatchMaking;
  std::function<void()> CloseFriendRoom;

  // The game server: a new random room asked for (15006, its answer comes back through
  // CreatePvpRoom), the random room joined (15007), the random match's human players (15008),
  // the friend battle started (15009).
  std::function<void()> RequestPvpRoom;
  std::function<void(std::int32_t roomId)> JoinPvpRoom;
  std::function<void(const std::vector<std::int32_t>& uids)> PvpStartFight;
  std::function<void()> FriendAttackStart;
};

class RoomnetSession {
 public:
  RoomnetSession(plat::RoomService& room, RoomnetHooks hooks);
  ~RoomnetSession();
  RoomnetSession(const RoomnetSession&) = delete;
  RoomnetSession& operator=(const RoomnetSession&) = delete;

  plat::RoomService& Room() const { return m_Room; }
  RoomnetHooks& Hooks() { return m_Hooks; }
  // The manager whose routines and callbacks serve this session (none: routines are refused).
  RoomnetManager* Manager() const { return m_Manager; }
  void SetManager(RoomnetManager* manager) { m_Manager = manager; }

  // --- State
  // The room size used when a random room is created (2, 4 or 8; a friend room's humans).
  std::uint8_t Players_In_Room = 2;
  // Server-clock seconds when a friend room's start countdown began; 0 while not begun.
  std::int64_t friendlyBattleStart = 0;
  // From Rejoin until the next random, friendly or offline start.
  bool isRejoin = false;
  // The callback slots of the room operation in progress.
  std::function<void()> CreateRoomSucceededCallback;
  std::function<void(std::int16_t, const std::string&)> CreateRoomFailedCallback;
  std::function<void()> JoinRoomSucceededCallback;
  std::function<void(std::int16_t, const std::string&)> JoinRoomFailedCallback;
  std::function<void(std::int16_t, const std::string&)> JoinRandomFailedCallback;
  std::function<void()> LeftRoomCallback;
  std::function<void(const std::string&)> BattleStartCallback;
  // Unscaled engine seconds when the pending room routine started; 0 when none is pending.
  float m_RoutineStartTime = 0;

  // --- Connection
  void Connect();
  void Disconnect();
  // Connected and ready for operations, and the master server or the lobby was reached.
  bool IsReady() const;
  // The guard of every room routine: refused (false) without a manager, or while another
  // routine started at most 10 s ago is still pending.
  bool StartRoutine(const std::string& name, std::function<plat::Routine()> routine);
  void StopAllRoutines();
  void ResetAllCallbacks();

  // --- Room operations
  void JoinRandom();
  void CreateFriendlyBattle(const std::string& roomName, int humanPlayer, int botNum);
  void JoinFriendlyBattle(const std::string& roomName);
  void Rejoin(const std::string& roomName);
  void JoinOffline(int maxPlayerInOff);
  // The game server's answer to the random room request: creates room "p" + roomName.
  void CreatePvpRoom(const std::string& roomName, bool isOpen);
  // The once-per-second room check.
  void RoomCheck();
  // Non-empty bot seats among "b0" to "b6" of the current room.
  int BotCount() const;

  static plat::RoomOptions GetRoomOptions(int roomPlayers, bool roomVisible, bool open);

  // --- The callbacks' reactions
  void JoinRandomRoomFailed(std::int16_t code, const std::string& msg);
  void JoinRandomRoomSucceeded();
  void CreateRandomRoomFailed(std::int16_t code, const std::string& msg);
  void PvpBattleStart(const std::string& roomName);
  void CreateFriendlyBattleFailed(std::int16_t code, const std::string& msg);
  void CreateFriendlyBattleSucceeded();
  void FriendlyBattleStart(const std::string& roomName);
  void JoinFriendlyBattleFailed(std::int16_t code, const std::string& msg);
  void RejoinFailed(std::int16_t code, const std::string& msg);

  // The room left: forget that this room's network object was asked for.
  void OnLeftRoom() { m_ObjectAskedIn.reset(); }
  // A match started in this room (its start message came).
  void NoteMatchStarted(const std::string& roomName) { m_MatchRoom = roomName; }
  // A room was joined: back in the room of this client's running match (the service brought a
  // lost connection back), the session is rejoining it.
  void OnJoinedRoom();

  // The ids of the bot seats "b0" to "b6".
  static const std::vector<std::string>& BotSeatKeys();
  // The decimal number after the room name's first letter, for a name of that letter and
  // digits only that fit a 32-bit id; none otherwise.
  static std::optional<std::int32_t> RoomNumber(const std::string& roomName, char kind);
  // A user id in decimal (a 32-bit integer); none for any other text.
  static std::optional<std::int32_t> ParseUid(const std::string& text);

 private:
  enum class Operation { Random, FriendCreate, FriendJoin, Rejoin };
  plat::Routine RoomRoutine(Operation op, std::string roomName, int humans, int bots);
  plat::Routine OfflineRoutine(int maxPlayerInOff);
  void Box(int contentText);
  void CreateNetworkObject();
  float UnscaledNow() const;
  std::int64_t ServerSeconds() const;

  plat::RoomService& m_Room;
  RoomnetHooks m_Hooks;
  RoomnetManager* m_Manager = nullptr;
  // The room in which this client asked for the network object (so that a slow service is not
  // asked twice).
  std::optional<std::string> m_ObjectAskedIn;
  // The room of this client's running match, until another room operation starts.
  std::optional<std::string> m_MatchRoom;
};
