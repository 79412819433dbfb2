// Tweens of UI values: anchored position (both axes or one), canvas-group alpha, graphic colour
// and alpha, and image fill amount. They run on the engine's tween runner like any other tween.
#pragma once
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace plat {

TweenRef AnchorPosTo(RectTransform& r, Vec2 to, float duration);
TweenRef AnchorPosXTo(RectTransform& r, float x, float duration);
TweenRef AnchorPosYTo(RectTransform& r, float y, float duration);
TweenRef FadeTo(CanvasGroup& g, float alpha, float duration);
TweenRef GraphicColorTo(Graphic& g, Color to, float duration);
TweenRef GraphicFadeTo(Graphic& g, float alpha, float duration);
TweenRef FillAmountTo(Image& image, float fill, float duration);

}  // namespace plat
