// The agent kinds on agents without a simulation: the player agent's board tests at its x
// offset, the unit agent's hop arcs, summon refusals, level rings and death sink, the projectile
// at its target and hidden while it switches targets, and the level agent's time-scale reset;
// in a bot match, which combine entries fly and how often a player agent reports its brain.
#include <gtest/gtest.h>

#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "scene/agents/AgentEffect.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Ammo.h"
#include "scene/agents/QelAILibVornAgent_Level.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/agents/QelAILibVornAgent_Skill.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/assets/QelStage.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "scene/tests/QelSceneTestKit.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

using plat::Vec3;
using Event = QelDelegateCenter::Event;

// A model: root -> "Model" with a renderer.
std::shared_ptr<plat::Template> ModelTemplate(const std::string& name) {
    // The lambda captures nothing and makes the child through the root's own engine, so the same
    // template works for whichever world builds a model from it. The child is named "Model" and
    // holds the renderer, while the root stays bare.
    return std::make_shared<plat::Template>(name, [](plat::GameObject& root) {
        plat::GameObject& model = root.GetEngine().CreateObject("Model");
        model.GetTransform().SetParent(&root.GetTransform(), false);
        model.AddComponent<plat::MeshRenderer>();
    });
}

// An agent that stays without a brain (the tests hand it one themselves).
template <class Kind>
class Lone final : public Kind {
public:
    // Both frame-driven tests that use this kind need it. A plain unit agent whose brain is gone
    // is asked to go at its first update, as the death test below relies on, and would vanish
    // before the checks here.
    bool DestroyModelWhenNoBrainData() override { return false; }
};

// One engine, stage and resource set for a test. NewAgent stands in for the agent factory: it
// places the agent and hands it const data, but no simulation brain exists behind it, so the tests
// call the agent's handlers directly with brains of their own.
struct KindsWorld {
    KindsWorld() {
        // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(world.m_DataError, "");
        resources.Add("Models/Unit/Knight", ModelTemplate("Knight"));
        resources.Add("Models/Ammo/Arrow", ModelTemplate("Arrow"));
    }
    // The handler is static and would outlive the test that set it. Clearing it here, before the
    // world member is torn down, lets the next world start without a source.
    ~KindsWorld() { QelAILibVornAgent_Unit::ModelNameHandler = nullptr; }

    // Makes the object under the stage, adds the agent, and gives it const data last, so the agent
    // is already in place when it learns its kind, id, side and level. A table row is passed as a
    // pointer; callers keep it in a local until the agent is destroyed.
    template <class Agent>
    Agent& NewAgent(eQelAIType type, int64_t brainId, eSide side = eSide::Player, const TableUnit::TableUnitData* row = nullptr,
                    int level = 1) {
        plat::GameObject& object = world.m_Engine.CreateObject("Agent" + std::to_string(brainId));
        object.GetTransform().SetParent(&QelStage::Instance()->StageTransform(), false);
        Agent& agent = object.AddComponent<Agent>();
        QelBrainConstData constData;
        constData.m_SpawnStruct.m_TypeAI = type;
        constData.m_SpawnStruct.m_BrainId = brainId;
        constData.m_SpawnStruct.m_Side = side;
        constData.m_SpawnStruct.m_Level = level;
        // Without a row the config data keeps its default, which is how the player, projectile and
        // level agents are made here.
        if (row != nullptr) constData.m_InputStruct.m_ConfigData = row;
        agent.SetBrainConstData(constData);
        return agent;
    }

    QelSceneWorld world;
    // Must stay below world: members are initialised in the order they are declared, and this one
    // reads world's engine.
    plat::Resources& resources = world.m_Engine.Service<plat::Resources>();
};

// Sets just the id and the unit type, the two values these tests vary; the other columns keep
// their defaults.
TableUnit::TableUnitStruct Row(int16_t id, eUnitType type = eUnitType::Warrior) {
    TableUnit::TableUnitStruct row;
    row.m_Id = id;
    row.m_UnitType = type;
    return row;
}

