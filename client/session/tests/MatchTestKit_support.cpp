// The match test world: cores, simulations and scripted players on session clients.
#include "client/session/tests/MatchTestKit.h"


#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace sessiontest {


// Both failures are recorded with ADD_FAILURE and not thrown, so the caller goes on while the test
// is already marked failed. The MatchWorld constructor drops the result and relies on that.
bool LoadMatchData() {
  const char* dir = std::getenv("QEL_DATA_DIR");
  if (!dir) {
    ADD_FAILURE() << "QEL_DATA_DIR is not set";
    return false;
  }
  try {
    qelsim::LoadGameData(dir);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the game data did not load: " << e.what();
    return false;
  }
  return true;
}

// --- MatchPlayer

std::optional<NetworkRPC::OwnPlayer> MatchPlayer::Me() const {
  // A match that has not started has no brains to search. Frame takes the empty result as "not
  // yet" and asks again on the next frame.
  if (!m_Match || !m_Match->Started()) return std::nullopt;
  QelContext& context = *m_Match->Context();
  std::vector<QelBrainData*> players;
  QelAILibInterface::GetBrains(context, eQelAIType::Player, &players);
  const bool pvp = QelAILibInterface::GetGameMode(context) == eGameMode::Pvp;
  for (QelBrainData* brain : players) {
    const std::string& name = brain->m_ConstData->m_SpawnStruct.m_Name;
    // In Pvp the own seat is the brain whose spawn name is the user id, so "701" finds its brain
    // whatever id that brain has. In the other modes the own player is taken to be brain 1.
    if (pvp ? name == Uid() : brain->BrainId() == 1) return NetworkRPC::OwnPlayer{brain->BrainId(), name};
  }
  return std::nullopt;
}

// --- MatchWorld

MatchWorld::MatchWorld(WorldKind kind, std::uint64_t seed, plat::RoomLinkFaults faults, std::uint32_t clockStartMs)
    : m_Sessions(kind, seed, std::move(faults), clockStartMs) {
  // A match runs for minutes of engine time: on NATS it may run well ahead of real time (its
  // lockstep waits for the inputs whatever the clock says).
  m_Sessions.SetTimeScale(40);
  LoadMatchData();
}

// Kill erases the player from m_Players, which is what ends the loop. It also drops each core
// while the session world and the room it uses still exist.
MatchWorld::~MatchWorld() {
  while (!m_Players.empty()) Kill(*m_Players.back());
}

// The callbacks keep a raw pointer to the player. It stays valid when m_Players grows, because the
// vector holds unique_ptrs, and Kill destroys the core before the player.
NetworkRPC::Env MatchWorld::Env(MatchPlayer& p) {
  NetworkRPC::Env env;
  MatchPlayer* player = &p;
  plat::Engine* engine = &m_Sessions.Engine();
  env.m_Room = &p.m_Client->Room();
  env.m_OwnUid = p.Uid();
  env.m_OwnNickName = [player] { return player->m_Client->m_Name + "#1#100#0"; };
  env.m_IsRejoin = [player] { return player->S().isRejoin; };
  env.m_Match = [player]() -> NetworkRPC::Match* { return player->m_Match.get(); };
  env.m_Me = [player] { return player->Me(); };
  env.m_EngineTime = [engine] { return engine->Time().Time(); };
  env.m_FrameCount = [engine] { return engine->Time().FrameCount(); };
  env.m_OnStartMessage = [this, player](const std::string& roomName) {
    player->m_StartMessageAt = Now();
    player->S().NoteMatchStarted(roomName);
    // The simulation is only created here and m_StartGame starts it later. Its hash callback
    // checks the core, because teardown resets the core before the match.
    player->m_Match = std::make_unique<TestMatch>([player](std::int16_t round, std::int32_t hash) {
      if (player->m_Core) player->m_Core->HashVote(round, hash);
    });
  };
  // With m_LoadSeconds 20 and a start message at 12.0 the scene exists from 32.0 on; with 0 it
  // exists as soon as the match object does.
  env.m_BattleFlowExists = [this, player] { return player->m_Match != nullptr && Now() - player->m_StartMessageAt >= player->m_LoadSeconds; };
  env.m_StartGame = [player](float elapsed) {
    NetworkRPC& core = *player->m_Core;
    // A reported round above 0 means the room's match is already under way. The round is handed
    // over before Start, so that the simulation begins in replay.
    if (core.RoundReported() > 0) player->m_Match->SetRejoining(core.RoundReported());
    const bool offline = player->m_Client->Room().OfflineMode();
    player->m_Match->Start(core.m_RoomPlayers, offline ? eGameMode::Pve : eGameMode::Pvp, elapsed);
  };
  env.m_QuitGame = [this, player] {
    // Only the first request sets the time, since -1 stands for "has not asked"; repeated requests
    // leave it alone.
    if (player->m_QuitAt < 0) player->m_QuitAt = Now();
  };
  env.m_ConnectionBox = [player] { ++player->m_ConnectionBoxes; };
  env.m_SendRoundSummary = [player](const std::string& summary) { player->m_Summaries.push_back(summary); };
  env.m_AppPaused = [] { return false; };
  return env;
}

