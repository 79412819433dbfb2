// The 2D draw list every frame becomes: clears, coloured or textured triangles in pixels (origin
// bottom-left, y up) under a clipping rectangle, and text runs, each drawn onto the screen or into
// a render texture. Cameras fill it with their projected meshes; UI code draws quads, sprites and
// text into it directly.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"

namespace plat {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr Rect() = default;
  constexpr Rect(float ax, float ay, float aw, float ah) : x(ax), y(ay), w(aw), h(ah) {}
  constexpr bool operator==(const Rect&) const = default;
  constexpr float XMax() const { return x + w; }
  constexpr float YMax() const { return y + h; }
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  // The overlap of two rectangles (empty, never negative, when they are apart).
  static Rect Intersect(const Rect& a, const Rect& b);
};

// A texture with RGBA8 pixels (rows bottom-up), which backends upload on first use.
class PixelTexture : public Texture {
 public:
  PixelTexture(std::string name, int width, int height, Color fill = Color::White());
  const std::vector<std::uint8_t>& Pixels() const { return m_Pixels; }
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;  // clear outside the texture
  // Bumped on every change, so backends know to upload again.
  int Version() const { return m_Version; }

 private:
  std::vector<std::uint8_t> m_Pixels;
  int m_Version = 0;
};

// A texture that cameras draw into and graphics show (the card slots' models). Its pixels live in
// the backend: the SDL one draws into it; the headless one only records the commands.
class RenderTexture : public Texture {
 public:
  RenderTexture(std::string name, int width, int height);
};

class Material;

// World-space triangles of one renderer batch, made once a frame and shared by the cameras
// that draw it (a backend uploads them once).
struct MeshGeometry {
  std::vector<Vec3> m_Positions;  // world space
  std::vector<Vec3> m_Normals;    // world space; empty = flat, from the faces
  std::vector<Color> m_Colors;    // per vertex; empty = white
  std::vector<Vec2> m_Uvs;
  std::vector<int> m_Indices;
  Vec3 m_Centre;        // of the vertices
  float m_Radius = 0;   // around the centre, holding every vertex
};

// One renderer batch for a backend that draws with a depth buffer: its geometry, the camera's
// matrices and what the material's shader reads. Backends without depth never see it.
struct MeshDraw {
  std::shared_ptr<const MeshGeometry> m_Geometry;
  std::shared_ptr<Texture> m_Texture;
  Mat4 m_View;        // world -> camera space (x right, y up, z forward)
  Mat4 m_Projection;  // camera space -> clip space (depth grows with distance)
  Rect m_Viewport;    // the camera's pixel rectangle the clip space spans
  Vec3 m_Eye, m_Forward;  // the camera's position and view direction
  bool m_Orthographic = false;
  std::string m_Shader;  // the material's shader name ("" = white, unlit)
  int m_Lighting = 0;    // ShaderLighting
  int m_Blend = 0;       // ShaderBlend
  int m_Queue = 2000;
  Color m_Color = Color::White();  // "_Color" (or "_TintColor")
  Color m_RimColor = Color::White();
  float m_RimPower = 0;
  float m_Cutoff = 0.5f;
  float m_Outline = 0;  // width in clip-space units (0 = none)
  Color m_OutlineColor{0, 0, 0, 1};
  bool m_Lit = true;
  bool m_TwoSided = false;
  // The planar shadow: the global projection, its sink switch and the toon light.
  bool m_CastsShadow = false;
  Mat4 m_ShadowProjector;
  float m_ShadowSink = 0;
  Vec3 m_ToLight{0, 1, 0};  // towards the light, unit length
};

// A pass over finished pixels: rewrites `count` RGBA8 pixels in place (a camera's image effect).
using PixelPass = std::function<void(std::uint8_t* rgba, std::size_t count)>;

struct DrawVertex {
  Vec2 m_Position;  // pixels
  Color m_Color;
  Vec2 m_Uv;
};