// A unit brain of no simulation with that side, level and table row.
struct LoneUnit {
    // Fills a fresh shared const-data block, so each LoneUnit is independent of the others and of
    // the agent it is passed to. A null row is allowed and is used by the death test.
    LoneUnit(eSide side, int level, const TableUnit::TableUnitData* row) {
        brain.m_ConstData = std::make_shared<QelBrainConstData>();
        brain.m_ConstData->m_SpawnStruct.m_TypeAI = eQelAIType::Unit;
        brain.m_ConstData->m_SpawnStruct.m_Side = side;
        brain.m_ConstData->m_SpawnStruct.m_Level = level;
        brain.m_ConstData->m_InputStruct.m_ConfigData = row;
    }
    QelBrainData_Unit brain;
};

TEST(QelSceneAgentKinds, PlayerBoardTestsAreInBoardLocalCellsAtTheXOffset) {
    KindsWorld w;
    auto& player = w.NewAgent<QelAILibVornAgent_Player>(eQelAIType::Player, 3);
    EXPECT_EQ(player.XOffset(), 300.0f);
    player.MyTransform().SetPosition({player.XOffset(), 0, 0});
    // Turns board-local points into world points for the board at x 300. The offset goes on x
    // alone; z is the same in both.
    const auto world = [&](float x, float z) { return Vec3{x + 300, 0, z}; };

    struct Deployable {
        float x, z;
        // Sets how deep the deployable rows go. The cases below fit rows 0 to 3 for a value of 2
        // and rows 0 to 7 for a value of 1, while 0 refuses even cell 1, 1.
        int zRange;
        bool deployable;
        int gridX, gridZ;
    };
    for (const Deployable& c : std::vector<Deployable>{
             {2.5f, -0.5f, 2, true, 2, 0},  // truncated toward zero
             {-0.5f, 1, 2, true, 0, 1},
             {-1.2f, 1, 2, false, -1, 1},
             {5.99f, 3.99f, 2, true, 5, 3},
             {6, 1, 2, false, 6, 1},
             {1, 4, 2, false, 1, 4},  // the enemy half
             {1, 4, 1, true, 1, 4},
             {1, 7.99f, 1, true, 1, 7},
             {1, 8, 1, false, 1, 8},
             {1, 1, 0, false, 1, 1},  // no rows at all
         }) {
        // Starts at 99, a cell that no case expects, so a call that leaves the outputs unwritten
        // fails. The cell is checked for refused points too: x -1.2 is refused and still reports
        // column -1, while x -0.5 truncates to column 0 and is accepted.
        int gx = 99, gz = 99;
        EXPECT_EQ(player.IsPosDeployable(world(c.x, c.z), gx, gz, c.zRange), c.deployable) << c.x << ", " << c.z;
        EXPECT_EQ(gx, c.gridX) << c.x << ", " << c.z;
        EXPECT_EQ(gz, c.gridZ) << c.x << ", " << c.z;
    }

    struct Area {
        float x, z;
        bool inside, bench;
    };
    for (const Area& c : std::vector<Area>{
             {6, 8, true, false},  // bounds included
             {0, 0, true, false},
             {6.01f, 1, false, false},
             {1, -0.01f, false, false},
             {-0.5f, 1, false, false},
             {3, -0.3f, false, true},
             {3, -1.3f, false, true},
             {0, -0.8f, false, true},
             {6, -0.8f, false, true},
             {3, -0.2f, false, false},
             {3, -1.31f, false, false},
             {6.1f, -0.8f, false, false},
         }) {
        // The deploy area is a plain box from 0 to 6 by 0 to 8 that does no truncation, so x -0.5
        // is outside here although the cell test above accepts it. The bench is the strip of x 0
        // to 6 and z -1.3 to -0.3. Near x 300 a float still resolves about 0.00003, so the 0.01
        // steps past an edge survive the offset.
        EXPECT_EQ(player.IsPosInsideDeployArea(world(c.x, c.z)), c.inside) << c.x << ", " << c.z;
        EXPECT_EQ(player.IsValidPos(world(c.x, c.z)), c.bench) << c.x << ", " << c.z;
    }
    // The same board-local point on another board is outside this one.
    int gx = 0, gz = 0;
    // World x 202.5 is local x -97.5 on this board, far left of column 0, although it would be
    // column 2 on a board at offset 200.
    EXPECT_FALSE(player.IsPosDeployable({2.5f + 200, 0, 1}, gx, gz, 1));
}

