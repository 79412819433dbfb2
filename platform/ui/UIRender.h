// Hands the UI to the render service: every frame the canvases' draw list becomes a screen
// overlay (quads, radial fills as triangle fans, clipping rectangles, text runs naming the font
// file of their face), and the UI follows the render service's screen size.
#pragma once

namespace plat {

class Engine;

// Adds the overlay (once per engine); `order` places it among other screen overlays.
void AttachUIToRenderWorld(Engine& engine, int order = 1000);

}  // namespace plat
