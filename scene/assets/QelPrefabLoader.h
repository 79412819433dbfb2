// The object-template loader: model names become new copies of templates from the logical
// bundles ("Building", "Unit", "Ammo", "Skill"), effect and sound-source names new copies of
// templates from the resources by path; effects come from the stage's pool first.
#pragma once
#include <memory>
#include <string>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

class QelPrefabLoader {
public:
    static plat::GameObject* GetBuildingModel(const std::string& modelName);
    static plat::GameObject* GetUnitModel(const std::string& modelName);
    static plat::GameObject* GetAmmoModel(const std::string& modelName);
    static plat::GameObject* GetSkillModel(const std::string& modelName);
    // "None" is refused with a warning; a missing bundle, type key or template logs
    // "Failed to Load prefab at <type> <name>". The copy is a root at the template's own pose.
    static plat::GameObject* GetPrefabFromAssetBundle(const std::string& modelName, const std::string& bundleType);

    // The unit template at "Character/" + name itself (not a copy); none when missing.
    static std::shared_ptr<plat::Template> GetUnitPrefab(const std::string& modelName);

    // A copy of the resource template at the path, placed at the world position and rotation
    // under the parent (a root when none). "None" is refused with a warning; a missing template
    // is an error.
    static plat::GameObject* GetPrefab(const std::string& path, plat::Vec3 position, plat::Quat rotation,
                                       plat::Transform* parent);
    static plat::GameObject* LoadEffectObject(const std::string& name, plat::Vec3 position, plat::Quat rotation,
                                              plat::Transform* parent) {
        return GetPrefab(name, position, rotation, parent);
    }

    // The stage's pooled effect of that name (active, still under the pool node where it was
    // parked: the caller places it) with cache = false, else a new copy placed as asked with
    // cache = true.
    static plat::GameObject* GetEffect(const std::string& effectName, bool& cache, plat::Vec3 position,
                                       plat::Quat rotation, plat::Transform* parent);
    static plat::GameObject* GetEffect(const std::string& effectName, plat::Vec3 position, plat::Quat rotation,
                                       plat::Transform* parent) {
        bool cache = false;
        return GetEffect(effectName, cache, position, rotation, parent);
    }

    static plat::GameObject* GetSelectedEffect();
    static plat::GameObject* GetMoveEffect(plat::Vec3 position, plat::Quat rotation, plat::Transform* parent);
    static plat::GameObject* GetBuildingAoeEffect(plat::Vec3 position);
    static plat::GameObject* GetBuildingPathEffect();

    static plat::GameObject* LoadAgentSoundObject();
    static plat::GameObject* LoadUISoundObject();
    static plat::GameObject* LoadCitySoundObject();
    static plat::GameObject* LoadMusicSoundObject();

private:
    // A copy of the resource template, placed when a position and rotation are given.
    static plat::GameObject* CopyResource(const std::string& path, const plat::Vec3* position,
                                          const plat::Quat* rotation, plat::Transform* parent);
};