TEST(QelSceneAgentKinds, DamageIsCreditedToTheCasterAndSummedPerUnitInOrder) {
    KindsWorld w;
    auto& player = w.NewAgent<QelAILibVornAgent_Player>(eQelAIType::Player, 1);
    // Returns shared const data because a spawn struct refers to its parent by such a pointer,
    // which the skill below needs.
    const auto unit = [](int64_t brainId, int id, int level, eSide side) {
        auto c = std::make_shared<QelBrainConstData>();
        c->m_SpawnStruct.m_BrainId = brainId;
        c->m_SpawnStruct.m_IdInMyClass = id;
        c->m_SpawnStruct.m_Level = level;
        c->m_SpawnStruct.m_Side = side;
        return c;
    };
    const auto knight = unit(101, 1001, 2, eSide::Player), mage = unit(102, 1002, 1, eSide::Player);
    auto skill = unit(900, 0, 1, eSide::Player);
    skill->m_SpawnStruct.m_Parent = knight;  // the knight's skill
    const auto monster = unit(700, 10001, 1, eSide::Enemy);
    // The mage hits first though its brain id is the higher one, so the expected order 102, 101
    // can come from the order of first hits and not from sorting by id.
    player.AddUnitDamage(*mage, QelFloat(5));
    // The skill hits before its knight does. The entry it opens must therefore already carry the
    // knight's brain id 101, table id 1001 and star 2, and the knight's own hit must add to it: 7
    // + 3 = 10.
    player.AddUnitDamage(*skill, QelFloat(7));
    player.AddUnitDamage(*knight, QelFloat(3));
    player.AddUnitDamage(*monster, QelFloat(50));  // not the player's side
    // Fatal, because the lines below index both entries. A third entry would mean that the enemy's
    // 50 or the skill itself had been given a row.
    ASSERT_EQ(player.m_UnitsDamage.size(), 2u);
    EXPECT_EQ(player.m_UnitsDamage[0].BrainId, 102);
    EXPECT_EQ(player.m_UnitsDamage[0].Damage, QelFloat(5));
    EXPECT_EQ(player.m_UnitsDamage[1].BrainId, 101);
    EXPECT_EQ(player.m_UnitsDamage[1].Id, 1001);
    EXPECT_EQ(player.m_UnitsDamage[1].Star, 2);
    EXPECT_EQ(player.m_UnitsDamage[1].Damage, QelFloat(10)) << "the skill's hit counts for its caster";
    player.OnEvent(nullptr, Event::BattleStart, std::any(), 0, 0, 0);
    EXPECT_TRUE(player.m_UnitsDamage.empty()) << "a new battle starts a new meter";
}

