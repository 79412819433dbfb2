// The battle's unit information panel ("BattleChessinfoView"): a unit's name, stars and sale
// price, its damage, range, HP and attack interval with what its items and its player's
// synergies add, its synergy and skill icons (each opens a tooltip), two equipment cells (an
// enemy's copy reads the cell it mirrors), the skill cooldown of a live unit, pages over the
// stacked copies of a bench slot, and the item picker from which the local player equips an
// own board unit from the bag. The battle view opens and refills it; it reads brains and tables
// only, and the one input it causes is a picker slot's equip command. A unit comes from a
// source: -1 a shop card, 0 to 5 a bench slot, 10 the board.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "simulation/state/QelBrainData_Player.h"

namespace plat {
class Animator;
class Button;
class Image;
class RawImage;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
struct PointerEventData;
}  // namespace plat
class BattleViewItemSlot;
class ChessInfoView;
class PointerClickEvent;
class QelBrainData_Unit;
class TableItemData;
class TableSkillData;
class TableSynergyData;

// One equipment cell: an item (id above 0), the add button (0) or nothing (-1).
class ChessInfoItem : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<ChessInfoItem>(*this); }
  plat::Ref<plat::GameObject> Icon;
  plat::Ref<plat::Image> ImgBg;
  plat::Ref<plat::RawImage> ImgIcon;
  plat::Ref<plat::Image> ImgBtnAdd;
  plat::Ref<plat::GameObject> Highlight;
  plat::Ref<plat::Button> BtnItem, BtnItemAdd;
  plat::Ref<ChessInfoView> InfoView;
  const TableItemData* itemData = nullptr;
  int itemId = -1;

  void Set(ChessInfoView* panel, int id);
  void ClickItem();
  void ClickItemAdd();

 protected:
  void onAwake() override;
};

// The item picker: the own bag's items, each with an equip button for the panel's unit.
class ChessInfoItemView : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<ChessInfoItemView>(*this); }
  plat::Ref<plat::RectTransform> RectWindow;
  plat::Ref<ChessInfoView> InfoView;
  plat::Ref<plat::RectTransform> ItemParent;
  plat::Ref<BattleViewItemSlot> CandidateItem;
  plat::Ref<plat::ScrollRect> ScrollItems;
  bool IsShowing = false;
  std::vector<plat::Ref<BattleViewItemSlot>> mItems;

  // Fills and shows the picker; an empty bag closes it (with the hint, a toast).
  void Show(bool showNoItemHint);
  void Close();
  static constexpr plat::Vec2 kTallWindow{520, 270}, kShortWindow{520, 150};
};

class ChessInfoView : public UIView {
 public:
  // ---- Set in the template ----
  plat::Ref<plat::RectTransform> RectWindow;
  plat::Ref<plat::Animator> AnimWindow;
  plat::Ref<ChessInfoItemView> ItemView;
  plat::Ref<plat::Text> TextPowerLv;  // the sale price
  plat::Ref<plat::Text> TxtUnitName;
  std::vector<plat::Ref<plat::Image>> Stars;
  std::shared_ptr<plat::Sprite> SpBronze, SpSliver, SpGold;
  plat::Ref<plat::GameObject> AvatarParent;
  plat::Ref<plat::Image> ImgUnitAvatar;
  std::vector<plat::Ref<plat::Text>> TextStats;  // damage, range, HP, attack interval
  std::vector<plat::Color> TextStateColor;       // [0] plain, [1] improved
  plat::Ref<plat::GameObject> Items;
  std::vector<plat::Ref<ChessInfoItem>> EquipItems;
  std::vector<plat::Ref<plat::Button>> Synergies;  // 0..2 the synergies, 3 the skill
  std::vector<plat::Ref<plat::GameObject>> SynergyLights;
  plat::Ref<plat::Image> ImgSkillCd;
  plat::Ref<plat::Text> TextSkillCd;
  plat::Ref<PointerClickEvent> BtnClose;
  plat::Ref<plat::GameObject> GoPageRoot, PageIndicatorRoot;
  plat::Ref<plat::Button> BtnPageLeft, BtnPageRight;

  // ---- What it shows ----
  bool closePopupWhenClosed = false;
  std::optional<std::vector<QelItemIdList>> curHomeSlotItems;  // one list per stacked copy
  int curHomeSlotStackIdx = 0;
  std::vector<plat::Ref<plat::GameObject>> curActivePageIndicators;

  // Opens or refills the panel; the unit it already shows from the same source is left as it
  // is, unless another live unit is given.
  void ShowUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& row, int source,
                    bool closePopupWhenOpen, bool closePopupWhenClosed, bool initHome);
  void UpdateUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& row, int source, bool initHome);
  void Reset();
  void Close();
  void CloseBoard();
  bool HandleEscape() override;
  void ClickItemAdd();
  void ClickSynergy(const TableSynergyData& synergy, plat::GameObject* light);
  void ClickSkill(const TableSkillData& skill);
  void ClickBgCheck(plat::PointerEventData& e);
  void ClickBgBtn(plat::PointerEventData& e);
  void shiftPage(int n);
  void SetStats(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& row);
  void SetSynergyAndSkill(const TableUnit::TableUnitData& row);
  void SetEquipItems(const QelBrainData_Unit* unitBrain, int source);

  // The player whose synergies count for a unit: its own player for the own side, that player's
  // opponent for an enemy copy, none otherwise.
  static const QelBrainData_Player* OwnerOf(const QelBrainData_Unit& unit);
  // The stat lines' numbers for a unit (what SetStats writes).
  struct Stats {
    float m_Low = 0, m_High = 0;  // damage with its bonuses
    int m_LowBonus = 0, m_HighBonus = 0;
    float m_MaxHp = 0;
    float m_Interval = 0;  // attack interval, never below 0
    bool m_IntervalImproved = false;
  };
  static Stats StatsOf(const QelBrainData_Unit& unit, const TableUnit::TableUnitStruct& row);
  // Text 612 without a range, else text 56 + ": " + the range with one decimal.
  static std::string RangeLine(float atkRange);

  bool Showing() const { return showing; }
  int FromSource() const { return fromSource; }
  int UnitCardId() const { return unitCardId; }
  std::int64_t UnitBrainId() const { return unitId; }
  int m_Fills = 0;  // how often it was filled (tests read it)

  static constexpr plat::Vec2 kWindow{520, 220}, kNeutralWindow{450, 220};

 protected:
  void onAwake() override;
  void onUpdate() override;

 private:
  const QelBrainData_Player* LocalPlayer() const;
  void WriteStat(std::size_t line, const std::string& text, bool improved);
  void UpdateSkillCd();

  int unitCardId = 0;
  std::int64_t unitId = 0;
  int fromSource = 0;
  bool showing = false;
  // What the synergy and skill buttons show now (their clicks act on it).
  const TableSynergyData* m_ShownSynergies[3] = {nullptr, nullptr, nullptr};
  const TableSkillData* m_ShownSkill = nullptr;
};
