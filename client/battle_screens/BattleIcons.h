// Pictures by resource path for the battle panels: a sprite, or the texture of a picture that is
// registered either way. None, with nothing logged, for a path the resources lack.
#pragma once
#include <memory>
#include <string>

namespace plat {
class Engine;
class Sprite;
class Texture;
}  // namespace plat

std::shared_ptr<plat::Sprite> BattleSprite(plat::Engine& engine, const std::string& path);
std::shared_ptr<plat::Texture> BattleTexture(plat::Engine& engine, const std::string& path);
