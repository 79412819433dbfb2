// Renderer materials and instances, and the triangles each kind of renderer hands the frame.
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

// Clearing the instance flag makes the next GetMaterials copy the new list. If the flag stayed
// set, that call would hand out the shared materials themselves, and changes would reach their
// other users.
void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  m_Materials = std::move(materials);
  m_Instanced = false;
}

// Only slot 0 is replaced, but the flag covers the whole list, so the next GetMaterials copies
// every non-null slot again.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (m_Materials.empty()) m_Materials.push_back(std::move(material));
  else m_Materials[0] = std::move(material);
  m_Instanced = false;
}

// The copies replace the shared pointers in the renderer's own list, so later batches draw with
// them. Null slots stay null to keep the sub-mesh numbering. The returned vector is separate:
// editing a material shows on the renderer, replacing an entry of the vector does not.
std::vector<std::shared_ptr<Material>> Renderer::GetMaterials() {
  if (!m_Instanced) {
    for (auto& m : m_Materials) {
      if (!m) continue;
      auto copy = m->Copy();
      copy->SetName(m->Name() + " (Instance)");
      m = std::move(copy);
    }
    m_Instanced = true;
  }
  return m_Materials;
}

// Copies the whole list on first use, not just the first material.
std::shared_ptr<Material> Renderer::GetMaterial() {
  auto all = GetMaterials();
  return all.empty() ? nullptr : all[0];
}

// With two materials, sub-mesh 3 gets material 1. The pointer does not own the material, so a
// batch holding it relies on the material staying alive until it is drawn.
const Material* Renderer::MaterialAt(std::size_t i) const {
  if (m_Materials.empty()) return nullptr;
  return (i < m_Materials.size() ? m_Materials[i] : m_Materials.back()).get();
}

void MeshRenderer::Emit(RenderContext& context) const {
  if (auto* f = GetGameObject().GetComponent<MeshFilter>())
    if (f->SharedMesh()) EmitMesh(context, f->SharedMesh()->DrawData());
}

void MeshRenderer::EmitMesh(RenderContext& context, const Mesh& mesh) const {
  const Mat4 m = GetTransform().LocalToWorldMatrix();
  std::vector<Vec3> world;
  world.reserve(mesh.Vertices().size());
  for (const Vec3& v : mesh.Vertices()) world.push_back(m.MultiplyPoint3x4(v));
  std::vector<Vec3> normals;
  // Unless there is one normal per vertex, the batch's normals stay empty and its faces are shaded
  // flat.
  if (mesh.Normals().size() == mesh.Vertices().size()) {
    // Normals turn with the inverse transpose, so that a squashed body still shades right.
    const Mat4 n = m.Inverse();
    normals.reserve(mesh.Normals().size());
    // The swapped indices apply the transpose of the inverse. With a scale of (1, 0.5, 1), a
    // normal along (1, 1, 0) turns to (1, 2, 0) before normalizing, leaning towards the squashed
    // axis.
    for (const Vec3& v : mesh.Normals())
      normals.push_back(Vec3{n.At(0, 0) * v.x + n.At(1, 0) * v.y + n.At(2, 0) * v.z,
                             n.At(0, 1) * v.x + n.At(1, 1) * v.y + n.At(2, 1) * v.z,
                             n.At(0, 2) * v.x + n.At(1, 2) * v.y + n.At(2, 2) * v.z}
                            .Normalized());
  }
  const bool casts = ShadowCasting() != ShadowCastingMode::Off;
  for (int s = 0; s < mesh.SubMeshCount(); ++s) {
    // An empty sub-mesh adds no batch, but the count still advances, so later ones keep their
    // material.
    if (mesh.Triangles(s).empty()) continue;
    RenderBatch b;
    // Indices refer to the whole mesh's vertices, so each batch takes the full arrays.
    b.m_Positions = world;
    b.m_Normals = normals;
    b.m_CastsShadow = casts;
    b.m_Colors = mesh.Colors();
    b.m_Uvs = mesh.Uvs();
    b.m_Indices = mesh.Triangles(s);
    b.m_Material = MaterialAt(static_cast<std::size_t>(s));
    context.m_Batches.push_back(std::move(b));
  }
}

void SkinnedMeshRenderer::Emit(RenderContext& context) const {
  if (m_Mesh) EmitMesh(context, m_Mesh->DrawData());
}

Vec2 SpriteRenderer::Size() const {
  if (m_HasSize || !m_Sprite) return m_Size;
  return m_Sprite->Size();
}

void SpriteRenderer::Emit(RenderContext& context) const {
  // Half extents put the pivot at the centre: a 2 x 1 sprite spans -1 to 1 and -0.5 to 0.5 in
  // object space.
  const Vec2 s = Size() * 0.5f;
  const Transform& t = GetTransform();
  RenderBatch b;
  b.m_Positions = {t.TransformPoint({-s.x, -s.y, 0}), t.TransformPoint({s.x, -s.y, 0}),
                   t.TransformPoint({s.x, s.y, 0}), t.TransformPoint({-s.x, s.y, 0})};
  b.m_Colors.assign(4, m_Color);
  b.m_Uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  b.m_Indices = {0, 1, 2, 0, 2, 3};
  b.m_Material = MaterialAt(0);
  if (m_Sprite) b.m_Texture = m_Sprite->GetTexture();
  b.m_Lit = false;
  b.m_TwoSided = true;
  context.m_Batches.push_back(std::move(b));
}

