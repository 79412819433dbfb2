// Whole matches through the scene layer: the bridge and the single-game play mode on the
// engine's frame loop give the same per-round hashes as the headless match tool for the same
// seats, a match's replay text played through the replay mode reproduces its hashes, and every
// brain of a bot match is shown by exactly one agent that swaps pooled models, plays what its
// step scripts say once per step and goes with its brain.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "scene/agents/AgentEffect.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "scene/tests/QelSceneTestKit.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInputReplayText.h"
#include "simulation/state/QelStateStepInterface.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace {

using Event = QelDelegateCenter::Event;

struct HashLine {
    int m_Round = 0;
    int m_Frame = 0;
    int m_Value = 0;
    bool operator==(const HashLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HashLine& h) {
    return out << "round " << h.m_Round << " frame " << h.m_Frame << " value " << h.m_Value;
}

struct SceneMatch {
    std::vector<HashLine> m_Hashes;
    int m_GameEndFrame = -1;
    int m_Frames = 0;
};

// Records the hashes the level agent passes to the client, with the round and frame then.
void RecordHashes(QelSceneWorld& world, SceneMatch& match) {
    world.m_Client.OnEvent([&world, &match](const QelFakeEvent& e) {
        const QelContext* context = QelVornLibInterface::Instance().ContextObj();
        const int frame = QelAILibInterface::CurrentFrameCount(*context);
        if (e.m_Event == Event::Hash) match.m_Hashes.push_back({world.Round(), frame, static_cast<int>(e.m_P1)});
        if (e.m_Event == Event::GameEnd && match.m_GameEndFrame < 0) match.m_GameEndFrame = frame;
    });
}

// The hashes raised up to that frame.
std::vector<HashLine> UpToEnd(const std::vector<HashLine>& hashes, int endFrame) {
    std::vector<HashLine> out;
    for (const HashLine& h : hashes) {
        if (h.m_Frame <= endFrame) out.push_back(h);
    }
    return out;
}

std::vector<HashLine> ToolHashes(const std::vector<std::string>& seats, eGameMode mode, int& endFrame) {
    qelsim::LoadGameData("");
    qelsim::HeadlessMatch match(seats, mode);
    EXPECT_TRUE(match.RunToEnd(400000));
    endFrame = match.FrameCount();
    std::vector<HashLine> out;
    for (const qelsim::HashLine& h : match.Hashes()) out.push_back({h.m_Round, h.m_Frame, h.m_Value});
    return out;
}

#ifdef QEL_SCENE_SHORT_MATCHES
constexpr int kSeats = 2;
#else
constexpr int kSeats = 4;
#endif

TEST(QelSceneMatch, BotMatchThroughTheBridgeGivesTheToolsHashes) {
    const std::vector<std::string> seats = QelBotSeats(kSeats);
    SceneMatch scene;
    {
        QelSceneWorld world;
        ASSERT_EQ(world.m_DataError, "");
        world.Install<QelPlatform_SingleGamePlay>();
        world.RegisterStandIns();
        RecordHashes(world, scene);
        std::map<eQelAIType, int> created;
        QelAILibVornAgentFactory::s_AgentCreatedCallback = [&](QelAILibVornAgent& a) { ++created[a.AIType()]; };
        world.StartGame(seats, eGameMode::Pvp);
        // Two seconds a frame: 40 ticks, below the limit of 64.
        while (scene.m_GameEndFrame < 0 && scene.m_Frames < 5000) {
            world.Frame(2.0f);
            ++scene.m_Frames;
        }
        world.Frame(2.0f);
        EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Error), 0);
        EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Exception), 0);
        EXPECT_EQ(created[eQelAIType::Level], 1);
        EXPECT_EQ(created[eQelAIType::Player], kSeats);
        EXPECT_GT(created[eQelAIType::Unit], 40);
        EXPECT_GT(created[eQelAIType::Ammo], 0);
        ASSERT_NE(QelAILibVornAgent_Level::Instance(), nullptr);
        EXPECT_EQ(QelAILibVornAgent_Level::Instance()->GetTransform().Position(), (plat::Vec3{0, 0, 20}));
    }
    ASSERT_GT(scene.m_GameEndFrame, 0) << "the match did not end";

    int toolEnd = 0;
    const std::vector<HashLine> tool = ToolHashes(seats, eGameMode::Pvp, toolEnd);
    EXPECT_LE(scene.m_GameEndFrame, toolEnd);
    ASSERT_GE(tool.size(), 10u);
    // The tool runs on past the end until the last hash is in; the bridge's frames ran further.
    EXPECT_EQ(UpToEnd(scene.m_Hashes, toolEnd), tool);
}

