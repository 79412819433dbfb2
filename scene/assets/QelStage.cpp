// The stage's pools.
#include "scene/assets/QelStage.h"

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

// Keeps finished models and effects for reuse, in one list per string key. The AddModelToCache and
// AddEffectToCache overloads build a key and lead to the raw-pointer version, which records the
// object's handle, hangs it under the pool node and switches it off; the Get calls undo the record
// and switch it on. The lists and the handle set describe the same parked objects, so a change to
// one must be matched in the other.
std::string QelModelTypeName(eQelModelType type) {
    switch (type) {
        case eQelModelType::None: return "None";
        case eQelModelType::Building: return "Building";
        case eQelModelType::Ammo: return "Ammo";
        case eQelModelType::Unit: return "Unit";
        case eQelModelType::Item: return "Item";
        case eQelModelType::Skill: return "Skill";
        case eQelModelType::Count: return "Count";
    }
    // Reached only by a value outside the named ones, which yields its number as text, so a key
    // can still be formed.
    return std::to_string(static_cast<int>(type));
}

void QelStage::OnCreate() {
    ResidentTarnSingleton<QelStage>::OnCreate();
    CacheNode();
}

plat::Transform& QelStage::CacheNode() {
    // The node is held by a reference that reads as null once it is destroyed, which is what leads
    // to a new one being made.
    if (plat::Transform* node = m_RootTransform.Get()) return *node;
    plat::GameObject& cache = GetEngine().CreateObject("cache");
    plat::Transform& node = cache.GetTransform();
    node.SetParent(&GetTransform(), false);
    node.SetLocalPosition({0, 0, 0});
    node.SetLocalRotation(plat::Quat::Identity());
    m_RootTransform = &node;
    return node;
}

std::string QelStage::ModelKey(std::string_view modelName, eQelModelType type) {
    return std::string(modelName) + QelModelTypeName(type);
}

std::string QelStage::EffectKey(std::string_view effectName) {
    static constexpr std::string_view kClone = "(Clone)";
    std::string name(effectName);
    // The search resumes at the erased spot, since the text behind it has moved there:
    // "Fire(Clone)(Clone)" becomes "Fire_effect".
    for (std::size_t at = name.find(kClone); at != std::string::npos; at = name.find(kClone, at)) name.erase(at, kClone.size());
    return name + "_effect";
}

void QelStage::AddModelToCache(plat::GameObject*& object, std::string_view key) {
    if (object == nullptr || !object->IsAlive()) {
        plat::Log::Error("No null object please");
        return;
    }
    const plat::Handle h = object->GetHandle();
    // The generation is stored with the index so that a later object reusing the same index is not
    // taken for the parked one.
    if (!m_Parked.insert({h.m_Index, h.m_Generation}).second) {
        // Parked once already: a second entry would hand the one object to two owners.
        plat::Log::Warning("\"" + object->Name() + "\" is in the cache already");
        object = nullptr;
        return;
    }
    auto it = m_ModelCache.find(key);
    if (it == m_ModelCache.end()) it = m_ModelCache.emplace(std::string(key), std::vector<plat::Ref<plat::GameObject>>{}).first;
    it->second.emplace_back(object);
    plat::Transform& t = object->GetTransform();
    t.SetParent(&CacheNode(), false);
    t.SetLocalScale({1, 1, 1});
    t.SetLocalPosition({0, 0, 0});
    object->SetActive(false);
    object = nullptr;
}

void QelStage::AddModelToCache(plat::Ref<plat::GameObject>& object, std::string_view key) {
    plat::GameObject* raw = object.Get();
    AddModelToCache(raw, key);
    // The raw overload nulls its pointer when it takes the object or finds it parked already, and
    // that is carried over to the caller's reference.
    if (raw == nullptr) object.Reset();
}

void QelStage::AddModelToCache(plat::GameObject*& object, std::string_view modelName, eQelModelType type) {
    AddModelToCache(object, ModelKey(modelName, type));
}

void QelStage::AddModelToCache(plat::Ref<plat::GameObject>& object, std::string_view modelName, eQelModelType type) {
    AddModelToCache(object, ModelKey(modelName, type));
}

void QelStage::AddEffectToCache(plat::GameObject*& object, std::string_view effectName) {
    AddModelToCache(object, EffectKey(effectName));
}

void QelStage::AddEffectToCache(plat::Ref<plat::GameObject>& object, std::string_view effectName) {
    AddModelToCache(object, EffectKey(effectName));
}

plat::GameObject* QelStage::GetModelFromCache(std::string_view key) {
    const auto it = m_ModelCache.find(key);
    if (it == m_ModelCache.end() || it->second.empty()) return nullptr;
    // Copied, not referenced, because pop_back destroys the list's own element.
    const plat::Ref<plat::GameObject> entry = it->second.back();
    it->second.pop_back();
    // Erased before the liveness test, so a destroyed object's handle leaves the set too. Without
    // this, a live object could not be parked again after use.
    m_Parked.erase({entry.GetHandle().m_Index, entry.GetHandle().m_Generation});
    plat::GameObject* object = entry.Get();
    // A destroyed entry is used up and gives null even if live ones lie beneath it; the next call
    // reaches those.
    if (object != nullptr) object->SetActive(true);
    return object;
}

plat::GameObject* QelStage::GetModelFromCache(std::string_view modelName, eQelModelType type) {
    return GetModelFromCache(ModelKey(modelName, type));
}

plat::GameObject* QelStage::GetEffectFromCache(std::string_view effectName) {
    // The name is used as given, without the "(Clone)" removal of EffectKey, so takers must pass
    // the plain effect name.
    return GetModelFromCache(std::string(effectName) + "_effect");
}

void QelStage::CleanCache() {
    for (auto& [key, list] : m_ModelCache) {
        for (const plat::Ref<plat::GameObject>& ref : list) {
            if (plat::GameObject* object = ref.Get()) GetEngine().Destroy(object);
        }
    }
    m_ModelCache.clear();
    // Cleared along with the lists, or handles would stay marked as parked with no entry left to
    // release them.
    m_Parked.clear();
}

std::size_t QelStage::CachedCount(std::string_view key) const {
    const auto it = m_ModelCache.find(key);
    // A key whose entries were all taken keeps its empty list, so it counts 0 just like an unknown
    // key.
    return it == m_ModelCache.end() ? 0 : it->second.size();
}
