// The stage of the current scene: the root under which agents and world-space effects hang, and
// last-in-first-out pools of models and effects parked, inactive, under its "cache" child until
// the next taker of the same key. Made on first access; it dies with its scene.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "scene/bridge/TarnSingleton.h"
#include "simulation/kernel/QelAIStateStepCmd.h"

// "None", "Building", "Ammo", "Unit", "Item", "Skill", "Count".
std::string QelModelTypeName(eQelModelType type);

class QelStage : public ResidentTarnSingleton<QelStage> {
public:
    // The stage object's transform (agents, the battle ground and world-space effects).
    plat::Transform& StageTransform() const { return GetTransform(); }
    // The hidden pool node, the child "cache" (made again should it have been destroyed).
    plat::Transform& CacheNode();

    // Model keys: the model name followed by its type's name ("KnightUnit"); effect keys: the
    // name without any "(Clone)", then "_effect".
    static std::string ModelKey(std::string_view modelName, eQelModelType type);
    static std::string EffectKey(std::string_view effectName);

    // Parks the object under the key: it becomes an inactive child of the pool node at local
    // position 0 and scale 1 (its local rotation kept), the pool owns it, and the caller's
    // reference is cleared. A missing object logs "No null object please" and changes nothing.
    void AddModelToCache(plat::GameObject*& object, std::string_view key);
    void AddModelToCache(plat::Ref<plat::GameObject>& object, std::string_view key);
    void AddModelToCache(plat::GameObject*& object, std::string_view modelName, eQelModelType type);
    void AddModelToCache(plat::Ref<plat::GameObject>& object, std::string_view modelName, eQelModelType type);
    void AddEffectToCache(plat::GameObject*& object, std::string_view effectName);
    void AddEffectToCache(plat::Ref<plat::GameObject>& object, std::string_view effectName);

    // The object parked last under the key, active again (still under the pool node); none
    // when the key holds nothing, or when that object was destroyed meanwhile.
    plat::GameObject* GetModelFromCache(std::string_view key);
    plat::GameObject* GetModelFromCache(std::string_view modelName, eQelModelType type);
    plat::GameObject* GetEffectFromCache(std::string_view effectName);

    // Destroys every parked object that still exists and forgets every key.
    void CleanCache();
    // How many entries the key holds (parked objects, live or not).
    std::size_t CachedCount(std::string_view key) const;

protected:
    // The pool node exists from the stage's creation (the stage is often made and used in one frame).
    void OnCreate() override;

private:
    std::map<std::string, std::vector<plat::Ref<plat::GameObject>>, std::less<>> m_ModelCache;
    // The handles of every parked object, so that one object is never parked twice.
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_Parked;
    plat::Ref<plat::Transform> m_RootTransform;
};
