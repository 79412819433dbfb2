// Benchmarks of the simulation on headless eight-bot matches: one battle tick in the middle of a
// match, a snapshot copy of that frame (into a fresh frame, and into the match's ring of snapshots
// as the match takes them), a rollback of 30 frames with the re-run (mid-game and over
// the windows of a whole battle), a whole match, and the heap allocations of the ticks of a
// battle round, counted by the program's counting allocator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/host/QelCountingAllocator.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/QelFrameManager.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace {

constexpr int kSeats = 8;
constexpr int kMidRound = 10;
constexpr int32_t kMaxTicks = 400000;
constexpr double kTickSeconds = 0.05;
constexpr int32_t kRollbackFrames = 30;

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

// A match at the start of the battle of the round (or as far as it got).
std::unique_ptr<qelsim::HeadlessMatch> AtBattleOf(int round) {
    qelsim::LoadGameData("");
    auto match = std::make_unique<qelsim::HeadlessMatch>(Bots("bench"), eGameMode::Pvp);
    while (!match->Ended() && match->FrameCount() < kMaxTicks && !(match->Round() >= round && InBattle(*match))) {
        match->Tick();
    }
    return match;
}

// A match two seconds into the battle of round 10.
std::unique_ptr<qelsim::HeadlessMatch> MidGame() {
    auto match = AtBattleOf(kMidRound);
    for (int i = 0; i < 40 && !match->Ended(); ++i) match->Tick();
    return match;
}

// Slot counters of every kind: they grow with every brain added, so a tick that leaves them as
// they were made no brain.
std::array<int32_t, kQelAITypeCount> SlotCounters(QelContext& context) {
    std::array<int32_t, kQelAITypeCount> counters{};
    for (int k = 0; k < kQelAITypeCount; ++k) {
        counters[static_cast<std::size_t>(k)] = context.CurrentFrame().GetBrainList(static_cast<eQelAIType>(k))->m_Index;
    }
    return counters;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = qel_bench::Allocations();
        match->Context().CurrentFrame().CopyTo(copy);
        allocations += qel_bench::Allocations() - before;
        benchmark::DoNotOptimize(copy.FrameCount());
    }
    // The first copy fills an empty frame; the later ones overwrite it.
    state.counters["allocs_per_copy"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SnapshotCopy)->Unit(benchmark::kMicrosecond);

// The snapshot as the match takes it: every 30 frames from the match's start the current frame is
// copied into the oldest of the six ring entries of a frame manager, as the match's own frame
// manager does (so the entry was last written 180 frames earlier). The copies in the battle of
// round 10 are timed; the counters give their median and slowest, and their allocations.
void BM_SnapshotInMatch(benchmark::State& state) {
    constexpr int kRing = 6;
    for (auto _ : state) {
        state.PauseTiming();
        qelsim::LoadGameData("");
        qelsim::HeadlessMatch match(Bots("bench"), eGameMode::Pvp);
        // The ring entries of a frame manager of its own, made as the match's are.
        QelFrameManager manager;
        auto& entries = const_cast<QelStaticRingBuffer<QelFrameData>&>(manager.RingBuffer());
        std::vector<QelFrameData*> ring;
        for (int i = 0; i < kRing; ++i) ring.push_back(&entries.Get(i));
        std::vector<double> times;
        uint64_t allocations = 0;
        int taken = 0;
        bool battleSeen = false;
        while (!match.Ended() && match.FrameCount() < kMaxTicks) {
            const bool timed = match.Round() == kMidRound && InBattle(match);
            if (battleSeen && !timed) break;
            battleSeen = battleSeen || timed;
            if (match.FrameCount() % QelFrameManager::kSnapshotInterval == 0) {
                QelFrameData& into = *ring[static_cast<std::size_t>(taken % kRing)];
                ++taken;
                const uint64_t before = qel_bench::Allocations();
                const auto start = std::chrono::steady_clock::now();
                match.Context().CurrentFrame().CopyTo(into);
                const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
                if (timed) {
                    allocations += qel_bench::Allocations() - before;
                    times.push_back(took.count());
                }
            }
            match.Tick();
        }
        state.ResumeTiming();
        if (times.empty()) {
            state.SkipWithError("no battle to take snapshots in");
            return;
        }
        state.counters["snapshots"] = static_cast<double>(times.size());
        state.counters["median_us"] = Median(times);
        state.counters["slowest_us"] = *std::max_element(times.begin(), times.end());
        state.counters["allocs"] = static_cast<double>(allocations);
    }
}
BENCHMARK(BM_SnapshotInMatch)->Unit(benchmark::kMillisecond)->Iterations(1);

// Out of line, so that a profiler can be told to count this copy alone
// (valgrind --tool=callgrind --toggle-collect='*CopyIntoRingEntry*').
__attribute__((noinline)) void CopyIntoRingEntry(const QelFrameData& from, QelFrameData& into) { from.CopyTo(into); }

