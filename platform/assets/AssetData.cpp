// Reading asset data files: templates as object trees with components by type name, and texts.
#include "platform/assets/AssetData.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/assets/DataValues.h"
#include "platform/assets/Resources.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"

namespace plat {

using Json = nlohmann::json;

// Turns JSON text into registered assets in two phases: the whole document is checked and its
// assets collected, and only then are they added to the registry. A template is not built at load
// time; it keeps its JSON node and a recipe that walks the node on each instantiate. The factories
// kept here are consulted in both steps, for existence during the check and for creation during
// the build. A type must therefore be registered before a file that names it is loaded, and
// registering it again replaces the factory for later builds.
void ComponentTypes::Register(std::string type, ComponentFactory factory) {
  m_Factories[std::move(type)] = std::move(factory);
}

bool ComponentTypes::Has(std::string_view type) const { return m_Factories.find(type) != m_Factories.end(); }

// The result stays null unless the factory returns, so a failed call answers none. BuildObject
// ignores the answer, which lets one failing component be logged while the rest of the tree is
// still built.
Component* ComponentTypes::Create(std::string_view type, GameObject& object, const Json& properties) const {
  auto it = m_Factories.find(type);
  if (it == m_Factories.end()) {
    Log::Error("Unknown component type \"" + std::string(type) + "\" on \"" + object.Name() + "\"");
    return nullptr;
  }
  Component* made = nullptr;
  if (!Engine::SafeCall([&] { made = it->second(object, properties); }))
    Log::Error("Component \"" + std::string(type) + "\" on \"" + object.Name() + "\" could not be made");
  return made;
}

namespace {
// The root of a template has depth 0, so 65 levels pass and a node at depth 65 is refused. This
// bounds the recursion of CheckObject, and of BuildObject too, since that walks only checked
// nodes.
constexpr int kMaxDepth = 64;

struct DataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Serves both the check, which drops the result and wants only the exception, and the build. A
// missing key gives the fallback, while a present one must hold exactly three numbers: [1, 2]
// throws and is not padded.
Vec3 ReadVec3(const Json& node, const char* key, Vec3 fallback, const std::string& where) {
  auto it = node.find(key);
  if (it == node.end()) return fallback;
  if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number())
    throw DataError(where + ": \"" + key + "\" must be an array of three numbers");
  // The number reader knows only the property key, so its error is thrown again with the object's
  // path in front.
  try {
    return {DataFloatValue((*it)[0], key), DataFloatValue((*it)[1], key), DataFloatValue((*it)[2], key)};
  } catch (const std::runtime_error& e) {
    throw DataError(where + ": " + e.what());
  }
}

// Checks one object node (and its children) before anything is built from it.
void CheckObject(const Json& node, const std::string& where, const ComponentTypes& types, int depth, bool isRoot) {
  if (depth > kMaxDepth) throw DataError(where + ": objects nested too deeply");
  if (!node.is_object()) throw DataError(where + ": an object must be a JSON object");
  // Unknown keys are errors, so a misspelt field such as "colour" is reported and not silently
  // ignored.
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& k = it.key();
    if (k != "name" && k != "active" && k != "layer" && k != "position" && k != "rotation" && k != "scale" &&
        k != "components" && k != "children" && k != "transform")
      throw DataError(where + ": unknown field \"" + k + "\"");
  }
  if (node.contains("name") && !node["name"].is_string()) throw DataError(where + ": \"name\" must be a string");
  // The root may go unnamed because the last step of its path stands in. A child has no such
  // substitute, and BuildObject reads its name without looking whether it is there.
  if (!isRoot && !node.contains("name")) throw DataError(where + ": a child needs a \"name\"");
  if (node.contains("active") && !node["active"].is_boolean()) throw DataError(where + ": \"active\" must be true or false");
  // Compared as a double so that a huge integer fails the range test and cannot wrap into it
  // through a narrowing conversion. A value written as 3.0 is refused, since it is not stored as
  // an integer.
  if (node.contains("layer") && (!node["layer"].is_number_integer() || node["layer"].get<double>() < 0 || node["layer"].get<double>() > 31))
    throw DataError(where + ": \"layer\" must be an integer from 0 to 31");
  if (node.contains("transform")) {
    if (!node["transform"].is_string()) throw DataError(where + ": \"transform\" must be a string");
    if (node["transform"].get<std::string>() != "RectTransform")
      throw DataError(where + ": unknown transform kind \"" + node["transform"].get<std::string>() + "\"");
  }
  // Called only for the exceptions; the zero fallbacks are discarded, and BuildObject picks the
  // real defaults.
  ReadVec3(node, "position", {}, where);
  ReadVec3(node, "rotation", {}, where);
  ReadVec3(node, "scale", {}, where);
  if (node.contains("components")) {
    const Json& comps = node["components"];
    if (!comps.is_array()) throw DataError(where + ": \"components\" must be an array");
    for (const Json& c : comps) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        throw DataError(where + ": every component needs a \"type\" string");
      const std::string type = c["type"].get<std::string>();
      // Only the type's name is checked here. The other properties are read by the factory, so a
      // bad one shows up at instantiate and not at load.
      if (!types.Has(type)) throw DataError(where + ": unknown component type \"" + type + "\"");
    }
  }
  if (node.contains("children")) {
    const Json& kids = node["children"];
    if (!kids.is_array()) throw DataError(where + ": \"children\" must be an array");
    for (const Json& k : kids) {
      // The name is needed for the error path before the child itself has been checked, so
      // anything unusable becomes "?": a nameless child of "A" is reported as "A/?".
      const std::string name = k.is_object() && k.contains("name") && k["name"].is_string() ? k["name"].get<std::string>() : "?";
      CheckObject(k, where + "/" + name, types, depth + 1, false);
    }
  }
}

