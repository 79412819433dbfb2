// The player agent: the scene mirror of one player brain and the root of that player's board. It
// knows whether it is the local player's, turns world positions into board and bench cells,
// keeps the damage the local player's units dealt in the current battle, shows the bench drop
// hint and the red area while something is dragged, plays the three-units combine and the chain
// lightning, and passes the player's events on to the client.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Routine.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "simulation/state/QelBrainInfo.h"

// Damage one of the local player's units dealt in the current battle.
struct UnitDamage {
    int Id = 0;          // the unit's table id
    int Star = 0;        // its level
    int64_t BrainId = 0;
    QelFloat Damage;     // summed so far
};

class QelAILibVornAgent_Player : public QelAILibVornAgent {
public:
    // One entry of a combine record list: a consumed unit (bench slot 0..5 or a board unit's
    // brain id with its cell) or, last, the new unit (brain id, x, z).
    using CombineEntry = std::array<int32_t, 3>;
    // The world position of a bench slot.
    using SlotPosition = std::function<plat::Vec3(int slot)>;

    // The local player's agent: the last one for which IsMe answered true (kept when it goes).
    static QelAILibVornAgent_Player* Me() { return s_Me.Get(); }
    // In an online match the agent whose spawn name is the room's local user id, otherwise the
    // agent of brain 1. Sets Me when it answers true.
    bool IsMe();
    // The board's x position: brain id x 100.
    float XOffset() const { return static_cast<float>(BrainId()) * 100.0f; }
    // This player's brain of the current frame has life left.
    bool IsAlive() const;

    // Position tests in board-local coordinates (the world position through the inverse of the
    // agent's transform). On the bench: 0 <= x <= 6 and -1.3 <= z <= -0.3.
    bool IsValidPos(plat::Vec3 worldPos) const;
    // The cell the position truncates to (toward zero, so -0.5 is 0), set in every case; true
    // when 0 <= x < 6 and 0 <= z < 8 / zRange (2: the own half, 1: the whole board). A zRange
    // below 1 names no rows and answers false.
    bool IsPosDeployable(plat::Vec3 worldPos, int& gridX, int& gridZ, int zRange) const;
    // 0 <= x <= 6 and 0 <= z <= 8, bounds included.
    bool IsPosInsideDeployArea(plat::Vec3 worldPos) const;

    // Damage by an attacker of side Player, credited to its caster or shooter when it has one.
    void AddUnitDamage(const QelBrainConstData& attacker, QelFloat damage);
    void CreateUnitDamage(const QelBrainConstData& constData, QelFloat damage);

    // The bench hint ("Prefab/Widget/BenchAreaUI") and the red area ("fx_RedArea"), both hidden.
    void InitBenchAreaHint();
    // Shows or hides the bench hint at the end of the frame, only on a change.
    void SwitchBenchArea(bool show);
    void SwitchBenchAreaColor(bool highlight);
    // Only the local player's red area is ever shown.
    void ShowRedArea(bool show);
    // A line mesh of the bench grid, "Bench" at the agent's position.
    void DrawBench();

    // The combine: the previous-level model stands in for the new unit while one effect per
    // consumed bench slot or board unit flies to it, then the level-up effect and sound.
    void PlayCombineFly(const QelBrainData* player, const std::vector<CombineEntry>& records,
                        SlotPosition slotPosition);
    // A bolt hopping from target to target (each a unit with an agent).
    void PlayElecBoltFx(const std::vector<QelBrainInfo>& targets, const QelContext* context);

    void OnStart(QelBrainData* brain) override;
    // PlayerBrainUpdate on every tenth engine frame.
    void OnUpdate(QelBrainData* brain) override;
    void OnEvent(QelBrainData* brain, QelDelegateCenter::Event ev, const std::any& obj, int64_t p1, int64_t p2,
                 int64_t p3) override;

    // The board, set by the client when the agent starts.
    plat::Ref<plat::Component> m_HomeDisplayer;
    plat::Ref<plat::Transform> m_Ground;
    plat::Ref<plat::Transform> m_CamAnchorPortrait;
    plat::Ref<plat::Transform> m_CamLookAtPt;
    plat::Ref<plat::Transform> m_CamPosBoundary_1;
    plat::Ref<plat::Transform> m_CamPosBoundary_2;
    plat::Ref<plat::BoxCollider> m_GroundCollider;
    plat::Ref<plat::GameObject> m_BenchAreaUI;
    plat::Ref<plat::BoxCollider> m_BenchAreaCollider;
    plat::Ref<plat::GameObject> m_RedArea;
    std::vector<UnitDamage> m_UnitsDamage;

    static constexpr float kCombineFlyTime = 0.8f;
    static constexpr float kBoltHopTime = 0.2f;

private:
    plat::Routine SwitchBenchAreaRoutine(bool show);
    plat::Routine CombineFlyRoutine(int64_t unitBrainId, int newLevel, std::vector<CombineEntry> records,
                                    SlotPosition slotPosition);
    plat::Routine ElecBoltRoutine(int uid, std::vector<plat::Ref<plat::Transform>> targets);

    static inline plat::Ref<QelAILibVornAgent_Player> s_Me;
};
