// Drives an engine without a window: steps it by a given delta, injects touches and keys (its
// input state is made at once, so no frame's input is missed), dumps the object tree, captures
// the log and holds a manual wall clock that moves with the steps (installed while it lives).
// Its engine's render world draws on read: a frame nobody reads is not drawn.
#pragma once
#include <functional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace plat {

class HeadlessDriver {
 public:
  explicit HeadlessDriver(Engine& engine, std::int64_t startLocalTicks = kUnixEpochTicks);
  ~HeadlessDriver();
  HeadlessDriver(const HeadlessDriver&) = delete;
  HeadlessDriver& operator=(const HeadlessDriver&) = delete;

  void Step(float dt = 1.0f / 60.0f);
  void Steps(int frames, float dt = 1.0f / 60.0f);
  // Steps until `done` holds (checked after each frame) or `maxFrames` have run.
  bool StepUntil(const std::function<bool()>& done, int maxFrames, float dt = 1.0f / 60.0f);

  // Events arrive in the next frame's input phase, in the order given.
  void TouchDown(int finger, Vec2 position) { Push(InputEvent::Kind::TouchDown, finger, position); }
  void TouchMove(int finger, Vec2 position) { Push(InputEvent::Kind::TouchMove, finger, position); }
  void TouchUp(int finger, Vec2 position) { Push(InputEvent::Kind::TouchUp, finger, position); }
  void TouchCancel(int finger, Vec2 position) { Push(InputEvent::Kind::TouchCancel, finger, position); }
  void KeyDown(int key) { Push(InputEvent::Kind::KeyDown, key, {}); }
  void KeyUp(int key) { Push(InputEvent::Kind::KeyUp, key, {}); }

  // One line per object, depth-first in child order, two spaces per level:
  //   name [inactive] local=(x,y,z) world=(x,y,z)
  std::string DumpTree(bool withPose = true) const;
  const LogCapture& Log() const { return m_Log; }
  LogCapture& Log() { return m_Log; }
  ManualClock& Clock() { return m_Clock; }
  Engine& GetEngine() { return m_Engine; }

 private:
  void Push(InputEvent::Kind kind, int id, Vec2 position);
  Engine& m_Engine;
  LogCapture m_Log;
  ManualClock m_Clock;
};

}  // namespace plat
