// Hands the canvases to the render service: each camera pass draws the camera-space and
// world-space canvases it films among its renderers, and one screen overlay after every camera
// draws the screen-overlay canvases (quads, radial fills as triangle fans, clipping rectangles,
// text runs naming the font file of their face).
#pragma once
#include <functional>

#include "platform/core/Math.h"

namespace plat {

class DrawList;
class Engine;
class UISystem;
struct UIDrawItem;

// Canvas space to pixels (none: the same).
using CanvasProjection = std::function<Vec2(Vec2)>;

// Draws one item into the list.
void EmitUIItem(DrawList& list, const UIDrawItem& item, const CanvasProjection& project = {});
// Done once by the UI system when it is made.
void AttachCanvasesToRenderWorld(Engine& engine, UISystem& ui);

}  // namespace plat
