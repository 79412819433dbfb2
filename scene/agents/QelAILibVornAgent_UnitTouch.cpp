// The unit agent's touches: claiming a touch whose ray hits the unit, taps and double taps, the
// drag that carries the unit's object under the finger over the board and the bench, and the
// release that sells the unit or sends one move input.
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/input/InputState.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"

using Event = QelDelegateCenter::Event;

namespace {

int64_t Raise(Event ev, std::any obj, std::any obj2, int64_t p1, int64_t p2, int64_t p3) {
    if (!QelExtensions::HandleEvent) return 0;
    return QelExtensions::HandleEvent(ev, std::move(obj), std::move(obj2), p1, p2, p3);
}

std::any BrainObject(QelBrainData_Unit* unit) { return std::any(static_cast<QelBrainData*>(unit)); }

int64_t RawOf(float screen) { return QelFloat(screen).i(); }

bool IsEnded(plat::TouchPhase phase) {
    return phase == plat::TouchPhase::Ended || phase == plat::TouchPhase::Canceled;
}

// The UI objects of the unit info window and of the tooltip window: a touch over them may still
// pick up the unit beneath.
bool SelectedLetsTouchThrough(const plat::InputState& input) {
    const std::string selected = input.SelectedObjectName();
    return selected == "ChessinfoViewWindowBtn" || selected == "InfoPopUpWindowBtn";
}

bool Hits(const plat::Collider* collider, const plat::Ray& ray, plat::RaycastHit& hit) {
    return collider != nullptr && collider->Raycast(ray, hit, QelAILibVornAgent_Unit::kRayDistance);
}

int Floor(float v) { return static_cast<int>(std::floor(v)); }

}  // namespace

QelBrainData_Unit* QelAILibVornAgent_Unit::CurrentBrain() const {
    const QelContext* context = ContextObj();
    if (context == nullptr) return nullptr;
    return dynamic_cast<QelBrainData_Unit*>(
        QelAILibInterface::GetBrainData(*context, AIArrayIndex(), BrainId(), eQelAIType::Unit));
}

bool QelAILibVornAgent_Unit::IsLevelStateCanMove(const QelBrainData_Unit* unit) const {
    if (unit == nullptr) return false;
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(unit->Context());
    if (level != nullptr) {
        const eQelAIState state = level->m_StaticStruct.m_InfoStruct.m_StateName;
        if (state == eQelAIState::Idle) return true;
        if (state == eQelAIState::Standby && level->m_StaticStruct.m_StateStruct.StateTime() < QelFloat(1.0f)) return true;
    }
    const QelBrainData_Player* player = unit->PlayerBrain();
    return player != nullptr && player->m_DynamicStruct.m_Life > QelFloat() &&
           player->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Standby;
}

bool QelAILibVornAgent_Unit::IsDrag(const QelTouch& touch) const {
    if (GetEngine().Time().Time() - mTouchBeginTime > kDragTime) return true;
    const plat::Vec2 moved = touch.v2Position() - mTouchPos;
    // The larger of the two signed differences, then its size: (-20, +5) is no drag, (-20, -20) is.
    return std::fabs(std::max(moved.x, moved.y)) > kDragDistance;
}