TEST(QelSceneAgentKinds, HopsAreJoinedWhereTheSimulationIsAndArcByUnitType) {
    KindsWorld w;
    // Two rows that differ in unit type as well as id; the type is what sets the hop height when
    // no height is given.
    const TableUnit::TableUnitData warrior(Row(1001)), rogue(Row(1002, eUnitType::Rogue));
    struct Hop {
        const char* what;
        const TableUnit::TableUnitData* row;
        float runTimer, runDuration, maxHeight;
        bool moved, running;
        float along, height;  // how far along the line, the model's height
    };
    // The fraction is timer over duration, and the height follows 4 x peak x t x (1 - t). The peak
    // is 1 for the warrior, 2 for the rogue, or the given height when it is not -1. For the rogue
    // a quarter in: 4 x 2 x 0.25 x 0.75 = 1.5.
    for (const Hop& c : std::vector<Hop>{
             {"joined half-way: full height on the first frame", &warrior, 0.2f, 0.4f, -1, true, true, 0.5f, 1.0f},
             {"a rogue hops twice as high", &rogue, 0.2f, 0.4f, -1, true, true, 0.5f, 2.0f},
             {"a thrown unit", &warrior, 0.2f, 0.4f, 3.0f, true, true, 0.5f, 3.0f},
             {"just begun", &warrior, 0, 0.4f, -1, true, true, 0, 0},
             {"a quarter in", &rogue, 0.1f, 0.4f, -1, true, true, 0.25f, 1.5f},
             {"the timer past the end", &warrior, 0.5f, 0.4f, -1, true, false, 1, 0},
             {"no timer yet", &warrior, -1, 0.4f, -1, false, false, 0, 0},
             {"no duration", &warrior, 0.2f, 0, -1, false, false, 0, 0},
         }) {
        auto& unit = w.NewAgent<QelAILibVornAgent_Unit>(eQelAIType::Unit, 11, eSide::Player, c.row);
        unit.UsePrefab("Knight", eQelModelType::Unit, nullptr);
        ASSERT_NE(unit.ModelTransform(), nullptr);
        // A spot off the line from src to dst, so that an untouched unit can be told from one put
        // at the start of its hop. The two cases without a usable timer or duration must leave it
        // here.
        unit.MyTransform().SetLocalPosition({9, 0, 9});
        const Vec3 src{1.5f, 0, 1.5f}, dst{3.5f, 0, 2.5f};
        // The result says whether the hop is still running, not whether the unit was moved. With
        // the timer at 0.5 of 0.4 it is false, yet the unit has been set down at dst with height
        // 0.
        EXPECT_EQ(unit.UpdateJump(src, dst, c.runTimer, c.runDuration, c.maxHeight), c.running) << c.what;
        const Vec3 at = unit.MyTransform().LocalPosition();
        const Vec3 want = c.moved ? Vec3::Lerp(src, dst, c.along) : Vec3{9, 0, 9};
        EXPECT_NEAR(at.x, want.x, 1e-4f) << c.what;
        EXPECT_NEAR(at.z, want.z, 1e-4f) << c.what;
        if (c.moved) {
            EXPECT_NEAR(unit.ModelTransform()->LocalPosition().y, c.height, 1e-4f) << c.what;
        }
        // Destroyed at once, so the next case, which uses the same brain id 11, starts with a
        // fresh agent and model.
        w.world.m_Engine.DestroyNow(&unit.GetGameObject());
    }
}

