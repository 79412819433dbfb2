// The unit agent: the scene mirror of one unit brain (a card unit on a board, a neutral monster
// or a gauntlet champion). It stands under its player's board, follows its brain with hops from
// cell to cell (a higher arc when thrown, a short hop from the bench), bumps and wobbles when
// certain debuffs land, shows its level ring, stun, shield, summon and off-board tile effects,
// passes a fixed set of its events on to the client, and sinks into the ground when it dies.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Routine.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/input/InputDispatcher.h"
#include "simulation/kernel/QelVector2.h"

class QelBrainData_Level;
class QelBrainData_Player;
class QelBrainData_Unit;
class QelAILibVornAgent_Player;

enum class eSinkState { DontSink = 0, GonnaSink = 1, Sinking = 2 };

class QelAILibVornAgent_Unit : public QelAILibVornAgent, public IInputListener {
public:
    // The client's model-name source (unit row, level) -> model name; empty answers fall back to
    // the unit model table. Not installed by default; once installed, dead units also sink.
    using ModelNameSource = std::function<std::string(const TableUnit::TableUnitData& row, int level)>;
    static inline ModelNameSource ModelNameHandler;
    // The bench slot under a screen position, set by the client for the local player's units.
    using CbGetBenchIndex = std::function<int(plat::Vec2 screenPos)>;

    QelAILibVornAgent_Unit();

    // A level of 100 or more counts in hundreds; the client's source first, then the unit model
    // table's name for the key at that level.
    std::string GetModelName(eQelModelType type, const std::string& itemName, int level, int index) override;

    void OnStart(QelBrainData* brain) override;
    void OnUpdate(QelBrainData* brain) override;
    void OnEvent(QelBrainData* brain, QelDelegateCenter::Event ev, const std::any& obj, int64_t p1, int64_t p2,
                 int64_t p3) override;
    // With a model-name source installed a dying unit sinks first; otherwise it goes at once.
    void DestroyAgent() override;
    int PlayEffect(const std::string& effectName, const std::string& dummyName, plat::Vec3 positionOffset,
                   plat::Quat localRotation, bool worldspace, float duration, bool stopWhenSwitchState,
                   bool canBePaused, eQelAIState stateName, int maxEffectCount, float delay, plat::Vec3 dir,
                   EffectCreated onEffectCreated, plat::Transform* effectAnchor) override;
    using QelAILibVornAgent::PlayEffect;
    int GetPriority() const override { return 10; }

    // ---- Touch and dragging ----
    // Taps show the unit's details; the local player's own units are dragged between cells, onto
    // the bench or onto the sell area, and a finished drag becomes one move input sent through the
    // client. The unit itself only follows the finger meanwhile.
    void HandleTouch(QelTouch& touch) override;
    // A single tap shows the details 0.2 s after it; called every frame.
    void CheckClickWait();
    // Whether the level lets units be moved now: idle, the first second of standby, or the unit's
    // living player in standby.
    bool IsLevelStateCanMove(const QelBrainData_Unit* unit) const;
    // The agent of the unit's player brain, when it is a player agent.
    static QelAILibVornAgent_Player* PlayerAgentOf(const QelBrainData_Unit& unit);
    static constexpr float kDragTime = 0.3f;
    static constexpr float kDragDistance = 10;
    static constexpr float kTapWait = 0.2f;
    static constexpr float kRayDistance = 300;

    // ---- Called by the client ----
    // The level ring of a level 2 or 3 unit (none above table id 10000).
    void PlayLvFx(const QelBrainData_Unit* unit);
    // A 0.33 s hop from the board-local bench position to the unit's cell.
    void JumpFromBench(plat::Vec3 benchPos);
    void PlayEternalFx();
    // The summon presentation of an enemy unit of level 1 to 3.
    void OnEnemySummon(const QelBrainData_Unit* unit);
    // The red tile under a unit standing outside its player's board range.
    void RefreshGridEft(const QelBrainData_Player* player);
    // Shows or hides the level ring's object.
    void SwitchLvFx(bool show);

    // ---- Offered, not called in this system ----
    void SwitchTransparent(bool setTrans);
    // Turns toward the direction about the up axis, at most 180 degrees a second.
    void UpdateTransformRotation(const QelVector2& direction);
    void LoadEffect(plat::Ref<plat::Transform>& effect, const std::string& name, float scale);
    void UnloadEffect(plat::Ref<plat::Transform>& effect, const std::string& name);

