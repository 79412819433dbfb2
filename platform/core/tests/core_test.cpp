// Maths, weak handles, log capture, frame time, clock and cosmetic random.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Ref.h"
#include "platform/core/Time.h"

using namespace plat;

namespace {
// Checks the core pieces through their public calls, with cases small enough to work out by hand.
// Vectors are compared per component within a tolerance because rotations and matrices round,
// while results that must be exact use plain equality. The clock test swaps the process-wide clock
// and puts the system one back before it ends.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(PlatCoreMath, RotationsFollowTheYUpZForwardConvention) {
  ExpectNear(Quat::AngleAxis(90, Vec3::Up()) * Vec3::Forward(), Vec3::Right());
  ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
  // A positive pitch tips forward downwards.
  ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), -Vec3::Up());
  ExpectNear(Quat::LookRotation({1, 0, 0}) * Vec3::Forward(), Vec3::Right());
  // Forward is not unit length and lies along the default up, so up gives no sideways hint; only
  // the resulting forward is checked.
  ExpectNear(Quat::LookRotation({0, 5, 0}) * Vec3::Forward(), Vec3::Up());
  // A zero direction answers identity, never NaN.
  EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
  ExpectNear(Quat::Euler(10, 20, 30).EulerAngles(), {10, 20, 30}, 1e-3f);
  // Angles come back in [0, 360), so -10 reads as 350.
  ExpectNear(Quat::Euler(-10, 200, 0).EulerAngles(), {350, 200, 0}, 1e-3f);
}

TEST(PlatCoreMath, SlerpTakesTheShorterArc) {
  const Quat a = Quat::Euler(0, 10, 0);
  Quat b = Quat::Euler(0, 350, 0);
  b = {-b.x, -b.y, -b.z, -b.w};  // the same rotation, other sign
  // Yaws of 10 and 350 are 20 degrees apart across zero, so halfway is 0. The long way round would
  // give 180 and face backwards.
  ExpectNear(Quat::Slerp(a, b, 0.5f) * Vec3::Forward(), Vec3::Forward());
}

TEST(PlatCoreMath, MatricesComposeAndInvert) {
  const Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(0, 90, 0), {2, 2, 2});
  // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), then (2, 0,
  // 0), then (3, 2, 3).
  ExpectNear(m.MultiplyPoint3x4({0, 0, 1}), {3, 2, 3});
  ExpectNear(m.Inverse().MultiplyPoint3x4({3, 2, 3}), {0, 0, 1});
  ExpectNear((m * m.Inverse()).MultiplyPoint({4, 5, 6}), {4, 5, 6});
}

TEST(PlatCoreRef, HandlesReadNoneOnceTheObjectIsGone) {
  struct Thing : Object {};
  auto a = std::make_unique<Thing>();
  Ref<Thing> ra(a.get());
  EXPECT_EQ(ra.Get(), a.get());
  a.reset();
  EXPECT_FALSE(ra);
  // The free list hands out the last freed index first, so b takes a's old slot and only the newer
  // generation keeps ra at none.
  auto b = std::make_unique<Thing>();  // a new object never answers for an old handle
  EXPECT_FALSE(ra);
  EXPECT_EQ(Ref<Thing>(b.get()).Get(), b.get());
  EXPECT_FALSE(Ref<Thing>());
}

TEST(PlatCoreLog, SinksSeeLevelsAndExceptionsInOrder) {
  Log::SetEchoToStderr(false);
  LogCapture cap;
  Log::Info("a");
  Log::Warning("b");
  Log::Exception(std::make_exception_ptr(std::runtime_error("boom")));
  // An int is not a std::exception and has no what() to log, so a fixed text is expected.
  Log::Exception(std::make_exception_ptr(42));
  ASSERT_EQ(cap.Entries().size(), 4u);
  EXPECT_TRUE(cap.Contains(LogLevel::Warning, "b"));
  EXPECT_TRUE(cap.Contains(LogLevel::Exception, "boom"));
  EXPECT_TRUE(cap.Contains(LogLevel::Exception, "unknown exception"));
  EXPECT_EQ(cap.Entries()[0].m_Text, "a");
}

TEST(PlatCoreTime, ScaledAndUnscaledTimeAdvancePerFrame) {
  FrameTime t;
  t.BeginFrame(0.1f);
  t.SetTimeScale(0.5f);
  t.BeginFrame(0.2f);
  t.BeginFrame(-1.0f);  // a bad delta counts as zero
  // Scaled time is 0.1 + 0.2 * 0.5 = 0.2 and unscaled time is 0.1 + 0.2 = 0.3. The third frame
  // adds no time but still counts.
  EXPECT_EQ(t.FrameCount(), 3);
  EXPECT_NEAR(t.Time(), 0.2f, 1e-6f);
  EXPECT_NEAR(t.UnscaledTime(), 0.3f, 1e-6f);
  EXPECT_EQ(t.DeltaTime(), 0.0f);
}

TEST(PlatCoreClock, InjectedClockReplacesTheSystemClock) {
  ManualClock manual(kUnixEpochTicks);
  SetClock(&manual);
  manual.AdvanceSeconds(1.5);
  // Sets local time back an hour; the monotonic count must still show just the 1.5 seconds
  // advanced.
  manual.SetLocalTicks(kUnixEpochTicks - 3600 * kTicksPerSecond);  // a clock change
  EXPECT_EQ(Clock().LocalTicks(), kUnixEpochTicks - 3600 * kTicksPerSecond);
  EXPECT_EQ(Clock().MonotonicTicks(), 15'000'000);
  // The manual clock is a local, so it must be uninstalled before the test returns.
  SetClock(nullptr);
  EXPECT_GT(Clock().LocalTicks(), kUnixEpochTicks);  // after 1970
}

TEST(PlatCoreRandom, SeedsRepeatAndRangesHold) {
  CosmeticRandom a(7), b(7);
  for (int i = 0; i < 1000; ++i) {
    const float v = a.Range(2.0f, 3.5f);
    EXPECT_EQ(v, b.Range(2.0f, 3.5f));
    EXPECT_GE(v, 2.0f);
    EXPECT_LT(v, 3.5f);
    const int k = a.Range(-3, 4);
    // The result is dropped, but b has to draw as often as a for the next floats to match.
    b.Range(-3, 4);
    EXPECT_GE(k, -3);
    EXPECT_LT(k, 4);
  }
  EXPECT_EQ(a.Range(5, 5), 5);
}