TEST(QelSceneAgentKinds, SummonsLevelRingsAndTheWobbleFollowTheirRules) {
    KindsWorld w;
    const TableUnit::TableUnitData card(Row(2008)), monster(Row(10001));
    struct Summon {
        const char* what;
        eSide side;
        int level;
        const TableUnit::TableUnitData* row;
        bool shown;
    };
    for (const Summon& c : std::vector<Summon>{
             {"an enemy card unit", eSide::Enemy, 2, &card, true},
             {"level 3", eSide::Enemy, 3, &card, true},
             {"level 4", eSide::Enemy, 4, &card, false},
             {"level 0", eSide::Enemy, 0, &card, false},
             {"the player's own", eSide::Player, 1, &card, false},
             {"a monster (id above 9999)", eSide::Enemy, 1, &monster, false},
         }) {
        auto& agent = w.NewAgent<QelAILibVornAgent_Unit>(eQelAIType::Unit, 12, c.side, c.row, c.level);
        LoneUnit unit(c.side, c.level, c.row);
        // The refused cases cover the four reasons one by one: a level above 3, a level below 1,
        // the player's own side, and a table id above 9999. A refused summon leaves summonState at
        // 0.
        agent.OnEnemySummon(&unit.brain);
        EXPECT_EQ(agent.summonState, c.shown ? 1 : 0) << c.what;
        w.world.m_Engine.DestroyNow(&agent.GetGameObject());
    }
    // A unit whose player has no agent stays where it was made, with a warning.
    {
        auto& agent = w.NewAgent<QelAILibVornAgent_Unit>(eQelAIType::Unit, 15, eSide::Player, &card);
        LoneUnit unit(eSide::Player, 1, &card);
        agent.OnStart(&unit.brain);
        EXPECT_EQ(agent.MyTransform().Parent(), &QelStage::Instance()->StageTransform());
        // This counts every warning in the world's log, whatever its text, so the summon cases
        // above must not log one either.
        EXPECT_EQ(w.world.m_Driver.Log().Count(plat::LogLevel::Warning), 1);
        w.world.m_Engine.DestroyNow(&agent.GetGameObject());
    }
    // The wobble rises from 0 to its amplitude and back once every amplitude seconds.
    for (auto [amplitude, time, wobble] : std::vector<std::tuple<float, float, float>>{
             {0.2f, 0, 0}, {0.2f, 0.05f, 0.1f}, {0.2f, 0.1f, 0.2f}, {0.2f, 0.15f, 0.1f}, {0.2f, 0.2f, 0}, {0, 1, 0}}) {
        // The climb takes the first half of the period and the fall the second. With amplitude 0.2
        // the peak is at 0.1 s, and 0.15 s is half-way down again at 0.1. Amplitude 0 would make
        // the period 0 seconds long, and the expected answer there is a plain 0.
        EXPECT_NEAR(QelAILibVornAgent_Unit::Wobble(amplitude, time), wobble, 1e-5f) << amplitude << " at " << time;
    }

    // Level rings: none at level 1, the level's ring at 2 and 3, none above table id 10000.
    for (auto [level, row, ring] : std::vector<std::tuple<int, const TableUnit::TableUnitData*, bool>>{
             {1, &card, false}, {2, &card, true}, {3, &card, true}, {2, &monster, false}}) {
        auto& agent = w.NewAgent<QelAILibVornAgent_Unit>(eQelAIType::Unit, 13, eSide::Player, row, level);
        LoneUnit unit(eSide::Player, level, row);
        agent.PlayLvFx(&unit.brain);
        // Effect ids start above 0, so an id of 0 means that no ring was started.
        EXPECT_EQ(agent.m_LevelEffectId > 0, ring) << "level " << level << " id " << row->Ref().m_Id;
        if (ring) {
            EXPECT_EQ(agent.GetAgentEffectByUId(agent.m_LevelEffectId)->m_EffectName, "fx_UnitLevel" + std::to_string(level));
        }
        w.world.m_Engine.DestroyNow(&agent.GetGameObject());
    }
}

TEST(QelSceneAgentKinds, OnlyADeadUnitSinksAndOnlyWithTheModelNameSource) {
    struct Death {
        const char* what;
        bool source;
        float hp;
        bool sinks;
    };
    for (const Death& c : std::vector<Death>{
             {"dead, with the source", true, 0, true},
             {"alive at its deletion, with the source", true, 10, false},
             {"dead, without the source", false, 0, false},
         }) {
        // A new world for each case, made before the handler is set: the destructor of the
        // previous one has cleared it, so the third case really runs without a source.
        KindsWorld w;
        if (c.source) {
            // The name it returns is empty. For this test it matters that a handler is set, not
            // what it answers.
            QelAILibVornAgent_Unit::ModelNameHandler = [](const TableUnit::TableUnitData&, int) { return std::string(); };
        }
        auto& agent = w.NewAgent<QelAILibVornAgent_Unit>(eQelAIType::Unit, 14);
        agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
        LoneUnit unit(eSide::Player, 1, nullptr);
        unit.brain.m_DynamicStruct.m_Hp = QelFloat(c.hp);
        agent.OnEvent(&unit.brain, Event::BrainDel, std::any(), 0, 0, 0);
        // Becomes false once the agent is destroyed, so the agent's end can be tested without
        // touching freed memory.
        const plat::Ref<QelAILibVornAgent_Unit> ref(&agent);
        // Its brain gone, the agent's first update asks it to go.
        w.world.Frame(0.1f);
        w.world.Frame(0.1f);
        // Two frames are enough for an agent that does not sink to be gone. The living unit is
        // refused by its hp and the dead one by the missing source, so both conditions are needed.
        ASSERT_EQ(static_cast<bool>(ref), c.sinks) << c.what;
        if (!c.sinks) continue;
        float last = 0;
        for (int i = 0; i < 8; ++i) {
            w.world.Frame(0.1f);
            ASSERT_TRUE(ref) << c.what << ": gone before 1.2 s";
            const float height = ref->ModelTransform()->LocalPosition().y;
            EXPECT_LT(height, last) << "sinking";
            last = height;
        }
        // The sink runs at 0.33 a second, which is 0.033 a frame. The tolerance of 0.04 allows for
        // one frame more or less, depending on which frame the sinking began in. Four more frames
        // then bring the total to 1.4 s, past the limit of 1.2 s.
        EXPECT_NEAR(last, -0.33f * 1.0f, 0.04f);
        for (int i = 0; i < 4; ++i) w.world.Frame(0.1f);
        EXPECT_FALSE(ref) << c.what << ": destroyed after 1.2 s";
    }
}

