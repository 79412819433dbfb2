// The battle screen's feed of short-lived entries about every player: a unit reaching a higher
// star, the result of each player's fight (with the share of hit points lost), and a win streak
// of 5 or 10. Each entry shows for 7 s, then moves up and fades out in 1 s and goes. Every
// entry has a key: an entry whose key is already shown is not made twice.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class CanvasGroup;
class Image;
class RectTransform;
class Sprite;
class Text;
}  // namespace plat
class QelBrainData_Player;
class QelBrainData_Unit;

class BattleViewRecordSlot : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewRecordSlot>(*this); }
  void OnCopied(const plat::CopyMap& map) override;

  plat::Ref<plat::CanvasGroup> CanvasGroup;
  plat::Ref<plat::RectTransform> RectT;
  plat::Ref<plat::GameObject> ObjUnitLvUp;
  plat::Ref<plat::Text> TextUnitPlayerName;
  plat::Ref<plat::Image> ImgUnitIcon;
  plat::Ref<plat::Text> TextUnitName;
  std::vector<plat::Ref<plat::Image>> UnitStars;  // 3
  plat::Ref<plat::GameObject> ObjPlayerBattle;
  plat::Ref<plat::Text> TextBattlePlayerName, TextBattleEnemyName;
  plat::Ref<plat::Image> ImgBattleWin, ImgBattleLose;
  plat::Ref<plat::Text> TxtHpLost;
  plat::Ref<plat::GameObject> ObjWinStreak;
  plat::Ref<plat::Text> TxtWinStreak;
  std::shared_ptr<plat::Sprite> SpBronze, SpSliver, SpGold;
  std::string KeyStr;

  // Shows exactly that layout; its "ImageB" marks an entry about the local player.
  void ShowLayout(plat::GameObject* layout, bool own);

 protected:
  void onAwake() override;
};

class BattleViewRecord : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewRecord>(*this); }

  static constexpr float kLife = 5;        // every entry's t
  static constexpr float kRowHeight = 60;  // between entries

  plat::Ref<plat::RectTransform> Parent;
  plat::Ref<BattleViewRecordSlot> RecordSlotPre;
  std::vector<plat::Ref<BattleViewRecordSlot>> RecordSlots;  // oldest first

  void ShowUnitLvUp(const QelBrainData_Unit& unit);
  // The fight's entry, and the streak's when the player's win streak is 5 or 10.
  void ShowBattleResult(const QelBrainData_Player& player, bool won, int hpLost);
  // A new entry under Parent, the entries laid out again, its life started.
  BattleViewRecordSlot* CreateNewRecord(float t);
  bool IsHaveSameSlot(const std::string& key) const;
  void DestroySlot(BattleViewRecordSlot* slot);

  // The HP lost as the entry shows it: " (-p)" in #FF0000 below 10 %, in #b30000 from 10 %, and
  // bold with "!" from 20 %; p is the share of the full life, rounded half up.
  struct HpLostLook {
    std::string m_Text;
    bool m_Bold = false;
  };
  static HpLostLook HpLostLookOf(int hpLost, float fullLife);
  static bool IsStreakShown(int winStreak) { return winStreak == 5 || winStreak == 10; }

 protected:
  void onAwake() override;

 private:
  void SetBattleRecord(BattleViewRecordSlot& slot, bool won, const QelBrainData_Player& player, const QelBrainData_Player* enemy,
                       int round, int hpLost, const std::string& key);
  void SetBattleWinStreak(BattleViewRecordSlot& slot, const QelBrainData_Player& player, const std::string& name, int streak);
  plat::Routine Life(plat::Ref<BattleViewRecordSlot> slot, float t);
  int m_Made = 0;
};
