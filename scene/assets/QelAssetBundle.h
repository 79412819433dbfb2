// One logical asset bundle: where the assets of a type key live. Either among the engine's
// resources under a path prefix ("S" 0), or in a bundle file that several type keys may share
// (the first entry of a file is the root that holds it).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "scene/assets/QelBundleFile.h"
#include "scene/assets/QelSceneResources.h"

class QelAssetBundle {
public:
    // Fills the record from one entry object of the bundle table; missing fields read as empty
    // or zero. False with the reason in error when a field has the wrong kind or range.
    bool SetBundleInfo4Json(const nlohmann::json& entry, std::string& error);

    // The first entry of the same bundle file, or this entry itself.
    QelAssetBundle& Root() {
        std::shared_ptr<QelAssetBundle> parent = m_Parent.lock();
        return parent ? *parent : *this;
    }

    // From the resources at prefix + name, or from the root's bundle file; none when missing
    // (and when the file is not loaded). Names are registry keys: an ill-formed one is refused.
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& assetName);

    std::shared_ptr<plat::Template> LoadPrefab(const std::string& name) { return LoadAsset<plat::Template>(name); }
    std::shared_ptr<plat::TextAsset> LoadBytes(const std::string& name) { return LoadAsset<plat::TextAsset>(name); }
    std::shared_ptr<plat::TextAsset> LoadTxt(const std::string& name) { return LoadAsset<plat::TextAsset>(name); }
    std::shared_ptr<plat::AudioClip> LoadWav(const std::string& name) { return LoadAsset<plat::AudioClip>(name); }
    std::shared_ptr<plat::AudioClip> LoadMp3(const std::string& name) { return LoadAsset<plat::AudioClip>(name); }
    std::shared_ptr<plat::Sprite> LoadSprite(const std::string& name) { return LoadAsset<plat::Sprite>(name); }
    std::shared_ptr<plat::Texture> LoadTexture(const std::string& name) { return LoadAsset<plat::Texture>(name); }

    // Drops the loaded bundle file with every asset of it.
    void UnloadBundle();

    std::weak_ptr<QelAssetBundle> m_Parent;
    std::shared_ptr<QelBundleFile> m_Bundle;
    std::string m_FileName;    // "N"
    std::string m_BundleType;  // "T"
    bool m_DownloadFirst = false;  // "D" nonzero
    QelHash128 m_Hash{};           // "H"; all zero when not given
    uint32_t m_Crc = 0;            // "C"
    int64_t m_FileSize = 0;        // "S"
    std::string m_Resources;       // "R"
    bool m_UseResources = true;    // "S" is 0

    bool HasHash() const { return m_Hash != QelHash128{}; }
};

template <class T>
std::shared_ptr<T> QelAssetBundle::LoadAsset(const std::string& assetName) {
    if (m_UseResources) return QelLoadResource<T>(m_Resources + assetName);
    QelAssetBundle& root = Root();
    if (!root.m_Bundle) return nullptr;
    return root.m_Bundle->LoadAsset<T>(assetName);
}
