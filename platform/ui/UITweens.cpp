// UI tweens over the generic float, vector and colour tweens.
#include "platform/ui/UITweens.h"

namespace plat {

// Each function pairs a getter and a setter on one component and hands them to a generic tween
// with the target and duration. The lambdas hold a plain pointer, so the component must live for
// as long as they are called.
TweenRef AnchorPosTo(RectTransform& r, Vec2 to, float duration) {
  RectTransform* p = &r;
  return Vec2To(r, [p] { return p->AnchoredPosition(); }, [p](Vec2 v) { p->SetAnchoredPosition(v); }, to, duration);
}

// The setter reads y afresh at each step and changes only x, so a y tween can run on the same rect
// at once.
TweenRef AnchorPosXTo(RectTransform& r, float x, float duration) {
  RectTransform* p = &r;
  return FloatTo(
      r, [p] { return p->AnchoredPosition().x; }, [p](float v) { p->SetAnchoredPosition({v, p->AnchoredPosition().y}); }, x,
      duration);
}

TweenRef AnchorPosYTo(RectTransform& r, float y, float duration) {
  RectTransform* p = &r;
  return FloatTo(
      r, [p] { return p->AnchoredPosition().y; }, [p](float v) { p->SetAnchoredPosition({p->AnchoredPosition().x, v}); }, y,
      duration);
}

TweenRef FadeTo(CanvasGroup& g, float alpha, float duration) {
  CanvasGroup* p = &g;
  return FloatTo(g, [p] { return p->Alpha(); }, [p](float v) { p->SetAlpha(v); }, alpha, duration);
}

TweenRef GraphicColorTo(Graphic& g, Color to, float duration) {
  Graphic* p = &g;
  return ColorTo(g, [p] { return p->GetColor(); }, [p](Color c) { p->SetColor(c); }, to, duration);
}

// Getter and setter pass the whole colour, since a graphic has its alpha inside it.
TweenRef GraphicFadeTo(Graphic& g, float alpha, float duration) {
  Graphic* p = &g;
  return AlphaTo(g, [p] { return p->GetColor(); }, [p](Color c) { p->SetColor(c); }, alpha, duration);
}

TweenRef FillAmountTo(Image& image, float fill, float duration) {
  Image* p = &image;
  return FloatTo(image, [p] { return p->FillAmount(); }, [p](float v) { p->SetFillAmount(v); }, fill, duration);
}

}  // namespace plat
