// Animation: clips that pose one transform over time (procedural curves or keyframes, with named
// events) and may set a colour or an alpha (UI states fading in), the state-machine animator
// (integer, float and bool parameters, triggers, speed, play by state name or its hash, cross-fade)
// and the legacy clip-list animation.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace plat {

// An offset from the rest pose of the animated transform, and optionally a colour and an alpha
// set outright on the animated object (its graphic or canvas group).
struct Pose {
  Vec3 m_Position;
  Quat m_Rotation;
  Vec3 m_Scale = Vec3::One();
  bool m_HasColor = false;
  Color m_Color = Color::White();
  bool m_HasAlpha = false;
  float m_Alpha = 1;
  // Colour and alpha blend where both poses have them; otherwise the one that has them wins.
  static Pose Blend(const Pose& a, const Pose& b, float t);
};

// A component whose colour or alpha an animator's poses may set (UI graphics, canvas groups).
class AnimatedColor {
 public:
  virtual ~AnimatedColor() = default;
  // Either may be none; an alpha alone changes only the alpha.
  virtual void SetAnimatedColor(const Color* color, const float* alpha) = 0;
};

class AnimationClip : public Asset {
 public:
  using Curve = std::function<Pose(float time)>;
  AnimationClip(std::string name, float length, bool loop, Curve curve)
      : Asset(std::move(name)), m_Length(length > 0 ? length : 0.0001f), m_Loop(loop), m_Curve(std::move(curve)) {}
  // A clip through poses at times (seconds, in order), blended linearly between them; it lasts
  // until the last key.
  static std::shared_ptr<AnimationClip> Keyed(std::string name, bool loop, std::vector<std::pair<float, Pose>> keys);
  float Length() const { return m_Length; }
  bool Loop() const { return m_Loop; }
  Pose Sample(float time) const;  // looping clips wrap; others hold their ends
  void AddEvent(float time, std::string function) { m_Events.push_back({time, std::move(function)}); }
  struct Event {
    float m_Time;
    std::string m_Function;
  };
  const std::vector<Event>& Events() const { return m_Events; }

 private:
  float m_Length;
  bool m_Loop;
  Curve m_Curve;
  std::vector<Event> m_Events;
};

// Clips for the stand-in models, scaled to the model's height.
namespace ProceduralClips {
std::shared_ptr<AnimationClip> Idle(float height);    // a slow bob
std::shared_ptr<AnimationClip> Run(float height);     // a quick bounce, leaning forward
std::shared_ptr<AnimationClip> Attack(float height);  // a lunge forward and back
std::shared_ptr<AnimationClip> Shoot(float height);   // a recoil
std::shared_ptr<AnimationClip> Skill(float height);   // a spin with a hop
std::shared_ptr<AnimationClip> Stun(float height);    // a wobble
std::shared_ptr<AnimationClip> Die(float height);     // a fall onto the back, held
}  // namespace ProceduralClips

class AnimatorController : public Asset {
 public:
  struct State {
    std::string m_Name;
    std::shared_ptr<AnimationClip> m_Clip;
    float m_Speed = 1;
  };
  // From a state (empty = any state) to another when the trigger is set and, when given, the
  // integer parameter equals the value; the trigger is used up.
  struct Transition {
    std::string m_From, m_To, m_Trigger, m_IntParameter;
    int m_IntValue = 0;
    float m_Duration = 0.1f;  // seconds of cross-fade
  };
  explicit AnimatorController(std::string name) : Asset(std::move(name)) {}
  void AddState(State s) { m_States.push_back(std::move(s)); }
  void AddTransition(Transition t) { m_Transitions.push_back(std::move(t)); }
  void AddInteger(std::string name, int value = 0) { m_Ints[std::move(name)] = value; }
  void AddTrigger(std::string name) { m_Triggers.push_back(std::move(name)); }
  const State* FindState(std::string_view name) const;
  const std::vector<State>& States() const { return m_States; }
  const std::vector<Transition>& Transitions() const { return m_Transitions; }
  const std::map<std::string, int>& Integers() const { return m_Ints; }
  const std::vector<std::string>& Triggers() const { return m_Triggers; }

  // The stand-in unit controller: states Idle (100), Shoot (200), Die (300), Run (400),
  // Attack (500), Skill (600), Stun (800); on trigger "Play" it goes to the state of "Anim".
  static std::shared_ptr<AnimatorController> Standard(float height);

 private:
  std::vector<State> m_States;  // the first is the default
  std::vector<Transition> m_Transitions;
  std::map<std::string, int> m_Ints;
  std::vector<std::string> m_Triggers;
};

