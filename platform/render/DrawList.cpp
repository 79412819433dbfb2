// The 2D draw list: clipping stack, quads, sprites, text runs and batching of triangles.
#include "platform/render/DrawList.h"

#include <algorithm>

namespace plat {

namespace {
// Records a frame's drawing as a list of commands and keeps the pixels of textures made in code.
// Each draw call takes the current clip, and Push stamps the command with the current camera,
// target and depth, so these must be set before the call they are meant for. Quads and sprites end
// in Triangles, which merges them into the last command where it can; the other kinds start a new
// command. Reset begins a new frame and drops all of this state.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }
}  // namespace

Rect Rect::Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.XMax(), b.XMax()), y1 = std::min(a.YMax(), b.YMax());
  // Rectangles that are apart would give a negative size: spans 0..5 and 10..20 yield 5 - 10 = -5,
  // which becomes 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

PixelTexture::PixelTexture(std::string name, int width, int height, Color fill)
    : Texture(std::move(name), std::max(0, width), std::max(0, height)) {
  // Width() and Height() are read back from the base class because the arguments may be negative,
  // while the stored sizes are not.
  m_Pixels.resize(static_cast<std::size_t>(Width()) * Height() * 4);
  for (std::size_t i = 0; i < m_Pixels.size(); i += 4) {
    m_Pixels[i] = ToByte(fill.r);
    m_Pixels[i + 1] = ToByte(fill.g);
    m_Pixels[i + 2] = ToByte(fill.b);
    m_Pixels[i + 3] = ToByte(fill.a);
  }
}

void PixelTexture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  // Four bytes per pixel, row after row: at width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 =
  // 36.
  const std::size_t i = (static_cast<std::size_t>(y) * Width() + x) * 4;
  m_Pixels[i] = ToByte(c.r);
  m_Pixels[i + 1] = ToByte(c.g);
  m_Pixels[i + 2] = ToByte(c.b);
  m_Pixels[i + 3] = ToByte(c.a);
  ++m_Version;
}

Color PixelTexture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return Color::Clear();
  const std::size_t i = (static_cast<std::size_t>(y) * Width() + x) * 4;
  return {m_Pixels[i] / 255.0f, m_Pixels[i + 1] / 255.0f, m_Pixels[i + 2] / 255.0f, m_Pixels[i + 3] / 255.0f};
}

RenderTexture::RenderTexture(std::string name, int width, int height)
    : Texture(std::move(name), std::max(1, width), std::max(1, height)) {}

void DrawList::Reset(Rect screen) {
  m_Screen = m_Display = screen;
  m_Target.reset();
  m_Clips.clear();
  m_Commands.clear();
  m_Camera = -1;
  m_Depth = -1;
}

void DrawList::BeginTarget(std::shared_ptr<RenderTexture> target) {
  m_Target = std::move(target);
  // m_Display keeps the screen's rectangle for the way back. Targets do not nest: ending one
  // returns to the screen, and clips pushed before it are gone.
  m_Screen = m_Target ? Rect(0, 0, static_cast<float>(m_Target->Width()), static_cast<float>(m_Target->Height()))
                      : m_Display;
  m_Clips.clear();
}

void DrawList::EndTarget() { BeginTarget(nullptr); }

// The stored rectangle is already cut by the ones below it, so the top entry alone is the whole
// clip and a pop needs no recomputing.
void DrawList::PushClip(Rect r) { m_Clips.push_back(Rect::Intersect(CurrentClip(), r)); }

void DrawList::PopClip() {
  if (!m_Clips.empty()) m_Clips.pop_back();
}

DrawCommand& DrawList::Push(DrawCommand::Kind kind, Rect clip) {
  DrawCommand cmd;
  cmd.m_Kind = kind;
  cmd.m_Clip = clip;
  cmd.m_Camera = m_Camera;
  cmd.m_Target = m_Target;
  cmd.m_Depth = m_Depth;
  m_Commands.push_back(std::move(cmd));
  // The reference holds only until the next push, which may move the commands in memory.
  return m_Commands.back();
}

void DrawList::Clear(Rect area, Color c) { Push(DrawCommand::Kind::Clear, Rect::Intersect(CurrentClip(), area)).m_Color = c; }

void DrawList::Clear(Rect area, Color c, bool color, bool depth) {
  // Nothing to clear, so no command is added that would split a batch of triangles.
  if (!color && !depth) return;
  DrawCommand& cmd = Push(DrawCommand::Kind::Clear, Rect::Intersect(CurrentClip(), area));
  cmd.m_Color = c;
  cmd.m_ClearColor = color;
  cmd.m_ClearDepth = depth;
}

