// The match room messages: creation and the start message, the input gate and relay, the time
// sync, the resume message, hash votes and round reports, each message taken only from whom it
// may come from.
#include "client/session/NetworkRPC.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "platform/room/RoomWire.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"

namespace {

using plat::RoomArg;
using plat::RoomArgType;
using plat::RoomRpcCall;
using plat::RoomRpcTarget;
using Detail = RoomnetLogic::LinkorPlayerDetail;

// 4294967295 ms in seconds, the top of an unsigned 32-bit counter. Update adds it to a room time
// that lies more than kClockWrapTest behind the start time.
constexpr double kClockWrapSeconds = 4294967.295;
constexpr double kClockWrapTest = 100000;
// Seconds from sending the start message to the start of the match, on the room's clock; the
// message has to reach the clients within them.
constexpr double kOfflineStartDelay = 5;
constexpr double kOnlineStartDelay = 7;
constexpr float kCatchUpAhead = 2.0f;
constexpr float kCatchUpStep = 0.5f;
constexpr float kSyncAhead = 2.0f;
constexpr float kSyncStep = 1.0f;
constexpr float kSyncMinGap = 4.0f;  // one time sync a sender is heard with, at most, per this many seconds
constexpr float kVoteDelay = 6.0f;
constexpr float kHashCheckDelay = 3.0f;
constexpr float kResumeDelay = 0.5f;
// Each vote that differs from another queues a check, and a player may vote repeatedly, so the
// queue is capped for each round.
constexpr std::size_t kMaxChecksPerRound = 8;

// Takes the text only when all of it is a number: "12a" fails because parsing stops before the
// 'a', and a value outside 32 bits fails through ec. 11 characters is the longest that fits,
// "-2147483648".
std::optional<std::int32_t> ParseInt(const std::string& text) {
  if (text.empty() || text.size() > 11) return std::nullopt;
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Bots have ids of -2 and below. -1 and 0 belong to neither a bot nor a player, and OnStartGame
// refuses both.
bool IsBotId(const std::string& id) {
  const std::optional<std::int32_t> v = ParseInt(id);
  return v && *v <= -2;
}

// Count and types must match exactly; the handlers rely on it when they read their arguments by
// index and type without a check of their own.
bool ArgsMatch(const plat::RoomArgs& args, const plat::RoomArgTypes& types) {
  if (args.size() != types.size()) return false;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (plat::TypeOf(args[i]) != types[i]) return false;
  return true;
}

// The record types a peer may send: never the match start, the cheat or the gauntlet's.
bool PeerMaySend(eQelInput type) {
  // The list names what is refused, so a new record type may be sent by peers unless it is added
  // here.
  switch (type) {
    case eQelInput::QelInput_StartGame:
    case eQelInput::QelInput_Cheat:
    case eQelInput::QelInput_GachaSpawnUnit:
    case eQelInput::QelInput_GachaStartBattle: return false;
    default: return true;
  }
}

// The play mode the bridge has installed, as the network object sees the running match.
class BridgeMatchAdapter final : public NetworkRPC::Match {
 public:
  // The bridge is asked afresh on each call, so the adapter follows a change of play mode and
  // keeps no pointer that could go stale.
  QelContext* Context() override { return QelVornLibInterface::Instance().ContextObj(); }
  bool Paused() const override {
    const QelPlatform* mode = QelVornLibInterface::Instance().Platform();
    return mode && mode->Pause();
  }
  void SetPaused(bool paused) override {
    if (QelPlatform* mode = QelVornLibInterface::Instance().Platform()) mode->SetPause(paused);
  }
  void IncreaseElapsedTime(float seconds) override {
    // Only a QelPlatform_GamePlay has this clock; under another mode the call does nothing, and
    // ElapsedTime below gives 0.
    if (auto* mode = dynamic_cast<QelPlatform_GamePlay*>(QelVornLibInterface::Instance().Platform()))
      mode->IncreaseElapsedTime(seconds);
  }
  float ElapsedTime() override {
    auto* mode = dynamic_cast<QelPlatform_GamePlay*>(QelVornLibInterface::Instance().Platform());
    return mode ? mode->ElapsedTime() : 0.0f;
  }
  void SetRejoining(std::int16_t round) override {
    if (auto* mode = dynamic_cast<QelPlatform_SingleGamePlay*>(QelVornLibInterface::Instance().Platform()))
      mode->SetRejoining(round);
  }
};

}  // namespace

// Null while no play mode is installed. A mode may still have no context, so callers test both the
// match and its Context().
NetworkRPC::Match* NetworkRPC::BridgeMatch() {
  static BridgeMatchAdapter s_Match;
  return QelVornLibInterface::Instance().Platform() ? &s_Match : nullptr;
}

// The name goes out as the voter in a hash vote, and OnHashVote takes it only when it equals the
// sender's user id.
std::optional<NetworkRPC::OwnPlayer> NetworkRPC::LocalPlayerAgent() {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (!me) return std::nullopt;
  return OwnPlayer{me->BrainId(), me->BrainConstData().m_SpawnStruct.m_Name};
}

// Connects the match, the own player and the clocks to the running game but registers no messages.
// Without an engine, time and frame count read 0.
NetworkRPC::NetworkRPC() {
  m_Env.m_Match = &BridgeMatch;
  m_Env.m_Me = &LocalPlayerAgent;
  m_Env.m_EngineTime = [] {
    const plat::Engine* engine = plat::Engine::Current();
    return engine ? engine->Time().Time() : 0.0f;
  };
  m_Env.m_FrameCount = [] {
    const plat::Engine* engine = plat::Engine::Current();
    return engine ? engine->Time().FrameCount() : std::int64_t{0};
  };
}

// One table serves both the registration and the check in Receive. A new message needs an entry
// here and a branch there, and the order of the types is the order in which its handler reads the
// arguments.
const std::vector<std::pair<std::string, plat::RoomArgTypes>>& NetworkRPC::Methods() {
  static const std::vector<std::pair<std::string, plat::RoomArgTypes>> methods = {
      {kStartGame, {RoomArgType::Double, RoomArgType::StringArray, RoomArgType::StringArray}},
      {kGameInput, {RoomArgType::ByteArray}},
      {kHashVote, {RoomArgType::String, RoomArgType::Short, RoomArgType::Int}},
      {kReportRound, {RoomArgType::Short}},
      {kResumeGame, {RoomArgType::Int}},
      {kSyncTime, {RoomArgType::Float}},
  };
  return methods;
}

NetworkRPC::NetworkRPC(Env env, int viewId) : m_Env(std::move(env)), m_ViewId(viewId) {
  if (!m_Env.m_Room) return;
  // Each handler holds its own share of the flag, so the flag outlives this object and a call that
  // comes late returns before it touches this.
  const std::shared_ptr<bool> alive = m_Alive;
  for (const auto& [method, types] : Methods())
    m_Env.m_Room->RegisterRpc(viewId, method, types, [this, alive](const RoomRpcCall& call) {
      if (*alive) Receive(call);
    });
}

// Clearing the flag turns off the registered handlers. The instance pointer is reset only if it
// still points here, so destroying an old object does not unset a newer one.
NetworkRPC::~NetworkRPC() {
  *m_Alive = false;
  m_WriteStream.Close();
  if (s_Instance == this) s_Instance = nullptr;
}

NetworkRPC::Match* NetworkRPC::CurrentMatch() const { return m_Env.m_Match ? m_Env.m_Match() : nullptr; }

// No match counts as not paused, so without one the input block in Update still runs down.
bool NetworkRPC::MatchPaused() const {
  Match* match = CurrentMatch();
  return match && match->Paused();
}

float NetworkRPC::EngineTime() const { return m_Env.m_EngineTime ? m_Env.m_EngineTime() : 0.0f; }

// The index is the place in the start message, from 0; the seat's brain id is one higher.
std::optional<std::size_t> NetworkRPC::SeatOf(const std::string& userId) const {
  for (std::size_t i = 0; i < m_RoomPlayers.size(); ++i)
    if (m_RoomPlayers[i] == userId) return i;
  return std::nullopt;
}

// Bots have seats too, so a seat alone does not make a human.
bool NetworkRPC::IsHumanSeat(const std::string& userId) const { return !userId.empty() && SeatOf(userId) && !IsBotId(userId); }

void NetworkRPC::Drop(const RoomRpcCall& call, const std::string& why) const {
  plat::Log::Warning("Network: dropped \"" + call.m_Method + "\" from " +
                     (call.m_Sender.m_UserId.empty() ? std::string("an unknown sender") : "user " + call.m_Sender.m_UserId) +
                     ": " + why);
}

// An offline room passes without a connection. Any other failure calls the connection box, so a
// send attempted without a connection does so as well.
bool NetworkRPC::CheckConnection() {
  plat::RoomService* room = m_Env.m_Room;
  if (room && room->OfflineMode()) return true;
  if (room && room->IsConnected() && room->InRoom()) return true;
  if (m_Env.m_ConnectionBox) m_Env.m_ConnectionBox();
  return false;
}

// CheckConnection passes only with a room, so m_Room needs no further test here.
bool NetworkRPC::Send(const char* method, RoomRpcTarget target, const plat::RoomArgs& args) {
  if (!CheckConnection()) return false;
  return m_Env.m_Room->Rpc(m_ViewId, method, target, args);
}

// --- Creation and the start message

void NetworkRPC::Create() {
  // Comes before the rejoin check, so a rejoining client gets this callback too.
  if (m_Env.m_OnCreated) m_Env.m_OnCreated();
  if (m_Env.m_IsRejoin && m_Env.m_IsRejoin()) return;  // the start and the inputs come from the room's buffer
  plat::RoomService* room = m_Env.m_Room;
  if (!room) return;
  const std::string ownNick = m_Env.m_OwnNickName ? m_Env.m_OwnNickName() : std::string();

  if (room->OfflineMode()) {
    // A room for 4 stays at 4 seats; any other size is filled up to kMaxSeats. The own player
    // comes first and so has seat 0, brain id 1.
    const int seats = room->CurrentRoomMaxPlayers() == 4 ? 4 : kMaxSeats;
    std::vector<std::string> ids{m_Env.m_OwnUid};
    std::vector<std::string> nicks{ownNick};
    while (static_cast<int>(ids.size()) < seats) {
      const std::string id = std::to_string(Detail::RandomBotId());
      // Random ids can repeat, and OnStartGame drops a start message that holds an id twice, so a
      // repeated one is drawn again.
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
      ids.push_back(id);
      nicks.push_back(Detail::GenerateBotNickName());
    }
    SendStart(room->ServerTime() + kOfflineStartDelay, ids, nicks);
    return;
  }
  // The other clients wait for the master's message; OnStartGame would drop one from them.
  if (!room->IsMasterClient()) return;

  std::vector<std::string> ids;
  std::vector<std::string> nicks;
  std::vector<std::string> humans;
  for (const plat::RoomPlayer& p : room->CurrentRoomPlayers()) {
    if (static_cast<int>(ids.size()) >= kMaxSeats) break;
    ids.push_back(p.m_UserId);
    nicks.push_back(p.m_NickName);
    humans.push_back(p.m_UserId);
  }
  // The room's size counts unless property "b" holds a number from 1 to 8. With "b" at 5 and two
  // humans, up to three bots are added; with more humans than seats all the listed humans stay and
  // no bot joins them.
  int seatCount = room->CurrentRoomMaxPlayers();
  if (const std::optional<std::string> b = room->CurrentRoomProperty("b")) {
    const std::optional<std::int32_t> n = ParseInt(*b);
    if (n && *n >= 1 && *n <= kMaxSeats) seatCount = *n;
    else plat::Log::Warning("Network: the room's seat count \"" + *b + "\" is not 1 to 8; the room's size counts");
  }
  seatCount = std::min(seatCount, kMaxSeats);
  for (const std::string& key : RoomnetSession::BotSeatKeys()) {
    if (static_cast<int>(ids.size()) >= seatCount) break;
    const std::optional<std::string> value = room->CurrentRoomProperty(key);
    if (!value || value->empty()) continue;
    const std::size_t cut = value->find('$');
    const std::string id = value->substr(0, cut);
    // A player's id in a bot seat would hand that seat to a human, and a repeated id would make
    // every client drop the whole start message, so such a seat is skipped.
    if (!IsBotId(id) || std::find(ids.begin(), ids.end(), id) != ids.end()) {
      plat::Log::Warning("Network: the bot seat " + key + " holds no bot id; it is left empty");
      continue;
    }
    std::string nick;
    if (cut != std::string::npos) {
      // In "-7$Kim$3" cut is 2 and next is 6, so the nick is substr(3, 3), "Kim". With no second
      // '$' it runs to the end.
      const std::size_t next = value->find('$', cut + 1);
      nick = value->substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1);
    }
    ids.push_back(id);
    nicks.push_back(nick);
  }
  SendStart(room->ServerTime() + kOnlineStartDelay, ids, nicks);
  // A started room admits only its seats; its buffered log stays for their rejoin.
  room->SetCurrentRoomSeats(humans);
  room->SetCurrentRoomVisible(false);
}

