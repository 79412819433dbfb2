// Test kit of the scene layer: a fake client event handler (records every event, answers -1000
// unless told otherwise), a room of any name, and a headless world with the game data
// registered, the bridge's host installed and a component that updates the bridge every frame.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/HeadlessDriver.h"
#include "platform/room/OfflineRoomService.h"
#include "platform/scene/Engine.h"
#include "platform/storage/Settings.h"
#include "scene/bridge/QelPlatform.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelGameMode.h"

struct QelFakeEvent {
    QelDelegateCenter::Event m_Event = QelDelegateCenter::Event::None;
    std::any m_Obj1;
    std::any m_Obj2;
    int64_t m_P1 = 0, m_P2 = 0, m_P3 = 0;
};

// Installed in QelExtensions::HandleEvent while it lives.
class QelFakeEventHandler {
public:
    using Answer = std::function<int64_t(const QelFakeEvent&)>;
    QelFakeEventHandler();
    ~QelFakeEventHandler();
    QelFakeEventHandler(const QelFakeEventHandler&) = delete;
    QelFakeEventHandler& operator=(const QelFakeEventHandler&) = delete;

    // The answer to every later event of that kind (instead of -1000).
    void SetAnswer(QelDelegateCenter::Event ev, int64_t answer);
    void SetAnswer(QelDelegateCenter::Event ev, Answer answer);
    // Runs for every event before it is answered (tests look at the simulation at that moment).
    void OnEvent(std::function<void(const QelFakeEvent&)> hook) { m_Hook = std::move(hook); }

    const std::vector<QelFakeEvent>& Events() const { return m_Events; }
    std::vector<QelFakeEvent> Events(QelDelegateCenter::Event ev) const;
    int Count(QelDelegateCenter::Event ev) const;
    void Clear() { m_Events.clear(); }

    static constexpr int64_t kDefaultAnswer = -1000;

private:
    int64_t Handle(QelFakeEvent e);
    std::vector<QelFakeEvent> m_Events;
    std::map<QelDelegateCenter::Event, Answer> m_Answers;
    std::function<void(const QelFakeEvent&)> m_Hook;
};

// The room service in offline mode, where a room of any name can be entered at once.
class QelTestRoom {
public:
    QelTestRoom() { m_Service.SetAuthUserId("1"); }
    // Enters a room of that name (offline mode); false when the service refused.
    bool Enter(const std::string& name);
    plat::RoomService& Service() { return m_Service; }

private:
    plat::OfflineRoomService m_Service;
};

// One engine driven headless, the data folder ($QEL_DATA_DIR) registered in its resources and its
// bundle table read, the bridge's host pointing at the engine, the driver's manual wall clock,
// the test room and a settings store in memory, and the fake client handler installed. The
// destructor drops the play mode and the host again.
class QelSceneWorld {
public:
    QelSceneWorld();
    ~QelSceneWorld();
    QelSceneWorld(const QelSceneWorld&) = delete;
    QelSceneWorld& operator=(const QelSceneWorld&) = delete;

    // A new play mode of that kind, installed in the bridge.
    template <class Mode>
    std::shared_ptr<Mode> Install() {
        auto mode = std::make_shared<Mode>();
        InstallMode(mode);
        return mode;
    }
    void InstallMode(std::shared_ptr<QelPlatform> mode);
    // The stand-in models, effects and sounds of the game data; once per world.
    void RegisterStandIns();
    void StartGame(const std::vector<std::string>& uids, eGameMode mode = eGameMode::Pve);

    // One engine frame of dt seconds (the bridge updates in it); answers the ticks it ran.
    int Frame(float dt);
    // The level brain's round now (0 before there is one).
    int Round() const;
    int64_t Ticks() const { return m_Ticks; }

    plat::Engine m_Engine;
    plat::HeadlessDriver m_Driver{m_Engine};
    QelTestRoom m_Room;
    plat::MemorySettings m_Settings;
    QelFakeEventHandler m_Client;
    std::string m_DataError;  // why the data folder could not be registered, if it could not

private:
    int64_t m_Ticks = 0;
    std::weak_ptr<QelPlatform> m_Mode;
    bool m_StandIns = false;
};

// Four bot seats.
std::vector<std::string> QelBotSeats(int count = 4);
