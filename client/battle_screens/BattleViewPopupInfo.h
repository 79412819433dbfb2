// Two small overlays of the battle HUD: the pop-up panel inside the battle screen with its
// experience window (the card-quality odds of a player level) and its gold window (the round's
// base and win gold, the interest and the streak bonuses), closed by a click anywhere on it;
// and the population view that repeats the board count large in the last seconds of a
// preparation while the board holds fewer units than allowed.
#pragma once
#include <memory>
#include <string>

#include "client/ui/framework/UIView.h"
#include "config/TableLevels.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class Text;
}  // namespace plat
class QelBrainData_Level;
class QelBrainData_Player;

class BattleViewPopupInfo : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewPopupInfo>(*this); }

  plat::Ref<plat::Button> BtnClick;
  plat::Ref<plat::GameObject> ExpWindow;
  plat::Ref<plat::Text> TextExpTitle, TextExpInfo;
  plat::Ref<plat::GameObject> GoldWindow;
  plat::Ref<plat::Text> TextGoldTitle, TextGoldInfo1, TextGoldInfo2;

  // The odds of dealing each quality at the row's level, as one coloured line.
  void ShowExpInfo(const TablePlayerLv::TablePlayerLvData* row);
  // The gold the player gets at the next income: the round's base and win gold, interest, and
  // the win and loss streak bonuses.
  void ShowGoldInfo(const TablePlayerLv::TablePlayerLvData* row, const QelBrainData_Player* player, const QelBrainData_Level* level);
  // The HUD redraws its population line; the panel and both windows hide.
  void OnClickClose();

  static std::string ExpOddsLine(const TablePlayerLv::TablePlayerLvStruct& row);
  // Values of the gold window, one per line.
  static std::string GoldValues(int round, int gold, int winStreak);

 protected:
  void onAwake() override;

 private:
  void AlignValueLines();
};

class BattlePopView : public UIView {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattlePopView>(*this); }
  plat::Ref<plat::Text> TxtPop, TxtPopMax;
  // The back key passes on.
  bool HandleEscape() override { return false; }
};
