// Shaders by name and the global shader values. A shader here says how a material is lit and
// blended and which named properties it reads; the renderer does the rest on the CPU.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"
#include "platform/render/DrawList.h"

namespace plat {

class Engine;

enum class ShaderLighting { Unlit, Lambert, Toon };
// Opaque and cutout (alpha-tested at "_Cutoff") write depth; alpha and additive only test it.
enum class ShaderBlend { Opaque, Alpha, Additive, Cutout };

class Shader : public Asset {
 public:
  Shader(std::string name, ShaderLighting lighting, ShaderBlend blend, int renderQueue,
         std::vector<std::string> properties)
      : Asset(std::move(name)), m_Lighting(lighting), m_Blend(blend), m_RenderQueue(renderQueue),
        m_Properties(std::move(properties)) {}
  ShaderLighting Lighting() const { return m_Lighting; }
  ShaderBlend Blend() const { return m_Blend; }
  int RenderQueue() const { return m_RenderQueue; }
  const std::vector<std::string>& Properties() const { return m_Properties; }
  bool HasProperty(std::string_view name) const;

  // The shader of that name from the engine's library; none (and a warning) when unknown.
  static std::shared_ptr<Shader> Find(Engine& engine, std::string_view name);

 private:
  ShaderLighting m_Lighting;
  ShaderBlend m_Blend;
  int m_RenderQueue;
  std::vector<std::string> m_Properties;
};

// What an image shader does to a camera's finished pixels, made from the material's values at the
// time of the pass (a backend without shaders runs it; one with shaders runs the shader itself).
using ImageShader = std::function<PixelPass(const Material& material)>;

// The engine's shaders and global values (engine.Service<ShaderLibrary>()). Built-in shaders:
// "Standard", "Custom/Toon" (the default for models: "_Color", "_Outline", "_OutlineColor", and the
// globals "_LightingToon_LightDir", "_ShadowProjector", "_Shadow_Sink"), "Custom/Rimlight_Alpha",
// "Custom/GrayEffect" ("_LuminosityAmount"), "Unlit/Color", "Unlit/Transparent", "Unlit/Cutout"
// ("_Cutoff"), "Sprites/Default", "Particles/Additive", "UI/Default", and the image passes
// "Custom/GroundScreenShot" (the picture with its far ground faded by depth, "_FogColor",
// "_FogStart") and "Hidden/DepthView" (the depth texture as grey). These three and
// "Custom/GrayEffect" are image shaders; without depth (the software path) only the grey fade
// changes the picture: each pixel towards its luminance (0.299 r + 0.587 g + 0.114 b) by
// "_LuminosityAmount" (0..1).
// The toon outline is the material's "_Outline" when above 0, else the global "_Outline" (the
// global "_OutlineBattleShop" for cameras that draw into a render texture: the shop's card
// models); its colour the global "_OutlineColor" when set, else the material's. The planar
// shadow of a toon renderer that casts shadows is drawn while "_ShadowProjector" is set.
class ShaderLibrary {
 public:
  explicit ShaderLibrary(Engine&);
  void Add(std::shared_ptr<Shader> shader);
  std::shared_ptr<Shader> Find(std::string_view name) const;  // none when unknown
  // The shader drawn in place of an unknown one (magenta, unlit).
  const std::shared_ptr<Shader>& ErrorShader() const { return m_Error; }
  // The pixel effect of a shader used on camera images; none for shaders without one.
  void SetImageShader(const std::string& shader, ImageShader image) { m_Image[shader] = std::move(image); }
  const ImageShader* FindImageShader(std::string_view shader) const;

  void SetGlobalFloat(const std::string& name, float v) { m_Floats[name] = v; }
  float GetGlobalFloat(const std::string& name) const;  // 0 when unset
  bool HasGlobalFloat(const std::string& name) const { return m_Floats.count(name) != 0; }
  bool HasGlobalColor(const std::string& name) const { return m_Colors.count(name) != 0; }
  bool HasGlobalMatrix(const std::string& name) const { return m_Matrices.count(name) != 0; }
  void SetGlobalColor(const std::string& name, Color c) { m_Colors[name] = c; }
  Color GetGlobalColor(const std::string& name) const;  // clear when unset
  void SetGlobalVector(const std::string& name, Vec3 v, float w = 0) { m_Vectors[name] = {v.x, v.y, v.z, w}; }
  bool HasGlobalVector(const std::string& name) const { return m_Vectors.count(name) != 0; }
  Vec3 GetGlobalVector(const std::string& name) const;  // zero when unset
  void SetGlobalMatrix(const std::string& name, const Mat4& m) { m_Matrices[name] = m; }
  Mat4 GetGlobalMatrix(const std::string& name) const;  // identity when unset

 private:
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> m_Shaders;
  std::shared_ptr<Shader> m_Error;
  std::map<std::string, ImageShader, std::less<>> m_Image;
  std::map<std::string, float> m_Floats;
  std::map<std::string, Color> m_Colors;
  std::map<std::string, Color> m_Vectors;  // x, y, z, w in r, g, b, a
  std::map<std::string, Mat4> m_Matrices;
};

// A material on a built-in shader with its properties at their defaults ("_Color" white,
// "_Outline" 0 ...) and the shader's render queue.
std::shared_ptr<Material> MakeMaterial(Engine& engine, std::string name, std::string_view shader,
                                       Color color = Color::White());

}  // namespace plat
