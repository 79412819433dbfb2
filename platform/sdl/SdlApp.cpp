// SDL2 window or offscreen surface, the draw-list renderer, SDL2_mixer voices, event mapping and PNG files.
#include "platform/sdl/SdlApp.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <png.h>

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "platform/scene/Engine.h"

#ifdef QEL_HAVE_GL
#include "platform/render/gl/EglContext.h"
#include "platform/render/gl/GlRenderBackend.h"
#endif

namespace plat {

// Fonts by file and pixel size through SDL2_ttf, shared by the backends: measuring and, for
// the OpenGL one, rasterising text runs for its atlas.
class SdlFonts : public TextMetrics {
 public:
  explicit SdlFonts(std::string defaultFont) : m_FontPath(std::move(defaultFont)) {}
  // Failed lookups are stored as null and skipped. The set closes each font once, as a second
  // TTF_CloseFont would free it twice. SDL_ttf must still be running here.
  ~SdlFonts() override {
    std::set<TTF_Font*> fonts;  // a fallback font is listed under several names
    for (auto& [k, f] : m_Fonts)
      if (f) fonts.insert(f);
    for (TTF_Font* f : fonts) TTF_CloseFont(f);
  }
  SdlFonts(const SdlFonts&) = delete;
  SdlFonts& operator=(const SdlFonts&) = delete;

  // The font file a text run names (a path to a font file), else the default one.
  TTF_Font* Font(const std::string& font, float size) const {
    // Rounds to the nearest pixel and stays within 4 to 256, so 11.6 and 12.4 share one font of 12
    // px and 300 becomes 256.
    const int px = std::clamp(static_cast<int>(size + 0.5f), 4, 256);
    const std::string& file = font.empty() ? m_FontPath : font;
    // A stored null counts as a hit too, so a failed lookup is not repeated on every draw.
    auto it = m_Fonts.find({file, px});
    if (it != m_Fonts.end()) return it->second;
    TTF_Font* f = TTF_WasInit() ? TTF_OpenFont(file.c_str(), px) : nullptr;
    if (!f && TTF_WasInit()) Log::Warning("Cannot open the font " + file);
    // The nested call cannot recurse further, since its file equals m_FontPath. The result is
    // stored below under the missing name as well, which is how one font comes to have several
    // entries.
    if (!f && file != m_FontPath) f = Font({}, size);
    m_Fonts[{file, px}] = f;
    return f;
  }

  Vec2 MeasureText(const std::string& font, float size, const std::string& text) const override {
    TTF_Font* f = Font(font, size);
    int w = 0, h = 0;
    // Without a font the size is estimated so that layout can go on: half the font size per byte
    // of UTF-8, and 1.2 times the size in height. Five ASCII letters at 20 give 50 by 24.
    if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0)
      return {0.5f * size * static_cast<float>(text.size()), text.empty() ? 0.0f : 1.2f * size};
    return {static_cast<float>(w), static_cast<float>(h)};
  }

  // The run's coverage (its alpha), rows top-down; false when it cannot be drawn.
  bool Rasterize(const std::string& font, float size, const std::string& text, int& w, int& h,
                 std::vector<std::uint8_t>& coverage) const {
    TTF_Font* f = Font(font, size);
    if (!f || text.empty()) return false;
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return false;
    // RGBA32 means the byte order R, G, B, A on any machine, so the alpha is byte 3 of each pixel
    // below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return false;
    w = rgba->w;
    h = rgba->h;
    coverage.resize(static_cast<std::size_t>(w) * h);
    if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
    const auto* px = static_cast<const std::uint8_t*>(rgba->pixels);
    // A surface row may be padded, so the source steps by pitch while coverage is packed. With w =
    // 10 and a pitch of 40, pixel (2, 1) is read from byte 40 + 8 + 3 = 51 and goes to entry 12.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) coverage[static_cast<std::size_t>(y) * w + x] = px[y * rgba->pitch + x * 4 + 3];
    if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
  }

 private:
  std::string m_FontPath;
  // Owns the fonts, by file and rounded size. It is mutable because measuring is const but opens
  // fonts on first use.
  mutable std::map<std::pair<std::string, int>, TTF_Font*> m_Fonts;
};

namespace {
// Adding 0.5 rounds instead of cutting off: 0.5 gives 128 and 1 gives 255.
Uint8 Byte(float v) { return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f); }

// ALSA's library prints its own lines to stderr for every device it fails to open (eight on a
// machine without a sound card); SDL reports the failure to us anyway, as one warning. The
// library stays loaded, as SDL loads the same one.
extern "C" void SilentAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}

// Must run before SDL opens an audio device, since that attempt prints the lines; Open calls it
// just ahead of SDL_INIT_AUDIO. If the library or the symbol is not found, it does nothing.
void QuietAlsaDiagnostics() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&SilentAlsaDiagnostic);
}
}  // namespace

