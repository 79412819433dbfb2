// The stage and its pools (last in first out, keys by type, "(Clone)" stripped, destroyed entries
// read as none, the caller's reference cleared), and the template loader (bundle models, "None"
// refusals, missing templates, pooled against new effects, sound-source templates).
#include <gtest/gtest.h>

#include "platform/assets/Resources.h"
#include "platform/audio/Audio.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "scene/tests/QelSceneTestKit.h"

namespace {

using plat::LogLevel;

// A template whose copies carry one child "Model".
std::shared_ptr<plat::Template> Recipe(const std::string& name) {
    // The builder runs on the root of a copy, so a test can tell copies from their template by the
    // "(Clone)" that ends up in their name.
    return std::make_shared<plat::Template>(name, [](plat::GameObject& root) {
        plat::GameObject& child = root.GetEngine().CreateObject("Model");
        child.GetTransform().SetParent(&root.GetTransform(), false);
    });
}

// A scene world with three templates registered. The unit and the skill model share the path name
// "Knight" but their templates are named differently, so the name of a copy tells which bundle
// prefix was read.
struct PoolWorld {
    PoolWorld() {
        EXPECT_EQ(world.m_DataError, "");
        resources.Add("Models/Unit/Knight", Recipe("Knight"));
        resources.Add("Models/Skill/Knight", Recipe("KnightSkill"));
        resources.Add("fx_Spark", Recipe("fx_Spark"));
    }
    QelStage& Stage() { return *QelStage::Instance(); }
    // Must stay declared before the two references below: members are initialized in declaration
    // order, and both references are taken from this world's engine and driver.
    QelSceneWorld world;
    plat::Resources& resources = world.m_Engine.Service<plat::Resources>();
    const plat::LogCapture& log = world.m_Driver.Log();
};

// Walks one stage through parking, taking, destroyed entries, duplicates, null input and cleaning.
// The steps share the same two Knight objects, so each block relies on the pool contents the block
// before it left behind.
TEST(QelScenePools, StagePoolsAreLastInFirstOutPerKey) {
    PoolWorld w;
    QelStage& stage = w.Stage();
    // The pool node is there from the stage's creation, before its first frame.
    plat::Transform* cache = stage.StageTransform().Find("cache");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache, &stage.CacheNode());
    EXPECT_EQ(stage.GetGameObject().Name(), "QelStage");

