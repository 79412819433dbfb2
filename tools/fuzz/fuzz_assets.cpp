// Fuzz target of the asset data files: any text is either refused as a whole (logged, nothing
// added) or every template and text it names is registered; each template then instantiates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace {
struct Tag : plat::Component {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::Log::SetEchoToStderr(false);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::Engine engine;
    engine.Service<plat::ComponentTypes>().Register(
        "Tag", [](plat::GameObject& object, const nlohmann::json&) { return &object.AddComponent<Tag>(); });
    plat::Resources& resources = engine.Service<plat::Resources>();
    if (!plat::LoadAssetText(resources, text, "fuzz")) return 0;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) __builtin_trap();  // accepted what is not a data file
    if (const auto texts = doc.find("texts"); texts != doc.end()) {
        for (auto it = texts->begin(); it != texts->end(); ++it) {
            const auto asset = resources.Load<plat::TextAsset>(it.key());
            if (!asset || asset->Text() != it.value().get<std::string>()) __builtin_trap();
        }
    }
    if (const auto templates = doc.find("templates"); templates != doc.end()) {
        for (auto it = templates->begin(); it != templates->end(); ++it) {
            const auto recipe = resources.Load<plat::Template>(it.key());
            if (!recipe) __builtin_trap();
            plat::GameObject& made = plat::Instantiate(engine, *recipe, nullptr);
            engine.DestroyNow(&made);
        }
    }
    return 0;
}
