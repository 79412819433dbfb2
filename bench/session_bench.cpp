// Benchmarks of the battle session's message core on a recorded match (two scripted humans and
// two bots): receiving one round's inputs as room messages, and the start-up catch-up of a client
// that rejoins at round 20 (the start message, every input and the reports from the room's buffer,
// then the simulation caught up at 64 ticks a frame without events), each against a plain replay
// of the same inputs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "client/session/NetworkRPC.h"
#include "client/session/tests/MatchSim.h"
#include "platform/core/Log.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelInput.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace {

using sessiontest::ScriptedHuman;
using sessiontest::TestMatch;

const std::vector<std::string> kSeats{"101", "102", "-7", "-8"};
constexpr int kRejoinRound = 20;
constexpr int kMeasuredRound = 10;

struct Recorded {
  std::uint8_t m_Seat = 0;  // 1 or 2
  std::int16_t m_Round = 0;
  std::vector<std::uint8_t> m_Bytes;
};

struct Recording {
  std::vector<Recorded> m_Inputs;
  int32_t m_FramesToRound[64] = {};  // the first frame of each round
};

std::vector<std::uint8_t> Bytes(const QelInput& input) {
  QelByteWriteStream s;
  input.WriteToStream(s);
  return s.Result();
}

std::int16_t RoundOf(QelContext& c) {
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&c);
  return level ? level->m_DynamicStruct.m_Round : 0;
}

// The match once, with the humans' inputs recorded by round, up to the start of round 21.
const Recording& Record() {
  static Recording recording = [] {
    plat::Log::SetEchoToStderr(false);
    qelsim::LoadGameData("");
    Recording r;
    auto context = QelAILibInterface::CreateContext();
    QelAILibInterface::Input(*context, std::make_shared<QelInput_StartGame>(*context, kSeats, eGameMode::Pvp));
    ScriptedHuman humans[2] = {ScriptedHuman(1), ScriptedHuman(2)};
    for (int tick = 0; tick < 200000 && RoundOf(*context) <= kRejoinRound; ++tick) {
      QelAILibInterface::UpdateAI(*context);
      const std::int16_t round = RoundOf(*context);
      if (round > 0 && r.m_FramesToRound[round] == 0) r.m_FramesToRound[round] = QelAILibInterface::CurrentFrameCount(*context);
      for (std::uint8_t seat = 1; seat <= 2; ++seat) {
        std::unique_ptr<QelInput> input = humans[seat - 1].Act(*context);
        if (!input) continue;
        r.m_Inputs.push_back({seat, round, Bytes(*input)});
        QelAILibInterface::Input(*context, std::shared_ptr<QelInput>(std::move(input)));
      }
    }
    return r;
  }();
  return recording;
}

plat::RoomRpcCall Call(const char* method, plat::RoomArgs args, const std::string& from, bool master) {
  plat::RoomRpcCall c;
  c.m_ViewId = 1;
  c.m_Method = method;
  c.m_Args = std::move(args);
  c.m_Sender = plat::RoomSender{from == "101" ? 1 : 2, from, master};
  return c;
}

// A core of seat "102" in a room without a service: what it would send is dropped.
struct Client {
  std::unique_ptr<TestMatch> m_Match;
  std::unique_ptr<NetworkRPC> m_Core;
  float m_Elapsed = 0;
  explicit Client(bool rejoin) {
    NetworkRPC::Env env;
    env.m_OwnUid = "102";
    env.m_IsRejoin = [rejoin] { return rejoin; };
    env.m_Match = [this]() -> NetworkRPC::Match* { return m_Match.get(); };
    env.m_OnStartMessage = [this](const std::string&) { m_Match = std::make_unique<TestMatch>(nullptr); };
    env.m_BattleFlowExists = [this] { return m_Match != nullptr; };
    env.m_StartGame = [this](float elapsed) {
      if (m_Core->RoundReported() > 0) m_Match->SetRejoining(m_Core->RoundReported());
      m_Match->Start(m_Core->m_RoomPlayers, eGameMode::Pvp, elapsed);
    };
    m_Core = std::make_unique<NetworkRPC>(env, 1);
    m_Core->Receive(Call(NetworkRPC::kStartGame,
                         {plat::RoomArg{100.0}, plat::RoomArg{kSeats}, plat::RoomArg{std::vector<std::string>(4, "n#1#1#0")}}, "101", true));
  }
  void Receive(const Recorded& r) {
    m_Core->Receive(Call(NetworkRPC::kGameInput, {plat::RoomArg{r.m_Bytes}}, r.m_Seat == 1 ? "101" : "102", false));
  }
};

