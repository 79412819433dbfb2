// The level agent: placement, its collider and the forwarding of the level's events.
#include "scene/agents/QelAILibVornAgent_Level.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/kernel/QelAIState.h"

using Event = QelDelegateCenter::Event;

// Sets up the level's scene object with a thin box collider and relays the level's events to the
// client hook, when one is set. OnCreate publishes the agent through s_Instance, which the local
// player's agent reads in its own OnStart to name the watched board.
void QelAILibVornAgent_Level::OnCreate() {
    QelAILibVornAgent::OnCreate();
    s_Instance = this;
    m_IsWithoutTowers = true;
}

void QelAILibVornAgent_Level::OnStart(QelBrainData*) {
    MyTransform().SetPosition({0, 0, 20});
    auto& box = GetGameObject().AddComponent<plat::BoxCollider>();
    box.SetCenter({0, 0, 0});
    box.SetSize({25, 25, 0.1f});
}

void QelAILibVornAgent_Level::OnEvent(QelBrainData* brain, Event ev, const std::any& obj, int64_t p1, int64_t p2,
                                      int64_t p3) {
    switch (ev) {
        case Event::GameEnd:
        case Event::GameStart:
        case Event::Hash:
        case Event::LevelIdleInited:
            if (QelExtensions::HandleEvent) QelExtensions::HandleEvent(ev, brain, obj, p1, p2, p3);
            break;
        case Event::StateChange:
            if (QelExtensions::HandleEvent) {
                QelExtensions::HandleEvent(Event::LevelBrainStateChange, brain, obj, p1, p2, p3);
            }
            // This runs after the client's handler, so a time scale the handler sets during the
            // same change is overwritten. Changes with any other p2 leave the scale alone.
            if (p2 == static_cast<int64_t>(eQelAIState::Run)) GetEngine().Time().SetTimeScale(1);
            break;
        default:
            break;
    }
}
