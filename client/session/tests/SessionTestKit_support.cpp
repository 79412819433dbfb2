// The session test world: clients, their hooks, the stand-in game server, the frame loop.
#include "client/session/tests/SessionTestKit.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "client/session/RoomnetLogic.h"
#include "platform/core/Random.h"
#include "platform/room/HubRoomService.h"
#include "platform/room/nats/NatsRoomService.h"
#include "platform/room/nats/testkit/NatsTestServer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace sessiontest {

// The search is pinned to position 0, so "object " finds "object X" but not "object- 5", while
// "lobby" finds both "lobby+" and "lobby-".
std::vector<std::string> SessionClient::Lines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& l : m_Log)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

bool SessionClient::Has(const std::string& line) const {
  return std::find(m_Log.begin(), m_Log.end(), line) != m_Log.end();
}

std::vector<std::string> TestNickNames() {
  return {"Amber", "Badger", "Cedar", "Dove", "Ember", "Falcon", "Ginger", "Heron", "Iris", "Juniper", "Kestrel", "Lark"};
}

// The log echo, the bot names and the cosmetic random source are reached through statics, not
// through this world. Two worlds alive at once would disturb each other, as the destructor of one
// clears the names and turns the echo on again.
SessionWorld::SessionWorld(WorldKind kind, std::uint64_t seed, plat::RoomLinkFaults faults, std::uint32_t clockStartMs)
    : m_Kind(kind), m_Faults(std::move(faults)) {
  plat::Log::SetEchoToStderr(false);
  RoomnetLogic::LinkorPlayerDetail::SetNickNameList(TestNickNames());
  plat::Cosmetic().Seed(seed);
  // Exactly one of m_Network and m_Server is made, so code for both kinds must check the pointer
  // or m_Kind. The hub runs on the driver's clock and takes the seed.
  if (kind == WorldKind::Hub) {
    m_Network = std::make_unique<plat::RoomHubScheduler>(plat::RoomHubSettings{&m_Driver.Clock(), clockStartMs, true}, seed);
  } else {
    // The room authority records a killed client gone 1.5 s after its connection closed.
    plat::NatsTestServerOptions options;
    options.m_Timings.m_GraceMs = 1500;
    m_Server = std::make_unique<plat::NatsTestServer>(options);
  }
}

// The clients are killed by hand because members are destroyed in reverse order: the rooms in
// m_Clients would otherwise go before the engine, whose managers hold sessions that refer to them.
SessionWorld::~SessionWorld() {
  while (!m_Clients.empty()) Kill(m_Clients.back());
  RoomnetLogic::LinkorPlayerDetail::SetNickNameList({});
  plat::Log::SetEchoToStderr(true);
}