// One round's inputs arriving as room messages at a core whose match stands at the round's start.
void BM_ReceiveRoundInputs(benchmark::State& state) {
  const Recording& rec = Record();
  std::vector<const Recorded*> round;
  for (const Recorded& r : rec.m_Inputs)
    if (r.m_Round == kMeasuredRound) round.push_back(&r);
  double received = 0, simulated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Client client(false);
    client.m_Match->Start(kSeats, eGameMode::Pvp, 0);
    for (const Recorded& r : rec.m_Inputs)
      if (r.m_Round < kMeasuredRound) client.Receive(r);
    while (QelAILibInterface::CurrentFrameCount(*client.m_Match->Context()) < rec.m_FramesToRound[kMeasuredRound])
      QelAILibInterface::UpdateAI(*client.m_Match->Context());
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    for (const Recorded* r : round) client.Receive(*r);
    QelAILibInterface::UpdateAI(*client.m_Match->Context());  // files them
    const auto t1 = std::chrono::steady_clock::now();
    while (QelAILibInterface::CurrentFrameCount(*client.m_Match->Context()) < rec.m_FramesToRound[kMeasuredRound + 1])
      QelAILibInterface::UpdateAI(*client.m_Match->Context());
    const auto t2 = std::chrono::steady_clock::now();
    received += std::chrono::duration<double>(t1 - t0).count();
    simulated += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["inputs"] = static_cast<double>(round.size());
  state.counters["us_per_input"] = 1e6 * received / static_cast<double>(state.iterations()) / static_cast<double>(round.size());
  state.counters["receive_over_round_ticks"] = received / simulated;
}
BENCHMARK(BM_ReceiveRoundInputs)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The rejoin at round 20: the room's buffer (start, every input, the reports 1 to 20), then the
// simulation caught up to the elapsed time at 64 ticks a frame; against a plain replay of the
// same inputs to the same frame.
void BM_RejoinCatchUpRound20(benchmark::State& state) {
  const Recording& rec = Record();
  const int32_t target = rec.m_FramesToRound[kRejoinRound];
  const float elapsed = static_cast<float>(target) * 0.05f;
  double catchUp = 0, replay = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    Client client(true);
    for (const Recorded& r : rec.m_Inputs)
      if (r.m_Round < kRejoinRound) client.Receive(r);
    for (std::int16_t round = 1; round < kRejoinRound; ++round)
      client.m_Core->Receive(Call(NetworkRPC::kReportRound, {plat::RoomArg{round}}, "101", true));
    // The start, as the battle flow makes it for a client that joins a running match.
    client.m_Match->SetRejoining(client.m_Core->RoundReported());
    client.m_Match->Start(kSeats, eGameMode::Pvp, elapsed);
    while (QelAILibInterface::CurrentFrameCount(*client.m_Match->Context()) < target) client.m_Match->Frame(0.0f);
    const int32_t reached = QelAILibInterface::CurrentFrameCount(*client.m_Match->Context());
    const auto t1 = std::chrono::steady_clock::now();

    auto context = QelAILibInterface::CreateContext();
    QelAILibInterface::Input(*context, std::make_shared<QelInput_StartGame>(*context, kSeats, eGameMode::Pvp));
    for (const Recorded& r : rec.m_Inputs) {
      if (r.m_Round >= kRejoinRound) continue;
      QelByteReadStream stream(r.m_Bytes);
      QelAILibInterface::Input(*context, QelInputFactory::CreateInput(stream));
    }
    while (QelAILibInterface::CurrentFrameCount(*context) < reached) QelAILibInterface::UpdateAI(*context);
    const auto t2 = std::chrono::steady_clock::now();
    if (QelAILibInterface::GetHash(*context) != QelAILibInterface::GetHash(*client.m_Match->Context()))
      state.SkipWithError("the caught-up match differs from the replay");
    catchUp += std::chrono::duration<double>(t1 - t0).count();
    replay += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["catch_up_ms"] = 1e3 * catchUp / static_cast<double>(state.iterations());
  state.counters["replay_ms"] = 1e3 * replay / static_cast<double>(state.iterations());
  state.counters["catch_up_over_replay"] = catchUp / replay;
  state.counters["inputs"] = static_cast<double>(rec.m_Inputs.size());
}
BENCHMARK(BM_RejoinCatchUpRound20)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
