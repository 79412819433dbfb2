// A mouse orbit camera for looking at a model or a scene: a held mouse button and a sideways move
// spin the camera about the vertical axis through the world origin with a little inertia, always
// looking at a pivot; a right click toggles a zoomed field of view.
#pragma once
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

class CameraRotate : public plat::Component {
public:
    plat::Ref<plat::GameObject> cam;  // the object with the camera
    plat::Vec2 rotationVelocity;      // x: the orbit speed in degrees per frame
    float zoom = 22;                  // field of view when zoomed
    float normal = 40;                // field of view otherwise
    float smooth = 5;                 // how fast the field of view follows
    plat::Vec3 pivot{0, 1, 0};        // what the camera looks at
    bool clickingButton = false;      // while set, the mouse does not turn the camera
    float PlusY = 0;
    bool isZoomed = false;

protected:
    void Update() override;
};