// Writes 8-bit RGBA rows, the first one at the top. pitch is the distance between rows in bytes
// and may exceed width * 4.
bool WritePng(const std::string& path, int width, int height, const std::uint8_t* rgba, int pitch) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    Log::Error("Cannot write the screenshot " + path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, which then returns non-zero, so a
  // failure in the calls below also ends in this branch. The null checks come first because
  // png_jmpbuf needs a valid png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    Log::Error("PNG encoding failed for " + path);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rgba + static_cast<std::ptrdiff_t>(y) * pitch));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // stdio buffers the data, so a full disk may show up only when fclose flushes it.
  const bool ok = std::fclose(f) == 0;
  if (!ok) Log::Error("Cannot finish the screenshot " + path);
  return ok;
}

// Gives a new finger the smallest number not in use: with 0 and 2 taken it gets 1. The number
// stays with the finger until Translate erases it on release. Without create, an unknown finger
// gives -1.
int SdlEventMapper::FingerId(std::int64_t sdlFinger, bool create) {
  auto it = m_Fingers.find(sdlFinger);
  if (it != m_Fingers.end()) return it->second;
  if (!create) return -1;
  int id = 0;
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (const auto& [k, v] : m_Fingers) taken = taken || v == id;
    if (!taken) break;
  }
  m_Fingers[sdlFinger] = id;
  return id;
}

// Turns an SDL event into at most one input event. SDL counts y down from the top, the queue's
// positions count up from the bottom, hence the subtraction from size.y. scale goes from window
// units to pixels: at a height of 1440 and a scale of 2, a mouse y of 100 becomes 1440 - 200 =
// 1240.
void SdlEventMapper::Translate(const SDL_Event& e, InputQueue& q, Vec2 size, Vec2 scale) {
  using K = InputEvent::Kind;
  auto mouseButton = [](Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : (b == SDL_BUTTON_RIGHT ? 1 : (b == SDL_BUTTON_MIDDLE ? 2 : b)); };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also makes mouse events out of touches. They are dropped, since the finger events
      // below already report the same touch.
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      q.Push({e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp, mouseButton(e.button.button),
              {static_cast<float>(e.button.x) * scale.x, size.y - static_cast<float>(e.button.y) * scale.y}});
      return;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      q.Push({K::MouseMove, 0, {static_cast<float>(e.motion.x) * scale.x, size.y - static_cast<float>(e.motion.y) * scale.y}});
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window, so they are multiplied by size and need no
      // scale: y = 0.25 at a height of 1440 gives 1080.
      const Vec2 p{e.tfinger.x * size.x, (1 - e.tfinger.y) * size.y};
      // Only a press may create an id; a move or release whose press was not seen is dropped.
      const int id = FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return;
      const K kind = e.type == SDL_FINGERDOWN ? K::TouchDown : (e.type == SDL_FINGERMOTION ? K::TouchMove : K::TouchUp);
      q.Push({kind, id, p});
      // Erased after the push, so the release still carries the id; the number is then free for
      // another finger.
      if (e.type == SDL_FINGERUP) m_Fingers.erase(e.tfinger.fingerId);
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key makes SDL repeat the press; only the first one is passed on.
      if (e.type == SDL_KEYDOWN && e.key.repeat) return;
      const SDL_Keycode k = e.key.keysym.sym;
      const int code = (k == SDLK_ESCAPE || k == SDLK_AC_BACK) ? Key::Escape : static_cast<int>(k);
      q.Push({e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp, code, {}});
      return;
    }
    default:
      return;
  }
}

// Holds what the backend keeps between frames. The textures belong to m_Renderer, which is
// borrowed, so they have to be destroyed before it.
struct SdlRenderBackend::Impl {
  SDL_Renderer* m_Renderer;
  std::unique_ptr<SdlFonts> m_Fonts;
  struct Tex {
    SDL_Texture* m_Texture = nullptr;
    // The version of the pixels last uploaded, by which Upload decides whether to send them again.
    int m_Version = -1;
  };
  std::map<std::uint64_t, Tex> m_Textures;
  // The streaming texture image passes write their pixels back through, by size.
  std::map<std::pair<int, int>, SDL_Texture*> m_Scratch;
  std::vector<std::uint8_t> m_Pixels;

  // Runs an image pass over the area of the current target: reads its pixels, hands them to the
  // pass and puts them back unblended.
  void ImagePass(const SDL_Rect& area, const PixelPass& pass) {
    if (!pass || area.w <= 0 || area.h <= 0) return;
    m_Pixels.resize(static_cast<std::size_t>(area.w) * area.h * 4);
    if (SDL_RenderReadPixels(m_Renderer, &area, SDL_PIXELFORMAT_RGBA32, m_Pixels.data(), area.w * 4) != 0) {
      Log::Warning(std::string("An image effect cannot read the picture: ") + SDL_GetError());
      return;
    }
    pass(m_Pixels.data(), static_cast<std::size_t>(area.w) * area.h);
    // A reference into the map, so a texture made here is kept for the next pass of this size, and
    // one that could not be made is tried again.
    SDL_Texture*& t = m_Scratch[{area.w, area.h}];
    if (!t) t = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
    if (!t) return;
    SDL_UpdateTexture(t, nullptr, m_Pixels.data(), area.w * 4);
    // The pixels already are the finished picture; blending them would mix the old one in again.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(m_Renderer, t, nullptr, &area);
  }

