// The engine: owns every object, runs the frame loop, scenes, routines and delayed calls.
// One frame (Step):
//   1 clock  2 input (+ input systems)  3 OnStart  3a event systems (UI pointer events)
//   3b FixedUpdate once per fixed step due  4 Update  5 routines, delayed calls,
//   timer systems (tweens)  6 LateUpdate  7 render systems  8 end-of-frame routines
//   9 deferred destroys, then a pending scene load.
// Every hook, routine, call and system runs inside a catch that logs the exception and goes on.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Input.h"

namespace plat {

// Input: read the devices. Events: hand them out (after OnStart, so that what a component
// connects in OnStart hears its first frame). Timers: after the routines. Render: after LateUpdate.
enum class FramePhase { Input, Events, Timers, Render };

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // The engine most recently constructed and still alive.
  static Engine* Current();

  void Step(float realDelta);
  const FrameTime& Time() const { return m_Time; }
  FrameTime& Time() { return m_Time; }
  InputQueue& Input() { return m_Input; }
  // The fixed clock: FixedUpdate runs once per `seconds` of scaled time (0.02 by default); after
  // a stall the backlog is capped at a third of a second plus one step.
  float FixedDeltaTime() const { return m_FixedDelta; }
  void SetFixedDeltaTime(float seconds) { m_FixedDelta = seconds > 0.001f ? seconds : 0.001f; }

  // Creates an active root object.
  GameObject& CreateObject(std::string name);
  // A copy of a live object and its children under `parent` (none = a root), keeping the local
  // poses; the copy is named "<name>(Clone)", is active when the original is, and wakes once the
  // whole copy exists. Components copy through their Clone (kinds that cannot are left out with a
  // warning); links into the copied hierarchy are re-pointed at the copies, others are kept.
  // Under a dying parent the copy is refused (logged) and comes back already dead.
  GameObject& Copy(const GameObject& original, Transform* parent = nullptr);
  // Destroyed at the end of the frame: OnDisable, then OnDestroy, children first; then every
  // handle reads none. A transform cannot be destroyed on its own.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // The same at once (the memory is released at the end of the frame).
  void DestroyNow(GameObject* object);
  void DestroyNow(Component* component);
  // Keeps the object's root across scene loads.
  void KeepAcrossLoads(GameObject& object);

  // Root objects in creation order (objects being destroyed are left out).
  std::vector<GameObject*> Roots() const;
  // The first root of that name, then direct-child names along the "a/b" path.
  GameObject* Find(std::string_view path) const;

  // Scenes are built in code (or from data) by a registered builder.
  void RegisterScene(std::string name, std::function<void(Engine&)> builder);
  bool HasScene(std::string_view name) const;
  // Applied at the end of the frame: every non-persistent object is destroyed (with whatever
  // their destruction hooks make), then the builder runs.
  // An unknown name logs an error and changes nothing.
  void LoadScene(std::string_view name);
  const std::string& ActiveSceneName() const { return m_ActiveScene; }

  // Engine services hook into the frame here (input backends, tweens, renderers).
  int AddSystem(FramePhase phase, std::function<void()> system);
  void RemoveSystem(int id);

  // One engine-wide service per type, made on first use as T(Engine&) and destroyed with the
  // engine after every object (tween runners, render and physics worlds, audio).
  template <class T>
  T& Service() {
    const std::type_index key(typeid(T));
    auto it = m_Services.find(key);
    if (it == m_Services.end()) it = m_Services.emplace(key, std::make_shared<T>(*this)).first;
    return *static_cast<T*>(it->second.get());
  }

  // Runs `fn`, logging anything it throws at "exception" level. True when it did not throw.
  static bool SafeCall(const std::function<void()>& fn);

 private:
  friend class Component;
  friend class GameObject;
  friend class Transform;
  struct RoutineEntry;
  struct Invocation;
  struct System {
    int m_Id;
    FramePhase m_Phase;
    std::function<void()> m_Run;
  };

  void Register(Component& c);
  GameObject& CopyTree(const GameObject& original, Transform* parent, bool isRoot, CopyMap& map,
                       std::vector<Component*>& made);
  void RefreshSubtree(GameObject& root);
  void RefreshComponent(Component& c);
  void TearDown(GameObject& object);
  void TearDownComponent(Component& c, bool detach);
  void ProcessDestroys();
  void ApplySceneLoad();
  void Compact();
  void RunSystems(FramePhase phase);
  void ResumeRoutines(bool endOfFrame);
  void RunInvocations();
  void StartRoutine(Component& owner, std::string name, Routine routine, std::unique_ptr<detail::RoutineKeep> keep);
  void StopRoutines(Component& owner, const std::string_view* name);
  void Resume(RoutineEntry& e);
  void AddInvocation(Component& owner, std::string name, float delay, std::function<void()> call);
  void CancelInvocations(Component& owner, const std::string_view* name);
  bool HasInvocation(const Component& owner, std::string_view name) const;

  std::map<std::type_index, std::shared_ptr<void>> m_Services;  // destroyed last
  FrameTime m_Time;
  InputQueue m_Input;
  std::vector<std::unique_ptr<GameObject>> m_Objects;  // creation order; null once destroyed
  std::vector<Component*> m_Components;                // creation order; null once destroyed
  std::vector<std::unique_ptr<RoutineEntry>> m_Routines;
  std::vector<std::unique_ptr<Invocation>> m_Invocations;
  std::vector<Ref<Object>> m_PendingDestroy;
  std::vector<std::unique_ptr<GameObject>> m_DeadObjects;
  std::vector<std::unique_ptr<Component>> m_DeadComponents;
  std::map<std::string, std::function<void(Engine&)>, std::less<>> m_Scenes;
  std::string m_ActiveScene;
  std::string m_PendingScene;
  bool m_HasPendingScene = false;
  bool m_InFrame = false;
  float m_FixedDelta = 0.02f;
  double m_FixedAccumulator = 0;
  std::vector<System> m_Systems;
  int m_NextSystemId = 1;
  Engine* m_PreviousCurrent = nullptr;
};

}  // namespace plat
