// Pictures decoded into pixel textures: PNG and JPEG only (SDL2_image decodes them).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/DrawList.h"

namespace plat {

// The picture in these bytes as a texture of that name; none (with a warning line) when the
// bytes are no PNG or JPEG picture or it is larger than maxSide pixels on a side. The size is
// read from the header and checked before anything is decoded.
std::shared_ptr<PixelTexture> DecodeImage(std::string name, std::string_view bytes, int maxSide = 4096);

}  // namespace plat