  TTF_Font* Font(const std::string& font, float size) const { return m_Fonts->Font(font, size); }

  // Index in the upper half, generation in the lower: index 3, generation 2 gives 0x300000002. The
  // same index with another generation gets an entry of its own.
  static std::uint64_t Key(const Texture& t) {
    const Handle h = t.GetHandle();
    return (static_cast<std::uint64_t>(h.m_Index) << 32) | h.m_Generation;
  }

  // The SDL texture a render texture is drawn into (made, cleared, on first use).
  SDL_Texture* Target(const RenderTexture& rt) {
    Tex& e = m_Textures[Key(rt)];
    if (!e.m_Texture) {
      e.m_Texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, rt.Width(), rt.Height());
      if (!e.m_Texture) {
        Log::Warning(std::string("Cannot make the render texture ") + rt.Name() + ": " + SDL_GetError());
        return nullptr;
      }
      SDL_SetTextureBlendMode(e.m_Texture, SDL_BLENDMODE_BLEND);
      // Upload may call this in the middle of a frame while another target is bound, so that
      // binding is put back after the clear.
      SDL_Texture* was = SDL_GetRenderTarget(m_Renderer);
      SDL_SetRenderTarget(m_Renderer, e.m_Texture);
      SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_NONE);
      // A new target's contents are undefined, so it starts out fully transparent.
      SDL_SetRenderDrawColor(m_Renderer, 0, 0, 0, 0);
      SDL_RenderClear(m_Renderer);
      SDL_SetRenderTarget(m_Renderer, was);
    }
    return e.m_Texture;
  }

  // Finds or makes the SDL texture and sends pixels over only on first use or when the version
  // differs. On null, Present draws the triangles with their vertex colours alone.
  SDL_Texture* Upload(const std::shared_ptr<Texture>& t) {
    if (auto* rt = dynamic_cast<RenderTexture*>(t.get())) return Target(*rt);
    auto* pt = dynamic_cast<PixelTexture*>(t.get());
    if (!pt || pt->Width() == 0 || pt->Height() == 0) return nullptr;
    Tex& e = m_Textures[Key(*pt)];
    if (e.m_Texture && e.m_Version == pt->Version()) return e.m_Texture;
    if (!e.m_Texture) {
      e.m_Texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, pt->Width(), pt->Height());
      if (!e.m_Texture) return nullptr;
      SDL_SetTextureBlendMode(e.m_Texture, SDL_BLENDMODE_BLEND);
    }
    SDL_UpdateTexture(e.m_Texture, nullptr, pt->Pixels().data(), pt->Width() * 4);
    e.m_Version = pt->Version();
    return e.m_Texture;
  }
};

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, Vec2 size, std::string fontPath)
    : m_Impl(std::make_unique<Impl>()), m_Size(size) {
  m_Impl->m_Renderer = renderer;
  m_Impl->m_Fonts = std::make_unique<SdlFonts>(std::move(fontPath));
}

// SDL_DestroyRenderer frees the renderer's textures itself, so this has to run first; SdlApp's
// destructor keeps to that order.
SdlRenderBackend::~SdlRenderBackend() {
  for (auto& [k, t] : m_Impl->m_Textures)
    if (t.m_Texture) SDL_DestroyTexture(t.m_Texture);
  for (auto& [k, t] : m_Impl->m_Scratch)
    if (t) SDL_DestroyTexture(t);
}

// Uses the font cache that Present draws from, so text is measured with the font it is drawn with.
Vec2 SdlRenderBackend::MeasureText(const std::string& font, float size, const std::string& text) const {
  return m_Impl->m_Fonts->MeasureText(font, size, text);
}

