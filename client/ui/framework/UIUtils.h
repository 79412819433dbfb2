// Shortcuts from a text id or key to its (formatted) text, and a component found by a child
// path.
#pragma once
#include <string>
#include <string_view>

#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextManager.h"
#include "platform/scene/GameObject.h"

class UIUtils {
 public:
  // The text of the key or id; with arguments, formatted through the guarded formatter (a
  // malformed localised text gives its error text, never a failure).
  static std::string GetText(std::string_view key) { return TextManager::Instance().GetText(key); }
  static std::string GetText(int id) { return TextManager::Instance().GetText(id); }
  template <class A, class... More>
  static std::string GetText(std::string_view key, const A& a, const More&... more) {
    return StringFormatter::Format(TextManager::Instance().GetText(key), a, more...);
  }
  template <class A, class... More>
  static std::string GetText(int id, const A& a, const More&... more) {
    return StringFormatter::Format(TextManager::Instance().GetText(id), a, more...);
  }

  // The T of the child at the slash-separated path under obj; none for no object, a path that
  // finds nothing, or a child without a T.
  template <class T>
  static T* GetComponentInChildren(const plat::GameObject* obj, std::string_view path) {
    if (!obj) return nullptr;
    plat::Transform* child = obj->GetTransform().Find(path);
    return child ? child->GetGameObject().GetComponent<T>() : nullptr;
  }
};
