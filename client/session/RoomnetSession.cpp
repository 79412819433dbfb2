// The room session: connection, the guard of the room routines, the random, friend, rejoin and
// offline routines, the callbacks' reactions and the master's room check.
#include "client/session/RoomnetSession.h"

#include <charconv>

#include "client/session/RoomnetLogic.h"
#include "client/session/RoomnetManager.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace {
// Carries out one client's room operations as coroutines and reacts to their results. An operation
// resets the state of the previous one and passes through StartRoutine's guard; RoomRoutine then
// connects, waits until the service is ready, fills the callback slots and sends the request. The
// manager fires those slots when the service answers, and the reactions reach the screens and the
// game server through hooks. RoomCheck, called repeatedly, lets the master client decide when a
// room is full enough to start. The steps share isRejoin, friendlyBattleStart, m_RoutineStartTime
// and m_ObjectAskedIn.
constexpr const char* kGameVersion = "0.0.17";
// The longest routine, a random join coming from offline mode, has nine one-second waits: one to
// leave offline mode, one to connect, three to become ready, one for the lobby and three more for
// it. More or longer waits would outlast the guard.
constexpr float kRoutineGuardSeconds = 10;
constexpr float kWaitSeconds = 1;
constexpr int kReadyWaits = 3;
constexpr std::int64_t kFriendRoomWaitSeconds = 12;
constexpr int kEmptyRoomTtlMs = 60000;
constexpr int kMaxBots = 7;
// Text ids of the failure boxes.
constexpr int kTextJoinFailed = 12;
constexpr int kTextCreateFailed = 13;

template <class F, class... A>
void Call(const F& hook, A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
}
}  // namespace

RoomnetSession::RoomnetSession(plat::RoomService& room, RoomnetHooks hooks) : m_Room(room), m_Hooks(std::move(hooks)) {}

RoomnetSession::~RoomnetSession() = default;

float RoomnetSession::UnscaledNow() const {
  return m_Manager ? m_Manager->GetEngine().Time().UnscaledTime() : 0.0f;
}

std::int64_t RoomnetSession::ServerSeconds() const { return m_Hooks.ServerSeconds ? m_Hooks.ServerSeconds() : 0; }

void RoomnetSession::Box(int contentText) { Call(m_Hooks.FailureBox, contentText); }

// --- Connection

void RoomnetSession::Connect() {
  if (m_Room.IsConnected()) return;
  m_Room.SetGameVersion(kGameVersion);
  m_Room.SetAuthUserId(m_Hooks.OwnUid ? m_Hooks.OwnUid() : std::string());
  m_Room.SetNickName(m_Hooks.MyNickName ? m_Hooks.MyNickName() : std::string());
  m_Room.Connect();
}

void RoomnetSession::Disconnect() {
  if (m_Room.IsConnected()) m_Room.Disconnect();
}

bool RoomnetSession::IsReady() const {
  return m_Room.IsConnectedAndReady() && m_Manager != nullptr && m_Manager->m_MasterOrLobbyConnected;
}

bool RoomnetSession::StartRoutine(const std::string& name, std::function<plat::Routine()> routine) {
  if (!m_Manager) return false;
  const float now = UnscaledNow();
  // A start time of 0 means nothing is pending. With a routine started at 5 s, a request at 15 s
  // is still refused and one at 15.5 s goes through, so a routine that never clears the time
  // blocks others for a limited while only.
  if (m_RoutineStartTime > 0 && now - m_RoutineStartTime <= kRoutineGuardSeconds) {
    plat::Log::Info("[Roomnet]: " + name + " refused: another room operation is still waiting");
    return false;
  }
  // A start at the clock's very beginning still counts as pending.
  m_RoutineStartTime = now > 0 ? now : 1e-6f;
  // The start time is set before this call, so a routine that runs straight through and clears it
  // does not leave the guard closed.
  m_Manager->StartRoutine(name, std::move(routine));
  return true;
}

void RoomnetSession::StopAllRoutines() {
  if (m_Manager) m_Manager->StopAllRoutines();
  // A stopped routine can no longer clear its start time; without this the next operation could be
  // refused for up to 10 s.
  m_RoutineStartTime = 0;
}

void RoomnetSession::ResetAllCallbacks() {
  CreateRoomSucceededCallback = nullptr;
  CreateRoomFailedCallback = nullptr;
  JoinRoomSucceededCallback = nullptr;
  JoinRoomFailedCallback = nullptr;
  JoinRandomFailedCallback = nullptr;
  LeftRoomCallback = nullptr;
  BattleStartCallback = nullptr;
}

