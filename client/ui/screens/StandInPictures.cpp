// The stand-in pictures drawn from their names.
#include "client/ui/screens/StandInPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "client/ui/framework/StandInArt.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/render/DrawList.h"

namespace {
// Paints small pictures pixel by pixel from the words found in their names, and keeps them in the
// resource store. StandInSprite and StandInTexture look a path up first; when nothing usable is
// there they draw it and register the result, so a later request finds the same object.
// RegisterStandInPictures fills the store ahead of use, through the same drawing function. The
// word test lowers the name but not the word, so words must be passed in lower case.
bool Has(const std::string& name, const char* word) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(word) != std::string::npos;
}

// Turns a hash into a colour of fixed strength, picking the hue from hash % 360 and leaving each
// channel between 0.3825 and 0.85. For a remainder of 90, h is 1.5 and x is 0.5, which gives about
// (0.62, 0.85, 0.38).
plat::Color HueColor(std::uint32_t hash) {
  const float h = static_cast<float>(hash % 360) / 60.0f;
  const float x = 1 - std::fabs(std::fmod(h, 2.0f) - 1);
  const float s = 0.55f, v = 0.85f, c = v * s, m = v - c;
  float r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = x * c;
  else if (h < 2) r = x * c, g = c;
  else if (h < 3) g = c, b = x * c;
  else if (h < 4) g = x * c, b = c;
  else if (h < 5) r = x * c, b = c;
  else r = c, b = x * c;
  return {r + m, g + m, b + m, 1};
}
}  // namespace