class Animator : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Animator>(*this); }
  // Parameter ids from names (a stable hash), as an alternative to names.
  static int StringToHash(std::string_view name);

  void SetController(std::shared_ptr<AnimatorController> controller);
  const std::shared_ptr<AnimatorController>& Controller() const { return m_Controller; }
  // The transform the clips pose (this object's by default); its pose at the time is the rest pose.
  void SetTarget(Transform* target);

  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;  // 0 when unknown
  void SetInteger(int id, int value);
  int GetInteger(int id) const;
  void SetFloat(std::string_view name, float value) { m_Floats[std::string(name)] = value; }
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value) { m_Bools[std::string(name)] = value; }
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  int TriggerCount(std::string_view name) const;  // how often it was set

  float Speed() const { return m_Speed; }
  void SetSpeed(float s) { m_Speed = s; }  // 0 freezes
  // Jumps to a state at a normalised time (0 = its start); an unknown state logs a warning.
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
  // The same by the state name's hash (StringToHash).
  void Play(int stateHash, int layer = -1, float normalizedTime = 0);
  // Fades from the current pose into the state over `normalizedDuration` of the new clip's length.
  void CrossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedTime = 0);
  void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float normalizedTime = 0);
  const std::string& CurrentState() const { return m_State; }
  float NormalizedTime() const;
  bool IsInTransition() const { return m_FadeLeft > 0; }
  // Called with an event's function name when the clip passes its time.
  void SetEventHandler(std::function<void(const std::string&)> handler) { m_OnEvent = std::move(handler); }

  // Advances by `dt` x speed and applies the pose (Update does this with the frame's delta).
  void Advance(float dt);

 protected:
  // The copy poses its own copied target; event handlers set by code stay with the original.
  void OnCopied(const CopyMap& map) override {
    m_Target = map.Remap(m_Target);
    m_OnEvent = nullptr;
  }
  void OnCreate() override;
  void Update() override { Advance(GetEngineDelta()); }

 private:
  float GetEngineDelta() const;
  void Enter(const std::string& state, float fadeSeconds, float normalizedTime);
  void Apply();
  std::shared_ptr<AnimatorController> m_Controller;
  Ref<Transform> m_Target;
  bool m_HasRest = false;
  Vec3 m_RestPosition, m_RestScale = Vec3::One();
  Quat m_RestRotation;
  std::map<std::string, int, std::less<>> m_Ints;
  std::map<std::string, float, std::less<>> m_Floats;
  std::map<std::string, bool, std::less<>> m_Bools;
  std::map<std::string, bool, std::less<>> m_Triggers;
  std::map<std::string, int, std::less<>> m_TriggerCounts;
  std::map<int, std::string> m_HashNames;
  float m_Speed = 1;
  std::string m_State;
  float m_Time = 0;
  std::string m_FromState;
  float m_FromTime = 0, m_FadeLeft = 0, m_FadeTotal = 0;
  std::function<void(const std::string&)> m_OnEvent;
};

// The legacy clip list: clips by name, play one, or cross-fade to one.
class Animation : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Animation>(*this); }
  void AddClip(std::shared_ptr<AnimationClip> clip, std::string name = {});
  bool HasClip(std::string_view name) const { return m_Clips.count(std::string(name)) != 0; }
  std::shared_ptr<AnimationClip> GetClip(std::string_view name) const;
  // False (and nothing changes) when the clip is unknown.
  bool Play(std::string_view name);
  void CrossFade(std::string_view name, float fadeSeconds = 0.3f);
  void Stop();
  bool IsPlaying() const { return !m_Current.empty(); }
  bool IsPlaying(std::string_view name) const { return m_Current == name; }
  const std::string& CurrentClip() const { return m_Current; }
  // The last call made ("Play" or "CrossFade") and its clip, for checks.
  const std::string& LastCall() const { return m_LastCall; }
  void SetEventHandler(std::function<void(const std::string&)> handler) { m_OnEvent = std::move(handler); }
  void Advance(float dt);

 protected:
  void OnCopied(const CopyMap&) override { m_OnEvent = nullptr; }
  void Update() override;

 private:
  std::map<std::string, std::shared_ptr<AnimationClip>> m_Clips;
  std::string m_Current, m_LastCall, m_From;
  float m_Time = 0, m_FromTime = 0, m_FadeLeft = 0, m_FadeTotal = 0;
  bool m_HasRest = false;
  Vec3 m_RestPosition, m_RestScale = Vec3::One();
  Quat m_RestRotation;
  std::function<void(const std::string&)> m_OnEvent;
};

}  // namespace plat