TEST(QelSceneMatch, ReplayTextThroughTheReplayModeReproducesTheHashes) {
    SceneMatch recorded;
    std::string replayText;
    {
        QelSceneWorld world;
        world.Install<QelPlatform_SingleGamePlay>();
        world.RegisterStandIns();
        RecordHashes(world, recorded);
        world.StartGame(QelBotSeats(3), eGameMode::Pvp);
        while (recorded.m_Hashes.size() < 4) world.Frame(2.0f);
        replayText = QelAILibInterface::GetReplayStr(*QelVornLibInterface::Instance().ContextObj());
    }
    const QelReplayText replay = QelParseReplayText(replayText);
    ASSERT_FALSE(replay.m_Received.empty());

    // The replay driver's part: every received input handed over at the frame it was filed, and
    // the ticks run by the driver itself, up to 40 an engine frame.
    SceneMatch replayed;
    QelSceneWorld world;
    auto mode = world.Install<QelPlatform_Replay>();
    world.RegisterStandIns();
    RecordHashes(world, replayed);
    QelContext& context = *mode->ContextObj();
    std::size_t next = 0;
    const int lastFrame = recorded.m_Hashes[3].m_Frame;
    while (QelAILibInterface::CurrentFrameCount(context) <= lastFrame) {
        for (int i = 0; i < 40; ++i) {
            while (next < replay.m_Received.size() &&
                   replay.m_Received[next].m_FrameWhenAdd <= QelAILibInterface::CurrentFrameCount(context)) {
                QelAILibInterface::Input(context, replay.m_Received[next++].m_Record.m_Input);
            }
            mode->Tick();
        }
        world.Frame(2.0f);
    }
    EXPECT_EQ(UpToEnd(replayed.m_Hashes, lastFrame), recorded.m_Hashes);
    EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Error), 0);
}

// ---- One agent per brain ----

// Every object of the subtree, depth first.
void Walk(plat::Transform& t, const std::function<void(plat::Transform&)>& visit) {
    visit(t);
    for (plat::Transform* child : t.Children()) Walk(*child, visit);
}

// The agents under the stage (the pool node holds none).
std::vector<QelAILibVornAgent*> StageAgents(QelStage& stage) {
    std::vector<QelAILibVornAgent*> agents;
    Walk(stage.StageTransform(), [&agents](plat::Transform& t) {
        if (auto* agent = t.GetGameObject().GetComponent<QelAILibVornAgent>()) agents.push_back(agent);
    });
    return agents;
}

// What the step hook showed: each step is handed to the scene twice, as a rollback replays a
// frame, and the second time must show nothing.
struct StepAudit {
    int m_Fresh = 0;                      // steps of a live agent not shown before
    int m_FreshPrefabs = 0;
    int m_FreshEffects = 0;
    int m_EffectsPlayed = 0;              // uids handed out by fresh effect steps
    int m_FreshAnimations = 0;
    int m_Repeats = 0;                    // second deliveries that changed something (must stay 0)
    std::set<std::string> m_HeardSounds;  // "<frame>_Unit_<name>" of sounds for the watched board
    std::set<std::string> m_SoundNames;
    int m_UnheardSounds = 0;              // sounds of other boards
};

