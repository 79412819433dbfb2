// The agent base and its parts, on agents without a simulation: models from the pools and their
// named parts and anchors, the animator, sounds heard only for the watched board, the fired-step
// records and their rotation, the step commands with their show-once wrapper, the agent effects
// (cap, delay, lifetime, pause, placement, pool return) and the position and rotation blends.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/Animation.h"
#include "platform/assets/Resources.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "scene/agents/AgentEffect.h"
#include "scene/agents/PositionBlendInfo.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/agents/QelAIStateStepVornAgent.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/tests/QelSceneTestKit.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelStateStepInterface.h"

namespace {

using plat::LogLevel;
using plat::Quat;
using plat::Vec3;

// An agent that lives without a brain (the tests drive its effects themselves).
class TestAgent final : public QelAILibVornAgent_Plain {
public:
    // An agent with no brain in a simulation would otherwise be taken away at an update, and most
    // tests here run frames.
    bool DestroyModelWhenNoBrainData() override { return false; }
};

// The position is set after the parent, so it is local to that parent; the paths and anchors in
// the tests count on this.
plat::GameObject& Child(plat::GameObject& parent, const char* name, Vec3 local = {}) {
    plat::GameObject& c = parent.GetEngine().CreateObject(name);
    c.GetTransform().SetParent(&parent.GetTransform(), false);
    c.GetTransform().SetLocalPosition(local);
    return c;
}

// A model: root -> "Model" (animator, clip list with "Wave", a renderer) -> "Bip001" -> "Spine",
// "Weapon".
std::shared_ptr<plat::Template> ModelTemplate(const std::string& name) {
    // The tests depend on this shape: the anchor paths "Model/Bip001/Spine" and
    // "Model/Bip001/Weapon", and exactly two renderers, the body's and the weapon's.
    return std::make_shared<plat::Template>(name, [](plat::GameObject& root) {
        plat::GameObject& model = Child(root, "Model");
        model.AddComponent<plat::Animator>().SetController(plat::AnimatorController::Standard(2));
        model.AddComponent<plat::Animation>().AddClip(plat::ProceduralClips::Idle(2), "Wave");
        model.AddComponent<plat::MeshRenderer>();
        plat::GameObject& bip = Child(model, "Bip001");
        Child(bip, "Spine", {0, 1, 0});
        Child(bip, "Weapon", {0.3f, 1, 0.2f}).AddComponent<plat::MeshRenderer>();
    });
}

std::shared_ptr<plat::Template> EffectTemplate(const std::string& name) {
    return std::make_shared<plat::Template>(name, [](plat::GameObject& root) {
        // The particles loop, so an effect does not run out by itself and its end comes from the
        // agent's record of its lifetime.
        root.AddComponent<plat::ParticleSystem>().Main().m_Loop = true;
        root.AddComponent<plat::ParticleSystemRenderer>();
    });
}

// A unit brain of no simulation (frame time 0) whose agent object is the agent.
struct FakeBrain {
    // With an agent, the brain points back to it, which is how the step commands find whom to act
    // on. Without one it is an orphan whose steps must be ignored.
    explicit FakeBrain(QelAILibVornAgent* agent = nullptr, eQelAIState state = eQelAIState::Idle) {
        brain.m_ConstData = std::make_shared<QelBrainConstData>();
        brain.m_ConstData->m_SpawnStruct.m_TypeAI = eQelAIType::Unit;
        brain.m_ConstData->m_SpawnStruct.m_BrainId = 7;
        if (agent != nullptr) brain.m_ConstData->m_AgentObject = QelAILibVornAgent::ToAgentObject(*agent);
        Set(state, 0);
    }
    // State and step index are the two values that make up the key of a fired-step record, so a
    // test calls this to make a step count as new.
    void Set(eQelAIState state, uint8_t step) {
        brain.m_StaticStruct.m_InfoStruct.m_StateName = state;
        brain.m_StaticStruct.m_StateStruct.m_AIStepIndex = step;
    }
    QelBrainData_Unit brain;
};

// How many lines of that level and text the log holds.
int Lines(const plat::LogCapture& log, LogLevel level, std::string_view text) {
    int n = 0;
    // The whole text must match, so a message with anything added is not counted.
    for (const plat::LogEntry& e : log.Entries()) n += e.m_Level == level && e.m_Text == text ? 1 : 0;
    return n;
}

// The first step of a script block "1;<params>".
QelAIStateStep ParseStep(const std::string& params) {
    // A parameter reads name:kind:value, for example prefab:4:Knight for text or world:3:false for
    // a flag, and c holds the command's number. The step is returned by value, so it outlives the
    // parsed config.
    const QelAIStateStepConfig config = QelStateStepInterface::ParseStateStepData("1;" + params);
    return config.Entries().at(0).second.Step(0);
}

struct AgentWorld {
    AgentWorld() {
        EXPECT_EQ(world.m_DataError, "");
        resources.Add("Models/Unit/Knight", ModelTemplate("Knight"));
        // The same model name in two folders, so a change of type alone must lead to another
        // model.
        resources.Add("Models/Skill/Knight", ModelTemplate("KnightSkill"));
        for (const char* fx : {"fx_Spark", "fx_Glow"}) resources.Add(fx, EffectTemplate(fx));
        // Nearly every case has a sound of its own, so its count starts at 0 and needs no
        // subtraction.
        for (const char* s : {"Hit", "Hit2", "Hit3", "Hit0", "HitMinus", "Lone"}) {
            resources.Add(std::string("Sounds/SFX/Unit/") + s, std::make_shared<plat::AudioClip>(s, 0.5f));
        }
    }
    TestAgent& NewAgent(const char* name = "Agent") {
        plat::GameObject& object = world.m_Engine.CreateObject(name);
        object.GetTransform().SetParent(&QelStage::Instance()->StageTransform(), false);
        return object.AddComponent<TestAgent>();
    }
    // The manager, started.
    AudioManager& Audio() {
        // Made on demand, so a test can first check what happens without a manager. Later calls
        // return the same one; the frame after creation lets it start.
        if (AudioManager::Instance() == nullptr) {
            world.m_Engine.CreateObject("AudioManager").AddComponent<AudioManager>();
            world.Frame(0.02f);
        }
        return *AudioManager::Instance();
    }
    // The load count serves as a play count: a sound played twice has been loaded twice, as the
    // step test below relies on.
    int Played(const char* sound) const { return resources.LoadCount(std::string("Sounds/SFX/Unit/") + sound); }
    // One frame of dt, then the agent's effects against the brain.
    void Step(TestAgent& agent, FakeBrain& brain, float dt) {
        // The frame comes first, because the effects then age by the time of that frame. The call
        // is made by hand since no simulation brain drives a TestAgent's effects.
        world.Frame(dt);
        agent.UpdateEffects(brain.brain);
    }

