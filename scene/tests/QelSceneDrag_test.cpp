// Dragging units: injected touches go the whole road (the dispatcher, the ray to the unit, the
// drag over the board and the bench, the release) into a move input that the simulation applies;
// taps and double taps, the drag thresholds, touches over the UI, other players' units, the sell
// area, a drop on the unit's own cell, and a tap that leaves no binding behind.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "scene/input/InputDispatcher.h"
#include "scene/tests/QelSceneTestKit.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"

namespace {

using Event = QelDelegateCenter::Event;
constexpr float kDt = 1.0f / 30;

QelContext& Context() { return *QelVornLibInterface::Instance().ContextObj(); }

std::vector<QelAILibVornAgent_Unit*> UnitAgents(plat::Engine& engine) {
    std::vector<QelAILibVornAgent_Unit*> out;
    for (plat::GameObject* root : engine.Roots())
        for (QelAILibVornAgent_Unit* u : root->GetComponentsInChildren<QelAILibVornAgent_Unit>(true)) out.push_back(u);
    return out;
}

QelBrainData_Unit* BrainOf(const QelAILibVornAgent_Unit& agent) {
    return dynamic_cast<QelBrainData_Unit*>(
        QelAILibInterface::GetBrainData(Context(), agent.AIArrayIndex(), agent.BrainId(), eQelAIType::Unit));
}

// A match of the person (brain 1) against a bot in its first preparation, with one unit of the
// person's at cell (2, 1), a camera over its board, the board's ground and the bench hint, and a
// client that hands every sent input to the simulation.
struct DragWorld {
    QelSceneWorld w;
    QelAILibVornAgent_Player* m_Me = nullptr;
    QelAILibVornAgent_Unit* m_Unit = nullptr;
    plat::Camera* m_Camera = nullptr;
    std::vector<std::shared_ptr<QelInput_MoveHero>> m_Sent;

