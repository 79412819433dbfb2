// What the agent kinds do with their events and the client's calls: the unit agent's event table
// (stun, debuff bumps, the shield, what it passes on), its tile highlight, bench hop, summon
// timing, turning, see-through swap and effect objects; the player agent's forwarding tables,
// the deploy sound and landing, the bench hint and red area, the chain lightning and the bench
// grid; and, in a bot match, where skill agents hang, SkillFxInit once per skill, projectiles
// flying at their target's agent and their impact effects.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "config/ConfigLibInterface.h"
#include "config/TableSkill.h"
#include "platform/assets/Resources.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "scene/agents/AgentEffect.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Ammo.h"
#include "scene/agents/QelAILibVornAgent_Level.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/agents/QelAILibVornAgent_Skill.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "scene/tests/QelSceneTestKit.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

using plat::Vec3;
using Event = QelDelegateCenter::Event;

// An agent kind that keeps its model when no simulation holds a brain for its id. The tests in
// EventsWorld build their brains by hand and pass them as arguments, so a lookup by the agent's id
// has no match to find.
template <class Kind>
class Lone final : public Kind {
public:
    bool DestroyModelWhenNoBrainData() override { return false; }
};

// Lone agents with the stand-in models, effects and sounds, and the tables of a play mode.
struct EventsWorld {
    // No game is started here: the mode is installed for its context, and time moves when a test
    // calls Frame. The mode goes in first because NewAgent later hangs its agents under the stage
    // and the player tests ask who the local player is.
    EventsWorld() {
        EXPECT_EQ(world.m_DataError, "");
        // An offline match's context: the local player is brain 1.
        world.Install<QelPlatform_SingleGamePlay>()->ContextObj()->m_GameMode = eGameMode::Pve;
        world.RegisterStandIns();
        // The key ends in the name a test gives to UsePrefab with the Unit model type. The mesh
        // sits on a child called "Model" and not on the root, and its renderer is a plain one, so
        // the see-through test needs a skinned template of its own.
        resources.Add("Models/Unit/Knight", std::make_shared<plat::Template>("Knight", [](plat::GameObject& root) {
            plat::GameObject& model = root.GetEngine().CreateObject("Model");
            model.GetTransform().SetParent(&root.GetTransform(), false);
            model.AddComponent<plat::MeshRenderer>();
        }));
    }
    // Builds the agent in the order the tests rely on: the object is parented to the stage first,
    // then gets its component, then its constant data. The tests call events and updates on it
    // directly afterwards. The reference returned is to a component that its engine object owns.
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
        // Without a row the config data keeps its default, which is enough for the player and
        // level agents and for the skinned unit made without one.
        if (row != nullptr) constData.m_InputStruct.m_ConfigData = row;
        agent.SetBrainConstData(constData);
        return agent;
    }
    // The first unit row of the data with a spawn sound.
    static const TableUnit::TableUnitData* UnitRowWithSpawnSound() {
        const TableUnit& table = ConfigLibInterface::Instance().GetTableUnit();
        // Level 1 is the level asked for, and an id that has no such row is skipped by the null
        // test. If nothing matches, the result is null, which the caller asserts against before it
        // reads the sound's name.
        for (int id : table.GetUnitIdList())
            if (const TableUnit::TableUnitData* row = table.GetUnitData(id, 1); row != nullptr && !row->Ref().m_SpawnSfx.empty())
                return row;
        return nullptr;
    }
    // Counts what is in the agent's effect list now, not what was ever played. A stopped effect is
    // expected to have left the list, so 0 can mean "never played" or "already stopped", and 1
    // after two calls shows that the second call added nothing.
    int Effects(const QelAILibVornAgent& agent, const std::string& name) const {
        int n = 0;
        for (const auto& e : agent.EffectList()) n += e->m_EffectName == name ? 1 : 0;
        return n;
    }

    // Must be declared before resources: members are initialised in the order of declaration, and
    // the initialiser of resources reads world.m_Engine.
    QelSceneWorld world;
    plat::Resources& resources = world.m_Engine.Service<plat::Resources>();
};

// A row with just an id and a height; the other columns keep their defaults. The height matters
// for effects placed above the unit: 1.5 gives a stun effect at 1.5 + 0.2 = 1.7.
TableUnit::TableUnitStruct UnitRow(int16_t id, float height = 1.5f) {
    TableUnit::TableUnitStruct row;
    row.m_Id = id;
    row.m_Height = height;
    return row;
}

// A unit brain of no simulation.
struct LoneUnit {
    // Fills in the constant data alone. The dynamic part, such as the position and the owning
    // player, stays at its defaults until a test sets it. The default id 11 is that of the agent
    // in the first test; other tests pass the id of their own agent.
    LoneUnit(eSide side, int level, const TableUnit::TableUnitData* row, int64_t brainId = 11) {
        brain.m_ConstData = std::make_shared<QelBrainConstData>();
        brain.m_ConstData->m_SpawnStruct.m_TypeAI = eQelAIType::Unit;
        brain.m_ConstData->m_SpawnStruct.m_BrainId = brainId;
        brain.m_ConstData->m_SpawnStruct.m_Side = side;
        brain.m_ConstData->m_SpawnStruct.m_Level = level;
        brain.m_ConstData->m_InputStruct.m_ConfigData = row;
    }
    QelBrainData_Unit brain;
};

