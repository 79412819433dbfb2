// The framework's component kinds for view templates in asset data files, and the loading of a
// folder of templates. Properties (paths are slash paths below the component's object):
//   "UILTxt": key                          "PointerClickEvent"
//   "UIPlaySound": clip (resource path), trigger ("OnClick", "OnMouseOver", "OnMouseOut",
//                  "OnEnabled", "OnDisabled"), volume, pitch
//   "UIProgressBar": image (path)
//   "FeatureHandler": button, icon, cd, cdText, tierText (paths), tiers (array of paths)
//   "UIPopAnimator": states (names), length (s), rise (canvas units): an animator whose states
//                    pop the object in and let it rise for the length
//   "MessageBoxView": title, content, close, yes, no, ok (paths)
//   "MsgPopUpView": content, benchContent (paths)
//   "BattleloadingView": background, tips (paths)
#pragma once
#include <filesystem>

namespace plat {
class ComponentTypes;
class Engine;
}  // namespace plat

void RegisterViewTypes(plat::ComponentTypes& types);
// Registers the toolkit's and the framework's kinds (once per engine) and reads every *.json
// asset file of the folder, in name order. False when a file was refused (it is logged).
bool LoadViewTemplates(plat::Engine& engine, const std::filesystem::path& folder);
