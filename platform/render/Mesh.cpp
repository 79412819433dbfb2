// Mesh data, normals, bounds, combining and the primitive shapes.
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace plat {

// Reads this mesh's own lists and not the uploaded copy, so after UploadMeshData(true) it gives an
// empty list. A sub-mesh number out of range gives one shared empty list, which keeps the returned
// reference valid.
const std::vector<int>& Mesh::Triangles(int subMesh) const {
  static const std::vector<int> kNone;
  const Mesh& d = *this;
  if (subMesh < 0 || subMesh >= static_cast<int>(d.m_SubMeshes.size())) return kNone;
  return d.m_SubMeshes[subMesh];
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
  if (subMesh < 0) return;
  if (subMesh >= static_cast<int>(m_SubMeshes.size())) m_SubMeshes.resize(subMesh + 1);
  // A trailing partial triangle is cut off: 8 indices become 6. AllTriangles can then join the
  // lists without shifting the triples.
  triangles.resize(triangles.size() - triangles.size() % 3);
  m_SubMeshes[subMesh] = std::move(triangles);
}

std::vector<int> Mesh::AllTriangles() const {
  std::vector<int> out;
  for (const auto& s : m_SubMeshes) out.insert(out.end(), s.begin(), s.end());
  return out;
}

void Mesh::RecalculateNormals() {
  // The cross products are summed at full length, so a larger triangle pulls a shared vertex's
  // normal further its way. Vertices at one position but with different indices are not joined, so
  // duplicated corners keep an edge hard.
  m_Normals.assign(m_Vertices.size(), Vec3::Zero());
  const int n = VertexCount();
  for (const auto& s : m_SubMeshes)
    for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
      const int a = s[i], b = s[i + 1], c = s[i + 2];
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      // Clockwise front faces (left-handed): the normal is (b-a) x (c-a).
      const Vec3 f = Vec3::Cross(m_Vertices[b] - m_Vertices[a], m_Vertices[c] - m_Vertices[a]);
      m_Normals[a] += f;
      m_Normals[b] += f;
      m_Normals[c] += f;
    }
  for (auto& v : m_Normals) v = v.Normalized();
}

Bounds Mesh::GetBounds() const {
  // Measures what is drawn, so the bounds survive an upload that drops the arrays. Once there is a
  // copy, changes made through the setters show here only after another upload.
  const Mesh& d = DrawData();
  if (d.m_Vertices.empty()) return {};
  Bounds b{d.m_Vertices[0], d.m_Vertices[0]};
  for (const Vec3& v : d.m_Vertices) {
    b.m_Min = {std::min(b.m_Min.x, v.x), std::min(b.m_Min.y, v.y), std::min(b.m_Min.z, v.z)};
    b.m_Max = {std::max(b.m_Max.x, v.x), std::max(b.m_Max.y, v.y), std::max(b.m_Max.z, v.z)};
  }
  return b;
}

void Mesh::UploadMeshData(bool noLongerReadable) {
  // The snapshot has to be taken before the arrays are cleared below. A later call copies the
  // arrays as they are then, so refill them first if they were dropped.
  auto copy = std::make_shared<Mesh>(Name());
  copy->m_Vertices = m_Vertices;
  copy->m_Normals = m_Normals;
  copy->m_Uvs = m_Uvs;
  copy->m_Colors = m_Colors;
  copy->m_SubMeshes = m_SubMeshes;
  m_Uploaded = std::move(copy);
  if (noLongerReadable) {
    m_Readable = false;
    m_Vertices.clear();
    m_Normals.clear();
    m_Uvs.clear();
    m_Colors.clear();
    m_SubMeshes.assign(1, {});
  }
}

