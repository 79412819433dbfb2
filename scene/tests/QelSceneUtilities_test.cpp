// The scene library's small offers: the sprite health bar, the duration text and bit fields, and
// the server time carried by the local clock.
#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/render/Renderer.h"
#include "scene/bridge/NetworkGameTime.h"
#include "scene/bridge/QelHealthBar.h"
#include "scene/bridge/QelUtility.h"

namespace {

// Checks four small helpers of the scene library through what they leave behind. BarWorld gives
// each bar case its own engine, with a bar object under a root: the tests call the health bar on
// the child, then read the child's transform for the shrinking and the root's for flip, direction
// and hiding. The text and bit checks are plain calls with known results. The time check moves a
// manual clock by hand, so its expected values are exact.
struct BarWorld {
    plat::Engine m_Engine;
    // Initialised from m_Engine, so it must stay declared after it.
    plat::GameObject& m_Root = m_Engine.CreateObject("hp");
    plat::GameObject* m_Bar = nullptr;
    QelHealthBar* m_Health = nullptr;

    explicit BarWorld(float spriteWidth) {
        m_Root.GetTransform().SetLocalPosition({0.8f, 2, 0.5f});
        m_Root.GetTransform().SetLocalScale({1, 2, 1});
        m_Bar = &m_Engine.CreateObject("bar");
        m_Bar->GetTransform().SetParent(&m_Root.GetTransform(), false);
        if (spriteWidth > 0) m_Bar->AddComponent<plat::SpriteRenderer>().SetSize({spriteWidth, 0.3f});
        m_Health = &m_Bar->AddComponent<QelHealthBar>();
    }
    plat::Vec3 RootPos() const { return m_Root.GetTransform().LocalPosition(); }
};

TEST(QelSceneUtilities, HealthBarShrinksFromItsLeftEdge) {
    BarWorld w(2.0f);
    EXPECT_FLOAT_EQ(w.m_Health->SpriteWidth(), 2.0f);
    w.m_Health->ShowHp(1.0f);
    EXPECT_FLOAT_EQ(w.m_Bar->GetTransform().LocalPosition().x, 0.0f);
    w.m_Health->ShowHp(0.5f);
    // At half health a centred sprite of width 2 is 1 wide. Moving it by -0.5 makes it span -1 to
    // 0, so the left edge stays at -1.
    EXPECT_FLOAT_EQ(w.m_Bar->GetTransform().LocalPosition().x, -0.5f);
    EXPECT_EQ(w.m_Bar->GetTransform().LocalScale(), (plat::Vec3{0.5f, 1, 1}));
    BarWorld bare(0);
    bare.m_Health->ShowHp(0.5f);
    EXPECT_FLOAT_EQ(bare.m_Bar->GetTransform().LocalPosition().x, 0.0f) << "no sprite, no width";
}

TEST(QelSceneUtilities, HealthBarPlacesAndHidesItsRoot) {
    BarWorld w(1.0f);
    // A fresh bar's flip is 0, so false (-1) is a change and places the root (centred: not Side).
    w.m_Health->OnChangeFlipX(false);
    EXPECT_EQ(w.RootPos(), (plat::Vec3{0, 2, 0.5f}));
    // Moved by hand, so that any new placement by the bar would show.
    w.m_Root.GetTransform().SetLocalPosition({9, 9, 9});
    w.m_Health->OnChangeFlipX(false);
    EXPECT_EQ(w.RootPos(), (plat::Vec3{9, 9, 9})) << "the same flip again does nothing";
    w.m_Health->OnChangeDir(eQelDirectionType::Side);
    // The x of 0.8 is the one the root was built with, not the 9 set above, so the bar places from
    // its starting position.
    EXPECT_EQ(w.RootPos(), (plat::Vec3{0.8f, 2, 0.5f}));
    w.m_Health->OnChangeFlipX(true);
    EXPECT_EQ(w.RootPos(), (plat::Vec3{-0.8f, 2, 0.5f}));
    w.m_Health->Hide(true);
    EXPECT_EQ(w.m_Root.GetTransform().LocalScale(), (plat::Vec3{0, 0, 0}));
    // Showing again must bring back the uneven scale (1, 2, 1), not a plain 1.
    w.m_Health->Hide(false);
    EXPECT_EQ(w.m_Root.GetTransform().LocalScale(), (plat::Vec3{1, 2, 1}));
}

TEST(QelSceneUtilities, TimeStrAndBitFields) {
    struct Case {
        int m_Seconds;
        const char* m_Text;
    };
    // Leading zero units are left out, but every unit below the first one shown stays: 3600 gives
    // "1h 0m 0s". 90061 is 86400 + 3600 + 60 + 1, one of each unit.
    for (const Case& c : {Case{0, "0s"}, Case{59, "59s"}, Case{60, "1m 0s"}, Case{61, "1m 1s"},
                          Case{3600, "1h 0m 0s"}, Case{3661, "1h 1m 1s"}, Case{86400, "1d 0h 0m 0s"},
                          Case{27 * 3600, "1d 3h 0m 0s"}, Case{90061, "1d 1h 1m 1s"}}) {
        EXPECT_EQ(QelUtility::GetTimeStr(c.m_Seconds), c.m_Text) << c.m_Seconds;
    }
    // Index 1 with width 4 means the second group of four bits, bits 4 to 7: 0xF0 reads as 15, and
    // writing 5 there gives 0x50.
    EXPECT_EQ(QelUtility::GetBitsInLong(0xF0, 1, 4), 15);
    int64_t data = 0;
    QelUtility::SetBitsInLong(data, 1, 4, 5);
    EXPECT_EQ(data, 0x50);
}

TEST(QelSceneUtilities, NetworkGameTimeRunsOnTheMonotonicClock) {
    plat::ManualClock clock(plat::kUnixEpochTicks);
    NetworkGameTime time(&clock);
    EXPECT_EQ(time.GetTimeMiliSecondsWithoutDelta(), -1);
    EXPECT_EQ(time.GetTimeSeconds(), -1.0f);
    time.AddDelta(2.0f);
    EXPECT_EQ(time.GetTimeSeconds(), -1.0f) << "still unset";
    time.SetTime(100.5f);
    clock.Advance(12'345'678);  // 1234.5678 ms
    // The part below a millisecond is cut off, so 1234.5678 ms counts as 1234.
    EXPECT_EQ(time.GetTimeMiliSecondsWithoutDelta(), 100500 + 1234);
    // The delta added before SetTime still counts: 2.0 + 101.734 seconds.
    EXPECT_FLOAT_EQ(time.GetTimeSeconds(), 2.0f + 101.734f);
    clock.SetLocalTicks(clock.LocalTicks() + 3600 * plat::kTicksPerSecond);
    EXPECT_EQ(time.GetTimeMiliSecondsWithoutDelta(), 100500 + 1234) << "a clock change does not move it";
}

}  // namespace
