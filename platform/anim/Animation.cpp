// Clip sampling, the procedural stand-in clips, the animator state machine and the legacy list.
#include "platform/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

namespace {
// Maps any time into the clip. With a length of 2, a looping clip turns 5 into 1 and -0.5 into
// 1.5, while a clip that does not loop holds its first or last moment.
float Wrap(const AnimationClip& c, float t) {
  if (c.Loop()) {
    const float w = std::fmod(t, c.Length());
    // fmod keeps the sign of t, so a negative time needs one length added to land inside the loop.
    return w < 0 ? w + c.Length() : w;
  }
  return t < 0 ? 0 : (t > c.Length() ? c.Length() : t);
}

// Fires the clip's events whose time lies in (from, to], counting whole loops.
void FireEvents(const AnimationClip& c, float from, float to, const std::function<void(const std::string&)>& fn) {
  // A step that is zero or runs backwards fires nothing.
  if (!fn || c.Events().empty() || to <= from) return;
  const float len = c.Length();
  // Times here are unwrapped. For a looping clip of length 0.5, going from 0.4 to 1.3 covers loops
  // 0 to 2, so an event at 0.2 is tried at 0.2, 0.7 and 1.2 and fires for the last two.
  const int firstLoop = c.Loop() ? static_cast<int>(std::floor(from / len)) : 0;
  const int lastLoop = c.Loop() ? static_cast<int>(std::floor(to / len)) : 0;
  // The limit of 100 loops bounds the work when one step is huge compared with the clip's length.
  for (int loop = firstLoop; loop <= lastLoop && loop - firstLoop < 100; ++loop)
    for (const auto& e : c.Events()) {
      const float t = loop * len + e.m_Time;
      // Open at the start and closed at the end, so an event lying exactly where two steps meet
      // fires once, in the earlier step.
      if (t > from && t <= to) fn(e.m_Function);
    }
}

// A pose is an offset from the rest transform, not an absolute placement. Building each frame from
// rest, rather than from the current values, keeps the offsets from piling up.
void ApplyPose(Transform& t, const Pose& p, Vec3 restPos, Quat restRot, Vec3 restScale) {
  t.SetLocalPosition(restPos + p.m_Position);
  t.SetLocalRotation(restRot * p.m_Rotation);
  t.SetLocalScale(Vec3::Scale(restScale, p.m_Scale));
}

Pose At(Vec3 pos, Vec3 eulerDeg = {}, Vec3 scale = Vec3::One()) { return {pos, Quat::Euler(eulerDeg), scale}; }
}  // namespace

// t = 0 gives a and t = 1 gives b. Position, rotation and scale are mixed in every case; colour
// and alpha depend on which side has them.
Pose Pose::Blend(const Pose& a, const Pose& b, float t) {
  Pose p{Vec3::Lerp(a.m_Position, b.m_Position, t), Quat::Slerp(a.m_Rotation, b.m_Rotation, t),
         Vec3::Lerp(a.m_Scale, b.m_Scale, t)};
  p.m_HasColor = a.m_HasColor || b.m_HasColor;
  // A colour held by only one side is used at full strength, since there is nothing to mix it
  // with. Alpha follows the same rule below.
  p.m_Color = a.m_HasColor && b.m_HasColor ? Color::Lerp(a.m_Color, b.m_Color, t) : (b.m_HasColor ? b.m_Color : a.m_Color);
  p.m_HasAlpha = a.m_HasAlpha || b.m_HasAlpha;
  p.m_Alpha = a.m_HasAlpha && b.m_HasAlpha ? Lerp(a.m_Alpha, b.m_Alpha, t) : (b.m_HasAlpha ? b.m_Alpha : a.m_Alpha);
  return p;
}

std::shared_ptr<AnimationClip> AnimationClip::Keyed(std::string name, bool loop,
                                                    std::vector<std::pair<float, Pose>> keys) {
  // The search below needs ascending times. Keys sharing a time keep their given order and make a
  // jump: at that time the first one holds, just after it the blend starts from the last one.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Has to be read before the keys are moved into the curve. The last key's time is the clip's
  // length.
  const float length = keys.empty() ? 0 : keys.back().first;
  return std::make_shared<AnimationClip>(std::move(name), length, loop, [keys = std::move(keys)](float t) {
    if (keys.empty()) return Pose{};
    if (t <= keys.front().first) return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i)
      if (t <= keys[i].first) {
        const float span = keys[i].first - keys[i - 1].first;
        // With keys at 0, 0.4 and 0.8, t = 0.5 falls in the second span and gives (0.5 - 0.4) /
        // 0.4 = 0.25, a quarter of the way to the last key.
        return Pose::Blend(keys[i - 1].second, keys[i].second, span > 0 ? (t - keys[i - 1].first) / span : 1.0f);
      }
    return keys.back().second;
  });
}