// Buffered, so that a rejoining client, which sends nothing in Create, still receives the start.
// Nothing is stored here: the master too fills its seats in OnStartGame, when its own message
// arrives.
void NetworkRPC::SendStart(double startTime, const std::vector<std::string>& seats, const std::vector<std::string>& nicknames) {
  Send(kStartGame, RoomRpcTarget::AllBufferedViaServer, {RoomArg{startTime}, RoomArg{seats}, RoomArg{nicknames}});
}

// Everything is checked before anything is stored, so a dropped message leaves no trace and a
// later good one can still start the match. After that, further starts are refused.
void NetworkRPC::OnStartGame(const RoomRpcCall& call) {
  if (m_StartReceived) return Drop(call, "the match has started already");
  if (!call.m_Sender.m_IsMaster) return Drop(call, "only the room's master starts the match");
  const double startTime = std::get<double>(call.m_Args[0]);
  const auto& seats = std::get<std::vector<std::string>>(call.m_Args[1]);
  const auto& nicknames = std::get<std::vector<std::string>>(call.m_Args[2]);
  // 0 in m_StartGameTime means that no start is pending, so it cannot serve as a start time.
  if (!std::isfinite(startTime) || startTime <= 0) return Drop(call, "the start time is no time");
  if (seats.empty() || seats.size() > static_cast<std::size_t>(kMaxSeats)) return Drop(call, "not 1 to 8 seats");
  if (nicknames.size() != seats.size()) return Drop(call, "the seats and the names differ in number");
  std::set<std::string> unique;
  for (const std::string& id : seats) {
    const std::optional<std::int32_t> v = ParseInt(id);
    if (!v || *v == -1 || *v == 0) return Drop(call, "a seat's user id \"" + id + "\" is no player and no bot");
    if (!unique.insert(id).second) return Drop(call, "a user id sits twice");
  }
  m_StartReceived = true;
  m_StartGameTime = startTime;
  m_RoomPlayers = seats;
  m_PlayerDetailList.clear();
  for (std::size_t i = 0; i < nicknames.size(); ++i) m_PlayerDetailList.emplace_back(seats[i], nicknames[i]);
  const std::string roomName = m_Env.m_Room ? m_Env.m_Room->CurrentRoomName() : std::string();
  plat::Log::Info("roomname:" + roomName);
  if (m_Env.m_OnStartMessage) m_Env.m_OnStartMessage(roomName);
}

