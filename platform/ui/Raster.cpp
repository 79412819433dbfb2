// Software drawing of quads (with the texels of pixel textures), radial fills and text runs (through SDL2_ttf), and PNG writing.
#include "platform/ui/Raster.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Font.h"
#include "platform/ui/UIRender.h"

#ifdef QEL_HAVE_GL
#include <cstdlib>
#include <cstring>

#include "platform/render/gl/EglContext.h"
#include "platform/render/gl/GlRenderBackend.h"
#endif

namespace plat {
namespace {

#ifdef QEL_HAVE_GL
// One headless OpenGL context for the process's pictures, made on first use and kept (never
// torn down while the driver may still be needed); none when no context can be made, and then
// the pictures are drawn in software.
struct GlPictures {
  // The backend's make-current callback holds a raw pointer to this context, so the context has to
  // live as long as the backend.
  std::unique_ptr<gl::EglContext> m_Context;
  std::shared_ptr<gl::GlRenderBackend> m_Backend;
  // Set after the first failed attempt, so later pictures go straight to software without another
  // try or another warning.
  bool m_Failed = false;
};

GlPictures& Pictures() {
  static GlPictures* pictures = new GlPictures();
  return *pictures;
}

// A text run through the UI's own faces (the run names its face's file).
bool RasterizeRun(const std::string& font, float size, const std::string& text, gl::TextBitmap& out) {
  FontLibrary& fonts = FontLibrary::Instance();
  const auto& files = fonts.FaceFiles();
  // A file name that matches no known face leaves this at 0, the first face.
  int face = 0;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i] == font) face = static_cast<int>(i);
  // Rounds to the nearest whole size and keeps it within 4 to 256: 13.6 becomes 14, and 2 becomes
  // 4.
  auto* f = static_cast<TTF_Font*>(fonts.Font(face, std::clamp(static_cast<int>(size + 0.5f), 4, 256)));
  if (!f || text.empty()) return false;
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return false;
  // RGBA32 fixes the byte order in memory as red, green, blue, alpha on any machine, which is why
  // the coverage can be read at byte offset 3.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return false;
  out.m_Width = rgba->w;
  out.m_Height = rgba->h;
  out.m_Coverage.resize(static_cast<std::size_t>(rgba->w) * rgba->h);
  // Surface rows may carry padding, so reading steps by pitch while the coverage is packed at
  // exactly width bytes per row.
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    for (int x = 0; x < rgba->w; ++x)
      out.m_Coverage[static_cast<std::size_t>(y) * rgba->w + x] =
          static_cast<const std::uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3];
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return true;
}

bool RasterizeWithGl(const std::vector<UIDrawItem>& items, int width, int height, Color background, RgbaImage& img) {
  // Checked on each call and before Pictures() is touched, so asking for software never creates a
  // context.
  if (const char* env = std::getenv("QEL_RENDERER"); env && std::strcmp(env, "software") == 0) return false;
  GlPictures& p = Pictures();
  // The size is tested before any setup, so an empty picture does not mark OpenGL as failed for
  // the later ones.
  if (p.m_Failed || width <= 0 || height <= 0) return false;
  if (!p.m_Backend) {
    std::string error;
    p.m_Context = gl::EglContext::Create(error);
    if (p.m_Context) {
      gl::GlRenderBackend::Options o;
      o.m_ShaderDir = gl::DefaultShaderDir();
      o.m_Lookup = &gl::EglContext::Lookup;
      o.m_Rasterize = &RasterizeRun;
      gl::EglContext* ctx = p.m_Context.get();
      o.m_MakeCurrent = [ctx] { ctx->MakeCurrent(); };
      p.m_Backend = gl::GlRenderBackend::Create({static_cast<float>(width), static_cast<float>(height)}, o, error);
    }
    // Reached both when there is no context and when the backend could not be built on one; error
    // holds the message from whichever step failed.
    if (!p.m_Backend) {
      p.m_Failed = true;
      Log::Warning("OpenGL 3.3 is not available for pictures (" + error + "): drawing them in software");
      return false;
    }
  }
  // The backend is kept between calls and may still have the size of the previous picture.
  p.m_Backend->SetSize({static_cast<float>(width), static_cast<float>(height)});
  DrawList list({0, 0, static_cast<float>(width), static_cast<float>(height)});
  list.Clear(list.Screen(), background);
  for (const UIDrawItem& item : items) EmitUIItem(list, item);
  p.m_Backend->Present(list);
  int w = 0, h = 0;
  // A failed or wrongly sized read-back counts as no picture, and RasterizeUI then draws the same
  // items in software. The pixel buffer may already have been written by then, so the caller must
  // not use it after false.
  if (!p.m_Backend->ReadPixels(img.m_Pixels, w, h) || w != width || h != height) return false;
  img.m_Width = w;
  img.m_Height = h;
  return true;
}
#endif

