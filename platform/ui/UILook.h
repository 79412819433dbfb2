// The shared look of panels and buttons: rounded corners, a soft light-to-shade gradient from the
// top down, and a drop shadow under buttons. Drawn from procedurally made sliced sprites, so it is
// the same in the software drawing and through the OpenGL backend, at any size.
#pragma once
#include <memory>

#include "platform/ui/Graphic.h"

namespace plat {


// The white sliced sprite of a look (none for Flat): tinted by the image's colour. One per look,
// shared by every engine.
std::shared_ptr<Sprite> UILookSprite(UILook look);
// The corner radius of a look in canvas units.
float UILookRadius(UILook look);

// Gives the image the look: its sliced sprite and, for a button without a shadow or outline of
// its own, a drop shadow. An image with a sprite of its own, or a filled one, stays as it is.
void ApplyUILook(Image& image, UILook look);

// The look the shared style gives a plain (sprite-less, simple) image by what its object carries:
// a button or toggle is a Button; a text field a ButtonFace (rounded, no shadow); an outlined image at least three panel radii across is a Panel;
// a plain strip along the top or bottom edge of such a panel, as wide as it, is its PanelTop or
// PanelBottom (one covering it whole is a Panel); an outlined bar from edge to edge of its parent
// keeps square corners along the parent's edge; a plain layer over a whole button is its
// ButtonFace; everything else stays Flat.
UILook SharedLookOf(const Image& image);

}  // namespace plat