// Replays the commands in list order, since later ones draw over earlier ones. Their y counts up
// from the bottom of the current target, so it is turned over against H, the height of that
// target.
void SdlRenderBackend::Present(const DrawList& frame) {
  SDL_Renderer* r = m_Impl->m_Renderer;
  // Render textures hold their picture the way the screen does (top row first); a quad showing
  // one turns its v coordinate over.
  float H = m_Size.y;
  // Captures H by reference and so follows a change of target. With H = 720, a clip at y = 100 and
  // 50 high starts at 720 - 150 = 570 in SDL's terms.
  auto clipRect = [&](const Rect& c) {
    return SDL_Rect{static_cast<int>(c.x), static_cast<int>(H - c.YMax()), static_cast<int>(c.w + 0.5f), static_cast<int>(c.h + 0.5f)};
  };
  SDL_SetRenderTarget(r, nullptr);
  SDL_RenderSetClipRect(r, nullptr);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  std::vector<SDL_Vertex> verts;
  const RenderTexture* target = nullptr;
  for (const DrawCommand& cmd : frame.Commands()) {
    if (cmd.m_Target.get() != target) {
      target = cmd.m_Target.get();
      SDL_Texture* t = target ? m_Impl->Target(*target) : nullptr;
      if (target && !t) continue;
      SDL_SetRenderTarget(r, t);
      H = target ? static_cast<float>(target->Height()) : m_Size.y;
    }
    // Worked out after the switch above, as it needs the new target's height.
    const SDL_Rect clip = clipRect(cmd.m_Clip);
    if (clip.w <= 0 || clip.h <= 0) continue;
    SDL_RenderSetClipRect(r, &clip);
    switch (cmd.m_Kind) {
      case DrawCommand::Kind::Mesh:
        break;  // only for backends with depth
      case DrawCommand::Kind::Image:
        m_Impl->ImagePass(clip, cmd.m_PixelPass);
        break;
      case DrawCommand::Kind::Clear:
        if (!cmd.m_ClearColor) break;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, Byte(cmd.m_Color.r), Byte(cmd.m_Color.g), Byte(cmd.m_Color.b), Byte(cmd.m_Color.a));
        // SDL_RenderClear would ignore the clip and wipe the whole target, so the clip area is
        // filled instead.
        SDL_RenderFillRect(r, &clip);
        break;
      case DrawCommand::Kind::Triangles: {
        verts.clear();
        const bool flipV = dynamic_cast<const RenderTexture*>(cmd.m_Texture.get()) != nullptr;
        for (const DrawVertex& v : cmd.m_Vertices)
          verts.push_back({{v.m_Position.x, H - v.m_Position.y},
                           {Byte(v.m_Color.r), Byte(v.m_Color.g), Byte(v.m_Color.b), Byte(v.m_Color.a)},
                           {v.m_Uv.x, flipV ? 1 - v.m_Uv.y : v.m_Uv.y}});
        const SDL_BlendMode blend = cmd.m_Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        SDL_SetRenderDrawBlendMode(r, blend);
        SDL_Texture* tex = cmd.m_Texture ? m_Impl->Upload(cmd.m_Texture) : nullptr;
        // The mode stays set on the texture, so it is given on each draw: one texture may be
        // additive in one command and blended in the next.
        if (tex) SDL_SetTextureBlendMode(tex, blend);
        SDL_RenderGeometry(r, tex, verts.data(), static_cast<int>(verts.size()), cmd.m_Indices.data(),
                           static_cast<int>(cmd.m_Indices.size()));
        break;
      }
      case DrawCommand::Kind::Text: {
        TTF_Font* f = m_Impl->Font(cmd.m_Font, cmd.m_FontSize);
        if (!f) break;
        // Rendered in white because the colour and alpha set below multiply the pixels, and white
        // takes on exactly that colour.
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, cmd.m_Text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) break;
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        if (t) {
          SDL_SetTextureColorMod(t, Byte(cmd.m_Color.r), Byte(cmd.m_Color.g), Byte(cmd.m_Color.b));
          SDL_SetTextureAlphaMod(t, Byte(cmd.m_Color.a));
          SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
          // m_Position is the top left corner of the text: with H = 720, y = 700 puts it 20 pixels
          // below the top edge.
          const SDL_Rect dst{static_cast<int>(cmd.m_Position.x), static_cast<int>(H - cmd.m_Position.y), s->w, s->h};
          SDL_RenderCopy(r, t, nullptr, &dst);
          SDL_DestroyTexture(t);
        }
        SDL_FreeSurface(s);
        break;
      }
    }
  }
  SDL_SetRenderTarget(r, nullptr);
  SDL_RenderSetClipRect(r, nullptr);
  // Read before SDL_RenderPresent, after which the back buffer is no longer defined. A failed read
  // empties m_WindowFrame, which ReadWindowFrame takes as no picture.
  if (m_PresentToScreen && m_KeepWindowFrame) {
    const int w = static_cast<int>(m_Size.x), h = static_cast<int>(m_Size.y);
    m_WindowFrame.assign(static_cast<std::size_t>(w) * h * 4, 0);
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, m_WindowFrame.data(), w * 4) != 0) m_WindowFrame.clear();
  }
  if (m_PresentToScreen) SDL_RenderPresent(r);
}

// Mix_QuickLoad_RAW does not copy, so m_Chunk points into m_Samples, which must neither change nor
// go while the chunk is in use.
struct SdlAudioBackend::Chunk {
  std::vector<std::int16_t> m_Samples;
  Mix_Chunk* m_Chunk = nullptr;
  ~Chunk() {
    if (m_Chunk) Mix_FreeChunk(m_Chunk);
  }
};

SdlAudioBackend::SdlAudioBackend() {
  // One channel of native 16-bit samples. Start hands samples over raw, without conversion, so
  // this format has to match what the clips hold.
  if (Mix_OpenAudio(kToneSampleRate, AUDIO_S16SYS, 1, 1024) != 0) {
    Log::Warning(std::string("No sound: ") + Mix_GetError());
    return;
  }
  Mix_AllocateChannels(32);
  m_Open = true;
}

