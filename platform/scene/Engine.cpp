// The frame loop, object ownership and lifecycle, scenes, routines and delayed calls.
#include "platform/scene/Engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/scene/RectTransform.h"

namespace plat {

// [SECTION] Bookkeeping records

struct Engine::RoutineEntry {
  Ref<Component> m_Owner;
  std::string m_Name;
  std::unique_ptr<detail::RoutineKeep> m_Keep;  // outlives the coroutine frame (destroyed below)
  // Emptied whenever the coroutine is destroyed early, so the destructor does not destroy it a
  // second time.
  Routine::HandleType m_Handle;
  // True while the coroutine is on the call stack. StopRoutines then only marks the entry, since a
  // running frame cannot be destroyed, and Resume destroys it once control returns.
  bool m_Running = false;
  // Marks the entry for Compact; entries are not erased mid-frame because ResumeRoutines walks the
  // list by index.
  bool m_Stopped = false;
  ~RoutineEntry() {
    if (m_Handle) m_Handle.destroy();
  }
};

struct Engine::Invocation {
  Ref<Component> m_Owner;
  std::string m_Name;
  // In scaled time, compared with FrameTime::Time().
  float m_Due = 0;
  std::function<void()> m_Call;
  // Set by a cancel and also just before the call runs, so it means "finished with" in both cases.
  bool m_Cancelled = false;
};

namespace {
Engine* g_Current = nullptr;

// The readable name of a component's kind, for log lines.
std::string KindName(const Component& c) {
  // typeid gives the mangled name here; it is used as it stands when demangling fails. The
  // demangled buffer is malloc'ed, hence the free.
  const char* raw = typeid(c).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string out = status == 0 && readable ? readable : raw;
  std::free(readable);
  return out;
}
}  // namespace

// Records what a suspended routine waits for; ResumeRoutines later tests it. Waiting 0.5 seconds
// at time 2.0 stores a wake time of 2.5. The clock is null until the engine's StartRoutine sets
// it, and then frame and time count as 0.
void detail::ArmWait(Routine::promise_type& p, RoutineWait wait, float seconds) {
  p.m_Wait = wait;
  p.m_WaitFrame = p.m_Time ? p.m_Time->FrameCount() : 0;
  if (wait == RoutineWait::Seconds) p.m_WakeAt = (p.m_Time ? p.m_Time->Time() : 0) + seconds;
  if (wait == RoutineWait::UnscaledSeconds) p.m_WakeAt = (p.m_Time ? p.m_Time->UnscaledTime() : 0) + seconds;
}

// [SECTION] Component

Transform& Component::GetTransform() const { return m_GameObject->GetTransform(); }
Engine& Component::GetEngine() const { return m_GameObject->GetEngine(); }

// On an inactive object this changes only the flag, which RefreshComponent reads when the object
// becomes active. The component must already be attached, because the engine is reached through
// its object.
void Component::SetEnabled(bool enabled) {
  if (m_Enabled == enabled) return;
  m_Enabled = enabled;
  GetEngine().RefreshComponent(*this);
}

void Component::StartRoutine(std::string name, Routine routine) {
  // The null keep tells the engine that nothing holds the callable, so the routine must have a
  // living maker object.
  GetEngine().StartRoutine(*this, std::move(name), std::move(routine), nullptr);
}
void Component::StartKeptRoutine(std::string name, Routine routine, std::unique_ptr<detail::RoutineKeep> keep) {
  GetEngine().StartRoutine(*this, std::move(name), std::move(routine), std::move(keep));
}
void Component::StopRoutine(std::string_view name) { GetEngine().StopRoutines(*this, &name); }
void Component::StopAllRoutines() { GetEngine().StopRoutines(*this, nullptr); }
void Component::Invoke(std::string name, float delay, std::function<void()> call) {
  GetEngine().AddInvocation(*this, std::move(name), delay, std::move(call));
}
void Component::CancelInvoke(std::string_view name) { GetEngine().CancelInvocations(*this, &name); }
void Component::CancelInvoke() { GetEngine().CancelInvocations(*this, nullptr); }
bool Component::IsInvoking(std::string_view name) const { return GetEngine().HasInvocation(*this, name); }

// [SECTION] Copies

void CopyMap::Add(const Object& original, Object& copy) {
  // Index and generation together form the key, so a later object that reuses the index is not
  // taken for the original.
  const Handle h = original.GetHandle();
  m_Copies[{h.m_Index, h.m_Generation}] = &copy;
}

Object* CopyMap::Find(Handle original) const {
  auto it = m_Copies.find({original.m_Index, original.m_Generation});
  return it == m_Copies.end() ? nullptr : it->second;
}

// [SECTION] GameObject

GameObject::GameObject(Engine& engine, std::string name, std::unique_ptr<Transform> transform)
    : m_Engine(&engine), m_Name(std::move(name)), m_Transform(std::move(transform)) {
  // The transform gets its owner here and is held apart from m_Components. It does not pass
  // through Attach or Register, so it has no slot in the engine's frame list.
  m_Transform->m_GameObject = this;
}

RectTransform* GameObject::GetRectTransform() const { return RectTransform::Get(m_Transform.get()); }

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
  for (const Transform* t = m_Transform.get(); t; t = t->Parent())
    if (!t->GetGameObject().m_ActiveSelf) return false;
  return true;
}