// Builds a checked node into `obj`: pose, layer and components first, then children.
void BuildObject(GameObject& obj, const Json& node, const ComponentTypes& types, bool isRoot) {
  // Comes before the transform reference is taken, so that the pose is written to, and children
  // are attached to, the transform the object ends up with.
  if (node.contains("transform")) RectTransform::Of(obj);
  Transform& t = obj.GetTransform();
  if (node.contains("name")) obj.SetName(node["name"].get<std::string>());
  obj.SetLayer(node.value("layer", 0));
  // The path is left empty because these values already passed the same reader in CheckObject.
  t.SetLocalPosition(ReadVec3(node, "position", {}, ""));
  t.SetLocalEulerAngles(ReadVec3(node, "rotation", {}, ""));
  // A missing scale means one on each axis; a zero fallback, as for position and rotation, would
  // collapse the object.
  t.SetLocalScale(ReadVec3(node, "scale", Vec3::One(), ""));
  // The root's flag travels in the Template instead, and Instantiate applies it after the recipe.
  // Setting it here would wake the root while its tree is half built.
  if (!isRoot) obj.SetActive(node.value("active", true));
  if (node.contains("components"))
    for (const Json& c : node["components"]) types.Create(c["type"].get<std::string>(), obj, c);
  if (node.contains("children"))
    for (const Json& k : node["children"]) {
      GameObject& child = obj.GetEngine().CreateObject(k["name"].get<std::string>());
      // The new object is attached before it is filled in, so its components are added beneath the
      // still inactive root.
      child.GetTransform().SetParent(&t, false);
      BuildObject(child, k, types, false);
    }
}
}  // namespace

// The origin serves only to name the source in log messages. Both sections are optional, so an
// empty JSON object succeeds and adds nothing.
bool LoadAssetText(Resources& resources, std::string_view text, std::string_view origin) {
  const std::string from(origin);
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    Log::Error("Asset file \"" + from + "\" is not valid JSON: " + e.what());
    return false;
  }
  Engine& engine = resources.GetEngine();
  const ComponentTypes& types = engine.Service<ComponentTypes>();
  // Holds finished assets back until the last entry has passed, which keeps the registry untouched
  // on failure.
  std::vector<std::pair<std::string, std::shared_ptr<Asset>>> made;
  try {
    if (!doc.is_object()) throw DataError("the file must hold a JSON object");
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "templates" && it.key() != "texts") throw DataError("unknown section \"" + it.key() + "\"");
    if (doc.contains("templates")) {
      if (!doc["templates"].is_object()) throw DataError("\"templates\" must be an object");
      for (auto it = doc["templates"].begin(); it != doc["templates"].end(); ++it) {
        const std::string path = it.key();
        // Tested here although Add tests it too: a refusal there would come after other entries
        // had been added.
        if (!Resources::IsValidPath(path)) throw DataError("bad template path \"" + path + "\"");
        CheckObject(it.value(), path, types, 0, true);
        // The recipe outlives the parsed document, which is local to this call, so it shares
        // ownership of its own copy of the node. That copy is const because every instance is
        // built from it.
        auto node = std::make_shared<const Json>(it.value());
        // "Character/Knight" gives "Knight". With no slash, npos + 1 wraps to 0 and the whole path
        // is the name.
        const std::string name =
            node->contains("name") ? (*node)["name"].get<std::string>() : path.substr(path.rfind('/') + 1);
        // The recipe keeps a plain pointer, so the engine's type registry has to outlive any use
        // of the template.
        ComponentTypes* typesPtr = &engine.Service<ComponentTypes>();
        made.emplace_back(path, std::make_shared<Template>(
                                    name, [node, typesPtr](GameObject& root) { BuildObject(root, *node, *typesPtr, true); },
                                    node->value("active", true)));
      }
    }
    if (doc.contains("texts")) {
      if (!doc["texts"].is_object()) throw DataError("\"texts\" must be an object");
      for (auto it = doc["texts"].begin(); it != doc["texts"].end(); ++it) {
        const std::string path = it.key();
        if (!Resources::IsValidPath(path)) throw DataError("bad text path \"" + path + "\"");
        if (!it.value().is_string()) throw DataError("text \"" + path + "\" must be a string");
        made.emplace_back(path, std::make_shared<TextAsset>(path.substr(path.rfind('/') + 1),
                                                            std::string_view(it.value().get_ref<const std::string&>())));
      }
    }
  } catch (const std::exception& e) {
    Log::Error("Asset file \"" + from + "\": " + e.what());
    return false;
  }
  // Paths and pointers were checked above, so Add has no cause to refuse one. If a template and a
  // text share a path, the text comes later and replaces the template.
  for (auto& [path, asset] : made) resources.Add(path, std::move(asset));
  return true;
}

bool LoadAssetFile(Resources& resources, const std::filesystem::path& file) {
  std::string text;
  if (const FileReadResult read = ReadWholeFile(file, kMaxAssetFileBytes, text); !read) {
    Log::Error("Cannot read asset file " + read.m_Message);
    return false;
  }
  return LoadAssetText(resources, text, file.string());
}

}  // namespace plat
