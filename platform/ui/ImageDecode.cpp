// Picture decoding through SDL2_image.
#include "platform/ui/ImageDecode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>

#include "platform/core/Log.h"

namespace plat {

std::shared_ptr<PixelTexture> DecodeImage(std::string name, std::string_view bytes, int maxSide) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    Log::Warning("No picture in the bytes of " + name);
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!surface) {
    Log::Warning("No picture in the bytes of " + name + ": " + IMG_GetError());
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return nullptr;
  std::shared_ptr<PixelTexture> tex;
  if (rgba->w > 0 && rgba->h > 0 && rgba->w <= maxSide && rgba->h <= maxSide) {
    tex = std::make_shared<PixelTexture>(name, rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
      for (int x = 0; x < rgba->w; ++x) {
        const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        // The surface's rows run top-down, the texture's bottom-up.
        tex->SetPixel(x, rgba->h - 1 - y, Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
      }
    SDL_UnlockSurface(rgba);
  } else {
    Log::Warning("The picture of " + name + " is too large");
  }
  SDL_FreeSurface(rgba);
  return tex;
}

}  // namespace plat
