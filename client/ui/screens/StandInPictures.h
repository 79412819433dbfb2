// Stand-in pictures until the game's art exists: the icons the art table knows (StandInArt.h)
// are its badges and avatar portraits; any other is drawn from its name (a colour of the name,
// a border, and a sign the name asks for: an envelope closed or open, a face, a shield, a soft ring of light for a frame,
// arrows, a star, a candy, a cup, a gear, swords, cards, people, a tick, a cross, a lock, a
// moon), so that every screen shows something telling where its icons go.
#pragma once
#include <memory>
#include <string>

namespace plat {
class PixelTexture;
class Resources;
class Sprite;
}  // namespace plat

std::shared_ptr<plat::PixelTexture> DrawStandInPicture(const std::string& name, int size = 64);
// The sprite (texture) registered under the path (a sprite of the texture registered there,
// which stays registered), else a stand-in drawn from it and registered.
std::shared_ptr<plat::Sprite> StandInSprite(plat::Resources& resources, const std::string& path);
std::shared_ptr<plat::PixelTexture> StandInTexture(plat::Resources& resources, const std::string& path);
// Registers the stand-in avatar, league icon and league frame textures the tables name
// ("Icon/Avatar/", "Icon/League/", "Icon/Frame/<frame>-S") and the currency icons
// ("Icon/Currency/Candy", "Gems", "Trophy", "Gold", "Exp"), where none is registered yet.
void RegisterStandInPictures(plat::Resources& resources);
