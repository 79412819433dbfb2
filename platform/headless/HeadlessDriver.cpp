// The headless driver.
#include "platform/headless/HeadlessDriver.h"

#include <cstdio>

#include "platform/input/InputState.h"
#include "platform/render/RenderWorld.h"

namespace plat {

namespace {
std::string Format(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g,%g,%g)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}

void Dump(const Transform& t, int depth, bool withPose, std::string& out) {
  const GameObject& o = t.GetGameObject();
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += o.Name();
  if (!o.ActiveSelf()) out += " [inactive]";
  if (withPose) out += " local=" + Format(t.LocalPosition()) + " world=" + Format(t.Position());
  out += '\n';
  for (const Transform* c : t.Children()) Dump(*c, depth + 1, withPose, out);
}
}  // namespace

HeadlessDriver::HeadlessDriver(Engine& engine, std::int64_t startLocalTicks)
    : m_Engine(engine), m_Clock(startLocalTicks) {
  SetClock(&m_Clock);
  engine.Service<InputState>();  // reads every frame from the first
  // Most frames of a headless run are never looked at: drawn only when read (a backend that
  // shows its frames, an offscreen picture, still gets every one).
  engine.Service<RenderWorld>().SetDrawOnRead(true);
}

HeadlessDriver::~HeadlessDriver() {
  if (&plat::Clock() == &m_Clock) SetClock(nullptr);
}

void HeadlessDriver::Step(float dt) {
  m_Clock.AdvanceSeconds(dt);
  m_Engine.Step(dt);
}

void HeadlessDriver::Steps(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

bool HeadlessDriver::StepUntil(const std::function<bool()>& done, int maxFrames, float dt) {
  for (int i = 0; i < maxFrames; ++i) {
    Step(dt);
    if (done()) return true;
  }
  return false;
}

void HeadlessDriver::Push(InputEvent::Kind kind, int id, Vec2 position) {
  m_Engine.Input().Push({kind, id, position});
}

std::string HeadlessDriver::DumpTree(bool withPose) const {
  std::string out;
  for (const GameObject* root : m_Engine.Roots()) Dump(root->GetTransform(), 0, withPose, out);
  return out;
}

}  // namespace plat
