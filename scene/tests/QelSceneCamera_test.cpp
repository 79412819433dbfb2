// The mouse orbit camera: it keeps looking at its pivot, its orbit speed decays, a held button
// with a sideways move adds |m|^1.5 degrees, and right clicks toggle the zoomed field of view.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/headless/HeadlessDriver.h"
#include "platform/render/Camera.h"
#include "scene/camera/CameraRotate.h"

namespace {

// With this step the decay of kDt * 10 takes one sixth of the orbit speed in each frame.
constexpr float kDt = 1.0f / 60;

// The engine comes first because members are initialised in the order of declaration and all the
// others are made from it.
struct World {
    plat::Engine m_Engine;
    plat::HeadlessDriver m_Driver{m_Engine};
    plat::GameObject& m_CamObject = m_Engine.CreateObject("Main Camera");
    plat::Camera& m_Camera = m_CamObject.AddComponent<plat::Camera>();
    CameraRotate& m_Rotate = m_Engine.CreateObject("Orbit").AddComponent<CameraRotate>();
    World() {
        m_CamObject.GetTransform().SetPosition({0, 5, -10});
        m_Camera.SetFieldOfView(40);
        m_Rotate.cam = &m_CamObject;
        Mouse(plat::InputEvent::Kind::MouseMove, 0, {100, 100});  // the pointer rests here from now on
        m_Driver.Step(kDt);  // started
    }
    void Mouse(plat::InputEvent::Kind kind, int button, plat::Vec2 at) { m_Engine.Input().Push({kind, button, at}); }
    // The bearing of the camera around the origin, 0 along +z. The start at z = -10 gives 180.
    float Yaw() const {
        const plat::Vec3 p = m_CamObject.GetTransform().Position();
        return std::atan2(p.x, p.z) * 180.0f / 3.14159265f;
    }
};

TEST(QelSceneCamera, WithoutInputItLooksAtThePivotWhileTheOrbitDecays) {
    World w;
    w.m_Rotate.rotationVelocity.x = 12;
    const float yawBefore = w.Yaw();
    w.m_Driver.Step(kDt);
    // 12 - 12 / 6 = 10: the camera turns by the speed that is left after the decay.
    const float expected = 12 - 12 * (kDt * 10);
    EXPECT_NEAR(w.m_Rotate.rotationVelocity.x, expected, 1e-4);
    // The turn crosses the seam of atan2: 180 plus 10 reads as -170, a difference of -350, which
    // std::remainder brings back to 10.
    EXPECT_NEAR(std::remainder(w.Yaw() - yawBefore, 360.0f), expected, 1e-2) << "turned about the origin";
    EXPECT_NEAR(w.m_CamObject.GetTransform().Position().y, 5, 1e-4);
    // Each step leaves 5/6 of the speed, so after 120 steps next to nothing of the 12 remains.
    w.m_Driver.Steps(120, kDt);
    EXPECT_NEAR(w.m_Rotate.rotationVelocity.x, 0, 1e-6);
    const plat::Transform& t = w.m_CamObject.GetTransform();
    const plat::Vec3 toPivot = (w.m_Rotate.pivot - t.Position()).Normalized();
    w.m_Driver.Step(kDt);
    EXPECT_NEAR(plat::Vec3::Dot(t.Forward(), toPivot), 1, 1e-4);
}

TEST(QelSceneCamera, AHeldButtonTurnsByTheMovePowerOneAndAHalf) {
    struct Case {
        const char* m_Name;
        int m_Button;
        float m_MovePixels;  // "Mouse X" is a tenth of the pixels moved
        bool m_Clicking;
        float m_Added;
    };
    // A move of -20 pixels is -2 on "Mouse X", and 2^1.5 = 2.828 with the sign of the move put
    // back.
    const Case cases[] = {
        {"left button, 2 to the left", 0, -20, false, -2.8284271f},
        {"right button, 1 to the right", 1, 10, false, 1.0f},
        {"no button held", -1, -20, false, 0},
        {"a UI button is being clicked", 0, -20, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.m_Name);
        World w;
        w.m_Rotate.clickingButton = k.m_Clicking;
        if (k.m_Button >= 0) w.Mouse(plat::InputEvent::Kind::MouseDown, k.m_Button, {100, 100});
        // The press gets a frame of its own, without any movement, so that the button is already
        // held when the move arrives.
        w.m_Driver.Step(kDt);
        w.Mouse(plat::InputEvent::Kind::MouseMove, 0, {100 + k.m_MovePixels, 100});
        w.m_Driver.Step(kDt);
        // What the move adds decays in the same frame: -2.828 x 5/6 = -2.357.
        EXPECT_NEAR(w.m_Rotate.rotationVelocity.x, k.m_Added * (1 - kDt * 10), 1e-4);
    }
}

TEST(QelSceneCamera, TwoRightClicksReturnTheFieldOfViewTo40) {
    World w;
    // Press and release fall in separate frames, so one call is one complete click and toggles the
    // zoom once.
    auto click = [&w] {
        w.Mouse(plat::InputEvent::Kind::MouseDown, 1, {10, 10});
        w.m_Driver.Step(kDt);
        w.Mouse(plat::InputEvent::Kind::MouseUp, 1, {10, 10});
        w.m_Driver.Step(kDt);
    };
    click();
    EXPECT_TRUE(w.m_Rotate.isZoomed);
    // The field of view glides instead of jumping, so the test allows a second to zoom in and two
    // seconds to return.
    w.m_Driver.Steps(60, kDt);
    EXPECT_LT(w.m_Camera.FieldOfView(), 22.1f);
    click();
    EXPECT_FALSE(w.m_Rotate.isZoomed);
    w.m_Driver.Steps(120, kDt);
    EXPECT_NEAR(w.m_Camera.FieldOfView(), 40, 1e-2);
}

}  // namespace
