// Fuzz target of the bundle readers. An odd first byte: the rest is a bundle file, which is
// either refused with a reason or gives every asset it names (templates instantiate). An even
// one: the rest is a bundle table, which either changes nothing (with a reason) or merges, and
// merging it again changes nothing more.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/assets/Asset.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "scene/assets/QelAssetBundleManager.h"
#include "scene/assets/QelBundleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        plat::Log::SetEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    std::string error;
    if (data[0] & 1) {
        plat::Engine engine;
        const auto file = QelBundleFile::Parse(engine, std::span<const std::uint8_t>(data + 1, size - 1), error);
        if (!file) {
            if (error.empty()) __builtin_trap();  // refused without a reason
            return 0;
        }
        for (const std::string& name : file->Names()) {
            const auto asset = file->LoadAsset<plat::Asset>(name);
            if (!asset) __builtin_trap();  // named but not there
            if (const auto recipe = std::dynamic_pointer_cast<plat::Template>(asset)) {
                plat::GameObject& made = plat::Instantiate(engine, *recipe, nullptr);
                engine.DestroyNow(&made);
            }
        }
        file->Unload();
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    QelAssetBundleManager manager;
    if (!manager.DeserializeFromJson(text, error)) {
        if (error.empty() || !manager.Table().empty()) __builtin_trap();
        return 0;
    }
    const auto first = manager.Table();
    if (!manager.DeserializeFromJson(text, error)) __builtin_trap();
    if (manager.Table().size() != first.size()) __builtin_trap();
    for (std::size_t i = 0; i < first.size(); ++i)
        if (manager.Table()[i].first != first[i].first || manager.Table()[i].second != first[i].second) __builtin_trap();
    for (const auto& [type, bundle] : first)
        if (manager.GetBundle(type) != bundle.get()) __builtin_trap();
    return 0;
}