// Source-over blending with no bounds check: the caller must pass a pixel inside the image. White
// at alpha 0.5 over opaque black gives 127.5, rounded to 128, in each colour channel, and alpha
// stays 255.
void Blend(RgbaImage& img, int x, int y, Color c, float coverage) {
  const float a = Clamp01(c.a * coverage);
  if (a <= 0) return;
  std::uint8_t* p = &img.m_Pixels[(static_cast<std::size_t>(y) * img.m_Width + x) * 4];
  const float src[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i)
    p[i] = static_cast<std::uint8_t>(std::lround(Clamp01(src[i]) * 255 * a + p[i] * (1 - a)));
  p[3] = static_cast<std::uint8_t>(std::lround(255 * a + p[3] * (1 - a)));
}

// Pixel bounds (x0, x1, rows y0, y1 from the top) of a screen rectangle inside the clip and image.
bool Bounds(const RgbaImage& img, UIRect r, const UIDrawItem& item, int& x0, int& x1, int& y0, int& y1) {
  if (item.m_Clipped) r = UIRect::Intersect(r, item.m_Clip);
  r = UIRect::Intersect(r, {0, 0, static_cast<float>(img.m_Width), static_cast<float>(img.m_Height)});
  // Edges are rounded one by one, not as a start plus a size, so two rectangles that share an edge
  // neither overlap nor leave a gap. The ranges are half-open, and rows are flipped because y goes
  // up: in a 100-high image, y 10 with height 20 covers rows 70 to 89.
  x0 = static_cast<int>(std::lround(r.x));
  x1 = static_cast<int>(std::lround(r.x + r.width));
  y0 = img.m_Height - static_cast<int>(std::lround(r.y + r.height));
  y1 = img.m_Height - static_cast<int>(std::lround(r.y));
  return x1 > x0 && y1 > y0;
}

// A pixel texture's colour at a point of the item's rectangle (nearest texel of its uv rect),
// white for other textures.
Color TexelAt(const PixelTexture* tex, const UIDrawItem& item, Vec2 p) {
  // White leaves the item's tint unchanged when multiplied in, and the early return keeps empty
  // rectangles away from the divisions below.
  if (!tex || tex->Width() <= 0 || tex->Height() <= 0 || item.m_Rect.width <= 0 || item.m_Rect.height <= 0) return Color::White();
  const float u = item.m_Uv.x + (p.x - item.m_Rect.x) / item.m_Rect.width * item.m_Uv.width;
  const float v = item.m_Uv.y + (p.y - item.m_Rect.y) / item.m_Rect.height * item.m_Uv.height;
  // The clamp keeps the far edge inside the texture: with 4 texels, u = 1 gives 4, which becomes
  // 3.
  const int tx = std::clamp(static_cast<int>(u * static_cast<float>(tex->Width())), 0, tex->Width() - 1);
  const int ty = std::clamp(static_cast<int>(v * static_cast<float>(tex->Height())), 0, tex->Height() - 1);
  return tex->GetPixel(tx, ty);
}

void DrawQuad(RgbaImage& img, const UIDrawItem& item) {
  int x0, x1, y0, y1;
  if (!Bounds(img, item.m_Rect, item, x0, x1, y0, y1)) return;
  const Vec2 centre = item.m_Rect.Center();
  // Null for any other kind of texture, in which case the quad shows just its tint.
  const auto* tex = dynamic_cast<const PixelTexture*>(item.m_Texture.get());
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (item.m_Fill == UIDrawItem::Fill::Radial360) {
        // Measured from twelve o'clock, clockwise unless asked otherwise.
        const float dx = static_cast<float>(x) + 0.5f - centre.x;
        const float dy = static_cast<float>(img.m_Height - y) - 0.5f - centre.y;
        // Passing dx first puts zero straight up and makes the angle grow clockwise: right of the
        // centre gives 0.25, while left gives -0.25, which the next line turns into 0.75.
        float t = std::atan2(dx, dy) / (2 * kPi);
        if (t < 0) t += 1;
        if (!item.m_FillClockwise) t = 1 - t;
        // A clockwise fill of 0.25 therefore keeps the upper right quarter.
        if (t > item.m_FillAmount) continue;
      }
      // Colour and texel are sampled at the pixel's centre, with y turned back to pointing up: row
      // 0 of a 100-high image is at 99.5.
      const Vec2 at{static_cast<float>(x) + 0.5f, static_cast<float>(img.m_Height - y) - 0.5f};
      Color c = item.ColorAt(at);
      if (tex) {
        const Color t = TexelAt(tex, item, at);
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
      }
      Blend(img, x, y, c, 1);
    }
}

