// The state machine that switches a brain between stateless state objects; the current state is
// read from and written into the brain record, so the machine itself holds only the registry.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "simulation/kernel/QelAIState.h"
#include "simulation/kernel/QelDebug.h"

class QelBrainData;

inline std::string QelStateEnumName(eQelAIState state) { return QelAIStateName(state); }

// The registry is a table indexed by the one-byte state value, so the lookup of every update is
// one array read.
template <typename TState>
class QelPureLogicStateMachine {
    static_assert(sizeof(TState) == 1, "the state table is indexed by a one-byte state value");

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
        if (Contains(name)) throw std::logic_error("state added twice: " + QelStateEnumName(name));
        Set(name, state);
    }
    QelPureLogicState* operator[](TState name) const { return m_StateList[Slot(name)]; }
    void Set(TState name, QelPureLogicState* state) {
        m_StateList[Slot(name)] = state;
        m_Registered.set(Slot(name));
    }
    bool Contains(TState name) const { return m_Registered.test(Slot(name)); }
    // True when both names are registered and map to the same state object.
    bool CompareState(TState t1, TState t2) const {
        return Contains(t1) && Contains(t2) && (*this)[t1] == (*this)[t2];
    }

    // Exit of the current state, the name written, entry of the new one; nothing when both names
    // map to the same object.
    virtual void ChangeState(TState name, QelBrainData& brain) {
        QelDebug::Assert(Contains(name), [&] { return "state should exist: " + QelStateEnumName(name); });
        QelDebug::Assert((*this)[name] != nullptr,
                         [&] { return "state should not be null: " + QelStateEnumName(name); });
        TState current = GetStateNameFromData(brain);
        if (CompareState(current, name)) return;
        if (QelPureLogicState* old = (*this)[current]) old->ExitState(brain);
        SetStateNameToData(brain, name);
        (*this)[name]->EnterState(brain);
    }

    // The current state's update; a name without a registered state fails the same assertion as
    // a change to it.
    void Update(QelBrainData& brain) { Update(brain, GetStateNameFromData(brain)); }
    // The same with the current state as the machine reads it from the record, read already.
    void Update(QelBrainData& brain, TState current) {
        QelPureLogicState* state = (*this)[current];
        QelDebug::Assert(state != nullptr, [&] { return "state should exist: " + QelStateEnumName(current); });
        state->UpdateState(brain);
    }

private:
    static std::size_t Slot(TState name) { return static_cast<std::size_t>(static_cast<unsigned char>(name)); }

    std::array<QelPureLogicState*, 256> m_StateList{};  // by state value; null when not registered
    std::bitset<256> m_Registered;                      // names registered, a null state included
};

// The machine over the AI states: the name is the brain's current state, and every change raises
// StateChange with the requested and the previous state.
class QelPureLogicAIStateMachine : public QelPureLogicStateMachine<eQelAIState> {
public:
    // The record's m_InfoStruct.m_StateName.
    eQelAIState GetStateNameFromData(const QelBrainData& brain) const final;
    void SetStateNameToData(QelBrainData& brain, eQelAIState name) const final;
    void ChangeState(eQelAIState name, QelBrainData& brain) override;
};

using QelPureLogicState = QelPureLogicStateMachine<eQelAIState>::QelPureLogicState;