// The order counts: the channels still read the chunks, so they stop first; then the chunks are
// freed, and the mixer closes last.
SdlAudioBackend::~SdlAudioBackend() {
  if (!m_Open) return;
  Mix_HaltChannel(-1);
  m_Chunks.clear();
  Mix_CloseAudio();
}

// Plays clips that hold samples and ignores other kinds. The first start copies the samples into a
// chunk, which later starts find by the clip's handle. The unnamed float has no effect here.
void SdlAudioBackend::Start(int voice, const AudioClip& clip, float gain, float, bool loop) {
  const auto* sampled = dynamic_cast<const SampledClip*>(&clip);
  if (!m_Open || !sampled || sampled->Samples().empty()) return;
  const Handle h = clip.GetHandle();
  auto& chunk = m_Chunks[(static_cast<std::uint64_t>(h.m_Index) << 32) | h.m_Generation];
  if (!chunk) {
    chunk = std::make_shared<Chunk>();
    chunk->m_Samples = sampled->Samples();
    chunk->m_Chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(chunk->m_Samples.data()),
                                       static_cast<Uint32>(chunk->m_Samples.size() * sizeof(std::int16_t)));
  }
  if (!chunk->m_Chunk) return;
  // As a channel, -1 asks for any free one, and the result is negative when all 32 are busy. As a
  // loop count, -1 repeats without end and 0 plays once.
  const int ch = Mix_PlayChannel(-1, chunk->m_Chunk, loop ? -1 : 0);
  if (ch < 0) return;
  // MIX_MAX_VOLUME is 128, so a gain of 0.5 sets 64.
  Mix_Volume(ch, static_cast<int>(Clamp01(gain) * MIX_MAX_VOLUME));
  m_Channels[voice] = ch;
}

// A voice that never got a channel is passed over. The entry goes, so a later Pause or SetGain for
// the voice does nothing.
void SdlAudioBackend::Stop(int voice) {
  auto it = m_Channels.find(voice);
  if (it == m_Channels.end()) return;
  Mix_HaltChannel(it->second);
  m_Channels.erase(it);
}

void SdlAudioBackend::Pause(int voice) {
  if (auto it = m_Channels.find(voice); it != m_Channels.end()) Mix_Pause(it->second);
}

void SdlAudioBackend::Resume(int voice) {
  if (auto it = m_Channels.find(voice); it != m_Channels.end()) Mix_Resume(it->second);
}

void SdlAudioBackend::SetGain(int voice, float gain) {
  if (auto it = m_Channels.find(voice); it != m_Channels.end())
    Mix_Volume(it->second, static_cast<int>(Clamp01(gain) * MIX_MAX_VOLUME));
}

std::string SdlDeviceBackend::Model() const {
  utsname u{};
  if (uname(&u) != 0) return SDL_GetPlatform();
  return std::string(u.sysname) + " " + u.machine;
}

bool SdlDeviceBackend::OpenUrl(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Log::Warning("Cannot open " + url + ": " + SDL_GetError());
  return false;
}

// Offscreen runs leave SDL's video part out, and the screen saver calls need it.
void SdlDeviceBackend::SetScreenSleep(bool allowed) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (allowed) SDL_EnableScreenSaver();
  else SDL_DisableScreenSaver();
}

std::string SdlDeviceBackend::Clipboard() const {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return m_Clipboard;
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL hands over ownership of the text, which must go back through SDL_free.
  SDL_free(text);
  return out;
}

void SdlDeviceBackend::SetClipboard(const std::string& text) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_SetClipboardText(text.c_str()) != 0) m_Clipboard = text;
}

void SdlDeviceBackend::SetCursorVisible(bool visible) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

SdlApp::SdlApp() = default;

// Takes things down against their dependence: backends before the renderer or context they draw
// with, fonts before SDL_ttf, the renderer before its surface or window, SDL last. It also cleans
// up after a failed Open, so each step tests whether its part was made.
SdlApp::~SdlApp() {
  if (m_Engine) {
    // The engine must still be alive here. It shares the backends, so it has to let go of them
    // while SDL is running.
    m_Engine->Service<RenderWorld>().SetBackend(nullptr);
    m_Engine->Service<AudioSystem>().SetBackend(nullptr);
    m_Engine->Service<Device>().SetBackend(nullptr);
  }
  m_Backend.reset();
  m_Gl.reset();  // its GL objects go while its context is current
#ifdef QEL_HAVE_GL
  m_Egl.reset();
#endif
  if (m_GlContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_GlContext));
  // Comes after m_Gl, which was given a bare pointer to the fonts for measuring.
  m_Fonts.reset();
  if (m_Renderer) SDL_DestroyRenderer(m_Renderer);
  if (m_Surface) SDL_FreeSurface(m_Surface);
  if (m_Window) SDL_DestroyWindow(m_Window);
  if (m_TtfStarted) TTF_Quit();
  if (m_SdlStarted) SDL_Quit();
}