// The player a sound step of that brain belongs to, as the step command reads it.
int64_t SoundPlayer(const QelBrainData& brain) {
    if (const auto* unit = dynamic_cast<const QelBrainData_Unit*>(&brain)) return unit->m_DynamicStruct.m_PlayerBrain.m_BrainId;
    if (const auto* ammo = dynamic_cast<const QelBrainData_Ammo*>(&brain)) return ammo->m_DynamicStruct.m_PlayerBrain.m_BrainId;
    return -1;
}

void AuditStep(StepAudit& audit, QelAIStateStep* step, QelBrainData* brain) {
    QelAILibVornAgent* agent = QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject);
    const bool fresh = agent != nullptr && !agent->StateStepHappened(*brain);
    const eQelCmd cmd = step->Cmd();
    plat::Animator* animator = nullptr;
    if (agent != nullptr && agent->ModelRoot() != nullptr) animator = agent->ModelRoot()->Animator();
    const int uidBefore = QelAILibVornAgent::LastEffectUId();
    QelVornLibInterface::QelAIStateStepHandler(step, brain);
    const int uidAfterFirst = QelAILibVornAgent::LastEffectUId();
    const int triggers = animator != nullptr ? animator->TriggerCount("Play") : 0;
    const plat::Transform* model = agent != nullptr ? agent->ModelTransform() : nullptr;
    QelVornLibInterface::QelAIStateStepHandler(step, brain);
    if (QelAILibVornAgent::LastEffectUId() != uidAfterFirst) ++audit.m_Repeats;
    if (animator != nullptr && animator->TriggerCount("Play") != triggers) ++audit.m_Repeats;
    if (agent != nullptr && agent->ModelTransform() != model) ++audit.m_Repeats;
    if (!fresh) return;
    ++audit.m_Fresh;
    switch (cmd) {
        case eQelCmd::UsePrefab: ++audit.m_FreshPrefabs; break;
        case eQelCmd::MecanimPlayAnimation: ++audit.m_FreshAnimations; break;
        case eQelCmd::PlayEffect:
            ++audit.m_FreshEffects;
            audit.m_EffectsPlayed += uidAfterFirst - uidBefore;
            break;
        case eQelCmd::PlaySfx: {
            const std::string name =
                QelStateStepInterface::GetAIStateStepDataValue(cmd, "sfx", *step).GetString();
            const int64_t player = SoundPlayer(*brain);
            const QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance();
            if (player <= 0 || level == nullptr || player == level->CurWatchingPlayerBrainId()) {
                const int frame = QelAILibInterface::CurrentFrameCount(*brain->Context());
                audit.m_HeardSounds.insert(std::to_string(frame) + "_Unit_" + name);
            } else {
                ++audit.m_UnheardSounds;
            }
            audit.m_SoundNames.insert(name);
            break;
        }
        default: break;
    }
}

