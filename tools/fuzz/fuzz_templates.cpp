// Fuzz target of view templates: an asset data file naming any of the UI toolkit's, the
// framework's, the screens', the battle widgets' and the battle screens' component kinds, with
// any properties, is
// either refused as a whole or registered; every template then instantiates under a screen
// canvas, wakes, runs a frame and goes, without a crash, a hang or a conversion out of range.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/battle_screens/BattleScreenTypes.h"
#include "client/home/HomeView.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/screens/LoginScreens.h"
#include "client/ui/screens/MailScreens.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UITypes.h"

namespace {
// One engine for every input (made once: the kinds' registry is large); what an input made is
// destroyed after it, and its resources are dropped.
plat::Engine& TheEngine() {
    static plat::Engine* engine = [] {
        plat::Log::SetEchoToStderr(false);
        auto* e = new plat::Engine();
        plat::ComponentTypes& types = e->Service<plat::ComponentTypes>();
        plat::RegisterUITypes(types);
        RegisterViewTypes(types);
        RegisterLoginViewTypes(types);
        RegisterMailViewTypes(types);
        RegisterHomeViewTypes(types);
        RegisterWidgetTypes(types);
        RegisterBattleScreenTypes(types);
        return e;
    }();
    return *engine;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::Engine& engine = TheEngine();
    plat::Resources& resources = engine.Service<plat::Resources>();
    resources = plat::Resources(engine);
    if (!plat::LoadAssetText(resources, text, "fuzz")) return 0;
    // The template names only (what lies deeper is dropped while reading).
    const nlohmann::json doc = nlohmann::json::parse(
        text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= 2; }, false);
    if (doc.is_discarded() || !doc.is_object()) __builtin_trap();  // accepted what is not a data file
    plat::GameObject& screen = engine.CreateObject("Screen");
    screen.AddComponent<plat::Canvas>();
    if (const auto templates = doc.find("templates"); templates != doc.end()) {
        for (auto it = templates->begin(); it != templates->end(); ++it) {
            const auto recipe = resources.Load<plat::Template>(it.key());
            if (!recipe) __builtin_trap();
            plat::Instantiate(engine, *recipe, &screen.GetTransform());
        }
    }
    engine.Step(1.0f / 30);  // wakes, starts and updates everything made
    for (plat::GameObject* root : engine.Roots()) engine.DestroyNow(root);
    engine.Step(1.0f / 30);  // one more frame with what destruction left, then releases it
    resources = plat::Resources(engine);
    return 0;
}