// The client is not connected yet, so both object callbacks are in place before a room can make
// its network object. Until then the player has neither core nor simulation.
MatchPlayer& MatchWorld::Add(const std::string& uid, bool human) {
  auto p = std::make_unique<MatchPlayer>();
  MatchPlayer* player = p.get();
  player->m_Human = human;
  player->m_Client = &m_Sessions.AddClient(uid);
  player->m_Client->m_OnObject = [this, player](SessionClient&, const plat::RoomObject& object) {
    player->m_Core = std::make_unique<NetworkRPC>(Env(*player), object.m_ViewId);
    player->m_Core->Create();
  };
  player->m_Client->m_OnObjectGone = [player](SessionClient&, int) {
    // The core goes before the match, because its Env hands out a raw pointer to that match. A
    // later network object starts again with a new core, and the scripted player is rebuilt for
    // the brain id found then.
    player->m_Scripted.reset();
    player->m_Core.reset();
    player->m_Match.reset();
  };
  m_Players.push_back(std::move(p));
  return *player;
}

void MatchWorld::Kill(MatchPlayer& player) {
  player.m_Scripted.reset();
  player.m_Core.reset();
  player.m_Match.reset();
  // This erases the SessionClient itself, so m_Client dangles from here on and may not be used
  // below.
  if (player.m_Client) m_Sessions.Kill(*player.m_Client);
  for (auto it = m_Players.begin(); it != m_Players.end(); ++it) {
    if (it->get() != &player) continue;
    m_Players.erase(it);
    return;
  }
}

// The session frame runs first and brings in the room's messages, then every core updates, then
// every simulation ticks. Only after that do the scripted players act, so they decide on this
// frame's state.
void MatchWorld::Frame() {
  m_Sessions.Frame();
  const float dt = SessionWorld::kFrameSeconds;
  for (auto& p : m_Players)
    if (p->m_Core) p->m_Core->Update(dt);
  for (auto& p : m_Players)
    if (p->m_Match) p->m_Match->Frame(dt);
  for (auto& p : m_Players) {
    if (!p->m_Human || !p->m_Core || !p->m_Match || p->m_QuitAt >= 0) continue;
    if (!p->m_Scripted) {
      const std::optional<NetworkRPC::OwnPlayer> me = p->Me();
      if (!me) continue;
      p->m_Scripted = std::make_unique<ScriptedHuman>(me->m_BrainId);
    }
    TestMatch& match = *p->m_Match;
    // No input is made from a state that is replaying or more than a second behind its clock. At
    // Elapsed 62.0 a FrameTime of 60.5 is skipped, while 61.2 may act.
    if (match.Rejoining() || match.Elapsed() - match.FrameTime() > 1.0f) continue;
    std::unique_ptr<QelInput> input = p->m_Scripted->Act(*match.Context());
    if (!input) continue;
    // The hook gets the input before it is moved into the core, so it can still change it.
    if (p->m_OnInput) p->m_OnInput(*p, *input);
    ++p->m_InputsSent;
    p->m_Core->Input(std::shared_ptr<QelInput>(std::move(input)));
  }
  // A client that quit leaves the room (its network object goes with it).
  for (auto& p : m_Players)
    if (p->m_QuitAt >= 0 && p->m_Client->Room().InRoom()) p->m_Client->Room().LeaveRoom(false);
}

void MatchWorld::Run(double seconds) {
  // Adding 0.5 rounds to the nearest frame: 0.1 s divided by the float 0.05 falls just below 2 and
  // would otherwise be cut to 1. At least one frame runs.
  const int frames = std::max(1, static_cast<int>(seconds / SessionWorld::kFrameSeconds + 0.5));
  for (int i = 0; i < frames; ++i) Frame();
}

// The condition is checked after each frame, so at least one frame runs before it can succeed.
// With maxSeconds 0 no frame runs and only the final check counts.
bool MatchWorld::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  for (double t = 0; t < maxSeconds; t += SessionWorld::kFrameSeconds) {
    Frame();
    if (done()) return true;
  }
  return done();
}

// The list may not be empty. The first player must be in its room before the others ask for a
// random one, so that there is a room for them to find; they then follow two frames apart.
bool MatchWorld::StartRandomMatch(const std::vector<MatchPlayer*>& players, int seats, double maxSeconds) {
  for (MatchPlayer* p : players) p->S().Players_In_Room = static_cast<std::uint8_t>(seats);
  players.front()->S().JoinRandom();
  if (!RunUntil([&] { return players.front()->m_Client->Room().InRoom(); }, 10)) return false;
  for (std::size_t i = 1; i < players.size(); ++i) {
    players[i]->S().JoinRandom();
    Run(0.1);
  }
  return RunUntil(
      [&] {
        for (MatchPlayer* p : players)
          if (!p->m_Match || !p->m_Match->Started()) return false;
        return true;
      },
      maxSeconds);
}

// A player without a match does not hold up the end, which covers a client that quit and lost its
// network object. If nobody has a match, this returns true after one frame.
bool MatchWorld::RunToGameEnd(double maxSeconds) {
  return RunUntil(
      [&] {
        for (auto& p : m_Players)
          if (p->m_Match && p->m_Match->GameEnds() == 0) return false;
        return true;
      },
      maxSeconds);
}

}  // namespace sessiontest