// A buff brain of the skill row.
struct LoneBuff {
    // The row is made from a finished struct, so a lambda that is called on the spot fills the
    // struct first. A buff whose stun argument is left out carries None, which the agent must tell
    // apart from a buff that sets a stun kind.
    explicit LoneBuff(eSkillId id, eStunType stun = eStunType::None) : row([&] {
        TableSkillStruct s;
        s.SkillId = id;
        s.BuffStun = stun;
        return s;
    }()) {
        brain.m_ConstData = std::make_shared<QelBrainConstData>();
        brain.m_ConstData->m_SpawnStruct.m_TypeAI = eQelAIType::Skill;
        brain.m_ConstData->m_InputStruct.m_ConfigData = static_cast<const TableSkillData*>(&row);
    }
    // Declared before brain, whose constant data is given a pointer to it: the row is then built
    // first and destroyed last.
    TableSkillData row;
    QelBrainData_Skill brain;
};

TEST(QelSceneAgentEvents, TheUnitAgentReactsToItsEventsAndPassesOnItsSubset) {
    EventsWorld w;
    const TableUnit::TableUnitData row(UnitRow(1001, 1.5f));
    auto& agent = w.NewAgent<Lone<QelAILibVornAgent_Unit>>(eQelAIType::Unit, 11, eSide::Player, &row);
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    LoneUnit unit(eSide::Player, 2, &row);
    // Event parameters are plain 64-bit integers, so states are cast. For StateChange the first
    // parameter is the state entered and the second the state left.
    auto state = [](eQelAIState s) { return static_cast<int64_t>(s); };

    // The forwarded subset, and what stays with the agent.
    struct Forwarding {
        Event ev;
        bool forwarded;
    };
    for (const Forwarding& c : std::vector<Forwarding>{
             {Event::StateChange, true}, {Event::HpChange, true},  {Event::MpChange, true},    {Event::BattleStart, true},
             {Event::UnitLvUp, true},    {Event::UnitSpawn, true}, {Event::Channel, true},     {Event::PlayFX, true},
             {Event::CriticalDamage, true}, {Event::BrainDel, false}, {Event::BuffAdded, false}, {Event::EternalBreak, false},
             {Event::CardDealt, false},  {Event::GameEnd, false},  {Event::PlayerGoldChange, false}}) {
        // The client's record is emptied for every row of the table, so the count below belongs to
        // this one event.
        w.world.m_Client.Clear();
        // A state change has its first parameter read as the new state, so it gets a real one, and
        // a harmless one at that: Idle starts no stun. For the other events 5 is just a number.
        const int64_t p1 = c.ev == Event::StateChange ? state(eQelAIState::Idle) : 5;
        agent.OnEvent(&unit.brain, c.ev, std::any(std::string("payload")), p1, 6, 7);
        const auto seen = w.world.m_Client.Events(c.ev);
        // An assertion and not an expectation, because the lines below index seen[0], which does
        // not exist when nothing was forwarded.
        ASSERT_EQ(seen.size(), c.forwarded ? 1u : 0u) << static_cast<int>(c.ev);
        if (!c.forwarded) continue;
        // std::any gives its value back only under the exact type it was stored with. The sender
        // therefore has to arrive as a QelBrainData pointer; a cast to the derived unit type would
        // throw std::bad_any_cast.
        EXPECT_EQ(std::any_cast<QelBrainData*>(seen[0].m_Obj1), &unit.brain);
        EXPECT_EQ(seen[0].m_P2, 6);
        EXPECT_EQ(seen[0].m_P3, 7);
        // A state change goes on without its object.
        EXPECT_EQ(seen[0].m_Obj2.has_value(), c.ev != Event::StateChange) << static_cast<int>(c.ev);
    }

    // Stuns show an effect only when the last stun-bearing buff says so; leaving the stun stops it.
    for (const eStunType stun : {eStunType::StunWithEffect, eStunType::StunWithoutEffect}) {
        LoneBuff buff(eSkillId::Hex, stun);
        // The cast to the base pointer is needed for the same reason: without it the any would
        // hold a QelBrainData_Skill pointer, and a receiver that asks for QelBrainData would not
        // get it. The buff comes before the state change because its stun kind is remembered and
        // then used on entering the stun.
        agent.OnEvent(&unit.brain, Event::BuffAdded, std::any(static_cast<QelBrainData*>(&buff.brain)), 0, 0, 0);
        EXPECT_EQ(agent.m_StunType, stun);
        agent.OnEvent(&unit.brain, Event::StateChange, std::any(), state(eQelAIState::Stun), state(eQelAIState::Idle), 0);
        if (stun == eStunType::StunWithEffect) {
            // A uid above 0 names a played effect, and 0 or less means there is none, which is why
            // the other branch tests with LE and not for equality with 0.
            ASSERT_GT(agent.m_StunnedEffectUid, 0);
            const AgentEffectBase* fx = agent.GetAgentEffectByUId(agent.m_StunnedEffectUid);
            ASSERT_NE(fx, nullptr);
            EXPECT_EQ(fx->m_EffectName, "fx_Stunned");
            EXPECT_NEAR(fx->m_PositionOffset.y, 1.7f, 1e-5f) << "the table height plus 0.2";
        } else {
            EXPECT_LE(agent.m_StunnedEffectUid, 0);
        }
        // Kept before the stun is left, since leaving it sets the field to 0. The old uid is what
        // shows that the effect itself is gone and not merely forgotten.
        const int uid = agent.m_StunnedEffectUid;
        agent.OnEvent(&unit.brain, Event::StateChange, std::any(), state(eQelAIState::Idle), state(eQelAIState::Stun), 0);
        EXPECT_EQ(agent.m_StunnedEffectUid, 0);
        if (uid > 0) {
            EXPECT_EQ(agent.GetAgentEffectByUId(uid), nullptr);
        }
    }
    // A buff without a stun keeps the last stun kind.
    LoneBuff plain(eSkillId::Bloodlust);
    agent.OnEvent(&unit.brain, Event::BuffAdded, std::any(static_cast<QelBrainData*>(&plain.brain)), 0, 0, 0);
    // The expected value is the last one of the loop above, which ran StunWithEffect and then
    // StunWithoutEffect. Reordering that list changes what must stand here.
    EXPECT_EQ(agent.m_StunType, eStunType::StunWithoutEffect);

    // Debuffs bump the model up: speed 6 without wobble, or 12 with a wobble of 0.2.
    struct Bump {
        eSkillId id;
        float speed, shake;
    };
    for (const Bump& c : std::vector<Bump>{{eSkillId::RavageDebuff, 6, 0}, {eSkillId::BurrowStrikeDebuff, 6, 0},
                                           {eSkillId::WalrusPunchDebuff, 12, 0.2f}, {eSkillId::Hex, 0, 0}}) {
        // Zeroed for each case, so that a value left by the case before cannot pass for this
        // one's. This matters most for Hex, which must leave speed, height and wobble at 0.
        agent.m_PopupSpeed = agent.m_PopupHeight = agent.m_PopupShake = 0;
        LoneBuff buff(c.id);
        agent.OnEvent(&unit.brain, Event::BuffAdded, std::any(static_cast<QelBrainData*>(&buff.brain)), 0, 0, 0);
        EXPECT_EQ(agent.m_PopupSpeed, c.speed) << static_cast<int>(c.id);
        EXPECT_EQ(agent.m_PopupShake, c.shake) << static_cast<int>(c.id);
        // The height is tested for its sign alone: above 0 exactly when the case has a speed. Its
        // size is not fixed by this test.
        EXPECT_EQ(agent.m_PopupHeight > 0, c.speed > 0) << static_cast<int>(c.id);
    }

    // The shield breaks once: the break plays, the shield goes; a second break plays nothing.
    agent.PlayEternalFx();
    // The uid is copied because the break sets curEternalFx to 0, and the copy is then used to ask
    // whether the shield effect still exists.
    const int shield = agent.curEternalFx;
    ASSERT_GT(shield, 0);
    agent.PlayEternalFx();
    EXPECT_EQ(agent.curEternalFx, shield) << "one shield at a time";
    agent.OnEvent(&unit.brain, Event::EternalBreak, std::any(), 0, 0, 0);
    EXPECT_EQ(w.Effects(agent, "fx_EternalBreak"), 1);
    EXPECT_EQ(agent.GetAgentEffectByUId(shield), nullptr);
    EXPECT_EQ(agent.curEternalFx, 0);
    agent.OnEvent(&unit.brain, Event::EternalBreak, std::any(), 0, 0, 0);
    // No frame runs between the two breaks, so the first break effect is still listed. A count of
    // 1 therefore means that the second break, which finds curEternalFx at 0, added none.
    EXPECT_EQ(w.Effects(agent, "fx_EternalBreak"), 1);

    // The level ring: stopped by a battle's start (its uid kept), and by the brain's deletion.
    agent.PlayLvFx(&unit.brain);
    const int ring = agent.m_LevelEffectId;
    ASSERT_GT(ring, 0);
    agent.OnEvent(&unit.brain, Event::BattleStart, std::any(), 0, 0, 0);
    EXPECT_EQ(agent.GetAgentEffectByUId(ring), nullptr);
    // The stale uid is kept on purpose in this check: after a battle's start a nonzero
    // m_LevelEffectId does not prove that a ring is showing. The deletion of the brain, tested
    // next, does set it to 0.
    EXPECT_EQ(agent.m_LevelEffectId, ring);
    agent.PlayLvFx(&unit.brain);
    agent.OnEvent(&unit.brain, Event::BrainDel, std::any(), 0, 0, 0);
    EXPECT_EQ(agent.m_LevelEffectId, 0);
    // The 2 in the effect's name is the level given to the unit brain above, so a change of that
    // level needs a change here too.
    EXPECT_EQ(w.Effects(agent, "fx_UnitLevel2"), 0);
}