TEST(QelSceneAgentKinds, AProjectileOfNoDurationSitsAtItsTargetAndHidesWhileSwitching) {
    KindsWorld w;
    auto& ammo = w.NewAgent<Lone<QelAILibVornAgent_Ammo>>(eQelAIType::Ammo, 21);
    ammo.UsePrefab("Arrow", eQelModelType::Ammo, nullptr);
    ASSERT_NE(ammo.ModelTransform(), nullptr);
    QelBrainData_Ammo brain;
    brain.m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::AmmoFlying;
    brain.m_DynamicStruct.m_TargetPosition = QelVector2(4.5f, 6.5f);  // no target brain: the stored point
    // With a duration of 0 there is no fraction of the flight to work out, so the projectile is
    // expected at its target on the first update.
    brain.m_DynamicStruct.m_Duration = QelFloat();
    brain.m_DynamicStruct.m_Timer = QelFloat();
    // Positions are blended with earlier ones. With the history emptied, the next position is
    // taken as it is and the checks can expect the exact target.
    ammo.ClearTransformPositionBlendInfo();
    ammo.OnUpdate(&brain);
    const Vec3 at = ammo.MyTransform().LocalPosition();
    EXPECT_NEAR(at.x, 4.5f, 1e-4f);
    // The simulation's points are flat: their second value becomes z here, and the height comes
    // from the agent's own constant.
    EXPECT_NEAR(at.y, QelAILibVornAgent_Ammo::kTargetHeight, 1e-4f);
    EXPECT_NEAR(at.z, 6.5f, 1e-4f);

    // A bounce: hidden at once, shown again 0.05 s later, flying on from the switch point.
    ammo.OnEvent(&brain, Event::AmmoSwitchTarget, std::any(), QelFloat(2.5f).i(), QelFloat(3.5f).i(), 0);
    EXPECT_FALSE(ammo.ModelTransform()->GetGameObject().ActiveSelf());
    // The event carries the switch point as the raw integers of two QelFloat values, which the
    // agent turns back into x 2.5 and z 3.5.
    EXPECT_NEAR(ammo.m_SrcPos.x, 2.5f, 1e-4f);
    EXPECT_NEAR(ammo.m_SrcPos.z, 3.5f, 1e-4f);
    w.world.Frame(0.03f);
    EXPECT_FALSE(ammo.ModelTransform()->GetGameObject().ActiveSelf()) << "still hidden after 0.03 s";
    w.world.Frame(0.03f);
    EXPECT_TRUE(ammo.ModelTransform()->GetGameObject().ActiveSelf()) << "shown again after 0.06 s";
}

