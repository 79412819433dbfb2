// Constants of the scene library: asset paths of the editor layout, suffixes and depths.
#pragma once
#include <string_view>

#include "platform/core/Math.h"

namespace AILib {

struct QelVornConstants {
    static constexpr std::string_view RESOURCES_FULL_PATH = "Assets/QelEditor/";
    static constexpr std::string_view PATH_EFFECT_PREFAB = "Effects/Resources/";
    static constexpr std::string_view CONFIG_SUFFIX = ".txt";
    static constexpr std::string_view PREFAB_SUFFIX = ".prefab";
    static constexpr float BG_Z = 20.0f;
    static constexpr float TOP_Z = -19.0f;
    static constexpr plat::Vec3 CAMERA_POS{0, 0, -20};
};

}  // namespace AILib