// An unknown id gives a default-built detail rather than an error.
RoomnetLogic::LinkorPlayerDetail NetworkRPC::GetLinkorPlayerInfo(const std::string& userId) const {
  for (const Detail& d : m_PlayerDetailList)
    if (d.userId == userId) return d;
  return {};
}

// --- Inputs

bool NetworkRPC::GatePasses(const QelContext* context, const QelInput& input) {
  switch (input.GetQelInputType()) {
    case eQelInput::QelInput_MoveHero:
    case eQelInput::QelInput_SpawnUnit:
    case eQelInput::QelInput_SellBoardCard: {
      // Without a context, or when the input's brain id belongs to no player, board moves are
      // refused; the shop inputs below pass in that case.
      if (!context) return false;
      const auto* player = dynamic_cast<const QelBrainData_Player*>(
          QelAILibInterface::GetBrainData(*context, input.m_BrainId, eQelAIType::Player));
      return player && player->MayArrangeBoardNow();
    }
    case eQelInput::QelInput_PickUpCard:
    case eQelInput::QelInput_RefreshCards:
    case eQelInput::QelInput_LockCards: {
      const QelBrainData_Level* level = context ? QelBrainData_Level::GetLevelBrain(context) : nullptr;
      // Only a level in the Patrol state blocks these; with no context or no level brain they
      // pass.
      return !(level && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Patrol);
    }
    default: return true;
  }
}