TEST(QelSceneAgentKinds, TheLevelAgentStandsAsideAndResetsTheTimeScaleWhenABattleEnds) {
    KindsWorld w;
    auto& level = w.NewAgent<Lone<QelAILibVornAgent_Level>>(eQelAIType::Level, 1);
    // Checked before a frame has run: the instance is set as soon as the component exists.
    EXPECT_EQ(QelAILibVornAgent_Level::Instance(), &level);
    w.world.Frame(0.02f);
    EXPECT_EQ(level.MyTransform().Position(), Vec3(0, 0, 20));
    const auto* box = level.GetGameObject().GetComponent<plat::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Size(), Vec3(25, 25, 0.1f));

    struct Change {
        eQelAIState to, from;
        float scale;
    };
    for (const Change& c : std::vector<Change>{
             {eQelAIState::Idle, eQelAIState::Run, 1},    // the battle ends: back to 1
             {eQelAIState::Run, eQelAIState::Idle, 2.5f},  // it starts: unchanged
             {eQelAIState::Die, eQelAIState::Idle, 2.5f},
         }) {
        // Set anew for each case. Otherwise the reset to 1 in the first case would carry over, and
        // the two cases that must leave the scale alone would prove nothing.
        w.world.m_Engine.Time().SetTimeScale(2.5f);
        level.OnEvent(nullptr, Event::StateChange, std::any(), static_cast<int64_t>(c.to), static_cast<int64_t>(c.from), 0);
        EXPECT_EQ(w.world.m_Engine.Time().TimeScale(), c.scale) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        // The state change is passed on to the client in each case, whether or not the scale was
        // reset. The last event is read because the client's list is not cleared between cases.
        EXPECT_EQ(w.world.m_Client.Events(Event::LevelBrainStateChange).back().m_P1, static_cast<int64_t>(c.to));
    }
    w.world.m_Engine.Time().SetTimeScale(1);
}

TEST(QelSceneAgentKinds, SkillEffectsHangWhereTheirSkillIdSays) {
    using P = QelAILibVornAgent_Skill::Placement;
    struct Case {
        int skillId;
        P placement;
    };
    for (const Case& c : std::vector<Case>{
             {1001, P::Caster},          {1039, P::Caster},         {1021, P::Caster},
             {1002, P::SpawnPosition},   {1041, P::SpawnPosition},  {1007, P::TargetPosition},
             {1038, P::TargetPosition},  {1005, P::Target},         {2001, P::Target},
             {1040, P::Target},          {1030, P::TargetAtHeight}, {1003, P::Board},
             {10340, P::Board},          {1036, P::Board},          {1006, P::None},  // MoonGlaive shows nothing
             {1000, P::None},            {0, P::None},
         }) {
        // A pure function of the id, so no world is needed. Ids without a placement, such as 0 and
        // 1000, give None and not some default place.
        EXPECT_EQ(QelAILibVornAgent_Skill::PlacementOf(c.skillId), c.placement) << c.skillId;
    }
}

// The fx_CombineFly effects the agent has playing.
int Flights(const QelAILibVornAgent& agent) {
    // Counts the agent's effect records by name, so an effect counts from the moment its record is
    // added until the record is dropped.
    int n = 0;
    for (const auto& effect : agent.EffectList()) n += effect->m_EffectName == "fx_CombineFly" ? 1 : 0;
    return n;
}