    DragWorld() {
        w.RegisterStandIns();
        w.Install<QelPlatform_SingleGamePlay>();
        w.StartGame({"me", "-2"}, eGameMode::Pve);
        w.m_Client.SetAnswer(Event::SendInput, [this](const QelFakeEvent& e) -> int64_t {
            auto input = std::any_cast<std::shared_ptr<QelInput>>(e.m_Obj1);
            if (auto move = std::dynamic_pointer_cast<QelInput_MoveHero>(input)) m_Sent.push_back(move);
            QelAILibInterface::Input(Context(), input);
            return 0;
        });
        EXPECT_TRUE(w.m_Driver.StepUntil([] { return LevelState() == eQelAIState::Idle; }, 3000, kDt));
        Deploy(2, 1);
        EXPECT_TRUE(w.m_Driver.StepUntil([this] { return (m_Unit = FindUnit(1, 2, 1)) != nullptr && m_Unit->Collider(); },
                                         300, kDt));
        m_Me = QelAILibVornAgent_Player::Me();
        EXPECT_NE(m_Me, nullptr);
        if (m_Me == nullptr) return;
        // The client puts every board at x = brain id x 100.
        for (QelAILibVornAgent_Unit* agent : UnitAgents(w.m_Engine))
            if (QelAILibVornAgent_Player* owner = QelAILibVornAgent_Unit::PlayerAgentOf(*BrainOf(*agent)))
                owner->MyTransform().SetPosition({owner->XOffset(), 0, 0});
        m_Me->MyTransform().SetPosition({m_Me->XOffset(), 0, 0});
        plat::GameObject& ground = w.m_Engine.CreateObject("Ground");
        ground.GetTransform().SetParent(&m_Me->MyTransform(), false);
        ground.GetTransform().SetLocalPosition({3, -0.05f, 4});
        auto& box = ground.AddComponent<plat::BoxCollider>();
        box.SetSize({6, 0.1f, 8});
        m_Me->m_GroundCollider = &box;
        m_Me->InitBenchAreaHint();
        plat::GameObject& cam = w.m_Engine.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        m_Camera = &cam.AddComponent<plat::Camera>();
        Aim(m_Me->MyTransform().Position());
        w.Frame(kDt);
    }
    static eQelAIState LevelState() {
        const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&Context());
        return level ? level->m_StaticStruct.m_InfoStruct.m_StateName : eQelAIState::None;
    }
    // Buys a dealt card the person can pay straight onto the cell.
    void Deploy(int x, int z) {
        for (int16_t idx = 0; idx < 5; ++idx)
            QelAILibInterface::Input(Context(), std::make_shared<QelInput_SpawnUnit>(Context(), 1, idx, 0, x, z, false));
    }
    QelAILibVornAgent_Unit* FindUnit(int64_t playerId, int x, int z) {
        for (QelAILibVornAgent_Unit* agent : UnitAgents(w.m_Engine)) {
            QelBrainData_Unit* brain = BrainOf(*agent);
            if (brain == nullptr || brain->m_DynamicStruct.m_PlayerBrain.m_BrainId != playerId) continue;
            if (x < 0 || (brain->m_DynamicStruct.m_Position.x.i() / 10000 == x && brain->m_DynamicStruct.m_Position.z.i() / 10000 == z))
                return agent;
        }
        return nullptr;
    }
    // The camera above and in front of the board whose origin is there.
    void Aim(plat::Vec3 boardOrigin) {
        plat::Transform& t = m_Camera->GetTransform();
        t.SetPosition(boardOrigin + plat::Vec3{3, 11, -7});
        t.LookAt(boardOrigin + plat::Vec3{3, 0, 2});
    }
    plat::Vec2 Screen(plat::Vec3 world) const {
        const plat::Vec3 s = m_Camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    plat::Vec2 UnitOnScreen(QelAILibVornAgent_Unit& unit) { return Screen(unit.Collider()->WorldCenter()); }
    plat::Vec2 CellOnScreen(int x, int z) { return Screen(m_Me->MyTransform().TransformPoint({x + 0.5f, 0, z + 0.5f})); }
    // Down at `from`, moves to `to` over `seconds`, lifts, and lets a dropped unit settle.
    void Drag(plat::Vec2 from, plat::Vec2 to, float seconds = 0.5f) {
        w.m_Driver.TouchDown(0, from);
        w.Frame(kDt);
        const int steps = std::max(1, static_cast<int>(seconds / kDt));
        for (int i = 1; i <= steps; ++i) {
            w.m_Driver.TouchMove(0, from + (to - from) * (static_cast<float>(i) / steps));
            w.Frame(kDt);
        }
        w.m_Driver.TouchUp(0, to);
        w.Frame(kDt);
        w.m_Driver.Steps(10, kDt);
    }
    void Tap(plat::Vec2 at) {
        w.m_Driver.TouchDown(0, at);
        w.Frame(kDt);
        w.m_Driver.TouchUp(0, at);
        w.Frame(kDt);
    }
};

TEST(QelSceneDrag, ADragToAnotherCellMovesTheUnitThroughTheSimulation) {
    DragWorld d;
    ASSERT_NE(d.m_Unit, nullptr);
    d.w.m_Client.Clear();
    d.Drag(d.UnitOnScreen(*d.m_Unit), d.CellOnScreen(4, 2));
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchBegin), 1);
    EXPECT_GT(d.w.m_Client.Count(Event::UnitTouchPress), 0);
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchEnd), 1);
    // The hovered cell travels as a world cell: the board lies at x = brain id x 100.
    const auto moves = d.w.m_Client.Events(Event::UnitTouchBoardMove);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().m_P1, 100 + 4);
    EXPECT_EQ(moves.back().m_P2, 2);
    ASSERT_EQ(d.m_Sent.size(), 1u);
    const QelInput_MoveHero& move = *d.m_Sent[0];
    EXPECT_EQ(move.m_BrainId, 1);
    EXPECT_EQ(move.m_newGridX, 4);
    EXPECT_EQ(move.m_newGridZ, 2);
    EXPECT_EQ(move.m_curGridX, 2);
    EXPECT_EQ(move.m_curGridZ, 1);
    EXPECT_EQ(move.m_benchIdx, -1);
    // The simulation applies it a few ticks later; the unit's object follows its brain there.
    ASSERT_TRUE(d.w.m_Driver.StepUntil([&] { return d.FindUnit(1, 4, 2) == d.m_Unit; }, 30, kDt));
    d.w.m_Driver.Steps(15, kDt);
    const plat::Vec3 local = d.m_Unit->MyTransform().LocalPosition();
    EXPECT_NEAR(local.x, 4.5, 0.05) << "brains stand on cell centres";
    EXPECT_NEAR(local.z, 2.5, 0.05);
}