// In a room the input is only sent. The simulation gets it in OnGameInput, when the room delivers
// the message, so all clients take it by the same path.
void NetworkRPC::Input(std::shared_ptr<QelInput> input) {
  if (!input || m_InputBlocked > 0) return;
  Match* match = CurrentMatch();
  if (!GatePasses(match ? match->Context() : nullptr, *input)) return;
  if (!m_Env.m_Room) {
    // In no room the input is delivered at once, as the offline room delivers it.
    if (QelContext* context = match ? match->Context() : nullptr) QelAILibInterface::Input(*context, std::move(input));
    return;
  }
  // The stream is reused, so it must be emptied of the last input, or of what a failed write left
  // behind.
  m_WriteStream.Clear();
  try {
    input->WriteToStream(m_WriteStream);
  } catch (const std::exception& e) {
    plat::Log::Error(std::string("Network: an input that cannot be written was not sent: ") + e.what());
    return;
  }
  Send(kGameInput, RoomRpcTarget::AllBufferedViaServer, {RoomArg{m_WriteStream.Result()}});
}

void NetworkRPC::OnGameInput(const RoomRpcCall& call) {
  // The seat comes from the sender's identity, not from the records; each record is then held
  // against it.
  const std::optional<std::size_t> seat = SeatOf(call.m_Sender.m_UserId);
  if (!seat || IsBotId(call.m_Sender.m_UserId)) return Drop(call, "the sender has no seat in the match");
  Match* match = CurrentMatch();
  QelContext* context = match ? match->Context() : nullptr;
  if (!context) return Drop(call, "no match runs");
  // How far this client's match has got: the frame time, or the clock it is catching up to. An
  // input stamped well past that says the others' clock is ahead of this one's; one the
  // simulation has not reached only because it is still catching up says nothing (counted, the
  // buffer replayed on a rejoin would push the clock seconds past the others', and this client
  // would then raise and vote a round's hash before that round's last inputs reached it).
  const float now = std::max(QelAILibInterface::CurrentFrameTime(*context).floatValue(), match->ElapsedTime());
  const std::optional<OwnPlayer> me = m_Env.m_Me ? m_Env.m_Me() : std::nullopt;
  // With no own player this stays -1, and the inputs below are delivered without moving the clock.
  const std::int64_t own = me ? me->m_BrainId : -1;
  // Seats count from 0 and player brains from 1: the sender in seat 2 may send only for brain 3.
  const std::int64_t senderBrain = static_cast<std::int64_t>(*seat) + 1;
  QelByteReadStream stream(std::get<std::vector<std::uint8_t>>(call.m_Args[0]));
  int refused = 0;
  try {
    while (!stream.ReachedEnd()) {
      // The record has been taken from the stream before it is judged, so a refused one is skipped
      // and the loop goes on with the next.
      std::shared_ptr<QelInput> input = QelInputFactory::CreateInput(stream);
      if (input->m_BrainId != senderBrain || !PeerMaySend(input->GetQelInputType())) {
        ++refused;
        continue;
      }
      // Copied first, because the move on the next line gives the input away.
      const QelFloat time = input->m_Time;
      QelAILibInterface::Input(*context, std::move(input));
      // With now at 10 and m_InputTimeCompare at 0, another player's input stamped 12.5 moves the
      // clock on by 0.5 s and raises the mark to 12.5. The next step needs a stamp above 14.5, so
      // a burst of inputs with close stamps moves the clock only once.
      if (own > 0 && senderBrain != own && time > m_InputTimeCompare + QelFloat(kCatchUpAhead) &&
          time.floatValue() > now + kCatchUpAhead) {
        m_InputTimeCompare = time;
        match->IncreaseElapsedTime(kCatchUpStep);
      }
    }
  } catch (const std::exception& e) {
    // Records decoded before the bad one have already been delivered and stay so.
    Drop(call, std::string("a record does not decode (the rest is dropped): ") + e.what());
  }
  stream.Close();
  if (refused > 0) Drop(call, std::to_string(refused) + " record(s) not for the sender's own seat, or of a kind no player sends");
}

