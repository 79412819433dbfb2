// The battle scene "battle": one board ground per seat, ground n standing at the x offset of
// player brain n (n x 100), each a 6 x 8 board of tiles with its bench strip in front, a box
// collider over the board, and the children the battle session looks up ("CamAnchorPortrait",
// "CamLookAtPt", "CamPosBoundary_1", "CamPosBoundary_2"); a light and a camera framing the
// first board.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

inline constexpr std::string_view kQelBattleSceneName = "battle";
inline constexpr int kQelBattleGrounds = 8;

// Registers the scene's builder with the engine.
void QelRegisterBattleScene(plat::Engine& engine);
// Builds the scene's content into the engine (what loading the scene does).
void QelBuildBattleScene(plat::Engine& engine);
// The ground of player brain n (1..8) in the loaded battle scene; none for other ids.
plat::GameObject* QelBattleGround(plat::Engine& engine, int64_t brainId);
