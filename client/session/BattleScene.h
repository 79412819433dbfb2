// The client's battle scene "battle": the scene layer's boards, light and camera, with the
// client's parts on them: the scene camera component on the camera, the battle grounds (one per
// seat, in brain id order) and the battle flow.
#pragma once
#include <string_view>

namespace plat {
class Engine;
}

inline constexpr std::string_view kBattleSceneName = "battle";
// The battle camera's vertical field of view, in degrees.
inline constexpr float kBattleFieldOfView = 60;

void RegisterBattleScene(plat::Engine& engine);
void BuildBattleScene(plat::Engine& engine);
