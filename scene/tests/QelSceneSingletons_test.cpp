// Scene singletons (registration of the first, cleared by any destruction; created on demand),
// the one-of-a-kind component helper and the board-vector conversions.
#include <gtest/gtest.h>

#include "platform/headless/HeadlessDriver.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelVornConstants.h"
#include "scene/bridge/TarnSingleton.h"

namespace {

// Manager::Instance only reports what has registered, whereas Stage::Instance below creates an
// object when there is none.
class Manager final : public TarnSingleton<Manager> {};
class Stage final : public ResidentTarnSingleton<Stage> {};

TEST(QelSceneSingletons, TarnSingletonRegistersTheFirstAndAnyDestructionClearsIt) {
    plat::Engine engine;
    plat::HeadlessDriver driver(engine);
    // Holds only if no earlier test in the process left a Manager registered, since Instance takes
    // no engine.
    EXPECT_EQ(Manager::Instance(), nullptr);
    Manager& first = engine.CreateObject("first").AddComponent<Manager>();
    Manager& second = engine.CreateObject("second").AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), &first);
    EXPECT_TRUE(second.IsAlive()) << "the newcomer is not destroyed";
    engine.Destroy(&second.GetGameObject());
    // The destruction is carried out by the step, so the registration is checked after it.
    driver.Step();
    // The first is alive yet no longer reachable through Instance, so code must not take null to
    // mean that no Manager exists.
    EXPECT_EQ(Manager::Instance(), nullptr) << "destroying the second clears the registration of the first";
    EXPECT_TRUE(first.IsAlive());

    // An inactive object registers when it first becomes active.
    plat::GameObject& later = engine.CreateObject("later");
    // Switched off before the component is added; on an active object, adding it would register at
    // once, as with the first.
    later.SetActive(false);
    Manager& third = later.AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), nullptr);
    later.SetActive(true);
    // The slot was empty, so the newcomer takes it although the first Manager still lives.
    EXPECT_EQ(Manager::Instance(), &third);
}

TEST(QelSceneSingletons, ResidentTarnSingletonCreatesOneObjectOnDemand) {
    plat::Engine engine;
    plat::HeadlessDriver driver(engine);
    Stage* stage = Stage::Instance();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(Stage::Instance(), stage);
    EXPECT_EQ(engine.Roots().size(), 1u);
    // The object is named after the full type name, namespace included, so moving or renaming the
    // class changes this text.
    EXPECT_EQ(stage->GetGameObject().Name(), "(anonymous namespace)::Stage");
    EXPECT_FALSE(stage->GetGameObject().IsPersistent());
    // A handle turns false once its object is destroyed, which a raw pointer could not show.
    const plat::Ref<Stage> old(stage);
    engine.Destroy(&stage->GetGameObject());
    driver.Step();
    EXPECT_FALSE(old);
    // The new address is not compared with the old one, since memory may be reused; the dead
    // handle and the single root prove the replacement.
    Stage* again = Stage::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsAlive());
    EXPECT_EQ(engine.Roots().size(), 1u);
}

TEST(QelSceneSingletons, AddAloneComponentKeepsOne) {
    plat::Engine engine;
    plat::GameObject& object = engine.CreateObject("holder");
    Manager& made = QelExtensions::AddAloneComponent<Manager>(object);
    // The second call returns the component already there instead of adding another.
    EXPECT_EQ(&QelExtensions::AddAloneComponent<Manager>(object), &made);
    EXPECT_EQ(object.GetComponents<Manager>().size(), 1u);
}

TEST(QelSceneSingletons, BoardVectorConversionsTruncateTowardZero) {
    struct Case {
        plat::Vec3 m_In;
        // Raw values are ten-thousandths, so 1.5 is 15000.
        int64_t m_X, m_Z;  // raw values
        plat::Vec3 m_Back;
    };
    // The cases tell truncation from its alternatives: -0.00019 is -1.9 raw and becomes -1 where
    // rounding down gives -2, and 3.14159 is 31415.9 raw and becomes 31415 where rounding to
    // nearest gives 31416.
    for (const Case& c : {Case{{1.5f, 7, -2}, 15000, -20000, {1.5f, 0, -2}},
                          Case{{-0.00019f, 3, 0.00019f}, -1, 1, {-0.0001f, 0, 0.0001f}},
                          Case{{-2.71828f, 0, 3.14159f}, -27182, 31415, {-2.7182f, 0, 3.1415f}}}) {
        const QelVector2 v = QelExtensions::ToQelVector2(c.m_In);
        EXPECT_EQ(v.x.i(), c.m_X);
        EXPECT_EQ(v.z.i(), c.m_Z);
        const plat::Vec3 back = QelExtensions::ToVector3(v);
        EXPECT_FLOAT_EQ(back.x, c.m_Back.x);
        // The board has no height, so y is dropped on the way in and returns as 0 whatever it was.
        EXPECT_EQ(back.y, 0.0f);
        EXPECT_FLOAT_EQ(back.z, c.m_Back.z);
        EXPECT_EQ(QelExtensions::ToVector3(v.x, v.z), back);
    }
    // The second component of a flat vector becomes the board's z, so 4 arrives as 40000 in z.
    const QelVector2 flat = QelExtensions::ToQelVector2(plat::Vec2{-1.25f, 4});
    EXPECT_EQ(flat.x.i(), -12500);
    EXPECT_EQ(flat.z.i(), 40000);
    // Exact comparison works because -1.25 and 4 have no digits beyond the fourth decimal and are
    // exact as floats.
    EXPECT_EQ(QelExtensions::ToVector2(flat), (plat::Vec2{-1.25f, 4}));
    EXPECT_EQ(AILib::QelVornConstants::RESOURCES_FULL_PATH, "Assets/QelEditor/");
}

}  // namespace