// The run is drawn at its own pixel size from the top-left corner of the rect. The rect's width
// neither scales nor cuts it; only the clip and the image edges do.
void DrawText(RgbaImage& img, const UIDrawItem& item) {
  auto* font = static_cast<TTF_Font*>(FontLibrary::Instance().Font(item.m_FontFace, item.m_PixelSize));
  if (!font || item.m_Text.empty()) return;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, item.m_Text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) return;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return;
  const int left = static_cast<int>(std::lround(item.m_Rect.x));
  const int top = img.m_Height - static_cast<int>(std::lround(item.m_Rect.y + item.m_Rect.height));
  int cx0 = 0, cx1 = img.m_Width, cy0 = 0, cy1 = img.m_Height;
  // The result can be ignored: when it is false, one of the ranges is empty and the test in the
  // loop rejects every pixel.
  if (item.m_Clipped) Bounds(img, item.m_Clip, UIDrawItem{}, cx0, cx1, cy0, cy1);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    for (int x = 0; x < rgba->w; ++x) {
      const int px = left + x, py = top + y;
      // This test also keeps Blend's index valid, because the ranges never reach beyond the image.
      if (px < cx0 || px >= cx1 || py < cy0 || py >= cy1) continue;
      const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
      // The glyph's alpha serves as coverage and scales the alpha of the item's colour at that
      // pixel.
      if (p[3])
        Blend(img, px, py, item.ColorAt({static_cast<float>(px) + 0.5f, static_cast<float>(img.m_Height - py) - 0.5f}),
              static_cast<float>(p[3]) / 255.0f);
    }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
}

}  // namespace

Color RgbaImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return Color::Clear();
  const std::uint8_t* p = &m_Pixels[(static_cast<std::size_t>(y) * m_Width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

RgbaImage RasterizeUI(const std::vector<UIDrawItem>& items, int width, int height, Color background) {
  RgbaImage img;
#ifdef QEL_HAVE_GL
  if (RasterizeWithGl(items, width, height, background, img)) return img;
  img = {};
#endif
  return RasterizeUISoftware(items, width, height, background);
}

RgbaImage RasterizeUISoftware(const std::vector<UIDrawItem>& items, int width, int height, Color background) {
  RgbaImage img;
  // Negative sizes become zero, which gives an image without pixels instead of a huge allocation.
  img.m_Width = std::max(0, width);
  img.m_Height = std::max(0, height);
  // Pixels start fully transparent and the background is blended over them, so a translucent
  // background leaves the picture translucent.
  img.m_Pixels.assign(static_cast<std::size_t>(img.m_Width) * img.m_Height * 4, 0);
  for (int y = 0; y < img.m_Height; ++y)
    for (int x = 0; x < img.m_Width; ++x) Blend(img, x, y, background, 1);
  for (const UIDrawItem& item : items) {
    if (item.m_Kind == UIDrawItem::Kind::Text)
      DrawText(img, item);
    else
      DrawQuad(img, item);
  }
  return img;
}

bool WritePng(const std::filesystem::path& file, const RgbaImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.m_Width);
  png.height = static_cast<png_uint_32>(image.m_Height);
  png.format = PNG_FORMAT_RGBA;
  // The zero stride tells libpng that the rows are tightly packed, so m_Pixels must hold width *
  // height * 4 bytes; the call cannot check the vector's length. The null argument is the colour
  // map, which only palette formats need.
  if (!png_image_write_to_file(&png, file.string().c_str(), 0, image.m_Pixels.data(), 0, nullptr)) {
    Log::Error("Could not write \"" + file.string() + "\": " + png.message);
    return false;
  }
  return true;
}

}  // namespace plat
