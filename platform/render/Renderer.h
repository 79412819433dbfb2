// Renderers: components that hand the frame world-space triangles with a material. Mesh (with a
// mesh filter), skinned mesh, sprite, line and trail renderers; the enabled flag hides them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace plat {

class Camera;

// World-space triangles one renderer hands to a camera pass.
struct RenderBatch {
  std::vector<Vec3> m_Positions;
  std::vector<Vec3> m_Normals;  // world space, per vertex; empty = flat faces
  std::vector<Color> m_Colors;  // per vertex, multiplied with the material colour; empty = white
  std::vector<Vec2> m_Uvs;
  std::vector<int> m_Indices;
  const Material* m_Material = nullptr;  // none = white, unlit
  std::shared_ptr<Texture> m_Texture;
  bool m_Lit = true;         // shaded by the light (when the shader lights)
  bool m_TwoSided = false;   // no back-face culling
  bool m_CastsShadow = false;  // the renderer casts the planar shadow (when the shader draws one)
};

struct RenderContext {
  const Camera* m_Camera = nullptr;
  Vec3 m_CameraPosition, m_CameraForward, m_CameraUp, m_CameraRight;
  std::vector<RenderBatch> m_Batches;
};

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class Renderer : public Component {
 public:
  const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return m_Materials; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  std::shared_ptr<Material> SharedMaterial() const { return m_Materials.empty() ? nullptr : m_Materials[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // The renderer's own copies, made on first use ("<name> (Instance)") and then kept; changes
  // to them leave the shared material alone.
  std::shared_ptr<Material> GetMaterial();
  std::vector<std::shared_ptr<Material>> GetMaterials();
  bool HasInstanceMaterials() const { return m_Instanced; }

  ShadowCastingMode ShadowCasting() const { return m_ShadowCasting; }
  void SetShadowCasting(ShadowCastingMode m) { m_ShadowCasting = m; }
  bool ReceiveShadows() const { return m_ReceiveShadows; }
  void SetReceiveShadows(bool on) { m_ReceiveShadows = on; }
  int LightmapIndex() const { return m_LightmapIndex; }
  void SetLightmapIndex(int i) { m_LightmapIndex = i; }
  Color LightmapScaleOffset() const { return m_LightmapScaleOffset; }
  void SetLightmapScaleOffset(Color v) { m_LightmapScaleOffset = v; }
  int SortingOrder() const { return m_SortingOrder; }
  void SetSortingOrder(int order) { m_SortingOrder = order; }

  // Hands this frame's triangles to the camera pass (called only for visible renderers).
  virtual void Emit(RenderContext& context) const = 0;
  // Its triangles are the same for every camera of a frame (meshes and sprites; strips and
  // particles face the camera), so a frame emits them once.
  virtual bool ViewIndependent() const { return false; }

 protected:
  // A copy's own material instances are its own too.
  void OnCopied(const CopyMap&) override;
  const Material* MaterialAt(std::size_t i) const;
  // A camera-facing strip through world points (lines and trails).
  void EmitStrip(RenderContext& context, const std::vector<Vec3>& worldPoints, const std::vector<float>& widths,
                 const std::vector<Color>& colors) const;

 private:
  std::vector<std::shared_ptr<Material>> m_Materials;
  bool m_Instanced = false;
  ShadowCastingMode m_ShadowCasting = ShadowCastingMode::On;
  bool m_ReceiveShadows = true;
  int m_LightmapIndex = -1;
  Color m_LightmapScaleOffset{1, 1, 0, 0};
  int m_SortingOrder = 0;
};

class MeshFilter : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<MeshFilter>(*this); }
  MeshFilter() = default;
  explicit MeshFilter(std::shared_ptr<Mesh> mesh) : m_Mesh(std::move(mesh)) {}
  const std::shared_ptr<Mesh>& SharedMesh() const { return m_Mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { m_Mesh = std::move(mesh); }

 private:
  std::shared_ptr<Mesh> m_Mesh;
};

// Draws the mesh of the mesh filter on its object; sub-mesh i uses material i (the last one
// for the rest).
class MeshRenderer : public Renderer {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<MeshRenderer>(*this); }
  void Emit(RenderContext& context) const override;
  bool ViewIndependent() const override { return true; }

 protected:
  void EmitMesh(RenderContext& context, const Mesh& mesh) const;
};