std::string SdlApp::RendererName() const {
#ifdef QEL_HAVE_GL
  if (m_Gl) return "OpenGL: " + m_Gl->Description();
#endif
  return "software";
}

// Sets up the OpenGL backend, offscreen through EGL or in a window through SDL. On failure it
// fills error and leaves m_Window, m_GlContext and m_Egl empty, because Open may go on to the
// software path, which makes its own window.
bool SdlApp::OpenGl(const Options& o, std::string& error) {
#ifdef QEL_HAVE_GL
  gl::GlRenderBackend::Options g;
  g.m_ShaderDir = gl::DefaultShaderDir();
  g.m_Metrics = m_Fonts.get();
  // A weak pointer, so the backend does not keep the fonts open past TTF_Quit; once they are gone
  // the call returns false.
  std::weak_ptr<SdlFonts> fonts = m_Fonts;
  g.m_Rasterize = [fonts](const std::string& font, float size, const std::string& text, gl::TextBitmap& out) {
    auto f = fonts.lock();
    return f && f->Rasterize(font, size, text, out.m_Width, out.m_Height, out.m_Coverage);
  };
  Vec2 size{static_cast<float>(o.m_Width), static_cast<float>(o.m_Height)};
  if (o.m_Offscreen) {
    m_Egl = gl::EglContext::Create(error);
    if (!m_Egl) return false;
    g.m_Lookup = &gl::EglContext::Lookup;
    gl::EglContext* egl = m_Egl.get();
    g.m_MakeCurrent = [egl] { egl->MakeCurrent(); };
  } else {
    // These attributes apply to windows and contexts created afterwards, so they must come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_Window = SDL_CreateWindow(o.m_Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.m_Width, o.m_Height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
    if (!m_Window) {
      error = std::string("no OpenGL window: ") + SDL_GetError();
      return false;
    }
    m_GlContext = SDL_GL_CreateContext(m_Window);
    if (!m_GlContext) {
      error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
      SDL_DestroyWindow(m_Window);
      m_Window = nullptr;
      return false;
    }
    SDL_GL_SetSwapInterval(1);
    int w = o.m_Width, h = o.m_Height;
    // On a high-density display the drawable has more pixels than the window has units, say 2560
    // by 1440 for 1280 by 720. The backend gets the pixel size.
    SDL_GL_GetDrawableSize(m_Window, &w, &h);
    size = {static_cast<float>(w), static_cast<float>(h)};
    g.m_Lookup = [](const char* name) { return SDL_GL_GetProcAddress(name); };
    SDL_Window* window = m_Window;
    SDL_GLContext ctx = m_GlContext;
    g.m_Swap = [window] { SDL_GL_SwapWindow(window); };
    g.m_MakeCurrent = [window, ctx] { SDL_GL_MakeCurrent(window, ctx); };
    g.m_ToWindow = true;
  }
  m_Gl = gl::GlRenderBackend::Create(size, g, error);
  // Undoes whichever path was taken; the context goes before its window.
  if (!m_Gl) {
    m_Egl.reset();
    if (m_GlContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_GlContext));
    m_GlContext = nullptr;
    if (m_Window) SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    return false;
  }
  m_Size = size;
  return true;
#else
  (void)o;
  error = "this build has no OpenGL backend";
  return false;
#endif
}

