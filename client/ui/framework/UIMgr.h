// The view manager: opens views from their templates ("Prefab/View/<name>"), keeps at most one
// tracked view per view class, closes them, and offers the back key to the tracked views.
#pragma once
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "scene/bridge/QelTypeName.h"
#include "scene/bridge/TarnSingleton.h"

class UIMgr : public TarnSingleton<UIMgr> {
 public:
  // The tracked view of T, else a new one from T's template, tracked when addIntoTable. None
  // (with an error line) when T has no template name, its template is missing, or the
  // template's root lacks a T.
  template <class T>
  T* CreateUIViewInstance(bool addIntoTable = true);
  // A fresh untracked copy of T's template whether or not a view of T is tracked (an error box
  // beside a tracked box); none on failure.
  template <class T>
  T* CreateUntrackedUIViewInstance();
  template <class T>
  T* GetUIViewInstance() const {
    return dynamic_cast<T*>(Tracked(std::type_index(typeid(T))));
  }
  // Destroys the tracked view of T (at the end of the frame) and forgets it at once.
  template <class T>
  void CloseUIViewInstance() {
    Close(std::type_index(typeid(T)));
  }
  // The same for the run-time class of `instance` (its tracked view, which is `instance`
  // itself unless that is an untracked copy).
  void CloseUIViewInstance(UIView* instance);
  void CloseAll();
  template <class T>
  void CloseAllExcept() {
    CloseAllExcept(std::type_index(typeid(T)));
  }
  void CloseAllExcept(std::type_index except);
  // Deactivates (activates) every tracked view's object; the table stays.
  void CloseAllUI();
  void ShowAllUI();
  int GetUIViewCount() const { return static_cast<int>(m_dicViewInstance.size()); }
  // The template name of a view class, "" when it has none.
  std::string TemplateName(const std::string& className) const;
  static constexpr const char* TEMPLATE_FOLDER = "Prefab/View/";

 protected:
  void OnCreate() override;
  void Update() override;

 private:
  struct Tracking {
    std::type_index m_Class;
    plat::Ref<UIView> m_View;
  };
  UIView* Tracked(std::type_index cls) const;
  void Track(std::type_index cls, UIView& view);
  void Close(std::type_index cls);
  plat::GameObject* MakeCopy(const std::string& className);
  void HandleBackKey();

  std::map<std::string, std::string> m_dicViewType;
  // In the order they were tracked; at most one per class.
  std::vector<Tracking> m_dicViewInstance;
};

template <class T>
T* UIMgr::CreateUIViewInstance(bool addIntoTable) {
  if (T* tracked = GetUIViewInstance<T>()) return tracked;
  T* view = CreateUntrackedUIViewInstance<T>();
  if (view && addIntoTable) Track(std::type_index(typeid(T)), *view);
  return view;
}

template <class T>
T* UIMgr::CreateUntrackedUIViewInstance() {
  const std::string name = QelTypeName<T>();
  plat::GameObject* copy = MakeCopy(name);
  if (!copy) return nullptr;
  T* view = copy->GetComponent<T>();
  if (!view) {
    plat::Log::Error("Could not find " + name + " in " + TemplateName(name));
    return nullptr;
  }
  return view;
}