TEST(QelSceneAgentEvents, TileHighlightBenchHopSummonTimingTurningAndEffectObjects) {
    EventsWorld w;
    const TableUnit::TableUnitData row(UnitRow(1001));
    auto& agent = w.NewAgent<Lone<QelAILibVornAgent_Unit>>(eQelAIType::Unit, 12, eSide::Player, &row);
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    ASSERT_NE(agent.ModelTransform(), nullptr);

    // The red tile under a unit that stands beyond its player's allowance; none inside it.
    QelBrainData_Player player;
    // The list is optional in the dynamic data and has to be created before units can be pushed
    // into it.
    player.m_DynamicStruct.m_BoardUnitInfoList.emplace();
    // The order of the list counts, not the ids as such: this agent has id 12 and is pushed last,
    // so eleven units stand before it.
    for (int64_t id = 1; id <= 12; ++id) {
        QelDynamicBrainStruct_Player::UnitInfo info;
        info.m_BrainInfo.m_BrainId = static_cast<uint64_t>(id);
        player.m_DynamicStruct.m_BoardUnitInfoList->push_back(info);
    }
    agent.RefreshGridEft(&player);
    plat::GameObject* tile = agent.mGridEffect.Get();
    ASSERT_NE(tile, nullptr) << "the twelfth unit of a level-1 board stands outside";
    EXPECT_EQ(tile->GetTransform().Parent(), &agent.MyTransform());
    EXPECT_EQ(tile->GetTransform().LocalPosition(), Vec3(-0.5f, 0, -0.5f));
    auto* quad = tile->GetTransform().Child(0)->GetGameObject().GetComponent<plat::MeshRenderer>();
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetMaterial()->MainColor(), plat::Color(1, 0, 0, 0.5f));
    // Keeps the entry of id 1 alone. This agent's entry is gone from the list, and the next
    // refresh must take the tile away again.
    player.m_DynamicStruct.m_BoardUnitInfoList->resize(1);
    agent.RefreshGridEft(&player);
    EXPECT_EQ(agent.mGridEffect.Get(), nullptr);

    // A hop from the bench: 0.33 s from the slot to the brain's cell.
    LoneUnit unit(eSide::Player, 1, &row, 12);
    unit.brain.m_DynamicStruct.m_Position = QelVector2(2.5f, 1.5f);
    agent.JumpFromBench({3, 0, -1});
    EXPECT_EQ(agent.m_JumpDuration, QelAILibVornAgent_Unit::kBenchJumpTime);
    float highest = 0;
    // Twelve frames of 0.05 s make 0.6 s, well past the 0.33 s of the hop, which is over by the
    // seventh frame (0.35 s). The frame comes first to move the clock, then the brain is handed to
    // OnUpdate by the test.
    for (int i = 0; i < 12; ++i) {
        w.world.Frame(0.05f);
        agent.OnUpdate(&unit.brain);
        highest = std::max(highest, agent.ModelTransform()->LocalPosition().y);
    }
    EXPECT_EQ(agent.m_JumpDuration, 0) << "the hop ended";
    // The height is read once per frame, so the exact top may fall between two readings; the
    // tolerance of 0.1 allows for that.
    EXPECT_NEAR(highest, 1.0f, 0.1f);
    EXPECT_NEAR(agent.MyTransform().LocalPosition().x, 2.5f, 0.05f);

    // A summoned enemy: hidden, its effect within 0.35 s, shown 1.5 s after that.
    auto& enemy = w.NewAgent<Lone<QelAILibVornAgent_Unit>>(eQelAIType::Unit, 13, eSide::Enemy, &row, 2);
    enemy.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    LoneUnit summoned(eSide::Enemy, 2, &row, 13);
    w.world.m_Client.Clear();
    enemy.OnEnemySummon(&summoned.brain);
    float effectAt = -1, shownAt = -1;
    // About fifty frames, 2.5 s in all, leave room for the longest expected course: 0.35 s until
    // the effect plus 1.5 s until the unit shows, or 1.85 s.
    for (float t = 0; t < 2.5f; t += 0.05f) {
        w.world.Frame(0.05f);
        enemy.OnUpdate(&summoned.brain);
        // The time is noted once, as long as effectAt is still negative. It is the time at the
        // start of the step, so it can lie a frame of 0.05 s below the time that has really
        // passed.
        if (effectAt < 0 && w.Effects(enemy, "fx_SummonUnit_2") > 0) effectAt = t;
        if (effectAt < 0) {
            EXPECT_FALSE(enemy.ModelRoot()->GetGameObject().ActiveSelf()) << "hidden until shown";
        }
        if (shownAt < 0 && w.world.m_Client.Count(Event::OnEnemyUnitShow) > 0) shownAt = t;
    }
    ASSERT_GE(effectAt, 0);
    EXPECT_LE(effectAt, 0.4f);
    ASSERT_GT(shownAt, 0);
    // Both moments are known only to a frame of 0.05 s, so their difference can be off by up to
    // two frames, 0.1 s; 0.11 leaves a little for rounding.
    EXPECT_NEAR(shownAt - effectAt, 1.5f, 0.11f);
    EXPECT_TRUE(enemy.ModelRoot()->GetGameObject().ActiveSelf());
    EXPECT_EQ(w.world.m_Client.Count(Event::OnEnemyUnitShow), 1);

    // Turning toward +x from +z: 180 degrees a second, the shorter way, stopping once there.
    agent.MyTransform().SetRotation(plat::Quat::LookRotation({0, 0, 1}));
    // Five frames of 0.05 s at 180 degrees a second give 0.25 x 180 = 45 degrees, half of the way
    // from +z (0) to +x (90). Turning the long way round would give 315 instead.
    for (int i = 0; i < 5; ++i) {
        w.world.Frame(0.05f);
        agent.UpdateTransformRotation(QelVector2(1.0f, 0.0f));
    }
    EXPECT_NEAR(agent.MyTransform().EulerAngles().y, 45, 0.5f);
    // Twenty more frames would be enough for another 180 degrees, so an angle of 90 shows that the
    // turn stops at its goal and does not swing past it.
    for (int i = 0; i < 20; ++i) {
        w.world.Frame(0.05f);
        agent.UpdateTransformRotation(QelVector2(1.0f, 0.0f));
    }
    EXPECT_NEAR(agent.MyTransform().EulerAngles().y, 90, 0.5f);

    // Effect objects of the logical bundle "Skill": loaded once under the agent at (0, 0, 1),
    // then back to the pool and taken from it again.
    w.resources.Add("Models/Skill/fx_Aura", std::make_shared<plat::Template>("fx_Aura", [](plat::GameObject&) {}));
    plat::Ref<plat::Transform> held;
    // The engine has already instantiated models for the agents above, so the count is compared
    // with this starting value and not with 0.
    const int made = w.resources.InstantiateCount();
    agent.LoadEffect(held, "fx_Aura", 3);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Parent(), &agent.MyTransform());
    EXPECT_EQ(held->LocalPosition(), Vec3(0, 0, 1));
    // Kept as a bare address for comparison, because UnloadEffect empties the reference. The same
    // address after the last load proves that the object was reused.
    plat::Transform* first = held.Get();
    agent.LoadEffect(held, "fx_Aura", 3);
    EXPECT_EQ(held.Get(), first) << "a held object stays";
    EXPECT_EQ(w.resources.InstantiateCount(), made + 1) << "made once";
    agent.UnloadEffect(held, "fx_Aura");
    EXPECT_FALSE(held);
    // The pool files the object under the effect's name with "_effect" added, so that is the key
    // to ask for.
    EXPECT_EQ(QelStage::Instance()->CachedCount("fx_Aura_effect"), 1u);
    agent.LoadEffect(held, "fx_Aura", 1);
    EXPECT_EQ(held.Get(), first) << "taken from the pool";
}

