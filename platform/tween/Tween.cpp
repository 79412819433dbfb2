// Tween timing, sequences, the runner and the transform, colour and path tweens.
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace plat {

// [SECTION] Tween

Tween::Tween(Ref<Component> target, float duration)
    : m_Target(target), m_HasTarget(static_cast<bool>(target)), m_Duration(duration > 0 ? duration : 0) {}
Tween::~Tween() = default;

// Holds one callback: a second call replaces the first.
Tween& Tween::OnComplete(std::function<void()> call) {
  m_OnComplete = std::move(call);
  return *this;
}

// The ease gets progress from 0 to 1, and its result is not clamped, so an ease may overshoot the
// goal on the way. An empty function means linear.
Tween& Tween::SetEase(EaseFunction ease) {
  m_Ease = std::move(ease);
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  m_Unscaled = unscaled;
  return *this;
}

// Without `complete` this just marks the tween done: the value stays where it is, no callback
// runs, and the runner drops it in its next Tick. A tween whose target is gone ends the same way
// even with `complete`.
void Tween::Kill(bool complete) {
  if (m_Done) return;
  if (complete && !TargetGone()) {
    // A tween killed before its first step has not read its start yet, and Apply relies on what
    // Begin stores.
    if (!m_Begun) {
      m_Begun = true;
      Begin();
    }
    m_Elapsed = m_Duration;
    // The ease is asked for its value at 1, so one that returns to 0 ends where it would have
    // ended by itself.
    Apply(m_Ease ? m_Ease(1) : 1);
    Finish();
    return;
  }
  m_Done = true;
}

void Tween::Finish() {
  // Set before the callback, so a Kill from inside it returns at once and the callback cannot run
  // twice.
  m_Done = true;
  if (m_OnComplete) {
    // Moved to a local so that the function stays alive while it runs, even if it sets a new
    // callback on this tween.
    auto call = std::move(m_OnComplete);
    Engine::SafeCall(call);
  }
}

// The time left over lets a sequence start its next step within the same frame. With duration 1,
// elapsed 0.9 and dt 0.3, elapsed becomes 1.2, t is clamped to 1 and about 0.2 is returned. From
// elapsed 0.5 the same dt gives -1, still running. A tween already done returns dt unspent.
float Tween::Advance(float dt) {
  if (m_Done) return dt;
  if (TargetGone()) {
    m_Done = true;  // no callback: there is nothing left to tween
    return dt;
  }
  if (!m_Begun) {
    m_Begun = true;
    Begin();
  }
  m_Elapsed += dt;
  const float left = m_Elapsed - m_Duration;
  // A zero duration goes straight to the end and avoids dividing by zero.
  const float t = m_Duration > 0 ? Clamp01(m_Elapsed / m_Duration) : 1.0f;
  Apply(m_Ease ? m_Ease(t) : t);
  // Exactly 0 left counts as ended, which is why "running" needs a negative answer.
  if (left < 0) return -1;
  m_Elapsed = m_Duration;
  Finish();
  return left;
}

// [SECTION] Sequence

void Sequence::Kill(bool complete) {
  if (IsDone()) return;
  // The step is passed before it runs, so a step that kills or completes the sequence again
  // goes on from the next one instead of running itself once more.
  if (complete)
    while (m_At < m_Steps.size() && !IsDone()) {
      Step& s = m_Steps[m_At++];
      if (Tween* t = s.m_Tween.get()) {
        t->Kill(true);
      } else if (s.m_Call) {
        // Copied because the callback may append to this sequence; m_Steps could then move and
        // destroy the function while it runs.
        auto call = s.m_Call;
        Engine::SafeCall(call);
      }
    }
  // The base has no target, no duration and empty Begin and Apply here, so this just marks the
  // sequence done and, with `complete`, calls back after all the steps. If a step has already
  // ended the sequence, it does nothing.
  Tween::Kill(complete);
}

// Steps stay in m_Steps after they end, so a live target still matches once its own step is over,
// and KillTarget then ends the whole sequence.
bool Sequence::Tweens(const Component& c) const {
  for (const Step& s : m_Steps)
    if (s.m_Tween && s.m_Tween->Tweens(c)) return true;
  return false;
}

bool Sequence::Holds(const Tween& t) const {
  for (const Step& s : m_Steps)
    if (s.m_Tween && (s.m_Tween.get() == &t || s.m_Tween->Holds(t))) return true;
  return false;
}

Sequence& Sequence::Append(Tween& tween) {
  // Each sequence owns its steps, so a loop would keep itself alive for ever and make Holds and
  // Tweens recurse without end.
  if (&tween == this || tween.Holds(*this)) {
    Log::Error("A sequence cannot hold itself: the tween holds this sequence already");
    return *this;
  }
  Step s;
  // The tween has to come out of the runner that owns it. A nested sequence has no target, so the
  // current engine is used for it.
  if (Engine* e = tween.Target() ? &tween.Target()->GetEngine() : Engine::Current())
    s.m_Tween = e->Service<TweenRunner>().Take(tween);
  // Take finds nothing when the tween is already a step elsewhere; it then stays there and no step
  // is added.
  if (s.m_Tween) m_Steps.push_back(std::move(s));
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  Step s;
  // A negative wait becomes 0, which is passed without using any time.
  s.m_Interval = seconds > 0 ? seconds : 0;
  m_Steps.push_back(std::move(s));
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> call) {
  Step s;
  // An empty function leaves a step with neither tween nor call, which runs as an interval of 0.
  s.m_Call = std::move(call);
  m_Steps.push_back(std::move(s));
  return *this;
}

// Passes each step's leftover time to the next. With dt 0.5, a tween with 0.2 to go leaves 0.3; a
// following interval of 1 drops to 0.7 and the answer is -1.
float Sequence::Advance(float dt) {
  if (IsDone()) return dt;
  float left = dt;
  while (m_At < m_Steps.size()) {
    Step& s = m_Steps[m_At];
    if (Tween* t = s.m_Tween.get()) {
      left = t->Advance(left);  // its completion callback may kill or complete this sequence
      if (left < 0) return -1;
      // Moved on after the tween has ended. If its callback completes the sequence, Kill meets
      // this tween again, but it is already marked done and ignores the call.
      ++m_At;
    } else if (s.m_Call) {
      auto call = s.m_Call;
      ++m_At;
      Engine::SafeCall(call);
    } else {
      // -1 marks an interval that has not started, so its length is loaded once and not again in
      // every frame.
      if (m_IntervalLeft < 0) m_IntervalLeft = s.m_Interval;
      m_IntervalLeft -= left;
      if (m_IntervalLeft > 0) return -1;
      // What the interval did not need goes on: with 0.3 to wait and 0.4 given, m_IntervalLeft is
      // -0.1 and 0.1 is left.
      left = -m_IntervalLeft;
      m_IntervalLeft = -1;
      ++m_At;
    }
    // The step may have killed the sequence; without this test the later steps would still run.
    if (IsDone()) return left;
  }
  // No steps are left, so this goes straight to the base and the completion callback. A sequence
  // without steps ends here on its first Advance.
  Kill(true);
  return left;
}

// [SECTION] Runner

TweenRunner::TweenRunner(Engine& engine) : m_Engine(engine) {
  // The system keeps a pointer to this runner, so the runner must stay at its address for as long
  // as the engine calls it.
  engine.AddSystem(FramePhase::Timers, [this] { Tick(); });
}

// The frame number is what Tick compares to hold a new tween back until the next frame. Growing
// the vector moves the pointers but not the tweens, so references from Add stay good.
void TweenRunner::Adopt(std::unique_ptr<Tween> t) {
  t->m_MadeInFrame = m_Engine.Time().FrameCount();
  m_Tweens.push_back(std::move(t));
}

std::unique_ptr<Tween> TweenRunner::Take(Tween& tween) {
  // Leaves a null slot and does not erase, because this may be called from a callback while Tick
  // or KillTarget walks the list by index. Tick clears the slot later, and the other loops test
  // for null.
  for (auto& t : m_Tweens)
    if (t.get() == &tween) return std::move(t);
  return nullptr;
}

void TweenRunner::KillTarget(const Component& target, bool complete) {
  // Indexed, with the size read each time, because a completion callback may add tweens and
  // invalidate iterators.
  for (std::size_t i = 0; i < m_Tweens.size(); ++i)
    if (m_Tweens[i] && m_Tweens[i]->Tweens(target)) m_Tweens[i]->Kill(complete);
}

// [SECTION] Handles

Tween* TweenRef::Get() const {
  Tween* t = m_Tween.Get();
  // A tween that has ended remains in the runner until Tick sweeps it out, so a live pointer alone
  // is not enough.
  return t && t->IsActive() ? t : nullptr;
}

TweenRef& TweenRef::OnComplete(std::function<void()> call) {
  if (Tween* t = Get()) t->OnComplete(std::move(call));
  return *this;
}

TweenRef& TweenRef::SetEase(EaseFunction ease) {
  if (Tween* t = Get()) t->SetEase(std::move(ease));
  return *this;
}

TweenRef& TweenRef::SetUnscaled(bool unscaled) {
  if (Tween* t = Get()) t->SetUnscaled(unscaled);
  return *this;
}

void TweenRef::Kill(bool complete) {
  if (Tween* t = Get()) t->Kill(complete);
}

SequenceRef& SequenceRef::Append(const TweenRef& tween) {
  // Appending a sequence to itself is dropped here without the error Sequence::Append would log.
  // Ownership moves but the object does not, so the caller's handle keeps working.
  if (Sequence* s = Seq())
    if (Tween* t = tween.Get(); t && t != s) s->Append(*t);
  return *this;
}

SequenceRef& SequenceRef::AppendInterval(float seconds) {
  if (Sequence* s = Seq()) s->AppendInterval(seconds);
  return *this;
}

SequenceRef& SequenceRef::AppendCallback(std::function<void()> call) {
  if (Sequence* s = Seq()) s->AppendCallback(std::move(call));
  return *this;
}

// Repeated from the base so that the chain stays a SequenceRef and can go on with Append.
SequenceRef& SequenceRef::OnComplete(std::function<void()> call) {
  TweenRef::OnComplete(std::move(call));
  return *this;
}

SequenceRef& SequenceRef::SetUnscaled(bool unscaled) {
  TweenRef::SetUnscaled(unscaled);
  return *this;
}

std::size_t TweenRunner::RunningCount() const {
  // A sequence counts as one, since its steps have left this list.
  return static_cast<std::size_t>(
      std::count_if(m_Tweens.begin(), m_Tweens.end(), [](const auto& t) { return t && !t->IsDone(); }));
}

void TweenRunner::Tick() {
  const float dt = m_Engine.Time().DeltaTime();
  const float unscaledDt = m_Engine.Time().UnscaledDeltaTime();
  const std::int64_t frame = m_Engine.Time().FrameCount();
  // Completion callbacks may add tweens; those wait for the next frame.
  for (std::size_t i = 0, n = m_Tweens.size(); i < n; ++i) {
    // A raw pointer, not a reference into the vector, because callbacks inside Advance may add
    // tweens and reallocate it.
    Tween* t = m_Tweens[i].get();
    // The frame test also holds back tweens made earlier in this same frame: one made in frame 12
    // first moves in 13.
    if (!t || t->IsDone() || t->m_MadeInFrame >= frame) continue;
    // The clock is chosen for the outermost tween, so inside a sequence the sequence's setting
    // counts and not that of its steps.
    t->Advance(t->IsUnscaled() ? unscaledDt : dt);
  }
  // Done after the loop so that indices stay valid during it. Destroying the tweens empties the
  // handles to them.
  std::erase_if(m_Tweens, [](const auto& t) { return !t || t->IsDone(); });
}

// [SECTION] Concrete tweens

namespace {
// Builds a ValueTween in the runner of the target's engine. Getters and setters may capture the
// target by reference, because Advance and Kill check that it is alive before they call either.
template <class T>
TweenRef AddValue(Component& target, std::function<T()> get, std::function<void(const T&)> set, T to, float d,
                typename ValueTween<T>::Lerp lerp) {
  return TweenRef(&target.GetEngine().Service<TweenRunner>().Add<ValueTween<T>>(
      Ref<Component>(&target), std::move(get), std::move(set), to, d, std::move(lerp)));
}

// Turns the curve into a polyline and moves by distance along it. Stepping by curve parameter
// would speed up on long segments and slow down on short ones.
class PathTween : public Tween {
 public:
  PathTween(Transform& t, std::vector<Vec3> points, float d, int samples)
      : Tween(Ref<Component>(&t), d), m_Transform(&t), m_Points(std::move(points)), m_Samples(samples) {}

 protected:
  void Begin() override {
    // The start is read when the tween begins, so a path in a sequence leaves from where the step
    // before it ended.
    std::vector<Vec3> all{m_Transform->Position()};
    all.insert(all.end(), m_Points.begin(), m_Points.end());
    m_Line = SamplePath(all, m_Samples);
    // m_Lengths[i] is the distance from the start to point i: pieces of length 3 and 1 give 0, 3,
    // 4.
    m_Lengths.assign(m_Line.size(), 0);
    for (std::size_t i = 1; i < m_Line.size(); ++i)
      m_Lengths[i] = m_Lengths[i - 1] + Vec3::Distance(m_Line[i - 1], m_Line[i]);
  }
  void Apply(float t) override {
    if (m_Line.empty()) return;
    // With lengths 0, 3, 4 and t 0.5 the goal is 2, found in the first piece, and f is 2/3. The
    // search starts at 1 because each piece needs the point before it.
    const float goal = m_Lengths.back() * t;
    std::size_t i = 1;
    while (i < m_Line.size() && m_Lengths[i] < goal) ++i;
    // Reached when an ease goes past 1, which stops at the last point, or when the line is a
    // single point.
    if (i >= m_Line.size()) {
      m_Transform->SetPosition(m_Line.back());
      return;
    }
    const float seg = m_Lengths[i] - m_Lengths[i - 1];
    // Repeated points give a piece of length 0, which would otherwise divide by zero.
    const float f = seg > 0 ? (goal - m_Lengths[i - 1]) / seg : 1.0f;
    m_Transform->SetPosition(Vec3::Lerp(m_Line[i - 1], m_Line[i], f));
  }

 private:
  Transform* m_Transform;
  std::vector<Vec3> m_Points, m_Line;
  std::vector<float> m_Lengths;
  int m_Samples;
};
// The straight move plus a parabola of `height` per jump.
Vec3 JumpAt(Vec3 from, Vec3 to, float height, int jumps, float t) {
  Vec3 p = Vec3::Lerp(from, to, t);
  // Outside this range no arc is added, so an overshooting ease does not begin another jump.
  if (t > 0 && t < 1) {
    // The phase is the fraction of the current jump, and 4 * phase * (1 - phase) peaks at 1
    // halfway. With 2 jumps of height 3, t 0.25 gives phase 0.5 and a rise of 3; t 0.5 gives phase
    // 0, a landing.
    const float phase = t * static_cast<float>(jumps) - std::floor(t * static_cast<float>(jumps));
    p.y += height * 4 * phase * (1 - phase);
  }
  return p;
}

TweenRef AddJump(Transform& t, Vec3 to, float height, int jumps, float d, bool local) {
  // Zero or negative counts become one jump.
  const int n = std::max(1, jumps);
  auto get = [&t, local] { return local ? t.LocalPosition() : t.Position(); };
  auto set = [&t, local](const Vec3& v) { local ? t.SetLocalPosition(v) : t.SetPosition(v); };
  return AddValue<Vec3>(t, get, set, to, d,
                        [height, n](const Vec3& a, const Vec3& b, float f) { return JumpAt(a, b, height, n, f); });
}
}  // namespace

// Gives (points - 1) * n + 1 samples: 3 points at 10 per segment make 21. Fewer than two points
// come back unchanged.
std::vector<Vec3> SamplePath(const std::vector<Vec3>& p, int samplesPerSegment) {
  if (p.size() < 2) return p;
  const int n = std::max(samplesPerSegment, 1);
  std::vector<Vec3> out{p.front()};
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    // At the ends the missing neighbour is replaced by the end point itself: for 3 points and i =
    // 1, p3 is p[2] again.
    const Vec3 p0 = p[i == 0 ? 0 : i - 1], p1 = p[i], p2 = p[i + 1], p3 = p[i + 2 < p.size() ? i + 2 : i + 1];
    // Starts at 1 because the segment's first point is already in the list as the last sample
    // before it.
    for (int k = 1; k <= n; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(n), t2 = t * t, t3 = t2 * t;
      // At t = 1 the terms in p0, p1 and p3 cancel and half of 2 * p2 remains, so the curve passes
      // through every given point.
      out.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                     (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                    0.5f);
    }
  }
  return out;
}

