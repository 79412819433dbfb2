// Template copies from the logical bundles and the resources.
#include "scene/assets/QelPrefabLoader.h"

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "scene/assets/QelAssetBundleManager.h"
#include "scene/assets/QelAssetBundleType.h"
#include "scene/assets/QelSceneResources.h"
#include "scene/assets/QelStage.h"
#include "scene/bridge/QelVornConstants.h"

namespace {

// Resolves a name to a template and instantiates it in the scene engine, returning null after a
// log line when that fails. Model names go through GetPrefabFromAssetBundle and the bundle
// manager, while effects and sound sources end in CopyResource, which loads by resource path.
// GetEffect alone asks the stage's pool before copying. No state is kept here: the engine is
// looked up anew for each copy, through the scene resources.
plat::Engine* SceneEngine() {
    plat::Resources* resources = QelSceneResources();
    return resources != nullptr ? &resources->GetEngine() : nullptr;
}

}  // namespace

plat::GameObject* QelPrefabLoader::GetBuildingModel(const std::string& modelName) {
    return GetPrefabFromAssetBundle(modelName, std::string(QelAssetBundleType::Building));
}
plat::GameObject* QelPrefabLoader::GetUnitModel(const std::string& modelName) {
    return GetPrefabFromAssetBundle(modelName, std::string(QelAssetBundleType::Unit));
}
plat::GameObject* QelPrefabLoader::GetAmmoModel(const std::string& modelName) {
    return GetPrefabFromAssetBundle(modelName, std::string(QelAssetBundleType::Ammo));
}
plat::GameObject* QelPrefabLoader::GetSkillModel(const std::string& modelName) {
    return GetPrefabFromAssetBundle(modelName, std::string(QelAssetBundleType::Skill));
}

plat::GameObject* QelPrefabLoader::GetPrefabFromAssetBundle(const std::string& modelName, const std::string& bundleType) {
    // Checked before any lookup, so this name gives a warning and not the load error below. The
    // match is exact: "none" or an empty name goes on to the lookup.
    if (modelName == "None") {
        plat::Log::Warning("Refusing to load prefab from bundle " + bundleType + " " + modelName);
        return nullptr;
    }
    QelAssetBundleManager* manager = QelAssetBundleManager::Instance();
    // Each step passes null on, so a missing manager, bundle or template ends in the single error
    // below.
    QelAssetBundle* bundle = manager != nullptr ? manager->GetBundle(bundleType) : nullptr;
    std::shared_ptr<plat::Template> original = bundle != nullptr ? bundle->LoadPrefab(modelName) : nullptr;
    plat::Engine* engine = SceneEngine();
    if (!original || engine == nullptr) {
        plat::Log::Error("Failed to Load prefab at " + bundleType + " " + modelName);
        return nullptr;
    }
    // Instantiate returns a reference, hence the address. The shared pointer holds the template
    // until the copy is made.
    return &plat::Instantiate(*engine, *original);
}

// The caller gets the template and must instantiate it to have an object in the scene. "Knight" is
// looked up as "Character/Knight"; a plain miss is not logged here, so the caller must test for
// null.
std::shared_ptr<plat::Template> QelPrefabLoader::GetUnitPrefab(const std::string& modelName) {
    return QelLoadResource<plat::Template>("Character/" + modelName);
}

plat::GameObject* QelPrefabLoader::GetPrefab(const std::string& path, plat::Vec3 position, plat::Quat rotation,
                                             plat::Transform* parent) {
    if (path == "None") {
        plat::Log::Warning("Refusing to load prefab " + std::string(AILib::QelVornConstants::RESOURCES_FULL_PATH) + path);
        return nullptr;
    }
    return CopyResource(path, &position, &rotation, parent);
}

plat::GameObject* QelPrefabLoader::GetEffect(const std::string& effectName, bool& cache, plat::Vec3 position,
                                             plat::Quat rotation, plat::Transform* parent) {
    // Without a stage the pool is skipped and a copy is made. On a pool hit the position, rotation
    // and parent arguments go unused.
    if (QelStage* stage = QelStage::Instance()) {
        if (plat::GameObject* pooled = stage->GetEffectFromCache(effectName)) {
            cache = false;
            return pooled;
        }
    }
    // Set before the load, so it is true even when GetPrefab returns null: test the returned
    // pointer, not this flag, to learn whether there is an effect.
    cache = true;
    return GetPrefab(effectName, position, rotation, parent);
}

// This and the three fixed effects below call GetPrefab directly, so they make a new copy on each
// call and do not take from the stage's pool.
plat::GameObject* QelPrefabLoader::GetSelectedEffect() {
    return GetPrefab("SelectedEffect", {0, 0, 0}, plat::Quat::Identity(), nullptr);
}
plat::GameObject* QelPrefabLoader::GetMoveEffect(plat::Vec3 position, plat::Quat rotation, plat::Transform* parent) {
    return GetPrefab("MoveEffect", position, rotation, parent);
}
plat::GameObject* QelPrefabLoader::GetBuildingAoeEffect(plat::Vec3 position) {
    return GetPrefab("BuildingAoeEffect", position, plat::Quat::Identity(), nullptr);
}
plat::GameObject* QelPrefabLoader::GetBuildingPathEffect() {
    return GetPrefab("BuildingPathEffect", {0, 0, 0}, plat::Quat::Identity(), nullptr);
}

// Position and rotation are pointers so that a caller can leave the pose out, as the sound objects
// do. Both must be given to count: if either is null, the other is ignored and the overload
// without a pose is used.
plat::GameObject* QelPrefabLoader::CopyResource(const std::string& path, const plat::Vec3* position,
                                                const plat::Quat* rotation, plat::Transform* parent) {
    std::shared_ptr<plat::Template> original = QelLoadResource<plat::Template>(path);
    plat::Engine* engine = SceneEngine();
    if (!original || engine == nullptr) {
        plat::Log::Error("Failed to load prefab " + std::string(AILib::QelVornConstants::RESOURCES_FULL_PATH) + path);
        return nullptr;
    }
    if (position == nullptr || rotation == nullptr) return &plat::Instantiate(*engine, *original, parent);
    return &plat::Instantiate(*engine, *original, *position, *rotation, parent);
}

// The sound objects are copied with no pose and no parent. A missing template gives null, with the
// error logged in CopyResource.
plat::GameObject* QelPrefabLoader::LoadAgentSoundObject() { return CopyResource("Sound/AgentAudioSource", nullptr, nullptr, nullptr); }
plat::GameObject* QelPrefabLoader::LoadUISoundObject() { return CopyResource("Sound/UIAudioSource", nullptr, nullptr, nullptr); }
plat::GameObject* QelPrefabLoader::LoadCitySoundObject() { return CopyResource("Sound/CityAudioSource", nullptr, nullptr, nullptr); }
plat::GameObject* QelPrefabLoader::LoadMusicSoundObject() { return CopyResource("Sound/MusicAudioSource", nullptr, nullptr, nullptr); }
