// Canvases (screen overlay, camera space or world space, with a sorting order), the canvas
// scaler, canvas groups (alpha, interactable, raycast blocking), rect masks, and the UI system
// that places every canvas, runs the layout groups, lists what lies under a point and hands
// the canvases to the cameras that draw them.
//
// Where canvases go (docs/ARCHITECTURE.md, "Cameras, canvases and render textures"):
// - a screen-overlay canvas covers the screen in pixels and draws after every camera;
// - a camera-space canvas stands in the world in front of its camera at its plane distance,
//   filling the camera's picture, and is drawn by that camera among its renderers by depth (a
//   model nearer than the plane shows over it; a later camera draws over it);
// - a world-space canvas stands where it is placed, drawn and hit by every camera that films its layer.
// Each root canvas lays out and draws in its own 2D canvas space: screen pixels for the first two
// (the camera's picture for a camera-space one), canvas units around the root's pivot for the third.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/assets/Asset.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/RectTransform.h"

namespace plat {

class Engine;
class Graphic;

class Canvas : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Canvas>(*this); }
  enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
  RenderMode GetRenderMode() const { return m_RenderMode; }
  void SetRenderMode(RenderMode mode) { m_RenderMode = mode; }
  int SortingOrder() const { return m_SortingOrder; }
  void SetSortingOrder(int order) { m_SortingOrder = order; }
  // A nested canvas with its own sorting order draws and hits as a canvas of its own.
  bool OverrideSorting() const { return m_OverrideSorting; }
  void SetOverrideSorting(bool v) { m_OverrideSorting = v; }
  // How far in front of its camera a camera-space canvas stands (world units; may be negative
  // for an orthographic camera with a negative near plane).
  float PlaneDistance() const { return m_PlaneDistance; }
  void SetPlaneDistance(float d) { m_PlaneDistance = d; }
  // The camera a camera-space canvas is drawn by; for a world-space one, the camera its pointer
  // positions are read through when no hit names one (none: the main camera).
  Camera* WorldCamera() const { return m_WorldCamera.Get(); }
  void SetWorldCamera(Camera* camera) { m_WorldCamera = camera; }
  // The camera drawing this camera-space canvas, when it is there to draw (active, enabled).
  Camera* DrawingCamera() const;
  // Drawn over the whole screen after every camera: a screen-overlay canvas, or a camera-space
  // one whose camera is missing, inactive or disabled.
  bool DrawnAsOverlay() const;
  // The pixels the canvas covers: its camera's picture (in its target texture when it has one)
  // for a camera-space canvas drawn by a camera, else the whole screen.
  UIRect ScreenArea() const;
  // Canvas units to pixels (set by the scaler on a root canvas; 1 in world space).
  float ScaleFactor() const { return m_ScaleFactor; }
  bool IsRootCanvas() const;
  Canvas* RootCanvas();
  const Canvas* RootCanvas() const;
  RectTransform& Rect() const;

  // [Canvas space] of this canvas's root.
  Vec2 WorldToCanvas(Vec3 world) const;
  // The world point on the canvas plane.
  Vec3 CanvasToWorld(Vec2 point) const;
  // Canvas units per local unit of a transform under it (along its x axis).
  float CanvasScaleOf(const Transform& t) const;
  // A screen point as a canvas point, seen through the camera (world-space canvases; for the
  // others the screen point is the canvas point). False when the view ray misses the plane.
  bool ScreenToCanvas(Vec2 screen, const Camera* camera, Vec2& out) const;
  // A canvas point on the screen through the camera: (x, y, depth along the view).
  Vec3 CanvasToScreen(Vec2 point, const Camera& camera) const;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnCopied(const CopyMap& map) override { m_WorldCamera = map.Remap(m_WorldCamera); }

 private:
  friend class UISystem;
  RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
  int m_SortingOrder = 0;
  bool m_OverrideSorting = false;
  float m_PlaneDistance = 100;
  float m_ScaleFactor = 1;
  Ref<Camera> m_WorldCamera;
};

// The topmost active canvas above (or on) a transform, or none.
Canvas* RootCanvasOf(const Transform& t);
// A rect's bounds in its root canvas's space (its world x-y bounds when it is on no canvas).
UIRect CanvasRectOf(const RectTransform& r);
// A point of a transform's local space in its root canvas's space.
Vec2 LocalToCanvas(const Transform& t, Vec3 local);
// Canvas units per local unit of the transform (its world scale when it is on no canvas).
float CanvasScaleOf(const Transform& t);
// Whether a canvas point lies inside the rect (taking its rotation in the canvas plane).
bool CanvasPointInRect(const RectTransform& r, Vec2 canvasPoint);
// A screen point in the rect's local space, read through the event camera (none: the canvas's
// own camera, then the main camera). False when the point cannot reach the rect's plane.
bool ScreenPointToLocal(const RectTransform& r, Vec2 screen, const Camera* eventCamera, Vec2& local);

// Lists the hits under a point on its own canvas only (nested canvases included), topmost first.
class GraphicRaycaster : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<GraphicRaycaster>(*this); }
  std::vector<struct RaycastResult> Raycast(Vec2 screenPoint) const;
};