    // The first sphere collider among the children, looked up again when missing.
    plat::SphereCollider* Collider();

    plat::Ref<plat::Component> HpBarController;
    CbGetBenchIndex m_CbGetBenchIndex;
    eSinkState m_SinkState = eSinkState::DontSink;
    int m_LevelEffectId = 0;
    plat::Ref<plat::GameObject> mGridEffect;
    QelTouch* m_boundTouch = nullptr;  // while set, the unit does not follow its brain
    float mTouchBeginTime = 0;
    float mLastTouchTime = 0;  // the first tap of a possible double tap; 0 = none
    short mClickTimes = 0;
    plat::Vec2 mTouchPos;      // where the touch began
    int iGridX = -1;           // the board cell under the finger (board-local); -1 = none
    int iGridZ = -1;
    int iBenchIdx = -1;        // the bench slot under the finger; -1 = none
    eQelAIState lastLevelState = eQelAIState::None;
    QelBrainData_Unit* clickUnit = nullptr;  // looked up again at every touch call
    const QelBrainData_Level* levelBrain = nullptr;
    bool isHitBench = false;
    int lastValidX = -1;       // the last valid cell hovered during the drag; -1 = none
    int lastValidZ = -1;
    float m_JumpDuration = 0;
    float m_JumpTimer = 0;
    plat::Vec3 m_JumpSrc;
    float m_UpdateJumpStart = 0;
    float m_PopupSpeed = 0;
    float m_PopupHeight = 0;
    static constexpr float PopupG = 20.0f;
    float m_PopupShake = 0;
    float m_UpdateRotationTimer = 0;
    QelVector2 m_UpdateRotationLastDir;
    int m_StunnedEffectUid = 0;
    eStunType m_StunType = eStunType::None;
    int curEternalFx = 0;
    float summonTime = 0;
    float summonFxTime = 0;
    short summonState = 0;

    static constexpr float kBenchJumpTime = 0.33f;
    static constexpr float kSinkTime = 1.2f;
    static constexpr float kSinkSpeed = 0.33f;
    static constexpr float kSummonShowTime = 1.5f;

    // The hop arc: false (nothing moved) before the hop or without a duration; else the agent
    // stands on the line from src to dst and the model on an arc of maxHeight (negative: 2 for a
    // rogue, 1 otherwise), and the answer says whether the simulation's timer is still running.
    bool UpdateJump(plat::Vec3 src, plat::Vec3 dst, float runTimer, float runDuration, float maxHeight);
    // The bump: an upward speed and a wobble amplitude.
    void Popup(float initSpeed, float shake);
    // The wobble of amplitude a at engine time t: rising from 0 to a and back, once every a seconds.
    static float Wobble(float amplitude, float time);

protected:
    void OnDestroy() override;

private:
    // Past the drag thresholds: more than 0.3 s held, or the larger signed move above 10 pixels.
    bool IsDrag(const QelTouch& touch) const;
    void DragFrame(const QelTouch& touch, QelAILibVornAgent_Player& me);
    void ReleaseDrag(const QelTouch& touch);
    void ReleaseTap();
    // Ends a binding whose touch is no longer this unit's: its record was reset for another touch,
    // or it ended without this unit hearing it (a listener before it threw in that frame).
    void DropStaleBinding();
    QelBrainData_Unit* CurrentBrain() const;
    void UpdateTransform(QelBrainData_Unit& unit);
    void UpdatePopupHeight();
    void UpdateSummonState(QelBrainData_Unit& unit);
    void StopEternalFx();
    void SetModelHeight(float height);
    float Now() const;
    plat::Routine SinkRoutine();
    plat::Routine TransparentRoutine(bool setTrans);

    plat::Ref<plat::SphereCollider> m_collder;
    std::shared_ptr<plat::Shader> transpanrentShader;
    std::vector<plat::Ref<plat::SkinnedMeshRenderer>> skinnedRenderers;
    std::vector<std::string> originShaders;
    std::vector<plat::Color> originShaderColors;
    std::vector<float> originShaderParams;
    bool initedRenderer = false;
    short renderWaitFrames = 0;
};
