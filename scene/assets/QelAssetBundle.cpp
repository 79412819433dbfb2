// One bundle table entry: reading it from JSON and unloading its file.
#include "scene/assets/QelAssetBundle.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "scene/bridge/QelVornLibInterface.h"

namespace {

using Json = nlohmann::json;

// A missing or null key counts as success and leaves out untouched, so the caller's earlier value
// serves as the default.
bool ReadText(const Json& entry, const char* key, std::string& out, std::string& error) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return true;
    if (!it->is_string()) {
        error = std::string("\"") + key + "\" must be a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ReadInteger(const Json& entry, const char* key, int64_t low, int64_t high, int64_t& out, std::string& error) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return true;
    bool ok = false;
    // The JSON library stores parsed non-negative integers as unsigned, so they are compared
    // unsigned: a value above the int64 range is refused instead of wrapping negative. This branch
    // skips low, which therefore must not be above 0. A fraction such as 3.0 matches neither
    // branch and fails.
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        ok = v <= static_cast<uint64_t>(high);
        if (ok) out = static_cast<int64_t>(v);
    } else if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        ok = v >= low && v <= high;
        if (ok) out = v;
    }
    if (!ok) error = std::string("\"") + key + "\" must be an integer from " + std::to_string(low) + " to " +
                     std::to_string(high);
    return ok;
}

}  // namespace

// Reading stops at the first bad key, whose message is kept. Texts go straight into the members,
// while numbers wait in locals until all keys pass, so a false return can leave the entry partly
// filled.
bool QelAssetBundle::SetBundleInfo4Json(const nlohmann::json& entry, std::string& error) {
    if (!entry.is_object()) {
        error = "an entry must be an object";
        return false;
    }
    std::string hash;
    int64_t download = 0, crc = 0, size = 0;
    if (!ReadText(entry, "N", m_FileName, error) || !ReadText(entry, "T", m_BundleType, error) ||
        !ReadInteger(entry, "D", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), download,
                     error) ||
        !ReadText(entry, "H", hash, error) ||
        !ReadInteger(entry, "C", 0, std::numeric_limits<uint32_t>::max(), crc, error) ||
        !ReadText(entry, "R", m_Resources, error) ||
        !ReadInteger(entry, "S", 0, std::numeric_limits<int64_t>::max(), size, error)) {
        return false;
    }
    m_DownloadFirst = download != 0;
    // Cleared first, so a missing or empty "H" gives the zero hash and not one from an earlier
    // read.
    m_Hash = {};
    if (!hash.empty()) {
        const std::optional<QelHash128> parsed = QelParseHash128(hash);
        if (!parsed) {
            error = "\"H\" must be 32 hexadecimal digits";
            return false;
        }
        m_Hash = *parsed;
    }
    m_Crc = static_cast<uint32_t>(crc);
    m_FileSize = size;
    // A size of 0, whether written or left out, is what marks the entry as using resources.
    m_UseResources = m_FileSize == 0;
    return true;
}

// Unload has to come before the pointer is released; after the reset a second call does nothing.
void QelAssetBundle::UnloadBundle() {
    if (m_Bundle) m_Bundle->Unload();
    m_Bundle.reset();
}

// Gives null while the host has no engine, so callers must check the result.
plat::Resources* QelSceneResources() {
    plat::Engine* engine = QelVornLibInterface::Instance().Host().Engine();
    return engine != nullptr ? &engine->Service<plat::Resources>() : nullptr;
}