// Under an inactive ancestor the flag still changes, but the refresh finds every component as
// inactive as before and no enable hook runs.
void GameObject::SetActive(bool active) {
  if (m_ActiveSelf == active) return;
  m_ActiveSelf = active;
  m_Engine->RefreshSubtree(*this);
}

bool GameObject::IsPersistent() const {
  // Only the root's flag counts, so an object gains or loses persistence when it moves under
  // another root. The const_cast is there to call Root() from a const method.
  return const_cast<Transform&>(GetTransform()).Root().GetGameObject().m_Persistent;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->m_GameObject = this;
  if (IsDying()) {
    Log::Error("A " + KindName(*c) + " cannot be added to \"" + m_Name +
               "\": it is being destroyed");
    // Marked dying and killed without being registered, so none of its hooks run. Parking it in
    // the engine keeps the caller's reference valid until Compact.
    c->m_Dying = true;
    c->Kill();
    m_Engine->m_DeadComponents.push_back(std::move(c));  // released at the end of the frame
    return;
  }
  Component& ref = *c;
  // Listed before Register, because Register may run OnCreate and OnEnable at once, and a hook
  // that destroys the component must find it in this list.
  m_Components.push_back(std::move(c));
  m_Engine->Register(ref);
}

// [SECTION] Engine: objects and lifecycle

Engine::Engine() : m_PreviousCurrent(g_Current) { g_Current = this; }

Engine::~Engine() {
  // Hooks run first, while routines, calls and objects still exist. Routines are then released
  // before the components their coroutines may refer to. Services go after this body, as members.
  for (GameObject* root : Roots()) TearDown(*root);
  m_Routines.clear();
  m_Invocations.clear();
  m_DeadComponents.clear();
  m_DeadObjects.clear();
  m_Objects.clear();
  if (g_Current == this) g_Current = m_PreviousCurrent;
}

Engine* Engine::Current() { return g_Current; }

// An empty function also ends up in the catch, since calling one throws std::bad_function_call.
bool Engine::SafeCall(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    Log::Exception(std::current_exception());
    return false;
  }
}

GameObject& Engine::CreateObject(std::string name) {
  // Every object gets a RectTransform; CopyTree's static_casts rely on it.
  std::unique_ptr<GameObject> obj(new GameObject(*this, std::move(name), std::unique_ptr<Transform>(new RectTransform())));
  // The slot is the object's index in m_Objects, which lets TearDown find the owning pointer
  // without a search. Compact renumbers it.
  obj->m_Slot = m_Objects.size();
  GameObject& ref = *obj;
  m_Objects.push_back(std::move(obj));
  return ref;
}

GameObject& Engine::Copy(const GameObject& original, Transform* parent) {
  CopyMap map;
  std::vector<Component*> made;
  if (parent && parent->GetGameObject().IsDying()) {
    Log::Error("Cannot copy \"" + original.Name() + "\" under \"" + parent->GetGameObject().Name() +
               "\": it is being destroyed");
    // The caller is owed a reference, so a whole copy is built and torn down at once. It stays
    // allocated until Compact. As OnCreate did not run, neither does OnDestroy.
    GameObject& dead = CopyTree(original, nullptr, true, map, made);  // asleep: no hook runs
    dead.SetName(original.Name() + "(Clone)");
    TearDown(dead);
    return dead;
  }
  GameObject& root = CopyTree(original, parent, true, map, made);
  root.SetName(original.Name() + "(Clone)");
  // An OnCopied hook may destroy other copies, hence the alive test. The raw pointers stay valid
  // because destroyed components are released only in Compact.
  for (Component* c : made)
    if (c->IsAlive()) SafeCall([&] { c->OnCopied(map); });
  // When the original is inactive this changes nothing and the copy stays asleep, with OnCreate
  // still to come on its first activation.
  root.SetActive(original.ActiveSelf());  // the copy wakes now, whole
  return root;
}