TEST(QelSceneDrag, DropsOnTheBenchTheOwnCellAndTheSellArea) {
    DragWorld d;
    ASSERT_NE(d.m_Unit, nullptr);
    d.m_Unit->m_CbGetBenchIndex = [](plat::Vec2) { return 3; };
    // On its own cell: nothing is sent (it went away and came back).
    d.Drag(d.UnitOnScreen(*d.m_Unit), d.CellOnScreen(2, 1));
    EXPECT_TRUE(d.m_Sent.empty());
    // Sold: the client answered above 0 at the release, so no move goes out.
    d.w.m_Client.SetAnswer(Event::UnitTouchEnd, 1);
    d.Drag(d.UnitOnScreen(*d.m_Unit), d.CellOnScreen(5, 3));
    EXPECT_TRUE(d.m_Sent.empty());
    d.w.m_Client.SetAnswer(Event::UnitTouchEnd, QelFakeEventHandler::kDefaultAnswer);
    // Onto the bench hint: the bench, with the slot found under the finger.
    d.w.m_Client.Clear();
    const plat::Vec3 bench = d.m_Me->MyTransform().TransformPoint({3, 2.3f, -2.65f});
    d.Drag(d.UnitOnScreen(*d.m_Unit), d.Screen(bench));
    ASSERT_EQ(d.m_Sent.size(), 1u);
    EXPECT_EQ(d.m_Sent[0]->m_newGridX, -1);
    EXPECT_EQ(d.m_Sent[0]->m_newGridZ, -1);
    EXPECT_EQ(d.m_Sent[0]->m_benchIdx, 3);
    const auto moves = d.w.m_Client.Events(Event::UnitTouchBoardMove);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().m_P1, -1) << "over the bench the cell marker hides";
    // The unit leaves the board for the bench.
    auto me = [] { return dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(Context(), 1, eQelAIType::Player)); };
    ASSERT_NE(me(), nullptr);
    EXPECT_TRUE(d.w.m_Driver.StepUntil([&] { return me()->m_DynamicStruct.m_BoardUnitInfoList->empty(); }, 30, kDt));
    int benched = 0;
    for (const auto& slot : *me()->m_DynamicStruct.m_HomeSlots) benched += slot.m_StackCount;
    EXPECT_EQ(benched, 1);
}

TEST(QelSceneDrag, TapsDragThresholdsAndTheUi) {
    struct Case {
        const char* m_Name;
        plat::Vec2 m_Move;
        float m_Seconds;
        bool m_Drag;
    };
    // The move counts by the larger signed difference: (-20, +5) is 5, (-20, -20) is -20.
    const Case cases[] = {
        {"(-20, +5) quickly", {-20, 5}, 0.1f, false},
        {"(-20, -20) quickly", {-20, -20}, 0.1f, true},
        {"(+12, 0) quickly", {12, 0}, 0.1f, true},
        {"still but held 0.5 s", {0, 0}, 0.5f, true},
    };
    DragWorld d;
    ASSERT_NE(d.m_Unit, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.m_Name);
        d.w.m_Client.Clear();
        const plat::Vec2 at = d.UnitOnScreen(*d.m_Unit);
        d.Drag(at, at + k.m_Move, k.m_Seconds);
        EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchPress) > 0, k.m_Drag);
        EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchEnd), k.m_Drag ? 1 : 0);
        d.w.m_Driver.Steps(10, kDt);
        EXPECT_EQ(d.w.m_Client.Count(Event::ShowUnitInfo) > 0, true) << "a tap shows the info 0.2 s later, a drag at once";
    }

    // A single tap shows the info once, 0.2 s later; a double tap shows nothing.
    d.w.m_Client.Clear();
    d.Tap(d.UnitOnScreen(*d.m_Unit));
    EXPECT_EQ(d.w.m_Client.Count(Event::ShowUnitInfo), 0);
    d.w.m_Driver.Steps(8, kDt);
    EXPECT_EQ(d.w.m_Client.Count(Event::ShowUnitInfo), 1);
    d.w.m_Client.Clear();
    d.Tap(d.UnitOnScreen(*d.m_Unit));
    d.Tap(d.UnitOnScreen(*d.m_Unit));
    d.w.m_Driver.Steps(10, kDt);
    EXPECT_EQ(d.w.m_Client.Count(Event::ShowUnitInfo), 0);

    // Over the UI the unit beneath is not picked up, unless the info or tooltip window's button is selected.
    auto& input = d.w.m_Engine.Service<plat::InputState>();
    input.SetPointerOverUiQuery([](int) { return true; });
    d.w.m_Client.Clear();
    d.Tap(d.UnitOnScreen(*d.m_Unit));
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchBegin), 0);
    input.SetSelectedObjectQuery([] { return std::string("InfoPopUpWindowBtn"); });
    d.Tap(d.UnitOnScreen(*d.m_Unit));
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchBegin), 1);
    input.SetPointerOverUiQuery(nullptr);
    input.SetSelectedObjectQuery(nullptr);
}