TweenRef MoveTo(Transform& t, Vec3 to, float d) {
  return AddValue<Vec3>(t, [&t] { return t.Position(); }, [&t](const Vec3& v) { t.SetPosition(v); }, to, d,
                        &Vec3::Lerp);
}

TweenRef MoveLocalTo(Transform& t, Vec3 to, float d) {
  return AddValue<Vec3>(t, [&t] { return t.LocalPosition(); }, [&t](const Vec3& v) { t.SetLocalPosition(v); }, to,
                        d, &Vec3::Lerp);
}

TweenRef RotateTo(Transform& t, Quat to, float d) {
  return AddValue<Quat>(t, [&t] { return t.Rotation(); }, [&t](const Quat& q) { t.SetRotation(q); }, to, d,
                        [](const Quat& a, const Quat& b, float f) { return Quat::Slerp(a, b, f); });
}

// The angles become one orientation before the tween starts, so 360 degrees is no full turn.
TweenRef LocalRotateTo(Transform& t, Vec3 eulerDeg, float d) {
  return AddValue<Quat>(t, [&t] { return t.LocalRotation(); }, [&t](const Quat& q) { t.SetLocalRotation(q); },
                        Quat::Euler(eulerDeg), d, [](const Quat& a, const Quat& b, float f) { return Quat::Slerp(a, b, f); });
}

