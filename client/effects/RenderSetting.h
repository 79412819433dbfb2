// The global shader values the toon shaders read, set in one place: the light direction at
// start-up, the planar shadow projection with its sink switch for the home screens and for
// battle, and the outline widths and colour of both.
#pragma once
#include "platform/core/Math.h"

class RenderSetting {
 public:
  // "_LightingToon_LightDir" = the normalised (2, 1, 0, 0).
  static void Init();
  // The home screens' shadow plane at that height (-100: out of sight), light (0.5, 1, -0.2),
  // no sink.
  static void ShowHomeViewShadow(float shadowHeight);
  // Battle: light (-0.4, 1, -0.2), plane at 0.1, sink on.
  static void ShowBattleShadow();
  // Only the projection, for any light and height.
  static void SetChestShadow(plat::Vec3 dir, float height);
  // Projects a point along d onto the plane y = h: p -> p - d (p.y - h) / d.y. The fourth row
  // stays all zero.
  static plat::Mat4 GetShadowMatrix(plat::Vec3 d, float h);
  // Outlines: battle 0.003, menus 0.0015; the battle shop's 0.0015 in both; black.
  static void SetOutlineBattle();
  static void SetOutlineMenu();
};