GameObject& Engine::CopyTree(const GameObject& o, Transform* parent, bool isRoot, CopyMap& map,
                             std::vector<Component*>& made) {
  GameObject& c = CreateObject(o.Name());
  c.m_ActiveSelf = !isRoot && o.m_ActiveSelf;  // the root waits until the copy is whole
  c.m_Tag = o.m_Tag;
  c.m_Layer = o.m_Layer;
  map.Add(o, c);
  // Transforms are mapped as well as objects, so links that point at a transform are re-pointed
  // too.
  map.Add(o.GetTransform(), c.GetTransform());
  c.GetTransform().SetParent(parent, false);
  static_cast<RectTransform&>(c.GetTransform()).CopyPlacement(static_cast<const RectTransform&>(o.GetTransform()));
  for (const auto& comp : o.m_Components) {
    if (!comp->IsAlive() || comp->m_Dying) continue;
    std::unique_ptr<Component> copy = comp->Clone();
    if (!copy) {
      Log::Warning("A " + KindName(*comp) + " on \"" + o.Name() +
                   "\" cannot be copied; the copy goes without it");
      continue;
    }
    map.Add(*comp, *copy);
    made.push_back(copy.get());
    // Attach registers the component, but the sleeping root makes the whole copy inactive, so
    // OnCreate and OnEnable wait for Copy's final SetActive.
    c.Attach(std::move(copy));
  }
  for (Transform* child : o.GetTransform().Children())
    CopyTree(child->GetGameObject(), &c.GetTransform(), false, map, made);
  return c;
}

void Engine::Register(Component& c) {
  // Slot and list entry come before the refresh, because a hook may destroy the component and
  // TearDownComponent then clears it through its slot.
  c.m_Slot = m_Components.size();
  c.m_Registered = true;
  m_Components.push_back(&c);
  RefreshComponent(c);
}

// Brings a component in line with its object's activity and its own flag, running only the hooks
// for what changed; a second call with nothing changed runs none. OnCreate needs an active object
// but not an enabled component.
void Engine::RefreshComponent(Component& c) {
  if (c.m_Dying || !c.IsAlive()) return;
  const bool active = c.GetGameObject().ActiveInHierarchy();
  // Reads none once a hook has killed the component, which is how the steps below know to stop.
  const Ref<Component> self(&c);
  if (active && !c.m_Created) {
    c.m_Created = true;
    SafeCall([&] { c.OnCreate(); });
    if (!self || c.m_Dying) return;
  }
  // The enabled flag is read after OnCreate, so a component that disables itself there does not
  // get OnEnable.
  const bool live = active && c.m_Enabled && c.m_Created;
  if (live && !c.m_Live) {
    // Set before the hook, so a refresh from inside OnEnable does not run it again, and disabling
    // there runs OnDisable.
    c.m_Live = true;
    // Kept from the first time only; enabling again later does not postpone OnStart.
    if (c.m_LiveFrame < 0) c.m_LiveFrame = m_Time.FrameCount();
    SafeCall([&] { c.OnEnable(); });
  } else if (!live && c.m_Live) {
    c.m_Live = false;
    SafeCall([&] { c.OnDisable(); });
  }
  // Only an inactive object ends routines; a component that is merely disabled keeps them. Delayed
  // calls survive both.
  if (self && !active) StopRoutines(c, nullptr);
}

void Engine::RefreshSubtree(GameObject& root) {
  // Collect first: hooks may change the hierarchy while we walk it.
  std::vector<Ref<GameObject>> objects;
  std::vector<Transform*> stack{&root.GetTransform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    objects.emplace_back(&t->GetGameObject());
    // Pushed in reverse so the stack yields children in their own order: for A and B, B is pushed
    // first and A is visited first. Parents come before their children.
    for (auto it = t->Children().rbegin(); it != t->Children().rend(); ++it) stack.push_back(*it);
  }
  for (const auto& ref : objects) {
    GameObject* obj = ref.Get();
    if (!obj || obj->m_Dying) continue;
    // The component list is copied as well, since a hook may add or remove components; one
    // destroyed meanwhile reads none and is skipped.
    std::vector<Ref<Component>> comps;
    for (const auto& c : obj->m_Components) comps.emplace_back(c.get());
    for (const auto& c : comps)
      if (Component* p = c.Get()) RefreshComponent(*p);
  }
}