TEST(QelSceneAgentEvents, TheSeeThroughSwapChangesAndRestoresEverySkinnedMaterial) {
    EventsWorld w;
    w.resources.Add("Models/Unit/Skinned", std::make_shared<plat::Template>("Skinned", [](plat::GameObject& root) {
        plat::GameObject& body = root.GetEngine().CreateObject("Body");
        body.GetTransform().SetParent(&root.GetTransform(), false);
        auto material = plat::MakeMaterial(root.GetEngine(), "Skin", "Custom/Toon", {0.2f, 0.4f, 0.6f, 1});
        // A value of its own for the outline, so that the restore can be told from a default: it
        // is overwritten with 0.5 while the unit is see-through and must come back as 0.03.
        material->SetFloat("_Outline", 0.03f);
        body.AddComponent<plat::SkinnedMeshRenderer>().SetSharedMaterial(material);
        body.AddComponent<plat::MeshRenderer>();  // not skinned: left alone
    }));
    auto& agent = w.NewAgent<Lone<QelAILibVornAgent_Unit>>(eQelAIType::Unit, 14);
    agent.UsePrefab("Skinned", eQelModelType::Unit, nullptr);
    ASSERT_NE(agent.ModelRoot(), nullptr);
    plat::GameObject& body = agent.ModelTransform()->Find("Body")->GetGameObject();
    // Fetched once, before the swap, and used to the end: the test expects the swap to change this
    // very material and put it back, not to exchange it for another. The at(0) throws if the
    // renderer has no material.
    const auto material = body.GetComponent<plat::SkinnedMeshRenderer>()->GetMaterials().at(0);
    const std::string original = material->Shader();
    agent.SwitchTransparent(true);
    w.world.Frame(0.02f);
    EXPECT_EQ(material->Shader(), "Custom/Rimlight_Alpha");
    EXPECT_EQ(material->RenderQueue(), 3010);
    EXPECT_EQ(material->MainColor(), plat::Color(1, 1, 1, 0.5f));
    // Changed between the two switches, so the restore has to write back the value saved when the
    // swap began; leaving the property alone would keep 0.5.
    material->SetFloat("_Outline", 0.5f);
    agent.SwitchTransparent(false);
    w.world.Frame(0.02f);
    EXPECT_EQ(material->Shader(), original);
    EXPECT_EQ(material->MainColor(), plat::Color(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(material->GetFloat("_Outline"), 0.03f);
}

TEST(QelSceneAgentEvents, ThePlayerAgentForwardsByItsTablesAndLandsDeployedUnits) {
    EventsWorld w;
    // The ids decide who is local: the offline context takes brain 1 as the local player, so the
    // agent with id 1 is "me" and the one with id 2 is not.
    auto& me = w.NewAgent<Lone<QelAILibVornAgent_Player>>(eQelAIType::Player, 1);
    auto& other = w.NewAgent<Lone<QelAILibVornAgent_Player>>(eQelAIType::Player, 2);
    ASSERT_TRUE(me.IsMe());
    ASSERT_FALSE(other.IsMe());
    QelBrainData_Player brain;
    const std::vector<Event> localOnly = {Event::CardDealt, Event::PickupCard, Event::DropItems, Event::EquipHomeItem,
                                          Event::EquipBoardItem, Event::UpdateItemBagUI, Event::PlayerGoldChange,
                                          Event::CombineOnBench, Event::CombineOnBoard, Event::SwtichBenchPosition,
                                          Event::OnRemoveBoardUnit, Event::ShowActiveSynergy, Event::OnShopRefrshWhenIdle};
    const std::vector<Event> everyone = {Event::BattleEnd, Event::CardRetrieve, Event::PlayerLoseHp, Event::PlayerExpChange,
                                         Event::OnUnitSell, Event::EternalActivated, Event::DisablePlayerFighting};
    // Not being forwarded does not mean being ignored: BattleStart stands here because the client
    // is not told, yet further down it empties the damage meter.
    const std::vector<Event> never = {Event::BattleStart, Event::HpChange, Event::GameEnd, Event::StateChange};
    for (QelAILibVornAgent_Player* agent : {&me, &other}) {
        // Sends one event through the current agent and returns how often the client received it.
        // The first parameter is compared only when there is exactly one record, as otherwise
        // there is no single record to read.
        auto sent = [&](Event ev) {
            w.world.m_Client.Clear();
            agent->OnEvent(&brain, ev, std::any(), 4, 5, 6);
            const auto seen = w.world.m_Client.Events(ev);
            if (seen.size() == 1) {
                EXPECT_EQ(seen[0].m_P1, 4);
            }
            return seen.size();
        };
        for (Event ev : localOnly) EXPECT_EQ(sent(ev), agent == &me ? 1u : 0u) << static_cast<int>(ev);
        for (Event ev : everyone) EXPECT_EQ(sent(ev), 1u) << static_cast<int>(ev);
        for (Event ev : never) EXPECT_EQ(sent(ev), 0u) << static_cast<int>(ev);
    }
    // A battle's start empties the damage meter.
    QelBrainConstData attacker;
    attacker.m_SpawnStruct.m_Side = eSide::Player;
    attacker.m_SpawnStruct.m_BrainId = 30;
    me.AddUnitDamage(attacker, QelFloat(5.0f));
    me.OnEvent(&brain, Event::BattleStart, std::any(), 0, 0, 0);
    EXPECT_TRUE(me.m_UnitsDamage.empty());

    // A deployed unit of the local player: its spawn sound on the watched board and the landing
    // at its spawn cell; another player's deploy is only passed on.
    const TableUnit::TableUnitData* row = EventsWorld::UnitRowWithSpawnSound();
    ASSERT_NE(row, nullptr);
    // The sound depends on whose board is watched, so a level agent has to exist and be told to
    // watch player 1 before any unit is deployed.
    auto& level = w.NewAgent<Lone<QelAILibVornAgent_Level>>(eQelAIType::Level, 100);
    level.SetCurWatchingPlayerBrainId(1);
    w.world.m_Engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    w.world.Frame(0.02f);
    LoneUnit unit(eSide::Player, 1, row, 31);
    // The landing is expected at the spawn position from the constant data. The dynamic position
    // is left at its default, so taking that one by mistake would put the effect elsewhere. Cell
    // (2.5, 1.5) becomes (2.5, 0, 1.5) in the scene.
    unit.brain.m_ConstData->m_SpawnStruct.m_Position = QelVector2(2.5f, 1.5f);
    unit.brain.m_DynamicStruct.m_PlayerBrain.m_BrainId = 1;
    const std::string sound = "Sounds/SFX/Unit/" + row->Ref().m_SpawnSfx;
    // Loading the clip stands as the sign that the sound was played. The count is taken before
    // both deploys, so the final "before + 1" also says that the other player's deploy, which runs
    // first, loaded nothing.
    const int before = w.resources.LoadCount(sound);
    for (QelAILibVornAgent_Player* agent : {&other, &me}) {
        w.world.m_Client.Clear();
        agent->OnEvent(&brain, Event::DeployUnit, std::any(static_cast<QelBrainData*>(&unit.brain)), 0, 0, 0);
        EXPECT_EQ(w.world.m_Client.Count(Event::DeployUnit), 1);
    }
    EXPECT_EQ(w.Effects(other, "fx_Landing"), 0);
    ASSERT_EQ(w.Effects(me, "fx_Landing"), 1);
    EXPECT_EQ(me.EffectList().back()->m_PositionOffset, Vec3(2.5f, 0, 1.5f));
    EXPECT_EQ(w.resources.LoadCount(sound), before + 1);
}

TEST(QelSceneAgentEvents, TheBenchHintRedAreaAndBenchGrid) {
    EventsWorld w;
    auto& me = w.NewAgent<Lone<QelAILibVornAgent_Player>>(eQelAIType::Player, 1);
    auto& other = w.NewAgent<Lone<QelAILibVornAgent_Player>>(eQelAIType::Player, 2);
    // Both agents are set up, since the red area is later read through the other player's agent
    // too; there it must exist but stay inactive.
    me.InitBenchAreaHint();
    other.InitBenchAreaHint();
    plat::GameObject* hint = me.m_BenchAreaUI.Get();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetTransform().LocalPosition(), Vec3(3, 2.3f, -2.65f));
    EXPECT_FALSE(hint->ActiveSelf());
    ASSERT_NE(me.m_BenchAreaCollider.Get(), nullptr);
    // Shown at the end of the frame, not highlighted; then coloured by the finger.
    me.SwitchBenchArea(true);
    EXPECT_FALSE(hint->ActiveSelf()) << "a frame later";
    w.world.Frame(0.02f);
    ASSERT_TRUE(hint->ActiveSelf());
    auto* image = hint->GetTransform().Child(0)->GetGameObject().GetComponent<plat::SpriteRenderer>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetColor(), plat::Color(0.8f, 0.9f, 1, 0.8f));
    me.SwitchBenchAreaColor(true);
    EXPECT_EQ(image->GetColor(), plat::Color(0.4f, 0.8f, 1, 0.8f));
    // Asked to hide and then to show within one frame: the hint is still shown when the second
    // call comes, so only the hide is pending; the drag's next frame shows it again.
    me.SwitchBenchArea(false);
    me.SwitchBenchArea(true);
    w.world.Frame(0.02f);
    EXPECT_FALSE(hint->ActiveSelf());
    me.SwitchBenchArea(true);
    w.world.Frame(0.02f);
    EXPECT_TRUE(hint->ActiveSelf());
    // The red area shows for the local player only.
    me.ShowRedArea(true);
    other.ShowRedArea(true);
    EXPECT_TRUE(me.m_RedArea->ActiveSelf());
    EXPECT_FALSE(other.m_RedArea->ActiveSelf());

    // The bench grid: nine line quads (two along the bench, seven across), no shadows.
    me.MyTransform().SetPosition({100, 0, 0});
    me.DrawBench();
    plat::GameObject* bench = w.world.m_Engine.Find("Bench");
    ASSERT_NE(bench, nullptr);
    EXPECT_EQ(bench->GetTransform().Position(), Vec3(100, 0, 0));
    const auto& mesh = bench->GetComponent<plat::MeshFilter>()->SharedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Name(), "BenchGrids");
    // Each line is a quad of four vertices and two triangles: 9 x 4 = 36 vertices and 9 x 6 = 54
    // indices.
    EXPECT_EQ(mesh->Vertices().size(), 36u);
    EXPECT_EQ(mesh->Triangles().size(), 54u);
    // With w = 0.05 the corner is x = 0 - 0.05 = -0.05 and z = -0.3 - 0.05 = -0.35: the line is
    // lengthened by w at its start and widened by w to the side.
    const Vec3 v0 = mesh->Vertices()[0];  // (0, 0, -0.3) + p w - d w, d = +x, p = up x d = -z
    EXPECT_NEAR(v0.x, -0.05f, 1e-5f);
    EXPECT_NEAR(v0.z, -0.35f, 1e-5f);
    // Index 10 is the third vertex of the third quad, as the two lines along the bench come first.
    // This line runs toward -z, so its end is lengthened from -1.3 to -1.35.
    const Vec3 v6 = mesh->Vertices()[4 * 2 + 2];  // the first cross line's end (0, 0, -1.3) + ...
    EXPECT_NEAR(v6.z, -1.35f, 1e-5f);
    const auto* renderer = bench->GetComponent<plat::MeshRenderer>();
    EXPECT_EQ(renderer->ShadowCasting(), plat::ShadowCastingMode::Off);
    EXPECT_FALSE(renderer->ReceiveShadows());
}