// --- Time sync and resume

void NetworkRPC::SyncTime() {
  // Receivers that lag behind this time move their clocks forward and nobody moves back, so the
  // slower clients close up to the faster ones.
  if (MatchPaused()) return;
  Match* match = CurrentMatch();
  QelContext* context = match ? match->Context() : nullptr;
  if (!context) return;
  Send(kSyncTime, RoomRpcTarget::Others, {RoomArg{QelAILibInterface::CurrentFrameTime(*context).floatValue()}});
}

void NetworkRPC::OnSyncTime(const RoomRpcCall& call) {
  const std::string& from = call.m_Sender.m_UserId;
  if (!IsHumanSeat(from) || from == m_Env.m_OwnUid) return Drop(call, "only another player's seat syncs the time");
  const float timeAI = std::get<float>(call.m_Args[0]);
  if (!std::isfinite(timeAI)) return Drop(call, "the time is no number");
  const float now = EngineTime();
  const auto last = m_LastSyncFrom.find(from);
  // The gap is kept for each sender apart, so one player's syncs do not use up another's.
  if (last != m_LastSyncFrom.end() && now - last->second < kSyncMinGap) return Drop(call, "a time sync came too soon after the last");
  Match* match = CurrentMatch();
  QelContext* context = match ? match->Context() : nullptr;
  if (!context || match->Paused()) return;
  // Noted only once a running, unpaused match can use the sync; one that arrives earlier does not
  // start the gap.
  m_LastSyncFrom[from] = now;
  // Against the own clock, not the frame time, which lags it while the simulation catches up.
  const float own = std::max(QelAILibInterface::CurrentFrameTime(*context).floatValue(), match->ElapsedTime());
  // At an own time of 30 a sync of 33 adds 1 s, while one of exactly 32 adds nothing. A larger lag
  // is closed over several syncs.
  if (timeAI > own + kSyncAhead) match->IncreaseElapsedTime(kSyncStep);
}

// Nothing is unpaused here. The own message has to come back through the room first; OnResumeGame
// then starts a short wait, and Update ends the pause.
void NetworkRPC::ResumeGame() {
  const std::optional<std::int32_t> uid = ParseInt(m_Env.m_OwnUid);
  Send(kResumeGame, RoomRpcTarget::AllViaServer, {RoomArg{uid.value_or(0)}});
}

