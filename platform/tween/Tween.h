// Tweens: a value moved from where it is to a goal over a duration, each frame after the
// routines (scaled time). Linear unless an ease is set. A tween made in a frame first moves
// in the next one; it is dropped silently when its target dies, and calls its completion
// callback when it reaches its end. The helpers answer a TweenRef, a weak handle that reads
// none once the tween is gone, so keeping one and killing later is always safe.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"

namespace plat {

class Engine;
class Transform;

using EaseFunction = std::function<float(float)>;

class Tween : public Object {
 public:
  Tween(Ref<Component> target, float duration);
  ~Tween() override;
  Tween& OnComplete(std::function<void()> call);
  Tween& SetEase(EaseFunction ease);
  // Runs on unscaled time (screens that move while the game is paused).
  Tween& SetUnscaled(bool unscaled = true);
  bool IsUnscaled() const { return m_Unscaled; }
  // Stops it where it is; with `complete` it first jumps to the end and calls back.
  virtual void Kill(bool complete = false);
  float Duration() const { return m_Duration; }
  float Elapsed() const { return m_Elapsed; }
  bool IsDone() const { return m_Done; }
  // Still to run: not ended, not killed, its target (if it had one) alive.
  bool IsActive() const { return !m_Done && !TargetGone(); }
  Component* Target() const { return m_Target.Get(); }
  // Whether it tweens `c` (a sequence: whether one of its steps does).
  virtual bool Tweens(const Component& c) const { return m_Target.Get() == &c; }
  // Whether `t` is one of its steps, at any depth (a plain tween holds none).
  virtual bool Holds(const Tween& t) const { return (void)t, false; }

  // Moves by `dt`; answers the time left over once it ends, or a negative number while it runs.
  virtual float Advance(float dt);

 protected:
  virtual void Begin() {}
  virtual void Apply(float /*t*/) {}
  bool TargetGone() const { return m_HasTarget && !m_Target; }

 private:
  friend class TweenRunner;
  void Finish();
  Ref<Component> m_Target;
  bool m_HasTarget;
  float m_Duration;
  float m_Elapsed = 0;
  bool m_Begun = false;
  bool m_Done = false;
  bool m_Unscaled = false;
  std::int64_t m_MadeInFrame = -1;
  EaseFunction m_Ease;
  std::function<void()> m_OnComplete;
};

// Tween of any value through a getter and a setter (anchored positions, fills, alphas, ...).
template <class T>
class ValueTween : public Tween {
 public:
  using Lerp = std::function<T(const T&, const T&, float)>;
  ValueTween(Ref<Component> target, std::function<T()> get, std::function<void(const T&)> set, T to, float duration,
             Lerp lerp)
      : Tween(target, duration), m_Get(std::move(get)), m_Set(std::move(set)), m_To(to), m_Lerp(std::move(lerp)) {}

 protected:
  void Begin() override { m_From = m_Get(); }
  void Apply(float t) override { m_Set(m_Lerp(m_From, m_To, t)); }

 private:
  std::function<T()> m_Get;
  std::function<void(const T&)> m_Set;
  T m_From{}, m_To;
  Lerp m_Lerp;
};

// Tweens, intervals and callbacks one after another. A step may kill the sequence (then no
// later step runs) or complete it (the steps left run once each, in order).
class Sequence : public Tween {
 public:
  Sequence() : Tween(nullptr, 0) {}
  // Takes the tween out of the runner; it starts when the ones before it end. The sequence
  // itself, or a sequence that holds this one, is refused with an error (a loop of owners).
  Sequence& Append(Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> call);
  float Advance(float dt) override;
  // With `complete`, every step left runs to its end (callbacks included) first.
  void Kill(bool complete = false) override;
  bool Tweens(const Component& c) const override;
  bool Holds(const Tween& t) const override;

