// Asset data files of our own format, so that views and models are data, not code:
//   { "templates": { "<path>": <object> }, "texts": { "<path>": "<text>" } }
//   <object> = { "name": "Model", "active": true, "layer": 0, "position": [x,y,z],
//                "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z],
//                "transform": "RectTransform" (optional: a UI rectangle from the start),
//                "components": [ { "type": "<registered type>", ...its properties } ],
//                "children": [ <object>, ... ] }
// Components are made through a registry of factories by type name.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace plat {

class Component;
class Engine;
class GameObject;
class Resources;
class Transform;

using ComponentFactory = std::function<Component*(GameObject& object, const nlohmann::json& properties)>;

// The component kinds data files may name (one per engine: engine.Service<ComponentTypes>()).
class ComponentTypes {
 public:
  explicit ComponentTypes(Engine&) {}
  void Register(std::string type, ComponentFactory factory);
  bool Has(std::string_view type) const;
  // Makes one on the object; an unknown type or a failing factory logs an error and answers none.
  Component* Create(std::string_view type, GameObject& object, const nlohmann::json& properties) const;

 private:
  std::map<std::string, ComponentFactory, std::less<>> m_Factories;
};

// Reads a data file into the registry. Every entry is checked first; on any error nothing is
// added, the error is logged with the file name, and the answer is false. A missing or
// unreadable file, a folder or a file over kMaxAssetFileBytes is such an error.
constexpr std::size_t kMaxAssetFileBytes = 16 * 1024 * 1024;
bool LoadAssetFile(Resources& resources, const std::filesystem::path& file);
bool LoadAssetText(Resources& resources, std::string_view text, std::string_view origin);

}  // namespace plat