// Curves receive wrapped time, so they need not handle values outside the clip. A clip without a
// curve yields the default pose.
Pose AnimationClip::Sample(float time) const { return m_Curve ? m_Curve(Wrap(*this, time)) : Pose{}; }

namespace ProceduralClips {
// One full sine wave in 2 seconds, so the loop closes smoothly. At t = 0.5 the body is 0.03 h up
// and stretched to 1.02; at 1.5 it is as far below rest.
std::shared_ptr<AnimationClip> Idle(float h) {
  return std::make_shared<AnimationClip>("idle", 2.0f, true, [h](float t) {
    const float s = std::sin(t * kPi);
    return At({0, 0.03f * h * s, 0}, {}, {1, 1 + 0.02f * s, 1});
  });
}
std::shared_ptr<AnimationClip> Run(float h) {
  return std::make_shared<AnimationClip>("run", 0.5f, true, [h](float t) {
    // The absolute value keeps the bounce above the ground. Over 0.5 seconds this is a single hop,
    // highest at 0.25.
    const float s = std::fabs(std::sin(t * 2 * kPi));
    return At({0, 0.1f * h * s, 0}, {12, 0, 0});
  });
}
std::shared_ptr<AnimationClip> Attack(float h) {
  return std::make_shared<AnimationClip>("attack", 0.5f, true, [h](float t) {
    // Half a sine wave: the lunge peaks at 0.25 seconds and is back at rest when the loop
    // restarts.
    const float s = std::sin(t / 0.5f * kPi);
    return At({0, 0, 0.25f * h * s}, {20 * s, 0, 0});
  });
}
std::shared_ptr<AnimationClip> Shoot(float h) {
  return std::make_shared<AnimationClip>("shoot", 0.6f, true, [h](float t) {
    // A quick recoil over 0.1 seconds, then a slow return over 0.5. At t = 0.35, k = 1 - 0.25 /
    // 0.5 = 0.5, which is half the push back and a 5 degree tilt.
    const float k = t < 0.1f ? t / 0.1f : (1 - (t - 0.1f) / 0.5f);
    return At({0, 0, -0.12f * h * k}, {-10 * k, 0, 0});
  });
}
std::shared_ptr<AnimationClip> Skill(float h) {
  return std::make_shared<AnimationClip>("skill", 1.0f, true, [h](float t) {
    // A full turn ends at 360 degrees, the same facing as 0, so the loop has no visible seam.
    return At({0, 0.2f * h * std::sin(t * kPi), 0}, {0, 360 * t, 0});
  });
}
std::shared_ptr<AnimationClip> Stun(float) {
  return std::make_shared<AnimationClip>("stun", 0.8f, true, [](float t) {
    return At({}, {0, 0, 12 * std::sin(t / 0.8f * 2 * kPi)}, {1, 0.92f, 1});
  });
}
std::shared_ptr<AnimationClip> Die(float) {
  return std::make_shared<AnimationClip>("die", 0.8f, false, [](float t) {
    // Squaring k makes the fall start slowly: halfway, at 0.4 seconds, the tilt is 22.5 of 90
    // degrees. The clip does not loop, so later times hold the fallen pose.
    const float k = t / 0.8f;
    return At({}, {-90 * k * k, 0, 0}, {1, 1 - 0.3f * k, 1});
  });
}
}  // namespace ProceduralClips

