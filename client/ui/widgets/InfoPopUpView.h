// The battle's tooltip (a title and a body explaining a synergy, a skill or an item, placed at a
// fixed spot or beside a target) and InfoText, a text with one clickable link area near its end
// whose brackets are not shown.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"
#include "platform/ui/Events.h"
#include "platform/ui/Text.h"

namespace plat {
class Animator;
class RectTransform;
}  // namespace plat
class PointerClickEvent;
class QelBrainData_Player;
class TableItemData;
class TableSkillData;
class TableSynergyData;

// The synergy's name and its general line plus one line per tier (up to the last tier with a
// required count above 0); for `colouredTiers` > 0 the lines 1..colouredTiers are coloured.
std::string SynergyTierLines(const TableSynergyData& synergy, int colouredTiers);

class InfoPopUpView : public UIView {
 public:
  plat::Ref<plat::Animator> AnimWindow;
  plat::Vec2 FixedPosition;
  plat::Ref<PointerClickEvent> BtnBg;
  plat::Ref<plat::RectTransform> RectWindow;
  plat::Ref<plat::Text> TextTitle, TextContent;
  plat::Ref<plat::GameObject> highlightObj;
  float topDownHeight = 0;
  float TopDownRatio = 0.73f;

  void ShowFixed(const QelBrainData_Player* player, const TableSynergyData& synergy, plat::GameObject* highlight, int offset);
  void ShowFixed(const TableSkillData& skill, plat::GameObject* highlight, int offset);
  void ShowFixed(const TableItemData& item, plat::GameObject* highlight, int offset);
  void ShowFixed(const std::string& title, const std::string& body, plat::GameObject* highlight, int offset);
  void Show(const TableSynergyData& synergy, plat::Transform& target, plat::GameObject* highlight, int offset);
  void Show(const TableSkillData& skill, plat::Transform& target, plat::GameObject* highlight, int offset);
  void Show(const TableItemData& item, plat::Transform& target, plat::GameObject* highlight, int offset);
  void Show(const std::string& title, const std::string& body, plat::Transform& target, plat::GameObject* highlight, int offset);
  void Show(const std::string& title, const std::string& body, plat::Vec3 point, plat::GameObject* highlight, int offset);

  // Switches the highlight off, closes the view and tells the client to close the synergy rows.
  void Close();
  void ClickBg(plat::PointerEventData& e);
  void SwitchHighlight(bool show, plat::GameObject* highlight);
  void SetAnchorPos(int offset);
  bool HandleEscape() override {
    Close();
    return true;
  }

 protected:
  void onAwake() override;

 private:
  void Write(const std::string& title, const std::string& body);
  plat::Routine SetPos(plat::Vec3 point, int offset);
};

class InfoText : public plat::Text, public plat::PointerClickHandler {
 public:
  struct Bounds2D {
    plat::Vec2 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    plat::Vec2 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    void AddPoint(plat::Vec2 p);
    bool Inside(plat::Vec2 p) const { return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y; }
  };
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<InfoText>(*this); }

  // The game's page; a setting may replace it.
  std::vector<std::string> _links{"https://www.facebook.com/"};
  std::vector<Bounds2D> bounds;
  float ratio = 1;

  // The text without its brackets.
  std::string LaidOutText() const override;
  // Rebuilds the link area from the current layout; the drawing does so whenever the layout
  // changed (the text, its size and style, its rectangle or the screen), never for nothing.
  void RebuildLinks();
  void Draw(std::vector<plat::UIDrawItem>& out, float alpha) override;
  void OnPointerClick(plat::PointerEventData& e) override;

 private:
  // What the link area was built for.
  std::string LayoutKey() const;
  std::string m_LinksBuiltFor;
};
