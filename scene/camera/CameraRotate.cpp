// The mouse orbit camera's per-frame turn and field-of-view follow.
#include "scene/camera/CameraRotate.h"

#include <algorithm>
#include <cmath>

#include "platform/input/InputState.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"

// Turns the camera object about the vertical axis and eases its field of view, once per frame.
// Mouse movement adds to a stored velocity, damping takes part of it away, and the rest is applied
// as this frame's angle, so the spin runs out after the button is released. Without a camera
// object nothing happens.
void CameraRotate::Update() {
    plat::GameObject* object = cam.Get();
    if (object == nullptr) return;
    plat::Engine& engine = GetEngine();
    const plat::InputState& input = engine.Service<plat::InputState>();
    const float dt = engine.Time().DeltaTime();
    plat::Transform& t = object->GetTransform();
    t.LookAt(pivot);
    if (!clickingButton && (input.GetMouseButton(0) || input.GetMouseButton(1))) {
        const float m = input.GetAxis("Mouse X");
        rotationVelocity.x += std::pow(std::fabs(m), 1.5f) * (m > 0 ? 1.0f : (m < 0 ? -1.0f : 0.0f));
    }
    // Sheds a share of the speed: at dt 0.02 a fifth goes, so 8 becomes 6.4. The cap at 1 stops a
    // long frame from reversing the spin.
    rotationVelocity.x += (0 - rotationVelocity.x) * std::min(1.0f, dt * 10);
    t.RotateAround({0, 0, 0}, plat::Vec3::Up(), rotationVelocity.x);
    if (input.GetMouseButtonDown(1)) isZoomed = !isZoomed;
    if (plat::Camera* camera = object->GetComponent<plat::Camera>()) {
        const float target = isZoomed ? zoom : normal;
        const float fov = camera->FieldOfView();
        // Covers a share of the remaining gap: with smooth 5 and dt 0.02, going from 40 towards 22
        // gives 38.2.
        camera->SetFieldOfView(fov + (target - fov) * std::min(1.0f, dt * smooth));
    }
}
