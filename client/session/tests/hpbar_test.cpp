// The unit's world-space bar: the fill from the left edge, crowns and badges by star and by
// whether the bars show, the stack marker, and the late-frame facing with its threshold.
#include <gtest/gtest.h>

#include "client/session/HpBar.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"

namespace {

class QelSessionHpBar : public ::testing::Test {
 protected:
  QelSessionHpBar() {
    plat::GameObject& cam = m_Engine.CreateObject("MainCamera");
    cam.SetTag("MainCamera");
    cam.AddComponent<plat::Camera>();
    cam.GetTransform().SetPosition({0, 8, -6});
    cam.GetTransform().LookAt({0, 0, 0});
    m_Camera = &cam.GetTransform();
    HpBar::RegisterStandIns(m_Engine.Service<plat::Resources>());
    m_Unit = &m_Engine.CreateObject("Unit");
    plat::GameObject& bar = plat::Instantiate(m_Engine, *m_Engine.Service<plat::Resources>().Load<plat::Template>(HpBar::kStandInTemplate),
                                              &m_Unit->GetTransform());
    bar.GetTransform().SetLocalPosition({0, 2.5f, 0});
    m_Bar = bar.GetComponent<HpBar>();
    // Gives the new components one frame before a test reads them.
    m_Driver.Step();
  }
  // A missing object counts as hidden, so a false result alone does not prove that the object
  // exists. ActiveSelf looks at the object's own flag and not at its parents.
  bool Shown(const plat::Ref<plat::GameObject>& o) const { return o.Get() && o->ActiveSelf(); }
  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver{m_Engine};
  plat::Transform* m_Camera = nullptr;
  plat::GameObject* m_Unit = nullptr;
  HpBar* m_Bar = nullptr;
};

// The fill is scaled around its centre, so it must shift left by half of what it loses: x = -(1 -
// value) * width / 2. For value 0.25 and width 0.9 that is -0.75 * 0.45 = -0.3375. Values are
// clamped to 0..1 first, so -0.2 gives scale 0 and x -1.
TEST_F(QelSessionHpBar, SetBarClampsTheFillAndKeepsItsLeftEdge) {
  plat::GameObject& o = m_Engine.CreateObject("Bar");
  // The x of 9 appears in no expected result, which shows that SetBar sets the position outright
  // and does not add to the old one.
  o.GetTransform().SetLocalPosition({9, 3, 4});
  o.GetTransform().SetLocalScale({1, 2, 3});
  struct Case {
    float m_Value, m_Width, m_ScaleX, m_X;
  };
  for (const Case& c : {Case{1.5f, 2, 1, 0}, Case{-0.2f, 2, 0, -1}, Case{0.5f, 2, 0.5f, -0.5f}, Case{0.25f, 0.9f, 0.25f, -0.3375f}}) {
    SCOPED_TRACE(c.m_Value);
    HpBar::SetBar(&o.GetTransform(), c.m_Value, c.m_Width);
    EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().x, c.m_ScaleX);
    EXPECT_FLOAT_EQ(o.GetTransform().LocalPosition().x, c.m_X);
    EXPECT_EQ(o.GetTransform().LocalScale().y, 2);  // the rest stays
    EXPECT_EQ(o.GetTransform().LocalPosition().y, 3);
    EXPECT_EQ(o.GetTransform().LocalPosition().z, 4);
  }
  HpBar::SetBar(nullptr, 1, 1);  // no bar: nothing
}

