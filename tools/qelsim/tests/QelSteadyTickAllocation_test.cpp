// A match allocates no memory in its steady battle ticks: once a match has warmed up, a battle
// tick that makes no brain (no unit, skill or projectile comes into play) allocates nothing, the
// snapshot it may take included. Ticks that make brains may allocate (a record from an empty pool,
// the brain's const data); so may the host's event handler, which is not the simulation's.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelFrameData.h"
#include "tests/host/QelCountingAllocator.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace {

bool InBattle(qelsim::HeadlessMatch& match) {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&match.Context());
    return level != nullptr && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Run;
}

// The running slot counter of every kind: it grows with every brain added.
std::array<int32_t, kQelAITypeCount> SlotCounters(QelContext& context) {
    std::array<int32_t, kQelAITypeCount> counters{};
    for (int k = 0; k < kQelAITypeCount; ++k) {
        counters[static_cast<std::size_t>(k)] = context.CurrentFrame().GetBrainList(static_cast<eQelAIType>(k))->m_Index;
    }
    return counters;
}

struct Steady {
    int m_Ticks = 0;                     // steady battle ticks seen
    std::vector<std::string> m_Failures;  // "frame F: N allocations"
};

// Plays an eight-bot match and counts the allocations of every steady battle tick from the battle
// of round `from` up to round `to`.
Steady CountSteadyTicks(const std::string& seed, int from, int to) {
    qelsim::LoadGameData("");
    std::vector<std::string> uids;
    for (int i = 1; i <= 8; ++i) {
        std::ostringstream uid;
        uid << '-' << i << '#' << seed;
        uids.push_back(uid.str());
    }
    qelsim::HeadlessMatch match(uids, eGameMode::Pvp);
    QelContext& context = match.Context();
    // The host's event handler (the headless match's round lines) is not counted.
    auto host = context.m_QelDelegateCenter.m_QelEventCallback;
    context.m_QelDelegateCenter.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
        [host](QelBrainData* brain, QelDelegateCenter::Event e, std::any o, int64_t a, int64_t b, int64_t c) {
            qel_bench::Uncounted pause;
            if (host) host->CallDelegate(brain, e, std::move(o), a, b, c);
        });

    Steady steady;
    while (!match.Ended() && match.Round() < to) {
        if (match.Round() < from || !InBattle(match)) {
            match.Tick();
            continue;
        }
        const auto counters = SlotCounters(context);
        const uint64_t before = qel_bench::Allocations();
        match.Tick();
        const uint64_t made = qel_bench::Allocations() - before;
        if (SlotCounters(context) != counters) continue;  // brains came into play
        ++steady.m_Ticks;
        if (made != 0) {
            qel_bench::Uncounted pause;
            std::ostringstream failure;
            failure << "frame " << match.FrameCount() << ": " << made << " allocations";
            steady.m_Failures.push_back(failure.str());
        }
    }
    return steady;
}

TEST(SteadyTickAllocation, BattleTicksThatMakeNoBrainAllocateNothing) {
    // Rounds 1 to 9 warm the match up; the battles of rounds 10 to 19 take snapshots, fight with
    // crowded boards and lose units, and none of their ticks without a new brain may allocate.
    for (const std::string seed : {"alloc", "steady"}) {
        const Steady steady = CountSteadyTicks(seed, 10, 20);
        EXPECT_GT(steady.m_Ticks, 500) << seed;
        std::ostringstream shown;
        for (std::size_t i = 0; i < steady.m_Failures.size() && i < 10; ++i) shown << "\n  " << steady.m_Failures[i];
        EXPECT_TRUE(steady.m_Failures.empty()) << "seed " << seed << ": " << steady.m_Failures.size() << " of "
                                               << steady.m_Ticks << " steady ticks allocated:" << shown.str();
    }
}

}  // namespace