    QelSceneWorld world;
    // Must follow world, as must log below: both are bound from it while the members are
    // initialised in order.
    plat::Resources& resources = world.m_Engine.Service<plat::Resources>();
    const plat::LogCapture& log = world.m_Driver.Log();
};

// ---- Models, parts and anchors ----

TEST(QelSceneAgents, ModelsSwapThroughThePoolsAndPartsFollowTheModel) {
    AgentWorld w;
    TestAgent& agent = w.NewAgent();
    QelStage& stage = *QelStage::Instance();
    agent.SetHurtPosition("Prefab/Model/Bip001/Spine");
    // The path cannot be resolved yet but is remembered. The same call is not repeated after the
    // model arrives, and the anchor is there all the same.
    EXPECT_EQ(agent.HurtPos(), nullptr) << "no model yet: only \"root\" resolves";
    // The name is matched without regard to case: "ROOT" here and "Root" further down give the
    // same transform.
    EXPECT_EQ(agent.FindTransform("ROOT"), &agent.MyTransform());

    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    plat::Transform* unitModel = agent.ModelTransform();
    ASSERT_NE(unitModel, nullptr);
    EXPECT_EQ(unitModel->Parent(), &agent.MyTransform());
    EXPECT_EQ(unitModel->GetGameObject().Name(), "Knight");
    EXPECT_EQ(unitModel->LocalPosition(), Vec3::Zero());
    ASSERT_NE(agent.ModelRoot(), nullptr);
    EXPECT_NE(agent.ModelRoot()->Animator(), nullptr);
    EXPECT_EQ(agent.FindTransform("anything/Model/Bip001/Spine"), unitModel->Find("Model/Bip001/Spine"))
        << "the first segment stands for the model";
    EXPECT_EQ(agent.FindTransform("rootModel"), unitModel);
    EXPECT_EQ(agent.HurtPos(), unitModel->Find("Model/Bip001/Spine")) << "the hurt path resolved again";
    agent.SetAmmoPosition("Prefab/Model/Bip001/Weapon");
    EXPECT_EQ(agent.AmmoPos(), unitModel->Find("Model/Bip001/Weapon"));
    EXPECT_EQ(agent.FindTransform("Prefab/Model/Nothing"), nullptr);

    // The same name and type: nothing changes.
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    // The check compares name and type with what is shown. The pool key joins the two, as in
    // "KnightUnit", and its count of 0 shows that no swap to the pool and back took place.
    EXPECT_EQ(agent.ModelTransform(), unitModel);
    EXPECT_EQ(stage.CachedCount("KnightUnit"), 0u);

    // The same name as another type: a swap; the old model waits, hidden, in the pool.
    agent.UsePrefab("Knight", eQelModelType::Skill, nullptr);
    plat::Transform* skillModel = agent.ModelTransform();
    ASSERT_NE(skillModel, nullptr);
    // The paths are resolved again inside this new model. Had the anchors kept their old
    // transforms, effects and hits would follow a hidden model in the pool.
    EXPECT_NE(skillModel, unitModel);
    EXPECT_EQ(stage.CachedCount("KnightUnit"), 1u);
    EXPECT_FALSE(unitModel->GetGameObject().ActiveSelf());
    EXPECT_EQ(unitModel->Parent(), &stage.CacheNode());
    EXPECT_EQ(agent.FindTransform("Root"), &agent.MyTransform());
    EXPECT_EQ(agent.HurtPos(), skillModel->Find("Model/Bip001/Spine")) << "the hurt anchor follows the new model";
    EXPECT_EQ(agent.AmmoPos(), skillModel->Find("Model/Bip001/Weapon")) << "so does the projectile anchor";

    // Back to the unit model: the pooled one, without a new load.
    const int loads = w.resources.LoadCount("Models/Unit/Knight");
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    EXPECT_EQ(agent.ModelTransform(), unitModel);
    EXPECT_TRUE(unitModel->GetGameObject().ActiveSelf());
    // An unchanged load count shows that the model came from the pool and was not built again.
    EXPECT_EQ(w.resources.LoadCount("Models/Unit/Knight"), loads);

    // An empty name takes the model away; world-space effects stay, anchored ones go.
    const int world = agent.PlayEffect("fx_Spark", "x/Model/Bip001/Spine", {}, {}, true, 5, false, true,
                                       eQelAIState::Idle, 8, 0, {}, nullptr, nullptr);
    // The first flag after the offset and rotation parts these two: true put the effect above into
    // world space, false hangs this one on the anchor. Then come lifetime, stop on a state change,
    // pausable, state, cap, delay, direction, the created-callback and an explicit anchor.
    const int anchored = agent.PlayEffect("fx_Glow", "x/Model/Bip001/Spine", {}, {}, false, 5, false, true,
                                          eQelAIState::Idle, 8, 0, {}, nullptr, nullptr);
    agent.UsePrefab("", eQelModelType::Unit, nullptr);
    EXPECT_EQ(agent.ModelTransform(), nullptr);
    EXPECT_EQ(agent.ModelRoot(), nullptr);
    EXPECT_EQ(agent.HurtPos(), nullptr) << "no anchor points into a pooled model";
    EXPECT_EQ(agent.FindTransform("x/Model/Bip001/Spine"), nullptr);
    EXPECT_NE(agent.GetAgentEffectByUId(world), nullptr);
    // An anchored effect is a child of the model, so it has to go to its own pool before the model
    // does. Otherwise it would be stored away inside the model and turn up with its next user.
    EXPECT_EQ(agent.GetAgentEffectByUId(anchored), nullptr);
    EXPECT_EQ(stage.CachedCount("fx_Glow_effect"), 1u);

    // A model nobody has leaves the agent without one.
    agent.UsePrefab("Ghost", eQelModelType::Unit, nullptr);
    EXPECT_EQ(agent.ModelTransform(), nullptr);
    // The name is kept although the load failed. One error line is logged for the single request.
    EXPECT_EQ(agent.ModelName(), "Ghost");
    EXPECT_EQ(Lines(w.log, LogLevel::Error, "Failed to Load prefab at Unit Ghost"), 1);
    agent.UsePrefab("Knight", eQelModelType::Item, nullptr);
    EXPECT_EQ(agent.ModelTransform(), nullptr) << "no bundle serves items";
}

TEST(QelSceneAgents, DestroyingTheAgentGivesModelAndEffectsBack) {
    AgentWorld w;
    auto mode = w.world.Install<QelPlatform_SingleGamePlay>();
    TestAgent& agent = w.NewAgent();
    QelBrainConstData constData;
    constData.m_SpawnStruct.m_TypeAI = eQelAIType::Unit;
    constData.m_SpawnStruct.m_BrainId = 42;
    agent.SetBrainConstData(constData);
    // The factory did not make this agent, so it is entered by hand. The entry is found by the
    // const data, which is why type and brain id are set first.
    mode->AgentFactory().AddAgentComponentIntoTable(constData, agent);
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    // A reference that can tell a destroyed transform from a living one, needed because the model
    // must survive the agent's end.
    plat::Ref<plat::Transform> model = agent.ModelTransform();
    agent.PlayEffect("fx_Spark", "x/Model/Bip001/Spine", {}, {}, true, 5, false, true, eQelAIState::Idle, 8, 0, {},
                     nullptr, nullptr);
    plat::Ref<QelAILibVornAgent> ref = &agent;

    // DestroyAgent is followed by a frame before anything is checked, so destruction that waits
    // for the end of the frame has happened by then.
    agent.DestroyAgent();
    w.world.Frame(0.02f);
    EXPECT_FALSE(ref) << "the agent's object is gone";
    // A stale entry would be handed out for the next brain of the same type and id.
    EXPECT_EQ(mode->AgentFactory().RetrieveAgentComponentInTable(constData), nullptr);
    ASSERT_TRUE(model) << "the model outlives the agent, in the pool";
    EXPECT_EQ(QelStage::Instance()->CachedCount("KnightUnit"), 1u);
    // This effect was in world space, so it was not below the agent in the scene. It is returned
    // through the agent's effect list.
    EXPECT_EQ(QelStage::Instance()->CachedCount("fx_Spark_effect"), 1u);
}

TEST(QelSceneAgents, ModelRootSwitchesRenderersOnlyOnAChange) {
    AgentWorld w;
    TestAgent& agent = w.NewAgent();
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    QelAILibVornAgentModelRoot& root = *agent.ModelRoot();
    const auto& renderers = root.Renderers();
    ASSERT_EQ(renderers.size(), 2u);
    plat::Renderer* body = renderers[0].Get();
    root.SetRenderersEnable(false);
    EXPECT_FALSE(body->Enabled());
    // Switched on behind the root's back. The root compares with the state it remembers, so the
    // second call with false does nothing and the renderer stays on.
    body->SetEnabled(true);
    root.SetRenderersEnable(false);
    EXPECT_TRUE(body->Enabled()) << "no change, no switch";
    w.world.m_Engine.DestroyNow(renderers[1].Get());
    // Goes from hidden to visible, a real change, so the root walks its renderers and meets the
    // destroyed one.
    agent.HandleVisible(true);
    EXPECT_TRUE(root.RenderersVisible()) << "a destroyed renderer is skipped";
}

// ---- Animation ----

TEST(QelSceneAgents, AnAnimationIsTriggeredOnlyWhenItChanges) {
    AgentWorld w;
    TestAgent& agent = w.NewAgent();
    agent.PlayAnimation(eQelAnimationType::Run);
    // Without a model there is no animator, and the request ends in a warning instead of a crash.
    EXPECT_EQ(Lines(w.log, LogLevel::Warning, "Something Wrong When Trying To Get Animator"), 1);

    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    plat::Animator& animator = *agent.ModelRoot()->Animator();
    agent.PlayAnimation(eQelAnimationType::Run);
    agent.PlayAnimation(eQelAnimationType::Run);
    EXPECT_EQ(animator.GetInteger("Anim"), 400);
    // One trigger for two calls, because the second asks for what is already playing. The call
    // made before the model came has left nothing behind that would block the first of them.
    EXPECT_EQ(animator.TriggerCount("Play"), 1);
    agent.PlayAnimation(eQelAnimationType::Attack);
    EXPECT_EQ(animator.TriggerCount("Play"), 2);
    // The trigger is taken up by the animator during a frame, so the state can be read only after
    // one has run.
    w.world.Frame(0.05f);
    EXPECT_EQ(animator.CurrentState(), "Attack");

    agent.PauseAnimators(true);
    EXPECT_EQ(animator.Speed(), 0.0f);
    agent.PauseAnimators(false);
    EXPECT_EQ(animator.Speed(), 1.0f);
    agent.ResetAnimatorForDebug();
    // The integer is set to the largest 32-bit value, which is none of the animation values used
    // here, and a pending trigger is dropped.
    EXPECT_EQ(animator.GetInteger("Anim"), 2147483647);
    EXPECT_FALSE(animator.IsTriggerSet("Play"));
}

// ---- Sound ----

TEST(QelSceneAgents, OnlyTheWatchedBoardIsHeard) {
    AgentWorld w;
    TestAgent& agent = w.NewAgent();
    agent.PlaySound(eQelSfxType::Unit, "Lone", 3, 1);
    // Nothing is loaded either, so the count in the next step starts from 0.
    EXPECT_EQ(w.Played("Lone"), 0) << "no audio manager: nothing";
    w.Audio();
    agent.PlaySound(eQelSfxType::Unit, "Lone", 3, 1);
    EXPECT_EQ(w.Played("Lone"), 1) << "without a level agent every board is heard";

    auto& level = w.world.m_Engine.CreateObject("Level").AddComponent<QelAILibVornAgent_Level>();
    level.SetCurWatchingPlayerBrainId(2);
    struct Case {
        const char* m_Sound;
        int64_t m_Player;
        int m_Plays;
    };
    // With player 2 watched, player 3 is silent. The ids 0 and -1 are heard all the same, so a
    // sound without a real player is not tied to a board.
    for (const Case& c : {Case{"Hit3", 3, 0}, Case{"Hit2", 2, 1}, Case{"Hit0", 0, 1}, Case{"HitMinus", -1, 1}}) {
        agent.PlaySound(eQelSfxType::Unit, c.m_Sound, c.m_Player, 1);
        EXPECT_EQ(w.Played(c.m_Sound), c.m_Plays) << "player " << c.m_Player;
    }
}

// ---- Fired-step records ----

TEST(QelSceneAgents, StepRecordsRememberAtLeast128AndAtMost256Keys) {
    AgentWorld w;
    TestAgent& agent = w.NewAgent();
    FakeBrain brain;
    brain.Set(eQelAIState::Atk, 2);
    // The key holds the state above bit 24 and the step index below: Atk is 10 and the step is 2,
    // which gives 167772162.
    EXPECT_EQ(QelAILibVornAgent::GetStateStepRecordKey(brain.brain), (int64_t{10} << 24) | 2);
    brain.Set(static_cast<eQelAIState>(200), 1);
    // 200 shifted by 24 does not fit in a signed 32-bit value, so the key turns out negative,
    // -939524095. Code that builds the key in 64 bits would get another number and miss its own
    // records.
    EXPECT_EQ(QelAILibVornAgent::GetStateStepRecordKey(brain.brain), static_cast<int32_t>(0xC8000001u))
        << "the shifted part is a 32-bit value, widened with its sign";

    // Key n: state n / 256, step n % 256.
    auto key = [&brain](int n) -> QelBrainData& {
        // Spreads n over both parts of the key: 255 is state 0, step 255, and 256 is state 1, step
        // 0. It returns the one shared brain, so a result has to be used before the next call.
        brain.Set(static_cast<eQelAIState>(n / 256), static_cast<uint8_t>(n % 256));
        return brain.brain;
    };
    auto known = [&](int from, int to) {
        int count = 0;
        for (int n = from; n < to; ++n) count += agent.StateStepHappened(key(n)) ? 1 : 0;
        return count;
    };
    for (int n = 0; n < 128; ++n) agent.AddStateStepRecord(key(n));
    EXPECT_EQ(known(0, 128), 128);
    // The records are two sets of up to 128 keys. The full current set becomes the spare, and the
    // new key opens an empty one. Both are searched, so nothing is forgotten yet.
    agent.AddStateStepRecord(key(128));
    EXPECT_EQ(known(0, 129), 129) << "the 129th rotates; the first 128 are the spare";
    for (int n = 129; n < 256; ++n) agent.AddStateStepRecord(key(n));
    EXPECT_EQ(known(0, 256), 256);
    agent.AddStateStepRecord(key(256));
    // Keys 128 to 255 had filled the second set. Key 256 makes that set the spare and drops the
    // one before it, which held 0 to 127.
    EXPECT_EQ(known(0, 128), 0) << "the 257th rotates again: the first 128 are forgotten";
    // The 128 keys of the spare and the one new key: 129. A step older than that can be shown
    // again if it is replayed.
    EXPECT_EQ(known(128, 257), 129);
}

// ---- Step commands ----

TEST(QelSceneAgents, StepsAreShownOncePerFrameTimeStateAndIndex) {
    AgentWorld w;
    w.Audio();
    TestAgent& agent = w.NewAgent();
    FakeBrain brain(&agent, eQelAIState::Init);
    // The owner's id, matched against the watched board once a level agent exists.
    brain.brain.m_DynamicStruct.m_PlayerBrain.m_BrainId = 2;
    // The step is taken by value, so the handler works on a fresh copy each time and one parsed
    // step can be fired repeatedly.
    auto fire = [&](QelAIStateStep step) { QelAIStateStepVornAgent::HandleAIStateStep(&step, &brain.brain); };

    fire(ParseStep("c:2:2,t:1:0,prefab:4:Knight,type:2:3"));
    ASSERT_NE(agent.ModelTransform(), nullptr);
    plat::Transform* model = agent.ModelTransform();
    // The index moves on before each command. With the old index the command would have the key of
    // a step already shown and be skipped.
    brain.Set(eQelAIState::Init, 1);
    fire(ParseStep("c:2:21,t:1:0,dummy:4:Prefab/Model/Bip001/Spine"));
    brain.Set(eQelAIState::Init, 2);
    fire(ParseStep("c:2:22,t:1:0,dummy:4:Prefab/Model/Bip001/Weapon"));
    EXPECT_EQ(agent.HurtPos(), model->Find("Model/Bip001/Spine"));
    EXPECT_EQ(agent.AmmoPos(), model->Find("Model/Bip001/Weapon"));
    brain.Set(eQelAIState::Init, 3);
    fire(ParseStep("c:2:2,t:1:0,prefab:4:Knight,type:2:3"));
    // The step has a new key and does run, but the model of that name and type is already there
    // and is kept.
    EXPECT_EQ(agent.ModelTransform(), model) << "the model shown already";

    plat::Animator& animator = *agent.ModelRoot()->Animator();
    const QelAIStateStep attack = ParseStep("c:2:19,t:1:0,anim:2:500");
    brain.Set(eQelAIState::Atk, 0);
    fire(attack);
    fire(attack);  // replayed after a rollback
    EXPECT_EQ(animator.TriggerCount("Play"), 1);
    EXPECT_EQ(animator.GetInteger("Anim"), 500);

    // A sound at the same key plays once; another index or state plays again; code 26 is no sound.
    const QelAIStateStep hit = ParseStep("c:2:8,t:1:0,type:2:1,sfx:4:Hit");
    brain.Set(eQelAIState::Atk, 1);
    fire(hit);
    fire(hit);
    // Playing a sound has no check of its own for "already playing" as an animation has, so a
    // count of 1 shows that the step record held back the second call.
    EXPECT_EQ(w.Played("Hit"), 1);
    auto* level = &w.world.m_Engine.CreateObject("Level").AddComponent<QelAILibVornAgent_Level>();
    level->SetCurWatchingPlayerBrainId(2);
    brain.Set(eQelAIState::Atk, 2);
    fire(hit);
    brain.Set(eQelAIState::Run, 1);
    fire(hit);
    // Two new keys were fired and yet the count rose by one, from 1 to 2. No frame has passed
    // between them, and with the level agent present a sound is heard once per frame; the play
    // from before it existed does not count.
    EXPECT_EQ(w.Played("Hit"), 2) << "the same frame's sound once in a battle";
    brain.Set(eQelAIState::Run, 5);
    fire(ParseStep("c:2:26,t:1:0,name:4:Hit"));
    // An unknown code leaves no record, in contrast to code 9 below, which has a command that
    // shows nothing and is recorded.
    EXPECT_FALSE(agent.StateStepHappened(brain.brain)) << "code 26 has no command";

    // Every command with no effect still counts as shown.
    brain.Set(eQelAIState::Run, 6);
    fire(ParseStep("c:2:9,t:1:0"));
    EXPECT_TRUE(agent.StateStepHappened(brain.brain));

    // The legacy clip list at a path.
    plat::Animation& clips = *model->Find("Model")->GetGameObject().GetComponent<plat::Animation>();
    brain.Set(eQelAIState::Run, 7);
    fire(ParseStep("c:2:3,t:1:0,model:4:x/Model,anim:4:Missing"));
    // A clip the list does not have leads to no call at all, so what was playing is left alone.
    EXPECT_EQ(clips.LastCall(), "");
    brain.Set(eQelAIState::Run, 8);
    fire(ParseStep("c:2:5,t:1:0,model:4:x/Model,anim:4:Wave"));
    EXPECT_EQ(clips.LastCall(), "CrossFade Wave");
    EXPECT_EQ(clips.CurrentClip(), "Wave");

    // A brain without a live agent: ignored and not recorded.
    FakeBrain orphan;
    QelAIStateStep step = ParseStep("c:2:19,t:1:0,anim:2:100");
    // The orphan has no agent object, so the handler has to stop before it looks for records or a
    // command. The check after it covers the whole test: none of the steps above logged an error.
    QelAIStateStepVornAgent::HandleAIStateStep(&step, &orphan.brain);
    EXPECT_EQ(w.log.Count(LogLevel::Error), 0);
}

TEST(QelSceneAgents, AUnitAttackingOrShootingIsQuieter) {
    AgentWorld w;
    AudioManager& audio = w.Audio();
    TestAgent& agent = w.NewAgent();
    FakeBrain brain(&agent);
    const QelAIStateStep hit = ParseStep("c:2:8,t:1:0,type:2:1,sfx:4:Hit");
    struct Case {
        eQelAIState m_State;
        float m_Volume;
    };
    for (const Case& c : {Case{eQelAIState::Atk, 0.6f}, Case{eQelAIState::Shoot, 0.6f}, Case{eQelAIState::Run, 1.0f}}) {
        brain.Set(c.m_State, 0);
        // The handler takes a pointer to a step it may change, so each state gets its own copy of
        // the constant one.
        QelAIStateStep step = hit;
        QelAIStateStepVornAgent::HandleAIStateStep(&step, &brain.brain);
        // Starts at -1, a volume no case expects, so a sound that did not start fails the
        // comparison.
        float volume = -1;
        for (QelSound* sound : audio.GetGameObject().GetComponentsInChildren<QelSound>(true)) {
            if (sound->Source()->IsPlaying()) volume = sound->Source()->Volume();
        }
        EXPECT_FLOAT_EQ(volume, c.m_Volume) << "state " << static_cast<int>(c.m_State);
        // One second is longer than the 0.5 s clip. Otherwise two sounds could be playing in the
        // next round, and the search might pick the wrong one.
        w.world.Frame(1.0f);  // the sound ends
    }
}

TEST(QelSceneAgents, TheEffectStepPlaysWithItsParameters) {
    AgentWorld w;
    TestAgent& agent = w.NewAgent();
    FakeBrain brain(&agent, eQelAIState::Atk);
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    QelAIStateStep step = ParseStep("c:2:6,t:1:0,name:4:fx_Spark,dummy:4:x/Model/Bip001/Weapon,world:3:false,state_stop:3:true");
    QelAIStateStepVornAgent::HandleAIStateStep(&step, &brain.brain);
    ASSERT_EQ(agent.EffectList().size(), 1u);
    const AgentEffectBase& effect = *agent.EffectList()[0];
    // The step names no duration, so the command fills in 3 seconds. The cap and the delay are
    // left out as well and do not keep the effect from playing.
    EXPECT_EQ(effect.m_DurationMax, 3.0f) << "the command's default";
    EXPECT_TRUE(effect.m_StopWhenSwitchState);
    EXPECT_EQ(effect.m_State, eQelAIState::Atk);
    ASSERT_NE(effect.EffectTransform(), nullptr);
    // world is false, so the object hangs on the named anchor and follows the weapon.
    EXPECT_EQ(effect.EffectTransform()->Parent(), agent.ModelTransform()->Find("Model/Bip001/Weapon"));
}

// A delayed command: what it was given, and the step index of the brain it ran with.
class DelayedProbe final : public QelAIStateStepVornAgent {
public:
    // Puts the probe in charge of the steps with code 11, which the test below fires.
    eQelCmd GetQelCmd() const override { return eQelCmd::CallFunction; }
    // Makes the handler keep the step for the flush instead of running it at once.
    bool Delayed() const override { return true; }
    void Process(QelAIStateStep& data, QelBrainData& brainData) override {
        s_Runs.push_back(GetString("name", data));
        s_Brains.push_back(brainData.BrainId());
    }
    // Static, because the command table takes ownership of the probe and the test keeps no pointer
    // to it.
    static inline std::vector<std::string> s_Runs;
    static inline std::vector<int64_t> s_Brains;
};

TEST(QelSceneAgents, DelayedStepsKeepTheLatestPerAgentUntilTheFrameEnds) {
    AgentWorld w;
    w.world.Install<QelPlatform_SingleGamePlay>();
    w.world.StartGame(QelBotSeats(2));
    for (int i = 0; i < 3; ++i) w.world.Frame(0.5f);
    // A delayed step is kept per agent, so this test uses a real level brain from a running match,
    // whose agent was made by the game mode.
    QelBrainData* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
    ASSERT_NE(level, nullptr);
    ASSERT_NE(QelAILibVornAgent_Level::Instance(), nullptr);
    QelAIStateStepVornAgent::AddIntoTable(std::make_unique<DelayedProbe>());
    QelAIStateStep first = ParseStep("c:2:11,t:1:0,name:4:first");
    QelAIStateStep second = ParseStep("c:2:11,t:1:0,name:4:second");
    QelAIStateStepVornAgent::HandleAIStateStep(&first, level);
    // The same agent and the same command, so this step takes the place of the first one, which is
    // lost and not queued.
    QelAIStateStepVornAgent::HandleAIStateStep(&second, level);
    EXPECT_TRUE(DelayedProbe::s_Runs.empty()) << "nothing runs before the flush";
    QelAIStateStepVornAgent::HandleDelayedStateSteps();
    EXPECT_EQ(DelayedProbe::s_Runs, std::vector<std::string>{"second"});
    EXPECT_EQ(DelayedProbe::s_Brains, std::vector<int64_t>{level->BrainId()});
    // The flush empties what was kept. If it did not, the step would run again at the end of each
    // later frame.
    QelAIStateStepVornAgent::HandleDelayedStateSteps();
    EXPECT_EQ(DelayedProbe::s_Runs.size(), 1u) << "the kept steps went with the flush";
    QelAIStateStepVornAgent::AddIntoTable(std::make_unique<QelAIStateStepVornAgent_OrientToTarget>());
}

// ---- Effects ----

TEST(QelSceneAgents, EffectUidsAreUniqueAcrossAgentsAndTheCapCountsPerNameAndAnchor) {
    AgentWorld w;
    // The counter is shared by the whole process, so the first id is known to be 1 only when no
    // earlier test has played an effect. Otherwise the test relies on the ids growing.
    const bool firstOfTheProcess = QelAILibVornAgent::LastEffectUId() == 0;
    TestAgent& a = w.NewAgent("A");
    TestAgent& b = w.NewAgent("B");
    a.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    auto play = [](TestAgent& agent, const char* anchor, int max) {
        return agent.PlayEffect("fx_Spark", anchor, {}, {}, false, 5, false, true, eQelAIState::Idle, max, 0, {}, nullptr,
                                nullptr);
    };
    const int first = play(a, "x/Model/Bip001/Spine", 1);
    if (firstOfTheProcess) {
        EXPECT_EQ(first, 1);
    }
    // A refused effect returns 0, which is not a valid id, and adds no record. The cap counts the
    // same name on the same anchor, so the weapon anchor and agent B each still have room for one.
    EXPECT_EQ(play(a, "x/Model/Bip001/Spine", 1), 0) << "the cap of one is reached on that anchor";
    const int other = play(a, "x/Model/Bip001/Weapon", 1);
    // B has no model, so the anchor cannot be found there. The effect gets its record and id all
    // the same.
    const int onB = play(b, "x/Model/Bip001/Spine", 1);
    EXPECT_GT(first, 0);
    EXPECT_GT(other, first);
    EXPECT_GT(onB, other);
    a.StopEffect(99999);  // unknown: nothing
    EXPECT_EQ(a.EffectList().size(), 2u);
    a.StopEffect(first);
    EXPECT_EQ(a.GetAgentEffectByUId(first), nullptr);
    EXPECT_EQ(QelStage::Instance()->CachedCount("fx_Spark_effect"), 1u);
}

TEST(QelSceneAgents, EffectsWaitAgeAndFinish) {
    AgentWorld w;
    TestAgent& agent = w.NewAgent();
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    FakeBrain brain(&agent, eQelAIState::Atk);
    auto play = [&](const char* name, float duration, bool stateStop, bool pausable, float delay) {
        return agent.PlayEffect(name, "x/Model/Bip001/Spine", {}, {}, false, duration, stateStop, pausable,
                                eQelAIState::Atk, 8, delay, {}, nullptr, nullptr);
    };

    // A delay of 0.5 s: the object comes at the first update after 0.5 s of frames.
    const int delayed = play("fx_Spark", 5, false, true, 0.5f);
    // The record and its id exist at once, while the object is missing until the delay is over.
    // Callers must expect a null transform.
    EXPECT_EQ(agent.GetEffectTransformByUId(delayed), nullptr);
    w.Step(agent, brain, 0.25f);
    w.Step(agent, brain, 0.25f);
    // Exactly 0.5 s is not yet past 0.5 s, so the object is made in the third step, at 0.75 s.
    // Quarters are exact in binary, and rounding plays no part.
    EXPECT_EQ(agent.GetEffectTransformByUId(delayed), nullptr);
    w.Step(agent, brain, 0.25f);
    EXPECT_NE(agent.GetEffectTransformByUId(delayed), nullptr);
    agent.StopEffect(delayed);

    // A lifetime of 1 s ends after 1 s; with stop-on-state-change earlier, at the state's change.
    const int lifetime = play("fx_Spark", 1, true, true, 0);
    for (int i = 0; i < 4; ++i) w.Step(agent, brain, 0.25f);
    EXPECT_NE(agent.GetAgentEffectByUId(lifetime), nullptr) << "1 s is not past 1 s";
    w.Step(agent, brain, 0.25f);
    // The fifth step brings the age to 1.25 s, the first value past the limit of 1 s.
    EXPECT_EQ(agent.GetAgentEffectByUId(lifetime), nullptr);
    const int byState = play("fx_Spark", 1, true, true, 0);
    w.Step(agent, brain, 0.25f);
    brain.Set(eQelAIState::Run, 0);
    w.Step(agent, brain, 0.25f);
    // Gone after 0.5 s, half its lifetime, because the brain's state no longer matches the Atk the
    // effect was started with.
    EXPECT_EQ(agent.GetAgentEffectByUId(byState), nullptr);

    // Paused: a pausable effect does not age, another ignores the pause.
    const int pausable = play("fx_Spark", 1, false, true, 0);
    // The brain is in Run by now while these two are started for Atk. That does no harm, because
    // stopping on a state change is off for both.
    const int steady = play("fx_Glow", 1, false, false, 0);
    agent.PauseEffects(true);
    // Six steps are 1.5 s: enough to end the steady effect, while the pausable one has not aged.
    // The five steps after the pause, 1.25 s, then end that one too.
    for (int i = 0; i < 6; ++i) w.Step(agent, brain, 0.25f);
    EXPECT_NE(agent.GetAgentEffectByUId(pausable), nullptr);
    EXPECT_EQ(agent.GetAgentEffectByUId(steady), nullptr);
    agent.PauseEffects(false);
    for (int i = 0; i < 5; ++i) w.Step(agent, brain, 0.25f);
    EXPECT_EQ(agent.GetAgentEffectByUId(pausable), nullptr);

    // A missing template: a uid, an error, and the record dropped at its next update.
    const int missing = play("fx_Nowhere", 5, false, true, 0);
    EXPECT_GT(missing, 0);
    EXPECT_EQ(Lines(w.log, LogLevel::Error, "Error when loading effect fx_Nowhere"), 1);
    // A failed load does not take the record away in the middle of PlayEffect. Until the next
    // update the caller holds a valid id without an object.
    EXPECT_NE(agent.GetAgentEffectByUId(missing), nullptr);
    w.Step(agent, brain, 0.25f);
    EXPECT_EQ(agent.GetAgentEffectByUId(missing), nullptr);
    EXPECT_TRUE(agent.EffectList().empty());
}

// An effect's created-callback may stop the effect, swap the model or destroy the agent: the
// record it runs inside stays alive until it returns, and nothing is placed afterwards.
TEST(QelSceneAgents, AnEffectCallbackMayEndWhatItRunsInside) {
    AgentWorld w;
    // The order matters: the comparison with Destroy further down takes the acts before it as
    // those that leave the agent alive.
    enum class Act { Stop, Swap, Destroy, DestroyObject };
    for (const Act act : {Act::Stop, Act::Swap, Act::Destroy, Act::DestroyObject}) {
        for (const float delay : {0.0f, 0.1f}) {  // played at once, or from the effects' update
            TestAgent& agent = w.NewAgent();
            agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
            FakeBrain brain(&agent, eQelAIState::Atk);
            int uid = 0;
            bool called = false;
            auto onCreated = [&](plat::Transform&) {
                called = true;
                // PlayEffect has not returned yet when there is no delay, so uid is still 0 here.
                // The last id handed out is this effect's, since no other has been started in
                // between.
                if (act == Act::Stop) agent.StopEffect(QelAILibVornAgent::LastEffectUId());
                if (act == Act::Swap) agent.UsePrefab("Knight", eQelModelType::Skill, nullptr);
                if (act == Act::Destroy) agent.DestroyAgent();
                if (act == Act::DestroyObject) agent.GetEngine().DestroyNow(&agent.GetGameObject());
            };
            uid = agent.PlayEffect("fx_Spark", "x/Model/Bip001/Spine", {}, {}, false, 5, false, true, eQelAIState::Atk,
                                   8, delay, {}, onCreated, nullptr);
            // Runs only for the delayed case. The first step of 0.2 s is past the delay of 0.1 s,
            // so the callback is called from inside the walk over the effect list, which it then
            // changes.
            for (int i = 0; delay > 0 && i < 2; ++i) w.Step(agent, brain, 0.2f);
            EXPECT_TRUE(called) << static_cast<int>(act) << " " << delay;
            EXPECT_EQ(agent.GetEffectTransformByUId(uid), nullptr) << static_cast<int>(act) << " " << delay;
            w.world.Frame(0.02f);
            // The two acts that destroy the agent have done so already. The others leave it, and
            // it is removed before the next round makes a new one.
            if (act < Act::Destroy) w.world.m_Engine.DestroyNow(&agent.GetGameObject());
            w.world.Frame(0.02f);
        }
    }
    // Every effect object went back to the pool: none is left loose in the scene.
    for (plat::GameObject* root : w.world.m_Engine.Roots()) EXPECT_NE(root->Name().rfind("fx_Spark", 0), 0u) << root->Name();
}

TEST(QelSceneAgents, EffectsArePlacedAndComeBackFromThePoolPlaying) {
    AgentWorld w;
    TestAgent& agent = w.NewAgent();
    agent.MyTransform().SetPosition({10, 0, 0});
    agent.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    FakeBrain brain(&agent, eQelAIState::Atk);
    plat::Transform* spine = agent.FindTransform("x/Model/Bip001/Spine");

    // In world space: under the stage at the anchor's pose taken once.
    const int inWorld = agent.PlayEffect("fx_Spark", "x/Model/Bip001/Spine", {0, 2, 0}, {}, true, 1, false, true,
                                         eQelAIState::Atk, 8, 0, {}, nullptr, nullptr);
    plat::Transform* worldFx = agent.GetEffectTransformByUId(inWorld);
    ASSERT_NE(worldFx, nullptr);
    EXPECT_EQ(worldFx->Parent(), &QelStage::Instance()->StageTransform());
    // The offset is added to the anchor's position once. The agent stands at x 10 at that moment,
    // and moving it to 20 afterwards must not carry the effect along.
    EXPECT_EQ(worldFx->Position(), (spine->Position() + Vec3{0, 2, 0}));
    agent.MyTransform().SetPosition({20, 0, 0});
    EXPECT_EQ(worldFx->Position().x, 10.0f) << "it does not follow the anchor";

    // Anchored: a child of the anchor at the offset, with the local rotation; the created-callback
    // sees the object.
    plat::Transform* seen = nullptr;
    const Quat turn = Quat::Euler(0, 90, 0);
    const int anchored = agent.PlayEffect("fx_Glow", "x/Model/Bip001/Spine", {0, 0, 1}, turn, false, 1, false, true,
                                          eQelAIState::Atk, 8, 0, {}, [&seen](plat::Transform& t) { seen = &t; }, nullptr);
    plat::Transform* anchoredFx = agent.GetEffectTransformByUId(anchored);
    ASSERT_NE(anchoredFx, nullptr);
    EXPECT_EQ(seen, anchoredFx);
    // The anchored kind is the opposite: it becomes a child of the anchor, with offset and
    // rotation in the anchor's own space.
    EXPECT_EQ(anchoredFx->Parent(), spine);
    EXPECT_EQ(anchoredFx->LocalPosition(), (Vec3{0, 0, 1}));
    EXPECT_LT(Quat::Angle(anchoredFx->LocalRotation(), turn), 1e-3f);
    const int explicitAnchor = agent.PlayEffect("fx_Glow", "ignored", {}, {}, false, 1, false, true, eQelAIState::Atk, 8,
                                                0, {}, nullptr, &agent.MyTransform());
    // The transform in the last argument wins over the path, which is not looked up at all, so a
    // wrong name does not matter.
    EXPECT_EQ(agent.GetEffectTransformByUId(explicitAnchor)->Parent(), &agent.MyTransform());
    const int boardless =
        agent.PlayEffect("fx_Glow", "", {}, {}, false, 1, false, true, eQelAIState::Atk, 8, 0, {}, nullptr, nullptr);
    EXPECT_GT(boardless, 0);
    EXPECT_EQ(agent.GetEffectTransformByUId(boardless), nullptr)
        << "an empty anchor without a player board: no object";

    // A finished effect goes back to the pool stopped; the next one takes it and plays again.
    plat::ParticleSystem& ps = *worldFx->GetGameObject().GetComponent<plat::ParticleSystem>();
    w.Step(agent, brain, 0.25f);
    EXPECT_TRUE(ps.IsPlaying());
    for (int i = 0; i < 4; ++i) w.Step(agent, brain, 0.25f);
    EXPECT_EQ(agent.GetAgentEffectByUId(inWorld), nullptr);
    EXPECT_FALSE(worldFx->GetGameObject().ActiveSelf());
    // Clearing matters as well as stopping: particles left in the pooled object would show up for
    // a moment at the place of its next user.
    EXPECT_EQ(ps.ParticleCount(), 0) << "stopped and cleared";
    const int again = agent.PlayEffect("fx_Spark", "x/Model/Bip001/Weapon", {}, {}, false, 1, false, true,
                                       eQelAIState::Atk, 8, 0, {}, nullptr, nullptr);
    EXPECT_EQ(agent.GetEffectTransformByUId(again), worldFx) << "the pooled object";
    // The flag is already down when PlayEffect returns, so being taken from the pool is dealt with
    // during the start and not at a later update.
    EXPECT_FALSE(agent.GetAgentEffectByUId(again)->m_FromCache);
    w.Step(agent, brain, 0.25f);
    EXPECT_TRUE(ps.IsPlaying()) << "a pooled effect plays on activation";
    EXPECT_GT(ps.ParticleCount(), 0);

    // A direction turns the effect to face it; a short or zero one leaves the anchor's rotation.
    struct Facing {
        Vec3 m_Dir;
        Quat m_Expected;
    };
    // The second direction is about 0.14 long and counts as too short to give a facing. A zero
    // vector has no direction at all, and normalising it would divide by 0, so both fall back to
    // the anchor's rotation.
    for (const Facing& f : {Facing{{0, 0, -1}, Quat::LookRotation({0, 0, -1})}, Facing{{0.1f, 0, 0.1f}, spine->Rotation()},
                            Facing{{0, 0, 0}, spine->Rotation()}}) {
        const int uid = agent.PlayEffect("fx_Glow", "x/Model/Bip001/Spine", {}, {}, true, 1, false, true, eQelAIState::Atk,
                                         8, 0, f.m_Dir, nullptr, nullptr);
        const Quat r = agent.GetEffectTransformByUId(uid)->Rotation();
        EXPECT_FALSE(std::isnan(r.w));
        EXPECT_LT(Quat::Angle(r, f.m_Expected), 1e-3f) << f.m_Dir.x << " " << f.m_Dir.z;
        // Stopped in each round, so the next direction is tried on a fresh start and no count
        // builds up towards the cap.
        agent.StopEffect(uid);
    }

    // Hidden and shown with the agent.
    agent.HandleVisible(false);
    // This object belongs to the second fx_Spark now, 0.25 s into its lifetime of 1 s. It is still
    // on the agent's list, and so it is switched with the agent although it lies under the stage.
    EXPECT_FALSE(worldFx->GetGameObject().GetComponent<plat::ParticleSystemRenderer>()->Enabled());
    EXPECT_FALSE(agent.ModelRoot()->RenderersVisible());
    agent.HandleVisible(true);
    EXPECT_TRUE(worldFx->GetGameObject().GetComponent<plat::ParticleSystemRenderer>()->Enabled());
}

TEST(QelSceneAgents, ALineRunsFromTheAnchorToTheTargetsHitAnchor) {
    AgentWorld w;
    w.resources.Add("fx_Line", std::make_shared<plat::Template>("fx_Line", [](plat::GameObject& root) {
        // The template has a line renderer and no particle system, so the effect code must not
        // count on finding particles.
        root.AddComponent<plat::LineRenderer>();
    }));
    TestAgent& shooter = w.NewAgent("Shooter");
    TestAgent& target = w.NewAgent("Target");
    shooter.UsePrefab("Knight", eQelModelType::Unit, nullptr);
    // The target wears the model of the other type. Its hurt anchor is set after the model here,
    // the reverse of the order in the first test, and has to resolve at once.
    target.UsePrefab("Knight", eQelModelType::Skill, nullptr);
    target.MyTransform().SetPosition({5, 0, 0});
    target.SetHurtPosition("x/Model/Bip001/Spine");
    FakeBrain brain(&shooter, eQelAIState::Atk);
    shooter.PlayLineAmmoEffect("fx_Line", "x/Model/Bip001/Weapon", 1, false, eQelAIState::Atk, &target, 0.3f, 0.1f);
    ASSERT_EQ(shooter.EffectList().size(), 1u);
    // Casting to a reference throws if the record is not a line effect, which fails the test right
    // here instead of reading a wrong type.
    const auto& line = dynamic_cast<const AgentLineEffect&>(*shooter.EffectList()[0]);
    plat::LineRenderer& renderer = *line.m_LineRenderer.Get();
    ASSERT_EQ(renderer.PositionCount(), 2);
    EXPECT_EQ(renderer.Positions()[1], target.HurtPos()->Position());
    EXPECT_EQ(renderer.StartWidth(), 0.3f);
    target.MyTransform().SetPosition({8, 0, 0});
    w.Step(shooter, brain, 0.25f);
    // The end point is read again from the target's anchor in the update, so the line follows a
    // moving target. Both ends are world positions.
    EXPECT_EQ(renderer.Positions()[1], target.HurtPos()->Position()) << "drawn again every frame";
    // Line effects do not count against the cap of particle effects.
    EXPECT_GT(shooter.PlayEffect("fx_Line", "x/Model/Bip001/Weapon", {}, {}, false, 1, false, true, eQelAIState::Atk, 1,
                                 0, {}, nullptr, nullptr),
              0);
}

// ---- Factory ----

TEST(QelSceneAgents, TheFactoryReusesTheAgentOfTheSameKindAndId) {
    AgentWorld w;
    auto mode = w.world.Install<QelPlatform_SingleGamePlay>();
    int created = 0;
    QelAILibVornAgentFactory::s_AgentCreatedCallback = [&](QelAILibVornAgent& agent) {
        ++created;
        // Looking up by the new agent's own const data finds nothing yet. A callback that needs
        // the agent has to use the reference it is given, not the table.
        EXPECT_EQ(mode->AgentFactory().RetrieveAgentComponentInTable(agent.BrainConstData()), nullptr)
            << "the callback runs before the agent is in the table";
    };
    QelBrainConstData first;
    first.m_SpawnStruct.m_TypeAI = eQelAIType::Skill;
    first.m_SpawnStruct.m_BrainId = 12;
    first.m_SpawnStruct.m_StepConfigFileName = "skillBrain";
    first.m_SpawnStruct.m_Position = QelVector2(1.5f, -2.0f);
    // Same type and brain id with another level, so the table finds the first agent and the
    // factory has nothing to create.
    QelBrainConstData second = first;
    second.m_SpawnStruct.m_Level = 3;

    QelAILibVornAgent* a = QelAILibVornAgent::FromAgentObject(mode->AgentFactory().CreateVornAgent(first));
    QelAILibVornAgent* b = QelAILibVornAgent::FromAgentObject(mode->AgentFactory().CreateVornAgent(second));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(created, 1);
    // Reuse is more than returning the old agent: its const data is replaced, so the level is the
    // 3 of the second request.
    EXPECT_EQ(a->BrainConstData().m_SpawnStruct.m_Level, 3) << "it holds the second const data";
    EXPECT_NE(dynamic_cast<QelAILibVornAgent_Skill*>(a), nullptr);
    // The name joins the kind, the brain id and the step config's name. The flat spawn position
    // (1.5, -2) becomes local x and z at height 0.
    EXPECT_EQ(a->GetGameObject().Name(), "Skill12skillBrain");
    EXPECT_EQ(a->MyTransform().Parent(), &QelStage::Instance()->StageTransform());
    EXPECT_EQ(a->MyTransform().LocalPosition(), (Vec3{1.5f, 0, -2.0f}));

    QelBrainConstData odd = first;
    odd.m_SpawnStruct.m_TypeAI = eQelAIType::Count_Update;
    // The result is empty for a type that has no agent. A caller has to test for that before it
    // converts the value.
    EXPECT_FALSE(mode->AgentFactory().CreateVornAgent(odd).has_value());
    EXPECT_EQ(Lines(w.log, LogLevel::Error, "No agent created for Count_Update"), 1);
}

// ---- Blending ----

TEST(QelSceneAgents, PositionsBlendWithTheLastThreeRawPositions) {
    PositionBlendInfo blend;
    struct Case {
        float m_In;
        float m_Out;
    };
    // 0; .5 x 1 + .5 x 0; .4 x 2 + .4 x 1 + .2 x 0; .35 x 3 + .35 x 2 + .2 x 1 + .1 x 0.
    for (const Case& c : {Case{0, 0}, Case{1, 0.5f}, Case{2, 1.2f}, Case{3, 1.95f}}) {
        // The weights in each row add up to 1, and how many are used depends on how much history
        // there is. For the last input: 0.35 x 3 + 0.35 x 2 + 0.2 x 1 = 1.95.
        EXPECT_NEAR(blend.BlendTransformPosition({c.m_In, 0, 0}).x, c.m_Out, 1e-6f) << "input " << c.m_In;
    }
    ASSERT_EQ(blend.History().size(), 3u);
    EXPECT_EQ(blend.History().front().x, 1.0f) << "the oldest went";
    // Keeping the result instead would blend blended values again, and the shown position would
    // lag further and further behind the true one.
    EXPECT_EQ(blend.History().back().x, 3.0f) << "the raw input is kept, not the result";
    blend.Clear();
    // After a clear the first position comes back unchanged. This is what lets an agent jump to a
    // new place without sliding there from the old one.
    EXPECT_EQ(blend.BlendTransformPosition({7, 1, 2}), (Vec3{7, 1, 2}));

    PositionBlendInfo still;
    const Vec3 p{0.1f, 0.7f, -3.3f};
    // Compared exactly. These values have no exact binary form, and a weighted sum could drift by
    // a last digit, which a unit standing still must not do.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(still.BlendTransformPosition(p), p) << "a constant position stays exactly";
}

TEST(QelSceneAgents, RotationsBlendAlongTheShorterArc) {
    std::deque<Quat> history;
    const Quat q = Quat::Euler(10, 70, -5);
    // Five rounds take the history from empty to its full length, so each set of weights is tried.
    // The tolerance allows for rounding in the quaternion arithmetic.
    for (int i = 0; i < 5; ++i) EXPECT_LT(Quat::Angle(QelBlendRotation(history, q), q), 0.01f) << "constant stays";

    // One step of history: half way.
    std::deque<Quat> one;
    QelBlendRotation(one, Quat::Identity());
    // The weights for one earlier entry are a half each, so identity and 90 degrees give 45.
    EXPECT_NEAR(Quat::Angle(QelBlendRotation(one, Quat::Euler(0, 90, 0)), Quat::Euler(0, 45, 0)), 0, 0.01f);

    // The same rotation written with the opposite sign blends to itself, never to a degenerate mix.
    std::deque<Quat> flipped;
    const Quat r = Quat::Euler(0, 30, 0);
    QelBlendRotation(flipped, r);
    // A quaternion and its negative stand for the same rotation. Half of one plus half of the
    // other is the zero quaternion, which cannot be normalised, so the sign has to be matched
    // before mixing.
    const Quat blended = QelBlendRotation(flipped, {-r.x, -r.y, -r.z, -r.w});
    EXPECT_FALSE(std::isnan(blended.w));
    EXPECT_LT(Quat::Angle(blended, r), 0.01f);
}

}  // namespace
