// The process's table of layer names.
#include "platform/scene/Layers.h"

#include <array>

#include "platform/core/Log.h"

namespace plat::Layers {
namespace {
// Keeps one process-wide array of layer names indexed by layer number, and turns names into
// numbers, numbers into names, and name lists into bit masks. An unnamed slot holds an empty
// string. Renaming checks the same lookup first, so no two layers share a name.
constexpr int kFirstGameLayer = 8;

std::array<std::string, kCount>& Names() {
  static std::array<std::string, kCount> names = [] {
    std::array<std::string, kCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[8] = "Card";
    return n;
  }();
  return names;
}
}  // namespace

int NameToLayer(std::string_view name) {
  // Without this test an empty name would match the first unnamed slot, which starts as 3.
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < kCount; ++i)
    if (names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerToName(int layer) {
  return layer >= 0 && layer < kCount ? Names()[static_cast<std::size_t>(layer)] : std::string();
}

bool SetLayerName(int layer, std::string name) {
  // Giving a layer the name it already has passes.
  if (layer < kFirstGameLayer || layer >= kCount || name.empty() ||
      (NameToLayer(name) >= 0 && NameToLayer(name) != layer)) {
    Log::Warning("Layer " + std::to_string(layer) + " cannot be named \"" + name + "\"");
    return false;
  }
  Names()[static_cast<std::size_t>(layer)] = std::move(name);
  return true;
}

std::uint32_t Mask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  // For "Default" and "UI" the mask is 1 | 32 = 33.
  for (std::string_view n : names)
    if (const int layer = NameToLayer(n); layer >= 0) mask |= 1u << layer;
  return mask;
}

}  // namespace plat::Layers
