// The resource registry: assets by exact, case-sensitive path. A missing path answers none and
// logs a warning; it never throws. Paths are registry keys only, never file paths.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/assets/Asset.h"

namespace plat {

class Engine;

class Resources {
 public:
  explicit Resources(Engine& engine) : m_Engine(&engine) {}
  // A key is non-empty, relative, without empty or "." or ".." steps, backslashes or NUL.
  static bool IsValidPath(std::string_view path);

  // Adds (or replaces) an asset; an invalid path is refused with an error.
  bool Add(std::string_view path, std::shared_ptr<Asset> asset);
  void Remove(std::string_view path);
  bool Contains(std::string_view path) const;

  // A texture asked for at a sprite's path is the sprite's texture (a picture imported as a
  // sprite is a texture too).
  template <class T>
  std::shared_ptr<T> Load(std::string_view path) {
    std::shared_ptr<Asset> found = Find(path);
    auto a = std::dynamic_pointer_cast<T>(found);
    if constexpr (std::is_base_of_v<T, Texture>)
      if (!a)
        if (auto sprite = std::dynamic_pointer_cast<Sprite>(found)) a = std::dynamic_pointer_cast<T>(sprite->GetTexture());
    if (!a && m_LastFound) ReportWrongKind(path);
    return a;
  }
  // How often a path was asked for (found or not), for tests that show pooling saves loads.
  int LoadCount(std::string_view path) const;

  // Reads a file from disk under a registry key (a text asset). A missing or unreadable file, a
  // folder or a file over kMaxTextFileBytes is logged and answers false.
  static constexpr std::size_t kMaxTextFileBytes = 16 * 1024 * 1024;
  bool AddTextFile(std::string_view path, const std::filesystem::path& file);
  Engine& GetEngine() const { return *m_Engine; }
  int InstantiateCount() const { return m_Instantiations; }

 private:
  friend GameObject& Instantiate(Engine&, const Template&, Transform*);
  friend GameObject& Instantiate(Engine&, const Template&, Vec3, Quat, Transform*);
  friend GameObject& Instantiate(Engine&, const GameObject&, Transform*);
  std::shared_ptr<Asset> Find(std::string_view path);
  void ReportWrongKind(std::string_view path) const;
  Engine* m_Engine;
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> m_Assets;
  std::map<std::string, int, std::less<>> m_LoadCounts;
  bool m_LastFound = false;
  int m_Instantiations = 0;
};

}  // namespace plat