void Engine::TearDownComponent(Component& c, bool detach) {
  if (c.m_Dying) return;
  // Set first, so a hook that destroys the component again returns at once, and OnDisable or
  // OnDestroy can no longer start routines or delayed calls on it.
  c.m_Dying = true;
  if (c.m_Live) {
    c.m_Live = false;
    SafeCall([&] { c.OnDisable(); });
  }
  StopRoutines(c, nullptr);
  CancelInvocations(c, nullptr);
  if (c.m_Created) SafeCall([&] { c.OnDestroy(); });
  // The slot is emptied, not erased, because Step's loops walk this list by index. The registered
  // test matters because an unregistered component has slot 0, which belongs to another.
  if (c.m_Registered && c.m_Slot < m_Components.size() && m_Components[c.m_Slot] == &c) m_Components[c.m_Slot] = nullptr;
  c.Kill();
  // With detach the component leaves its object but stays allocated until Compact, since one of
  // its own hooks may be on the stack. TearDown passes false, as there the components go with the
  // object.
  if (detach) {
    auto& list = c.GetGameObject().m_Components;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == &c) {
        m_DeadComponents.push_back(std::move(*it));
        list.erase(it);
        break;
      }
  }
}

void Engine::TearDown(GameObject& object) {
  if (object.m_Dying) return;
  object.m_Dying = true;
  // Children first, then this object's components: OnDisable for all, then OnDestroy.
  std::vector<Transform*> children = object.GetTransform().Children();
  for (Transform* child : children) TearDown(child->GetGameObject());
  // Raw pointers are enough: a component that a hook destroys moves to m_DeadComponents and stays
  // allocated.
  std::vector<Component*> comps;
  for (const auto& c : object.m_Components) comps.push_back(c.get());
  for (Component* c : comps)
    if (c->m_Live && !c->m_Dying) {
      c->m_Live = false;
      SafeCall([&] { c->OnDisable(); });
    }
  // The live flag is already false, so OnDisable is not repeated here.
  for (Component* c : comps) TearDownComponent(*c, false);
  // Components added by the hooks above die too.
  for (std::size_t i = 0; i < object.m_Components.size(); ++i) TearDownComponent(*object.m_Components[i], false);
  Transform& t = object.GetTransform();
  // Any child still listed, such as one a hook attached, loses its link to this transform. A
  // living one then counts as a root.
  for (Transform* child : t.m_Children) child->m_Parent = nullptr;
  t.m_Children.clear();
  t.DetachFromParent();
  t.m_Dying = true;
  t.Kill();
  object.Kill();
  // Ownership moves out and leaves a null in the slot, so the indices of other objects hold until
  // Compact.
  if (object.m_Slot < m_Objects.size() && m_Objects[object.m_Slot].get() == &object)
    m_DeadObjects.push_back(std::move(m_Objects[object.m_Slot]));
}

void Engine::Destroy(GameObject* object) {
  // Queued as a handle, so an object queued twice, or destroyed at once in the meantime, reads
  // none when its turn comes.
  if (object && object->IsAlive()) m_PendingDestroy.emplace_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component || !component->IsAlive()) return;
  if (dynamic_cast<Transform*>(component)) {
    Log::Error("A transform cannot be destroyed on its own; destroy its object");
    return;
  }
  m_PendingDestroy.emplace_back(component);
}

void Engine::DestroyNow(GameObject* object) {
  if (object && object->IsAlive()) TearDown(*object);
}

void Engine::DestroyNow(Component* component) {
  if (!component || !component->IsAlive()) return;
  if (dynamic_cast<Transform*>(component)) {
    // Unlike the deferred Destroy, which refuses a transform, this takes the whole object down.
    DestroyNow(&component->GetGameObject());
    return;
  }
  TearDownComponent(*component, true);
}

