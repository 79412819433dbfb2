// Mouse play: the logical screen, the cursor's shapes, the battle's mouse machine and the unit
// inputs' time gate.
#include <gtest/gtest.h>

#include <cmath>

#include "client/services/boot/GameScreen.h"
#include "client/session/BattleInput.h"
#include "client/session/BattleMouse.h"
#include "client/session/GameCursor.h"
#include "platform/anim/Animation.h"
#include "platform/app/Device.h"
#include "platform/assets/Asset.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"

namespace {

// The logical screen is 10.8 units high with its origin in the centre, and its width follows the
// aspect ratio: 1920x1080 gives 19.2 units, so the corner pixel (0, 0) maps to (-9.6, -5.4). In
// portrait, 1080x1920 gives 10.8 * 1080 / 1920 = 6.075 units, so the right edge lies at 3.0375.
TEST(GameScreen, MapsScreenPointsAroundTheCentre) {
  struct Case {
    plat::Vec2 m_Screen, m_Point, m_Map;
  };
  const Case cases[] = {
      {{1920, 1080}, {960, 540}, {0, 0}},
      {{1920, 1080}, {0, 0}, {-9.6f, -5.4f}},
      {{1920, 1080}, {1920, 1080}, {9.6f, 5.4f}},
      {{1080, 1920}, {540, 960}, {0, 0}},
      {{1080, 1920}, {1080, 0}, {10.8f * 1080 / 1920 / 2, -5.4f}},
      // A screen of no size maps everything to the centre instead of dividing by zero.
      {{0, 0}, {10, 10}, {0, 0}},
  };
  for (const Case& c : cases) {
    const GameScreen screen(c.m_Screen);
    const plat::Vec2 map = screen.GetScreenPtMapPos(c.m_Point, c.m_Screen);
    EXPECT_NEAR(map.x, c.m_Map.x, 1e-4f) << c.m_Screen.x << "x" << c.m_Screen.y;
    EXPECT_NEAR(map.y, c.m_Map.y, 1e-4f) << c.m_Screen.x << "x" << c.m_Screen.y;
    // The zero-sized row matters here, since a plain 0 / 0 aspect ratio would make the width NaN.
    EXPECT_TRUE(std::isfinite(screen.ScreenWidth()));
  }
  EXPECT_FLOAT_EQ(GameScreen({1920, 1080}).ScreenWidth(), 19.2f);
  EXPECT_FLOAT_EQ(GameScreen({1920, 1080}).ScreenHeight(), 10.8f);
  // Made from the engine's screen when none is given; the width stays as it was made.
  plat::Engine engine;
  // The size has to be set before the screen below is made, because the width is fixed at
  // construction: 10.8 * 800 / 400 = 21.6.
  engine.Service<plat::UISystem>().SetScreenSize({800, 400});
  const GameScreen made;
  EXPECT_FLOAT_EQ(made.ScreenWidth(), 21.6f);
  // A width worked out afresh for this square screen would be 10.8, so the unchanged 21.6 shows
  // that it is stored.
  engine.Service<plat::UISystem>().SetScreenSize({400, 400});
  EXPECT_FLOAT_EQ(made.ScreenWidth(), 21.6f);
  // With no size passed, the point is measured against the engine's current 400x400 screen, where
  // (200, 200) is the centre. Against the earlier 800x400 it would lie left of the centre.
  const plat::Vec2 centre = made.GetScreenPtMapPos({200, 200});
  EXPECT_FLOAT_EQ(centre.x, 0);
  EXPECT_FLOAT_EQ(centre.y, 0);
}

TEST(UnitInput, CommandsAreGatedByATenthOfASecondOfSimulationTime) {
  plat::Engine engine;
  UnitAttackInput input;
  EXPECT_FALSE(input.validateInput(QelFloat(1))) << "no agent";
  auto& agent = engine.CreateObject("unit").AddComponent<QelAILibVornAgent_Unit>();
  input.m_Agent = &agent;
  // Without an argument the time comes from the running simulation, so having an agent is not
  // enough when there is none.
  EXPECT_FALSE(input.validateInput()) << "no simulation runs";
  struct Case {
    float m_Last, m_Now;
    bool m_Valid;
  };
  // What counts is the gap since the last input, not the time itself: 0.1 passes after 0 but fails
  // after 0.05, where the gap is only 0.05. A gap of exactly a tenth passes, and a time before the
  // last input (2 -> 1) is refused.
  const Case cases[] = {{0, 0.05f, false}, {0, 0.1f, true}, {0, 0.15f, true}, {0.05f, 0.1f, false}, {0.05f, 0.15f, true}, {2, 1, false}};
  for (const Case& c : cases) {
    // The last input time is written afresh for each row, so no row depends on what the previous
    // call left behind.
    input.m_TimeInput = QelFloat(c.m_Last);
    EXPECT_EQ(input.validateInput(QelFloat(c.m_Now)), c.m_Valid) << c.m_Last << " -> " << c.m_Now;
  }
  // One Init hands the same agent to both the attack and the aim input.
  BattleInput::Instance().Init(&agent);
  EXPECT_EQ(BattleInput::Instance().m_UnitAtkInput.m_Agent.Get(), &agent);
  EXPECT_EQ(BattleInput::Instance().m_AimInput.m_Agent.Get(), &agent);
  EXPECT_EQ(BattleInput::Instance().m_UnitAtkInput.m_iDir, -1);
  // The singleton would otherwise carry this test's agent, which belongs to the local engine, into
  // later tests.
  BattleInput::ReleaseInstance();
}

// A screen canvas with the cursor's parent, its image (with the two animations) and the skill
// indicator.
struct CursorScene {
  // Builds the objects in the order the cursor needs them: parent and image first, then the cursor
  // with its fields filled, and last the step that starts it.
  CursorScene() {
    plat::GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<plat::Canvas>();
    parent = &engine.CreateObject("CursorRoot");
    plat::RectTransform::Of(*parent).SetParent(&canvas.GetTransform(), false);
    plat::GameObject& imageObject = engine.CreateObject("Cursor");
    plat::RectTransform::Of(imageObject).SetParent(&parent->GetTransform(), false);
    image = &imageObject.AddComponent<plat::Image>();
    auto& animation = imageObject.AddComponent<plat::Animation>();
    // Both keys hold the same default pose, so the clips move nothing; the tests look only at
    // which clip is current.
    for (const char* name : {"BlueCircleAnim", "RedCrossAnim"})
      animation.AddClip(plat::AnimationClip::Keyed(name, true, {{0, plat::Pose{}}, {1, plat::Pose{}}}), name);
    indicator = &engine.CreateObject("SkillIndicator");
    plat::GameObject& cursorObject = engine.CreateObject("GameCursor");
    // Kept inactive while its fields are assigned, so that it starts with its image and sprites
    // already in place.
    cursorObject.SetActive(false);
    cursor = &cursorObject.AddComponent<GameCursor>();
    cursor->m_Default = std::make_shared<plat::Sprite>("arrow", nullptr, plat::Vec2{32, 48});
    cursor->m_BlueCircle = std::make_shared<plat::Sprite>("circle", nullptr, plat::Vec2{64, 64});
    cursor->m_RedCross = std::make_shared<plat::Sprite>("cross", nullptr, plat::Vec2{40, 40});
    cursor->m_CursorImage = image;
    cursor->m_goSkillIndicator = indicator;
    cursorObject.SetActive(true);
    driver.Step();  // the cursor starts
  }
  // The engine is declared before the driver because members are built in that order and the
  // driver is constructed from it.
  plat::Engine engine;
  plat::HeadlessDriver driver{engine};
  // These pointers do not own anything: the engine creates the objects, and they are valid only as
  // long as it lives.
  plat::GameObject* parent = nullptr;
  plat::GameObject* indicator = nullptr;
  plat::Image* image = nullptr;
  GameCursor* cursor = nullptr;
};

TEST(GameCursor, EachShapeSetsItsSpriteScaleAnimationAndIndicator) {
  CursorScene s;
  EXPECT_FALSE(s.engine.Service<plat::Device>().CursorVisible()) << "the system cursor hides";
  EXPECT_EQ(s.cursor->CursorType(), GameCursor::eCursor::Default);
  EXPECT_FALSE(s.indicator->ActiveSelf());
  struct Case {
    GameCursor::eCursor m_Shape;
    std::shared_ptr<plat::Sprite> m_Sprite;
    plat::Vec3 m_Local;
    float m_ParentScaleY;
    const char* m_Animation;
    bool m_Indicator;
  };
  const Case cases[] = {
      {GameCursor::eCursor::BlueCircle, s.cursor->m_BlueCircle, {0, 0, 0}, 0.71f, "BlueCircleAnim", false},
      {GameCursor::eCursor::RedCross, s.cursor->m_RedCross, {0, 0, 0}, 1, "RedCrossAnim", false},
      {GameCursor::eCursor::SkillIndicator, nullptr, {0, 0, 0}, 1, "", true},
      // The arrow's top-left corner sits on the mouse.
      {GameCursor::eCursor::Default, s.cursor->m_Default, {16, -24, 0}, 1, "", false},
      {GameCursor::eCursor::None, nullptr, {0, 0, 0}, 1, "", false},
  };
  // Setting the current shape again does nothing, so the rows are ordered to make each one a real
  // change: the cursor starts as Default, and Default comes back only after other shapes.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.m_Shape));
    s.cursor->SetCursor(c.m_Shape);
    EXPECT_EQ(s.cursor->CursorType(), c.m_Shape);
    EXPECT_EQ(s.image->GetSprite(), c.m_Sprite);
    EXPECT_EQ(s.image->Enabled(), c.m_Sprite != nullptr);
    // Shapes without a sprite have no size to compare, and the pointer is null for them.
    if (c.m_Sprite) {
      EXPECT_EQ(s.image->GetGameObject().GetRectTransform()->SizeDelta(), c.m_Sprite->Size());
    }
    // For the 32x48 arrow the centre moves half its width right and half its height down, to (16,
    // -24); the other shapes stay centred on the mouse.
    EXPECT_EQ(s.image->GetGameObject().GetTransform().LocalPosition(), c.m_Local);
    EXPECT_FLOAT_EQ(s.parent->GetTransform().LocalScale().y, c.m_ParentScaleY);
    EXPECT_EQ(s.image->GetGameObject().GetComponent<plat::Animation>()->CurrentClip(), c.m_Animation);
    EXPECT_EQ(s.indicator->ActiveSelf(), c.m_Indicator);
  }
  // The same shape again changes nothing, not even what was moved by hand.
  s.cursor->SetCursor(GameCursor::eCursor::RedCross);
  // A hand-made offset works as a marker: if the shape were applied again, the position would
  // return to (0, 0, 0), as the table shows for the cross.
  s.image->GetGameObject().GetTransform().SetLocalPosition({5, 5, 0});
  s.cursor->SetCursor(GameCursor::eCursor::RedCross);
  EXPECT_EQ(s.image->GetGameObject().GetTransform().LocalPosition(), (plat::Vec3{5, 5, 0}));
  EXPECT_EQ(s.image->GetGameObject().GetComponent<plat::Animation>()->LastCall(), "Play RedCrossAnim");