 private:
  struct Step {
    std::unique_ptr<Tween> m_Tween;
    float m_Interval = 0;
    std::function<void()> m_Call;
  };
  std::vector<Step> m_Steps;
  std::size_t m_At = 0;
  float m_IntervalLeft = -1;
};

// A weak handle to a tween. Every call does nothing once the tween has ended, was killed or
// lost its target; calls chain.
class TweenRef {
 public:
  TweenRef() = default;
  explicit TweenRef(Tween* tween) : m_Tween(tween) {}
  // The tween while it runs (or waits to), else none.
  Tween* Get() const;
  bool IsActive() const { return Get() != nullptr; }
  explicit operator bool() const { return IsActive(); }
  TweenRef& OnComplete(std::function<void()> call);
  TweenRef& SetEase(EaseFunction ease);
  TweenRef& SetUnscaled(bool unscaled = true);
  void Kill(bool complete = false);

 protected:
  Ref<Tween> m_Tween;
};

class SequenceRef : public TweenRef {
 public:
  SequenceRef() = default;
  explicit SequenceRef(Sequence* s) : TweenRef(s) {}
  // A tween that is already gone adds nothing.
  SequenceRef& Append(const TweenRef& tween);
  SequenceRef& AppendInterval(float seconds);
  SequenceRef& AppendCallback(std::function<void()> call);
  SequenceRef& OnComplete(std::function<void()> call);
  SequenceRef& SetUnscaled(bool unscaled = true);

 private:
  Sequence* Seq() const { return static_cast<Sequence*>(Get()); }
};

// The engine's tweens; runs in the timer phase of every frame.
class TweenRunner {
 public:
  explicit TweenRunner(Engine& engine);
  // Adds a tween; the reference is good for setting it up now, hold a TweenRef beyond that.
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Adopt(std::move(owned));
    return ref;
  }
  // Removes a running tween from the list and hands it over (to a sequence).
  std::unique_ptr<Tween> Take(Tween& tween);
  void KillTarget(const Component& target, bool complete = false);
  std::size_t RunningCount() const;

 private:
  void Adopt(std::unique_ptr<Tween> t);
  void Tick();
  Engine& m_Engine;
  std::vector<std::unique_ptr<Tween>> m_Tweens;
};

// [SECTION] The tweens the screens use
TweenRef MoveTo(Transform& t, Vec3 to, float duration);
TweenRef MoveLocalTo(Transform& t, Vec3 to, float duration);
TweenRef RotateTo(Transform& t, Quat to, float duration);
// Turns the local rotation to the Euler angles (degrees) the shorter way.
TweenRef LocalRotateTo(Transform& t, Vec3 eulerDeg, float duration);
TweenRef ScaleTo(Transform& t, Vec3 to, float duration);
// Moves to the point along `jumps` equal arcs rising `height` above the straight line (world or
// local position).
TweenRef JumpTo(Transform& t, Vec3 to, float height, int jumps, float duration);
TweenRef LocalJumpTo(Transform& t, Vec3 to, float height, int jumps, float duration);
// From the current world position through `points` along a Catmull-Rom curve (end points
// doubled), `samplesPerSegment` samples per segment, at constant speed.
TweenRef PathTo(Transform& t, std::vector<Vec3> points, float duration, int samplesPerSegment = 10);
TweenRef FloatTo(Component& target, std::function<float()> get, std::function<void(float)> set, float to, float d);
TweenRef Vec2To(Component& target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float d);
TweenRef ColorTo(Component& target, std::function<Color()> get, std::function<void(Color)> set, Color to, float d);
// Fades only the alpha channel of a colour.
TweenRef AlphaTo(Component& target, std::function<Color()> get, std::function<void(Color)> set, float to, float d);
SequenceRef NewSequence(Engine& engine);
// Kills every tween of the target, and every sequence that holds one.
void KillTweens(Component& target, bool complete = false);

// The Catmull-Rom sample polyline PathTo follows (exposed for tests and line drawing).
std::vector<Vec3> SamplePath(const std::vector<Vec3>& points, int samplesPerSegment);

}  // namespace plat