void Engine::ProcessDestroys() {
  // Hooks may destroy more; those go in the same pass.
  for (std::size_t i = 0; i < m_PendingDestroy.size(); ++i) {
    Object* o = m_PendingDestroy[i].Get();
    if (!o) continue;
    if (auto* go = dynamic_cast<GameObject*>(o))
      TearDown(*go);
    else if (auto* c = dynamic_cast<Component*>(o))
      TearDownComponent(*c, true);
  }
  m_PendingDestroy.clear();
}

void Engine::KeepAcrossLoads(GameObject& object) { object.GetTransform().Root().GetGameObject().m_Persistent = true; }

std::vector<GameObject*> Engine::Roots() const {
  std::vector<GameObject*> out;
  for (const auto& o : m_Objects)
    if (o && !o->m_Dying && !o->GetTransform().Parent()) out.push_back(o.get());
  return out;
}

GameObject* Engine::Find(std::string_view path) const {
  // For "a/b/c" the root name is "a" and "b/c" is looked up below it. When that fails, the search
  // goes on to the next root of the same name.
  const std::size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (GameObject* root : Roots()) {
    if (root->Name() != first) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* t = root->GetTransform().Find(path.substr(slash + 1))) return &t->GetGameObject();
  }
  return nullptr;
}

// [SECTION] Scenes and systems

void Engine::RegisterScene(std::string name, std::function<void(Engine&)> builder) {
  m_Scenes[std::move(name)] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const { return m_Scenes.find(name) != m_Scenes.end(); }

void Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("Scene \"" + std::string(name) + "\" is not registered");
    return;
  }
  // Only one load can be pending; a later request in the same frame replaces the name.
  m_PendingScene = std::string(name);
  m_HasPendingScene = true;
}

void Engine::ApplySceneLoad() {
  if (!m_HasPendingScene) return;
  // Cleared before anything runs, so a LoadScene made by the builder stays pending for the next
  // frame.
  m_HasPendingScene = false;
  // Destruction hooks may make objects; those belong to the old scene too.
  constexpr int kMaxPasses = 64;
  for (int pass = 0;; ++pass) {
    std::vector<GameObject*> doomed;
    for (GameObject* root : Roots())
      if (!root->m_Persistent) doomed.push_back(root);
    if (doomed.empty()) break;
    // After 64 passes the load goes ahead and the remaining objects stay in the new scene.
    if (pass == kMaxPasses) {
      Log::Error("Destruction hooks keep making objects while scene \"" + m_PendingScene + "\" loads");
      break;
    }
    // One teardown may take down another root in the list; TearDown returns at once for that one,
    // and its memory is still held.
    for (GameObject* root : doomed) TearDown(*root);
  }
  m_ActiveScene = m_PendingScene;
  auto it = m_Scenes.find(m_ActiveScene);
  if (it != m_Scenes.end()) {
    auto builder = it->second;  // a builder may register scenes
    SafeCall([&] { builder(*this); });
  }
}

int Engine::AddSystem(FramePhase phase, std::function<void()> system) {
  m_Systems.push_back({m_NextSystemId, phase, std::move(system)});
  return m_NextSystemId++;
}

void Engine::RemoveSystem(int id) {
  // Only emptied, because RunSystems may be walking the list; Compact erases it.
  for (auto& s : m_Systems)
    if (s.m_Id == id) s.m_Run = nullptr;
}

void Engine::RunSystems(FramePhase phase) {
  for (std::size_t i = 0; i < m_Systems.size(); ++i) {
    if (m_Systems[i].m_Phase != phase || !m_Systems[i].m_Run) continue;
    // Run from a copy: the system may add others, which can move the list's storage, or remove
    // itself while it runs.
    auto run = m_Systems[i].m_Run;
    SafeCall(run);
  }
}

// [SECTION] Routines and delayed calls

