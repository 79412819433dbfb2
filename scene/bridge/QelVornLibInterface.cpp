// The bridge: installing play modes, starting games, the per-frame update and the host hooks.
#include "scene/bridge/QelVornLibInterface.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/agents/QelAIStateStepVornAgent.h"
#include "scene/assets/QelAssetBundleManager.h"
#include "scene/assets/QelAssetBundleType.h"
#include "scene/assets/QelSceneResources.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelGameDataAssets.h"
#include "scene/bridge/QelPlatform.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelInput.h"

namespace {

// Links the engine's frame loop to the simulation through the one installed play mode. StartGame
// feeds a start input into that mode's context and updates it at once; after that, Update drives
// whatever mode is installed each frame. The static hooks run the other way: they fetch tables,
// scripts and level files for the libraries, and pass steps and events on to the agents, asking
// the singleton first whether a rejoin is still catching up. Two writers at the end turn a message
// and the replay text into a client event or a new file.
bool IsNoneName(const std::string& name) {
    static constexpr std::string_view kNone = "none";
    // The size test comes first because std::equal reads as many characters of kNone as the name
    // has. The cast keeps std::tolower defined for negative chars. "nOnE" matches; "none " has
    // five characters and does not.
    return name.size() == kNone.size() && std::equal(name.begin(), name.end(), kNone.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The text asset of that name in the logical bundle, or none (also without a bundle table or
// an entry for the type key).
std::shared_ptr<plat::TextAsset> LoadBundleText(std::string_view type, const std::string& name) {
    QelAssetBundleManager* manager = QelAssetBundleManager::Instance();
    QelAssetBundle* bundle = manager != nullptr ? manager->GetBundle(type) : nullptr;
    return bundle != nullptr ? bundle->LoadTxt(name) : nullptr;
}

}  // namespace

// The fallback store is static in this function, so all hosts without a store share it: a value
// written through one is read back through another, and is gone when the process ends. The warning
// appears once per process, not once per host.
plat::SettingsStore& QelVornHost::Settings() const {
    if (m_Settings != nullptr) return *m_Settings;
    static plat::MemorySettings fallback;
    static bool warned = false;
    if (!warned) {
        warned = true;
        plat::Log::Warning("No settings store installed: the scene's settings are kept in memory only");
    }
    return fallback;
}

// The old mode is marked before its reference is let go, while it surely still exists. Installing
// the same mode again marks nothing, and null leaves the bridge without a mode.
void QelVornLibInterface::Reset(std::shared_ptr<QelPlatform> platform) {
    if (m_Platform && m_Platform != platform) m_Platform->MarkDropped();
    m_Platform = std::move(platform);
}

QelContext* QelVornLibInterface::ContextObj() const { return m_Platform ? m_Platform->ContextObj() : nullptr; }

// Without a mode, or with one of another kind, the cast gives null and the answer is false, so the
// hooks then let steps and events through.
bool QelVornLibInterface::IsRejoining() const {
    const auto* single = dynamic_cast<const QelPlatform_SingleGamePlay*>(m_Platform.get());
    return single != nullptr && single->Rejoining();
}

void QelVornLibInterface::StartGame(const std::vector<std::string>& playerIds, eGameMode gameMode) {
    QelContext* context = ContextObj();
    if (context == nullptr) {
        plat::Log::Error("StartGame without a play mode");
        return;
    }
    // The input goes in before the update, so that this very update carries out the start. The
    // other way round, the update would run without it and the level and player brains would still
    // be absent on return.
    QelAILibInterface::Input(*context, std::make_shared<QelInput_StartGame>(*context, playerIds, gameMode));
    QelAILibInterface::UpdateAI(*context);
}

void QelVornLibInterface::Update() {
    // The count is taken before the mode runs, so code inside a tick reads the current frame.
    // Without an engine the last value stays, at first -1.
    if (const plat::Engine* engine = m_Host.Engine()) m_FrameCount = static_cast<int>(engine->Time().FrameCount());
    // Held for the whole update: an event handler may replace the play mode during a tick.
    const std::shared_ptr<QelPlatform> running = m_Platform;
    // The call goes through the local copy, so a mode installed during this tick gets its first
    // Update in the next frame.
    if (running) running->Update();
}

// A missing table gives nullopt, while a table that exists but is empty gives an empty vector, so
// callers can tell the two apart.
std::optional<std::vector<uint8_t>> QelVornLibInterface::ReadTableBytes(const std::string& tableName) {
    const std::shared_ptr<plat::TextAsset> asset = QelLoadResource<plat::TextAsset>(tableName);
    if (!asset) {
        plat::Log::Error("Failed to load dat/" + tableName);
        return std::nullopt;
    }
    return asset->Bytes();
}

// "none" is answered before any asset lookup and logs nothing. A missing script returns the same
// empty text, so only the error line tells the two cases apart.
std::string QelVornLibInterface::QelAIStateStepLoadHandler(const std::string& fileName) {
    if (IsNoneName(fileName)) return "";
    const std::shared_ptr<plat::TextAsset> asset = LoadBundleText(QelAssetBundleType::Config, fileName);
    if (!asset) {
        plat::Log::Error("Failed to LoadConfigFile = " + fileName);
        return "";
    }
    return asset->Text();
}

std::optional<std::vector<uint8_t>> QelVornLibInterface::QelLELevelFileHandler(const std::string& fileName) {
    const std::shared_ptr<plat::TextAsset> asset = LoadBundleText(QelAssetBundleType::Level, fileName);
    if (!asset) {
        plat::Log::Error("Failed to Load Level ConfigFile = " + fileName);
        return std::nullopt;
    }
    return asset->Bytes();
}

void QelVornLibInterface::QelAIStateStepHandler(QelAIStateStep* stepData, QelBrainData* brainData) {
    if (Instance().IsRejoining()) return;
    QelAIStateStepVornAgent::HandleAIStateStep(stepData, brainData);
}

void QelVornLibInterface::QelEventHandler(QelBrainData* brainData, QelDelegateCenter::Event ev, std::any objParam,
                                          int64_t param1, int64_t param2, int64_t param3) {
    // The null tests stand before the read of m_ConstData->m_AgentObject and must stay in this
    // order. An event from a brain without const data is dropped silently.
    if (Instance().IsRejoining() || brainData == nullptr || !brainData->m_ConstData) return;
    if (QelAILibVornAgent* agent = QelAILibVornAgent::FromAgentObject(brainData->m_ConstData->m_AgentObject)) {
        agent->OnEvent(brainData, ev, objParam, param1, param2, param3);
    }
}

void QelVornLibInterface::WriteErrorReport(QelContext* context, const std::string& errorMsg) {
    std::string text = errorMsg + "\r\n";
    if (context != nullptr) text += QelAILibInterface::GetReplayStr(*context);
    // Calls the client's handler directly and not through QelEventHandler, so a report also gets
    // out during a rejoin. With no handler installed the text is dropped.
    if (QelExtensions::HandleEvent) {
        QelExtensions::HandleEvent(QelDelegateCenter::Event::ReportError, text, std::any(), 0, 0, 0);
    }
}

bool QelVornLibInterface::WriteReplayFile(QelContext* context, const std::string& errorMsg) {
    const QelVornHost& host = Instance().Host();
    // A folder set in the host wins; the platform's user data folder is looked up only when that
    // one is empty.
    const std::filesystem::path folder =
        host.m_UserDataFolder.empty() ? plat::UserDataFolder("qel") : host.m_UserDataFolder;
    if (folder.empty()) {
        plat::Log::Error("Failed to write a replay file: no user data folder");
        return false;
    }
    std::error_code error;
    // This overload reports through the error code instead of throwing. The code is not read,
    // because a folder that could not be made causes the file write below to fail, and that is
    // logged.
    std::filesystem::create_directories(folder, error);
    // The name depends on the local clock alone, so two calls within one clock tick produce the
    // same name and the second is refused.
    const std::filesystem::path file =
        folder / ("replaylog_" + std::to_string(host.WallClock().LocalTicks()) + ".txt");
    std::string text = errorMsg + "\n";
    if (context != nullptr) {
        text += "time:" + QelAILibInterface::CurrentFrameTime(*context).ToString() + "\n";
        text += QelAILibInterface::GetReplayStr(*context);
    }
    if (!plat::WriteNewTextFile(file, text)) {
        plat::Log::Error("Failed to write the replay file " + file.string());
        return false;
    }
    return true;
}
