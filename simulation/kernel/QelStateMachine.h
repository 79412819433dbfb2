// The small state machine of the host-side flows (boot, login, battle flow, touch handling, ...):
// states are objects with their own data, and the machine remembers the current and previous one.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "simulation/kernel/QelDebug.h"

// The text of a state name in the machine's messages. The owner of an enumeration gives its
// member names by declaring `std::string QelStateName(TheEnum)` beside it (found by argument
// lookup); without one the number is printed.
template <typename T>
std::string QelStateName(T name) {
    return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<T>>(name)));
}

template <typename T>
class QelStateMachine {
public:
    static_assert(std::is_enum_v<T>, "QelStateMachine is keyed by an enumeration of state names");

    class QelState {
    public:
        QelState() = default;
        QelState(QelStateMachine* fsm, T name) : mStateName(name), m_Fsm(fsm) {}
        virtual ~QelState() = default;

        virtual void EnterState() {}
        virtual void UpdateState() {}
        virtual void ExitState() {}

        T mStateName{};
        QelStateMachine* m_Fsm = nullptr;
    };

    using StatePtr = std::shared_ptr<QelState>;

    QelStateMachine() = default;
    virtual ~QelStateMachine() = default;
    QelStateMachine(const QelStateMachine&) = delete;
    QelStateMachine& operator=(const QelStateMachine&) = delete;

    // Registers a state under a name; the state learns its machine and name. A name is registered
    // once only.
    void AddState(T name, StatePtr state) {
        if (m_stateList.count(name) != 0)
            throw std::invalid_argument("state already registered: " + NameOf(name));
        if (state) {
            state->m_Fsm = this;
            state->mStateName = name;
        }
        m_stateList.emplace(name, std::move(state));
    }

    // Indexer get: the registered state, or none.
    QelState* operator[](T name) const { return GetState(name); }
    // Indexer set: registers or replaces, without touching the state's fields.
    void SetState(T name, StatePtr state) { m_stateList[name] = std::move(state); }

    QelState* GetState(T name) const {
        auto it = m_stateList.find(name);
        return it == m_stateList.end() ? nullptr : it->second.get();
    }

    void ChangeState(T name) {
        if (m_CurState && !m_CurStateUpdated)
            QelDebug::Assert(false, [&] { return "state " + NameOf(m_CurState->mStateName) +
                                        " should be updated before change to " + NameOf(name); });
        auto it = m_stateList.find(name);
        QelDebug::Assert(it != m_stateList.end(), [&] { return "state should exist: " + NameOf(name); });
        QelDebug::Assert(it->second != nullptr, [&] { return "state should not be null: " + NameOf(name); });
        m_CurStateUpdated = false;
        if (m_CurState) m_CurState->ExitState();
        m_PreState = m_CurState;
        m_CurState = it->second;
        m_CurState->EnterState();
    }

    bool IsInState(T name) const {
        auto it = m_stateList.find(name);
        return it != m_stateList.end() && it->second != nullptr && it->second == m_CurState;
    }
    bool IsInState(const QelState* state) const {
        return state != nullptr && state == m_CurState.get();
    }

    virtual void Update() {
        if (!m_CurState) return;
        m_CurStateUpdated = true;
        m_CurState->UpdateState();
    }

    QelState* CurState() const { return m_CurState.get(); }
    void SetCurState(StatePtr state) { m_CurState = std::move(state); }
    QelState* PreState() const { return m_PreState.get(); }
    bool CurStateUpdated() const { return m_CurStateUpdated; }

private:
    static std::string NameOf(T name) { return QelStateName(name); }

    std::map<T, StatePtr> m_stateList;
    StatePtr m_CurState;
    StatePtr m_PreState;
    bool m_CurStateUpdated = false;
};