// The result points into the controller's own list, so it must not be kept past a change to the
// states. With duplicate names the first one wins.
const AnimatorController::State* AnimatorController::FindState(std::string_view name) const {
  for (const auto& s : m_States)
    if (s.m_Name == name) return &s;
  return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::Standard(float height) {
  auto c = std::make_shared<AnimatorController>("StandardUnit");
  struct Entry {
    const char* name;
    int code;
    std::shared_ptr<AnimationClip> clip;
  };
  const Entry entries[] = {
      {"Idle", 100, ProceduralClips::Idle(height)},     {"Shoot", 200, ProceduralClips::Shoot(height)},
      {"Die", 300, ProceduralClips::Die(height)},       {"Run", 400, ProceduralClips::Run(height)},
      {"Attack", 500, ProceduralClips::Attack(height)}, {"Skill", 600, ProceduralClips::Skill(height)},
      {"Stun", 800, ProceduralClips::Stun(height)},
  };
  // The starting value matches the code of Idle, the state entered first.
  c->AddInteger("Anim", 100);
  c->AddTrigger("Play");
  for (const auto& e : entries) {
    c->AddState({e.name, e.clip, 1});
    // An empty source state means the transition applies from any state. Setting Anim to 400 and
    // then the Play trigger makes the next Advance fade to Run over 0.1 seconds.
    c->AddTransition({"", e.name, "Play", "Anim", e.code, 0.1f});
  }
  return c;
}

int Animator::StringToHash(std::string_view name) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  // The unsigned char keeps bytes above 127 from being sign-extended, and the unsigned product
  // wraps by definition. The result may be negative once cast to int.
  for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
  return static_cast<int>(h);
}

// Drops the state, integers and pending triggers of the previous controller, then registers the
// new parameter names by hash for the overloads that take an id. A null controller leaves the
// animator idle.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
  m_Controller = std::move(controller);
  m_Ints.clear();
  m_Triggers.clear();
  m_HashNames.clear();
  m_State.clear();
  m_FadeLeft = 0;
  if (!m_Controller) return;
  for (const auto& [k, v] : m_Controller->Integers()) {
    m_Ints[k] = v;
    m_HashNames[StringToHash(k)] = k;
  }
  for (const auto& t : m_Controller->Triggers()) m_HashNames[StringToHash(t)] = t;
  // The first state added is the starting state, entered without a fade, so the order of AddState
  // calls matters.
  if (!m_Controller->States().empty()) Enter(m_Controller->States()[0].m_Name, 0, 0);
}

void Animator::SetTarget(Transform* target) {
  m_Target = target;
  // The rest transform belongs to the old target; the next Apply reads it afresh from the new one.
  m_HasRest = false;
}

void Animator::OnCreate() {
  // Keeps a target that was set before creation and otherwise animates the component's own
  // transform.
  if (!m_Target) m_Target = &GetTransform();
}

// A name the controller did not declare is added on the spot and becomes reachable by its hash as
// well.
void Animator::SetInteger(std::string_view name, int value) {
  auto it = m_Ints.find(name);
  if (it == m_Ints.end()) {
    m_Ints.emplace(std::string(name), value);
    m_HashNames[StringToHash(name)] = std::string(name);
  } else {
    it->second = value;
  }
}
int Animator::GetInteger(std::string_view name) const {
  auto it = m_Ints.find(name);
  return it == m_Ints.end() ? 0 : it->second;
}
// A hash cannot be turned back into a name, so an id that was not registered before is ignored.
void Animator::SetInteger(int id, int value) {
  auto it = m_HashNames.find(id);
  if (it != m_HashNames.end()) SetInteger(it->second, value);
}
int Animator::GetInteger(int id) const {
  auto it = m_HashNames.find(id);
  return it == m_HashNames.end() ? 0 : GetInteger(it->second);
}
float Animator::GetFloat(std::string_view name) const {
  auto it = m_Floats.find(name);
  return it == m_Floats.end() ? 0.0f : it->second;
}
bool Animator::GetBool(std::string_view name) const {
  auto it = m_Bools.find(name);
  return it != m_Bools.end() && it->second;
}
void Animator::SetTrigger(std::string_view name) {
  m_Triggers[std::string(name)] = true;
  // The flag is cleared when a transition uses the trigger, but this count goes on rising, so
  // callers can tell how often it was set.
  ++m_TriggerCounts[std::string(name)];
  m_HashNames[StringToHash(name)] = std::string(name);
}
void Animator::SetTrigger(int id) {
  auto it = m_HashNames.find(id);
  // The copy keeps the argument independent of the map entry, which the called overload assigns
  // again.
  if (it != m_HashNames.end()) SetTrigger(std::string(it->second));
}
void Animator::ResetTrigger(std::string_view name) {
  auto it = m_Triggers.find(name);
  if (it != m_Triggers.end()) it->second = false;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  auto it = m_Triggers.find(name);
  return it != m_Triggers.end() && it->second;
}
int Animator::TriggerCount(std::string_view name) const {
  auto it = m_TriggerCounts.find(name);
  return it == m_TriggerCounts.end() ? 0 : it->second;
}