// Builds a size by size picture: portraits and known badges return early, and other names get a
// background with one sign over it. The signs form an else-if chain, so the order of the words
// decides when a name holds several.
std::shared_ptr<plat::PixelTexture> DrawStandInPicture(const std::string& name, int size) {
  // Icons the art table knows are its badges; avatars are their index's portrait.
  if (name.rfind("Icon/Avatar/", 0) == 0) return DrawAvatarPortrait(AvatarIndexOf(name), size);
  if (const auto art = IconArtFor(name)) return DrawIconArt(*art, name, size);
  // FNV-1a over the bytes of the name. The unsigned product wraps at 32 bits, so a name keeps its
  // colour from run to run.
  std::uint32_t hash = 2166136261u;
  for (unsigned char ch : name) hash = (hash ^ ch) * 16777619u;
  auto tex = std::make_shared<plat::PixelTexture>(name, size, size, plat::Color::Clear());
  // Collected pictures are grey whatever their hash.
  const plat::Color base = Has(name, "collected") ? plat::Color{0.55f, 0.55f, 0.58f, 1} : HueColor(hash);
  const plat::Color dark{base.r * 0.45f, base.g * 0.45f, base.b * 0.45f, 1};
  const plat::Color light{1, 0.97f, 0.88f, 1};
  const float n = static_cast<float>(size);
  const bool ring = Has(name, "frame");
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples the pixel's centre, so the shape scales with the size. At 64 pixels the first
      // centre is 0.0078 and the 0.06 border covers 4 pixels.
      const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;  // v up
      const float du = u - 0.5f, dv = v - 0.5f, r = std::sqrt(du * du + dv * dv);
      plat::Color c = plat::Color::Clear();
      const bool border = u < 0.06f || u > 0.94f || v < 0.06f || v > 0.94f;
      if (ring) {
        // A soft ring of light: brightest on its line, fading out to either side.
        const float glow = std::clamp(1 - std::fabs(r - 0.42f) / 0.075f, 0.0f, 1.0f);
        // The alpha is a smoothstep of the glow: 1 at radius 0.42, 0.5 at 0.4575 and 0 from 0.495
        // outwards.
        c = {1, 0.86f, 0.5f, glow * glow * (3 - 2 * glow)};
        tex->SetPixel(x, y, c);
        continue;
      }
      // The background goes first; the sign below overwrites it where it is hit.
      c = border ? dark : base;
      if (Has(name, "mail")) {
        // An envelope: a light body, its flap closed (a V from the top) or open (a triangle up).
        if (u > 0.14f && u < 0.86f && v > 0.22f && v < 0.70f) c = light;
        // 0.67 times the 1.49 used below is nearly 1, so the closed flap's line runs at about 45
        // degrees, from v 0.70 at the sides down to 0.34 in the middle.
        const float edge = std::fabs(du) * 0.67f;
        if (Has(name, "read") || Has(name, "collected")) {
          if (v >= 0.70f && v < 0.70f + (0.36f - std::fabs(du)) * 0.7f && u > 0.14f && u < 0.86f) c = light;
        } else if (u > 0.14f && u < 0.86f && std::fabs(v - (0.70f - (0.36f - edge * 1.49f))) < 0.025f) {
          c = dark;
        }
        // "noreward" also contains "reward", hence the second test. The mark is a pink disc in the
        // lower right corner of the envelope.
        if (Has(name, "reward") && !Has(name, "noreward") && std::hypot(u - 0.72f, v - 0.30f) < 0.13f)
          c = plat::Color{0.95f, 0.35f, 0.55f, 1};
      } else if (Has(name, "avatar")) {
        // A round head, and shoulders cut from a larger circle below v 0.40.
        if (std::hypot(du, v - 0.62f) < 0.17f || (v < 0.40f && std::hypot(du, v - 0.12f) < 0.30f)) c = light;
      } else if (Has(name, "league") || Has(name, "rank")) {
        if (std::fabs(du) + std::fabs(dv) < 0.34f) c = light;
      } else if (Has(name, "star")) {
        // A five-pointed star.
        const float a = std::atan2(dv, du) + 1.5707963f;
        // The position within a fifth of a turn, from 0 to 1 (1.2566371 is 2 pi / 5).
        const float k = std::fmod(std::fabs(a) + 6.2831853f, 1.2566371f) / 1.2566371f;
        // The outline reaches 0.40 where k is 0 or 1 and shrinks to 0.18 at k 0.5, which makes
        // points and notches.
        if (r < 0.18f + 0.22f * std::fabs(1 - 2 * k)) c = light;
      } else if (Has(name, "candy")) {
        // A wrapped sweet: a round middle and two twists.
        if (r < 0.18f || (std::fabs(dv) < (std::fabs(du) - 0.16f) * 0.9f && std::fabs(du) < 0.40f)) c = light;
      } else if (Has(name, "trophy")) {
        // A cup on a foot.
        if ((v > 0.45f && v < 0.82f && std::fabs(du) < 0.10f + (v - 0.45f) * 0.55f) || (v > 0.25f && v <= 0.45f && std::fabs(du) < 0.05f) ||
            (v > 0.16f && v <= 0.25f && std::fabs(du) < 0.20f))
          c = light;
      } else if (Has(name, "gear")) {
        const float a = std::atan2(dv, du);
        // A ring from 0.12 to 0.34 forms the body. Out to 0.42 the fill is limited to the first
        // 0.33 of each 0.785 rad (pi / 4), which leaves teeth.
        if ((r < 0.34f && r > 0.12f) || (r < 0.42f && std::fmod(std::fabs(a) + 6.2831853f, 0.7853982f) < 0.33f && r > 0.12f)) c = light;
      } else if (Has(name, "swords")) {
        if (std::fabs(du - dv) < 0.05f && r < 0.38f) c = light;
        if (std::fabs(du + dv) < 0.05f && r < 0.38f) c = light;
      } else if (Has(name, "cards")) {
        if ((std::fabs(du + 0.07f) < 0.20f && std::fabs(dv - 0.05f) < 0.28f) || (std::fabs(du - 0.09f) < 0.20f && std::fabs(dv + 0.05f) < 0.28f)) c = light;
        // Paints part of the front card's inside back to the base colour, for du from 0.13 to
        // 0.26, where the back card does not reach. A light rim stays, so the two cards can be
        // told apart.
        if (std::fabs(du - 0.09f) < 0.17f && std::fabs(dv + 0.05f) < 0.25f && std::fabs(du + 0.07f) >= 0.20f) c = base;
      } else if (Has(name, "people")) {
        if (std::hypot(du + 0.14f, v - 0.62f) < 0.12f || std::hypot(du - 0.14f, v - 0.66f) < 0.12f ||
            (v < 0.45f && (std::hypot(du + 0.14f, v - 0.20f) < 0.22f || std::hypot(du - 0.14f, v - 0.24f) < 0.22f)))
          c = light;
      } else if (Has(name, "check")) {
        if ((std::fabs(dv + du + 0.10f) < 0.06f && du < -0.05f && du > -0.30f) || (std::fabs(dv - du * 1.3f + 0.22f) < 0.06f && du >= -0.08f && du < 0.32f)) c = light;
      } else if (Has(name, "cross")) {
        if ((std::fabs(du - dv) < 0.07f || std::fabs(du + dv) < 0.07f) && r < 0.34f) c = light;
      } else if (Has(name, "lock")) {
        // A rectangular body, and above it the upper half of a ring for the shackle.
        if ((std::fabs(du) < 0.24f && v > 0.20f && v < 0.55f) || (v >= 0.55f && std::hypot(du, v - 0.55f) < 0.18f && std::hypot(du, v - 0.55f) > 0.10f)) c = light;
      } else if (Has(name, "moon")) {
        // A disc minus a smaller one shifted up and right leaves a crescent.
        if (r < 0.30f && std::hypot(du - 0.12f, dv - 0.08f) > 0.24f) c = light;
      } else if (Has(name, "up")) {
        if (v > 0.25f && v < 0.75f && std::fabs(du) < (0.75f - v) * 0.7f) c = light;
      } else if (Has(name, "down")) {
        if (v > 0.25f && v < 0.75f && std::fabs(du) < (v - 0.25f) * 0.7f) c = light;
      } else if (r < 0.2f) {
        // Names without a known word get a plain dot.
        c = light;
      }
      tex->SetPixel(x, y, c);
    }
  return tex;
}