void Engine::StartRoutine(Component& owner, std::string name, Routine routine,
                          std::unique_ptr<detail::RoutineKeep> keep) {
  // From here this function owns the coroutine, so each refusal below must destroy it.
  Routine::HandleType h = routine.Release();
  if (!h) return;
  // The enabled flag is not tested, so a disabled component on an active object can start
  // routines.
  if (owner.m_Dying || !owner.IsAlive() || !owner.GetGameObject().ActiveInHierarchy()) {
    Log::Warning("Routine \"" + name + "\" cannot start: \"" + owner.GetGameObject().Name() + "\" is inactive");
    h.destroy();
    return;
  }
  if (!keep && !ResolveHandle(h.promise().m_Maker)) {
    // Its coroutine may refer to captures or arguments that are already gone.
    Log::Error("Routine \"" + name + "\" on \"" + owner.GetGameObject().Name() +
               "\" is refused: start a lambda or a free function through StartRoutine(name, callable, args...)");
    h.destroy();
    return;
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->m_Owner = &owner;
  entry->m_Name = std::move(name);
  entry->m_Keep = std::move(keep);
  entry->m_Handle = h;
  h.promise().m_Time = &m_Time;
  RoutineEntry& ref = *entry;
  // Listed before the first Resume, so the routine can be stopped by name from within its own
  // first stretch. The entry is held by pointer, so the reference stays good if that stretch
  // starts more routines and the list grows.
  m_Routines.push_back(std::move(entry));
  Resume(ref);
}

void Engine::Resume(RoutineEntry& e) {
  e.m_Running = true;
  // Cleared so an old wait cannot count again; ResumeRoutines treats None as not due.
  e.m_Handle.promise().m_Wait = RoutineWait::None;
  e.m_Handle.resume();
  e.m_Running = false;
  auto& p = e.m_Handle.promise();
  if (p.m_Error) {
    Log::Exception(p.m_Error);
    p.m_Error = nullptr;
    e.m_Stopped = true;
  }
  // Covers a routine that returned, one that threw, and one stopped while it was running.
  if (e.m_Handle.done() || e.m_Stopped) {
    e.m_Stopped = true;
    e.m_Handle.destroy();
    e.m_Handle = {};
  }
}

void Engine::StopRoutines(Component& owner, const std::string_view* name) {
  for (auto& e : m_Routines) {
    if (!e || e->m_Stopped || e->m_Owner.Get() != &owner) continue;
    if (name && e->m_Name != *name) continue;
    e->m_Stopped = true;
    if (!e->m_Running && e->m_Handle) {
      e->m_Handle.destroy();
      e->m_Handle = {};
    }
  }
}

void Engine::ResumeRoutines(bool endOfFrame) {
  // The count is fixed first, so routines started during this pass wait for a later one. Nothing
  // is erased before Compact, so the indices hold.
  const std::size_t n = m_Routines.size();
  const std::int64_t frame = m_Time.FrameCount();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineEntry* e = m_Routines[i].get();
    if (!e || e->m_Stopped || !e->m_Handle) continue;
    const auto& p = e->m_Handle.promise();
    // Ends the routine when its owner is gone, or when it has a maker and that has died. The
    // coroutine itself is released with the entry in Compact.
    if (!e->m_Owner || (p.m_Maker.m_Index != 0 && !ResolveHandle(p.m_Maker))) {
      e->m_Stopped = true;
      continue;
    }
    bool due = false;
    // The frame test keeps a wait from ending in the frame it began: one armed in frame 5 resumes
    // in frame 6 at the earliest, even for 0 seconds. EndOfFrame has no such test, so a wait armed
    // during Update ends in the same frame.
    switch (p.m_Wait) {
      case RoutineWait::EndOfFrame: due = endOfFrame; break;
      case RoutineWait::NextFrame: due = !endOfFrame && p.m_WaitFrame < frame; break;
      case RoutineWait::Seconds: due = !endOfFrame && p.m_WaitFrame < frame && m_Time.Time() >= p.m_WakeAt; break;
      case RoutineWait::UnscaledSeconds:
        due = !endOfFrame && p.m_WaitFrame < frame && m_Time.UnscaledTime() >= p.m_WakeAt;
        break;
      case RoutineWait::None: break;
    }
    if (due) Resume(*e);
  }
}

void Engine::AddInvocation(Component& owner, std::string name, float delay, std::function<void()> call) {
  if (owner.m_Dying || !owner.IsAlive()) return;
  auto inv = std::make_unique<Invocation>();
  inv->m_Owner = &owner;
  inv->m_Name = std::move(name);
  // A zero, negative or NaN delay is due at once, which means the next RunInvocations: this frame
  // when asked for in Update, the next when asked for inside a delayed call.
  inv->m_Due = m_Time.Time() + (delay > 0 ? delay : 0);
  inv->m_Call = std::move(call);
  m_Invocations.push_back(std::move(inv));
}

void Engine::CancelInvocations(Component& owner, const std::string_view* name) {
  for (auto& inv : m_Invocations)
    if (inv && inv->m_Owner.Get() == &owner && (!name || inv->m_Name == *name)) inv->m_Cancelled = true;
}

