// Benchmarks of the simulation on headless eight-bot matches: one battle tick in the middle of a
// match, a snapshot copy of that frame, a rollback of 30 frames with the re-run, a whole match.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelFrameData.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace {

constexpr int kSeats = 8;
constexpr int kMidRound = 10;
constexpr int32_t kMaxTicks = 400000;
constexpr double kTickSeconds = 0.05;

std::vector<std::string> Bots(const std::string& seed) {
    std::vector<std::string> uids;
    for (int i = 1; i <= kSeats; ++i) {
        std::string uid(1, '-');
        uid += std::to_string(i);
        uid += '#';
        uid += seed;
        uids.push_back(uid);
    }
    return uids;
}

bool InBattle(qelsim::HeadlessMatch& match) {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&match.Context());
    return level != nullptr && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Run;
}

// A match two seconds into the battle of round 10 (or as far as it got).
std::unique_ptr<qelsim::HeadlessMatch> MidGame() {
    qelsim::LoadGameData("");
    auto match = std::make_unique<qelsim::HeadlessMatch>(Bots("bench"), eGameMode::Pvp);
    while (!match->Ended() && match->FrameCount() < kMaxTicks && !(match->Round() >= kMidRound && InBattle(*match))) {
        match->Tick();
    }
    for (int i = 0; i < 40 && !match->Ended(); ++i) match->Tick();
    return match;
}

void BM_MidGameTick(benchmark::State& state) {
    auto match = MidGame();
    QelFrameData start;
    match->Context().CurrentFrame().CopyTo(start);
    int ticks = 0;
    for (auto _ : state) {
        match->Tick();
        if (++ticks == 60) {
            state.PauseTiming();
            start.CopyTo(match->Context().CurrentFrame());
            ticks = 0;
            state.ResumeTiming();
        }
    }
    state.counters["game_s_per_wall_s"] = benchmark::Counter(kTickSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MidGameTick)->Unit(benchmark::kMicrosecond);

void BM_SnapshotCopy(benchmark::State& state) {
    auto match = MidGame();
    QelFrameData copy;
    for (auto _ : state) {
        match->Context().CurrentFrame().CopyTo(copy);
        benchmark::DoNotOptimize(copy.FrameCount());
    }
}
BENCHMARK(BM_SnapshotCopy)->Unit(benchmark::kMicrosecond);

void BM_Rollback30(benchmark::State& state) {
    auto match = MidGame();
    QelFrameData back;
    match->Context().CurrentFrame().CopyTo(back);
    for (int i = 0; i < 30; ++i) match->Tick();
    const int32_t now = match->FrameCount();
    for (auto _ : state) {
        back.CopyTo(match->Context().CurrentFrame());
        while (match->FrameCount() < now) QelAILibInterface::UpdateAI(match->Context());
    }
}
BENCHMARK(BM_Rollback30)->Unit(benchmark::kMillisecond);

void BM_WholeMatch8(benchmark::State& state) {
    qelsim::LoadGameData("");
    int64_t frames = 0;
    int seed = 0;
    for (auto _ : state) {
        qelsim::HeadlessMatch match(Bots(std::to_string(++seed)), eGameMode::Pvp);
        match.RunToEnd(kMaxTicks);
        frames += match.FrameCount();
        benchmark::DoNotOptimize(match.Hashes().size());
    }
    state.counters["game_s_per_wall_s"] = benchmark::Counter(static_cast<double>(frames) * kTickSeconds,
                                                             benchmark::Counter::kIsRate);
    state.counters["frames_per_match"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WholeMatch8)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