// A registered sprite is returned as it is. A registered texture is wrapped in a new sprite at its
// own pixel size on each call, and the wrapper is not registered because the path belongs to the
// texture.
std::shared_ptr<plat::Sprite> StandInSprite(plat::Resources& resources, const std::string& path) {
  if (resources.Contains(path)) {
    const auto asset = resources.Load<plat::Asset>(path);
    if (auto s = std::dynamic_pointer_cast<plat::Sprite>(asset)) return s;
    // A picture registered as a texture (avatars, league icons) stays one; the sprite shows it.
    if (auto t = std::dynamic_pointer_cast<plat::Texture>(asset))
      return std::make_shared<plat::Sprite>(path, t, plat::Vec2{static_cast<float>(t->Width()), static_cast<float>(t->Height())});
  }
  auto sprite = std::make_shared<plat::Sprite>(path, DrawStandInPicture(path), plat::Vec2{64, 64});
  resources.Add(path, sprite);
  return sprite;
}

std::shared_ptr<plat::PixelTexture> StandInTexture(plat::Resources& resources, const std::string& path) {
  if (resources.Contains(path))
    if (auto t = resources.Load<plat::PixelTexture>(path)) return t;
  auto tex = DrawStandInPicture(path);
  resources.Add(path, tex);
  return tex;
}

void RegisterStandInPictures(plat::Resources& resources) {
  // Whatever is already registered wins, and an icon named by several table rows is drawn once.
  const auto add = [&](const std::string& path) {
    if (!resources.Contains(path)) resources.Add(path, DrawStandInPicture(path));
  };
  // The currencies are sprites, so that templates can name them; their textures load as well.
  for (const char* currency : {"Candy", "Gems", "Trophy", "Gold", "Exp"}) StandInSprite(resources, std::string("Icon/Currency/") + currency);
  // The currencies are done before this block, so a failure while reading the tables does not cost
  // them. Pictures added before the failure stay registered too.
  try {
    ConfigLibInterface& config = ConfigLibInterface::Instance();
    for (const auto& [id, row] : config.GetTableAvatar().GetAvatarTable()) add("Icon/Avatar/" + row->Ref().m_Icon);
    for (const auto& [id, row] : config.GetTableLeague().GetleagueTable()) {
      add("Icon/League/" + row->Ref().m_Icon);
      add("Icon/Frame/" + row->Ref().m_Frame + "-S");
    }
  } catch (const std::exception&) {
    // No game data loaded: the rows show no pictures.
  }
}