bool Engine::HasInvocation(const Component& owner, std::string_view name) const {
  for (const auto& inv : m_Invocations)
    if (inv && !inv->m_Cancelled && inv->m_Owner.Get() == &owner && inv->m_Name == name) return true;
  return false;
}

void Engine::RunInvocations() {
  const std::size_t n = m_Invocations.size();
  for (std::size_t i = 0; i < n; ++i) {
    Invocation* inv = m_Invocations[i].get();
    if (!inv || inv->m_Cancelled) continue;
    if (!inv->m_Owner) {
      inv->m_Cancelled = true;
      continue;
    }
    if (m_Time.Time() < inv->m_Due) continue;
    // Marked before the call, so IsInvoking is already false inside it and the call can invoke
    // itself again under the same name as a new entry.
    inv->m_Cancelled = true;
    auto call = std::move(inv->m_Call);
    SafeCall(call);
  }
}

// [SECTION] The frame

void Engine::Step(float realDelta) {
  if (m_InFrame) {
    Log::Error("A frame cannot be stepped from inside a frame");
    return;
  }
  m_InFrame = true;
  m_Time.BeginFrame(realDelta);
  const std::int64_t frame = m_Time.FrameCount();

  m_Input.BeginFrame();
  RunSystems(FramePhase::Input);

  // Start: components first live before this frame, in creation order.
  for (std::size_t i = 0, n = m_Components.size(); i < n; ++i) {
    Component* c = m_Components[i];
    // A component first live during frame 7 starts in frame 8. The update loops below require
    // m_Started, so no update hook comes before OnStart.
    if (!c || c->m_Started || !c->m_Live || c->m_LiveFrame >= frame) continue;
    c->m_Started = true;
    SafeCall([c] { c->OnStart(); });
  }
  RunSystems(FramePhase::Events);
  // With the default step of 0.02 the cap is about 0.353, so at most 17 steps run in one frame
  // after a stall.
  m_FixedAccumulator = std::min(m_FixedAccumulator + m_Time.DeltaTime(), 1.0 / 3.0 + m_FixedDelta);
  // What is left carries over: 0.05 gathered at a step of 0.02 gives two steps and leaves about
  // 0.01.
  while (m_FixedAccumulator >= m_FixedDelta) {
    m_FixedAccumulator -= m_FixedDelta;
    for (std::size_t i = 0, n = m_Components.size(); i < n; ++i) {
      Component* c = m_Components[i];
      if (c && c->m_Started && c->m_Live) SafeCall([c] { c->FixedUpdate(); });
    }
  }
  for (std::size_t i = 0, n = m_Components.size(); i < n; ++i) {
    Component* c = m_Components[i];
    if (c && c->m_Started && c->m_Live) SafeCall([c] { c->Update(); });
  }
  ResumeRoutines(false);
  RunInvocations();
  RunSystems(FramePhase::Timers);
  for (std::size_t i = 0, n = m_Components.size(); i < n; ++i) {
    Component* c = m_Components[i];
    if (c && c->m_Started && c->m_Live) SafeCall([c] { c->LateUpdate(); });
  }
  RunSystems(FramePhase::Render);
  ResumeRoutines(true);
  // Destroys come before the scene load, and Compact comes last, when this frame's loops are done
  // with the raw pointers and indices it invalidates.
  ProcessDestroys();
  ApplySceneLoad();
  Compact();
  m_InFrame = false;
}

void Engine::Compact() {
  std::erase_if(m_Routines, [](const auto& e) { return !e || e->m_Stopped; });
  std::erase_if(m_Invocations, [](const auto& i) { return !i || i->m_Cancelled; });
  std::erase_if(m_Systems, [](const System& s) { return !s.m_Run; });
  std::erase(m_Components, nullptr);
  // Erasing shifted the entries, so slots are renumbered; TearDownComponent and TearDown find
  // their entries by them.
  for (std::size_t i = 0; i < m_Components.size(); ++i) m_Components[i]->m_Slot = i;
  std::erase(m_Objects, nullptr);
  for (std::size_t i = 0; i < m_Objects.size(); ++i) m_Objects[i]->m_Slot = i;
  // Memory of everything destroyed since the last Compact is released here, after the stopped
  // routines that may refer to it.
  m_DeadComponents.clear();
  m_DeadObjects.clear();
}

}  // namespace plat
