// The level agent: the scene-wide mirror of the level brain (the round controller). It remembers
// whose board the camera shows and passes the level's events on to the client.
#pragma once
#include <cstdint>

#include "platform/core/Ref.h"
#include "scene/agents/QelAILibVornAgent.h"

class QelAILibVornAgent_Level : public QelAILibVornAgent {
public:
    // The last level agent created, or none.
    static QelAILibVornAgent_Level* Instance() { return s_Instance.Get(); }

    // The player brain whose board is shown; sounds of other boards stay silent.
    int64_t CurWatchingPlayerBrainId() const { return m_CurWatchingPlayerBrainId; }
    void SetCurWatchingPlayerBrainId(int64_t id) { m_CurWatchingPlayerBrainId = id; }
    bool IsWithoutTowers() const { return m_IsWithoutTowers; }

    // At (0, 0, 20) with a 25 x 25 x 0.1 box collider.
    void OnStart(QelBrainData* brain) override;
    void OnUpdate(QelBrainData*) override {}
    // GameEnd, GameStart, Hash and LevelIdleInited go on unchanged; StateChange goes on as
    // LevelBrainStateChange, and leaving Run sets the time scale back to 1.
    void OnEvent(QelBrainData* brain, QelDelegateCenter::Event ev, const std::any& obj, int64_t p1, int64_t p2,
                 int64_t p3) override;

protected:
    void OnCreate() override;

private:
    static inline plat::Ref<QelAILibVornAgent_Level> s_Instance;
    bool m_IsWithoutTowers = false;
    int64_t m_CurWatchingPlayerBrainId = 0;
};
