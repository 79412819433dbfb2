// The state machine that switches a brain between stateless state objects; the current state is
// read from and written into the brain record, so the machine itself holds only the registry.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "simulation/kernel/QelAIState.h"
#include "simulation/kernel/QelDebug.h"

class QelBrainData;

inline std::string QelStateEnumName(eQelAIState state) { return QelAIStateName(state); }

template <typename TState>
class QelPureLogicStateMachine {
public:
    class QelPureLogicState {
    public:
        virtual ~QelPureLogicState() = default;
        virtual void EnterState(QelBrainData&) {}
        virtual void UpdateState(QelBrainData&) {}
        virtual void ExitState(QelBrainData&) {}
    };

    virtual ~QelPureLogicStateMachine() = default;

    virtual TState GetStateNameFromData(const QelBrainData& brain) const = 0;
    virtual void SetStateNameToData(QelBrainData& brain, TState name) const = 0;

    // Adding a name twice throws std::logic_error.
    void AddState(TState name, QelPureLogicState* state) {
        if (!m_StateList.emplace(name, state).second) {
            throw std::logic_error("state added twice: " + QelStateEnumName(name));
        }
    }
    QelPureLogicState* operator[](TState name) const {
        auto found = m_StateList.find(name);
        return found == m_StateList.end() ? nullptr : found->second;
    }
    void Set(TState name, QelPureLogicState* state) { m_StateList[name] = state; }
    bool Contains(TState name) const { return m_StateList.count(name) != 0; }
    // True when both names are registered and map to the same state object.
    bool CompareState(TState t1, TState t2) const {
        auto a = m_StateList.find(t1);
        auto b = m_StateList.find(t2);
        return a != m_StateList.end() && b != m_StateList.end() && a->second == b->second;
    }

    // Exit of the current state, the name written, entry of the new one; nothing when both names
    // map to the same object.
    virtual void ChangeState(TState name, QelBrainData& brain) {
        QelDebug::Assert(Contains(name), "state should exist: " + QelStateEnumName(name));
        QelDebug::Assert((*this)[name] != nullptr, "state should not be null: " + QelStateEnumName(name));
        TState current = GetStateNameFromData(brain);
        if (CompareState(current, name)) return;
        if (QelPureLogicState* old = (*this)[current]) old->ExitState(brain);
        SetStateNameToData(brain, name);
        (*this)[name]->EnterState(brain);
    }

    // The current state's update; a name without a registered state fails the same assertion as
    // a change to it.
    void Update(QelBrainData& brain) {
        TState current = GetStateNameFromData(brain);
        QelPureLogicState* state = (*this)[current];
        QelDebug::Assert(state != nullptr, "state should exist: " + QelStateEnumName(current));
        state->UpdateState(brain);
    }

private:
    std::map<TState, QelPureLogicState*> m_StateList;
};

// The machine over the AI states: the name is the brain's current state, and every change raises
// StateChange with the requested and the previous state.
class QelPureLogicAIStateMachine : public QelPureLogicStateMachine<eQelAIState> {
public:
    eQelAIState GetStateNameFromData(const QelBrainData& brain) const override;
    void SetStateNameToData(QelBrainData& brain, eQelAIState name) const override;
    void ChangeState(eQelAIState name, QelBrainData& brain) override;
};

using QelPureLogicState = QelPureLogicStateMachine<eQelAIState>::QelPureLogicState;
