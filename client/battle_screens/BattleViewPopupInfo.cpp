// The HUD's pop-up panel (experience odds, gold income) and the population view.
#include "client/battle_screens/BattleViewPopupInfo.h"

#include <algorithm>

#include "client/battle_screens/BattlePanelUtils.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "config/ConfigLibInterface.h"
#include "platform/ui/Text.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

using battlepanels::Show;

// Both windows are closed through this one handler, which is set once here; OnClickClose hides
// whichever window was open.
void BattleViewPopupInfo::onAwake() {
  m_cachedGo = &GetGameObject();
  m_cachedTransform = &GetTransform();
  battlepanels::OnClick(BtnClick, [this] { OnClickClose(); });
}

// The five columns fill the placeholders in quality order and are printed as stored: 50, 30, 15,
// 5, 0 reads "50% / 30% / 15% / 5% / 0%", each number in its own colour.
std::string BattleViewPopupInfo::ExpOddsLine(const TablePlayerLv::TablePlayerLvStruct& row) {
  return StringFormatter::Format(
      "<color=#FFFFFF>{0}%</color> / <color=#4DFF4D>{1}%</color> / <color=#4CC4FF>{2}%</color> / <color=#FF66FF>{3}%</color> / "
      "<color=#FFE14D>{4}%</color>",
      row.m_QualityDrop_1, row.m_QualityDrop_2, row.m_QualityDrop_3, row.m_QualityDrop_4, row.m_QualityDrop_5);
}

void BattleViewPopupInfo::ShowExpInfo(const TablePlayerLv::TablePlayerLvData* row) {
  // A missing row returns before anything is switched, so the panel stays as it was.
  if (!row) return;
  GetGameObject().SetActive(true);
  Show(ExpWindow, true);
  // The two windows share one panel, so showing one has to hide the other; ShowGoldInfo does the
  // reverse.
  Show(GoldWindow, false);
  if (plat::Text* t = TextExpInfo.Get()) t->SetText(ExpOddsLine(row->Ref()));
  if (plat::Text* t = TextExpTitle.Get()) t->SetText(UIUtils::GetText(TextIdx::BattleMsg_ShopDropRate, row->Ref().m_Lv));
}

// The five lines must keep the order of the captions ShowGoldInfo builds. With 23 gold and a
// streak of 4, interest is 4, the win bonus 3 and the loss bonus 0, as far as the caps allow.
std::string BattleViewPopupInfo::GoldValues(int round, int gold, int winStreak) {
  const TableRoundData* row = ConfigLibInterface::Instance().GetRoundData(std::clamp(round, 1, static_cast<int>(QelConstants::MaxRound)));
  const int cap = QelConstants::GOLD_STREAK_BONUS_MAX;
  // Integer division: 4 gold gives 0, 5 to 9 give 1; negative gold is clamped to 0.
  const int interest = std::clamp(gold / 5, 0, static_cast<int>(QelConstants::GOLD_INTEREST_MAX));
  // The sign of winStreak picks the line, so at most one bonus is above 0. The first win or loss
  // of a streak gives nothing: 1 gives 0, and -3 gives a loss bonus of 2 if the cap allows.
  const int winBonus = winStreak > 0 ? std::clamp(winStreak - 1, 0, cap) : 0;
  const int lossBonus = winStreak < 0 ? std::clamp(-winStreak - 1, 0, cap) : 0;
  const int base = row ? row->Ref().m_BaseGold : 0;
  const int win = row ? row->Ref().m_WinGold : 0;
  return std::to_string(base) + "\n" + std::to_string(win) + "\n" + std::to_string(interest) + "\n" + std::to_string(winBonus) + "\n" +
         std::to_string(lossBonus);
}

void BattleViewPopupInfo::ShowGoldInfo(const TablePlayerLv::TablePlayerLvData* row, const QelBrainData_Player* player,
                                       const QelBrainData_Level* level) {
  if (!row || !player || !level) return;
  GetGameObject().SetActive(true);
  Show(GoldWindow, true);
  Show(ExpWindow, false);
  if (plat::Text* t = TextGoldTitle.Get()) t->SetText(UIUtils::GetText(TextIdx::BattleGold_Info_Title));
  if (plat::Text* t = TextGoldInfo1.Get()) {
    std::string captions;
    // Walks the text ids as a run, both ends included, so an id added between them becomes a
    // caption and needs its value in GoldValues.
    for (int id = TextIdx::BattleGold_Info_Base; id <= TextIdx::BattleGold_Info_LossStreak; ++id)
    {
      if (!captions.empty()) captions += '\n';
      captions += UIUtils::GetText(id);
    }
    t->SetText(captions);
  }
  const QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
  if (plat::Text* t = TextGoldInfo2.Get()) t->SetText(GoldValues(level->m_DynamicStruct.m_Round, d.Gold(), d.m_WinStreak));
  // Must come after both texts are set, because it measures their lines.
  AlignValueLines();
}

void BattleViewPopupInfo::AlignValueLines() {
  // The values' lines are digits, the captions' lines may be of a script with taller lines (Thai):
  // the values' lines are spaced so that each stands beside its caption.
  plat::Text* captions = TextGoldInfo1.Get();
  plat::Text* values = TextGoldInfo2.Get();
  if (!captions || !values) return;
  // Back to 1 before measuring; otherwise the spacing left by an earlier call would be part of the
  // measured pitch.
  values->m_LineSpacing = 1;
  const std::vector<plat::LineInfo> c = captions->Lines(), v = values->Lines();
  // Unequal counts, as when a caption wraps, cannot be paired line by line, and a pitch needs two
  // lines; the spacing then stays 1.
  if (c.size() != v.size() || c.size() < 2) return;
  // Tops fall from first to last line, so the difference is positive. Five captions from 0 to -160
  // have four gaps of 40; with a value pitch of 32 the spacing becomes 1.25.
  const float captionPitch = (c.front().m_Top - c.back().m_Top) / static_cast<float>(c.size() - 1);
  const float valuePitch = (v.front().m_Top - v.back().m_Top) / static_cast<float>(v.size() - 1);
  if (valuePitch > 0 && captionPitch > 0) values->m_LineSpacing = captionPitch / valuePitch;
}

void BattleViewPopupInfo::OnClickClose() {
  BattleView* view = BattleView::Instance();
  if (BattleViewDetailInfo* hud = view ? view->DetailInfo.Get() : nullptr) hud->SetPlayerPop();
  GetGameObject().SetActive(false);
  Show(ExpWindow, false);
  Show(GoldWindow, false);
}