TEST(QelSceneDrag, OtherPlayersUnitsAreTapOnly) {
    DragWorld d;
    ASSERT_NE(d.m_Unit, nullptr);
    QelAILibVornAgent_Unit* theirs = nullptr;
    ASSERT_TRUE(d.w.m_Driver.StepUntil([&] { return (theirs = d.FindUnit(2, -1, -1)) != nullptr && theirs->Collider(); },
                                       600, kDt))
        << "the bot deploys a unit";
    ASSERT_EQ(DragWorld::LevelState(), eQelAIState::Idle);
    QelAILibVornAgent_Player* owner = QelAILibVornAgent_Unit::PlayerAgentOf(*BrainOf(*theirs));
    ASSERT_NE(owner, nullptr);
    d.Aim(owner->MyTransform().Position());
    d.w.Frame(kDt);
    d.w.m_Client.Clear();
    const plat::Vec3 before = theirs->MyTransform().Position();
    const plat::Vec2 at = d.UnitOnScreen(*theirs);
    d.Drag(at, at + plat::Vec2{80, 80});
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchBegin), 1);
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchPress), 0);
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchEnd), 0);
    EXPECT_TRUE(d.m_Sent.empty());
    d.w.Frame(kDt);
    EXPECT_LT(plat::Vec3::Distance(theirs->MyTransform().Position(), before), 0.3f) << "it never followed the finger";
    d.Tap(d.UnitOnScreen(*theirs));
    d.w.m_Driver.Steps(10, kDt);
    EXPECT_EQ(d.w.m_Client.Count(Event::ShowUnitInfo), 1) << "but shows its details";
}

TEST(QelSceneDrag, ATapLeavesNoBindingForTheNextTouch) {
    DragWorld d;
    ASSERT_NE(d.m_Unit, nullptr);
    d.w.m_Client.Clear();
    d.Tap(d.UnitOnScreen(*d.m_Unit));
    // Within 0.2 s another finger begins over the UI (a shop card, say), unclaimed by any unit, and
    // is dragged across the board. It takes the tap's pooled record.
    auto& input = d.w.m_Engine.Service<plat::InputState>();
    input.SetPointerOverUiQuery([](int) { return true; });
    d.Drag({5, 5}, d.CellOnScreen(5, 3));
    input.SetPointerOverUiQuery(nullptr);
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchPress), 0);
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchEnd), 0);
    EXPECT_TRUE(d.m_Sent.empty()) << "no move for a touch that never hit the unit";
    EXPECT_EQ(d.w.m_Client.Count(Event::ShowUnitInfo), 1) << "the tap's own info still shows";
    EXPECT_EQ(d.m_Unit->m_boundTouch, nullptr);
    // And the unit keeps following its brain: a move sent by other means takes it along.
    QelAILibInterface::Input(Context(), std::make_shared<QelInput_MoveHero>(Context(), 1, 0, 0, 2, 1, -1));
    ASSERT_TRUE(d.w.m_Driver.StepUntil([&] { return d.FindUnit(1, 0, 0) == d.m_Unit; }, 30, kDt));
    d.w.m_Driver.Steps(15, kDt);
    EXPECT_NEAR(d.m_Unit->MyTransform().LocalPosition().x, 0.5, 0.05);
}

}  // namespace

namespace {
// Throws at the end of every touch, before the units (of priority 10) see it.
struct ThrowsAtTheEnd : IInputListener {
    int GetPriority() const override { return 20; }
    void HandleTouch(QelTouch& touch) override {
        if (touch.IsEnded()) throw std::runtime_error("listener failed");
    }
};
}  // namespace

