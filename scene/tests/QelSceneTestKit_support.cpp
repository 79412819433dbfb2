// The scene layer's test kit: fake client handler, fake room, headless world.
#include "scene/tests/QelSceneTestKit.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/scene/GameObject.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/assets/QelAssetBundleDownload.h"
#include "scene/assets/QelStandInAssets.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelGameDataAssets.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

namespace {

// Stands for the battle flow: updates the bridge once per engine frame.
class BridgeDriver final : public plat::Component {
protected:
    void Update() override { QelVornLibInterface::Instance().Update(); }
};

}  // namespace

// The lambda captures this, so the handler must stay at one address while installed, which the
// deleted copy operations ensure. HandleEvent is a single shared slot: a later handler replaces
// the earlier one, and either destructor empties it.
QelFakeEventHandler::QelFakeEventHandler() {
    QelExtensions::HandleEvent = [this](QelDelegateCenter::Event ev, std::any o1, std::any o2, int64_t a, int64_t b,
                                        int64_t c) { return Handle({ev, std::move(o1), std::move(o2), a, b, c}); };
}

QelFakeEventHandler::~QelFakeEventHandler() { QelExtensions::HandleEvent = nullptr; }

void QelFakeEventHandler::SetAnswer(QelDelegateCenter::Event ev, int64_t answer) {
    m_Answers[ev] = [answer](const QelFakeEvent&) { return answer; };
}

void QelFakeEventHandler::SetAnswer(QelDelegateCenter::Event ev, Answer answer) { m_Answers[ev] = std::move(answer); }

// Copies the matching events in the order they arrived, so the result stays valid after Clear.
// Count goes through this copy as well.
std::vector<QelFakeEvent> QelFakeEventHandler::Events(QelDelegateCenter::Event ev) const {
    std::vector<QelFakeEvent> out;
    for (const QelFakeEvent& e : m_Events) {
        if (e.m_Event == ev) out.push_back(e);
    }
    return out;
}

int QelFakeEventHandler::Count(QelDelegateCenter::Event ev) const { return static_cast<int>(Events(ev).size()); }

// The hook runs before the event is stored, so a hook that calls Count does not yet see the
// current event, while an answer function does.
int64_t QelFakeEventHandler::Handle(QelFakeEvent e) {
    if (m_Hook) m_Hook(e);
    m_Events.push_back(e);
    const auto it = m_Answers.find(e.m_Event);
    return it != m_Answers.end() ? it->second(m_Events.back()) : kDefaultAnswer;
}

bool QelTestRoom::Enter(const std::string& name) {
    // The || stops at the first refusal, so no room is created unless offline mode was accepted.
    if (!m_Service.SetOfflineMode(true) || !m_Service.CreateRoom(name, plat::RoomOptions{})) return false;
    m_Service.Pump();
    // Checked only after Pump, and by name too, so true means the service reports being in exactly
    // the requested room.
    return m_Service.InRoom() && m_Service.CurrentRoomName() == name;
}

// m_Client is a member, so the fake handler is already installed when this body runs. Data trouble
// does not throw: the reason stays in m_DataError, and the host keeps its default key and folder.
QelSceneWorld::QelSceneWorld() {
    plat::Log::SetEchoToStderr(false);
    QelVornHost host;
    host.m_Engine = &m_Engine;
    host.m_WallClock = &m_Driver.Clock();
    host.m_RoomService = &m_Room.Service();
    const char* dir = std::getenv("QEL_DATA_DIR");
    TableKey key{};
    if (dir == nullptr) {
        m_DataError = "QEL_DATA_DIR is not set";
    } else if (QelRegisterGameDataAssets(m_Engine.Service<plat::Resources>(), dir, key, m_DataError)) {
        host.m_TableKey = key;
        host.m_DataFolder = dir;
    }
    host.m_Settings = &m_Settings;
    QelVornLibInterface::Instance().SetHost(host);
    // The bundle table, read as start-up reads it.
    auto& download = m_Engine.CreateObject("Bootstrap").AddComponent<QelAssetBundleDownload>();
    download.SetBundleTxtNameWhenGameLoad("bundle");
    // Called by hand so that the table is handled before the first engine frame.
    download.DoUpdate();
    m_Engine.CreateObject("BattleFlow").AddComponent<BridgeDriver>();
}

// The body runs before the members are destroyed, so the mode goes first and the host's pointers
// to the engine, clock, room and settings are dropped while their targets still exist.
QelSceneWorld::~QelSceneWorld() {
    QelVornLibInterface::Instance().Reset(nullptr);
    QelVornLibInterface::Instance().SetHost({});
    QelAILibVornAgentFactory::s_AgentCreatedCallback = nullptr;
}

// Only a QelPlatform_GamePlay mode gets the tick counter, so with another kind Frame answers 0.
// m_Mode is assigned before the move empties mode, and being weak it does not keep the mode alive.
void QelSceneWorld::InstallMode(std::shared_ptr<QelPlatform> mode) {
    if (auto* game = dynamic_cast<QelPlatform_GamePlay*>(mode.get())) {
        game->AddTickCallback([this] { ++m_Ticks; });
    }
    m_Mode = mode;
    QelVornLibInterface::Instance().Reset(std::move(mode));
}

void QelSceneWorld::RegisterStandIns() {
    if (m_StandIns) return;
    // Set before the attempt, so a failed registration is reported once and not tried again.
    m_StandIns = true;
    std::string error;
    const std::filesystem::path dir = QelVornLibInterface::Instance().Host().m_DataFolder;
    if (!QelRegisterStandInAssets(m_Engine.Service<plat::Resources>(), dir, error)) {
        ADD_FAILURE() << "stand-ins: " << error;
    }
}

void QelSceneWorld::StartGame(const std::vector<std::string>& uids, eGameMode mode) {
    QelVornLibInterface::Instance().StartGame(uids, mode);
}

int QelSceneWorld::Frame(float dt) {
    // m_Ticks runs on across frames and modes, so the difference counts this step alone: from 7 to
    // 9 answers 2.
    const int64_t before = m_Ticks;
    m_Driver.Step(dt);
    return static_cast<int>(m_Ticks - before);
}

int QelSceneWorld::Round() const {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
    return level != nullptr ? level->m_DynamicStruct.m_Round : 0;
}

std::vector<std::string> QelBotSeats(int count) {
    std::vector<std::string> seats;
    for (int i = 1; i <= count; ++i) {
        // Seats are negative numbers as text: the default count gives "-1", "-2", "-3" and "-4",
        // and a count of 0 or less gives none.
        std::string seat(1, '-');
        seat += std::to_string(i);
        seats.push_back(seat);
    }
    return seats;
}