  // The cursor's parent follows the mouse.
  s.engine.Input().Push({plat::InputEvent::Kind::MouseMove, 0, {300, 200}});
  // The queued mouse move reaches the parent only when a frame runs. The parent takes the screen
  // position, while the image keeps its own local offset beneath it.
  s.driver.Step();
  EXPECT_EQ(s.parent->GetTransform().Position(), (plat::Vec3{300, 200, 0}));
}

TEST(GameCursor, DoesNothingBeforeItHasItsImage) {
  plat::Engine engine;
  GameCursor& cursor = engine.CreateObject("GameCursor").AddComponent<GameCursor>();
  // Without an image the request is dropped, not stored for later, so the type stays None.
  cursor.SetCursor(GameCursor::eCursor::RedCross);
  EXPECT_EQ(cursor.CursorType(), GameCursor::eCursor::None);
}

TEST(BattleMouse, StartsIdleAndShowsAFailedMoveForHalfASecond) {
  CursorScene s;
  // Clearing the shape first makes the Default seen below the work of the mouse machine, as the
  // fixture has already set Default once.
  s.cursor->SetCursor(GameCursor::eCursor::None);
  {
    BattleMouse mouse;
    // Starts at -1 so that the 0 read back proves GetCurState wrote the parameter.
    int64_t param = -1;
    EXPECT_EQ(mouse.GetCurState(param), BattleMouse::eState::Idle);
    EXPECT_EQ(param, 0);
    EXPECT_EQ(s.cursor->CursorType(), GameCursor::eCursor::Default) << "entering a state sets its cursor";
    // Changing to the state it is already in still takes over the new parameter.
    mouse.ChangeState(BattleMouse::eState::Idle, 7);
    EXPECT_EQ(mouse.GetCurState(param), BattleMouse::eState::Idle);
    EXPECT_EQ(param, 7);
    mouse.OnMouseDown();  // no boot object: nothing to map through

    mouse.ShowMoveFailed(*s.cursor, BattleMouse::eState::Idle);
    EXPECT_EQ(s.cursor->CursorType(), GameCursor::eCursor::RedCross);
    s.driver.Steps(24);  // 0.4 s
    EXPECT_EQ(s.cursor->CursorType(), GameCursor::eCursor::RedCross);
    // At 60 steps a second, 24 + 12 = 36 steps make 0.6 s, past the half second. The machine is
    // still in the named state, Idle, so its own cursor comes back.
    s.driver.Steps(12);
    EXPECT_EQ(s.cursor->CursorType(), GameCursor::eCursor::Default);

    // Failed while in another state than the one named: the cross stays.
    mouse.ShowMoveFailed(*s.cursor, BattleMouse::eState::HeroMove);
    // 40 steps are about 0.67 s, long enough for the cross to have gone if the states had matched.
    s.driver.Steps(40);
    EXPECT_EQ(s.cursor->CursorType(), GameCursor::eCursor::RedCross);
    // This call names the current state, so the cross would be taken back in time if the machine
    // lived on; the scope ends first.
    mouse.ShowMoveFailed(*s.cursor, BattleMouse::eState::Idle);
  }
  // The machine is gone before the half second is over.
  s.driver.Steps(40);
  // Once the machine is destroyed, the pending return to its cursor must not run, so the cross
  // stays even after the time is up.
  EXPECT_EQ(s.cursor->CursorType(), GameCursor::eCursor::RedCross);
}

}  // namespace