// Time is not wrapped, so the whole part counts finished loops: 5 seconds into a 2 second clip
// gives 2.5.
float Animator::NormalizedTime() const {
  const auto* s = m_Controller ? m_Controller->FindState(m_State) : nullptr;
  return s && s->m_Clip ? m_Time / s->m_Clip->Length() : 0.0f;
}

void Animator::Enter(const std::string& state, float fadeSeconds, float normalizedTime) {
  const auto* s = m_Controller ? m_Controller->FindState(state) : nullptr;
  // Checked before anything changes, so an unknown name leaves the current state playing.
  if (!s) {
    Log::Warning("Animator: no state " + state);
    return;
  }
  if (fadeSeconds > 0 && !m_State.empty()) {
    // The outgoing state and its time must be saved before they are overwritten below. Only one is
    // held, so a fade begun during another drops the older source.
    m_FromState = m_State;
    m_FromTime = m_Time;
    m_FadeLeft = m_FadeTotal = fadeSeconds;
  } else {
    m_FadeLeft = 0;
  }
  m_State = state;
  m_Time = s->m_Clip ? normalizedTime * s->m_Clip->Length() : 0;
}

void Animator::Play(std::string_view state, int, float normalizedTime) { Enter(std::string(state), 0, normalizedTime); }

// Hashes the name of each state until one matches, so the cost grows with the number of states.
void Animator::Play(int stateHash, int layer, float normalizedTime) {
  if (m_Controller)
    for (const auto& s : m_Controller->States())
      if (StringToHash(s.m_Name) == stateHash) {
        Play(s.m_Name, layer, normalizedTime);
        return;
      }
  Log::Warning("Animator: no state with hash " + std::to_string(stateHash));
}

void Animator::CrossFade(std::string_view state, float normalizedDuration, int, float normalizedTime) {
  const auto* s = m_Controller ? m_Controller->FindState(state) : nullptr;
  // The fade is a fraction of the destination clip's length: 0.2 into a 0.5 second clip lasts 0.1
  // seconds. An unknown state gives 0 here and is reported by Enter.
  const float len = s && s->m_Clip ? s->m_Clip->Length() : 0;
  Enter(std::string(state), normalizedDuration * len, normalizedTime);
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int, float normalizedTime) {
  Enter(std::string(state), seconds, normalizedTime);
}

float Animator::GetEngineDelta() const { return GetEngine().Time().DeltaTime(); }

// Transitions come first, so a state entered now already moves by this step. Events, clocks, fade
// and pose follow in that order.
void Animator::Advance(float dt) {
  if (!m_Controller) return;
  for (const auto& t : m_Controller->Transitions()) {
    if (!t.m_From.empty() && t.m_From != m_State) continue;
    if (!IsTriggerSet(t.m_Trigger)) continue;
    // Skipping here does not use up the trigger; it stays set until a later call finds a matching
    // integer.
    if (!t.m_IntParameter.empty() && GetInteger(t.m_IntParameter) != t.m_IntValue) continue;
    // Without the reset the same transition would restart its state on each call. The break allows
    // one transition per call, and the earliest match in the list wins.
    ResetTrigger(t.m_Trigger);
    Enter(t.m_To, t.m_Duration, 0);
    break;
  }
  const auto* s = m_Controller->FindState(m_State);
  const float step = dt * m_Speed * (s ? s->m_Speed : 1.0f);
  // Has to run before the time moves on, because it needs both ends of the step.
  if (s && s->m_Clip) FireEvents(*s->m_Clip, m_Time, m_Time + step, m_OnEvent);
  m_Time += step;
  // The outgoing clip keeps moving during the fade, at the pace of the new state.
  m_FromTime += step;
  if (m_FadeLeft > 0) m_FadeLeft = std::max(0.0f, m_FadeLeft - dt * m_Speed);
  Apply();
}

