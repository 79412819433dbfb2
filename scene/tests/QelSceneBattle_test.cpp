// The battle scene and a watched bot match in it: the grounds at their players' x offsets with
// the children the session looks up, every living unit's agent near its brain on sampled frames,
// no agent left once the match is over, an offscreen picture of a mid-battle moment, and the
// watcher's seat dragging its units to a cell and onto the bench (with a picture mid-drag).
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
#include "simulation/state/QelInput.h"
#include "scene/input/InputDispatcher.h"
#ifdef QEL_SCENE_SDL
#include <SDL.h>

#include "platform/sdl/SdlApp.h"
#endif

namespace {

// The sanitizer build watches the first three rounds only.
constexpr int kSeats = 2;
#ifdef QEL_SCENE_SHORT_MATCHES
// The match loop stops as soon as the round number exceeds this, so with 3 it is cut when round 4
// begins. The picture needs round 3, so a smaller value would also lower the round it is taken in.
constexpr int kLastRound = 3;
#else
constexpr int kLastRound = 1000;
#endif

// Visits the object itself before its children, depth first. The visitor runs while the child list
// is being iterated, so it should collect and not reparent or destroy.
void Walk(plat::Transform& t, const std::function<void(plat::Transform&)>& visit) {
    visit(t);
    for (plat::Transform* child : t.Children()) Walk(*child, visit);
}

template <class T>
std::vector<T*> SceneComponents(plat::Engine& engine) {
    // Takes at most one component per object and does not filter by active state. The result is a
    // snapshot of raw pointers: after a step some of them may belong to destroyed objects, so
    // collect again.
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
    // A failure cannot be returned from here, so it is left in m_Error and each test asserts that
    // this is empty before it touches the engine. Members are built before this body runs, so the
    // log capture already covers the preparation.
    BattleWorld() {
        plat::Log::SetEchoToStderr(false);
        const char* dir = std::getenv("QEL_DATA_DIR");
        if (dir == nullptr) {
            m_Error = "QEL_DATA_DIR is not set";
            return;
        }
        QelBattleWatch::PrepareEngine(m_Engine, dir, m_Settings, m_Error);
    }
    // The bridge is one instance for the whole process and outlives this engine. It is emptied
    // here, while the engine member still exists, so that the next test does not start with a host
    // or a match tied to a destroyed engine.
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
    // Ids start at 1, like the players' brain ids. Zero and one past the last have no ground.
    EXPECT_EQ(QelBattleGround(world.m_Engine, 0), nullptr);
    EXPECT_EQ(QelBattleGround(world.m_Engine, kQelBattleGrounds + 1), nullptr);
    for (int id = 1; id <= kQelBattleGrounds; ++id) {
        plat::GameObject* ground = QelBattleGround(world.m_Engine, id);
        ASSERT_NE(ground, nullptr) << id;
        // Ground 2 stands at x = 200, for example. The unit checks in the match test add the same
        // 100 per player id.
        EXPECT_EQ(ground->GetTransform().Position(), plat::Vec3(static_cast<float>(id) * 100, 0, 0));
        for (const char* name : {"CamAnchorPortrait", "CamLookAtPt", "CamPosBoundary_1", "CamPosBoundary_2"}) {
            EXPECT_NE(ground->GetTransform().Find(name), nullptr) << id << " " << name;
        }
        // A ray straight down onto a cell hits the board's box; one onto the bench misses it.
        auto* box = ground->GetComponentInChildren<plat::BoxCollider>();
        ASSERT_NE(box, nullptr);
        // Both points are in the ground's own space, 5 above the board, and the rays are 10 long,
        // so they reach 5 below it. On ground 2 the cell point becomes x = 202.5. The bench point
        // differs only in z, -0.8, which lies in front of the box.
        const plat::Vec3 cell = ground->GetTransform().TransformPoint({2.5f, 5, 6.5f});
        const plat::Vec3 bench = ground->GetTransform().TransformPoint({2.5f, 5, -0.8f});
        plat::RaycastHit hit;
        EXPECT_TRUE(box->Raycast(plat::Ray{cell, plat::Vec3{0, -1, 0}}, hit, 10)) << id;
        EXPECT_FALSE(box->Raycast(plat::Ray{bench, plat::Vec3{0, -1, 0}}, hit, 10)) << id;
    }
}

// The distance on the board plane from p to the segment a-b.
float DistanceToSegment(plat::Vec3 p, plat::Vec3 a, plat::Vec3 b) {
    // Height is left out, so a unit lifted by a hop is measured by its place on the board alone.
    const float abx = b.x - a.x, abz = b.z - a.z;
    const float length2 = abx * abx + abz * abz;
    // A unit that is not moving passes a and b as the same point. The length is then 0 and t stays
    // 0, which gives the plain distance to a and avoids a division by zero.
    float t = length2 > 0 ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / length2 : 0;
    // Clamping keeps the nearest point between the ends. With a = (0, 0), b = (2, 0) and p = (3,
    // 0), t is 6 / 4 = 1.5, cut to 1, and the distance is 1 instead of 0.
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = p.x - (a.x + abx * t), dz = p.z - (a.z + abz * t);
    return std::sqrt(dx * dx + dz * dz);
}

#ifdef QEL_SCENE_SDL
// Distinct colours on a grid of points of the offscreen picture.
std::size_t SurfaceColours(plat::SdlApp& app) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // A failed read counts as no colours, so the caller's lower limit fails with it.
    if (!app.ReadFrame(px, w, h)) return 0;
    std::set<uint32_t> colours;
    // Every third pixel in both directions is enough to tell a drawn scene from an empty one: 320
    // x 180 samples for a 960 x 540 picture.
    for (int y = 0; y < h; y += 3) {
        for (int x = 0; x < w; x += 3) {
            uint32_t pixel = 0;
            // Copies the four bytes of a pixel into one number, since reading them through a cast
            // pointer could be misaligned.
            std::memcpy(&pixel, &px[(static_cast<std::size_t>(y) * w + x) * 4], 4);
            colours.insert(pixel);
        }
    }
    return colours.size();
}

