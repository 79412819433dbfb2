// The resource registry, materials and instantiate.
#include "platform/assets/Resources.h"

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace plat {

// Keeps assets in a map by exact path, hands them out as shared pointers, and makes live objects
// from templates. Each lookup through Find is counted and sets a flag that Load reads straight
// afterwards to tell a wrong kind from a missing path. The Instantiate overloads count first;
// those taking a template then share Build, while a live object is copied by the engine. A
// material copy gets its own property maps, so changing it leaves the source as it was.
std::shared_ptr<Material> Material::Copy() const {
  auto m = std::make_shared<Material>(Name(), m_Shader);
  m->m_RenderQueue = m_RenderQueue;
  m->m_Floats = m_Floats;
  m->m_Colors = m_Colors;
  return m;
}

float Material::GetFloat(const std::string& name) const {
  auto it = m_Floats.find(name);
  return it == m_Floats.end() ? 0.0f : it->second;
}

Color Material::GetColor(const std::string& name) const {
  auto it = m_Colors.find(name);
  return it == m_Colors.end() ? Color::White() : it->second;
}

bool Resources::IsValidPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (char c : path)
    if (c == '\\' || c == '\0') return false;
  std::size_t start = 0;
  while (true) {
    // Walks the path step by step. In "a//b" the second step starts on a slash and is empty; in
    // "a/" the last step starts at the end and is empty too, so both are refused.
    const std::size_t slash = path.find('/', start);
    const std::string_view step = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (step.empty() || step == "." || step == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Replacing an entry does not disturb code that already holds the old asset, because it shares
// ownership.
bool Resources::Add(std::string_view path, std::shared_ptr<Asset> asset) {
  if (!IsValidPath(path) || !asset) {
    Log::Error("Refused resource path \"" + std::string(path) + "\"");
    return false;
  }
  m_Assets[std::string(path)] = std::move(asset);
  return true;
}

void Resources::Remove(std::string_view path) {
  auto it = m_Assets.find(path);
  if (it != m_Assets.end()) m_Assets.erase(it);
}

bool Resources::Contains(std::string_view path) const { return m_Assets.find(path) != m_Assets.end(); }

int Resources::LoadCount(std::string_view path) const {
  auto it = m_LoadCounts.find(path);
  return it == m_LoadCounts.end() ? 0 : it->second;
}

// The flag is cleared first so that both early returns leave it false, and Load then adds no
// second warning about the kind. Counting comes before the checks, so refused and missing paths
// are counted as well.
std::shared_ptr<Asset> Resources::Find(std::string_view path) {
  m_LastFound = false;
  ++m_LoadCounts[std::string(path)];
  if (!IsValidPath(path)) {
    Log::Warning("Refused resource path \"" + std::string(path) + "\"");
    return nullptr;
  }
  auto it = m_Assets.find(path);
  if (it == m_Assets.end()) {
    Log::Warning("Resource \"" + std::string(path) + "\" not found");
    return nullptr;
  }
  m_LastFound = true;
  return it->second;
}

void Resources::ReportWrongKind(std::string_view path) const {
  Log::Warning("Resource \"" + std::string(path) + "\" is not of the kind asked for");
}

bool Resources::AddTextFile(std::string_view path, const std::filesystem::path& file) {
  std::string text;
  if (const FileReadResult read = ReadWholeFile(file, kMaxTextFileBytes, text); !read) {
    Log::Error("Cannot read text asset " + read.m_Message);
    return false;
  }
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The asset is named after the last step, so "Config/text" gives "text". The path itself is
  // validated only in Add, after the file has been read.
  const std::string name(path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
  return Add(path, std::make_shared<TextAsset>(name, std::move(bytes)));
}

namespace {
GameObject& Build(Engine& engine, const Template& original, Transform* parent, const Vec3* position,
                  const Quat* rotation) {
  GameObject& root = engine.CreateObject(original.Name() + "(Clone)");
  // Creation of components waits for activation, so the root stays inactive until the recipe has
  // put all children in place.
  root.SetActive(false);
  if (parent && parent->GetGameObject().IsDying()) {
    // Like a copy: nothing is made under an object that is being destroyed.
    Log::Error("Cannot instantiate \"" + original.Name() + "\" under \"" + parent->GetGameObject().Name() +
               "\": it is being destroyed");
    engine.DestroyNow(&root);
    return root;
  }
  if (parent) root.GetTransform().SetParent(parent, false);
  // A recipe that fails partway does not end the build: what it made so far stays, and the steps
  // below still run.
  if (original.GetRecipe()) Engine::SafeCall([&] { original.GetRecipe()(root); });
  // A recipe may rename the root (data templates do); the copy is always "<name>(Clone)".
  root.SetName(original.Name() + "(Clone)");
  // Placed after parenting and after the recipe, which writes the template's own local pose and
  // would otherwise overwrite the requested one.
  if (position) root.GetTransform().SetPosition(*position);
  if (rotation) root.GetTransform().SetRotation(*rotation);
  // Comes last, so components wake with the final name, parent and pose. A template whose root is
  // inactive stays asleep.
  root.SetActive(original.RootActive());
  return root;
}
}  // namespace

GameObject& Instantiate(Engine& engine, const Template& original, Transform* parent) {
  ++engine.Service<Resources>().m_Instantiations;
  return Build(engine, original, parent, nullptr, nullptr);
}

GameObject& Instantiate(Engine& engine, const Template& original, Vec3 position, Quat rotation, Transform* parent) {
  ++engine.Service<Resources>().m_Instantiations;
  return Build(engine, original, parent, &position, &rotation);
}

GameObject& Instantiate(Engine& engine, const GameObject& original, Transform* parent) {
  ++engine.Service<Resources>().m_Instantiations;
  return engine.Copy(original, parent);
}

}  // namespace plat
