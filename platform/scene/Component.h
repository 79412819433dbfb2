// Components: behaviour attached to an object, with lifecycle hooks the engine calls in its
// frame order, routines and delayed calls. Subclass and override the hooks.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {

class Engine;
class GameObject;
class Transform;

// Original objects to their copies while Engine::Copy re-points the links inside what it copied.
class CopyMap {
 public:
  void Add(const Object& original, Object& copy);
  Object* Find(Handle original) const;
  // The copy of the link's target when it was copied along, else the link as it is.
  template <class T>
  Ref<T> Remap(const Ref<T>& link) const {
    if (Object* copy = Find(link.GetHandle()))
      if (T* t = dynamic_cast<T*>(copy)) return Ref<T>(t);
    return link;
  }

 private:
  std::map<std::pair<std::uint32_t, std::uint32_t>, Object*> m_Copies;
};

namespace detail {
// Keeps what a routine's coroutine refers to (its callable and arguments) for the routine's life.
struct RoutineKeep {
  virtual ~RoutineKeep() = default;
};
template <class F, class... Args>
struct RoutineKeepOf : RoutineKeep {
  template <class G, class... A>
  explicit RoutineKeepOf(G&& f, A&&... args) : m_Callable(std::forward<G>(f)), m_Args(std::forward<A>(args)...) {}
  Routine Make() { return std::apply(m_Callable, m_Args); }
  F m_Callable;
  std::tuple<Args...> m_Args;
};
}  // namespace detail

class Component : public Object {
 public:
  ~Component() override = default;
  GameObject& GetGameObject() const { return *m_GameObject; }
  Transform& GetTransform() const;
  Engine& GetEngine() const;

  bool Enabled() const { return m_Enabled; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in its hierarchy, and not being destroyed.
  bool IsActiveAndEnabled() const { return m_Live; }

  // Runs the routine at once up to its first wait. It ends when it returns, when stopped, or when
  // its object is deactivated or destroyed. Refused (with a warning) on an inactive object.
  // This form takes routines made by a member function of an engine object (`w.Steps()`), and
  // ends them when that object dies too; any other routine is refused with an error, since what
  // its coroutine refers to may already be gone.
  void StartRoutine(std::string name, Routine routine);
  // Keeps a copy of the callable (a lambda with its captures, a function) and of the arguments
  // for as long as the routine runs, then calls it to make the routine and starts it.
  template <class F, class... Args>
    requires std::is_invocable_r_v<Routine, std::decay_t<F>&, std::decay_t<Args>&...>
  void StartRoutine(std::string name, F&& callable, Args&&... args) {
    auto keep = std::make_unique<detail::RoutineKeepOf<std::decay_t<F>, std::decay_t<Args>...>>(
        std::forward<F>(callable), std::forward<Args>(args)...);
    Routine routine = keep->Make();
    StartKeptRoutine(std::move(name), std::move(routine), std::move(keep));
  }
  void StopRoutine(std::string_view name);
  void StopAllRoutines();

  // A copy for a copied object (Engine::Copy), or none when this kind cannot be copied. A kind
  // that can answers std::make_unique<Kind>(*this); the copy starts unattached, not created or
  // started, with no routines or delayed calls.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

  // Calls `call` in the first frame whose scaled time is at least `delay` seconds on.
  // Cancelled with the component.
  void Invoke(std::string name, float delay, std::function<void()> call);
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

 protected:
  Component() = default;
  // Copies the enabled flag only; what the engine keeps about a component starts afresh.
  Component(const Component& other) : Object(other), m_Enabled(other.m_Enabled) {}
  // Runs on every copied component once the whole copy exists, before it wakes: links to objects
  // that were copied along are re-pointed at their copies here (`m_Link = map.Remap(m_Link)`);
  // state that belongs to the original alone (callbacks set by code, playing sounds) is dropped.
  virtual void OnCopied(const CopyMap& map) { (void)map; }
  // Lifecycle, in the engine's frame order. Create runs once the object is first active (inside
  // AddComponent or instantiate for active objects), followed by Enable.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}  // in the frame after the one in which it first became active and enabled
  virtual void FixedUpdate() {}  // per step of the fixed clock, before Update
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}  // only for components whose OnCreate ran

 private:
  friend class Engine;
  friend class GameObject;
  void StartKeptRoutine(std::string name, Routine routine, std::unique_ptr<detail::RoutineKeep> keep);
  GameObject* m_GameObject = nullptr;
  bool m_Enabled = true;
  bool m_Created = false;
  bool m_Started = false;
  bool m_Live = false;  // OnEnable ran and OnDisable has not
  bool m_Dying = false;
  bool m_Registered = false;  // takes part in the frame's hooks
  std::int64_t m_LiveFrame = -1;  // the frame in which it first became live
  std::size_t m_Slot = 0;
};

}  // namespace plat