TEST(QelSceneMatch, EveryBrainIsShownByOneAgentThatGoesWithIt) {
    QelSceneWorld world;
    ASSERT_EQ(world.m_DataError, "");
    auto mode = world.Install<QelPlatform_SingleGamePlay>();
    world.RegisterStandIns();
    world.m_Engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    plat::Resources& resources = world.m_Engine.Service<plat::Resources>();
    QelDelegateCenter& hub = QelAILibInterface::GetDelegateCenter(*mode->ContextObj());

    // Every creation ask answered by a live agent; the created-callback once per kind and id.
    std::map<std::pair<eQelAIType, int64_t>, int> asked, created;
    std::map<std::pair<eQelAIType, int64_t>, int64_t> createdInFrame;
    auto create = hub.m_QelAICreateVornAgentHandler;
    int unanswered = 0;
    hub.m_QelAICreateVornAgentHandler = [&](const QelBrainConstData& constData) {
        ++asked[{constData.m_SpawnStruct.m_TypeAI, constData.m_SpawnStruct.m_BrainId}];
        std::any agent = create(constData);
        if (QelAILibVornAgent::FromAgentObject(agent) == nullptr) ++unanswered;
        return agent;
    };
    QelAILibVornAgentFactory::s_AgentCreatedCallback = [&](QelAILibVornAgent& agent) {
        ++created[{agent.AIType(), agent.BrainId()}];
        createdInFrame[{agent.AIType(), agent.BrainId()}] = world.m_Engine.Time().FrameCount();
    };
    StepAudit audit;
    hub.m_QelAIStateStepHandler = std::make_shared<QelDelegateCenter::StateStepDelegate>(
        [&audit](QelAIStateStep* step, QelBrainData* brain) { AuditStep(audit, step, brain); });
    bool ended = false;
    world.m_Client.OnEvent([&ended](const QelFakeEvent& e) { ended = ended || e.m_Event == Event::GameEnd; });

    world.StartGame(QelBotSeats(kSeats), eGameMode::Pve);
    QelStage& stage = *QelStage::Instance();
    QelContext& context = *mode->ContextObj();
    int frames = 0, boardAnchored = 0;
    std::size_t mostAgents = 0;
    for (; frames < 5000 && !ended; ++frames) {
        world.Frame(2.0f);
        // After a frame every agent has its brain, unless that brain was made and gone within the
        // frame's own ticks (the agent goes at its first update).
        const int64_t frame = world.m_Engine.Time().FrameCount();
        const std::vector<QelAILibVornAgent*> agents = StageAgents(stage);
        mostAgents = std::max(mostAgents, agents.size());
        for (QelAILibVornAgent* agent : agents) {
            const QelBrainData* brain =
                QelAILibInterface::GetBrainData(context, agent->AIArrayIndex(), agent->BrainId(), agent->AIType());
            if (brain == nullptr) {
                const int64_t madeIn = createdInFrame[std::make_pair(agent->AIType(), agent->BrainId())];
                EXPECT_EQ(madeIn, frame) << agent->GetGameObject().Name() << " outlives its brain";
            }
            EXPECT_EQ(mode->AgentFactory().RetrieveAgentComponentInTable(agent->BrainConstData()), agent);
        }
        // An effect without an anchor path hangs on the unit's player board.
        for (QelAILibVornAgent* agent : agents) {
            const auto* unit = dynamic_cast<const QelBrainData_Unit*>(agent->BrainConstData().CurrentFrameBrainData());
            const QelBrainData* player = unit != nullptr ? unit->PlayerBrain() : nullptr;
            if (boardAnchored > 0 || player == nullptr || agent->ModelTransform() == nullptr) continue;
            const int uid = agent->PlayEffect("fx_Landing", "", {}, {}, false, 1, false, true, eQelAIState::Idle, 8, 0,
                                              {}, nullptr, nullptr);
            plat::Transform* effect = agent->GetEffectTransformByUId(uid);
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(effect->Parent(), &QelAILibVornAgent::FromAgentObject(player->m_ConstData->m_AgentObject)->MyTransform());
            ++boardAnchored;
        }
    }
    ASSERT_TRUE(ended) << "the match did not end in " << frames << " frames";
    EXPECT_EQ(boardAnchored, 1);
    EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Error), 0);
    EXPECT_EQ(world.m_Driver.Log().Count(plat::LogLevel::Exception), 0);

    // One agent per brain, each made once.
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(asked, created);
    EXPECT_EQ(created.size(), createdInFrame.size());
    for (const auto& [key, count] : created) EXPECT_EQ(count, 1) << QelAITypeName(key.first) << key.second;
    std::map<eQelAIType, int> kinds;
    for (const auto& [key, count] : created) ++kinds[key.first];
    EXPECT_EQ(kinds[eQelAIType::Level], 1);
    EXPECT_EQ(kinds[eQelAIType::Player], kSeats);
    EXPECT_GT(kinds[eQelAIType::Unit], 20);
    EXPECT_GT(kinds[eQelAIType::Ammo], 0);
    const std::vector<QelAILibVornAgent*> live = StageAgents(stage);
    EXPECT_LT(live.size() * 10, created.size()) << "agents went with their brains";

    // Steps shown once each: the replayed deliveries changed nothing.
    EXPECT_EQ(audit.m_Repeats, 0);
    EXPECT_GT(audit.m_FreshAnimations, 100);
    EXPECT_GT(audit.m_FreshEffects, 20);
    // At most one effect per shown step: the cap of one per anchor holds back a second strike
    // within the same two-second frame.
    EXPECT_LE(audit.m_EffectsPlayed, audit.m_FreshEffects);
    EXPECT_GT(audit.m_EffectsPlayed, audit.m_FreshEffects / 2);
    // Sounds: exactly the watched board's, one per frame, kind and name.
    int sounds = 0;
    for (const std::string& name : audit.m_SoundNames) sounds += resources.LoadCount("Sounds/SFX/Unit/" + name);
    EXPECT_GT(audit.m_UnheardSounds, 0);
    EXPECT_FALSE(audit.m_HeardSounds.empty());
    EXPECT_EQ(sounds, static_cast<int>(audit.m_HeardSounds.size()));

    // Models: each one either the model of one live agent or parked, hidden, in the pool; fewer
    // made than shown, since agents took pooled ones.
    std::set<const plat::Transform*> shownModels, shownEffects;
    for (QelAILibVornAgent* agent : live) {
        if (plat::Transform* model = agent->ModelTransform()) {
            EXPECT_TRUE(shownModels.insert(model).second);
            EXPECT_EQ(model->Parent(), &agent->MyTransform());
            if (agent->AIType() == eQelAIType::Unit) {
                EXPECT_NE(agent->HurtPos(), nullptr);
                EXPECT_TRUE(agent->HurtPos() != nullptr && agent->HurtPos()->IsChildOf(*model));
                EXPECT_TRUE(agent->AmmoPos() != nullptr && agent->AmmoPos()->IsChildOf(*model));
                EXPECT_NE(agent->ModelRoot()->Animator()->GetInteger("Anim"), 0);
            }
        }
        for (const auto& effect : agent->EffectList()) {
            if (effect->EffectTransform() != nullptr) shownEffects.insert(effect->EffectTransform());
        }
    }
    int models = 0, pooledModels = 0, effects = 0, pooledEffects = 0;
    Walk(stage.StageTransform(), [&](plat::Transform& t) {
        const bool pooled = t.Parent() == &stage.CacheNode();
        if (t.GetGameObject().GetComponent<QelAILibVornAgentModelRoot>() != nullptr) {
            ++models;
            pooledModels += pooled ? 1 : 0;
            EXPECT_TRUE(pooled ? !t.GetGameObject().ActiveSelf() : shownModels.count(&t) == 1) << t.GetGameObject().Name();
        }
        const std::string& name = t.GetGameObject().Name();
        if (name.size() > 7 && name.compare(name.size() - 7, 7, "(Clone)") == 0) {
            ++effects;
            pooledEffects += pooled ? 1 : 0;
            EXPECT_TRUE(pooled ? !t.GetGameObject().ActiveSelf() : shownEffects.count(&t) == 1) << name;
        }
    });
    EXPECT_EQ(models, pooledModels + static_cast<int>(shownModels.size()));
    EXPECT_GT(pooledModels, 0);
    EXPECT_LT(models, audit.m_FreshPrefabs) << "models were taken from the pool";
    EXPECT_EQ(effects, pooledEffects + static_cast<int>(shownEffects.size()));
    EXPECT_LT(effects, audit.m_EffectsPlayed) << "effects were taken from the pool";
    EXPECT_GT(mostAgents, live.size());
}

}  // namespace
