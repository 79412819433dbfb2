// The bridge: the one road from the engine's frame loop into the simulation. It holds the
// installed play mode, starts games, runs the play mode once per engine frame, and offers the
// host hooks the play modes hand to the configuration library and the simulation.
#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene/bridge/QelVornHost.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelGameMode.h"

class QelAIStateStep;
class QelBrainData;
class QelContext;
class QelPlatform;

class QelVornLibInterface : public QelSingleton<QelVornLibInterface> {
public:
    // The surroundings every play mode made from now on reads.
    void SetHost(QelVornHost host) { m_Host = std::move(host); }
    const QelVornHost& Host() const { return m_Host; }

    // Installs the play mode. The previous one is dropped; when this happens inside its own
    // Update (an event handler replacing the mode during a tick), it stays alive until that
    // Update returns and ticks no more.
    void Reset(std::shared_ptr<QelPlatform> platform);
    QelPlatform* Platform() const { return m_Platform.get(); }
    // The installed play mode's simulation context; none without a play mode.
    QelContext* ContextObj() const;
    // True while the installed play mode is a single game catching up below its rejoin round.
    bool IsRejoining() const;

    // Queues the start of a game for these players and runs one simulation update at once, so
    // that the level and player brains (and their agents) exist before the next frame. An
    // exception of that update reaches the caller.
    void StartGame(const std::vector<std::string>& playerIds, eGameMode gameMode);
    // Once per engine frame: records the engine frame count, then runs the play mode's Update.
    void Update();
    int FrameCount() const { return m_FrameCount; }

    // Host hooks.
    // The bytes of the resource named by the table name; none (and an error line) when missing.
    static std::optional<std::vector<uint8_t>> ReadTableBytes(const std::string& tableName);
    // The step script of that name from the configuration assets; "" for "none" in any case.
    static std::string QelAIStateStepLoadHandler(const std::string& fileName);
    // The bytes of a level file from the level assets (installed by no play mode).
    static std::optional<std::vector<uint8_t>> QelLELevelFileHandler(const std::string& fileName);
    // A fired step, to the step commands; dropped while rejoining.
    static void QelAIStateStepHandler(QelAIStateStep* stepData, QelBrainData* brainData);
    // An event, to the agent of the raising brain; dropped while rejoining or without a live agent.
    static void QelEventHandler(QelBrainData* brainData, QelDelegateCenter::Event ev, std::any objParam,
                                int64_t param1, int64_t param2, int64_t param3);

    // Sends the message and the context's replay text to the client as a ReportError event.
    static void WriteErrorReport(QelContext* context, const std::string& errorMsg);
    // Writes a new file "replaylog_<local ticks>.txt" in the user data folder: the message, the
    // "time:" line of the current frame time, the replay text. False (and an error line) when the
    // file exists or cannot be written; an existing file or link is never touched.
    static bool WriteReplayFile(QelContext* context, const std::string& errorMsg);

private:
    std::shared_ptr<QelPlatform> m_Platform;
    int m_FrameCount = -1;
    QelVornHost m_Host;
};
