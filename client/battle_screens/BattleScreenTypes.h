// The battle screens' kinds for view templates in asset data files. Properties (paths are slash
// paths below the component's object, "." for itself):
//   "BattleView": coinColors, sellAreaColors (colours); synergyView, btnTopLeft, btnTopRight,
//                 btnBackToSelf, btnReturn, btnItem, btnExit, sellArea, sellPrice, itemTopParent,
//                 cardTopParent, cardCostParent, dps, cardParent, candidateCard (paths); cardCosts,
//                 cardSynergies, cardBaseBgs (paths, one per shop slot)
//   "CardHandler": button, rect, modelRoot, fxRoot (paths); refreshFx (paths, one per quality)
//   "ChessInfoView": name
//   "BattleViewSynergy"
//   "BattleSettingView": close, quit (buttons), bgm, sfx (sliders), as paths
//   "BattleTransLoading": anim (the path of the wipe's animator)
#pragma once
#include <filesystem>
#include <string>

class UIMgr;
namespace plat {
class ComponentTypes;
class Engine;
class Resources;
}  // namespace plat

void RegisterBattleScreenTypes(plat::ComponentTypes& types);
// Stand-ins of the shop cards' quality effects "fx_BenchUnit_1" to "_5" as screen widgets: a
// frame in the quality's colour, and a first child holding the owned mark and the combine hint.
void RegisterBattleScreenStandIns(plat::Resources& resources);
// What a program that shows the battle screens needs on an engine that has the battle widgets'
// views (InstallWidgetViews or the client's set-up): the kinds above and the templates of the
// data folder's "ui/battle", and the stand-ins above. False, with the reason in `error`, when they do not load.
bool InstallBattleScreenViews(plat::Engine& engine, const std::filesystem::path& dataFolder, std::string& error);
