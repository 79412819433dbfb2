// The battle scene and a watched bot match in it: the grounds at their players' x offsets with
// the children the session looks up, every living unit's agent near its brain on sampled frames,
// no agent left once the match is over, and an offscreen picture of a mid-battle moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/storage/Settings.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/battle/QelBattleScene.h"
#include "scene/battle/QelBattleWatch.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#ifdef QEL_SCENE_SDL
#include <SDL.h>

#include "platform/sdl/SdlApp.h"
#endif

namespace {

// The sanitizer build watches the first three rounds only.
constexpr int kSeats = 2;
#ifdef QEL_SCENE_SHORT_MATCHES
constexpr int kLastRound = 3;
#else
constexpr int kLastRound = 1000;
#endif

void Walk(plat::Transform& t, const std::function<void(plat::Transform&)>& visit) {
    visit(t);
    for (plat::Transform* child : t.Children()) Walk(*child, visit);
}

template <class T>
std::vector<T*> SceneComponents(plat::Engine& engine) {
    std::vector<T*> found;
    for (plat::GameObject* root : engine.Roots()) {
        Walk(root->GetTransform(), [&found](plat::Transform& t) {
            if (auto* c = t.GetGameObject().GetComponent<T>()) found.push_back(c);
        });
    }
    return found;
}

// An engine prepared as the watch tool prepares it, with the log captured.
class BattleWorld {
public:
    BattleWorld() {
        plat::Log::SetEchoToStderr(false);
        const char* dir = std::getenv("QEL_DATA_DIR");
        if (dir == nullptr) {
            m_Error = "QEL_DATA_DIR is not set";
            return;
        }
        QelBattleWatch::PrepareEngine(m_Engine, dir, m_Settings, m_Error);
    }
    ~BattleWorld() {
        QelVornLibInterface::Instance().Reset(nullptr);
        QelVornLibInterface::Instance().SetHost({});
    }
    plat::Engine m_Engine;
    plat::MemorySettings m_Settings;
    plat::LogCapture m_Log;
    std::string m_Error;
};

TEST(QelSceneBattle, EachGroundStandsAtItsPlayersOffsetWithTheNamedChildren) {
    BattleWorld world;
    ASSERT_EQ(world.m_Error, "");
    EXPECT_EQ(QelBattleGround(world.m_Engine, 0), nullptr);
    EXPECT_EQ(QelBattleGround(world.m_Engine, kQelBattleGrounds + 1), nullptr);
    for (int id = 1; id <= kQelBattleGrounds; ++id) {
        plat::GameObject* ground = QelBattleGround(world.m_Engine, id);
        ASSERT_NE(ground, nullptr) << id;
        EXPECT_EQ(ground->GetTransform().Position(), plat::Vec3(static_cast<float>(id) * 100, 0, 0));
        for (const char* name : {"CamAnchorPortrait", "CamLookAtPt", "CamPosBoundary_1", "CamPosBoundary_2"}) {
            EXPECT_NE(ground->GetTransform().Find(name), nullptr) << id << " " << name;
        }
        // A ray straight down onto a cell hits the board's box; one onto the bench misses it.
        auto* box = ground->GetComponentInChildren<plat::BoxCollider>();
        ASSERT_NE(box, nullptr);
        const plat::Vec3 cell = ground->GetTransform().TransformPoint({2.5f, 5, 6.5f});
        const plat::Vec3 bench = ground->GetTransform().TransformPoint({2.5f, 5, -0.8f});
        plat::RaycastHit hit;
        EXPECT_TRUE(box->Raycast(plat::Ray{cell, plat::Vec3{0, -1, 0}}, hit, 10)) << id;
        EXPECT_FALSE(box->Raycast(plat::Ray{bench, plat::Vec3{0, -1, 0}}, hit, 10)) << id;
    }
}

// The distance on the board plane from p to the segment a-b.
float DistanceToSegment(plat::Vec3 p, plat::Vec3 a, plat::Vec3 b) {
    const float abx = b.x - a.x, abz = b.z - a.z;
    const float length2 = abx * abx + abz * abz;
    float t = length2 > 0 ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / length2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = p.x - (a.x + abx * t), dz = p.z - (a.z + abz * t);
    return std::sqrt(dx * dx + dz * dz);
}

#ifdef QEL_SCENE_SDL
// Distinct colours on a grid of points of the offscreen surface.
std::size_t SurfaceColours(SDL_Surface* surface) {
    std::set<uint32_t> colours;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; y += 3) {
        for (int x = 0; x < surface->w; x += 3) {
            const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            uint32_t pixel = 0;
            std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
            colours.insert(pixel);
        }
    }
    SDL_UnlockSurface(surface);
    return colours.size();
}
#endif