void LineRenderer::SetPosition(int i, Vec3 p) {
  if (i >= 0 && i < PositionCount()) m_Positions[i] = p;
}

void LineRenderer::Emit(RenderContext& context) const {
  const int n = PositionCount();
  // This also keeps the division by n - 1 below from being by zero.
  if (n < 2) return;
  std::vector<Vec3> pts;
  std::vector<float> widths;
  std::vector<Color> colors;
  for (int i = 0; i < n; ++i) {
    // Progress goes by point index, not by length: five points give 0, 0.25, 0.5, 0.75 and 1
    // however they are spaced.
    const float t = static_cast<float>(i) / (n - 1);
    pts.push_back(m_WorldSpace ? m_Positions[i] : GetTransform().TransformPoint(m_Positions[i]));
    widths.push_back(Lerp(m_StartWidth, m_EndWidth, t));
    colors.push_back(Color::Lerp(m_StartColor, m_EndColor, t));
  }
  EmitStrip(context, pts, widths, colors);
}

// Each point becomes two vertices, half its width to either side, square to both the strip and the
// view. Widths and colours need one entry per point.
void Renderer::EmitStrip(RenderContext& context, const std::vector<Vec3>& pts, const std::vector<float>& widths,
                             const std::vector<Color>& colors) const {
  const std::size_t n = pts.size();
  if (n < 2) return;
  RenderBatch b;
  for (std::size_t i = 0; i < n; ++i) {
    // The direction runs from the previous point to the next, which evens out corners; the ends
    // use themselves for the missing neighbour.
    const Vec3 tangent = (pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0]).Normalized();
    Vec3 toCam = (context.m_CameraPosition - pts[i]).Normalized();
    // Used when the camera sits exactly on the point.
    if (toCam.SqrLength() == 0) toCam = -context.m_CameraForward;
    Vec3 side = Vec3::Cross(tangent, toCam).Normalized();
    // Neighbours that coincide, or a strip running straight at the camera, give no sideways
    // direction, so the camera's right stands in.
    if (side.SqrLength() == 0) side = context.m_CameraRight;
    side *= widths[i] * 0.5f;
    b.m_Positions.push_back(pts[i] - side);
    b.m_Positions.push_back(pts[i] + side);
    b.m_Colors.push_back(colors[i]);
    b.m_Colors.push_back(colors[i]);
    const float u = static_cast<float>(i) / (n - 1);
    b.m_Uvs.push_back({u, 0});
    b.m_Uvs.push_back({u, 1});
    if (i + 1 < n) {
      // Point i owns vertices 2i and 2i + 1. For i = 1, k is 2 and the triangles are 2, 3, 5 and
      // 2, 5, 4.
      const int k = static_cast<int>(i) * 2;
      b.m_Indices.insert(b.m_Indices.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
    }
  }
  b.m_Material = MaterialAt(0);
  b.m_Lit = false;
  b.m_TwoSided = true;
  context.m_Batches.push_back(std::move(b));
}

void TrailRenderer::LateUpdate() {
  const float now = GetEngine().Time().Time();
  // Expiry comes before the emitting check, so a trail that stopped emitting still fades out.
  std::erase_if(m_Points, [&](const Point& p) { return now - p.m_Born > m_Time; });
  if (!m_Emitting) return;
  const Vec3 here = GetTransform().Position();
  // Distance is taken from the newest stored point, so slow movement adds up until it earns a
  // point.
  if (m_Points.empty() || Vec3::Distance(m_Points.back().m_Position, here) >= m_MinVertexDistance)
    m_Points.push_back({here, now});
}

void TrailRenderer::Emit(RenderContext& context) const {
  if (m_Points.size() < 2 || m_Time <= 0) return;
  const float now = GetEngine().Time().Time();
  std::vector<Vec3> pts;
  std::vector<float> widths;
  std::vector<Color> colors;
  for (auto it = m_Points.rbegin(); it != m_Points.rend(); ++it) {  // newest first, like a line from the head
    // With a time of 0.5, a point 0.125 seconds old has age 0.25, so a width going from 0.1 to 0
    // is 0.075 there.
    const float age = Clamp01((now - it->m_Born) / m_Time);
    pts.push_back(it->m_Position);
    widths.push_back(Lerp(StartWidth(), EndWidth(), age));
    colors.push_back(Color::Lerp(StartColor(), EndColor(), age));
  }
  EmitStrip(context, pts, widths, colors);
}

// A cloned renderer starts with the source's material pointers and flag. Instances are copied so
// the two don't alter each other's; materials still shared stay shared.
void Renderer::OnCopied(const CopyMap&) {
  if (m_Instanced)
    for (auto& m : m_Materials)
      if (m) m = m->Copy();
}

}  // namespace plat