TEST(QelSceneAgentKinds, CombineEntriesFlyFromBenchSlotsAndOtherBoardCellsOnly) {
    QelSceneWorld world;
    ASSERT_EQ(world.m_DataError, "");
    auto mode = world.Install<QelPlatform_SingleGamePlay>();
    world.RegisterStandIns();
    world.StartGame(QelBotSeats(2), eGameMode::Pve);
    // Each player agent tells the client about its brain on every tenth frame.
    for (int i = 0; i < 5; ++i) world.Frame(0.05f);
    world.m_Client.Clear();
    for (int i = 0; i < 20; ++i) world.Frame(0.05f);
    // Any 20 frames in a row hold exactly two tenth frames, wherever each agent's counter stands
    // after the first five. Two player agents therefore give 2 x 2 = 4 events.
    EXPECT_EQ(world.m_Client.Count(Event::PlayerBrainUpdate), 2 * 2);
    // The first unit of player 1 that has its model, made a level-2 unit for the combine.
    QelContext& context = *mode->ContextObj();
    QelAILibVornAgent_Unit* unit = nullptr;
    // A unit appears when the bot buys one, so the loop waits for up to 2000 frames, 100 s of game
    // time, and looks at four brain ids in each.
    for (int frame = 0; frame < 2000 && unit == nullptr; ++frame) {
        world.Frame(0.05f);
        for (int64_t n = 1; n <= 4 && unit == nullptr; ++n) {
            QelBrainData* brain = QelAILibInterface::GetBrainData(context, 16777216 + n, eQelAIType::Unit);
            auto* agent = brain != nullptr ? dynamic_cast<QelAILibVornAgent_Unit*>(
                                                 QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject))
                                           : nullptr;
            // The brain can exist before its agent, and the agent before its model. The model root
            // is needed because the combine hides it and shows it again.
            if (agent != nullptr && agent->ModelRoot() != nullptr) unit = agent;
        }
    }
    ASSERT_NE(unit, nullptr) << "player 1 got no unit";
    auto* player = dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(
        QelAILibInterface::GetBrainData(context, 1, eQelAIType::Player)->m_ConstData->m_AgentObject));
    ASSERT_NE(player, nullptr);
    const auto id = static_cast<int32_t>(unit->BrainId());
    // Truncating the local position gives the unit's board cell, which the cases use as the new
    // unit's own cell.
    const int x = static_cast<int>(unit->MyTransform().LocalPosition().x), z = static_cast<int>(unit->MyTransform().LocalPosition().z);
    // A copy is edited and handed back to the agent. Level 2 makes the combine show the previous
    // level, 1, before the new one.
    QelBrainConstData levelTwo = unit->BrainConstData();
    levelTwo.m_SpawnStruct.m_Level = 2;
    unit->SetBrainConstData(levelTwo);
    // Bench slot i lies at x = i and z -0.8, inside the bench strip of the player agent.
    const auto slot = [](int i) { return Vec3{static_cast<float>(i), 0.5f, -0.8f}; };

    using Records = std::vector<QelAILibVornAgent_Player::CombineEntry>;
    struct Combine {
        const char* what;
        Records records;
        // A value of -1 means that the whole combine is refused: no flights and no star events,
        // which is stricter than a combine in which no entry flies.
        int flights;
    };
    // The last record is the new unit, and the others are what it was made from. Ids up to 10 are
    // read as bench slots, of which 0 and 5 fly. Of the board units, 11 flies from the
    // neighbouring column, kept within six columns by the remainder; 12 has x -1 and 13 shares the
    // new unit's cell.
    for (const Combine& c : std::vector<Combine>{
             {"bench slots 0 and 5 and a board unit fly; slots 6 to 10, a unit off the board and one on the new "
              "unit's own cell do not",
              {{0, 0, 0}, {5, 0, 0}, {6, 0, 0}, {10, 1, 1}, {11, (x + 1) % 6, z}, {12, -1, 3}, {13, x, z}, {id, x, z}},
              3},
             {"the new unit's brain id below 10", {{0, 0, 0}, {5, x, z}}, -1},
             {"the new unit off the board", {{0, 0, 0}, {id, -1, z}}, -1},
         }) {
        world.m_Client.Clear();
        player->PlayCombineFly(nullptr, c.records, slot);
        // Two short frames, 0.04 s in all, let the flights begin while they are still far from
        // done, so the hidden model and the first star event can be seen.
        world.Frame(0.02f);
        world.Frame(0.02f);
        const auto stars = world.m_Client.Events(Event::ShowUILevelStar);
        if (c.flights < 0) {
            EXPECT_TRUE(stars.empty()) << c.what;
            EXPECT_EQ(Flights(*player), 0) << c.what;
            continue;
        }
        EXPECT_EQ(Flights(*player), c.flights) << c.what;
        ASSERT_EQ(stars.size(), 1u) << c.what;
        EXPECT_EQ(stars[0].m_P1, id);
        EXPECT_EQ(stars[0].m_P2, 1) << "the previous level first";
        EXPECT_FALSE(unit->ModelRoot()->GetGameObject().ActiveSelf()) << "the new unit waits for its flights";
        for (int i = 0; i < 10; ++i) world.Frame(0.1f);
        EXPECT_EQ(Flights(*player), 0) << "the flights stop once they arrive";
        // Asked for again, because stars is a copy taken before the flights arrived. The second
        // event brings the new level, 2, together with the model's return.
        ASSERT_EQ(world.m_Client.Events(Event::ShowUILevelStar).size(), 2u);
        EXPECT_EQ(world.m_Client.Events(Event::ShowUILevelStar)[1].m_P2, 2);
        EXPECT_TRUE(unit->ModelRoot()->GetGameObject().ActiveSelf());
    }
}

}  // namespace
