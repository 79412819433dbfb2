// Asset kinds the resource registry holds. Rendering and audio add to these kinds; every
// asset is an Object, so a Ref to one reads as none once it is unloaded.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace plat {

class Engine;
class GameObject;
class Transform;

class Asset : public Object {
 public:
  explicit Asset(std::string name) : m_Name(std::move(name)) {}
  const std::string& Name() const { return m_Name; }
  void SetName(std::string name) { m_Name = std::move(name); }

 private:
  std::string m_Name;
};

// Raw bytes, usually text (tables, step scripts, the bundle list).
class TextAsset : public Asset {
 public:
  TextAsset(std::string name, std::vector<std::uint8_t> bytes) : Asset(std::move(name)), m_Bytes(std::move(bytes)) {}
  TextAsset(std::string name, std::string_view text)
      : Asset(std::move(name)), m_Bytes(text.begin(), text.end()) {}
  const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }
  std::string Text() const { return std::string(m_Bytes.begin(), m_Bytes.end()); }

 private:
  std::vector<std::uint8_t> m_Bytes;
};

class AudioClip : public Asset {
 public:
  AudioClip(std::string name, float lengthSeconds) : Asset(std::move(name)), m_Length(lengthSeconds) {}
  float Length() const { return m_Length; }

 private:
  float m_Length;
};

class Texture : public Asset {
 public:
  Texture(std::string name, int width, int height) : Asset(std::move(name)), m_Width(width), m_Height(height) {}
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }

 private:
  int m_Width, m_Height;
};

class Sprite : public Asset {
 public:
  Sprite(std::string name, std::shared_ptr<Texture> texture, Vec2 size)
      : Asset(std::move(name)), m_Texture(std::move(texture)), m_Size(size) {}
  const std::shared_ptr<Texture>& GetTexture() const { return m_Texture; }
  Vec2 Size() const { return m_Size; }
  // The unstretched edges of a sliced image, in texels: left, bottom, right, top (all zero: the
  // sprite has no slices and a sliced image draws it whole).
  struct Border {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool Empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
  };
  const Border& GetBorder() const { return m_Border; }
  void SetBorder(Border b) { m_Border = b; }

 private:
  std::shared_ptr<Texture> m_Texture;
  Vec2 m_Size;
  Border m_Border;
};

// A shader name and bags of named properties. Copy one for a per-renderer instance.
class Material : public Asset {
 public:
  Material(std::string name, std::string shader) : Asset(std::move(name)), m_Shader(std::move(shader)) {}
  std::shared_ptr<Material> Copy() const;
  const std::string& Shader() const { return m_Shader; }
  void SetShader(std::string shader) { m_Shader = std::move(shader); }
  int RenderQueue() const { return m_RenderQueue; }
  void SetRenderQueue(int q) { m_RenderQueue = q; }
  bool HasProperty(const std::string& name) const { return m_Floats.count(name) || m_Colors.count(name); }
  float GetFloat(const std::string& name) const;  // 0 when absent
  void SetFloat(const std::string& name, float v) { m_Floats[name] = v; }
  Color GetColor(const std::string& name) const;  // white when absent
  void SetColor(const std::string& name, Color c) { m_Colors[name] = c; }
  // The main colour, "_Color".
  Color MainColor() const { return GetColor("_Color"); }
  void SetMainColor(Color c) { SetColor("_Color", c); }
  const std::map<std::string, float>& Floats() const { return m_Floats; }
  const std::map<std::string, Color>& Colors() const { return m_Colors; }

 private:
  std::string m_Shader;
  int m_RenderQueue = 2000;
  std::map<std::string, float> m_Floats;
  std::map<std::string, Color> m_Colors;
};

// A recipe that builds a fresh hierarchy into a root that instantiate made (inactive until
// the recipe is done, so every component is created with its children in place).
class Template : public Asset {
 public:
  using Recipe = std::function<void(GameObject& root)>;
  Template(std::string name, Recipe recipe, bool rootActive = true)
      : Asset(std::move(name)), m_Recipe(std::move(recipe)), m_RootActive(rootActive) {}
  const Recipe& GetRecipe() const { return m_Recipe; }
  bool RootActive() const { return m_RootActive; }

 private:
  Recipe m_Recipe;
  bool m_RootActive;
};

// A fresh copy named "<name>(Clone)" under `parent` (none = a root), keeping the template's
// local pose. The count of instantiations is kept per engine for tests.
GameObject& Instantiate(Engine& engine, const Template& original, Transform* parent = nullptr);
// The same, placed at a world position and rotation.
GameObject& Instantiate(Engine& engine, const Template& original, Vec3 position, Quat rotation,
                        Transform* parent = nullptr);
// A copy of a live object (Engine::Copy), counted like the others.
GameObject& Instantiate(Engine& engine, const GameObject& original, Transform* parent = nullptr);

}  // namespace plat