// The hooks capture the client's address, which holds because m_Clients is a list and its elements
// do not move. They must not be called once Kill has erased the client.
RoomnetHooks SessionWorld::Hooks(SessionClient& c) {
  RoomnetHooks h;
  SessionClient* client = &c;
  h.OwnUid = [client] { return client->m_Uid; };
  h.MyNickName = [client] { return client->m_Name + "#1#100#0"; };
  h.ServerSeconds = [this] { return m_Driver.Clock().LocalTicks() / plat::kTicksPerSecond; };
  h.FriendRoomId = [client] { return client->m_FriendRoomId; };
  h.MatchRunning = [client] { return client->m_MatchRunning; };
  h.NetworkObjectExists = [client] { return !client->m_Objects.empty(); };
  h.NetworkObjectCreated = [client](const plat::RoomObject& o) {
    // The object is recorded before m_OnObject runs, so a callback already finds it in m_Objects
    // and in the log.
    client->m_Objects.push_back(o);
    client->m_Log.push_back("object " + o.m_TemplateName);
    if (client->m_OnObject) client->m_OnObject(*client, o);
  };
  h.NetworkObjectDestroyed = [client](int viewId) {
    // The object is taken out first, so that NetworkObjectExists no longer counts it when
    // m_OnObjectGone runs.
    std::erase_if(client->m_Objects, [&](const plat::RoomObject& o) { return o.m_ViewId == viewId; });
    client->m_Log.push_back("object- " + std::to_string(viewId));
    if (client->m_OnObjectGone) client->m_OnObjectGone(*client, viewId);
  };
  h.FailureBox = [client](int text) { client->m_Log.push_back("box " + std::to_string(text)); };
  h.CloseLoading = [client] { client->m_Log.push_back("loading-"); };
  h.OpenMatchMaking = [client] {
    // An open request is logged only when the lobby was closed, whereas a close request is logged
    // each time.
    if (!client->m_Lobby->IsOpen()) client->m_Log.push_back("lobby+");
    client->m_Lobby->Open();
  };
  h.CloseMatchMaking = [client] {
    client->m_Log.push_back("lobby-");
    client->m_Lobby->Close();
  };
  h.CloseFriendRoom = [client] { client->m_Log.push_back("friendroom-"); };
  h.RequestPvpRoom = [this, client] {
    client->m_Log.push_back("15006");
    // The answer comes in a later frame, as from a server: a request made in frame 10 is served at
    // the start of frame 12.
    m_PendingRooms.push_back({client, m_Frame + 2});
  };
  h.JoinPvpRoom = [client](std::int32_t id) { client->m_Log.push_back("15007 " + std::to_string(id)); };
  h.PvpStartFight = [client](const std::vector<std::int32_t>& uids) {
    // The ids 700 and 702 give "15008 700,702"; an empty list leaves "15008 " with its trailing
    // space.
    std::string line = "15008 ";
    for (std::size_t i = 0; i < uids.size(); ++i) {
      if (i > 0) line += ',';
      line += std::to_string(uids[i]);
    }
    client->m_Log.push_back(line);
  };
  h.FriendAttackStart = [client] { client->m_Log.push_back("15009"); };
  return h;
}

SessionClient& SessionWorld::AddClient(const std::string& uid, bool credentials) {
  // The client gets its place in the list first, because the hooks below capture its address. The
  // room must then exist before the lobby and the session are made, as both take a reference to
  // it.
  SessionClient& c = m_Clients.emplace_back();
  c.m_Uid = uid;
  c.m_Name = "P" + uid;
  if (m_Kind == WorldKind::Hub) {
    c.m_Room = std::make_unique<plat::HubRoomService>(*m_Network, m_Faults, plat::RoomClientSettings{&m_Driver.Clock(), 0});
  } else {
    plat::NatsRoomSettings settings;
    settings.m_Url = m_Server->Url();
    settings.m_Client.m_Clock = &m_Driver.Clock();
    auto nats = std::make_unique<plat::NatsRoomService>(settings);
    if (credentials) nats->SetCredentials(m_Server->Credentials(uid));
    c.m_Room = std::move(nats);
  }
  plat::GameObject& object = m_Engine.CreateObject("RoomnetManager " + uid);
  c.m_Manager = &object.AddComponent<RoomnetManager>();
  c.m_Lobby = &object.AddComponent<TestLobby>();
  c.m_Lobby->Bind(*c.m_Room);
  c.m_Manager->Attach(std::make_unique<RoomnetSession>(*c.m_Room, Hooks(c)));
  return c;
}

void SessionWorld::Kill(SessionClient& client) {
  // A waiting room request holds a pointer to this client, and Frame would follow it after the
  // erase.
  std::erase_if(m_PendingRooms, [&](const PendingRoom& p) { return p.m_Client == &client; });
  // The game object takes the lobby and the manager with its session along, so it must go while
  // the room they refer to is still there.
  if (client.m_Manager) m_Engine.DestroyNow(&client.m_Manager->GetGameObject());
  client.m_Manager = nullptr;
  client.m_Room.reset();
  for (auto it = m_Clients.begin(); it != m_Clients.end(); ++it) {
    if (&*it != &client) continue;
    // The caller's reference is dead after this, hence the immediate return.
    m_Clients.erase(it);
    return;
  }
}

