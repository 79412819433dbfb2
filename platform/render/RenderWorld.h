// The render service (engine.Service<RenderWorld>()): in the render phase of every frame it runs
// its pre-render hooks (UI layout), then draws the cameras into one draw list: first those with a
// render texture, then the screen's, each group by depth. A camera pass clears, then draws its
// visible renderers projected on the CPU together with the pass items other modules add (the UI
// canvases it films), back to front by view depth, then its camera overlays and image effect.
// Last come the screen overlays (screen-space UI); the list goes to the backend.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"

namespace plat {

class Engine;

// Where frames go. The headless backend keeps them for tests; the SDL one draws them.
class RenderBackend : public TextMetrics {
 public:
  virtual void Present(const DrawList& frame) = 0;
  // A backend with a depth buffer and shaders gets the cameras' batches in 3D (MeshDraw) and
  // draws their pictures into textures for image effects; the others get them projected.
  virtual bool DrawsDepth() const { return false; }
  // False for a backend that shows its frames nowhere and only keeps them for readers: a world
  // that draws on read may leave such a backend's frames undrawn.
  virtual bool ShowsFrames() const { return true; }
};

// Keeps the last frame and counts frames; text is measured at 0.5 x size per byte, 1.2 x size high.
class HeadlessRenderBackend : public RenderBackend {
 public:
  void Present(const DrawList& frame) override {
    m_Last = frame;
    ++m_Frames;
  }
  Vec2 MeasureText(const std::string& font, float size, const std::string& text) const override;
  bool ShowsFrames() const override { return false; }
  const DrawList& LastFrame() const { return m_Last; }
  int FrameCount() const { return m_Frames; }

 private:
  DrawList m_Last;
  int m_Frames = 0;
};

// A 2D drawing pass over the frame; `camera` is the camera it draws with (none = the screen).
using OverlayDraw = std::function<void(DrawList& list, const Camera* camera)>;

// Something drawn inside a camera's pass among its renderers: the renderers whose centre lies
// farther along the view than `m_Depth` draw before it, the others after it (so a model in front
// of a camera-space canvas shows over it); renderers of the background queues (below 2000, the
// board's ground) draw before every item. Items at one depth draw in `m_Order`, then as added.
//
// Renderers under `m_Root` (the models of a camera-space canvas) belong to the item: those in
// front of it draw right after it and before the next item, so a canvas drawn later (a screen
// opened over it at the same distance) covers them as it covers the rest of that canvas.
struct PassItem {
  float m_Depth = 0;
  int m_Order = 0;
  std::string m_Name;  // listed in the pass's drawn names
  std::function<void(DrawList&)> m_Draw;
  const Transform* m_Root = nullptr;
};
using PassSource = std::function<void(const Camera& camera, std::vector<PassItem>& items)>;

class RenderWorld {
 public:
  explicit RenderWorld(Engine& engine);
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;

  Vec2 ScreenSize() const { return m_Screen; }
  void SetScreenSize(Vec2 pixels) { m_Screen = pixels; }
  void SetBackend(std::shared_ptr<RenderBackend> backend);
  RenderBackend& Backend() const { return *m_Backend; }
  const TextMetrics& Text() const { return *m_Backend; }

  // Screen overlays draw after every camera, lowest order first; camera overlays draw right
  // after their camera's meshes, inside its viewport. The answer removes one.
  int AddOverlay(int order, OverlayDraw draw);
  int AddCameraOverlay(Camera& camera, int order, OverlayDraw draw);
  void RemoveOverlay(int id);
  // Adds the items of every camera pass (removed with RemoveOverlay).
  int AddPassSource(PassSource source);
  // Runs at the start of every Render, before any camera draws.
  void AddPreRender(std::function<void()> hook);

  // Draws the frame now (the render phase does this once per frame).
  void Render();
  // Off: a frame runs the hooks before drawing (the UI's layout) and draws nothing, for a
  // headless run that keeps none of its frames; on by default.
  void SetDrawing(bool drawing) { m_Drawing = drawing; }
  bool Drawing() const { return m_Drawing; }
  // On: while the backend shows its frames nowhere (the headless one), a frame runs the hooks
  // before drawing and leaves the drawing due; the due frame is drawn when it is first read
  // (LastFrame, Passes, WasDrawn), as it stood after its hooks unless the scene changed since.
  // A backend that shows frames (a window, an offscreen picture) still gets every frame. Off by
  // default; the headless driver turns it on.
  void SetDrawOnRead(bool on);
  bool DrawsOnRead() const { return m_DrawOnRead; }
  struct PassInfo;
  // Projects these renderers with the camera into `list` now, sorted among themselves, whatever
  // their layer: models a UI shows in its own drawing order (keep them on a layer its cameras
  // cull). Disabled or inactive renderers are drawn too; the caller chooses.
  void DrawRenderers(DrawList& list, const Camera& camera, const std::vector<const Renderer*>& renderers,
                     PassInfo* info = nullptr, const std::vector<PassItem>* items = nullptr);
  // The last frame drawn and, per camera pass, which objects it drew (for tests).
  const DrawList& LastFrame() const {
    DrawDue();
    return m_Frame;
  }
  struct PassInfo {
    Ref<Camera> m_Camera;
    // Object names, in draw order of their first triangle, and the pass items' names in theirs.
    std::vector<std::string> m_Drawn;
    int m_Triangles = 0;
  };
  const std::vector<PassInfo>& Passes() const {
    DrawDue();
    return m_Passes;
  }
  bool WasDrawn(const std::string& objectName) const;

  // The light every lit shader uses unless the global "_LightingToon_LightDir" is set.
  Vec3 LightDirection() const { return m_LightDir; }
  void SetLightDirection(Vec3 d) { m_LightDir = d.Normalized(); }

 private:
  struct Overlay {
    int m_Id;
    int m_Order;
    Ref<Camera> m_Camera;
    bool m_ForCamera;
    OverlayDraw m_Draw;
  };
  // The render phase: the hooks, then the frame drawn now or left due.
  void RenderPhase();
  // Draws the frame from the scene as it stands and hands it to the backend.
  void Draw();
  void DrawDue() const {
    if (m_Due) const_cast<RenderWorld*>(this)->Draw();
  }
  void DrawCamera(Camera& camera, int index);
  // The batches as 3D draws for a backend with a depth buffer, in the same order.
  void DrawRenderers3D(DrawList& list, const Camera& camera, const std::vector<const Renderer*>& renderers, PassInfo* info,
                       const std::vector<PassItem>* items);
  // The frame's batches of view-independent renderers, emitted once and shared by the cameras.
  struct GeometryCache;
  std::shared_ptr<GeometryCache> m_Geometry;
  Engine* m_Engine;
  Vec2 m_Screen{1080, 1920};
  std::shared_ptr<RenderBackend> m_Backend;
  std::vector<Overlay> m_Overlays;
  std::vector<std::pair<int, PassSource>> m_PassSources;
  std::vector<std::function<void()>> m_PreRender;
  int m_NextOverlay = 1;
  bool m_Drawing = true;
  bool m_DrawOnRead = false;
  bool m_Due = false;  // a frame's drawing was left for its first reader
  DrawList m_Frame;
  std::vector<PassInfo> m_Passes;
  Vec3 m_LightDir = Vec3{0.35f, -1.0f, 0.45f}.Normalized();
};

}  // namespace plat