void NetworkRPC::OnResumeGame(const RoomRpcCall& call) {
  const std::int32_t uid = std::get<std::int32_t>(call.m_Args[0]);
  if (std::to_string(uid) != m_Env.m_OwnUid) return;  // another player's resume
  if (call.m_Sender.m_UserId != m_Env.m_OwnUid) return Drop(call, "a resume that is not the own echo");
  // Each echo gets a due time of its own; Update works through them.
  m_PendingResumes.push_back(EngineTime() + kResumeDelay);
}

// --- Hash votes and round reports

void NetworkRPC::HashVote(std::int16_t round, std::int32_t hash) {
  // One vote is kept for each round: a newer hash replaces the waiting one and starts its delay
  // afresh.
  for (std::size_t i = m_HashVoteToSend.size(); i-- > 0;)
    if (m_HashVoteToSend[i].m_HashVoteRound == round) m_HashVoteToSend.erase(m_HashVoteToSend.begin() + static_cast<std::ptrdiff_t>(i));
  m_HashVoteToSend.push_back({EngineTime(), hash, round});
  // Raised at once, before the vote is sent. The master's round report in Update follows this
  // value, and OnReportRound reads 0 as "no own hash yet".
  m_MaxHashVoteRound = std::max(m_MaxHashVoteRound, round);
}

void NetworkRPC::OnHashVote(const RoomRpcCall& call) {
  const std::string& user = std::get<std::string>(call.m_Args[0]);
  const std::int16_t round = std::get<std::int16_t>(call.m_Args[1]);
  const std::int32_t hash = std::get<std::int32_t>(call.m_Args[2]);
  if (user != call.m_Sender.m_UserId) return Drop(call, "a vote in another player's name");
  if (!IsHumanSeat(user)) return Drop(call, "the voter has no seat in the match");
  // Checked before the lookup below, which creates a missing entry, so the history holds rounds 1
  // to MaxRound only.
  if (round < 1 || round > QelConstants::MaxRound) return Drop(call, "no round of a match");
  std::vector<HashInfo>& votes = m_HashHistory[round];
  // A player's newer vote replaces the older one, so the number of votes is the number of voters,
  // as CheckHashVoteError needs.
  for (std::size_t i = votes.size(); i-- > 0;)
    if (votes[i].player == user) votes.erase(votes.begin() + static_cast<std::ptrdiff_t>(i));
  votes.push_back({user, hash});
  bool differs = false;
  const std::string roomName = m_Env.m_Room ? m_Env.m_Room->CurrentRoomName() : std::string();
  // The new vote is in the list as well but equals itself and is passed over. The log names the
  // other voter, which does not say whose hash is wrong.
  for (const HashInfo& v : votes) {
    if (v.hash == hash) continue;
    differs = true;
    plat::Log::Error("Hash Sync Problem with " + v.player + "   " + roomName);
  }
  if (!differs) return;
  const std::size_t pending = static_cast<std::size_t>(
      std::count_if(m_PendingChecks.begin(), m_PendingChecks.end(), [&](const PendingCheck& c) { return c.m_Round == round; }));
  // The check waits, so that votes still on their way can count in it.
  if (pending < kMaxChecksPerRound) m_PendingChecks.push_back({EngineTime() + kHashCheckDelay, round});
}

bool NetworkRPC::CheckHashVoteError(std::int16_t round) {
  const auto it = m_HashHistory.find(round);
  // With only two votes that differ, nobody can tell which is off, so at least three are needed.
  if (it == m_HashHistory.end() || it->second.size() <= 2) return false;
  const std::optional<OwnPlayer> me = m_Env.m_Me ? m_Env.m_Me() : std::nullopt;
  if (!me) return false;
  const std::vector<HashInfo>& votes = it->second;
  const auto mine = std::find_if(votes.begin(), votes.end(), [&](const HashInfo& v) { return v.player == me->m_Name; });
  if (mine == votes.end()) return false;
  // With an own hash of 7 against 9 and 9 nobody agrees and this client leaves; against 7 and 9
  // one agrees and it stays. It also leaves when all three differ.
  int agree = 0;
  for (auto v = votes.begin(); v != votes.end(); ++v)
    if (v != mine && v->hash == mine->hash) ++agree;
  // True is returned only once m_QuitGame has been called; Update takes it as the sign to stop at
  // once.
  if (agree != 0 || !m_Env.m_BattleFlowExists || !m_Env.m_BattleFlowExists() || !m_Env.m_QuitGame) return false;
  plat::Log::Warning("Network: this client's hash of round " + std::to_string(round) + " agrees with no other vote; it leaves the match");
  m_Env.m_QuitGame();
  return true;
}

