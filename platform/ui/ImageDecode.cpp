// Picture decoding through SDL2_image, PNG and JPEG only, with the size read from the header
// before anything is decoded.
#include "platform/ui/ImageDecode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdint>

#include "platform/core/Log.h"

namespace plat {

namespace {

std::uint32_t Big16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8 | static_cast<unsigned char>(b[at + 1]);
}
std::uint32_t Big32(std::string_view b, std::size_t at) { return Big16(b, at) << 16 | Big16(b, at + 2); }

// A PNG's size from its header chunk, which must come first.
bool PngSize(std::string_view b, std::uint32_t& w, std::uint32_t& h) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (b.size() < 24 || b.substr(0, 8) != kSignature || b.substr(12, 4) != "IHDR") return false;
  w = Big32(b, 16);
  h = Big32(b, 20);
  return true;
}

// Whether every chunk lies inside the bytes, up to the end chunk: a chunk that claims more than
// the file holds keeps the decoder reading (and checking) for nothing.
bool PngChunksFit(std::string_view b) {
  std::size_t at = 8;
  while (at + 12 <= b.size()) {
    const std::size_t length = Big32(b, at);
    if (length > b.size() - at - 12) return false;
    if (b.substr(at + 4, 4) == "IEND") return true;
    at += 12 + length;
  }
  return false;
}

// A JPEG's size from its first frame header (SOF0 to SOF15 but DHT, JPG and DAC), found by
// walking the marker segments before the first scan.
bool JpegSize(std::string_view b, std::uint32_t& w, std::uint32_t& h) {
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8) return false;
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return false;
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // the end, or a scan before any frame
    const std::size_t length = Big16(b, at + 2);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > b.size()) return false;
      h = Big16(b, at + 5);
      w = Big16(b, at + 7);
      return true;
    }
    at += 2 + length;
  }
  return false;
}

}  // namespace

std::shared_ptr<PixelTexture> DecodeImage(std::string name, std::string_view bytes, int maxSide) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    Log::Warning("No picture in the bytes of " + name);
    return nullptr;
  }
  // The declared size first: a small file may ask for gigabytes of pixels.
  std::uint32_t w = 0, h = 0;
  const bool png = PngSize(bytes, w, h);
  if (!png && !JpegSize(bytes, w, h)) {
    Log::Warning("No PNG or JPEG picture in the bytes of " + name);
    return nullptr;
  }
  if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(maxSide) || h > static_cast<std::uint32_t>(maxSide)) {
    Log::Warning("The picture of " + name + " is too large (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    return nullptr;
  }
  if (png && !PngChunksFit(bytes)) {
    Log::Warning("The PNG picture of " + name + " is cut short or has a chunk longer than the file");
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* surface = rw ? (png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw)) : nullptr;
  if (rw) SDL_RWclose(rw);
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