void Mesh::CombineMeshes(const std::vector<CombineInstance>& entries, bool mergeSubMeshes) {
  // The result is gathered in locals and moved in at the end, so this mesh may itself be among the
  // entries.
  std::vector<Vec3> verts, normals;
  std::vector<Vec2> uvs;
  std::vector<Color> colors;
  std::vector<std::vector<int>> subs;
  bool anyColors = false;
  // Colours are all or nothing: one coloured entry gives every vertex a colour, white where its
  // mesh has none, so the array stays parallel to the vertices.
  for (const auto& e : entries)
    if (e.m_Mesh && !e.m_Mesh->DrawData().m_Colors.empty()) anyColors = true;
  for (const auto& e : entries) {
    // A null mesh adds no sub-mesh, so without merging the entries after it move down a number.
    if (!e.m_Mesh) continue;
    const Mesh& m = e.m_Mesh->DrawData();
    // Indices start at 0 in each source mesh and are shifted by the vertices gathered so far:
    // after a mesh of 4 vertices, index 2 of the next becomes 6. All of a mesh's vertices are
    // copied, even though only one of its sub-meshes is used.
    const int base = static_cast<int>(verts.size());
    for (std::size_t i = 0; i < m.m_Vertices.size(); ++i) {
      verts.push_back(e.m_Transform.MultiplyPoint3x4(m.m_Vertices[i]));
      normals.push_back(i < m.m_Normals.size() ? e.m_Transform.MultiplyVector(m.m_Normals[i]).Normalized() : Vec3::Up());
      uvs.push_back(i < m.m_Uvs.size() ? m.m_Uvs[i] : Vec2{});
      if (anyColors) colors.push_back(i < m.m_Colors.size() ? m.m_Colors[i] : Color::White());
    }
    std::vector<int> tris;
    for (int idx : m.Triangles(e.m_SubMesh)) tris.push_back(idx + base);
    if (mergeSubMeshes) {
      if (subs.empty()) subs.emplace_back();
      subs[0].insert(subs[0].end(), tris.begin(), tris.end());
    } else {
      subs.push_back(std::move(tris));
    }
  }
  if (subs.empty()) subs.emplace_back();
  m_Vertices = std::move(verts);
  m_Normals = std::move(normals);
  m_Uvs = std::move(uvs);
  m_Colors = std::move(colors);
  m_SubMeshes = std::move(subs);
  m_Readable = true;
  // The old uploaded copy would otherwise go on being drawn in place of the new arrays.
  m_Uploaded.reset();
}

namespace Primitives {
namespace {
struct Builder {
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<int> t;
  int Add(Vec3 p, Vec3 normal, Vec2 u = {}) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(u);
    return static_cast<int>(v.size()) - 1;
  }
  // Adds a triangle with the winding that faces `outward`.
  void Tri(int a, int b, int c, Vec3 outward) {
    // Swapping two corners reverses the winding, so callers may give them in either order. A
    // triangle without area has a zero cross product and keeps the order given.
    const Vec3 f = Vec3::Cross(v[b] - v[a], v[c] - v[a]);
    if (Vec3::Dot(f, outward) >= 0) t.insert(t.end(), {a, b, c});
    else t.insert(t.end(), {a, c, b});
  }
  std::shared_ptr<Mesh> Make(const char* name) {
    auto m = std::make_shared<Mesh>(name);
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUvs(std::move(uv));
    m->SetTriangles(std::move(t));
    return m;
  }
};

// A surface of revolution around y from a profile of (radius, y) points.
std::shared_ptr<Mesh> Lathe(const char* name, const std::vector<Vec2>& profile, int segments) {
  Builder b;
  segments = std::max(3, segments);
  const int rows = static_cast<int>(profile.size());
  // The last column repeats the first one's position so that u can reach 1 at the seam: 12
  // segments make 13 vertices a row.
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * s / segments;
      const Vec3 p{profile[r].x * std::cos(a), profile[r].y, profile[r].x * std::sin(a)};
      b.Add(p, Vec3{std::cos(a), 0, std::sin(a)}, {static_cast<float>(s) / segments, static_cast<float>(r) / (rows - 1)});
    }
  // Outward is judged from the axis at mid-height, which also turns flat ends the right way: on a
  // cylinder of height 2 the bottom disc lies 1 below the middle and faces down.
  const float midY = (profile.front().y + profile.back().y) * 0.5f;
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      // With 12 segments, row 1 and column 2 give the corners 15, 16, 28 and 29.
      const int i0 = r * (segments + 1) + s, i1 = i0 + 1, i2 = i0 + segments + 1, i3 = i2 + 1;
      const Vec3 c = (b.v[i0] + b.v[i1] + b.v[i2] + b.v[i3]) * 0.25f;
      const Vec3 out = Vec3{c.x, c.y - midY, c.z};
      b.Tri(i0, i1, i2, out);
      b.Tri(i1, i3, i2, out);
    }
  auto m = b.Make(name);
  // Replaces the purely radial normals given to Add, which ignore the slope of the profile.
  m->RecalculateNormals();
  return m;
}
}  // namespace