void NetworkRPC::ReportRound(std::int16_t round) {
  // Raised before sending, so that Update does not report the same round again in the next frame
  // while the message is under way.
  m_RoundReported = std::max(m_RoundReported, round);
  Send(kReportRound, RoomRpcTarget::AllBufferedViaServer, {RoomArg{round}});
}

void NetworkRPC::OnReportRound(const RoomRpcCall& call) {
  const std::int16_t round = std::get<std::int16_t>(call.m_Args[0]);
  if (!call.m_Sender.m_IsMaster) return Drop(call, "only the room's master reports rounds");
  if (round < 1 || round > QelConstants::MaxRound) return Drop(call, "no round of a match");
  // Every client keeps the highest round reported, so a client that becomes master later does not
  // repeat it.
  m_RoundReported = std::max(m_RoundReported, round);
  // Until this client has a hash of its own, reports, such as those replayed from the buffer, tell
  // the match how far the others are. After its first own hash they no longer do.
  if (m_MaxHashVoteRound == 0)
    if (Match* match = CurrentMatch()) match->SetRejoining(m_RoundReported);
}

// Gives name, place and card counts for each player: first "5" with cards 3, 4, 3, then "9" with
// an empty board, become "5,1,3:2.4:1|9,2,".
std::string NetworkRPC::FormatRoundSummary(const std::vector<std::pair<std::string, std::vector<std::int16_t>>>& ranking) {
  std::string summary;
  for (std::size_t p = 0; p < ranking.size(); ++p) {
    if (p > 0) summary += '|';
    summary += ranking[p].first + "," + std::to_string(p + 1) + ",";
    std::vector<std::pair<std::int16_t, int>> units;  // card id, board units of it; first seen first
    for (std::int16_t card : ranking[p].second) {
      auto found = std::find_if(units.begin(), units.end(), [&](const auto& u) { return u.first == card; });
      if (found == units.end()) units.push_back({card, 1});
      else ++found->second;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (i > 0) summary += '.';
      summary += std::to_string(units[i].first) + ":" + std::to_string(units[i].second);
    }
  }
  return summary;
}

std::string NetworkRPC::RoundSummary(const QelContext& context) {
  std::vector<std::pair<std::string, std::vector<std::int16_t>>> ranking;
  // The order of this list decides the places in the summary. A player without board data is still
  // added, with no cards, or those behind would move up.
  for (const QelBrainData_Player* player : QelAILibInterface::GetCurRankList(context)) {
    std::vector<std::int16_t> cards;
    if (const auto& board = player->m_DynamicStruct.BoardUnitInfoList())
      for (const auto& unit : *board) cards.push_back(unit.m_CardInfo.m_Id);
    ranking.push_back({player->m_ConstData->m_SpawnStruct.m_Name, std::move(cards)});
  }
  return FormatRoundSummary(ranking);
}

// --- The frame