void QelAILibVornAgent_Unit::HandleTouch(QelTouch& touch) {
    if (touch.Owner != nullptr && touch.Owner != this) return;
    clickUnit = CurrentBrain();
    plat::Engine& engine = GetEngine();
    if (touch.CurPhase() == plat::TouchPhase::Began) {
        const plat::InputState& input = engine.Service<plat::InputState>();
        if (touch.IsOverUI() && !SelectedLetsTouchThrough(input)) return;
        const QelBrainData_Level* level = levelBrain;
        lastLevelState = level != nullptr ? level->m_StaticStruct.m_InfoStruct.m_StateName : eQelAIState::None;
        mTouchBeginTime = engine.Time().Time();
        mTouchPos = touch.v2Position();
        plat::Camera* camera = plat::Camera::Main(engine);
        plat::RaycastHit hit;
        if (camera != nullptr && Hits(Collider(), camera->ScreenPointToRay(touch.v2Position()), hit)) {
            iGridX = iGridZ = iBenchIdx = lastValidX = lastValidZ = -1;
            m_boundTouch = &touch;
            touch.Owner = this;
            isHitBench = false;
            if (plat::GameObject* tile = mGridEffect.Get()) tile->SetActive(false);
            Raise(Event::UnitTouchBegin, BrainObject(clickUnit), std::any(), RawOf(mTouchPos.x), RawOf(mTouchPos.y), 0);
        }
    }
    // The bound record is the same object for the whole life of its finger, and this unit owns it.
    if (m_boundTouch == &touch && touch.Owner != this) DropStaleBinding();
    if (m_boundTouch == nullptr || m_boundTouch != &touch) return;
    const plat::TouchPhase phase = touch.CurPhase();
    if (IsLevelStateCanMove(clickUnit) && (phase == plat::TouchPhase::Moved || phase == plat::TouchPhase::Stationary)) {
        QelAILibVornAgent_Player* owner = clickUnit != nullptr ? PlayerAgentOf(*clickUnit) : nullptr;
        QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
        if (owner == nullptr || me == nullptr || !owner->IsMe() || BrainConstData().m_SpawnStruct.m_Side != eSide::Player)
            return;
        if (!IsDrag(touch)) return;
        DragFrame(touch, *me);
        return;
    }
    if (!IsEnded(phase)) return;
    // The release is gated as the drag is: while the unit may not move (the fight) even a long
    // press is a tap, so no move is built from wherever the unit's object stands.
    if (IsDrag(touch) && IsLevelStateCanMove(clickUnit))
        ReleaseDrag(touch);
    else
        ReleaseTap();
}

void QelAILibVornAgent_Unit::DropStaleBinding() {
    m_boundTouch = nullptr;
    mClickTimes = 0;
    mLastTouchTime = 0;
    if (plat::GameObject* tile = mGridEffect.Get()) tile->SetActive(true);
    SwitchLvFx(true);
    Raise(Event::UnitTouchBoardMove, BrainObject(CurrentBrain()), std::any(), -1, -1, 0);
}

void QelAILibVornAgent_Unit::DragFrame(const QelTouch& touch, QelAILibVornAgent_Player& me) {
    const plat::Vec2 at = touch.v2Position();
    Raise(Event::UnitTouchPress, BrainObject(clickUnit), std::any(), RawOf(at.x), RawOf(at.y), 0);
    Raise(Event::ShowUnitInfo, BrainObject(clickUnit), std::any(), iGridX, iGridZ, iBenchIdx);
    if (m_CbGetBenchIndex) iBenchIdx = m_CbGetBenchIndex(at);
    plat::Camera* camera = plat::Camera::Main(GetEngine());
    if (camera == nullptr) return;
    const plat::Ray ray = camera->ScreenPointToRay(at);
    plat::RaycastHit hit;
    isHitBench = Hits(me.m_BenchAreaCollider.Get(), ray, hit);
    me.SwitchBenchArea(true);
    me.ShowRedArea(true);
    me.SwitchBenchAreaColor(isHitBench);
    SwitchLvFx(false);
    if (isHitBench) {
        MyTransform().SetPosition(hit.m_Point);
        lastValidX = lastValidZ = -1;
        Raise(Event::UnitTouchBoardMove, BrainObject(clickUnit), std::any(), -1, -1, -1);
        return;
    }
    if (!Hits(me.m_GroundCollider.Get(), ray, hit)) {
        // Off the board and the bench: the unit floats under the finger in front of the camera.
        MyTransform().SetPosition(camera->ScreenToWorldPoint({at.x, at.y, camera->NearClipPlane() + 15}));
        return;
    }
    const plat::Vec3 local = hit.m_Point - me.MyTransform().Position();
    iGridX = Floor(local.x);
    iGridZ = Floor(local.z);
    MyTransform().SetPosition(hit.m_Point + plat::Vec3{0, 0, 0.2f});
    if (QelConstants::IsValidBoardPos(iGridX, iGridZ)) {
        lastValidX = iGridX;
        lastValidZ = iGridZ;
        Raise(Event::UnitTouchBoardMove, BrainObject(clickUnit), std::any(),
              static_cast<int16_t>(Floor(hit.m_Point.x)), static_cast<int16_t>(Floor(hit.m_Point.z)), 0);
    }
}

