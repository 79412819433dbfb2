// Factories of the battle screens' components for asset data files.
#include "client/battle_screens/BattleScreenTypes.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "client/battle_screens/BattleSettingView.h"
#include "client/battle_screens/BattleTransLoading.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/screens/ViewFields.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/anim/Animation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/Widgets.h"

namespace {

using Json = nlohmann::json;
using viewfields::Kind;

const Json& Array(const Json& p, const char* key) {
  static const Json empty = Json::array();
  if (!p.contains(key)) return empty;
  if (!p.at(key).is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array");
  return p.at(key);
}

std::vector<plat::Color> Colors(const Json& p, const char* key) {
  std::vector<plat::Color> out;
  for (const Json& v : Array(p, key)) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw std::runtime_error(std::string("\"") + key + "\" holds a colour that is not [r, g, b(, a)]");
    out.push_back({v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f});
  }
  return out;
}

template <class Owner>
void Rect(Owner& owner, const Json& p, const char* key, plat::Ref<plat::RectTransform>& field) {
  if (!p.contains(key)) return;
  owner.BindChild(viewfields::PathOf(p, key), [&field](plat::GameObject& o) {
    field = &plat::RectTransform::Of(o);
    return true;
  });
}

template <class Owner>
void Transform(Owner& owner, const Json& p, const char* key, plat::Ref<plat::Transform>& field) {
  if (!p.contains(key)) return;
  owner.BindChild(viewfields::PathOf(p, key), [&field](plat::GameObject& o) {
    field = &o.GetTransform();
    return true;
  });
}

template <class Owner>
void Rects(Owner& owner, const Json& p, const char* key, std::vector<plat::Ref<plat::RectTransform>>& fields) {
  const Json& list = Array(p, key);
  fields.resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
    owner.BindChild(list[i].get<std::string>(), [&fields, i](plat::GameObject& o) {
      fields[i] = &plat::RectTransform::Of(o);
      return true;
    });
  }
}

}  // namespace

void RegisterBattleScreenTypes(plat::ComponentTypes& types) {
  Kind<BattleView>(types, "BattleView", [](BattleView& v, const Json& p) {
    v.CoinColors = Colors(p, "coinColors");
    v.SellAreaColors = Colors(p, "sellAreaColors");
    viewfields::Field(v, p, "synergyView", &BattleView::SynergyView);
    viewfields::Field(v, p, "btnTopLeft", &BattleView::BtnTopLeft);
    viewfields::Field(v, p, "btnTopRight", &BattleView::BtnTopRight);
    viewfields::Field(v, p, "btnBackToSelf", &BattleView::BtnBackToSelf);
    viewfields::Field(v, p, "btnReturn", &BattleView::BtnReturn);
    viewfields::Field(v, p, "btnItem", &BattleView::BtnItem);
    viewfields::Field(v, p, "btnExit", &BattleView::BtnExit);
    viewfields::Field(v, p, "sellArea", &BattleView::ImgSellArea);
    viewfields::Field(v, p, "sellPrice", &BattleView::TextSellPrice);
    viewfields::Object(v, p, "itemTopParent", &BattleView::ItemTopParent);
    viewfields::Object(v, p, "cardTopParent", &BattleView::CardTopParent);
    viewfields::Object(v, p, "cardCostParent", &BattleView::CardCostParent);
    viewfields::Object(v, p, "dps", &BattleView::GODps);
    Rect(v, p, "cardParent", v.CardParent);
    Rect(v, p, "candidateCard", v.CandidateCard);
    Rects(v, p, "cardCosts", v.CardCosts);
    Rects(v, p, "cardSynergies", v.CardSynergies);
    viewfields::Fields(v, p, "cardBaseBgs", &BattleView::CardBaseBgs);
  });
  Kind<CardHandler>(types, "CardHandler", [](CardHandler& h, const Json& p) {
    viewfields::Field(h, p, "button", &CardHandler::BtnCard);
    Rect(h, p, "rect", h.RectT);
    Transform(h, p, "modelRoot", h.m_3DRoot);
    Rect(h, p, "modelRoot", h.m_3DRootRect);
    Transform(h, p, "fxRoot", h.m_FxRoot);
    viewfields::Fields(h, p, "refreshFx", &CardHandler::RefreshFx);
  });
  Kind<ChessInfoView>(types, "ChessInfoView", [](ChessInfoView& v, const Json& p) {
    viewfields::Field(v, p, "name", &ChessInfoView::TxtUnitName);
  });
  Kind<BattleViewSynergy>(types, "BattleViewSynergy", [](BattleViewSynergy&, const Json&) {});
  Kind<BattleSettingView>(types, "BattleSettingView", [](BattleSettingView& v, const Json& p) {
    viewfields::Field(v, p, "close", &BattleSettingView::m_btnClose);
    viewfields::Field(v, p, "quit", &BattleSettingView::m_btnQuitGame);
    viewfields::Field(v, p, "bgm", &BattleSettingView::m_sldBgm);
    viewfields::Field(v, p, "sfx", &BattleSettingView::m_sldSfx);
  });
  Kind<BattleTransLoading>(types, "BattleTransLoading", [](BattleTransLoading& v, const Json& p) {
    viewfields::Field(v, p, "anim", &BattleTransLoading::Anim);
  });
}