void NetworkRPC::Update(float deltaTime) {
  const bool paused = MatchPaused();
  // Counts frames, not seconds, and stands still while the match is paused.
  if (m_InputBlocked > 0 && !paused) --m_InputBlocked;

  m_SyncTimeTime -= deltaTime;
  if (m_SyncTimeTime < 0) {
    // Set rather than added to, so one long frame brings one sync and not several in a row.
    m_SyncTimeTime = SyncTimeInterval;
    SyncTime();
  }

  // The start waits for the battle flow as well as the time; if the flow comes up late, the
  // elapsed time below covers the difference.
  if (m_StartGameTime != 0 && m_Env.m_BattleFlowExists && m_Env.m_BattleFlowExists()) {
    double now = m_Env.m_Room ? m_Env.m_Room->ServerTime() : 0;
    // With a start at 4294965 and the clock wrapped round to 3, now becomes 4294970.295, about 5.3
    // s after the start. Without this the start would seem far off.
    if (now < m_StartGameTime - kClockWrapTest) now += kClockWrapSeconds;  // the room clock wrapped
    if (now > m_StartGameTime) {
      const auto elapsed = static_cast<float>(now - m_StartGameTime);
      // Cleared before the callback, so that the match is started once only.
      m_StartGameTime = 0;
      if (m_Env.m_StartGame) m_Env.m_StartGame(elapsed);
    }
  }

  const std::int64_t frame = m_Env.m_FrameCount ? m_Env.m_FrameCount() : 0;
  const std::optional<OwnPlayer> me = m_Env.m_Me ? m_Env.m_Me() : std::nullopt;
  // Votes go out on every tenth frame, and only while there is an own player to name as the voter;
  // until then they stay queued.
  if (frame % 10 == 0 && me) {
    const float now = EngineTime();
    for (std::size_t i = m_HashVoteToSend.size(); i-- > 0;) {
      const HashVoteInfo vote = m_HashVoteToSend[i];
      if (now - vote.m_HashVoteTime <= kVoteDelay) continue;
      Send(kHashVote, RoomRpcTarget::AllDirect, {RoomArg{me->m_Name}, RoomArg{vote.m_HashVoteRound}, RoomArg{vote.m_HashVote}});
      plat::Log::Warning("round: " + std::to_string(vote.m_HashVoteRound) + "  hash: " + std::to_string(vote.m_HashVote));
      m_HashVoteToSend.erase(m_HashVoteToSend.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  plat::RoomService* room = m_Env.m_Room;
  // ReportRound lifts m_RoundReported to the newest round, which ends this condition, so report
  // and summary go out once. If the newest round jumps from 3 to 5, only 5 is reported.
  if (room && !room->OfflineMode() && room->InRoom() && room->IsMasterClient() && m_RoundReported < m_MaxHashVoteRound) {
    ReportRound(m_MaxHashVoteRound);
    Match* match = CurrentMatch();
    if (QelContext* context = match ? match->Context() : nullptr)
      if (m_Env.m_SendRoundSummary) m_Env.m_SendRoundSummary(RoundSummary(*context));
  }

  // The waits: the hash checks and the resume.
  const float now = EngineTime();
  // The index moves on only past an entry that stays; after an erase the next entry already stands
  // at i.
  for (std::size_t i = 0; i < m_PendingChecks.size();) {
    if (m_PendingChecks[i].m_Due > now) {
      ++i;
      continue;
    }
    const std::int16_t round = m_PendingChecks[i].m_Round;
    m_PendingChecks.erase(m_PendingChecks.begin() + static_cast<std::ptrdiff_t>(i));
    // Quitting tears the match down, this object with it: nothing of it runs after.
    if (CheckHashVoteError(round)) return;
  }
  for (std::size_t i = 0; i < m_PendingResumes.size();) {
    if (m_PendingResumes[i] > now) {
      ++i;
      continue;
    }
    // Removed whether or not it takes effect: a resume that falls due while the app is in the
    // background is used up, and the match stays paused until another one comes.
    m_PendingResumes.erase(m_PendingResumes.begin() + static_cast<std::ptrdiff_t>(i));
    const bool backgrounded = m_Env.m_AppPaused && m_Env.m_AppPaused();
    if (Match* match = CurrentMatch(); match && !backgrounded) match->SetPaused(false);
  }
}

// --- Dispatch

void NetworkRPC::Receive(const RoomRpcCall& call) {
  const auto& methods = Methods();
  const auto it = std::find_if(methods.begin(), methods.end(), [&](const auto& m) { return m.first == call.m_Method; });
  if (it == methods.end()) return Drop(call, "no such message");
  if (!ArgsMatch(call.m_Args, it->second)) return Drop(call, "its arguments do not match the message");
  // An exception ends with the message that caused it and does not reach the room service. What
  // the handler changed before it threw remains.
  try {
    if (call.m_Method == kStartGame) OnStartGame(call);
    else if (call.m_Method == kGameInput) OnGameInput(call);
    else if (call.m_Method == kHashVote) OnHashVote(call);
    else if (call.m_Method == kReportRound) OnReportRound(call);
    else if (call.m_Method == kResumeGame) OnResumeGame(call);
    else if (call.m_Method == kSyncTime) OnSyncTime(call);
  } catch (const std::exception& e) {
    Drop(call, std::string("it failed: ") + e.what());
  }
}

// --- The scene object

namespace {
// The view bound last; Live decides whether it still counts.
plat::Ref<NetworkRPCView> s_LiveView;
}

// The view counts only while it holds a core and that core is the current instance, so the result
// is null after OnDestroy or once another core has taken over.
NetworkRPCView* NetworkRPCView::Live() {
  NetworkRPCView* view = s_LiveView.Get();
  return view && view->m_Core && NetworkRPC::Instance() == view->m_Core.get() ? view : nullptr;
}

void NetworkRPCView::Bind(std::unique_ptr<NetworkRPC> core) {
  // The old core is destroyed here and may clear the instance pointer as it goes, so the new one
  // must be set afterwards.
  m_Core = std::move(core);
  NetworkRPC::SetInstance(m_Core.get());
  s_LiveView = this;
}

void NetworkRPCView::Update() {
  if (m_Core) m_Core->Update(GetEngine().Time().DeltaTime());
}

void NetworkRPCView::OnDestroy() {
  // Another view's core may be the instance by now, and it must stay so. The own one is unset
  // before it is destroyed.
  if (NetworkRPC::Instance() == m_Core.get()) NetworkRPC::SetInstance(nullptr);
  m_Core.reset();
}