void QelAILibVornAgent_Unit::ReleaseDrag(const QelTouch& touch) {
    // Whatever follows, this touch is over for the unit: it follows its brain again.
    mClickTimes = 0;
    mLastTouchTime = 0;
    m_boundTouch = nullptr;
    QelAILibVornAgent_Player* owner = clickUnit != nullptr ? PlayerAgentOf(*clickUnit) : nullptr;
    QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
    if (owner == nullptr || me == nullptr || !owner->IsMe() || BrainConstData().m_SpawnStruct.m_Side != eSide::Player)
        return;
    const plat::Vec2 at = touch.v2Position();
    if (Raise(Event::UnitTouchEnd, BrainObject(clickUnit), std::any(), RawOf(at.x), RawOf(at.y), 0) > 0) return;  // sold
    if (plat::GameObject* tile = mGridEffect.Get()) tile->SetActive(true);
    SwitchLvFx(true);

    int gx = 0, gz = 0;
    const bool deployable = me->IsPosDeployable(MyTransform().Position(), gx, gz, 2);
    int targetX = -1, targetZ = -1;
    isHitBench = gx >= 0 && gx < QelConstants::CHESSBOARD_SIZE_X && gz >= -3 && gz <= -2;
    QelBrainData_Unit* unit = CurrentBrain();
    if (unit == nullptr) return;
    // Whole cells, truncated toward zero.
    const int curX = static_cast<int>(unit->m_DynamicStruct.m_Position.x.i() / 10000);
    const int curZ = static_cast<int>(unit->m_DynamicStruct.m_Position.z.i() / 10000);
    if (!isHitBench) {
        if (deployable) {
            if (curX == gx && curZ == gz) return;  // dropped on its own cell
            targetX = gx;
            targetZ = gz;
        } else if (QelConstants::IsValidBoardPos(lastValidX, lastValidZ)) {
            targetX = lastValidX;
            targetZ = lastValidZ;
        } else {
            return;  // back to its place on the next frame
        }
    }
    QelContext* context = ContextObj();
    if (context == nullptr) return;
    auto input = std::make_shared<QelInput_MoveHero>(*context, me->BrainId(), static_cast<int16_t>(targetX),
                                                     static_cast<int16_t>(targetZ), static_cast<int16_t>(curX),
                                                     static_cast<int16_t>(curZ), static_cast<int16_t>(iBenchIdx));
    Raise(Event::SendInput, std::shared_ptr<QelInput>(input), std::any(), 0, 0, 0);
}

void QelAILibVornAgent_Unit::ReleaseTap() {
    if (mClickTimes >= 3) mClickTimes = 0;
    ++mClickTimes;
    if (mClickTimes == 1) {
        mLastTouchTime = GetEngine().Time().Time();
    } else if (mClickTimes == 2) {
        mClickTimes = 0;  // a double tap shows nothing
        mLastTouchTime = 0;
    }
    // The tap timer lives in the unit's own fields: the touch record goes back to the pool now, and
    // a later touch that does not hit this unit must never count for it.
    m_boundTouch = nullptr;
}

void QelAILibVornAgent_Unit::CheckClickWait() {
    if (mClickTimes != 1 || mLastTouchTime <= 0 || GetEngine().Time().Time() - mLastTouchTime <= kTapWait) return;
    mClickTimes = 0;
    mLastTouchTime = 0;
    Raise(Event::ShowUnitInfo, BrainObject(CurrentBrain()), std::any(), iGridX, iGridZ, iBenchIdx);
    iGridX = iGridZ = iBenchIdx = -1;
    clickUnit = nullptr;
    m_boundTouch = nullptr;
}