// A mesh renderer that owns its mesh. Stand-in models are rigid: animation moves their bones
// (child transforms), so the mesh follows its own transform.
class SkinnedMeshRenderer : public MeshRenderer {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SkinnedMeshRenderer>(*this); }
  const std::shared_ptr<Mesh>& SharedMesh() const { return m_Mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { m_Mesh = std::move(mesh); }
  void Emit(RenderContext& context) const override;

 private:
  std::shared_ptr<Mesh> m_Mesh;
};

// A flat sprite in the object's x-y plane, centred, of `Size()` world units (the sprite's own
// size by default), tinted by its colour.
class SpriteRenderer : public Renderer {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SpriteRenderer>(*this); }
  const std::shared_ptr<Sprite>& GetSprite() const { return m_Sprite; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { m_Sprite = std::move(sprite); }
  Vec2 Size() const;
  void SetSize(Vec2 size) { m_Size = size; m_HasSize = true; }
  Color GetColor() const { return m_Color; }
  void SetColor(Color c) { m_Color = c; }
  void Emit(RenderContext& context) const override;
  bool ViewIndependent() const override { return true; }

 private:
  std::shared_ptr<Sprite> m_Sprite;
  Vec2 m_Size{1, 1};
  bool m_HasSize = false;
  Color m_Color = Color::White();
};

// A strip through its points, facing the camera, its width going from start to end.
class LineRenderer : public Renderer {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<LineRenderer>(*this); }
  const std::vector<Vec3>& Positions() const { return m_Positions; }
  void SetPositions(std::vector<Vec3> p) { m_Positions = std::move(p); }
  int PositionCount() const { return static_cast<int>(m_Positions.size()); }
  void SetPositionCount(int n) { m_Positions.resize(n < 0 ? 0 : n); }
  void SetPosition(int i, Vec3 p);  // ignored out of range
  float StartWidth() const { return m_StartWidth; }
  float EndWidth() const { return m_EndWidth; }
  void SetWidth(float start, float end) { m_StartWidth = start; m_EndWidth = end; }
  Color StartColor() const { return m_StartColor; }
  Color EndColor() const { return m_EndColor; }
  void SetColors(Color start, Color end) { m_StartColor = start; m_EndColor = end; }
  // World-space points (default) or points in the object's space.
  bool UseWorldSpace() const { return m_WorldSpace; }
  void SetUseWorldSpace(bool on) { m_WorldSpace = on; }
  void Emit(RenderContext& context) const override;

 private:
  std::vector<Vec3> m_Positions;
  float m_StartWidth = 0.1f, m_EndWidth = 0.1f;
  Color m_StartColor = Color::White(), m_EndColor = Color::White();
  bool m_WorldSpace = true;
};

// A fading strip behind a moving object: its positions of the last `Time()` seconds.
class TrailRenderer : public Renderer {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<TrailRenderer>(*this); }
  float StartWidth() const { return m_StartWidth; }
  float EndWidth() const { return m_EndWidth; }
  void SetWidth(float start, float end) { m_StartWidth = start; m_EndWidth = end; }
  Color StartColor() const { return m_StartColor; }
  Color EndColor() const { return m_EndColor; }
  void SetColors(Color start, Color end) { m_StartColor = start; m_EndColor = end; }
  float Time() const { return m_Time; }
  void SetTime(float seconds) { m_Time = seconds; }
  bool Emitting() const { return m_Emitting; }
  void SetEmitting(bool on) { m_Emitting = on; }
  void Clear() { m_Points.clear(); }
  int PointCount() const { return static_cast<int>(m_Points.size()); }
  void Emit(RenderContext& context) const override;

 protected:
  void LateUpdate() override;
  void OnDisable() override { Clear(); }
  void OnCopied(const CopyMap& map) override {
    Renderer::OnCopied(map);
    Clear();
  }

 private:
  struct Point {
    Vec3 m_Position;
    float m_Born;
  };
  std::vector<Point> m_Points;
  float m_StartWidth = 0.1f, m_EndWidth = 0;
  Color m_StartColor = Color::White(), m_EndColor = Color::Clear();
  float m_Time = 0.5f;
  float m_MinVertexDistance = 0.05f;
  bool m_Emitting = true;
};

}  // namespace plat