class CanvasScaler : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasScaler>(*this); }
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode m_ScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 m_ReferenceResolution{1080, 1920};
  float m_MatchWidthOrHeight = 0;  // 0 = match the width, 1 = the height, between: blend
  float m_ScaleFactor = 1;         // for a constant pixel size
  // The scale for a screen of that size.
  float ScaleFor(Vec2 screen) const;
};

class CanvasGroup : public Component, public AnimatedColor {
 public:
  // An animator state fades the group (a colour alone leaves it as it is).
  void SetAnimatedColor(const Color*, const float* alpha) override {
    if (alpha) SetAlpha(*alpha);
  }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasGroup>(*this); }
  float m_Alpha = 1;
  bool m_Interactable = true;
  bool m_BlocksRaycasts = true;
  bool m_IgnoreParentGroups = false;
  float Alpha() const { return m_Alpha; }
  void SetAlpha(float a) { m_Alpha = Clamp01(a); }
};

// Clips the drawing and the hits of everything below it to its rectangle.
class RectMask : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<RectMask>(*this); }
};

// What lies under a point. Kept across frames by pointer data, so its links read none once
// their objects are gone.
struct RaycastResult {
  Ref<GameObject> m_GameObject;
  Ref<Graphic> m_Graphic;
  Ref<Canvas> m_Canvas;
  Ref<Camera> m_EventCamera;  // the camera it was seen through (none for a screen overlay)
  int m_SortingOrder = 0;
  int m_Depth = 0;  // draw order within its canvas; higher is on top
  Vec2 m_ScreenPosition;
};

// One thing to draw, in its canvas's space (screen pixels, origin bottom-left, y up, for screen
// and camera canvases), back to front.
struct UIDrawItem {
  enum class Kind { Quad, Text };
  enum class Fill { None, Radial360 };
  Kind m_Kind = Kind::Quad;
  UIRect m_Rect;
  Color m_Color;
  // Per-corner colours set by mesh modifiers: bottom-left, bottom-right, top-right, top-left.
  bool m_HasCornerColors = false;
  Color m_CornerColors[4];
  // The colour at a screen point inside the rect (the corners blended, or the one colour).
  Color ColorAt(Vec2 p) const;
  std::shared_ptr<Texture> m_Texture;  // none draws a solid quad
  UIRect m_Uv{0, 0, 1, 1};
  bool m_Clipped = false;
  UIRect m_Clip;
  Fill m_Fill = Fill::None;  // a radial fill is cut while drawing
  float m_FillAmount = 1;
  bool m_FillClockwise = true;
  // Text runs: the text in one font, at a pixel size; m_Rect's top-left is the run's top-left.
  std::string m_Text;
  int m_FontFace = -1;
  int m_PixelSize = 0;
  int m_SortingOrder = 0;
  const Graphic* m_Source = nullptr;
};

class UISystem {
 public:
  explicit UISystem(Engine& engine);
  ~UISystem();
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  // The screen in pixels: the render service's (1080 x 1920 until a backend or a test says otherwise).
  Vec2 ScreenSize() const;
  void SetScreenSize(Vec2 size);

  // Places root canvases and runs the layout groups. Runs before the pointer events are handled
  // and before the cameras draw; call it to read layout results at once.
  void Update();
  // Every raycast target under the screen point, topmost first: screen overlays, then what each
  // camera shows (the last drawn first).
  std::vector<RaycastResult> RaycastAll(Vec2 screenPoint);
  // Everything screen-overlay and camera-space canvases draw this frame, in screen pixels, back
  // to front (world-space canvases are drawn per camera and are left out).
  std::vector<UIDrawItem> BuildDrawList();
  // What one canvas draws, in its canvas space, back to front.
  std::vector<UIDrawItem> BuildDrawList(Canvas& canvas) const;

  // One canvas drawn on the screen: by a camera, or (camera none) over everything.
  struct ScreenCanvas {
    Canvas* m_Canvas;
    const Camera* m_Camera;
  };
  // The canvases the screen shows, in drawing order (back to front).
  std::vector<ScreenCanvas> ScreenOrder() const;
  // The canvases a camera draws, in its drawing order, each with its depth along the view.
  std::vector<std::pair<Canvas*, float>> CanvasesOf(const Camera& camera) const;

  // Called from the draw list builder: one entry per graphic in draw order.
  struct Element {
    Graphic* m_Graphic;
    Canvas* m_Canvas;
    int m_Depth;
    float m_Alpha;
    bool m_BlocksRaycasts;
    bool m_Clipped;
    UIRect m_Clip;
  };
  std::vector<Element> Elements(Canvas& canvas) const;

 private:
  friend class Canvas;
  void Walk(Transform& t, Canvas& canvas, std::vector<Element>& out, float alpha, bool blocks, bool clipped,
            UIRect clip, int& depth) const;
  // Enabled canvases drawn on their own (roots, and nested ones that override sorting).
  std::vector<Canvas*> DrawnCanvases() const;
  void PlaceRoot(Canvas& c);
  void HitCanvas(Canvas& c, Vec2 screen, const Camera* camera, std::vector<RaycastResult>& out);
  Engine* m_Engine;
  std::vector<Canvas*> m_Canvases;  // enabled, in enabling order
};

// Every canvas group above (and on) the object: the product of alphas, and whether it is
// interactable and blocks raycasts.
struct GroupState {
  float m_Alpha = 1;
  bool m_Interactable = true;
  bool m_BlocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject& object);

}  // namespace plat