TweenRef JumpTo(Transform& t, Vec3 to, float height, int jumps, float d) { return AddJump(t, to, height, jumps, d, false); }

TweenRef LocalJumpTo(Transform& t, Vec3 to, float height, int jumps, float d) {
  return AddJump(t, to, height, jumps, d, true);
}

TweenRef ScaleTo(Transform& t, Vec3 to, float d) {
  return AddValue<Vec3>(t, [&t] { return t.LocalScale(); }, [&t](const Vec3& v) { t.SetLocalScale(v); }, to, d,
                        &Vec3::Lerp);
}

TweenRef PathTo(Transform& t, std::vector<Vec3> points, float d, int samplesPerSegment) {
  return TweenRef(&t.GetEngine().Service<TweenRunner>().Add<PathTween>(t, std::move(points), d, samplesPerSegment));
}

TweenRef FloatTo(Component& target, std::function<float()> get, std::function<void(float)> set, float to, float d) {
  return AddValue<float>(target, std::move(get), [set = std::move(set)](const float& v) { set(v); }, to, d,
                         [](const float& a, const float& b, float f) { return Lerp(a, b, f); });
}

TweenRef Vec2To(Component& target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float d) {
  return AddValue<Vec2>(target, std::move(get), [set = std::move(set)](const Vec2& v) { set(v); }, to, d,
                        &Vec2::Lerp);
}

TweenRef ColorTo(Component& target, std::function<Color()> get, std::function<void(Color)> set, Color to, float d) {
  return AddValue<Color>(target, std::move(get), [set = std::move(set)](const Color& v) { set(v); }, to, d,
                         &Color::Lerp);
}

// Reads the colour afresh on each step, so changes made to the other channels during the fade are
// kept.
TweenRef AlphaTo(Component& target, std::function<Color()> get, std::function<void(Color)> set, float to, float d) {
  auto getAlpha = [get] { return get().a; };
  auto setAlpha = [get, set](const float& a) {
    Color c = get();
    c.a = a;
    set(c);
  };
  return AddValue<float>(target, getAlpha, setAlpha, to, d,
                         [](const float& a, const float& b, float f) { return Lerp(a, b, f); });
}

// Append the steps in the frame that makes it: a sequence still empty at its first Tick completes
// there.
SequenceRef NewSequence(Engine& engine) { return SequenceRef(&engine.Service<TweenRunner>().Add<Sequence>()); }

void KillTweens(Component& target, bool complete) {
  target.GetEngine().Service<TweenRunner>().KillTarget(target, complete);
}

}  // namespace plat
