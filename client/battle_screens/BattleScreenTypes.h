// The battle screens' kinds for view templates in asset data files. Properties (paths are slash
// paths below the component's object, "." for itself):
//   "BattleView": coinColors, sellAreaColors (colours); synergyView, detailInfo, playerRank,
//                 recordView, popupInfo, watchingBg, btnTopLeft, btnTopRight, btnBackToSelf,
//                 btnReturn, btnItem, btnExit, sellArea, sellPrice, itemTopParent, cardTopParent,
//                 cardCostParent, dps, cardParent, candidateCard (paths); cardCosts, cardSynergies,
//                 cardBaseBgs (paths, one per shop slot)
//   "CardHandler": button, rect, modelRoot, fxRoot (paths); refreshFx (paths, one per quality)
//   "ChessInfoView": name
//   "BattleViewSynergy"
//   "BattleSettingView": close, quit (buttons), bgm, sfx (sliders), as paths
//   "BattleTransLoading": anim (the path of the wipe's animator)
//   "BattleViewDetailInfo": gold, addGoldAnim, addGoldText, btnGold, pop, addExpAnim, addExpText,
//                 expTitle, btnAddExp, expGoldHint, btnExp, addExpGold, expSlider, expSliderInt,
//                 expDivide, lvUpAnim, btnRefresh, refreshIcon, refreshGold, btnLock, imgLock,
//                 imgUnlock, reduceHpPre, round, phaseTimer, roundHintAnim, roundTimerAnim, lowHp,
//                 fight, waiting (paths); interestCoins (paths); expDivideSprites, lockSprites
//                 (sprite names); popColorCodes (texts); lockColors (colours)
//   "BattleViewPopupInfo": btnClick, expWindow, expTitle, expInfo, goldWindow, goldTitle,
//                 goldInfo1, goldInfo2 (paths)
//   "BattlePopView": pop, popMax (paths)
//   "BattleViewPlayerRank": rect, layout, parent, slotPre (paths); showingHeight
//   "BattleViewPlayerSlot": hpLength; btnClick, avatar, rank, rankImage, unitNum, hpBar, hpBarRed,
//                 hp, name, frame, frameSelf, watching, atking, fighting, atkingAnim,
//                 fightingAnim, lowHp (paths); rankSprites (sprite names)
//   "BattleViewRecord": parent, slotPre (paths)
//   "BattleViewRecordSlot": canvasGroup, rect, unitLvUp, unitPlayerName, unitIcon, unitName,
//                 playerBattle, battlePlayerName, battleEnemyName, win, lose, hpLost, winStreak,
//                 winStreakName (paths); unitStars (paths); bronze, silver, gold (sprite names)
//   "UIHintAnimator": states (names), length, rise, fade, alpha: an animator whose states pop
//                 the object in, let it rise and fade it out over the last `fade` seconds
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
// frame in the quality's colour, and a first child holding the owned mark and the combine hint;
// the HUD's experience ticks and lock, the ranking's medals and the feed's stars; the avatars and
// league frames the ranking shows.
void RegisterBattleScreenStandIns(plat::Resources& resources);
// What a program that shows the battle screens needs on an engine that has the battle widgets'
// views (InstallWidgetViews or the client's set-up): the kinds above and the templates of the
// data folder's "ui/battle", and the stand-ins above. False, with the reason in `error`, when they do not load.
bool InstallBattleScreenViews(plat::Engine& engine, const std::filesystem::path& dataFolder, std::string& error);