struct DrawCommand {
  // Image: what is drawn inside the clip so far goes through a material (an image effect); a
  // backend that draws pixels runs `m_PixelPass` over them, one with shaders may run the
  // material's shader instead. Mesh: a 3D batch, only for backends that draw with depth.
  enum class Kind { Clear, Triangles, Text, Image, Mesh };
  Kind m_Kind = Kind::Triangles;
  Rect m_Clip;                          // pixels; nothing is drawn outside it
  Color m_Color;                        // clear colour, or the colour of a text run
  std::vector<DrawVertex> m_Vertices;   // triangles
  std::vector<int> m_Indices;           // three per triangle
  std::shared_ptr<Texture> m_Texture;   // none = untextured
  bool m_Additive = false;              // added onto what is below instead of alpha-blended
  std::string m_Text;                   // text runs: UTF-8
  std::string m_Font;                   // a font file; empty = the backend's default font
  float m_FontSize = 0;                 // pixels
  Vec2 m_Position;                      // text runs: the top-left corner of the run
  int m_Camera = -1;                    // index of the camera pass that drew it; -1 for overlays
  std::shared_ptr<RenderTexture> m_Target;  // drawn into this texture; none = the screen
  // Clears: the colour, the depth or both. 2D triangles and text: tested against the depth
  // buffer at this window depth (0 near .. 1 far); below 0 = drawn over everything.
  bool m_ClearColor = true;
  bool m_ClearDepth = false;
  float m_Depth = -1;
  std::shared_ptr<const Material> m_Material;  // image passes: a copy of the material as it was
  PixelPass m_PixelPass;                       // image passes: the material's effect on pixels
  std::shared_ptr<MeshDraw> m_Mesh;            // Kind::Mesh
};

// Measures text for layout; the backend answers (the headless one with a fixed advance).
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // Width and height in pixels of one line of `text` at `size`.
  virtual Vec2 MeasureText(const std::string& font, float size, const std::string& text) const = 0;
};

class DrawList {
 public:
  explicit DrawList(Rect screen = {}) : m_Screen(screen), m_Display(screen) {}
  void Reset(Rect screen);
  // The area being drawn: the screen, or the render texture between BeginTarget and EndTarget.
  const Rect& Screen() const { return m_Screen; }
  // Commands from here on draw into the texture (clips start afresh at its size).
  void BeginTarget(std::shared_ptr<RenderTexture> target);
  void EndTarget();
  const std::shared_ptr<RenderTexture>& Target() const { return m_Target; }
  const std::vector<DrawCommand>& Commands() const { return m_Commands; }
  std::vector<DrawCommand>& Commands() { return m_Commands; }

  // Clipping: each push narrows the current rectangle (intersection); pop restores it.
  void PushClip(Rect r);
  void PopClip();
  Rect CurrentClip() const { return m_Clips.empty() ? m_Screen : m_Clips.back(); }
  void SetCamera(int index) { m_Camera = index; }
  // The window depth later 2D commands are tested at (below 0 = none).
  void SetDepth(float depth) { m_Depth = depth; }
  float Depth() const { return m_Depth; }

  void Clear(Rect area, Color c);
  // Clears the colour and or the depth buffer (backends with depth only).
  void Clear(Rect area, Color c, bool color, bool depth);
  // A 3D batch (backends with depth only).
  void MeshBatch(std::shared_ptr<MeshDraw> mesh);
  // An image pass over the current clip: the pixels drawn there so far go through the material.
  void Image(std::shared_ptr<const Material> material, PixelPass pass);
  // Triangles appended to the last command when it has the same texture, blend and clip.
  void Triangles(const std::vector<DrawVertex>& vertices, const std::vector<int>& indices,
                 const std::shared_ptr<Texture>& texture = nullptr, bool additive = false);
  // An axis-aligned quad, optionally textured with a part of the texture (uv rectangle).
  void Quad(Rect r, Color c, const std::shared_ptr<Texture>& texture = nullptr, Rect uv = {0, 0, 1, 1});
  // A quad with free corners (bottom-left, bottom-right, top-right, top-left), for rotated widgets.
  void Quad(const Vec2 corners[4], Color c, const std::shared_ptr<Texture>& texture = nullptr,
            Rect uv = {0, 0, 1, 1});
  void DrawSprite(const Sprite& sprite, Rect r, Color tint = Color::White());
  // A text run whose top-left corner is at `topLeft`.
  void Text(const std::string& text, Vec2 topLeft, float size, Color c, const std::string& font = {});

  int TriangleCount() const;

 private:
  Rect m_Screen, m_Display;
  std::shared_ptr<RenderTexture> m_Target;
  std::vector<Rect> m_Clips;
  std::vector<DrawCommand> m_Commands;
  int m_Camera = -1;
  float m_Depth = -1;
  DrawCommand& Push(DrawCommand::Kind kind, Rect clip);
};

}  // namespace plat