// A 960 x 540 offscreen surface without sound for the engine.
bool OpenOffscreen(plat::SdlApp& app, plat::Engine& engine) {
    // Has to be set before SDL is opened, since SDL reads it when it starts audio. The last
    // argument replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlApp::Options sdl;
    sdl.m_Width = 960;
    sdl.m_Height = 540;
    sdl.m_Offscreen = true;
    sdl.m_Audio = false;
    return app.Open(engine, sdl);
}
#endif

TEST(QelSceneBattle, AWatchedBotMatchKeepsUnitsByTheirBrainsAndLeavesNoAgent) {
    BattleWorld world;
    ASSERT_EQ(world.m_Error, "");
    plat::Engine& engine = world.m_Engine;
#ifdef QEL_SCENE_SDL
    // Declared after the world, so it is destroyed before the engine it is opened on.
    plat::SdlApp app;
    ASSERT_TRUE(OpenOffscreen(app, engine)) << app.Error();
#endif
    // Starts from an empty handler, so that the last check of this test can tell whether the watch
    // put back what it found.
    QelAILibVornAgent_Unit::ModelNameHandler = nullptr;
    std::map<int64_t, int64_t> createdInFrame;  // unit brain id -> frame its agent was made in
    // Installed before the watch starts so that no agent is missed. It refers to locals of this
    // test and must be cleared before they go.
    QelAILibVornAgentFactory::s_AgentCreatedCallback = [&](QelAILibVornAgent& agent) {
        if (agent.AIType() == eQelAIType::Unit) createdInFrame[agent.BrainId()] = engine.Time().FrameCount();
    };
    std::vector<std::string> seats;
    for (int i = 1; i <= kSeats; ++i) seats.push_back("-" + std::to_string(i));
    QelBattleWatch& watch = QelBattleWatch::Start(engine, seats);
    watch.FrameBoards();
    watch.SetPanesVisible(false);
    // This reference becomes empty if the watch's object is destroyed, so the loop can test it
    // before each use where a plain pointer would dangle.
    plat::Ref<QelBattleWatch> running(&watch);

    int sampled = 0, battleFrames = 0;
    bool pictured = false;
    std::set<int64_t> players;
    bool cut = false;
    // The limit keeps a match that never ends from hanging the test: 60000 steps of 0.05 s are
    // 3000 s of play.
    for (int frame = 0; frame < 60000 && running && !running->Ended(); ++frame) {
        engine.Step(0.05f);
        const QelContext* context = QelVornLibInterface::Instance().ContextObj();
        // There may be no match or no level brain yet in the first frames, so everything below has
        // to accept a null level.
        const QelBrainData_Level* level = context != nullptr ? QelBrainData_Level::GetLevelBrain(context) : nullptr;
        if (level != nullptr && level->m_DynamicStruct.m_Round > kLastRound) {
            cut = true;
            break;
        }
        const bool fighting = level != nullptr && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Run;
        // Counts fighting frames in a row and drops to 0 in any other level state. Frame 60 is
        // therefore 3 s into the current battle.
        battleFrames = fighting ? battleFrames + 1 : 0;
        // Samples every seventh frame to save time. The 60th battle frame must get through as
        // well, because the picture is taken further down in the same pass and this continue would
        // skip it.
        if (frame % 7 != 0 && !(fighting && battleFrames == 60 && !pictured)) continue;
        for (QelAILibVornAgent_Unit* agent : SceneComponents<QelAILibVornAgent_Unit>(engine)) {
            const auto* unit = dynamic_cast<const QelBrainData_Unit*>(agent->BrainConstData().CurrentFrameBrainData());
            // Passes over agents that have no current brain data, units without hit points left,
            // and agents that are sinking, whose place no longer follows the brain.
            if (unit == nullptr || unit->Hp() <= QelFloat() || agent->m_SinkState != eSinkState::DontSink) continue;
            const QelBrainData_Player* owner = unit->PlayerBrain();
            ASSERT_NE(owner, nullptr);
            // Collects the owners seen, to prove at the end that units of both seats were really
            // checked.
            players.insert(owner->m_ConstData->m_SpawnStruct.m_BrainId);
            const float offset = static_cast<float>(owner->m_ConstData->m_SpawnStruct.m_BrainId) * 100;
            // The simulation places units in board coordinates without the ground's offset, so the
            // owner's offset is added before comparing with the scene. A unit of player 2 at x = 3
            // should be shown near x = 203.
            const plat::Vec3 brain = QelExtensions::ToVector3(unit->m_DynamicStruct.m_Position) + plat::Vec3{offset, 0, 0};
            const plat::Vec3 shown = agent->MyTransform().Position();
            // Within one tile of the brain's cell, or of the way to its next cell while it runs or
            // is thrown (a hop may span two cells); an agent of a unit made in this frame starts
            // (and moves onto its board) in the next.
            if (createdInFrame[agent->BrainId()] == engine.Time().FrameCount()) continue;
            QelVector2 next;
            const eQelAIState state = unit->m_StaticStruct.m_InfoStruct.m_StateName;
            // The next cell is asked for only in the two states that can move a unit. If there is
            // none, the target falls back to the brain's own position and the segment shrinks to a
            // point.
            const bool moving = (state == eQelAIState::Run || state == eQelAIState::Stun) && unit->GetNextGridPosition(next);
            const plat::Vec3 to =
                moving ? QelExtensions::ToVector3(next) + plat::Vec3{offset, 0, 0} : brain;
            // With the brain at (202, 3), the next cell at (203, 3) and the agent shown at (202.6,
            // 3.4), the distance is 0.4 and passes.
            EXPECT_LE(DistanceToSegment(shown, brain, to), 1.0f)
                << agent->GetGameObject().Name() << " on frame " << frame << " at (" << shown.x << ", " << shown.z
                << "), its brain at (" << brain.x << ", " << brain.z << ") heading for (" << to.x << ", " << to.z << ")";
            ++sampled;
        }
#ifdef QEL_SCENE_SDL
        if (fighting && battleFrames == 60 && !pictured && level->m_DynamicStruct.m_Round >= std::min(3, kLastRound)) {
            // Set before the picture is taken, so there is a single attempt.
            pictured = true;
            running->SetPanesVisible(true);
            // A step of zero seconds draws a frame with the panes in it without moving the match
            // on.
            engine.Step(0);
            running->SetPanesVisible(false);
            ASSERT_TRUE(app.SaveScreenshot("battle_mid.png"));
            EXPECT_GT(SurfaceColours(app), 200u) << "the picture shows boards, units and labels";
        }
#endif
    }
    ASSERT_TRUE(running && (running->Ended() || cut)) << "the match did not end";
    EXPECT_EQ(static_cast<int>(players.size()), kSeats);
    // Guards against an empty success: without enough samples, the distance check above would have
    // proved little.
    EXPECT_GT(sampled, 200);
#ifdef QEL_SCENE_SDL
    EXPECT_TRUE(pictured);
#endif
    // Counted before the teardown, so this covers the preparation and the match.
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

TEST(QelSceneBattle, TheWatchersSeatDragsItsUnitsToACellAndOntoTheBench) {
    BattleWorld world;
    ASSERT_EQ(world.m_Error, "");
    plat::Engine& engine = world.m_Engine;
#ifdef QEL_SCENE_SDL
    plat::SdlApp app;
    ASSERT_TRUE(OpenOffscreen(app, engine)) << app.Error();
#endif
    std::vector<std::shared_ptr<QelInput_MoveHero>> sent;
    // Stands in for the event handler and keeps a copy of each hero move sent as input, so the
    // test can compare a drag with the request it caused. It has to be in place before the watch
    // starts.
    QelExtensions::HandleEvent = [&sent](QelDelegateCenter::Event ev, std::any o1, std::any, int64_t, int64_t,
                                         int64_t) -> int64_t {
        if (ev == QelDelegateCenter::Event::SendInput) {
            // The pointer form of any_cast gives null for another type where the reference form
            // would throw. The stored type must match exactly, so the base pointer is taken out
            // first and then narrowed.
            if (const auto* input = std::any_cast<std::shared_ptr<QelInput>>(&o1))
                if (auto move = std::dynamic_pointer_cast<QelInput_MoveHero>(*input)) sent.push_back(move);
        }
        return -1000;
    };
    QelBattleWatch& watch = QelBattleWatch::Start(engine, {"-1", "-2"});
    watch.FrameBoards();
    plat::Ref<QelBattleWatch> running(&watch);
    const auto context = [] { return QelVornLibInterface::Instance().ContextObj(); };
    // Looks the brain up afresh on each call and dereferences the context, so it may be called
    // only while a match is running.
    const auto me = [&] {
        return dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*context(), 1, eQelAIType::Player));
    };
    // Seconds into a preparation; -1 outside one.
    const auto preparing = [&] {
        const QelBrainData_Level* level = context() ? QelBrainData_Level::GetLevelBrain(context()) : nullptr;
        // The level's Idle state is the preparation. The -1 makes a test such as "> 24" fail
        // outside it without a separate flag.
        if (level == nullptr || level->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Idle) return -1.0f;
        return level->m_StaticStruct.m_StateStruct.StateTime().floatValue();
    };
    // Seat 1's units on its half, their agents started.
    const auto mine = [&] {
        std::vector<QelAILibVornAgent_Unit*> out;
        for (QelAILibVornAgent_Unit* agent : SceneComponents<QelAILibVornAgent_Unit>(engine)) {
            const auto* unit = dynamic_cast<const QelBrainData_Unit*>(agent->BrainConstData().CurrentFrameBrainData());
            // Besides owner and side, an agent needs a collider and a registration with the input
            // dispatcher. Without them a touch could not pick it up and the drag would test
            // nothing.
            if (unit != nullptr && unit->m_DynamicStruct.m_PlayerBrain.m_BrainId == 1 &&
                agent->BrainConstData().m_SpawnStruct.m_Side == eSide::Player && agent->Collider() != nullptr &&
                InputDispatcher::Instance() != nullptr && InputDispatcher::Instance()->IsRegistered(agent))
                out.push_back(agent);
        }
        return out;
    };
    const auto cellOf = [](const QelAILibVornAgent_Unit& agent) {
        const auto* unit = dynamic_cast<const QelBrainData_Unit*>(agent.BrainConstData().CurrentFrameBrainData());
        if (unit == nullptr) return std::pair<int, int>(-1, -1);
        // The raw position counts 10000 per cell, so the integer division gives the cell: 25000
        // becomes 2. An agent without brain data yields (-1, -1), which matches no cell.
        return std::pair<int, int>(static_cast<int>(unit->m_DynamicStruct.m_Position.x.i() / 10000),
                                   static_cast<int>(unit->m_DynamicStruct.m_Position.z.i() / 10000));
    };
    // Seat 1's bot buys in the first 24 s of a 30 s preparation; the drags come after that.
    watch.SetPanesVisible(false);
    int frames = 0;
    // Both conditions must hold in the same frame, and they are checked again after each step. At
    // most 4000 steps, or 200 s, are spent waiting, and the assertions below tell a timeout from
    // success.
    while (running && frames < 4000 && !(preparing() > 24 && !mine().empty())) {
        engine.Step(0.05f);
        ++frames;
    }
    watch.SetPanesVisible(true);
    ASSERT_GT(preparing(), 24) << "no late preparation with a unit of seat 1";
    std::vector<QelAILibVornAgent_Unit*> units = mine();
    ASSERT_FALSE(units.empty());
    QelAILibVornAgent_Unit* unit = units.front();
    const plat::Camera* camera = plat::Camera::Main(engine);
    ASSERT_NE(camera, nullptr);
    QelAILibVornAgent_Player* board = QelAILibVornAgent_Player::Me();
    ASSERT_NE(board, nullptr);
    // A free cell of seat 1's half.
    std::pair<int, int> target(-1, -1);
    // Searches 4 rows of 6 columns, row 0 first, and both loops end at the first free cell. With
    // units on (0, 0) and (1, 0) the target is (2, 0).
    for (int z = 0; z < 4 && target.first < 0; ++z) {
        for (int x = 0; x < 6 && target.first < 0; ++x) {
            bool taken = false;
            for (QelAILibVornAgent_Unit* other : units) taken = taken || cellOf(*other) == std::pair<int, int>(x, z);
            if (!taken) target = {x, z};
        }
    }
    const auto screen = [camera](plat::Vec3 world) {
        const plat::Vec3 s = camera->WorldToScreenPoint(world);
        return plat::Vec2{s.x, s.y};
    };
    const auto drag = [&](plat::Vec2 from, plat::Vec2 to, const char* picture) {
        engine.Input().Push({plat::InputEvent::Kind::TouchDown, 0, from});
        engine.Step(0.05f);
        // The finger moves in eight equal parts with a frame after each, so the input code sees a
        // drag and not a jump. From x = 100 to 180 it passes 110, 120 and so on, and ends exactly
        // on the target.
        for (int i = 1; i <= 8; ++i) {
            engine.Input().Push({plat::InputEvent::Kind::TouchMove, 0, from + (to - from) * (static_cast<float>(i) / 8)});
            engine.Step(0.05f);
        }
#ifdef QEL_SCENE_SDL
        // Taken before the finger is lifted, so the picture shows the unit while it is being held.
        EXPECT_TRUE(app.SaveScreenshot(picture));
#else
        (void)picture;
#endif
        engine.Input().Push({plat::InputEvent::Kind::TouchUp, 0, to});
        engine.Step(0.05f);
    };
    // Read before the drag, because the move changes the cell that the request has to name as its
    // origin.
    const auto from = cellOf(*unit);
    // The touch starts on the projected centre of the collider so that it hits the unit. The added
    // 0.5 aims at the middle of the target cell: (2, 1) becomes (2.5, 1.5) on the board.
    drag(screen(unit->Collider()->WorldCenter()),
         screen(board->MyTransform().TransformPoint({target.first + 0.5f, 0, target.second + 0.5f})), "battle_drag.png");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_curGridX, from.first);
    EXPECT_EQ(sent[0]->m_curGridZ, from.second);
    EXPECT_EQ(sent[0]->m_newGridX, target.first);
    EXPECT_EQ(sent[0]->m_newGridZ, target.second);
    // The request is applied by a later simulation frame, so up to 20 steps are allowed before the
    // cell is compared.
    for (int i = 0; i < 20 && cellOf(*unit) != target; ++i) engine.Step(0.05f);
    EXPECT_EQ(cellOf(*unit), target) << "the watch handed the move to the match";

    // Onto the bench hint in front of the board: the bench, in the slot under the finger.
    for (int i = 0; i < 10; ++i) engine.Step(0.05f);
    // Taken before the second drag. A unit that goes to the bench leaves this list, and the size
    // dropping by one is the sign that the move was carried out.
    const int boardUnits = static_cast<int>(me()->m_DynamicStruct.m_BoardUnitInfoList->size());
    drag(screen(unit->Collider()->WorldCenter()), screen(board->MyTransform().TransformPoint({1.5f, 2.3f, -2.65f})),
         "battle_drag_bench.png");
    ASSERT_EQ(sent.size(), 2u);
    // A grid x of -1 marks a move to the bench, and the slot is given separately. The finger is at
    // board x = 1.5, which falls in slot 1.
    EXPECT_EQ(sent[1]->m_newGridX, -1);
    EXPECT_EQ(sent[1]->m_benchIdx, 1);
    for (int i = 0; i < 20 && static_cast<int>(me()->m_DynamicStruct.m_BoardUnitInfoList->size()) == boardUnits; ++i)
        engine.Step(0.05f);
    EXPECT_EQ(static_cast<int>(me()->m_DynamicStruct.m_BoardUnitInfoList->size()), boardUnits - 1);
    EXPECT_EQ(world.m_Log.Count(plat::LogLevel::Exception), 0);
    engine.Destroy(&running->GetGameObject());
    QelVornLibInterface::Instance().Reset(nullptr);
    engine.Step(0.05f);
    // The handler refers to the local list of sent moves, so it is removed before that list goes,
    // and only after the last step that could still raise events.
    QelExtensions::HandleEvent = nullptr;
}

}  // namespace
