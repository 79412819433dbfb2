// What the screens' template kinds share: binding a widget at a path named by a property into a
// view's field, a list of paths into a list of fields, registering a view kind, and copying a
// template row.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets/AssetData.h"
#include "platform/core/Ref.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace viewfields {

using Json = nlohmann::json;

inline std::string PathOf(const Json& p, const char* key) {
  if (!p.at(key).is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a path");
  return p.at(key).get<std::string>();
}

// Binds the T at the path named by the property into the field, when the property is there.
template <class T, class View, class Owner>
void Field(View& view, const Json& p, const char* key, plat::Ref<T> Owner::*field) {
  if (!p.contains(key)) return;
  view.template BindChildOf<View>(PathOf(p, key), [field](View& v, plat::GameObject& o) {
    T* c = o.GetComponent<T>();
    if (c) v.*field = c;
    return c != nullptr;
  });
}

// The same for an object itself.
template <class View, class Owner>
void Object(View& view, const Json& p, const char* key, plat::Ref<plat::GameObject> Owner::*field) {
  if (!p.contains(key)) return;
  view.template BindChildOf<View>(PathOf(p, key), [field](View& v, plat::GameObject& o) {
    v.*field = &o;
    return true;
  });
}

// An array of paths into a list of objects, in order.
template <class View, class Owner>
void Objects(View& view, const Json& p, const char* key, std::vector<plat::Ref<plat::GameObject>> Owner::*field) {
  if (!p.contains(key)) return;
  const Json& list = p.at(key);
  if (!list.is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
  (view.*field).resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
    view.template BindChildOf<View>(list[i].get<std::string>(), [field, i](View& v, plat::GameObject& o) {
      if (i >= (v.*field).size()) return false;
      (v.*field)[i] = &o;
      return true;
    });
  }
}

// An array of paths into a list of the T at each.
template <class T, class View, class Owner>
void Fields(View& view, const Json& p, const char* key, std::vector<plat::Ref<T>> Owner::*field) {
  if (!p.contains(key)) return;
  const Json& list = p.at(key);
  if (!list.is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
  (view.*field).resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
    view.template BindChildOf<View>(list[i].get<std::string>(), [field, i](View& v, plat::GameObject& o) {
      T* c = o.GetComponent<T>();
      if (c && i < (v.*field).size()) (v.*field)[i] = c;
      return c != nullptr;
    });
  }
}

// An array of texts (resource names) of a property; empty when it is not there.
inline std::vector<std::string> Names(const Json& p, const char* key) {
  std::vector<std::string> out;
  if (!p.contains(key)) return out;
  if (!p.at(key).is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of names");
  for (const Json& n : p.at(key)) {
    if (!n.is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of names");
    out.push_back(n.get<std::string>());
  }
  return out;
}

// A copy of a template row under the parent, at scale 1 and local position 0, shown; its
// component T (none without the row or the parent). The row's fields are bound first, so that
// the copy takes them along even when the template row never woke.
template <class Row>
Row* CopyRow(Row* row, plat::GameObject* parent) {
  if (!row || !parent) return nullptr;
  row->ResolveTemplateFields();
  plat::GameObject& copy = row->GetEngine().Copy(row->GetGameObject(), &parent->GetTransform());
  copy.GetTransform().SetLocalScale({1, 1, 1});
  copy.GetTransform().SetLocalPosition({0, 0, 0});
  copy.SetActive(true);
  return copy.template GetComponent<Row>();
}

template <class View>
void Kind(plat::ComponentTypes& types, const char* name, std::function<void(View&, const Json&)> fields) {
  types.Register(name, [fields](plat::GameObject& o, const Json& p) -> plat::Component* {
    View& v = o.AddComponent<View>();
    fields(v, p);
    return &v;
  });
}

}  // namespace viewfields
