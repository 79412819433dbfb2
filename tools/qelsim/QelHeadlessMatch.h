// A headless match for the tools and benchmarks: the game data loaded from a data folder, a
// context started with a list of seats, per-tick input delivery, the per-round hash and result
// records, and a whole-frame digest for desync checks.
#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "simulation/state/QelContext.h"
#include "simulation/state/QelGameMode.h"
#include "simulation/state/QelInput.h"

class QelFrameData;

namespace qelsim {

// The game data folder: $QEL_DATA_DIR, else the build's data folder next to the tool, else "data".
std::filesystem::path DefaultDataDir();

// Loads tables, table key and step scripts once per process and installs the rules. The folder
// is dataDir, else $QEL_DATA_DIR, else the build's data folder next to the tool. Throws
// std::runtime_error naming what is missing.
void LoadGameData(const std::string& dataDir);

// Log lines of the simulation at the error level since the data was loaded.
int ErrorLogCount();
// When on, error lines are also written to standard error.
void EchoErrors(bool on);

struct HashLine {
    int32_t m_Round = 0;
    int32_t m_Frame = 0;
    int32_t m_Value = 0;
};

struct PlayerLine {
    int64_t m_BrainId = 0;
    std::string m_Uid;
    int32_t m_Life = 0;
    int32_t m_Gold = 0;
    int32_t m_Level = 0;
    int32_t m_Board = 0;
    int32_t m_Result = 0;  // 1 won, 2 lost, 0 not judged this round (eliminated earlier)
};

struct RoundLine {
    int32_t m_Round = 0;
    std::vector<PlayerLine> m_Players;
};

// One scripted input: handed to the facade at tick m_DeliverTick (the frame count before that
// tick); its own time stamp decides the frame it is applied in.
struct ScriptedInput {
    int32_t m_DeliverTick = 0;
    std::shared_ptr<QelInput> m_Input;
};

class HeadlessMatch {
public:
    // Seats are user ids; the start command is delivered at tick 0.
    HeadlessMatch(const std::vector<std::string>& uids, eGameMode mode);
    // A replay: the received inputs, each delivered at the frame it was filed at.
    explicit HeadlessMatch(std::vector<ScriptedInput> inputs);
    ~HeadlessMatch();

    void AddScripted(ScriptedInput input);

    // One facade tick with the inputs due. Exceptions of the simulation leave.
    void Tick();
    // Ticks until the match has ended (and its last hash is in) or maxTicks have run. True when
    // it ended.
    bool RunToEnd(int32_t maxTicks);
    // One tick, then a rollback of `frames` frames and their re-run, comparing each re-run frame's
    // digest with the one its last run left (frames re-run for a late input count as their last
    // run). Keeps only the window of `frames` frames. False (with the frame in m_SyncFailFrame) at
    // the first difference.
    bool SyncTestTick(int32_t frames);

    bool Ended() const { return m_GameEnds > 0 && m_TicksSinceEnd >= 2; }
    int GameEnds() const { return m_GameEnds; }
    int32_t FrameCount() const;
    int32_t Round() const;
    QelContext& Context() { return *m_Context; }
    std::string ReplayText() const;

    const std::vector<HashLine>& Hashes() const { return m_Hashes; }
    const std::vector<RoundLine>& Rounds() const { return m_Rounds; }
    // The unit a gauntlet battle's first GameEnd named (the one left): its unit id and side, or
    // unit id 0 when no unit was left.
    int32_t GameEndUnitId() const { return m_GameEndUnitId; }
    int GameEndUnitSide() const { return m_GameEndUnitSide; }
    // Brain ids best first, with their user ids.
    std::vector<std::pair<int64_t, std::string>> Ranking() const;
    int32_t m_SyncFailFrame = -1;

private:
    // Installs the event handler, for the events the match's records need.
    void Listen();
    void OnEvent(QelBrainData* brain, int event, const std::any& object, int64_t a, int64_t b);
    void StepFrame();
    void Deliver();

    std::unique_ptr<QelContext> m_Context;
    std::vector<ScriptedInput> m_Scripted;  // ascending deliver tick
    std::size_t m_NextScripted = 0;
    std::vector<HashLine> m_Hashes;
    std::vector<RoundLine> m_Rounds;
    std::vector<int32_t> m_RoundResults;  // by player brain id, this round
    int m_GameEnds = 0;
    int32_t m_GameEndUnitId = 0;
    int m_GameEndUnitSide = 0;
    int m_TicksSinceEnd = 0;
    bool m_Replaying = false;
    // Sync test window, by frame: the frame before the step to it, and the digest after it.
    struct SyncSlot {
        int32_t m_Frame = -1;
        QelFrameData m_Before;
        uint64_t m_Digest = 0;
    };
    std::vector<SyncSlot> m_SyncWindow;
};

// Every brain of the frame in ascending id per kind: state position, spawn identity, the
// per-record hash, and the player records field by field.
std::vector<uint8_t> FrameDigest(const QelFrameData& frame);
// A 64-bit fold of a digest, for comparing frames without keeping their digests.
uint64_t DigestHash(const std::vector<uint8_t>& digest);

}  // namespace qelsim
