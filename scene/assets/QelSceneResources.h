// The scene layer's road into the engine's resources: the host's engine registry, and a load
// that leaves a plain miss to the caller's own error line (an ill-formed name is still refused
// with the registry's warning).
#pragma once
#include <memory>
#include <string>

#include "platform/assets/Resources.h"

// The resources of the bridge host's engine; none without an engine.
plat::Resources* QelSceneResources();

// The asset at the path, or none.
template <class T>
std::shared_ptr<T> QelLoadResource(const std::string& path) {
    plat::Resources* resources = QelSceneResources();
    if (resources == nullptr) return nullptr;
    if (plat::Resources::IsValidPath(path) && !resources->Contains(path)) return nullptr;
    return resources->Load<T>(path);
}