std::shared_ptr<Mesh> Box(Vec3 size) {
  Builder b;
  const Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (int sign = -1; sign <= 1; sign += 2) {
      const Vec3 n = axes[a] * static_cast<float>(sign);
      // For the negative sides these two axes wind the face inwards, and Tri swaps it. Four
      // vertices per face keep the normals flat.
      const Vec3 u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
      const Vec3 c = Vec3::Scale(n, h);
      const Vec3 du = Vec3::Scale(u, h), dw = Vec3::Scale(w, h);
      const int i0 = b.Add(c - du - dw, n, {0, 0}), i1 = b.Add(c + du - dw, n, {1, 0});
      const int i2 = b.Add(c + du + dw, n, {1, 1}), i3 = b.Add(c - du + dw, n, {0, 1});
      b.Tri(i0, i1, i2, n);
      b.Tri(i0, i2, i3, n);
    }
  return b.Make("Box");
}

std::shared_ptr<Mesh> Sphere(float radius, int segments) {
  std::vector<Vec2> profile;
  const int rings = std::max(3, segments / 2 + 1);
  for (int i = 0; i <= rings; ++i) {
    const float a = -kPi / 2 + kPi * i / rings;
    profile.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return Lathe("Sphere", profile, segments);
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments) {
  // Keeps the two half spheres from overlapping: radius 0.5 with height 0.6 becomes height 1.
  height = std::max(height, 2 * radius);
  std::vector<Vec2> profile;
  const int cap = std::max(2, segments / 4);
  for (int i = 0; i <= cap; ++i) {
    const float a = -kPi / 2 + (kPi / 2) * i / cap;
    profile.push_back({radius * std::cos(a), radius + radius * std::sin(a)});
  }
  // The equator appears in both loops, at y = radius and at y = height - radius; the band Lathe
  // puts between those two rows is the straight side.
  for (int i = 0; i <= cap; ++i) {
    const float a = (kPi / 2) * i / cap;
    profile.push_back({radius * std::cos(a), height - radius + radius * std::sin(a)});
  }
  return Lathe("Capsule", profile, segments);
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
  return Lathe("Cylinder", {{0, 0}, {radius, 0}, {radius, height}, {0, height}}, segments);
}

std::shared_ptr<Mesh> Cone(float radius, float height, int segments) {
  return Lathe("Cone", {{0, 0}, {radius, 0}, {0, height}}, segments);
}

std::shared_ptr<Mesh> Quad(float width, float depth) {
  Builder b;
  const float x = width / 2, z = depth / 2;
  const Vec3 up = Vec3::Up();
  const int i0 = b.Add({-x, 0, -z}, up, {0, 0}), i1 = b.Add({x, 0, -z}, up, {1, 0});
  const int i2 = b.Add({x, 0, z}, up, {1, 1}), i3 = b.Add({-x, 0, z}, up, {0, 1});
  b.Tri(i0, i1, i2, up);
  b.Tri(i0, i2, i3, up);
  return b.Make("Quad");
}

std::shared_ptr<Mesh> Ring(float innerRadius, float outerRadius, int segments) {
  Builder b;
  segments = std::max(3, segments);
  const Vec3 up = Vec3::Up();
  for (int s = 0; s <= segments; ++s) {
    const float a = 2 * kPi * s / segments;
    const Vec3 d{std::cos(a), 0, std::sin(a)};
    b.Add(d * innerRadius, up, {static_cast<float>(s) / segments, 0});
    b.Add(d * outerRadius, up, {static_cast<float>(s) / segments, 1});
  }
  for (int s = 0; s < segments; ++s) {
    // Inner vertices have even indices and outer ones odd, so a segment uses i to i + 3; the
    // repeated last pair saves wrapping round.
    const int i = s * 2;
    b.Tri(i, i + 1, i + 3, up);
    b.Tri(i, i + 3, i + 2, up);
  }
  return b.Make("Ring");
}
}  // namespace Primitives

}  // namespace plat
