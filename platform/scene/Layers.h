// Layer names and numbers (32 layers, as the objects' layer and the cameras' culling masks use
// them): the engine's own names ("Default" 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4,
// "UI" 5) and the game's ("Card" 8, the layer the card slots' models are filmed on). One table
// for the process, like a project setting.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace plat::Layers {

constexpr int kCount = 32;
// The layer of that name, or -1.
int NameToLayer(std::string_view name);
// The name of a layer, or "" when it has none (or is out of range).
std::string LayerToName(int layer);
// Names one of the game's layers (8 to 31); the engine's own names cannot be changed. False
// (logged) for another layer, an empty name or a name already in use.
bool SetLayerName(int layer, std::string name);
// The culling mask of the named layers; unknown names add nothing.
std::uint32_t Mask(std::initializer_list<std::string_view> names);

}  // namespace plat::Layers