// Starts SDL and the fonts, picks a renderer and hands the backends to engine. Missing text or
// sound costs a warning; without SDL or a renderer it returns false with the reason in m_Error,
// and what was started by then is left to the destructor.
bool SdlApp::Open(Engine& engine, const Options& o) {
  SDL_SetMainReady();
  // Offscreen needs no display and leaves video out; the device backend tests for that before its
  // video calls.
  const Uint32 flags = SDL_INIT_EVENTS | (o.m_Offscreen ? 0 : SDL_INIT_VIDEO);
  if (SDL_Init(flags) != 0) {
    m_Error = std::string("SDL could not start: ") + SDL_GetError();
    return false;
  }
  m_SdlStarted = true;
  m_TtfStarted = TTF_Init() == 0;
  if (!m_TtfStarted) Log::Warning(std::string("No text: ") + TTF_GetError());
  m_Fonts = std::make_shared<SdlFonts>(o.m_FontPath);
  Renderer choice = o.m_Renderer;
  // The environment variable counts only where the options leave the choice open. Unset or empty
  // keeps Auto, "software" picks that renderer, and another value means OpenGL.
  if (choice == Renderer::Auto)
    if (const char* env = std::getenv("QEL_RENDERER"); env && *env)
      choice = std::string(env) == "software" ? Renderer::Software : Renderer::OpenGL;
  std::string glError;
  if (choice != Renderer::Software && !OpenGl(o, glError)) {
    // Fails only when the options themselves ask for OpenGL; under Auto or a choice from the
    // environment, Open goes on with the software path.
    if (choice == Renderer::OpenGL && o.m_Renderer == Renderer::OpenGL) {
      m_Error = "OpenGL 3.3 is not available: " + glError;
      return false;
    }
    Log::Warning("OpenGL 3.3 is not available (" + glError + "): drawing with the software renderer");
  }
  if (m_Gl) {
    m_Engine = &engine;
    engine.Service<RenderWorld>().SetScreenSize(m_Size);
    engine.Service<RenderWorld>().SetBackend(m_Gl);
  } else if (o.m_Offscreen) {
    // The software renderer draws into this surface, from which ReadFrame and SaveScreenshot take
    // the pixels directly.
    m_Surface = SDL_CreateRGBSurfaceWithFormat(0, o.m_Width, o.m_Height, 32, SDL_PIXELFORMAT_RGBA32);
    m_Renderer = m_Surface ? SDL_CreateSoftwareRenderer(m_Surface) : nullptr;
  } else {
    m_Window = SDL_CreateWindow(o.m_Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.m_Width, o.m_Height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    m_Renderer = m_Window ? SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (m_Window && !m_Renderer) m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!m_Gl) {
    if (!m_Renderer) {
      m_Error = std::string("No SDL renderer: ") + SDL_GetError();
      return false;
    }
    int w = o.m_Width, h = o.m_Height;
    SDL_GetRendererOutputSize(m_Renderer, &w, &h);
    m_Size = {static_cast<float>(w), static_cast<float>(h)};
    m_Backend = std::make_shared<SdlRenderBackend>(m_Renderer, m_Size, o.m_FontPath);
    m_Backend->SetPresentToScreen(!o.m_Offscreen);
    // Set only once a renderer exists: PumpEvents, Run and the destructor take a null m_Engine as
    // not opened.
    m_Engine = &engine;
    engine.Service<RenderWorld>().SetScreenSize(m_Size);
    engine.Service<RenderWorld>().SetBackend(m_Backend);
  }
  engine.Service<InputState>().SetMouseAsTouch(true);
  // The display's density when SDL knows it; offscreen the input keeps its default.
  float hdpi = 0;
  if (m_Window && SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(m_Window), nullptr, &hdpi, nullptr) == 0 && hdpi > 0)
    engine.Service<InputState>().SetDpi(hdpi);
  engine.Service<Device>().SetBackend(std::make_shared<SdlDeviceBackend>());
  // Without a sound device the engine keeps its silent backend, and one warning says why.
  if (o.m_Audio) {
    QuietAlsaDiagnostics();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      auto audio = std::make_shared<SdlAudioBackend>();
      // SDL's audio part can start while the mixer still fails to open; the backend's constructor
      // has then given the warning.
      if (audio->IsOpen()) engine.Service<AudioSystem>().SetBackend(audio);
    } else {
      Log::Warning(std::string("No sound: ") + SDL_GetError());
    }
  }
  return true;
}

// Gives 1 for going to the background, 0 for coming back and -1 for events that do not change it.
int SdlEventMapper::BackgroundOf(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT) return -1;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED: return 1;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED: return 0;
    default: return -1;
  }
}

// Empties SDL's queue and returns false once the program should stop. A quit event does not cut
// the loop short, so events behind it are still handled.
bool SdlApp::PumpEvents() {
  if (!m_Engine) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) m_Quit = true;
    if (const int background = SdlEventMapper::BackgroundOf(e); background >= 0)
      m_Engine->Service<Device>().SetInBackground(background == 1);
    if (e.type == SDL_TEXTINPUT && m_OnText) m_OnText(e.text.text);
    // Handled before Translate below, so that positions are turned over against the new height.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      int w = 0, h = 0;
#ifdef QEL_HAVE_GL
      if (m_Gl) SDL_GL_GetDrawableSize(m_Window, &w, &h);
#endif
      if (m_Renderer) SDL_GetRendererOutputSize(m_Renderer, &w, &h);
      m_Size = {static_cast<float>(w), static_cast<float>(h)};
      if (m_Backend) m_Backend->SetSize(m_Size);
#ifdef QEL_HAVE_GL
      if (m_Gl) m_Gl->SetSize(m_Size);
#endif
      m_Engine->Service<RenderWorld>().SetScreenSize(m_Size);
    }
    // Mouse positions arrive in window units while m_Size is in pixels: 2560 pixels over 1280
    // units gives 2. A window that reports no size keeps 1, which avoids a division by zero.
    Vec2 scale{1, 1};
    if (m_Window) {
      int pw = 0, ph = 0;
      SDL_GetWindowSize(m_Window, &pw, &ph);
      if (pw > 0 && ph > 0) scale = {m_Size.x / static_cast<float>(pw), m_Size.y / static_cast<float>(ph)};
    }
    m_Mapper.Translate(e, m_Engine->Input(), m_Size, scale);
  }
  return !m_Quit;
}

