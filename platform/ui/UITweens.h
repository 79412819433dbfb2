// Tweens of UI values: anchored position (both axes or one), canvas-group alpha, graphic colour
// and alpha, and image fill amount. They run on the engine's tween runner like any other tween.
#pragma once
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace plat {

Tween& AnchorPosTo(RectTransform& r, Vec2 to, float duration);
Tween& AnchorPosXTo(RectTransform& r, float x, float duration);
Tween& AnchorPosYTo(RectTransform& r, float y, float duration);
Tween& FadeTo(CanvasGroup& g, float alpha, float duration);
Tween& GraphicColorTo(Graphic& g, Color to, float duration);
Tween& GraphicFadeTo(Graphic& g, float alpha, float duration);
Tween& FillAmountTo(Image& image, float fill, float duration);

}  // namespace plat
