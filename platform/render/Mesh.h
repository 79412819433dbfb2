// Meshes: vertices, normals, uvs, vertex colours and triangle lists per sub-mesh; combining
// meshes under matrices; and the primitive shapes stand-in models are built from.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"

namespace plat {

struct Bounds {
  Vec3 m_Min, m_Max;
  Vec3 Center() const { return (m_Min + m_Max) * 0.5f; }
  Vec3 Size() const { return m_Max - m_Min; }
};

class Mesh;

struct CombineInstance {
  std::shared_ptr<Mesh> m_Mesh;
  int m_SubMesh = 0;
  Mat4 m_Transform;
};

class Mesh : public Asset {
 public:
  explicit Mesh(std::string name = "Mesh") : Asset(std::move(name)) {}
  const std::vector<Vec3>& Vertices() const { return m_Vertices; }
  void SetVertices(std::vector<Vec3> v) { m_Vertices = std::move(v); }
  const std::vector<Vec3>& Normals() const { return m_Normals; }
  void SetNormals(std::vector<Vec3> n) { m_Normals = std::move(n); }
  const std::vector<Vec2>& Uvs() const { return m_Uvs; }
  void SetUvs(std::vector<Vec2> uv) { m_Uvs = std::move(uv); }
  const std::vector<Color>& Colors() const { return m_Colors; }  // empty = white
  void SetColors(std::vector<Color> c) { m_Colors = std::move(c); }
  int VertexCount() const { return static_cast<int>(m_Vertices.size()); }
  int SubMeshCount() const { return static_cast<int>(m_SubMeshes.size()); }
  void SetSubMeshCount(int n) { m_SubMeshes.resize(n < 0 ? 0 : n); }
  // Three indices per triangle; an index out of range is dropped with its triangle when drawn.
  const std::vector<int>& Triangles(int subMesh = 0) const;
  void SetTriangles(std::vector<int> triangles, int subMesh = 0);
  std::vector<int> AllTriangles() const;
  void RecalculateNormals();
  Bounds GetBounds() const;
  // Not written out with the scene (a flag only).
  bool DontSave() const { return m_DontSave; }
  void SetDontSave(bool on) { m_DontSave = on; }
  // Hands the data to the renderer; when `noLongerReadable` the CPU arrays are dropped (reads
  // then see an empty mesh, while it still draws).
  void UploadMeshData(bool noLongerReadable);
  bool IsReadable() const { return m_Readable; }
  // What the renderer draws: the uploaded copy when there is one, else this mesh.
  const Mesh& DrawData() const { return m_Uploaded ? *m_Uploaded : *this; }

  // Builds this mesh from others under their matrices. Merged: one sub-mesh with everything;
  // otherwise one sub-mesh per entry. Normals are turned by the matrices.
  void CombineMeshes(const std::vector<CombineInstance>& entries, bool mergeSubMeshes = true);

 private:
  std::vector<Vec3> m_Vertices, m_Normals;
  std::vector<Vec2> m_Uvs;
  std::vector<Color> m_Colors;
  std::vector<std::vector<int>> m_SubMeshes = {{}};
  bool m_DontSave = false;
  bool m_Readable = true;
  std::shared_ptr<Mesh> m_Uploaded;
};

// Primitive shapes, centred on the origin unless said otherwise, with outward normals.
namespace Primitives {
std::shared_ptr<Mesh> Box(Vec3 size);
std::shared_ptr<Mesh> Sphere(float radius, int segments = 12);
// Along y, from 0 to `height` (a unit standing on the ground).
std::shared_ptr<Mesh> Capsule(float radius, float height, int segments = 12);
std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 12);  // y from 0 to height
std::shared_ptr<Mesh> Cone(float radius, float height, int segments = 12);      // tip at y = height
// In the x-z plane facing up.
std::shared_ptr<Mesh> Quad(float width, float depth);
std::shared_ptr<Mesh> Ring(float innerRadius, float outerRadius, int segments = 24);
}  // namespace Primitives

}  // namespace plat
