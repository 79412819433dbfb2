// Watching a bot match in the battle scene. The watch starts the match through the bridge and
// updates it every frame, and stands in for the parts of the client a person needs to follow
// it: each player agent is put on its ground at its x offset, enemy units get their summon
// presentation and units placed from the bench their hop, the local player's combines fly and
// chain lightning hops; every unit carries a disc in its side's colour and a health bar; one
// camera per seat tiles the screen, each pane labelled with its player, life and the round.
// Seat 1 is the local player's: the person watching drags its units in the preparation (its
// buying stays the built-in bot's), and the move inputs go straight into the simulation.
#pragma once
#include <any>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelPlatform.h"
#include "simulation/state/QelGameMode.h"

namespace plat {
class SettingsStore;
}

class QelBattleWatch : public plat::Component {
public:
    // What the client's start-up gives a match: the game data of the folder registered in the
    // engine's resources, the bridge's host pointing at the engine (settings in `settings`), the
    // bundle table read, the stand-in assets, the audio manager, and the battle scene loaded.
    // False with the reason in `error` when the data folder is unusable.
    static bool PrepareEngine(plat::Engine& engine, const std::filesystem::path& dataFolder,
                              plat::SettingsStore& settings, std::string& error);

    // A new single-game play mode in the bridge, the client's slots chained to the watch's
    // reactions, and the game started with those seats (user ids; a leading '-' makes a bot).
    static QelBattleWatch& Start(plat::Engine& engine, std::vector<std::string> uids, eGameMode mode = eGameMode::Pve);

    // One camera per seat, tiling the screen in ceil(sqrt(seats)) columns, each framing its
    // board from the ground's camera anchor; the scene's own camera steps aside.
    void FrameBoards();

    // What the client does with the events that place and show things.
    void React(QelDelegateCenter::Event ev, const std::any& obj1, const std::any& obj2, int64_t p1, int64_t p2,
               int64_t p3);

    // Turns the panes' cameras and labels on or off (a watch drawn offscreen draws only the
    // frames it keeps).
    void SetPanesVisible(bool visible);

    bool Ended() const { return m_Ended; }
    int64_t Ticks() const { return m_Ticks; }
    int Seats() const { return static_cast<int>(m_Uids.size()); }
    const std::shared_ptr<QelPlatform_SingleGamePlay>& Mode() const { return m_Mode; }

    // Blue for the player's own units, red for the enemies they fight, gold for the gauntlet.
    static plat::Color SideColor(eSide side);
    // Where bench slot n of a board lies, board-local.
    static plat::Vec3 BenchSlotPosition(int slot) { return {static_cast<float>(slot) + 0.5f, 0, -0.8f}; }
    // The local player's bench slot under a screen position (the column where the main camera's
    // ray meets the board's plane, 0..5); -1 when the ray misses the plane.
    static int BenchIndexAt(plat::Engine& engine, plat::Vec2 screen);

protected:
    void Update() override;
    void OnDestroy() override;

private:
    std::vector<std::string> m_Uids;
    std::shared_ptr<QelPlatform_SingleGamePlay> m_Mode;
    QelExtensions::EventHandler m_PreviousHandler;
    std::function<void(QelAILibVornAgent&)> m_PreviousCreated;
    QelAILibVornAgent_Unit::ModelNameSource m_PreviousModelNames;
    std::vector<plat::Ref<plat::GameObject>> m_Cameras;
    int m_Overlay = 0;
    bool m_PanesVisible = true;
    bool m_Ended = false;
    int64_t m_Ticks = 0;
};

// The side disc under a unit and its health bar, hidden while the unit's model is hidden or
// once it has no hit points left.
class QelWatchUnitMarker : public plat::Component {
public:
    static constexpr float kBarWidth = 0.9f;
    // The marker's own health bar; a watch that shows the client's head-up bars turns it off.
    static inline bool s_HealthBar = true;

protected:
    void OnStart() override;
    void LateUpdate() override;

private:
    plat::Ref<plat::GameObject> m_Disc;
    plat::Ref<plat::GameObject> m_Bar;
    plat::Ref<plat::Component> m_Health;
};

// A projectile is made at its board-local position under the stage and moves onto its board at
// its first frame: its trail starts there, not with the jump.
class QelWatchTrailReset : public plat::Component {
protected:
    void OnStart() override;
};