// The in-match snapshot over and over: a ring of six snapshot frames is filled as the match fills
// its own (a copy every 30 frames), through the battle of round 10; each timed iteration is one
// copy into the oldest entry after the 30 ticks since the last (untimed). When the battle ends,
// the match goes back to its start.
void BM_SnapshotInBattle(benchmark::State& state) {
    constexpr int kRing = 6;
    auto match = AtBattleOf(kMidRound);
    QelFrameData start;
    match->Context().CurrentFrame().CopyTo(start);
    QelFrameManager manager;
    auto& entries = const_cast<QelStaticRingBuffer<QelFrameData>&>(manager.RingBuffer());
    std::size_t next = 0;
    auto advance = [&] {
        for (int i = 0; i < QelFrameManager::kSnapshotInterval; ++i) {
            match->Tick();
            if (match->Ended() || !InBattle(*match)) start.CopyTo(match->Context().CurrentFrame());
        }
    };
    for (int i = 0; i < kRing; ++i) {
        match->Context().CurrentFrame().CopyTo(entries.At(i));
        advance();
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = qel_bench::Allocations();
        CopyIntoRingEntry(match->Context().CurrentFrame(), entries.At(static_cast<int32_t>(next)));
        allocations += qel_bench::Allocations() - before;
        next = (next + 1) % kRing;
        state.PauseTiming();
        advance();
        state.ResumeTiming();
    }
    state.counters["allocs_per_copy"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SnapshotInBattle)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_Rollback30(benchmark::State& state) {
    auto match = MidGame();
    QelFrameData back;
    match->Context().CurrentFrame().CopyTo(back);
    for (int i = 0; i < kRollbackFrames; ++i) match->Tick();
    const int32_t now = match->FrameCount();
    for (auto _ : state) {
        back.CopyTo(match->Context().CurrentFrame());
        while (match->FrameCount() < now) QelAILibInterface::UpdateAI(match->Context());
    }
}
BENCHMARK(BM_Rollback30)->Unit(benchmark::kMillisecond);

// Rollbacks of 30 frames with their re-run over every 30-frame window of the battle of round 10:
// each window is rolled back and re-run many times; the counters give the median over the
// windows of each window's median time, and the slowest window's.
void BM_Rollback30Battle(benchmark::State& state) {
    auto match = AtBattleOf(kMidRound);
    struct Window {
        QelFrameData m_Start;
        int32_t m_End = 0;
        std::vector<double> m_Times;
    };
    std::vector<std::unique_ptr<Window>> windows;
    while (!match->Ended() && InBattle(*match)) {
        auto window = std::make_unique<Window>();
        match->Context().CurrentFrame().CopyTo(window->m_Start);
        for (int i = 0; i < kRollbackFrames; ++i) match->Tick();
        window->m_End = match->FrameCount();
        windows.push_back(std::move(window));
    }
    if (windows.empty()) {
        state.SkipWithError("no battle to roll back in");
        return;
    }
    QelContext& context = match->Context();
    std::size_t next = 0;
    for (auto _ : state) {
        Window& window = *windows[next];
        next = (next + 1) % windows.size();
        const auto start = std::chrono::steady_clock::now();
        window.m_Start.CopyTo(context.CurrentFrame());
        while (context.CurrentFrame().FrameCount() < window.m_End) QelAILibInterface::UpdateAI(context);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        window.m_Times.push_back(took.count());
        state.SetIterationTime(took.count() / 1000.0);
    }
    std::vector<double> medians;
    for (const auto& window : windows) medians.push_back(Median(window->m_Times));
    state.counters["windows"] = static_cast<double>(windows.size());
    state.counters["median_ms"] = Median(medians);
    state.counters["slowest_window_ms"] = *std::max_element(medians.begin(), medians.end());
}
BENCHMARK(BM_Rollback30Battle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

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

// The heap allocations of the ticks of the battles of rounds 10 to 19 (snapshots included): per
// tick, and in the ticks that add no brain (no input arrives in a bot match), for rounds 10 to 14
// and 15 to 19 apart. Those left come from pools and lent lists growing to a new high-water mark,
// step totals a script list works out on first use, and the headless match's own round lines.
void BM_BattleAllocations(benchmark::State& state) {
    constexpr int kRounds = 10;
    for (auto _ : state) {
        auto match = AtBattleOf(kMidRound);
        QelContext& context = match->Context();
        uint64_t total = 0;
        std::array<uint64_t, 2> quiet{};
        int64_t ticks = 0;
        int64_t quietTicks = 0;
        while (!match->Ended() && match->Round() < kMidRound + kRounds) {
            if (!InBattle(*match)) {
                match->Tick();
                continue;
            }
            const auto counters = SlotCounters(context);
            const int round = match->Round();
            const uint64_t before = qel_bench::Allocations();
            match->Tick();
            const uint64_t made = qel_bench::Allocations() - before;
            total += made;
            ++ticks;
            if (SlotCounters(context) == counters) {
                quiet[round < kMidRound + kRounds / 2 ? 0 : 1] += made;
                ++quietTicks;
            }
        }
        state.counters["battle_ticks"] = static_cast<double>(ticks);
        state.counters["allocs_per_tick"] = ticks > 0 ? static_cast<double>(total) / static_cast<double>(ticks) : 0.0;
        state.counters["ticks_without_new_brains"] = static_cast<double>(quietTicks);
        state.counters["allocs_in_those_r10_14"] = static_cast<double>(quiet[0]);
        state.counters["allocs_in_those_r15_19"] = static_cast<double>(quiet[1]);
    }
}
BENCHMARK(BM_BattleAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