void Animator::Apply() {
  Transform* target = m_Target.Get();
  const auto* s = m_Controller ? m_Controller->FindState(m_State) : nullptr;
  if (!target || !s || !s->m_Clip) return;
  // Rest is read once, before the first pose is written. Reading it later would take an animated
  // transform for the rest one.
  if (!m_HasRest) {
    m_RestPosition = target->LocalPosition();
    m_RestRotation = target->LocalRotation();
    m_RestScale = target->LocalScale();
    m_HasRest = true;
  }
  Pose pose = s->m_Clip->Sample(m_Time);
  // The new clip's weight grows as the fade runs out: with 0.025 of 0.1 seconds left it is 1 -
  // 0.25 = 0.75.
  if (m_FadeLeft > 0 && m_FadeTotal > 0)
    if (const auto* from = m_Controller->FindState(m_FromState); from && from->m_Clip)
      pose = Pose::Blend(from->m_Clip->Sample(m_FromTime), pose, 1 - m_FadeLeft / m_FadeTotal);
  ApplyPose(*target, pose, m_RestPosition, m_RestRotation, m_RestScale);
  // Components that accept a tint get a null pointer for the part the pose does not have.
  if (pose.m_HasColor || pose.m_HasAlpha)
    for (const auto& c : target->GetGameObject().Components())
      if (auto* tinted = dynamic_cast<AnimatedColor*>(c.get()); tinted && c->IsAlive())
        tinted->SetAnimatedColor(pose.m_HasColor ? &pose.m_Color : nullptr, pose.m_HasAlpha ? &pose.m_Alpha : nullptr);
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, std::string name) {
  if (!clip) return;
  // The name must be taken before the clip is moved into the map. Adding a clip under a name in
  // use replaces the old one.
  if (name.empty()) name = clip->Name();
  m_Clips[std::move(name)] = std::move(clip);
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view name) const {
  auto it = m_Clips.find(std::string(name));
  return it == m_Clips.end() ? nullptr : it->second;
}

bool Animation::Play(std::string_view name) {
  m_LastCall = "Play " + std::string(name);
  // An unknown name leaves the current clip running, though m_LastCall has already recorded the
  // attempt.
  if (!HasClip(name)) return false;
  m_Current = std::string(name);
  // Playing the clip that is already running restarts it from the beginning.
  m_Time = 0;
  m_FadeLeft = 0;
  return true;
}

void Animation::CrossFade(std::string_view name, float fadeSeconds) {
  m_LastCall = "CrossFade " + std::string(name);
  if (!HasClip(name)) return;
  if (!m_Current.empty() && fadeSeconds > 0) {
    m_From = m_Current;
    m_FromTime = m_Time;
    m_FadeLeft = m_FadeTotal = fadeSeconds;
  }
  m_Current = std::string(name);
  m_Time = 0;
}

// The transform is not put back to rest; the object stays in the last pose applied.
void Animation::Stop() {
  m_Current.clear();
  m_FadeLeft = 0;
}

void Animation::Update() { Advance(GetEngine().Time().DeltaTime()); }

void Animation::Advance(float dt) {
  auto clip = GetClip(m_Current);
  if (!clip) return;
  FireEvents(*clip, m_Time, m_Time + dt, m_OnEvent);
  m_Time += dt;
  m_FromTime += dt;
  if (m_FadeLeft > 0) m_FadeLeft = std::max(0.0f, m_FadeLeft - dt);
  Transform& t = GetTransform();
  if (!m_HasRest) {
    m_RestPosition = t.LocalPosition();
    m_RestRotation = t.LocalRotation();
    m_RestScale = t.LocalScale();
    m_HasRest = true;
  }
  Pose pose = clip->Sample(m_Time);
  // If the outgoing clip cannot be found, the new pose is used without a blend.
  if (m_FadeLeft > 0)
    if (auto from = GetClip(m_From)) pose = Pose::Blend(from->Sample(m_FromTime), pose, 1 - m_FadeLeft / m_FadeTotal);
  ApplyPose(t, pose, m_RestPosition, m_RestRotation, m_RestScale);
  // Cleared only after the pose was applied, so the object stays on the last frame. A 0.8 second
  // clip stepping from 0.79 to 0.82 samples 0.8 and then ends.
  if (!clip->Loop() && m_Time >= clip->Length()) m_Current.clear();
}

}  // namespace plat