// --- Helpers

plat::RoomOptions RoomnetSession::GetRoomOptions(int roomPlayers, bool roomVisible, bool open) {
  plat::RoomOptions o;
  o.m_MaxPlayers = roomPlayers;
  o.m_IsOpen = open;
  o.m_IsVisible = roomVisible;
  // PvpBattleStart reads the players' user ids from the room to report them to the game server.
  o.m_PublishUserId = true;
  o.m_RemoveBufferedCallsOnLeave = false;
  o.m_EmptyRoomTtlMs = kEmptyRoomTtlMs;
  o.m_PlayerTtlMs = 0;
  return o;
}

// RoomRoutine indexes this list up to kMaxBots, so the number of keys and that constant must
// change together.
const std::vector<std::string>& RoomnetSession::BotSeatKeys() {
  static const std::vector<std::string> keys = {"b0", "b1", "b2", "b3", "b4", "b5", "b6"};
  return keys;
}

std::optional<std::int32_t> RoomnetSession::RoomNumber(const std::string& roomName, char kind) {
  // A letter and at most ten digits, the length of 2147483647. With kind 'p', "p123" gives 123 and
  // "f123" gives none.
  if (roomName.size() < 2 || roomName.size() > 11 || roomName.front() != kind) return std::nullopt;
  std::int32_t value = 0;
  const char* first = roomName.data() + 1;
  const char* last = roomName.data() + roomName.size();
  // from_chars would accept a minus sign, so "p-5" has to be turned away here.
  for (const char* c = first; c != last; ++c)
    if (*c < '0' || *c > '9') return std::nullopt;
  const auto [end, ec] = std::from_chars(first, last, value);
  // Ten digits can still be too large: "p2147483648" passes the length test and fails here as out
  // of range.
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

std::optional<std::int32_t> RoomnetSession::ParseUid(const std::string& text) {
  // Eleven characters leave room for "-2147483648", since negative ids are accepted here, unlike
  // in RoomNumber.
  if (text.empty() || text.size() > 11) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "12a" is refused because the end
  // was not reached.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int RoomnetSession::BotCount() const {
  int count = 0;
  for (const std::string& key : BotSeatKeys()) {
    const std::optional<std::string> value = m_Room.CurrentRoomProperty(key);
    // A seat counts as free both when its property is missing and when it is empty.
    if (value && !value->empty()) ++count;
  }
  return count;
}

void RoomnetSession::CreateNetworkObject() {
  const std::string name = m_Room.CurrentRoomName();
  if (m_ObjectAskedIn == name) return;
  // The room is noted only when the request was accepted, so after a refusal a later call asks
  // again. RoomCheck reads the same note to leave a started room alone.
  if (m_Room.InstantiateRoomObject(RoomnetManager::kNetworkViewTemplate)) m_ObjectAskedIn = name;
}

// --- Operations

void RoomnetSession::JoinRandom() {
  isRejoin = false;
  // Otherwise OnJoinedRoom could take a later join of that room for a return to the running match.
  m_MatchRoom.reset();
  StartRoutine("JoinRandom", [this] { return RoomRoutine(Operation::Random, {}, 0, 0); });
}

void RoomnetSession::CreateFriendlyBattle(const std::string& roomName, int humanPlayer, int botNum) {
  // The count is clamped to what a byte holds; a plain cast would turn 256 into 0.
  Players_In_Room = static_cast<std::uint8_t>(humanPlayer < 0 ? 0 : humanPlayer > 255 ? 255 : humanPlayer);
  isRejoin = false;
  m_MatchRoom.reset();
  friendlyBattleStart = 0;
  // The routine goes on in later frames, after this call has returned, so the room name is
  // captured by value.
  StartRoutine("CreateFriendlyBattle",
               [this, roomName, humanPlayer, botNum] { return RoomRoutine(Operation::FriendCreate, roomName, humanPlayer, botNum); });
}

void RoomnetSession::JoinFriendlyBattle(const std::string& roomName) {
  if (m_Room.InRoom()) return;
  isRejoin = false;
  m_MatchRoom.reset();
  friendlyBattleStart = 0;
  StartRoutine("JoinFriendlyBattle", [this, roomName] { return RoomRoutine(Operation::FriendJoin, roomName, 0, 0); });
}

void RoomnetSession::Rejoin(const std::string& roomName) {
  // m_MatchRoom is kept here, unlike in the other operations, and the flag makes RoomCheck stand
  // still while the client returns to a match already under way.
  isRejoin = true;
  StartRoutine("Rejoin", [this, roomName] { return RoomRoutine(Operation::Rejoin, roomName, 0, 0); });
}

void RoomnetSession::JoinOffline(int maxPlayerInOff) {
  isRejoin = false;
  m_MatchRoom.reset();
  StartRoutine("JoinOffline", [this, maxPlayerInOff] { return OfflineRoutine(maxPlayerInOff); });
}

void RoomnetSession::CreatePvpRoom(const std::string& roomName, bool isOpen) {
  isRejoin = false;
  plat::RoomOptions options = GetRoomOptions(Players_In_Room, true, isOpen);
  for (const std::string& key : BotSeatKeys()) options.m_CustomProperties[key] = "";
  // No routine and no slot reset here: the slots filled by the random routine before it found no
  // match go on to serve this room. The letter is what JoinRandomRoomSucceeded looks for, so "77"
  // becomes "p77" and is read back as 77.
  m_Room.CreateRoom("p" + roomName, options);
}

// The connection steps, the operation's own steps, and its end.
plat::Routine RoomnetSession::RoomRoutine(Operation op, std::string roomName, int humans, int bots) {
  if (m_Room.OfflineMode()) {
    m_Room.SetOfflineMode(false);
    co_await plat::WaitSeconds(kWaitSeconds);
  }
  if (!m_Room.IsConnected()) {
    Connect();
    co_await plat::WaitSeconds(kWaitSeconds);
  }
  // Up to three more seconds, ending early once ready. Running out is no error here; the
  // operation's branch below tests IsReady again and reports the failure.
  for (int i = 0; i < kReadyWaits && !IsReady(); ++i) co_await plat::WaitSeconds(kWaitSeconds);

  if (op == Operation::Random) {
    if (IsReady() && !m_Room.InLobby()) {
      m_Room.JoinLobby();
      co_await plat::WaitSeconds(kWaitSeconds);
      for (int i = 0; i < kReadyWaits && !m_Room.InLobby(); ++i) co_await plat::WaitSeconds(kWaitSeconds);
    }
    // Cleared before the request or the failure reaction, so that whatever these lead to can start
    // a new routine without being refused.
    m_RoutineStartTime = 0;
    if (IsReady() && m_Room.InLobby()) {
      // Slots of an earlier operation are dropped and the new ones filled before the request goes
      // out, so an early answer finds the right ones.
      ResetAllCallbacks();
      JoinRandomFailedCallback = [this](std::int16_t code, const std::string& msg) { JoinRandomRoomFailed(code, msg); };
      JoinRoomSucceededCallback = [this] { JoinRandomRoomSucceeded(); };
      CreateRoomFailedCallback = [this](std::int16_t code, const std::string& msg) { CreateRandomRoomFailed(code, msg); };
      BattleStartCallback = [this](const std::string& name) { PvpBattleStart(name); };
      m_Room.JoinRandomRoom();
    } else {
      JoinRandomRoomFailed(0, "not ready");
    }
    co_return;
  }

  m_RoutineStartTime = 0;
  if (!IsReady()) {
    switch (op) {
      case Operation::FriendCreate: CreateFriendlyBattleFailed(0, "not ready"); break;
      case Operation::FriendJoin: JoinFriendlyBattleFailed(0, "not ready"); break;
      default: RejoinFailed(0, "not ready"); break;
    }
    co_return;
  }
  ResetAllCallbacks();
  switch (op) {
    case Operation::FriendCreate: {
      // The room is open but not visible. Guests join it by name, and the last step of RoomCheck,
      // which wants a visible room, does not open the matchmaking lobby for it.
      plat::RoomOptions options = GetRoomOptions(humans, false, true);
      // With three bots, "b0" to "b2" get a generated bot and "b3" to "b6" stay empty.
      const int seated = bots < 0 ? 0 : bots > kMaxBots ? kMaxBots : bots;
      for (int i = 0; i < kMaxBots; ++i)
        options.m_CustomProperties[BotSeatKeys()[static_cast<std::size_t>(i)]] =
            i < seated ? RoomnetLogic::LinkorPlayerDetail::GenerateBotCustomProperty() : std::string();
      options.m_CustomProperties["b"] = std::to_string(bots + humans);
      CreateRoomFailedCallback = [this](std::int16_t code, const std::string& msg) { CreateFriendlyBattleFailed(code, msg); };
      CreateRoomSucceededCallback = [this] { CreateFriendlyBattleSucceeded(); };
      BattleStartCallback = [this](const std::string& name) { FriendlyBattleStart(name); };
      m_Room.CreateRoom("f" + roomName, options);
      break;
    }
    case Operation::FriendJoin:
      JoinRoomFailedCallback = [this](std::int16_t code, const std::string& msg) { JoinFriendlyBattleFailed(code, msg); };
      // RoomCheck fires this slot online for the master client only, so for a guest it matters
      // once that role passes to it.
      BattleStartCallback = [this](const std::string& name) { FriendlyBattleStart(name); };
      m_Room.JoinRoom("f" + roomName);
      break;
    case Operation::Rejoin:
      JoinRoomFailedCallback = [this](std::int16_t code, const std::string& msg) { RejoinFailed(code, msg); };
      // The name is used as given, with its leading letter already in it, while the friend
      // operations add theirs.
      m_Room.JoinRoom(roomName);
      break;
    case Operation::Random: break;
  }
}

plat::Routine RoomnetSession::OfflineRoutine(int maxPlayerInOff) {
  if (!m_Room.OfflineMode()) {
    if (m_Room.IsConnected()) m_Room.Disconnect();
    co_await plat::WaitSeconds(kWaitSeconds);
    // Offline mode is switched on only once the connection is gone, so the request is repeated
    // every second until then.
    while (m_Room.IsConnected()) {
      m_Room.Disconnect();
      co_await plat::WaitSeconds(kWaitSeconds);
    }
  }
  m_RoutineStartTime = 0;
  m_Room.SetAuthUserId(m_Hooks.OwnUid ? m_Hooks.OwnUid() : std::string());
  m_Room.SetNickName(m_Hooks.MyNickName ? m_Hooks.MyNickName() : std::string());
  m_Room.SetOfflineMode(true);
  ResetAllCallbacks();
  // Any size other than 4 becomes 8, so asking for 2 also makes a room for 8.
  m_Room.CreateRoom("offline", GetRoomOptions(maxPlayerInOff == 4 ? 4 : 8, true, true));
}

void RoomnetSession::OnJoinedRoom() {
  // Only a join of the noted match room that is not yet marked as a rejoin passes. Setting the
  // flag then keeps RoomCheck from starting that room a second time.
  if (!m_MatchRoom || *m_MatchRoom != m_Room.CurrentRoomName() || isRejoin) return;
  plat::Log::Info("[Roomnet]: back in the room of the running match " + *m_MatchRoom + ": rejoining it");
  isRejoin = true;
}

// --- The callbacks' reactions

void RoomnetSession::JoinRandomRoomFailed(std::int16_t code, const std::string&) {
  if (!m_Manager) return;
  // Finding no open room is a normal outcome: the game server is asked for a new one, its answer
  // arrives through CreatePvpRoom, and the matchmaking screen stays open meanwhile.
  if (code == plat::RoomErrorCode::NoRandomMatchFound && m_Room.InLobby()) {
    Call(m_Hooks.RequestPvpRoom);
    return;
  }
  Box(kTextJoinFailed);
  Call(m_Hooks.CloseMatchMaking);
  Call(m_Hooks.CloseLoading);
}

void RoomnetSession::JoinRandomRoomSucceeded() {
  // The room may have been left again before this reaction runs.
  if (!m_Room.InRoom()) return;
  const std::string name = m_Room.CurrentRoomName();
  if (const std::optional<std::int32_t> id = RoomNumber(name, 'p')) {
    Call(m_Hooks.JoinPvpRoom, *id);
    return;
  }
  // Anyone may create a visible room: one that is not a random room of the game server is left.
  plat::Log::Warning("[Roomnet]: left the room \"" + name + "\", which is no random room");
  m_Room.LeaveRoom(false);
  Box(kTextJoinFailed);
  Call(m_Hooks.CloseMatchMaking);
  Call(m_Hooks.CloseLoading);
}

void RoomnetSession::CreateRandomRoomFailed(std::int16_t, const std::string&) {
  Call(m_Hooks.CloseMatchMaking);
  Call(m_Hooks.CloseLoading);
  Box(kTextJoinFailed);
}

void RoomnetSession::PvpBattleStart(const std::string&) {
  std::vector<std::int32_t> uids;
  for (const plat::RoomPlayer& p : m_Room.CurrentRoomPlayers()) {
    // Bots are room properties, not players, so they do not appear here. A player whose id does
    // not parse is skipped and the others are still reported.
    if (const std::optional<std::int32_t> uid = ParseUid(p.m_UserId)) uids.push_back(*uid);
    else plat::Log::Warning("[Roomnet]: a room player without a numeric user id is not told to the game server");
  }
  Call(m_Hooks.PvpStartFight, uids);
}

void RoomnetSession::CreateFriendlyBattleFailed(std::int16_t, const std::string&) {
  Call(m_Hooks.CloseLoading);
  Box(kTextCreateFailed);
}

void RoomnetSession::CreateFriendlyBattleSucceeded() {
  // Without an own friend room the countdown is not begun here; RoomCheck then begins it at the
  // master's first check.
  if ((m_Hooks.FriendRoomId ? m_Hooks.FriendRoomId() : 0) <= 0) return;
  friendlyBattleStart = ServerSeconds();
  Call(m_Hooks.FriendAttackStart);
}

void RoomnetSession::FriendlyBattleStart(const std::string&) { Call(m_Hooks.CloseFriendRoom); }

void RoomnetSession::JoinFriendlyBattleFailed(std::int16_t, const std::string&) {
  Box(kTextJoinFailed);
  Call(m_Hooks.CloseLoading);
}

void RoomnetSession::RejoinFailed(std::int16_t, const std::string&) {
  Box(kTextJoinFailed);
  Call(m_Hooks.CloseLoading);
}

// --- The room check

void RoomnetSession::RoomCheck() {
  const bool matchRunning = m_Hooks.MatchRunning && m_Hooks.MatchRunning();
  const bool objectExists = m_Hooks.NetworkObjectExists && m_Hooks.NetworkObjectExists();
  // A running match, a rejoin or an existing network object each mean the room has already started
  // or is about to be taken up again.
  if (matchRunning || isRejoin || objectExists) return;

  // Offline there is no one to wait for, so neither the player count nor the master role is asked
  // about.
  if (m_Room.OfflineMode()) {
    if (!m_Room.InRoom()) return;
    CreateNetworkObject();
    if (BattleStartCallback) {
      // The callback may reset the slots, so a copy is called, as the manager does.
      const auto callback = BattleStartCallback;
      callback(m_Room.CurrentRoomName());
    }
    return;
  }
  if (!IsReady() || !m_Room.InRoom()) return;

  const std::string name = m_Room.CurrentRoomName();
  const int players = m_Room.CurrentRoomPlayerCount();
  const int maxPlayers = m_Room.CurrentRoomMaxPlayers();
  auto start = [&] {
    CreateNetworkObject();
    if (BattleStartCallback) {
      const auto callback = BattleStartCallback;
      callback(name);
    }
  };
  // Only the master starts a room, and only until its network object has been asked for; the other
  // clients go straight to the last step.
  if (m_Room.IsMasterClient() && m_ObjectAskedIn != name) {
    if (!name.empty() && name.front() == 'f') {
      const std::int64_t now = ServerSeconds();
      if (friendlyBattleStart == 0) friendlyBattleStart = now;
      // With the countdown begun at 100, a check at 112 still waits and one at 113 ends the wait.
      // A full room does not wait at all.
      if (now - friendlyBattleStart > kFriendRoomWaitSeconds || players == maxPlayers) {
        // Only players in the room count, not bots: the host alone leaves the room and gets the
        // failure box.
        if (players >= 2) {
          start();
        } else {
          m_Room.LeaveRoom(false);
          CreateFriendlyBattleFailed(0, "no guest came");
        }
      }
    } else if (players + BotCount() >= maxPlayers) {
      // A full room starts in two checks: the first hides it so that random joins stop, and a
      // later one that finds it hidden and still full starts it. Three players and one bot fill a
      // room for four.
      if (m_Room.CurrentRoomIsVisible()) m_Room.SetCurrentRoomVisible(false);
      else start();
    } else if (!m_Room.CurrentRoomIsVisible()) {
      // Someone left after the room was hidden, so it is shown again to find a replacement.
      m_Room.SetCurrentRoomVisible(true);
    }
  }
  // The state is read afresh because the steps above may have left, hidden or started the room.
  // This step also runs on clients that are not the master, and repeats at each check while a
  // visible room still has free places.
  if (m_Room.InRoom() && m_Room.CurrentRoomPlayerCount() < m_Room.CurrentRoomMaxPlayers() &&
      !(m_Hooks.NetworkObjectExists && m_Hooks.NetworkObjectExists()) && m_Room.CurrentRoomIsVisible()) {
    Call(m_Hooks.OpenMatchMaking);
    Call(m_Hooks.CloseLoading);
  }
}