void SessionWorld::Settle() {
  if (m_Kind != WorldKind::Nats) return;
  using namespace std::chrono;
  // The links' work finishes in real time; what they hand back is delivered as the frame would.
  const auto end = steady_clock::now() + seconds(2);
  for (;;) {
    bool idle = true;
    for (SessionClient& c : m_Clients) {
      auto* nats = dynamic_cast<plat::NatsRoomService*>(c.m_Room.get());
      if (nats && !nats->LinkIdle()) idle = false;
    }
    // One busy link keeps the whole world waiting, but for two real seconds at most; after that
    // the frame ends without reporting anything.
    if (idle || steady_clock::now() > end) break;
    std::this_thread::sleep_for(milliseconds(1));
    for (SessionClient& c : m_Clients)
      if (c.m_Room) c.m_Room->Pump();
  }
  // A link that is idle may still have records on their way to it (another member's calls, which
  // the server delivers after the sender's confirmation). The engine's clock, on which the
  // session's timers and the scenarios' deadlines run, may run ahead of real time only by the
  // world's time scale, so that a loaded machine's slower deliveries do not look like a silent
  // room.
  const double engineSeconds = m_Frame * static_cast<double>(kFrameSeconds);
  // Frame 200 stands for 10 engine seconds: at scale 4 it may not end before 2.5 real seconds
  // after the world was made, at scale 40 not before 0.25. A world already behind that schedule
  // does not wait.
  const auto due = m_RealStart + duration_cast<steady_clock::duration>(duration<double>(engineSeconds / m_TimeScale));
  while (steady_clock::now() < due) {
    // The sleep is cut to the time left so that it does not aim past the due time. The pumping
    // afterwards delivers what arrived meanwhile.
    std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(1), due - steady_clock::now()));
    for (SessionClient& c : m_Clients)
      if (c.m_Room) c.m_Room->Pump();
  }
}

// Due room answers come first, then the hub's due work, then the engine step in which the clients
// run, and on NATS the wait for the links.
void SessionWorld::Frame() {
  ++m_Frame;
  for (std::size_t i = 0; i < m_PendingRooms.size();) {
    if (m_PendingRooms[i].m_DueFrame > m_Frame) {
      ++i;
      continue;
    }
    SessionClient* client = m_PendingRooms[i].m_Client;
    // The client pointer was copied out before this erase. The index stays where it is, because
    // the next request slides into the same slot.
    m_PendingRooms.erase(m_PendingRooms.begin() + static_cast<std::ptrdiff_t>(i));
    if (client->m_Manager) client->S().CreatePvpRoom(std::to_string(m_NextRoomId++), client->m_FirstBattleDone);
  }
  if (m_Network) m_Network->RunDue();
  m_Driver.Step(kFrameSeconds);
  Settle();
}

// Rounds to whole frames, so 1 second is 20 frames, and runs at least one even for 0.
void SessionWorld::Run(double seconds) {
  const int frames = std::max(1, static_cast<int>(seconds / kFrameSeconds + 0.5));
  for (int i = 0; i < frames; ++i) Frame();
}

bool SessionWorld::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  for (double t = 0; t < maxSeconds; t += kFrameSeconds) {
    Frame();
    if (done()) return true;
  }
  return done();
}

// Before Bind there is no room to build the logic on, so only the flag changes and Open keeps the
// lobby closed.
void TestLobby::Close() {
  m_Open = false;
  if (m_Room) m_Logic = std::make_unique<MatchMakingLogic>(*m_Room);  // a new lobby starts its timer anew
}

void TestLobby::Update() {
  if (!m_Open || !m_Logic || !m_Room) return;
  // Offline mode has no connection to lose, so there only leaving the room closes the lobby.
  if (!m_Room->InRoom() || (!m_Room->IsConnected() && !m_Room->OfflineMode())) {
    Close();
    return;
  }
  const std::int64_t frame = GetEngine().Time().FrameCount();
  // At 0.05 s a frame the list is refreshed every 1.5 s, and the bot step follows 0.75 s later, on
  // a list that is 15 frames old.
  if (frame % 30 == 0) m_Logic->UpdatePlayerInfoList();
  if (frame % 30 == 15) m_Logic->UpdateBot(GetEngine().Time().UnscaledTime());
}

}  // namespace sessiontest