    plat::GameObject* first = QelPrefabLoader::GetUnitModel("Knight");
    plat::GameObject* second = QelPrefabLoader::GetUnitModel("Knight");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Name(), "Knight(Clone)");
    // Values unlike the defaults, so that parking visibly resets position to 0 and scale to 1
    // while the 90 degree turn survives.
    first->GetTransform().SetPosition({3, 4, 5});
    first->GetTransform().SetLocalScale({2, 2, 2});
    first->GetTransform().SetLocalEulerAngles({0, 90, 0});
    // Parking nulls the variable passed in, so plain copies of the pointers are kept to recognize
    // the objects later.
    plat::GameObject* const firstObject = first;
    plat::GameObject* const secondObject = second;
    stage.AddModelToCache(first, "Knight", eQelModelType::Unit);
    stage.AddModelToCache(second, "Knight", eQelModelType::Unit);
    EXPECT_EQ(first, nullptr) << "the caller's reference is cleared";
    EXPECT_EQ(second, nullptr);
    // The key is the model name followed by the type: "Knight" and Unit give "KnightUnit".
    EXPECT_EQ(stage.CachedCount("KnightUnit"), 2u);
    EXPECT_FALSE(firstObject->ActiveSelf());
    EXPECT_EQ(firstObject->GetTransform().Parent(), cache);
    EXPECT_EQ(firstObject->GetTransform().LocalPosition(), plat::Vec3(0, 0, 0));
    EXPECT_EQ(firstObject->GetTransform().LocalScale(), plat::Vec3(1, 1, 1));
    EXPECT_NEAR(firstObject->GetTransform().LocalEulerAngles().y, 90, 1e-3) << "the local rotation is kept";

    // A miss under another type takes nothing from the Unit pool, as the next two takes still find
    // both objects.
    EXPECT_EQ(stage.GetModelFromCache("Knight", eQelModelType::Skill), nullptr) << "the type is part of the key";
    // The second object was parked last, so it comes out before the first.
    EXPECT_EQ(stage.GetModelFromCache("Knight", eQelModelType::Unit), secondObject);
    EXPECT_TRUE(secondObject->ActiveSelf());
    EXPECT_EQ(secondObject->GetTransform().Parent(), cache) << "the taker places it";
    EXPECT_EQ(stage.GetModelFromCache("Knight", eQelModelType::Unit), firstObject);
    // An emptied pool answers null, just like a key that was never used on the next line.
    EXPECT_EQ(stage.GetModelFromCache("Knight", eQelModelType::Unit), nullptr);
    EXPECT_EQ(stage.GetModelFromCache("Nobody", eQelModelType::Unit), nullptr);

    // A parked object destroyed meanwhile comes back as none, in its turn.
    plat::Ref<plat::GameObject> gone(firstObject), kept(secondObject);
    // The object to be destroyed is parked last so that it lies on top of the live one.
    stage.AddModelToCache(kept, "Knight", eQelModelType::Unit);
    stage.AddModelToCache(gone, "Knight", eQelModelType::Unit);
    EXPECT_FALSE(gone) << "a handle is cleared too";
    // Destroyed through the raw pointer because the handle was cleared by parking; the frame after
    // it lets the destruction take effect before the pool is asked.
    w.world.m_Engine.Destroy(firstObject);
    w.world.Frame(0.05f);
    // The dead entry uses up one take and yields null although a live object waits below it. Null
    // therefore does not prove that the pool is empty.
    EXPECT_EQ(stage.GetModelFromCache("Knight", eQelModelType::Unit), nullptr);
    EXPECT_EQ(stage.GetModelFromCache("Knight", eQelModelType::Unit), secondObject);

    // One object parked twice (under the same key or another) is parked once: two takers never
    // get the same object.
    plat::GameObject* twice = secondObject;
    // Each call clears the variable it gets, so parking one object three times needs three
    // variables.
    plat::GameObject* again = secondObject;
    plat::GameObject* asEffect = secondObject;
    stage.AddModelToCache(twice, "Knight", eQelModelType::Unit);
    stage.AddModelToCache(again, "Knight", eQelModelType::Unit);
    // The check for duplicates spans keys: the object already lies under "KnightUnit", so nothing
    // is added under "Knight_effect".
    stage.AddEffectToCache(asEffect, "Knight");
    // The refused call clears the reference as well, so the caller cannot go on using an object
    // the pool holds.
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(stage.CachedCount("KnightUnit"), 1u);
    EXPECT_EQ(stage.CachedCount("Knight_effect"), 0u);
    EXPECT_TRUE(w.log.Contains(LogLevel::Warning, "\"Knight(Clone)\" is in the cache already"));
    EXPECT_EQ(stage.GetModelFromCache("Knight", eQelModelType::Unit), secondObject);
    EXPECT_EQ(stage.GetModelFromCache("Knight", eQelModelType::Unit), nullptr);

    // No object: an error and nothing changes.
    plat::GameObject* none = nullptr;
    stage.AddModelToCache(none, "Knight", eQelModelType::Unit);
    EXPECT_TRUE(w.log.Contains(LogLevel::Error, "No null object please"));
    EXPECT_EQ(stage.CachedCount("KnightUnit"), 0u);

    // Effects are keyed by their name without "(Clone)".
    plat::GameObject* spark = QelPrefabLoader::GetPrefab("fx_Spark", {}, plat::Quat::Identity(), nullptr);
    ASSERT_NE(spark, nullptr);
    plat::GameObject* const sparkObject = spark;
    // The name passed is "fx_Spark(Clone)"; with the suffix dropped the key becomes
    // "fx_Spark_effect", which a take by the plain template name also reaches.
    stage.AddEffectToCache(spark, sparkObject->Name());
    EXPECT_EQ(stage.CachedCount("fx_Spark_effect"), 1u);
    EXPECT_EQ(stage.GetEffectFromCache("fx_Spark"), sparkObject);
    // Each "(Clone)" is removed wherever it stands, not just one at the end: "a(Clone)(Clone)b"
    // leaves "ab" before "_effect" is added.
    EXPECT_EQ(QelStage::EffectKey("a(Clone)(Clone)b"), "ab_effect");

    // Cleaning destroys what is parked; the next taker finds nothing.
    plat::GameObject* sparkAgain = sparkObject;
    // The take above emptied the pool, so the effect is parked again to give the cleaning
    // something to destroy.
    stage.AddEffectToCache(sparkAgain, "fx_Spark");
    plat::Ref<plat::GameObject> parked(sparkObject);
    stage.CleanCache();
    w.world.Frame(0.05f);
    EXPECT_FALSE(parked);
    EXPECT_EQ(stage.GetEffectFromCache("fx_Spark"), nullptr);
}

