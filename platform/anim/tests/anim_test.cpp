// The stand-in animator: "Anim" + "Play" switch states, speed freezes, play and cross-fade by
// name, events; the legacy clip list.
#include <gtest/gtest.h>

#include "platform/anim/Animation.h"
#include "platform/headless/HeadlessDriver.h"

using namespace plat;

// Drives an animator and a clip list through a headless engine, then checks the state they report
// and the transform they pose. Parameters and play calls come first, and the driver's steps move
// time on before a pose is read. Each test keeps one object throughout, so later checks build on
// what earlier ones left, such as Idle being current when the value 999 is tried.
TEST(PlatAnimAnimator, TriggerAndAnimValueChooseTheState) {
  Engine engine;
  HeadlessDriver driver(engine);
  auto& unit = engine.CreateObject("unit");
  auto& body = engine.CreateObject("body");
  body.GetTransform().SetParent(&unit.GetTransform(), false);
  auto& anim = unit.AddComponent<Animator>();
  anim.SetController(AnimatorController::Standard(2));
  anim.SetTarget(&body.GetTransform());
  EXPECT_EQ(anim.CurrentState(), "Idle");

  struct Step {
    int anim;
    bool trigger;
    const char* state;
  };
  // The second step sets 500 without the trigger and must stay in Run, as the integer alone moves
  // nothing; the third repeats 500 with the trigger and reaches Attack.
  const Step steps[] = {{400, true, "Run"}, {500, false, "Run"}, {500, true, "Attack"}, {300, true, "Die"},
                        {800, true, "Stun"}, {600, true, "Skill"}, {200, true, "Shoot"}, {100, true, "Idle"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    anim.SetInteger("Anim", s.anim);
    // Set by hash here but read by name below, so both forms must reach the same trigger.
    if (s.trigger) anim.SetTrigger(Animator::StringToHash("Play"));
    driver.Step();
    EXPECT_EQ(anim.CurrentState(), s.state);
    EXPECT_FALSE(anim.IsTriggerSet("Play"));
  }
  EXPECT_EQ(anim.GetInteger(Animator::StringToHash("Anim")), 100);
  // Seven of the eight steps set the trigger; using it up does not lower the count.
  EXPECT_EQ(anim.TriggerCount("Play"), 7);

  // An Anim value without a state keeps the trigger waiting.
  anim.SetInteger("Anim", 999);
  anim.SetTrigger("Play");
  driver.Step();
  EXPECT_EQ(anim.CurrentState(), "Idle");
  EXPECT_TRUE(anim.IsTriggerSet("Play"));
  anim.ResetTrigger("Play");

  // Die falls over and holds; speed 0 freezes the pose.
  anim.Play("Die");
  driver.Steps(60);
  // The y of the rotated up vector is the cosine of the tilt: 1 upright, 0 at 90 degrees.
  EXPECT_NEAR((body.GetTransform().LocalRotation() * Vec3::Up()).y, 0, 1e-3f);  // lying down
  anim.Play("Run", -1, 0.25f);
  // Speed drops to 0 before the next step, so the clip stays at the 0.25 given to Play.
  anim.SetSpeed(0);
  driver.Step();
  const Vec3 frozen = body.GetTransform().LocalPosition();
  driver.Steps(5);
  EXPECT_EQ(body.GetTransform().LocalPosition(), frozen);
  EXPECT_FLOAT_EQ(anim.NormalizedTime(), 0.25f);
  EXPECT_GT(frozen.y, 0.1f);  // mid-bounce, above its rest place

  anim.SetSpeed(1);
  anim.CrossFadeInFixedTime("Idle", 0.2f);
  EXPECT_TRUE(anim.IsInTransition());
  driver.Steps(13);
  EXPECT_FALSE(anim.IsInTransition());
  EXPECT_EQ(anim.CurrentState(), "Idle");

  LogCapture log;
  anim.Play("Fly");
  EXPECT_EQ(anim.CurrentState(), "Idle");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator: no state Fly"));
}

TEST(PlatAnimAnimation, ClipListPlaysCrossFadesAndFiresEvents) {
  Engine engine;
  HeadlessDriver driver(engine);
  auto& obj = engine.CreateObject("critter");
  auto& a = obj.AddComponent<Animation>();
  auto hop = std::make_shared<AnimationClip>("hop", 0.5f, false, [](float t) { return Pose{{0, t, 0}, {}, Vec3::One()}; });
  hop->AddEvent(0.25f, "OnLand");
  a.AddClip(hop);
  a.AddClip(ProceduralClips::Idle(1), "idle");
  std::vector<std::string> events;
  a.SetEventHandler([&](const std::string& f) { events.push_back(f); });

  EXPECT_TRUE(a.HasClip("hop"));
  EXPECT_FALSE(a.Play("swim"));
  EXPECT_EQ(a.LastCall(), "Play swim");
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_TRUE(a.Play("hop"));
  // The 0.5 s clip passes its event at 0.25 s and ends halfway through these steps; the event must
  // still arrive just once.
  driver.Steps(20, 0.05f);  // 1 s: past the end of the clip
  EXPECT_EQ(events, std::vector<std::string>{"OnLand"});
  EXPECT_FALSE(a.IsPlaying());
  // The curve's y equals its time, so the held end pose is 0.5: finishing does not return the
  // object to rest.
  EXPECT_NEAR(obj.GetTransform().LocalPosition().y, 0.5f, 1e-4f);
  a.CrossFade("idle", 0.2f);
  EXPECT_EQ(a.LastCall(), "CrossFade idle");
  EXPECT_TRUE(a.IsPlaying("idle"));
}
