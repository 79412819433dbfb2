// Pictures by resource path.
#include "client/battle_screens/BattleIcons.h"

#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"

namespace {

// Asks Contains before Load, so Load never runs for a path the resources lack and the caller gets
// null instead.
std::shared_ptr<plat::Asset> Find(plat::Engine& engine, const std::string& path) {
  plat::Resources& resources = engine.Service<plat::Resources>();
  return resources.Contains(path) ? resources.Load<plat::Asset>(path) : nullptr;
}

}  // namespace

std::shared_ptr<plat::Sprite> BattleSprite(plat::Engine& engine, const std::string& path) {
  const std::shared_ptr<plat::Asset> a = Find(engine, path);
  if (auto sprite = std::dynamic_pointer_cast<plat::Sprite>(a)) return sprite;
  // A path registered as a bare texture gets a new full-size sprite on each call, so two calls
  // return different objects and pointers can't be compared.
  if (auto texture = std::dynamic_pointer_cast<plat::Texture>(a))
    return std::make_shared<plat::Sprite>(path, texture, plat::Vec2{static_cast<float>(texture->Width()), static_cast<float>(texture->Height())});
  return nullptr;
}

std::shared_ptr<plat::Texture> BattleTexture(plat::Engine& engine, const std::string& path) {
  const std::shared_ptr<plat::Asset> a = Find(engine, path);
  // The same two casts as in BattleSprite, in the other order. A null asset fails both and ends at
  // the last return.
  if (auto texture = std::dynamic_pointer_cast<plat::Texture>(a)) return texture;
  if (auto sprite = std::dynamic_pointer_cast<plat::Sprite>(a)) return sprite->GetTexture();
  return nullptr;
}
