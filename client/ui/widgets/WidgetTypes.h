// The battle widgets' kinds for view templates in asset data files, and the stand-in icons and
// bar pictures they show. Properties (paths are slash paths below the component's object; sprite
// names are resource paths):
//   "FloatingView": battleStatus, benchStatus, criticalPopup (paths); lvBgSprites (sprite names);
//                   allyHpBar, enemyHpBar (sprite names)
//   "ChooseItemView": offers (paths of offers), title, timer, noItemTip, close
//   "ChooseItemHandler": button, title, info, bg, icon, lock, lock2, selecting
//   "InfoPopUpView": animator, fixedPosition [x, y], background, window, title, content, topDownRatio
//   "InfoText": text, fontSize, color, alignment, links (addresses)
//   "CardDetailView": close, title, heroTitle, titleColors (colours), stats, infos, hp, damage,
//                     magBlock, phyBlock, atkInterval, atkRange, arrows, tabs, tabIcons, tabTexts
//                     (5 paths each, "" for none), modelRoot, descTitle, descDetail, quote, coin, stars,
//                     starTexts (3 paths each), left, right, unlock, slider, sliderText
//   "EnemySynergyView": content, name, background
//   "UnitInfoView": name, damage, physicResist, magicResist, hp, mp, hpBar, mpBar, icon, stars,
//                   features (paths), close, hideDetail, detail
//   "CardDisplayer": renderTextures (names), textureSize [w, h]
#pragma once
#include <filesystem>
#include <string>

class UIMgr;
namespace plat {
class ComponentTypes;
class Engine;
class Resources;
}  // namespace plat

void RegisterWidgetTypes(plat::ComponentTypes& types);
// Stand-in pictures: an icon for every synergy, item, skill and unit icon name of the loaded
// tables ("Icon/Card/", "Icon/Items/", "Icon/skill/", "Icon/Unit/"), each drawn from its name,
// and the bars, level backgrounds and stars of the head-up widgets ("UI/Widget/...").
void RegisterWidgetStandIns(plat::Resources& resources);
// One stand-in icon of that name: its badge from the art table, else a framed square in the
// name's colour with a mark of its own.
void AddStandInIcon(plat::Resources& resources, const std::string& path);
// What a program that shows the battle widgets needs on its engine: the toolkit's, the
// framework's and the widgets' kinds, the stand-in pictures (the tables must be readable), the
// view templates of the data folder's "ui" and "ui/widgets", the texts in English and the view
// manager. None, with the reason in `error`, when the templates or texts do not load.
UIMgr* InstallWidgetViews(plat::Engine& engine, const std::filesystem::path& dataFolder, std::string& error);