TEST(QelSceneBattle, AWatchedBotMatchKeepsUnitsByTheirBrainsAndLeavesNoAgent) {
    BattleWorld world;
    ASSERT_EQ(world.m_Error, "");
    plat::Engine& engine = world.m_Engine;
#ifdef QEL_SCENE_SDL
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlApp app;
    plat::SdlApp::Options sdl;
    sdl.m_Width = 960;
    sdl.m_Height = 540;
    sdl.m_Offscreen = true;
    sdl.m_Audio = false;
    ASSERT_TRUE(app.Open(engine, sdl)) << app.Error();
#endif
    QelAILibVornAgent_Unit::ModelNameHandler = nullptr;
    std::map<int64_t, int64_t> createdInFrame;  // unit brain id -> frame its agent was made in
    QelAILibVornAgentFactory::s_AgentCreatedCallback = [&](QelAILibVornAgent& agent) {
        if (agent.AIType() == eQelAIType::Unit) createdInFrame[agent.BrainId()] = engine.Time().FrameCount();
    };
    std::vector<std::string> seats;
    for (int i = 1; i <= kSeats; ++i) seats.push_back("-" + std::to_string(i));
    QelBattleWatch& watch = QelBattleWatch::Start(engine, seats);
    watch.FrameBoards();
    watch.SetPanesVisible(false);
    plat::Ref<QelBattleWatch> running(&watch);

    int sampled = 0, battleFrames = 0;
    bool pictured = false;
    std::set<int64_t> players;
    bool cut = false;
    for (int frame = 0; frame < 60000 && running && !running->Ended(); ++frame) {
        engine.Step(0.05f);
        const QelContext* context = QelVornLibInterface::Instance().ContextObj();
        const QelBrainData_Level* level = context != nullptr ? QelBrainData_Level::GetLevelBrain(context) : nullptr;
        if (level != nullptr && level->m_DynamicStruct.m_Round > kLastRound) {
            cut = true;
            break;
        }
        const bool fighting = level != nullptr && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Run;
        battleFrames = fighting ? battleFrames + 1 : 0;
        if (frame % 7 != 0 && !(fighting && battleFrames == 60 && !pictured)) continue;
        for (QelAILibVornAgent_Unit* agent : SceneComponents<QelAILibVornAgent_Unit>(engine)) {
            const auto* unit = dynamic_cast<const QelBrainData_Unit*>(agent->BrainConstData().CurrentFrameBrainData());
            if (unit == nullptr || unit->Hp() <= QelFloat() || agent->m_SinkState != eSinkState::DontSink) continue;
            const QelBrainData_Player* owner = unit->PlayerBrain();
            ASSERT_NE(owner, nullptr);
            players.insert(owner->m_ConstData->m_SpawnStruct.m_BrainId);
            const float offset = static_cast<float>(owner->m_ConstData->m_SpawnStruct.m_BrainId) * 100;
            const plat::Vec3 brain = QelExtensions::ToVector3(unit->m_DynamicStruct.m_Position) + plat::Vec3{offset, 0, 0};
            const plat::Vec3 shown = agent->MyTransform().Position();
            // Within one tile of the brain's cell, or of the way to its next cell while it runs or
            // is thrown (a hop may span two cells); an agent of a unit made in this frame starts
            // (and moves onto its board) in the next.
            if (createdInFrame[agent->BrainId()] == engine.Time().FrameCount()) continue;
            QelVector2 next;
            const eQelAIState state = unit->m_StaticStruct.m_InfoStruct.m_StateName;
            const bool moving = (state == eQelAIState::Run || state == eQelAIState::Stun) && unit->GetNextGridPosition(next);
            const plat::Vec3 to =
                moving ? QelExtensions::ToVector3(next) + plat::Vec3{offset, 0, 0} : brain;
            EXPECT_LE(DistanceToSegment(shown, brain, to), 1.0f)
                << agent->GetGameObject().Name() << " on frame " << frame << " at (" << shown.x << ", " << shown.z
                << "), its brain at (" << brain.x << ", " << brain.z << ") heading for (" << to.x << ", " << to.z << ")";
            ++sampled;
        }
#ifdef QEL_SCENE_SDL
        if (fighting && battleFrames == 60 && !pictured && level->m_DynamicStruct.m_Round >= std::min(3, kLastRound)) {
            pictured = true;
            running->SetPanesVisible(true);
            engine.Step(0);
            running->SetPanesVisible(false);
            ASSERT_TRUE(app.SaveScreenshot("battle_mid.png"));
            EXPECT_GT(SurfaceColours(app.Surface()), 200u) << "the picture shows boards, units and labels";
        }
#endif
    }
    ASSERT_TRUE(running && (running->Ended() || cut)) << "the match did not end";
    EXPECT_EQ(static_cast<int>(players.size()), kSeats);
    EXPECT_GT(sampled, 200);
#ifdef QEL_SCENE_SDL
    EXPECT_TRUE(pictured);
#endif
    EXPECT_EQ(world.m_Log.Count(plat::LogLevel::Error), 0);
    EXPECT_EQ(world.m_Log.Count(plat::LogLevel::Exception), 0);

    // The match over (or cut short), the play mode leaves the bridge: no agent stays in the scene.
    engine.Destroy(&running->GetGameObject());
    QelVornLibInterface::Instance().Reset(nullptr);
    for (int i = 0; i < 3; ++i) engine.Step(0.05f);
    EXPECT_TRUE(SceneComponents<QelAILibVornAgent>(engine).empty());
    QelAILibVornAgentFactory::s_AgentCreatedCallback = nullptr;
    EXPECT_FALSE(QelAILibVornAgent_Unit::ModelNameHandler) << "the watch gives back the client's source";
}

}  // namespace
