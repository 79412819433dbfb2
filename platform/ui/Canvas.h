// Canvases (screen overlay, camera space or world space, with a sorting order), the canvas
// scaler, canvas groups (alpha, interactable, raycast blocking), rect masks, and the UI system
// that places every canvas against the screen, runs the layout groups, lists what lies under
// a point and builds the draw list.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/scene/Component.h"
#include "platform/scene/RectTransform.h"

namespace plat {

class Engine;
class Graphic;

class Canvas : public Component {
 public:
  enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
  RenderMode GetRenderMode() const { return m_RenderMode; }
  void SetRenderMode(RenderMode mode) { m_RenderMode = mode; }
  int SortingOrder() const { return m_SortingOrder; }
  void SetSortingOrder(int order) { m_SortingOrder = order; }
  // A nested canvas with its own sorting order draws and hits as a canvas of its own.
  bool OverrideSorting() const { return m_OverrideSorting; }
  void SetOverrideSorting(bool v) { m_OverrideSorting = v; }
  float PlaneDistance() const { return m_PlaneDistance; }
  void SetPlaneDistance(float d) { m_PlaneDistance = d; }
  // The camera a camera-space canvas is drawn by (none falls back to overlay placement).
  Component* WorldCamera() const { return m_WorldCamera.Get(); }
  void SetWorldCamera(Component* camera) { m_WorldCamera = camera; }
  // The screen pixels the canvas covers: its camera's pixel rect for a camera-space canvas with a
  // camera (so letterboxed views keep their UI inside the picture), else the whole screen.
  UIRect ScreenArea() const;
  // Canvas units to screen pixels (set by the scaler on a root canvas).
  float ScaleFactor() const { return m_ScaleFactor; }
  bool IsRootCanvas() const;
  Canvas* RootCanvas();
  RectTransform& Rect() const;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
  int m_SortingOrder = 0;
  bool m_OverrideSorting = false;
  float m_PlaneDistance = 100;
  float m_ScaleFactor = 1;
  Ref<Component> m_WorldCamera;
};

// Lists the hits under a point on its own canvas only (nested canvases included), topmost first.
class GraphicRaycaster : public Component {
 public:
  std::vector<struct RaycastResult> Raycast(Vec2 screenPoint) const;
};

class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode m_ScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 m_ReferenceResolution{1080, 1920};
  float m_MatchWidthOrHeight = 0;  // 0 = match the width, 1 = the height, between: blend
  float m_ScaleFactor = 1;         // for a constant pixel size
  // The scale for a screen of that size.
  float ScaleFor(Vec2 screen) const;
};

class CanvasGroup : public Component {
 public:
  float m_Alpha = 1;
  bool m_Interactable = true;
  bool m_BlocksRaycasts = true;
  bool m_IgnoreParentGroups = false;
  float Alpha() const { return m_Alpha; }
  void SetAlpha(float a) { m_Alpha = Clamp01(a); }
};

// Clips the drawing and the hits of everything below it to its rectangle.
class RectMask : public Component {};

// What lies under a point. Kept across frames by pointer data, so its links read none once
// their objects are gone.
struct RaycastResult {
  Ref<GameObject> m_GameObject;
  Ref<Graphic> m_Graphic;
  Ref<Canvas> m_Canvas;
  int m_SortingOrder = 0;
  int m_Depth = 0;  // draw order within its canvas; higher is on top
  Vec2 m_ScreenPosition;
};

// One thing to draw, in screen pixels (origin bottom-left, y up), back to front.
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

  // The screen in pixels (1080 x 1920 until a backend or a test says otherwise).
  Vec2 ScreenSize() const { return m_Screen; }
  void SetScreenSize(Vec2 size) { m_Screen = size; }

  // Places root canvases against the screen and runs the layout groups. Runs before the input
  // is handled and before drawing; call it to read layout results at once.
  void Update();
  // Every raycast target under the screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vec2 screenPoint);
  // Everything to draw this frame, back to front.
  std::vector<UIDrawItem> BuildDrawList();
  // Canvases in drawing order (back to front).
  std::vector<Canvas*> SortedCanvases() const;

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
  Vec2 m_Screen{1080, 1920};
  std::vector<Canvas*> m_Canvases;  // enabled, in enabling order
  int m_RenderSystem = 0;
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
