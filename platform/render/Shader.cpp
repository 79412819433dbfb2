// The built-in shaders, lookup by name and the global shader values.
#include "platform/render/Shader.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace plat {

// Fills a library with the built-in shaders and answers lookups by name for shaders, image passes
// and global values. The library's constructor builds the shader set and the CPU passes for camera
// pictures; MakeMaterial then turns a shader's property list into a material with defaults. A name
// that is not found gives a null pointer or a neutral value, not an exception, so callers test the
// result.
bool Shader::HasProperty(std::string_view name) const {
  return std::find(m_Properties.begin(), m_Properties.end(), name) != m_Properties.end();
}

// Differs from ShaderLibrary::Find in that it logs a warning when the name is unknown; the result
// is null either way.
std::shared_ptr<Shader> Shader::Find(Engine& engine, std::string_view name) {
  auto s = engine.Service<ShaderLibrary>().Find(name);
  if (!s) Log::Warning("Shader not found: " + std::string(name));
  return s;
}

ShaderLibrary::ShaderLibrary(Engine&) {
  using L = ShaderLighting;
  using B = ShaderBlend;
  // The name list decides which defaults MakeMaterial sets, so a property left out here gets none.
  // Queues in this table: 2000 for opaque, 2450 for cutout, 3000 for alpha and additive.
  Add(std::make_shared<Shader>("Standard", L::Lambert, B::Opaque, 2000, std::vector<std::string>{"_Color"}));
  Add(std::make_shared<Shader>("Custom/Toon", L::Toon, B::Opaque, 2000,
                               std::vector<std::string>{"_Color", "_Outline", "_OutlineBattleShop", "_OutlineColor"}));
  Add(std::make_shared<Shader>("Custom/Rimlight_Alpha", L::Lambert, B::Alpha, 3000,
                               std::vector<std::string>{"_Color", "_RimColor", "_RimPower"}));
  Add(std::make_shared<Shader>("Custom/GrayEffect", L::Unlit, B::Opaque, 2000,
                               std::vector<std::string>{"_LuminosityAmount"}));
  Add(std::make_shared<Shader>("Unlit/Color", L::Unlit, B::Opaque, 2000, std::vector<std::string>{"_Color"}));
  Add(std::make_shared<Shader>("Unlit/Transparent", L::Unlit, B::Alpha, 3000, std::vector<std::string>{"_Color"}));
  Add(std::make_shared<Shader>("Unlit/Cutout", L::Unlit, B::Cutout, 2450, std::vector<std::string>{"_Color", "_Cutoff"}));
  Add(std::make_shared<Shader>("Custom/GroundScreenShot", L::Unlit, B::Opaque, 2000,
                               std::vector<std::string>{"_FogColor", "_FogStart"}));
  Add(std::make_shared<Shader>("Hidden/DepthView", L::Unlit, B::Opaque, 2000, std::vector<std::string>{}));
  Add(std::make_shared<Shader>("Sprites/Default", L::Unlit, B::Alpha, 3000, std::vector<std::string>{"_Color"}));
  Add(std::make_shared<Shader>("Particles/Additive", L::Unlit, B::Additive, 3000,
                               std::vector<std::string>{"_TintColor"}));
  Add(std::make_shared<Shader>("UI/Default", L::Unlit, B::Alpha, 3000, std::vector<std::string>{"_Color"}));
  // Held outside m_Shaders, so Find does not return it; ErrorShader hands it out.
  m_Error = std::make_shared<Shader>("Hidden/InternalErrorShader", L::Unlit, B::Opaque, 2000, std::vector<std::string>{});
  SetImageShader("Custom/GrayEffect", [](const Material& material) -> PixelPass {
    const float k = Clamp01(material.GetFloat("_LuminosityAmount"));
    if (k <= 0) return {};
    // k is captured by value, so the pass does not depend on the material staying alive or
    // unchanged. Alpha, px[3], is left alone.
    return [k](std::uint8_t* px, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i, px += 4) {
        // Taken before the inner loop overwrites the channels. For (200, 100, 50) l is 124.2; with
        // k = 0.5 red becomes 162.1 and the added 0.5 makes the cast round, to 162.
        const float l = 0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2];
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(std::clamp(Lerp(px[c], l, k) + 0.5f, 0.0f, 255.0f));
      }
    };
  });
  // The passes that read depth: drawn by backends with shaders, the picture as it is without.
  for (const char* depthPass : {"Custom/GroundScreenShot", "Hidden/DepthView"})
    SetImageShader(depthPass, [](const Material&) -> PixelPass { return [](std::uint8_t*, std::size_t) {}; });
}

// An entry whose function is empty counts as none, so a result that is not null can be called. It
// points into the map: a later SetImageShader for the same name changes what it points to.
const ImageShader* ShaderLibrary::FindImageShader(std::string_view shader) const {
  auto it = m_Image.find(shader);
  return it == m_Image.end() || !it->second ? nullptr : &it->second;
}

// A second shader of the same name replaces the first; null is ignored.
void ShaderLibrary::Add(std::shared_ptr<Shader> shader) {
  if (shader) m_Shaders[shader->Name()] = std::move(shader);
}

std::shared_ptr<Shader> ShaderLibrary::Find(std::string_view name) const {
  auto it = m_Shaders.find(name);
  return it == m_Shaders.end() ? nullptr : it->second;
}

// HasGlobalFloat tells an unset value from a stored 0.
float ShaderLibrary::GetGlobalFloat(const std::string& name) const {
  auto it = m_Floats.find(name);
  return it == m_Floats.end() ? 0.0f : it->second;
}

Color ShaderLibrary::GetGlobalColor(const std::string& name) const {
  auto it = m_Colors.find(name);
  return it == m_Colors.end() ? Color::Clear() : it->second;
}

// Drops w, which SetGlobalVector stores in a.
Vec3 ShaderLibrary::GetGlobalVector(const std::string& name) const {
  auto it = m_Vectors.find(name);
  return it == m_Vectors.end() ? Vec3{} : Vec3{it->second.r, it->second.g, it->second.b};
}

Mat4 ShaderLibrary::GetGlobalMatrix(const std::string& name) const {
  auto it = m_Matrices.find(name);
  return it == m_Matrices.end() ? Mat4::Identity() : it->second;
}

// An unknown shader still gives a material that carries the requested name and colour, without the
// queue and defaults and without a warning.
std::shared_ptr<Material> MakeMaterial(Engine& engine, std::string name, std::string_view shader, Color color) {
  auto s = engine.Service<ShaderLibrary>().Find(shader);
  auto m = std::make_shared<Material>(std::move(name), std::string(shader));
  if (s) {
    m->SetRenderQueue(s->RenderQueue());
    for (const auto& p : s->Properties()) {
      // The kind of a property is read from its name: "_RimColor" contains "Color" and becomes
      // white, "_RimPower" does not and becomes the float 0.
      if (p.find("Color") != std::string::npos) m->SetColor(p, p == "_OutlineColor" ? Color{0, 0, 0, 1} : Color::White());
      else m->SetFloat(p, p == "_Cutoff" ? 0.5f : 0.0f);
    }
  }
  // Comes after the loop so that the white default is not the last write. "Particles/Additive" has
  // no "_Color", so there `color` is ignored and "_TintColor" stays white.
  if (!s || s->HasProperty("_Color")) m->SetMainColor(color);
  return m;
}

}  // namespace plat
