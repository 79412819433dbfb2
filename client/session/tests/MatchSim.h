// A client's simulation as the tests and benchmarks of the battle session run it (no test
// framework): the match's context ticked from a play-mode clock as the client's single-game mode
// ticks it, replaying without events below a rejoin round; and a scripted human seat.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/session/NetworkRPC.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelGameMode.h"
#include "simulation/state/QelInput.h"

namespace sessiontest {

// The simulation of one client: a context ticked while the play-mode clock is ahead of the frame
// time, at most 64 ticks an engine frame.
class TestMatch final : public NetworkRPC::Match {
 public:
  using HashHook = std::function<void(std::int16_t round, std::int32_t hash)>;
  explicit TestMatch(HashHook onHash);
  ~TestMatch() override;

  QelContext* Context() override { return m_Context.get(); }
  bool Paused() const override { return m_Paused; }
  void SetPaused(bool paused) override { m_Paused = paused; }
  void IncreaseElapsedTime(float seconds) override { m_Elapsed += seconds; }
  void SetRejoining(std::int16_t round) override { m_RejoinRound = round; }
  float ElapsedTime() override { return m_Elapsed; }

  // The game starts with these seats; the play-mode clock starts at `elapsed`.
  void Start(const std::vector<std::string>& seats, eGameMode mode, float elapsed);
  // One engine frame of dt seconds: the clock runs (unless paused), then the ticks it allows.
  void Frame(float dt);

  bool Started() const { return m_Started; }
  bool Rejoining() const;
  std::int16_t Round() const;
  float Elapsed() const { return m_Elapsed; }
  float FrameTime() const;
  int GameEnds() const { return m_GameEnds; }
  int Ticks() const { return m_Ticks; }
  // The hash of each round this simulation raised (below a rejoin round none are raised).
  const std::map<int, std::int32_t>& Hashes() const { return m_Hashes; }

 private:
  std::unique_ptr<QelContext> m_Context;
  HashHook m_OnHash;
  bool m_Started = false;
  bool m_Paused = false;
  float m_Elapsed = 0;
  std::int16_t m_RejoinRound = 0;
  int m_GameEnds = 0;
  int m_Ticks = 0;
  std::map<int, std::int32_t> m_Hashes;
};

// A human seat played by a script, as a player would through the screens: every half second of
// the preparation one input (take dropped items, sell from a crowded bench, deploy, move a board
// unit, lock, refresh, buy), stamped as the client stamps its inputs.
class ScriptedHuman {
 public:
  explicit ScriptedHuman(std::int64_t playerBrainId) : m_PlayerBrainId(playerBrainId) {}
  std::unique_ptr<QelInput> Act(QelContext& context);

 private:
  std::int64_t m_PlayerBrainId;
  std::int32_t m_NextTick = 0;
  int m_Actions = 0;
};

}  // namespace sessiontest
