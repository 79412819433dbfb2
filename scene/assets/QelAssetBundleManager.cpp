// The bundle table: merging by hash, linking shared files, lookups and unloading.
#include "scene/assets/QelAssetBundleManager.h"

#include <map>

#include <nlohmann/json.hpp>

// Keeps the table of bundle entries, one per type key, behind a single instance made on demand. A
// table text is read completely into a separate list, then merged into the table by hash, and
// finally the entries naming the same file are linked to the first of them. Lookups scan the table
// in order and compare keys exactly.
QelAssetBundleManager& QelAssetBundleManager::Create() {
    if (!s_Instance) s_Instance = std::make_unique<QelAssetBundleManager>();
    return *s_Instance;
}

std::shared_ptr<QelAssetBundle> QelAssetBundleManager::GetBundleShared(std::string_view type) const {
    for (const auto& [key, bundle] : m_BundleTable) {
        if (key == type) return bundle;
    }
    return nullptr;
}

QelAssetBundle* QelAssetBundleManager::GetBundle(std::string_view type) const { return GetBundleShared(type).get(); }

bool QelAssetBundleManager::DeserializeFromJson(std::string_view text, std::string& error) {
    error.clear();
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        error = "the bundle table is not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = "the bundle table must be a JSON object";
        return false;
    }
    // Entries gather here first, so an error in a later one returns before m_BundleTable has been
    // touched.
    std::vector<std::shared_ptr<QelAssetBundle>> read;
    // A missing or null "list" counts as empty and succeeds.
    if (const auto list = doc.find("list"); list != doc.end() && !list->is_null()) {
        if (!list->is_array()) {
            error = "\"list\" must be an array";
            return false;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const nlohmann::json& element = (*list)[i];
            if (element.is_null()) continue;
            auto bundle = std::make_shared<QelAssetBundle>();
            if (!bundle->SetBundleInfo4Json(element, error)) {
                error = "entry " + std::to_string(i) + ": " + error;
                return false;
            }
            // One entry per type key: a second would replace the first on every read of the
            // table, unloading a loaded file for nothing.
            for (const auto& earlier : read)
                if (earlier->m_BundleType == bundle->m_BundleType) {
                    error = "entry " + std::to_string(i) + ": the type \"" + bundle->m_BundleType + "\" is listed twice";
                    return false;
                }
            read.push_back(std::move(bundle));
        }
    }
    // Keys absent from the new text keep their old entries. With an equal hash the new entry is
    // dropped whole, so a changed name or size alone has no effect.
    for (auto& bundle : read) {
        auto it = m_BundleTable.begin();
        while (it != m_BundleTable.end() && it->first != bundle->m_BundleType) ++it;
        if (it == m_BundleTable.end()) {
            m_BundleTable.emplace_back(bundle->m_BundleType, std::move(bundle));
        } else if (it->second->m_Hash != bundle->m_Hash) {
            it->second->UnloadBundle();
            it->second = std::move(bundle);
        }
    }
    // Must follow the merge, because a replaced entry may have been the root others point to.
    LinkSharedFiles();
    return true;
}

// Table order picks the root: for keys A, B, C with files x, y, x, C gets A as its parent.
void QelAssetBundleManager::LinkSharedFiles() {
    std::map<std::string, std::shared_ptr<QelAssetBundle>> firstOfFile;
    for (auto& [key, bundle] : m_BundleTable) {
        if (bundle->m_UseResources) continue;
        const auto found = firstOfFile.find(bundle->m_FileName);
        if (found != firstOfFile.end()) {
            bundle->m_Parent = found->second;
        } else {
            // An entry that used to share a file may now be the first to name it, and a stale
            // parent would send its loads elsewhere.
            bundle->m_Parent.reset();
            firstOfFile.emplace(bundle->m_FileName, bundle);
        }
    }
}

void QelAssetBundleManager::UnloadAll() {
    for (auto& [key, bundle] : m_BundleTable) bundle->UnloadBundle();
}