// The agents of a bot match, frame by frame: skills, projectiles and the chain lightning.
TEST(QelSceneAgentEvents, SkillAndProjectileAgentsInAMatch) {
    QelSceneWorld world;
    ASSERT_EQ(world.m_DataError, "");
    auto mode = world.Install<QelPlatform_SingleGamePlay>();
    world.RegisterStandIns();
    std::map<int64_t, int> fxInits;
    // Registered before the game starts, so that no SkillFxInit of the first frames is missed.
    // Counting by brain id lets the end of the test find a skill that was initialised twice.
    world.m_Client.OnEvent([&](const QelFakeEvent& e) {
        if (e.m_Event != Event::SkillFxInit) return;
        ++fxInits[std::any_cast<QelBrainData*>(e.m_Obj1)->BrainId()];
    });
    world.StartGame(QelBotSeats(2), eGameMode::Pve);
    QelContext& context = *mode->ContextObj();
    QelStage& stage = *QelStage::Instance();
    std::set<std::string> impactNames;
    const TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
    // Collects the impact effect names of all units at levels 1 to 3. A player's effect list also
    // holds other effects, such as landings, and these names pick out the projectile hits.
    for (int id : units.GetUnitIdList())
        for (int level = 1; level <= 3; ++level)
            if (const auto* row = units.GetUnitData(id, level); row != nullptr && !row->Ref().m_BulletCollideFx.empty())
                impactNames.insert(row->Ref().m_BulletCollideFx);
    ASSERT_FALSE(impactNames.empty());

    std::set<int64_t> placedSkills, impacts;
    std::map<QelAILibVornAgent_Skill::Placement, int> placements;
    int aimedAtAgents = 0;
    bool bolted = false;
    plat::Ref<plat::Transform> boltObject, secondTarget;  // the chain lightning hops to it 0.2 s later
    int framesSinceBolt = -1;
    // Goes from a brain to its agent through the agent object in the constant data. A null brain
    // or one without constant data gives null, so callers can pass a failed lookup straight in.
    auto agentOf = [](const QelBrainData* b) {
        return b != nullptr && b->m_ConstData ? QelAILibVornAgent::FromAgentObject(b->m_ConstData->m_AgentObject) : nullptr;
    };
    // The match is not scripted, so the loop waits until everything has been seen: ten placed
    // skills, an impact, five aimed projectiles, and the bolt with three frames after it. The cap
    // of 6000 frames, 600 s of game time, ends a run in which something never happens; the
    // expectations after the loop then fail.
    for (int frame = 0; frame < 6000 && (placedSkills.size() < 10 || impacts.empty() || aimedAtAgents < 5 || !bolted ||
                                       framesSinceBolt < 3);
         ++frame) {
        world.Frame(0.1f);
        // The counter is -1 until the bolt is played and 0 in that frame. At 3, 0.3 s have passed,
        // which is more than the 0.2 s of a hop. If the bolt or the target is gone by then, the
        // distance is not tested.
        if (framesSinceBolt >= 0 && ++framesSinceBolt == 3 && boltObject && secondTarget) {
            EXPECT_LT(Vec3::Distance(boltObject->Position(), secondTarget->Position()), 0.6f) << "the bolt hopped on";
        }
        std::vector<QelAILibVornAgent*> agents;
        // A std::function, since the lambda has to call itself by name. The agents are gathered
        // before any is examined, because playing the bolt below adds an effect to the scene, and
        // the children should not change while they are being walked.
        std::function<void(plat::Transform&)> walk = [&](plat::Transform& t) {
            if (auto* a = t.GetGameObject().GetComponent<QelAILibVornAgent>()) agents.push_back(a);
            for (plat::Transform* c : t.Children()) walk(*c);
        };
        walk(stage.StageTransform());
        for (QelAILibVornAgent* agent : agents) {
            // The lookup can fail for an agent whose brain is gone. The casts below cope with
            // that, as dynamic_cast of a null pointer gives null, and the skill and projectile
            // branches then skip the agent.
            QelBrainData* brain = QelAILibInterface::GetBrainData(context, agent->AIArrayIndex(), agent->BrainId(), agent->AIType());
            if (auto* skillAgent = dynamic_cast<QelAILibVornAgent_Skill*>(agent)) {
                auto* skill = dynamic_cast<QelBrainData_Skill*>(brain);
                // The insertion must stay last: a skill is marked as seen only once its effect is
                // playing, and is then checked a single time. Later frames could find it
                // elsewhere, since casters and targets move and die.
                if (skill == nullptr || skillAgent->m_EffectUid <= 0 || !placedSkills.insert(agent->BrainId()).second) continue;
                // Where it hangs, by its skill id.
                const auto placement = QelAILibVornAgent_Skill::PlacementOf(static_cast<int>(skill->TableConfig()->Ref().SkillId));
                ++placements[placement];
                plat::Transform* parent = agent->MyTransform().Parent();
                QelAILibVornAgent* board = agentOf(skill->PlayerBrain());
                const Vec3 local = agent->MyTransform().LocalPosition();
                using P = QelAILibVornAgent_Skill::Placement;
                switch (placement) {
                    case P::Caster:
                        EXPECT_EQ(parent, &agentOf(skill->CasterConst()->CurrentFrameBrainData())->MyTransform());
                        EXPECT_EQ(local, Vec3());
                        break;
                    case P::SpawnPosition:
                        EXPECT_EQ(parent, &board->MyTransform());
                        EXPECT_EQ(local, QelExtensions::ToVector3(skill->m_ConstData->m_SpawnStruct.m_Position));
                        break;
                    case P::TargetPosition:
                        EXPECT_EQ(parent, &board->MyTransform());
                        // Only the height is checked here, because the target may have walked on
                        // since the skill took its position.
                        EXPECT_EQ(local.y, 0);
                        break;
                    case P::Target:
                    case P::TargetAtHeight: {
                        // The target may have lost its agent already, so the parent is compared
                        // only if there still is one. The height is left unchecked, as this case
                        // serves both target placements.
                        QelAILibVornAgent* target = agentOf(skill->m_DynamicStruct.m_TargetBrain.Get(&context));
                        if (target != nullptr) {
                            EXPECT_EQ(parent, &target->MyTransform());
                        }
                        EXPECT_EQ(local.x, 0);
                        EXPECT_EQ(local.z, 0);
                        break;
                    }
                    case P::Board:
                        EXPECT_EQ(parent, &board->MyTransform());
                        EXPECT_EQ(local, Vec3());
                        break;
                    case P::None: ADD_FAILURE() << "a skill without a placement played its effect"; break;
                }
            } else if (auto* ammoAgent = dynamic_cast<QelAILibVornAgent_Ammo*>(agent)) {
                auto* ammo = dynamic_cast<QelBrainData_Ammo*>(brain);
                if (ammo == nullptr) continue;
                // A target with an agent is followed where its agent stands, not at the stored point.
                const auto* target = dynamic_cast<const QelBrainData_Unit*>(ammo->m_DynamicStruct.m_TargetBrain.Get(&context));
                if (QelAILibVornAgent* targetAgent = agentOf(target)) {
                    const Vec3 aim = ammoAgent->GetTargetPosition(*ammo), at = targetAgent->MyTransform().LocalPosition();
                    EXPECT_EQ(aim, Vec3(at.x, QelAILibVornAgent_Ammo::kTargetHeight, at.z));
                    ++aimedAtAgents;
                }
            } else if (auto* player = dynamic_cast<QelAILibVornAgent_Player*>(agent)) {
                for (const auto& e : player->EffectList())
                    if (impactNames.count(e->m_EffectName) != 0) impacts.insert(e->m_UId);
                // The chain lightning hops over two of this player's units, 0.2 s apart.
                if (bolted || player->BrainId() != 1) continue;
                std::vector<QelBrainInfo> targets;
                for (QelAILibVornAgent* a : agents)
                    if (auto* u = dynamic_cast<QelAILibVornAgent_Unit*>(a); u != nullptr && targets.size() < 2 &&
                                                                          QelAILibVornAgent_Unit::PlayerAgentOf(
                                                                              *dynamic_cast<QelBrainData_Unit*>(
                                                                                  QelAILibInterface::GetBrainData(context, a->AIArrayIndex(), a->BrainId(), eQelAIType::Unit))) == player) {
                        // Id, array index and type together are what Get needs to find the brain
                        // in the context.
                        QelBrainInfo info;
                        info.m_BrainId = static_cast<uint64_t>(u->BrainId());
                        info.m_ArrayIndex = u->AIArrayIndex();
                        info.m_TypeAI = eQelAIType::Unit;
                        targets.push_back(info);
                    }
                if (targets.size() < 2) continue;
                auto* first = dynamic_cast<QelAILibVornAgent_Unit*>(agentOf(targets[0].Get(&context)));
                auto* second = dynamic_cast<QelAILibVornAgent_Unit*>(agentOf(targets[1].Get(&context)));
                if (first == nullptr || second == nullptr) continue;
                player->PlayElecBoltFx(targets, &context);
                // The newest effect is at the back of the list, so this is the bolt just played;
                // the name check below confirms it.
                const AgentEffectBase* bolt = player->EffectList().back().get();
                ASSERT_EQ(bolt->m_EffectName, "fx_ItemElecBolt");
                ASSERT_NE(bolt->EffectTransform(), nullptr);
                EXPECT_LT(Vec3::Distance(bolt->EffectTransform()->Position(), first->MyTransform().Position()), 1e-3f);
                boltObject = bolt->EffectTransform();
                secondTarget = &second->MyTransform();
                framesSinceBolt = 0;
                bolted = true;
            }
        }
    }
    // These repeat the loop's conditions because the loop can also end at its frame limit, and
    // then they say which part was never seen.
    EXPECT_GE(placedSkills.size(), 10u);
    EXPECT_GE(placements.size(), 2u) << "skills of more than one placement";
    EXPECT_FALSE(impacts.empty()) << "projectiles that hit play their impact on the board";
    EXPECT_GE(aimedAtAgents, 5);
    EXPECT_TRUE(bolted);
    EXPECT_GE(framesSinceBolt, 3);
    for (const auto& [id, count] : fxInits) EXPECT_EQ(count, 1) << "skill " << id;
    // Compared with "at least", since the client also hears of skills whose effect was never seen
    // playing, while every placed skill must have had its SkillFxInit.
    EXPECT_GE(fxInits.size(), placedSkills.size());
}

}  // namespace