TEST(QelScenePools, EffectsComeFromThePoolUnplacedOrAsNewPlacedCopies) {
    PoolWorld w;
    plat::GameObject& holder = w.world.m_Engine.CreateObject("holder");
    // The parent is moved away from the origin so that world and local placement differ: world (1,
    // 2, 3) is local (-9, 2, 3), while a local reading of the arguments would end at (11, 2, 3).
    holder.GetTransform().SetPosition({10, 0, 0});
    // An output of GetEffect. It starts false and is true after the first call, so both later
    // checks prove that the call wrote it.
    bool cache = false;
    plat::GameObject* made = QelPrefabLoader::GetEffect("fx_Spark", cache, {1, 2, 3}, plat::Quat::Identity(),
                                                        &holder.GetTransform());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(cache) << "true means a new copy";
    EXPECT_EQ(made->GetTransform().Parent(), &holder.GetTransform());
    EXPECT_EQ(made->GetTransform().Position(), plat::Vec3(1, 2, 3));

    // Parked with the suffix and asked for without it below; both spellings meet in one key.
    QelStage::Instance()->AddEffectToCache(made, "fx_Spark(Clone)");
    plat::GameObject* pooled = QelPrefabLoader::GetEffect("fx_Spark", cache, {7, 7, 7}, plat::Quat::Identity(),
                                                          &holder.GetTransform());
    ASSERT_NE(pooled, nullptr);
    EXPECT_FALSE(cache);
    EXPECT_TRUE(pooled->ActiveSelf());
    EXPECT_EQ(pooled->GetTransform().Parent(), &QelStage::Instance()->CacheNode()) << "the caller places a pooled one";
    // The position argument is ignored for a pooled effect, so a caller that sees false in the
    // flag must set parent and position itself.
    EXPECT_NE(pooled->GetTransform().Position(), plat::Vec3(7, 7, 7));
    EXPECT_EQ(w.resources.InstantiateCount(), 1) << "one copy only";
}

