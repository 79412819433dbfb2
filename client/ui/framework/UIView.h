// The base of every screen element (UIDrawable: its cached object and the per-object steps)
// and of every screen (UIView: the shared canvas set-up and the back-key hook).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace plat {
class Camera;
}  // namespace plat

// Widget fields a template fills: the object at a slash path below the component's own object
// ("." for itself) is handed to a setter once the whole copy exists; a path that finds nothing,
// or a setter that answers false, logs an error naming the object and the path. A setter fills
// the component it is handed, never one it captured: so a copy made before the fields were
// bound takes the bindings along and binds its own fields to its own children.
class TemplateFields {
 public:
  virtual ~TemplateFields() = default;
  // Binds the object at the path with a setter of one kind of component,
  // `set(Owner& self, GameObject& found) -> bool`; on a component of another kind it answers
  // false. The setter writes the fields of `self` only.
  template <class Owner, class F>
  void BindChildOf(std::string path, F set) {
    BindChild(std::move(path), [set = std::move(set)](TemplateFields& self, plat::GameObject& found) {
      auto* owner = dynamic_cast<Owner*>(&self);
      return owner != nullptr && set(*owner, found);
    });
  }

 protected:
  void ResolveFields(plat::GameObject& self);

 private:
  using Setter = std::function<bool(TemplateFields& self, plat::GameObject& found)>;
  void BindChild(std::string path, Setter set);
  struct Binding {
    std::string m_Path;
    Setter m_Set;
  };
  std::vector<Binding> m_Bindings;
};

class UIDrawable : public plat::Component, public TemplateFields {
 public:
  plat::GameObject* CachedGo() const { return m_cachedGo.Get(); }
  plat::Transform* CachedTransform() const { return m_cachedTransform.Get(); }
  // Activates or deactivates the cached object (nothing before the creation step ran).
  virtual void SetVisible(bool visible);
  // Binds the template fields now rather than when the object wakes: for an inactive template
  // row that is copied, so that its copies take the bound fields along.
  void ResolveTemplateFields() { ResolveFields(GetGameObject()); }

 protected:
  // The creation step, the per-frame step and the destruction step.
  virtual void onAwake() {}
  virtual void onUpdate() {}
  virtual void onDestroy() {}
  // What the engine's creation callback runs after the template fields are bound: onAwake.
  // A view with a creation callback of its own overrides this instead of onAwake (its canvas
  // then keeps the template's settings and its cached object stays empty).
  virtual void OnCreateView() { onAwake(); }

  void OnCreate() final;
  void Update() override { onUpdate(); }
  void OnDestroy() override { onDestroy(); }

  plat::Ref<plat::GameObject> m_cachedGo;
  plat::Ref<plat::Transform> m_cachedTransform;
};

class UIView : public UIDrawable {
 public:
  // The game camera the screens are drawn by, with the width-or-height match its manager hands
  // the canvas scalers. Installed by the battle-effects cameras; while it is empty there is no
  // game camera.
  struct GameCamera {
    plat::Ref<plat::Camera> m_Cam;  // none when the game camera's object has no camera
    int m_MatchScaler = 0;          // 0 matches the width, 1 the height
  };
  static std::function<std::optional<GameCamera>()> s_GameCamera;

  UIView() { EscapeHanlePriority = 10; }
  // The view's rank in the back-key order, higher first.
  int EscapeHanlePriority = 10;
  // The back key: by default the view closes itself through the view manager and takes it.
  virtual bool HandleEscape();

 protected:
  // The canvas set-up: a camera-space canvas on the game camera (else the main camera) at
  // plane distance 2, and the 1080 x 1920 scaler matched as the game camera says.
  void onAwake() override;
};
