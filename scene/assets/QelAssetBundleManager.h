// The bundle table: one logical bundle per type key, in the order keys were first entered,
// merged from the JSON text resource "bundle" by hash (an equal hash keeps the old entry and
// its loaded file, a new hash unloads and replaces it), with entries of one file linked.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scene/assets/QelAssetBundle.h"

class QelAssetBundleManager {
public:
    // The manager, or none before the download machine has made it.
    static QelAssetBundleManager* Instance() { return s_Instance.get(); }
    // Makes the manager when there is none; it lives for the rest of the process.
    static QelAssetBundleManager& Create();

    static std::string PlatformName() { return "Windows"; }
    static std::string GetBundleOutputFolder() { return "bundles_" + PlatformName(); }

    // The logical bundle of the type key, or none.
    QelAssetBundle* GetBundle(std::string_view type) const;
    // Merges the table text. A text that is not a readable table changes nothing: false with
    // the reason in error.
    bool DeserializeFromJson(std::string_view text, std::string& error);
    // Unloads every loaded bundle file with its assets; the entries stay.
    void UnloadAll();

    const std::vector<std::pair<std::string, std::shared_ptr<QelAssetBundle>>>& Table() const {
        return m_BundleTable;
    }
    std::shared_ptr<QelAssetBundle> GetBundleShared(std::string_view type) const;

private:
    void LinkSharedFiles();

    static inline std::unique_ptr<QelAssetBundleManager> s_Instance;
    std::vector<std::pair<std::string, std::shared_ptr<QelAssetBundle>>> m_BundleTable;
};
