// Touch dispatch: one persistent dispatcher hands the first two touches of every frame, as pooled
// per-finger records, to every registered touch listener, highest priority first. Listeners
// settle among themselves who owns a touch.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/InputState.h"
#include "scene/bridge/TarnSingleton.h"

class QelTouch;

// Every touch consumer. A listener claims a touch only while it is unclaimed and beginning (by
// setting Owner to itself), leaves touches owned by others alone, and treats Ended and Canceled
// alike as the end of its touch.
class IInputListener {
public:
    virtual ~IInputListener() = default;
    // Higher is served first; read when the listener registers.
    virtual int GetPriority() const = 0;
    // Called once per frame for every touch the dispatcher handles, whoever owns it.
    virtual void HandleTouch(QelTouch& touch) = 0;
};

// One finger while it touches the screen; the same record from its Began to its end.
class QelTouch {
public:
    QelTouch() { Reset(); }

    int TouchId() const { return m_iTouchId; }
    plat::Vec2 v2Position() const { return m_v2Position; }  // pixels, origin bottom-left
    plat::TouchPhase CurPhase() const { return m_curPhase; }
    bool IsOverUI() const { return m_bOverUI; }

    void Refresh(const plat::Touch& touch, bool overUI) {
        Refresh(touch.m_Position, touch.m_Phase, touch.m_FingerId, overUI);
    }
    void Refresh(plat::Vec2 position, plat::TouchPhase phase, int touchId, bool overUI) {
        m_v2Position = position;
        m_curPhase = phase;
        m_iTouchId = touchId;
        m_bOverUI = overUI;
    }
    // Free again: id -1, position zero, not over the UI, Ended, no owner.
    void Reset() {
        m_iTouchId = -1;
        m_v2Position = {};
        m_curPhase = plat::TouchPhase::Ended;
        m_bOverUI = false;
        Owner = nullptr;
    }
    bool IsEnded() const {
        return m_curPhase == plat::TouchPhase::Ended || m_curPhase == plat::TouchPhase::Canceled;
    }

    // The listener that claimed the touch (not owned); only listeners set it.
    IInputListener* Owner = nullptr;

private:
    int m_iTouchId = -1;
    plat::Vec2 m_v2Position;
    plat::TouchPhase m_curPhase = plat::TouchPhase::Ended;
    bool m_bOverUI = false;
};

class InputDispatcher : public TarnSingleton<InputDispatcher> {
public:
    // The one dispatcher: made on first call as a root object "InputDispatcher" kept across scene
    // loads (none without an engine). Later calls answer the same one.
    static InputDispatcher* CreateInstance();

    // Adds the listener unless it is registered already, keeping the list by descending priority.
    void RegTouchListener(IInputListener* listener);
    // Removes it when registered; a touch it owned is left unowned.
    void UnRegTouchListener(IInputListener* listener);
    bool IsRegistered(const IInputListener* listener) const;

    const int TOUCH_NUM_LIMIT = 2;

protected:
    void OnCreate() override;
    void Update() override;

private:
    // The walk of one touch over the listeners; registrations made meanwhile apply after it. A
    // listener that throws is logged and the walk goes on.
    void Offer(QelTouch& touch);
    void SortListeners();

    std::vector<std::unique_ptr<QelTouch>> m_records;  // every record, free or tracking
    std::vector<QelTouch*> m_touchCache;               // free ones, last released on top
    std::vector<IInputListener*> m_touchListeners;     // highest priority first
    std::map<int, QelTouch*> m_dicOnStageTouch;        // finger id -> its record
    bool m_walking = false;
    bool m_removedWhileWalking = false;
    std::vector<IInputListener*> m_addedWhileWalking;
};
