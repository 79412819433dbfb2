// Graphics: what a canvas draws and hits. Images (sprite, colour, filled with a fill amount),
// raw images (a texture), and the shadow and outline effects that text and images read.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/assets/Asset.h"
#include "platform/scene/Component.h"
#include "platform/ui/Canvas.h"

namespace plat {

struct UIVertex {
  Vec2 m_Position;  // canvas space (screen pixels on a screen or camera canvas)
  Color m_Color;
};

// A component beside a graphic that changes its vertices' colours each time the graphic is
// drawn (four vertices per quad or text run: bottom-left, bottom-right, top-right, top-left).
class MeshModifier {
 public:
  virtual ~MeshModifier() = default;
  virtual void ModifyMesh(std::vector<UIVertex>& vertices) = 0;
};

class Graphic : public Component, public AnimatedColor {
 public:
  // An animator state sets the colour (and alpha) or the alpha alone.
  void SetAnimatedColor(const Color* color, const float* alpha) override {
    if (color) m_Color = *color;
    if (alpha) m_Color.a = *alpha;
  }
  Color GetColor() const { return m_Color; }
  void SetColor(Color c) { m_Color = c; }
  bool RaycastTarget() const { return m_RaycastTarget; }
  void SetRaycastTarget(bool v) { m_RaycastTarget = v; }
  RectTransform& Rect() const;
  // The nearest canvas above (or on) this object.
  Canvas* GetCanvas() const;
  // The size a layout group gives it when it controls the child's size.
  virtual Vec2 PreferredSize() { return Rect().Size(); }
  // Appends what it draws, in its root canvas's space (CanvasRectOf, LocalToCanvas, CanvasScaleOf);
  // `alpha` is the canvas groups' product.
  virtual void Draw(std::vector<UIDrawItem>& out, float alpha) = 0;

 protected:
  void OnCreate() override;
  // Shadow and outline copies of a drawn item, to put before it.
  void AddEffects(std::vector<UIDrawItem>& out, const UIDrawItem& item) const;
  // The item of a quad over the whole rect in the graphic's colour.
  UIDrawItem QuadItem(float alpha, std::shared_ptr<Texture> texture) const;

 private:
  Color m_Color = Color::White();
  bool m_RaycastTarget = true;
};

// The shared looks of panels and buttons (UILook.h).
enum class UILook {
  Flat,          // left as it is: a plain quad in its colour
  Panel,         // all four corners rounded
  PanelTop,      // a panel's header strip: only the top corners rounded
  PanelBottom,   // a panel's footer strip: only the bottom corners rounded
  Button,        // rounded, with a drop shadow
  ButtonFace,    // a layer over a whole button (a toggle's on-mark): its corners, no shadow
};

class Image : public Graphic {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
  // Sliced: the sprite's border edges keep their size (m_SliceScale canvas units per texel) and
  // only the middle stretches, as nine pieces.
  enum class Type { Simple, Filled, Sliced };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  std::shared_ptr<Sprite> GetSprite() const { return m_Sprite; }
  void SetSprite(std::shared_ptr<Sprite> s) { m_Sprite = std::move(s); }
  Type m_Type = Type::Simple;
  FillMethod m_FillMethod = FillMethod::Horizontal;
  int m_FillOrigin = 0;  // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top
  bool m_FillClockwise = true;
  float m_SliceScale = 1;
  // A look to take on its first drawing, when its tree, its parents' rects and its copies exist:
  // the one named, or (none named) the one the shared rule picks.
  bool m_LookPending = false;
  std::optional<UILook> m_NamedLook;
  float FillAmount() const { return m_FillAmount; }
  // Clamped to 0..1; NaN counts as 0.
  void SetFillAmount(float f) { m_FillAmount = f == f ? Clamp01(f) : 0.0f; }
  void Draw(std::vector<UIDrawItem>& out, float alpha) override;

 private:
  // The pieces of a sliced sprite over the item's rect (none when the sprite has no border).
  std::vector<UIDrawItem> Slices(const UIDrawItem& whole) const;
  std::shared_ptr<Sprite> m_Sprite;
  float m_FillAmount = 1;
};

class RawImage : public Graphic {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<RawImage>(*this); }
  std::shared_ptr<Texture> GetTexture() const { return m_Texture; }
  void SetTexture(std::shared_ptr<Texture> t) { m_Texture = std::move(t); }
  UIRect m_UvRect{0, 0, 1, 1};
  void Draw(std::vector<UIDrawItem>& out, float alpha) override;

 private:
  std::shared_ptr<Texture> m_Texture;
};

// A copy of the graphic drawn behind it, moved by the distance (canvas units), in one colour.
class Shadow : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Shadow>(*this); }
  Color m_EffectColor{0, 0, 0, 0.5f};
  Vec2 m_EffectDistance{1, -1};
};
// Four copies around the graphic.
class Outline : public Shadow {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Outline>(*this); }
};

}  // namespace plat