TEST(QelScenePools, LoaderRefusalsAndMissingTemplates) {
    PoolWorld w;
    // One failing load: a label for failure messages, the call, and the level and text of the line
    // it must log.
    struct Case {
        std::string m_What;
        std::function<plat::GameObject*()> m_Load;
        LogLevel m_Level;
        std::string m_Line;
    };
    // "None" is refused with a warning, while a name that is not found is an error. Bundle
    // messages put the bundle before the name, the reverse of the argument order: ("Knight",
    // "Nowhere") logs "Nowhere Knight".
    const std::vector<Case> cases = {
        {"none model", [] { return QelPrefabLoader::GetUnitModel("None"); }, LogLevel::Warning,
         "Refusing to load prefab from bundle Unit None"},
        {"missing model", [] { return QelPrefabLoader::GetAmmoModel("Arrow"); }, LogLevel::Error,
         "Failed to Load prefab at Ammo Arrow"},
        {"unknown bundle", [] { return QelPrefabLoader::GetPrefabFromAssetBundle("Knight", "Nowhere"); },
         LogLevel::Error, "Failed to Load prefab at Nowhere Knight"},
        {"none template", [] { return QelPrefabLoader::GetPrefab("None", {}, plat::Quat::Identity(), nullptr); },
         LogLevel::Warning, "Refusing to load prefab Assets/QelEditor/None"},
        {"missing effect", [] { return QelPrefabLoader::GetEffect("fx_Nothing", {}, plat::Quat::Identity(), nullptr); },
         LogLevel::Error, "Failed to load prefab Assets/QelEditor/fx_Nothing"},
        {"missing sound source", [] { return QelPrefabLoader::LoadCitySoundObject(); }, LogLevel::Error,
         "Failed to load prefab Assets/QelEditor/Sound/CityAudioSource"},
    };
    for (const Case& c : cases) {
        // Emptied before each load so that the count of one below covers this case alone.
        w.world.m_Driver.Log().Clear();
        EXPECT_EQ(c.m_Load(), nullptr) << c.m_What;
        EXPECT_TRUE(w.log.Contains(c.m_Level, c.m_Line)) << c.m_What;
        EXPECT_EQ(w.log.Entries().size(), 1u) << c.m_What << ": one line, no registry noise";
    }
    // The counts stay at 0 for the bundle path and the plain name, which shows that the refusal
    // comes before any lookup.
    EXPECT_EQ(w.resources.LoadCount("Models/Unit/None"), 0) << "\"None\" loads nothing";
    EXPECT_EQ(w.resources.LoadCount("None"), 0);
    EXPECT_EQ(w.resources.InstantiateCount(), 0);

    // The skill bundle reads its own prefix; the unit template itself is not copied.
    plat::GameObject* skill = QelPrefabLoader::GetSkillModel("Knight");
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->Name(), "KnightSkill(Clone)");
    // GetUnitPrefab reads "Character/" rather than the "Models/Unit/" path used for copies, so the
    // template is registered there too.
    w.resources.Add("Character/Knight", Recipe("Knight"));
    // Compares the template itself, so the caller gets the shared template and changes to it would
    // reach later copies.
    EXPECT_EQ(QelPrefabLoader::GetUnitPrefab("Knight"), w.resources.Load<plat::Template>("Character/Knight"));
    EXPECT_EQ(QelPrefabLoader::GetUnitPrefab("Archer"), nullptr);

    // The sound-source templates are copied as they are.
    w.resources.Add("Sound/AgentAudioSource", std::make_shared<plat::Template>("AgentAudioSource", [](plat::GameObject& r) {
                        r.AddComponent<plat::AudioSource>();
                    }));
    plat::GameObject* source = QelPrefabLoader::LoadAgentSoundObject();
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->GetComponent<plat::AudioSource>(), nullptr);
}

// Needs no pool templates, so it builds the world directly and starts a game with two bot seats.
TEST(QelScenePools, AgentsHangUnderTheStage) {
    QelSceneWorld world;
    world.Install<QelPlatform_SingleGamePlay>();
    world.StartGame(QelBotSeats(2));
    // Four frames of 0.5 seconds, 2 seconds of game time, run before the children are counted.
    for (int i = 0; i < 4; ++i) world.Frame(0.5f);
    const plat::Transform& stage = QelStage::Instance()->StageTransform();
    int agents = 0;
    for (plat::Transform* child : stage.Children()) {
        // The stage has other children, such as the pool node, so only those carrying the agent
        // component count. Agents deeper in the tree would be missed.
        if (child->GetGameObject().GetComponent<QelAILibVornAgent>() != nullptr) ++agents;
    }
    EXPECT_EQ(agents, 3) << "the level and two players";
}

}  // namespace