namespace {

plat::GameObject& UiChild(plat::GameObject& parent, const char* name, plat::Vec2 anchorMin, plat::Vec2 anchorMax, plat::Vec2 size,
                          plat::Vec2 at) {
  plat::GameObject& o = parent.GetEngine().CreateObject(name);
  o.GetTransform().SetParent(&parent.GetTransform(), false);
  plat::RectTransform& r = plat::RectTransform::Of(o);
  r.SetAnchors(anchorMin, anchorMax);
  r.SetSizeDelta(size);
  r.SetAnchoredPosition(at);
  return o;
}

plat::Image& Fill(plat::GameObject& o, plat::Color c) {
  plat::Image& img = o.AddComponent<plat::Image>();
  img.SetColor(c);
  img.SetRaycastTarget(false);
  return img;
}

}  // namespace

void RegisterBattleScreenStandIns(plat::Resources& resources) {
  const plat::Color qualities[5] = {{0.85f, 0.85f, 0.8f, 1}, {0.35f, 0.85f, 0.3f, 1}, {0.25f, 0.55f, 1, 1},
                                    {0.75f, 0.35f, 1, 1}, {1, 0.6f, 0.15f, 1}};
  for (int q = 1; q <= 5; ++q) {
    const plat::Color c = qualities[q - 1];
    const std::string name = "fx_BenchUnit_" + std::to_string(q);
    resources.Add(name, std::make_shared<plat::Template>(name, [c](plat::GameObject& root) {
      // Inside the card once scaled by 1.4.
      plat::RectTransform& r = plat::RectTransform::Of(root);
      r.SetSizeDelta({140, 196});
      plat::GameObject& marks = UiChild(root, "Marks", {0, 0}, {1, 1}, {0, 0}, {0, 0});
      Fill(UiChild(marks, "Owned", {1, 1}, {1, 1}, {16, 16}, {-12, -12}), {0.35f, 0.95f, 0.45f, 1});
      plat::GameObject& hint = UiChild(marks, "Combine", {1, 1}, {1, 1}, {22, 22}, {-14, -14});
      Fill(hint, {1, 0.82f, 0.25f, 1});
      plat::Text& three = UiChild(hint, "Text", {0, 0}, {1, 1}, {0, 0}, {0, 0}).AddComponent<plat::Text>();
      three.SetText("3");
      three.m_FontSize = 16;
      three.m_Bold = true;
      three.m_Alignment = plat::TextAnchor::MiddleCenter;
      three.SetColor({0.25f, 0.12f, 0, 1});
      three.SetRaycastTarget(false);
      // The frame in the quality's colour.
      const plat::Color edge{c.r, c.g, c.b, 0.9f};
      Fill(UiChild(root, "Top", {0, 1}, {1, 1}, {0, 3}, {0, -1.5f}), edge);
      Fill(UiChild(root, "Bottom", {0, 0}, {1, 0}, {0, 3}, {0, 1.5f}), edge);
      Fill(UiChild(root, "Left", {0, 0}, {0, 1}, {3, 0}, {1.5f, 0}), edge);
      Fill(UiChild(root, "Right", {1, 0}, {1, 1}, {3, 0}, {-1.5f, 0}), edge);
    }));
  }
}

bool InstallBattleScreenViews(plat::Engine& engine, const std::filesystem::path& dataFolder, std::string& error) {
  plat::ComponentTypes& types = engine.Service<plat::ComponentTypes>();
  if (!types.Has("Canvas")) plat::RegisterUITypes(types);
  if (!types.Has("UILTxt")) RegisterViewTypes(types);
  if (!types.Has("FloatingView")) RegisterWidgetTypes(types);
  if (!types.Has("BattleView")) RegisterBattleScreenTypes(types);
  RegisterBattleScreenStandIns(engine.Service<plat::Resources>());
  if (!LoadViewTemplates(engine, dataFolder / "ui" / "battle")) {
    error = "the view templates of " + (dataFolder / "ui" / "battle").string() + " did not load";
    return false;
  }
  return true;
}