TEST_F(QelSessionHpBar, TheBarsTheirBadgeAndTheCrownFollowTheStarAndWhetherTheBarsShow) {
  ASSERT_NE(m_Bar, nullptr);
  EXPECT_FLOAT_EQ(m_Bar->mBarWidth, 0.9f);
  EXPECT_FLOAT_EQ(m_Bar->SprBlueBar->GetTransform().LocalScale().x, 0);  // the mana starts empty
  EXPECT_FALSE(Shown(m_Bar->ChannelObj));
  EXPECT_FALSE(Shown(m_Bar->stackIndicator));
  struct Case {
    int m_Star;
    bool m_Show;
    bool m_HpCrown, m_OnlyCrown;
    std::size_t m_Sprite;
  };
  // One bar runs through all the cases, so each also tests the change from the one before. A crown
  // appears from star 2 on, at the bars while they show and on its own while they are hidden; its
  // sprite index is the star minus 2.
  for (const Case& c : {Case{1, true, false, false, 0}, Case{1, false, false, false, 0}, Case{2, true, true, false, 0},
                        Case{2, false, false, true, 0}, Case{3, false, false, true, 1}, Case{3, true, true, false, 1}}) {
    SCOPED_TRACE(std::to_string(c.m_Star) + (c.m_Show ? " shown" : " hidden"));
    m_Bar->SetStar(c.m_Star);
    m_Bar->ShowHpMp(c.m_Show);
    EXPECT_EQ(Shown(m_Bar->HpCrown), c.m_HpCrown);
    EXPECT_EQ(Shown(m_Bar->OnlyCrown), c.m_OnlyCrown);
    EXPECT_EQ(Shown(m_Bar->HpLevel), c.m_Show);
    EXPECT_EQ(Shown(m_Bar->OnlyLevel), !c.m_Show);
    // The bars are switched through the parent of the fill sprite, so that is the object to check.
    EXPECT_EQ(m_Bar->SprRdBar->GetTransform().Parent()->GetGameObject().ActiveSelf(), c.m_Show);
    // Star 1 shows no crown, so its sprite entry in the table is only a filler.
    if (c.m_Star > 1) {
      EXPECT_EQ(m_Bar->ImgHpCrown->GetSprite(), m_Bar->SpriteCrowns[c.m_Sprite]);
      EXPECT_EQ(m_Bar->ImgOnlyCrown->GetSprite(), m_Bar->SpriteCrowns[c.m_Sprite]);
    }
  }
  m_Bar->SetChannel(0.4f);
  EXPECT_TRUE(Shown(m_Bar->ChannelObj));
  // Hiding must also empty the fill, or the next channel would begin with the 0.4 left from this
  // one.
  m_Bar->HideChannel();
  EXPECT_FALSE(Shown(m_Bar->ChannelObj));
  EXPECT_FLOAT_EQ(m_Bar->SprChannelBar->GetTransform().LocalScale().x, 0);
  m_Bar->Init(true);
  EXPECT_EQ(m_Bar->SprRdBar->GetSprite(), m_Bar->SprRed);
  m_Bar->Init(false);
  EXPECT_EQ(m_Bar->SprRdBar->GetSprite(), m_Bar->SprGreen);
  m_Bar->SetStackIndicatorAct(true);
  EXPECT_TRUE(Shown(m_Bar->stackIndicator));
}

TEST_F(QelSessionHpBar, TheBarSlidesTowardsTheCameraAndStaysForAMoveBelowTheThreshold) {
  m_Driver.Step();
  plat::Transform& t = m_Bar->GetTransform();
  // Towards the camera (behind the unit, at -z): 0.55 along the camera's direction on the plane.
  const plat::Vec3 start = t.LocalPosition();
  EXPECT_NEAR(start.x, 0, 1e-4f);
  EXPECT_NEAR(start.y, 2.5f, 1e-4f);
  // The camera's unit direction is (0, -0.8, 0.6). The range therefore admits 0.55 * 0.6 = 0.33 as
  // well as the full 0.55.
  EXPECT_LT(start.z, -0.3f);
  EXPECT_GE(start.z, -0.55f);
  // A dot product of 1 between unit vectors means they are parallel: the bar takes the camera's
  // own direction and does not turn towards the camera's position.
  EXPECT_NEAR(plat::Vec3::Dot(t.Forward(), m_Camera->Forward()), 1, 1e-4f);
  // A camera move that changes the facing vector by less than the threshold leaves it.
  m_Camera->SetPosition(m_Camera->Position() + plat::Vec3{0.002f, 0, 0});
  // Read after the camera has moved but before the step, so the comparison covers just the frame
  // that must change nothing. It is exact, because a bar left alone keeps its very values.
  const plat::Quat facing = t.Rotation();
  m_Driver.Step();
  EXPECT_EQ(t.LocalPosition(), start);
  EXPECT_EQ(t.Rotation(), facing);
  // A real move: the bar follows.
  m_Camera->SetPosition({6, 8, 0});
  // The direction depends on the position, so LookAt must follow the move. It is now (-0.6, -0.8,
  // 0), and the bar slides towards +x.
  m_Camera->LookAt({0, 0, 0});
  m_Driver.Step();
  // The limit lies just under 0.55 * 0.6 = 0.33, the smaller of the two slides the earlier range
  // allows.
  EXPECT_GT(t.LocalPosition().x, 0.3f);
  EXPECT_NEAR(plat::Vec3::Dot(t.Forward(), m_Camera->Forward()), 1, 1e-4f);
}

}  // namespace
