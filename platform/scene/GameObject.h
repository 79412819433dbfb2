// Scene objects: a name, an active flag, a layer, one transform and a list of components.
// The engine owns every object; hold them through Ref<GameObject>.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace plat {

class RectTransform;

class GameObject : public Object {
 public:
  ~GameObject() override;
  const std::string& Name() const { return m_Name; }
  void SetName(std::string name) { m_Name = std::move(name); }
  bool ActiveSelf() const { return m_ActiveSelf; }
  // Active itself and every parent active.
  bool ActiveInHierarchy() const;
  void SetActive(bool active);
  int Layer() const { return m_Layer; }
  void SetLayer(int layer) { m_Layer = layer; }
  // A free label ("MainCamera" marks the main camera); "Untagged" by default.
  const std::string& Tag() const { return m_Tag; }
  void SetTag(std::string tag) { m_Tag = std::move(tag); }
  Transform& GetTransform() const { return *m_Transform; }
  // The transform as a UI rectangle, or none while the object is not UI.
  RectTransform* GetRectTransform() const;
  Engine& GetEngine() const { return *m_Engine; }
  // Kept across scene loads (marked on its root).
  bool IsPersistent() const;
  // Destroyed, or being torn down: such an object takes no new components, parents or children.
  bool IsDying() const { return m_Dying || !IsAlive(); }

  // On a dying object the component is refused (logged): it comes back already dead, usable
  // until the end of the frame and never called.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T> && !std::is_base_of_v<Transform, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    if (T* t = TransformAs<T>()) return t;
    for (const auto& c : m_Components)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    Collect<T>(out, false);
    return out;
  }
  // Depth-first in child order, this object first. Inactive objects are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : m_Transform->Children())
      if (T* t = c->GetGameObject().template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return m_Components; }

 private:
  friend class Engine;
  GameObject(Engine& engine, std::string name, std::unique_ptr<Transform> transform);
  void Attach(std::unique_ptr<Component> c);
  // The transform when it is a T (a rect transform only once the object is UI).
  template <class T>
  T* TransformAs() const {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, RectTransform>) {
      return GetRectTransform();
    } else if constexpr (std::is_base_of_v<T, Transform> || std::is_base_of_v<Transform, T>) {
      return dynamic_cast<T*>(m_Transform.get());
    } else {
      return nullptr;
    }
  }
  template <class T>
  void Collect(std::vector<T*>& out, bool) const {
    if (T* t = TransformAs<T>()) out.push_back(t);
    for (const auto& c : m_Components)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    Collect<T>(out, includeInactive);
    for (Transform* c : m_Transform->Children()) c->GetGameObject().template CollectInChildren<T>(out, includeInactive);
  }

  Engine* m_Engine;
  std::string m_Name;
  std::string m_Tag = "Untagged";
  bool m_ActiveSelf = true;
  bool m_Persistent = false;
  bool m_Dying = false;
  int m_Layer = 0;
  std::size_t m_Slot = 0;
  std::unique_ptr<Transform> m_Transform;
  std::vector<std::unique_ptr<Component>> m_Components;
};

}  // namespace plat