void DrawList::MeshBatch(std::shared_ptr<MeshDraw> mesh) {
  if (!mesh || !mesh->m_Geometry || mesh->m_Geometry->m_Indices.empty()) return;
  const Rect clip = CurrentClip();
  if (clip.w <= 0 || clip.h <= 0) return;
  Push(DrawCommand::Kind::Mesh, clip).m_Mesh = std::move(mesh);
}

void DrawList::Image(std::shared_ptr<const Material> material, PixelPass pass) {
  const Rect clip = CurrentClip();
  if (clip.w <= 0 || clip.h <= 0) return;
  DrawCommand& cmd = Push(DrawCommand::Kind::Image, clip);
  cmd.m_Material = std::move(material);
  cmd.m_PixelPass = std::move(pass);
}

void DrawList::Triangles(const std::vector<DrawVertex>& vertices, const std::vector<int>& indices,
                         const std::shared_ptr<Texture>& texture, bool additive) {
  if (indices.empty()) return;
  const Rect clip = CurrentClip();
  if (clip.w <= 0 || clip.h <= 0) return;
  // Only the last command may take more triangles, since joining an earlier one would change what
  // is painted over what. Camera, target and depth must match too, because they are stored once
  // per command.
  if (m_Commands.empty() || m_Commands.back().m_Kind != DrawCommand::Kind::Triangles ||
      m_Commands.back().m_Texture != texture || !(m_Commands.back().m_Clip == clip) ||
      m_Commands.back().m_Camera != m_Camera || m_Commands.back().m_Additive != additive ||
      m_Commands.back().m_Target != m_Target || m_Commands.back().m_Depth != m_Depth) {
    DrawCommand& cmd = Push(DrawCommand::Kind::Triangles, clip);
    cmd.m_Texture = texture;
    cmd.m_Additive = additive;
  }
  DrawCommand& cmd = m_Commands.back();
  // Indices are local to each call and must be shifted: after a first quad with 4 vertices, the
  // next quad's 0, 1, 2 become 4, 5, 6.
  const int base = static_cast<int>(cmd.m_Vertices.size());
  cmd.m_Vertices.insert(cmd.m_Vertices.end(), vertices.begin(), vertices.end());
  for (int i : indices)
    if (i >= 0 && i < static_cast<int>(vertices.size())) cmd.m_Indices.push_back(base + i);
  // Cuts a rest that fills no triangle, 7 indices to 6 for example, so that the next call merged
  // into this command starts on a triangle boundary.
  cmd.m_Indices.resize(cmd.m_Indices.size() - cmd.m_Indices.size() % 3);
}

void DrawList::Quad(Rect r, Color c, const std::shared_ptr<Texture>& texture, Rect uv) {
  const Vec2 corners[4] = {{r.x, r.y}, {r.XMax(), r.y}, {r.XMax(), r.YMax()}, {r.x, r.YMax()}};
  Quad(corners, c, texture, uv);
}

void DrawList::Quad(const Vec2 corners[4], Color c, const std::shared_ptr<Texture>& texture, Rect uv) {
  const std::vector<DrawVertex> v = {{corners[0], c, {uv.x, uv.y}},
                                     {corners[1], c, {uv.XMax(), uv.y}},
                                     {corners[2], c, {uv.XMax(), uv.YMax()}},
                                     {corners[3], c, {uv.x, uv.YMax()}}};
  // Two triangles share the diagonal from corner 0 to corner 2, so the corners must go round the
  // quad in order.
  Triangles(v, {0, 1, 2, 0, 2, 3}, texture);
}

void DrawList::DrawSprite(const Sprite& sprite, Rect r, Color tint) {
  Quad(r, tint, sprite.GetTexture());
}

void DrawList::Text(const std::string& text, Vec2 topLeft, float size, Color c, const std::string& font) {
  if (text.empty()) return;
  DrawCommand& cmd = Push(DrawCommand::Kind::Text, CurrentClip());
  cmd.m_Color = c;
  cmd.m_Text = text;
  cmd.m_Font = font;
  cmd.m_FontSize = size;
  cmd.m_Position = topLeft;
}

int DrawList::TriangleCount() const {
  int n = 0;
  // Mesh commands hold their indices in the shared geometry and so add nothing to this count.
  for (const auto& c : m_Commands) n += static_cast<int>(c.m_Indices.size() / 3);
  return n;
}

}  // namespace plat