// A listener that throws in the frame a bound touch ends does not keep the unit from hearing
// the end: the drop is sent and the binding ends, so the finger's next touch never drags it.
TEST(QelSceneDrag, ABindingEndsWhenAListenerBeforeItThrowsAtTheEnd) {
    DragWorld d;
    ASSERT_NE(d.m_Unit, nullptr);
    ThrowsAtTheEnd thrower;
    InputDispatcher::Instance()->RegTouchListener(&thrower);
    d.Drag(d.UnitOnScreen(*d.m_Unit), d.CellOnScreen(4, 2));
    InputDispatcher::Instance()->UnRegTouchListener(&thrower);
    ASSERT_EQ(d.m_Sent.size(), 1u) << "the release was heard";
    EXPECT_EQ(d.m_Sent[0]->m_newGridX, 4);
    EXPECT_EQ(d.m_Unit->m_boundTouch, nullptr);
    ASSERT_TRUE(d.w.m_Driver.StepUntil([&] { return d.FindUnit(1, 4, 2) == d.m_Unit; }, 30, kDt));
    // The same finger again, away from the unit, across the board.
    d.w.m_Client.Clear();
    d.m_Sent.clear();
    d.Drag(d.CellOnScreen(0, 3), d.CellOnScreen(5, 3));
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchPress), 0);
    EXPECT_TRUE(d.m_Sent.empty()) << "no move for a touch that never hit the unit";
    d.w.m_Driver.Steps(15, kDt);
    EXPECT_NEAR(d.m_Unit->MyTransform().LocalPosition().x, 4.5, 0.05) << "the unit stands where its brain is";
}

// During the fight an own unit cannot be dragged; a long press on it is no drag either, even when
// its object stands elsewhere than its brain's cell (in the middle of a hop).
TEST(QelSceneDrag, ALongPressDuringTheFightSendsNoMove) {
    DragWorld d;
    ASSERT_NE(d.m_Unit, nullptr);
    ASSERT_TRUE(d.w.m_Driver.StepUntil([] { return DragWorld::LevelState() == eQelAIState::Run; }, 3000, kDt));
    d.w.m_Client.Clear();
    d.w.m_Driver.TouchDown(0, d.UnitOnScreen(*d.m_Unit));
    d.w.Frame(kDt);
    ASSERT_NE(d.m_Unit->m_boundTouch, nullptr);
    d.m_Unit->MyTransform().SetPosition(d.m_Me->MyTransform().TransformPoint({4.5f, 0, 2.5f}));
    d.w.m_Driver.Steps(15, kDt);  // held for 0.5 s
    d.w.m_Driver.TouchUp(0, d.UnitOnScreen(*d.m_Unit));
    d.w.Frame(kDt);
    d.w.m_Driver.Steps(10, kDt);
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchEnd), 0);
    EXPECT_TRUE(d.m_Sent.empty());
    EXPECT_EQ(d.w.m_Client.Count(Event::ShowUnitInfo), 1) << "it counts as a tap: the unit's details";
    EXPECT_EQ(d.m_Unit->m_boundTouch, nullptr);
}

// A drag still going when the battle starts is dropped: the client hides its cell marker, and the
// release sends nothing.
TEST(QelSceneDrag, ADragIsDroppedWhenTheBattleStarts) {
    DragWorld d;
    ASSERT_NE(d.m_Unit, nullptr);
    const plat::Vec2 from = d.UnitOnScreen(*d.m_Unit), to = d.CellOnScreen(4, 2);
    d.w.m_Driver.TouchDown(0, from);
    d.w.Frame(kDt);
    for (int i = 1; i <= 10; ++i) {
        d.w.m_Driver.TouchMove(0, from + (to - from) * (i / 10.0f));
        d.w.Frame(kDt);
    }
    ASSERT_NE(d.m_Unit->m_boundTouch, nullptr);
    d.w.m_Client.Clear();
    ASSERT_TRUE(d.w.m_Driver.StepUntil([] { return DragWorld::LevelState() == eQelAIState::Run; }, 3000, kDt));
    d.w.Frame(kDt);
    EXPECT_EQ(d.m_Unit->m_boundTouch, nullptr);
    const auto moves = d.w.m_Client.Events(Event::UnitTouchBoardMove);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().m_P1, -1);
    EXPECT_EQ(moves.back().m_P2, -1);
    EXPECT_EQ(moves.back().m_P3, 0);
    d.w.m_Driver.TouchUp(0, to);
    d.w.Frame(kDt);
    EXPECT_EQ(d.w.m_Client.Count(Event::UnitTouchEnd), 0);
    EXPECT_TRUE(d.m_Sent.empty());
}
