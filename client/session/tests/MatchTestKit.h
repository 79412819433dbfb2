// Test kit of the match messages: session clients (SessionTestKit.h) that each run the message
// core on their room's network object, a simulation of their own (started at the agreed room time,
// ticked from the play-mode clock as the client's single-game mode does, replaying without events
// below a rejoin round), and, for a human seat, a scripted player whose inputs go through the
// core. The game data comes from $QEL_DATA_DIR.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/session/NetworkRPC.h"
#include "client/session/tests/MatchSim.h"
#include "client/session/tests/SessionTestKit.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelGameMode.h"

namespace sessiontest {

// The sanitizer build runs about twenty times slower: its whole-match scenarios stop earlier.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// A session client with its match side.
struct MatchPlayer {
  SessionClient* m_Client = nullptr;
  std::unique_ptr<NetworkRPC> m_Core;
  std::unique_ptr<TestMatch> m_Match;
  std::unique_ptr<ScriptedHuman> m_Scripted;
  bool m_Human = true;             // a scripted player sends inputs for the own seat
  float m_QuitAt = -1;             // engine time when the core asked to quit
  float m_LoadSeconds = 0;         // how long its battle scene loads after the start message
  float m_StartMessageAt = -1;     // engine time of the start message
  std::vector<std::string> m_Summaries;  // the round summaries sent to the game server
  int m_ConnectionBoxes = 0;
  int m_InputsSent = 0;
  // Runs on every input the scripted player makes, before the core gates and sends it.
  std::function<void(MatchPlayer&, QelInput&)> m_OnInput;

  NetworkRPC& Core() const { return *m_Core; }
  RoomnetSession& S() const { return m_Client->S(); }
  const std::string& Uid() const { return m_Client->m_Uid; }
  // The own player's brain in the own simulation, once the match runs.
  std::optional<NetworkRPC::OwnPlayer> Me() const;
};

class MatchWorld {
 public:
  explicit MatchWorld(WorldKind kind = WorldKind::Hub, std::uint64_t seed = 1, plat::RoomLinkFaults faults = {},
                      std::uint32_t clockStartMs = 0);
  ~MatchWorld();

  // A new client whose core and simulation come with the room's network object.
  MatchPlayer& Add(const std::string& uid, bool human = true);
  // The client's process ends at once.
  void Kill(MatchPlayer& player);

  void Frame();
  void Run(double seconds);
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);

  // Every player that has joined a random room of `seats`, the first first, and the match started.
  bool StartRandomMatch(const std::vector<MatchPlayer*>& players, int seats, double maxSeconds = 30);
  // Runs until every live player's match has ended (or maxSeconds of engine time have passed).
  bool RunToGameEnd(double maxSeconds);

  SessionWorld& Sessions() { return m_Sessions; }
  std::vector<std::unique_ptr<MatchPlayer>>& Players() { return m_Players; }
  float Now() { return m_Sessions.Engine().Time().Time(); }

 private:
  NetworkRPC::Env Env(MatchPlayer& player);
  SessionWorld m_Sessions;
  std::vector<std::unique_ptr<MatchPlayer>> m_Players;
};

// The game data for matches ($QEL_DATA_DIR), loaded once; false (with a test failure) without it.
bool LoadMatchData();

}  // namespace sessiontest