// Runs until a quit, or for maxFrames frames when that is above zero. A round takes the events,
// waits out the frame rate limit and steps the engine.
void SdlApp::Run(int maxFrames) {
  if (!m_Engine) return;
  Uint64 last = SDL_GetPerformanceCounter();
  const Device& device = m_Engine->Service<Device>();
  for (int frame = 0; maxFrames <= 0 || frame < maxFrames; ++frame) {
    if (!PumpEvents() || device.QuitRequested()) break;
    if (m_Window && device.TargetFrameRate() > 0) {
      // Wait out the rest of the frame's share of a second.
      const double frameSeconds = 1.0 / device.TargetFrameRate();
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) / static_cast<double>(SDL_GetPerformanceFrequency());
      // At 60 frames a second a frame has 16.7 ms; with 10 ms spent, the delay is 6 ms, as the
      // fraction is cut off.
      if (spent < frameSeconds) SDL_Delay(static_cast<Uint32>((frameSeconds - spent) * 1000));
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    // The wait above is part of dt. A stall is passed on as 0.1 s at most, so two seconds lost
    // move the engine on by a tenth.
    const float dt = std::min(0.1f, static_cast<float>(now - last) / static_cast<float>(SDL_GetPerformanceFrequency()));
    last = now;
    // Offscreen frames come as fast as they are drawn; they step by a steady 1/60 s instead.
    m_Engine->Step(m_Window && dt > 0 ? dt : 1.0f / 60);
    if (m_Window) SDL_Delay(1);
  }
  m_Engine->Service<Device>().ReportQuit();
}

void SdlApp::FinishFrame() {
#ifdef QEL_HAVE_GL
  if (m_Gl) m_Gl->Finish();
#endif
}

bool SdlApp::ReadFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
#ifdef QEL_HAVE_GL
  if (m_Gl) return m_Gl->ReadPixels(rgba, width, height);
#endif
  if (!m_Renderer) return false;
  width = static_cast<int>(m_Size.x);
  height = static_cast<int>(m_Size.y);
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  if (m_Surface) {
    if (SDL_MUSTLOCK(m_Surface)) SDL_LockSurface(m_Surface);
    // Copied row by row because the surface may pad its rows; the limits keep both sides in bounds
    // if its size differs from m_Size.
    for (int y = 0; y < height && y < m_Surface->h; ++y)
      std::memcpy(&rgba[static_cast<std::size_t>(y) * width * 4],
                  static_cast<const std::uint8_t*>(m_Surface->pixels) + static_cast<std::ptrdiff_t>(y) * m_Surface->pitch,
                  static_cast<std::size_t>(std::min(width, m_Surface->w)) * 4);
    if (SDL_MUSTLOCK(m_Surface)) SDL_UnlockSurface(m_Surface);
    return true;
  }
  return SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
}

// For the SDL renderer, Present makes the copy, so this has to be on before the frame that
// ReadWindowFrame is to return. Without a window it does nothing.
void SdlApp::KeepWindowFrames(bool keep) {
  if (!m_Window) return;
#ifdef QEL_HAVE_GL
  if (m_Gl) m_Gl->SetKeepWindowFrame(keep);
#endif
  if (m_Backend) m_Backend->SetKeepWindowFrame(keep);
}

bool SdlApp::ReadWindowFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
  if (!m_Window) return false;
#ifdef QEL_HAVE_GL
  if (m_Gl) return m_Gl->WindowPixels(rgba, width, height);
#endif
  // An empty buffer means that no frame has been kept yet or that the last read failed.
  if (!m_Backend || m_Backend->WindowFrame().empty()) return false;
  rgba = m_Backend->WindowFrame();
  width = static_cast<int>(m_Size.x);
  height = static_cast<int>(m_Size.y);
  return true;
}

bool SdlApp::SaveScreenshot(const std::string& path) {
#ifdef QEL_HAVE_GL
  if (m_Gl) {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!m_Gl->ReadPixels(px, w, h)) {
      Log::Error("Cannot read the frame from OpenGL");
      return false;
    }
    return WritePng(path, w, h, px.data(), w * 4);
  }
#endif
  if (!m_Renderer) return false;
  if (m_Surface) {
    if (SDL_MUSTLOCK(m_Surface)) SDL_LockSurface(m_Surface);
    // The surface is encoded in place with its own pitch, so no copy is made; it stays locked
    // until the rows are written.
    const bool ok = WritePng(path, m_Surface->w, m_Surface->h, static_cast<const std::uint8_t*>(m_Surface->pixels), m_Surface->pitch);
    if (SDL_MUSTLOCK(m_Surface)) SDL_UnlockSurface(m_Surface);
    return ok;
  }
  const int w = static_cast<int>(m_Size.x), h = static_cast<int>(m_Size.y);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) {
    Log::Error(std::string("Cannot read the frame: ") + SDL_GetError());
    return false;
  }
  return WritePng(path, w, h, px.data(), w * 4);
}

}  // namespace plat
