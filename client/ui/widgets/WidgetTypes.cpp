// Factories of the battle widgets' components for asset data files, and their stand-in pictures.
#include "client/ui/widgets/WidgetTypes.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "client/ui/framework/StandInArt.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIComponents.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/screens/ViewFields.h"
#include "client/ui/widgets/CardDetailView.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "client/ui/widgets/EnemySynergyView.h"
#include "client/ui/widgets/FloatingView.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableItem.h"
#include "config/TableSkill.h"
#include "config/TableSynergy.h"
#include "platform/anim/Animation.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/DataValues.h"
#include "platform/assets/Resources.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/standin/StandIns.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/Widgets.h"

namespace {

using Json = nlohmann::json;

std::string PathOfValue(const Json& v, const char* key) {
  if (!v.is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a path");
  return v.get<std::string>();
}

template <class Owner>
void BindTransform(Owner& owner, const Json& p, const char* key, plat::Ref<plat::Transform> Owner::*field) {
  // The key is optional: without it the reference stays empty.
  if (!p.contains(key)) return;
  // The callback writes through the self it is handed and captures just the member pointer, so it
  // holds no reference to this owner.
  owner.template BindChildOf<Owner>(PathOfValue(p.at(key), key), [field](Owner& self, plat::GameObject& o) {
    self.*field = &o.GetTransform();
    return true;
  });
}
template <class Owner>
void BindRect(Owner& owner, const Json& p, const char* key, plat::Ref<plat::RectTransform> Owner::*field) {
  if (!p.contains(key)) return;
  owner.template BindChildOf<Owner>(PathOfValue(p.at(key), key), [field](Owner& self, plat::GameObject& o) {
    self.*field = &plat::RectTransform::Of(o);
    return true;
  });
}
const Json& Array(const Json& p, const char* key) {
  // Static, because the function returns a reference; a local array would be gone by the time the
  // caller reads it.
  static const Json empty = Json::array();
  if (!p.contains(key)) return empty;
  // A missing key counts as an empty list, but a value of another type is an error that names the
  // key.
  if (!p.at(key).is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array");
  return p.at(key);
}
template <class T, std::size_t N, class Owner>
void BindEach(Owner& owner, const Json& p, const char* key, std::array<plat::Ref<T>, N> Owner::*fields) {
  const Json& a = Array(p, key);
  // Fewer paths than N leave the remaining entries empty; more would write past the array, so they
  // are refused before anything is bound.
  if (a.size() > N) throw std::runtime_error(std::string("\"") + key + "\" has too many paths");
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!PathOfValue(a[i], key).empty())  // "" leaves that entry empty
      owner.template BindChildOf<Owner>(PathOfValue(a[i], key), [fields, i](Owner& self, plat::GameObject& o) {
        // The index was captured by value, so each callback fills its own entry, whenever it runs.
        T* c = o.GetComponent<T>();
        (self.*fields)[i] = c;
        // Reports failure when the object has no T, unlike the transform and object binders, which
        // accept whatever object the path leads to.
        return c != nullptr;
      });
}
template <std::size_t N, class Owner>
void BindObjects(Owner& owner, const Json& p, const char* key, std::array<plat::Ref<plat::GameObject>, N> Owner::*fields) {
  const Json& a = Array(p, key);
  if (a.size() > N) throw std::runtime_error(std::string("\"") + key + "\" has too many paths");
  // Paths are passed on as they are, an empty one included, whereas BindEach skips those.
  for (std::size_t i = 0; i < a.size(); ++i)
    owner.template BindChildOf<Owner>(PathOfValue(a[i], key), [fields, i](Owner& self, plat::GameObject& o) {
      (self.*fields)[i] = &o;
      return true;
    });
}
plat::Color ColorOf(const Json& v) {
  // Three numbers mean an opaque colour: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw std::runtime_error("a colour must be [r, g, b(, a)]");
  return {plat::DataFloatValue(v[0], "colour"), plat::DataFloatValue(v[1], "colour"), plat::DataFloatValue(v[2], "colour"),
          v.size() == 4 ? plat::DataFloatValue(v[3], "colour") : 1.0f};
}
std::shared_ptr<plat::Sprite> SpriteOf(plat::Engine& e, const Json& v) {
  // A value that is not a string makes the JSON library throw here.
  return e.Service<plat::Resources>().Load<plat::Sprite>(v.get<std::string>());
}

using viewfields::Kind;

}  // namespace

void RegisterWidgetTypes(plat::ComponentTypes& types) {
  // The type names and property keys in these calls are the format of the data files: changing one
  // means changing the templates that use it, while the C++ members can be renamed freely.
  Kind<FloatingView>(types, "FloatingView", [](FloatingView& v, const Json& p) {
    viewfields::Object(v, p, "battleStatus", &FloatingView::m_GoBattleStatusTemplate);
    viewfields::Object(v, p, "benchStatus", &FloatingView::m_GoBenchStatusTemplate);
    viewfields::Object(v, p, "criticalPopup", &FloatingView::m_GoCriticalPopupTemplate);
    // The sprites are loaded while the component is being built and kept in the order of the list,
    // so their paths have to be known to the resources before a template is read.
    for (const std::string& s : viewfields::Names(p, "lvBgSprites"))
      v.LvBgSprites.push_back(v.GetEngine().Service<plat::Resources>().Load<plat::Sprite>(s));
    if (p.contains("allyHpBar")) v.m_SpeALlyHpBar = SpriteOf(v.GetEngine(), p.at("allyHpBar"));
    if (p.contains("enemyHpBar")) v.m_SpeEnemyHpBar = SpriteOf(v.GetEngine(), p.at("enemyHpBar"));
  });
  Kind<ChooseItemView>(types, "ChooseItemView", [](ChooseItemView& v, const Json& p) {
    viewfields::Fields(v, p, "offers", &ChooseItemView::ItemHandlers);
    viewfields::Field(v, p, "title", &ChooseItemView::TextTitle);
    viewfields::Field(v, p, "timer", &ChooseItemView::TxtPhaseTimer);
    viewfields::Object(v, p, "noItemTip", &ChooseItemView::NoItemTip);
    viewfields::Field(v, p, "close", &ChooseItemView::BtnClose);
  });
  Kind<ChooseItemHandler>(types, "ChooseItemHandler", [](ChooseItemHandler& h, const Json& p) {
    viewfields::Field(h, p, "button", &ChooseItemHandler::BtnItem);
    viewfields::Field(h, p, "title", &ChooseItemHandler::TextTitle);
    viewfields::Field(h, p, "info", &ChooseItemHandler::TextInfo);
    viewfields::Field(h, p, "bg", &ChooseItemHandler::ImgBg);
    viewfields::Field(h, p, "icon", &ChooseItemHandler::ImgIcon);
    viewfields::Object(h, p, "lock", &ChooseItemHandler::LockObj);
    viewfields::Object(h, p, "lock2", &ChooseItemHandler::LockObj2);
    viewfields::Field(h, p, "selecting", &ChooseItemHandler::ImgSelecting);
  });
  Kind<InfoPopUpView>(types, "InfoPopUpView", [](InfoPopUpView& v, const Json& p) {
    viewfields::Field(v, p, "animator", &InfoPopUpView::AnimWindow);
    if (p.contains("fixedPosition")) {
      const Json& a = p.at("fixedPosition");
      // Exactly two numbers are accepted. SetAnchorPos adds the caller's offset to the second one.
      if (!a.is_array() || a.size() != 2) throw std::runtime_error("\"fixedPosition\" must be [x, y]");
      v.FixedPosition = {plat::DataFloatValue(a[0], "fixedPosition"), plat::DataFloatValue(a[1], "fixedPosition")};
    }
    viewfields::Field(v, p, "background", &InfoPopUpView::BtnBg);
    BindRect(v, p, "window", &InfoPopUpView::RectWindow);
    viewfields::Field(v, p, "title", &InfoPopUpView::TextTitle);
    viewfields::Field(v, p, "content", &InfoPopUpView::TextContent);
    // The default repeats the member's own initial value, so keep the two equal. The ratio has to
    // be set before onAwake, which works it into topDownHeight.
    v.TopDownRatio = plat::DataFloat(p, "topDownRatio", 0.73f, 0, 1);
  });
  Kind<InfoText>(types, "InfoText", [](InfoText& t, const Json& p) {
    t.SetText(p.value("text", std::string()));
    t.m_FontSize = plat::DataInt(p, "fontSize", 14, 0, 4096);
    if (p.contains("color")) t.SetColor(ColorOf(p.at("color")));
    // MiddleCenter is the one alignment recognised; other names leave the text's alignment as it
    // was.
    if (p.value("alignment", std::string()) == "MiddleCenter") t.m_Alignment = plat::TextAnchor::MiddleCenter;
    if (p.contains("links")) {
      // A given list replaces the built-in link. Without the clearing, that link would keep index
      // 0, the one the clickable area opens. An empty list leaves the area without effect.
      t._links.clear();
      for (const Json& l : Array(p, "links")) t._links.push_back(l.get<std::string>());
    }
  });
  Kind<CardDetailView>(types, "CardDetailView", [](CardDetailView& v, const Json& p) {
    viewfields::Field(v, p, "close", &CardDetailView::BtnClose);
    viewfields::Field(v, p, "title", &CardDetailView::TxtTitle);
    viewfields::Field(v, p, "heroTitle", &CardDetailView::TxtHeroTitle);
    viewfields::Field(v, p, "titleOutline", &CardDetailView::TitleOutline);
    viewfields::Field(v, p, "titleShadow", &CardDetailView::TitleShadow);
    // The colours are appended in the order of the data, and a missing key adds none.
    for (const Json& c : Array(p, "titleColors")) v.TitleColors.push_back(ColorOf(c));
    viewfields::Object(v, p, "stats", &CardDetailView::CardStats);
    viewfields::Object(v, p, "infos", &CardDetailView::CardInfos);
    viewfields::Field(v, p, "hp", &CardDetailView::TxtHp);
    viewfields::Field(v, p, "damage", &CardDetailView::TxtDamagePower);
    viewfields::Field(v, p, "magBlock", &CardDetailView::TxtMagBlock);
    viewfields::Field(v, p, "phyBlock", &CardDetailView::TxtPhyBlock);
    viewfields::Field(v, p, "atkInterval", &CardDetailView::TxtAtkInterval);
    viewfields::Field(v, p, "atkRange", &CardDetailView::TxtAtkRange);
    BindObjects(v, p, "arrows", &CardDetailView::BtnArrows);
    // Path i fills entry i, so the order in the data decides which tab is which; an empty path
    // keeps the later ones in their places.
    BindEach(v, p, "tabs", &CardDetailView::BtnDesc);
    BindEach(v, p, "tabIcons", &CardDetailView::BtnIcons);
    BindEach(v, p, "tabTexts", &CardDetailView::BtnTexts);
    BindTransform(v, p, "modelRoot", &CardDetailView::m_3DRoot);
    viewfields::Field(v, p, "descTitle", &CardDetailView::TxtDescTitle);
    viewfields::Field(v, p, "descDetail", &CardDetailView::TxtDescDetail);
    viewfields::Field(v, p, "quote", &CardDetailView::TxtUnitQuote);
    viewfields::Field(v, p, "coin", &CardDetailView::TxtCoinNum);
    BindEach(v, p, "stars", &CardDetailView::TglLv);
    BindEach(v, p, "starTexts", &CardDetailView::TxtLv);
    viewfields::Field(v, p, "left", &CardDetailView::BtnLeft);
    viewfields::Field(v, p, "right", &CardDetailView::BtnRight);
    viewfields::Field(v, p, "unlock", &CardDetailView::BtnUnlock);
    viewfields::Field(v, p, "slider", &CardDetailView::SliderStar);
    viewfields::Field(v, p, "sliderText", &CardDetailView::SliderStarText);
  });
  Kind<EnemySynergyView>(types, "EnemySynergyView", [](EnemySynergyView& v, const Json& p) {
    BindRect(v, p, "content", &EnemySynergyView::SynergyContent);
    viewfields::Field(v, p, "name", &EnemySynergyView::TxtName);
    BindRect(v, p, "background", &EnemySynergyView::RtBg);
  });
  Kind<UnitInfoView>(types, "UnitInfoView", [](UnitInfoView& v, const Json& p) {
    viewfields::Field(v, p, "name", &UnitInfoView::TxtName);
    viewfields::Field(v, p, "damage", &UnitInfoView::TxtDamage);
    viewfields::Field(v, p, "physicResist", &UnitInfoView::TxtPhysicResist);
    viewfields::Field(v, p, "magicResist", &UnitInfoView::TxtMagicResist);
    viewfields::Field(v, p, "hp", &UnitInfoView::TxtHp);
    viewfields::Field(v, p, "mp", &UnitInfoView::TxtMp);
    viewfields::Field(v, p, "hpBar", &UnitInfoView::ImgHp);
    viewfields::Field(v, p, "mpBar", &UnitInfoView::ImgMp);
    viewfields::Field(v, p, "icon", &UnitInfoView::ImgIcon);
    viewfields::Objects(v, p, "stars", &UnitInfoView::Stars);
    viewfields::Objects(v, p, "features", &UnitInfoView::Features);
    viewfields::Field(v, p, "close", &UnitInfoView::BtnClose);
    viewfields::Field(v, p, "hideDetail", &UnitInfoView::BtnHideDetail);
    viewfields::Object(v, p, "detail", &UnitInfoView::FeatureDetail);
  });
  Kind<CardDisplayer>(types, "CardDisplayer", [](CardDisplayer& d, const Json& p) {
    // The size counts just for textures created below; one that is found under its name keeps its
    // own size.
    int w = 256, h = 256;
    if (p.contains("textureSize")) {
      const Json& s = p.at("textureSize");
      if (!s.is_array() || s.size() != 2) throw std::runtime_error("\"textureSize\" must be [w, h]");
      w = plat::DataIntValue(s[0], "textureSize", 1, 4096);
      h = plat::DataIntValue(s[1], "textureSize", 1, 4096);
    }
    for (const Json& n : Array(p, "renderTextures")) {
      const std::string name = n.get<std::string>();
      plat::Resources& res = d.GetEngine().Service<plat::Resources>();
      // Looks the name up first, so displayers that name the same texture share it. The result is
      // null both when nothing is found and when the texture is not a render texture.
      auto rt = std::dynamic_pointer_cast<plat::RenderTexture>(res.Load<plat::Texture>(name));
      if (!rt) {
        rt = std::make_shared<plat::RenderTexture>(name, w, h);
        // Adding it under its name is what lets the next lookup find it.
        res.Add(name, rt);
      }
      d.RenderTextureList.push_back(rt);
    }
  });
}

void AddStandInIcon(plat::Resources& resources, const std::string& path) {
  if (path.empty() || resources.Contains(path)) return;
  constexpr int kSize = 64;
  // The part after the last slash: "Icon/Unit/abc" gives "abc". Without a slash find_last_of
  // returns npos, and adding 1 wraps it to 0, which takes the whole path.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  // Drawn art is preferred; the generated picture below is the fallback for paths that have none.
  if (const auto art = IconArtFor(path)) {
    resources.Add(path, std::make_shared<plat::Sprite>(name, DrawIconArt(*art, name, kSize), plat::Vec2{kSize, kSize}));
    return;
  }
  const plat::Color fill = plat::NameColor(name);
  // The frame keeps 35 % of each channel and the mark lies halfway to white: a channel of 0.4
  // becomes 0.14 and 0.7, so both stand out from the fill.
  const plat::Color dark{fill.r * 0.35f, fill.g * 0.35f, fill.b * 0.35f, 1};
  const plat::Color light{0.5f + fill.r * 0.5f, 0.5f + fill.g * 0.5f, 0.5f + fill.b * 0.5f, 1};
  auto tex = std::make_shared<plat::PixelTexture>(name, kSize, kSize, fill);
  // A frame, and a mark picked by the name: a diamond, a ring, a cross or bars.
  const unsigned mark = static_cast<unsigned>(std::hash<std::string>()(name) % 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Measured from pixel 32, so both run from -32 to 31.
      const int dx = x - kSize / 2, dy = y - kSize / 2;
      // Five pixels along each edge: 0 to 4 and 59 to 63.
      const bool frame = x < 5 || y < 5 || x >= kSize - 5 || y >= kSize - 5;
      bool on = false;
      switch (mark) {
        case 0: on = std::abs(dx) + std::abs(dy) < 18; break;
        // Compares squared distances, which avoids a square root: the ring lies between radius 10
        // and radius 18.
        case 1: on = dx * dx + dy * dy < 18 * 18 && dx * dx + dy * dy > 10 * 10; break;
        // The first test gives two endless strips 9 pixels wide, the other two cut them off 19
        // pixels from the centre.
        case 2: on = (std::abs(dx) < 5 || std::abs(dy) < 5) && std::abs(dx) < 20 && std::abs(dy) < 20; break;
        // Six-pixel columns, every second one lit: dx = -6 to -1 gives 12 to 17, column 2, lit; dx
        // = 0 to 5 gives column 3, dark. The bounds are tested first and keep dx + 18 above 0, so
        // the division does not round negative values into column 0.
        default: on = std::abs(dy) < 18 && std::abs(dx) < 18 && ((dx + 18) / 6) % 2 == 0; break;
      }
      // The frame takes precedence over the mark; pixels in neither keep the fill colour the
      // texture was created with.
      if (frame) tex->SetPixel(x, y, dark);
      else if (on) tex->SetPixel(x, y, light);
    }
  resources.Add(path, std::make_shared<plat::Sprite>(name, tex, plat::Vec2{kSize, kSize}));
}

namespace {

void AddBar(plat::Resources& resources, const std::string& path, plat::Color top, plat::Color bottom) {
  constexpr int kW = 64, kH = 16;
  auto tex = std::make_shared<plat::PixelTexture>(path, kW, kH);
  for (int y = 0; y < kH; ++y) {
    // Dividing by kH - 1 lets the last row reach the top colour exactly. For the HpAlly bar's red,
    // row 0 gets 0.1, row 5 about 0.22 and row 15 0.45.
    const float t = static_cast<float>(y) / (kH - 1);
    // The alpha is fixed at 1, whatever the two given colours hold.
    const plat::Color c{bottom.r + (top.r - bottom.r) * t, bottom.g + (top.g - bottom.g) * t, bottom.b + (top.b - bottom.b) * t, 1};
    for (int x = 0; x < kW; ++x) tex->SetPixel(x, y, c);
  }
  // Added without asking whether the path is taken, unlike the icons.
  resources.Add(path, std::make_shared<plat::Sprite>(path, tex, plat::Vec2{kW, kH}));
}

}  // namespace

void RegisterWidgetStandIns(plat::Resources& resources) {
  // The paths are what the templates' sprite properties refer to, so they have to agree with the
  // data files.
  AddBar(resources, "UI/Widget/HpAlly", {0.45f, 0.95f, 0.4f, 1}, {0.1f, 0.55f, 0.15f, 1});
  AddBar(resources, "UI/Widget/HpEnemy", {1.0f, 0.45f, 0.35f, 1}, {0.65f, 0.1f, 0.1f, 1});
  AddBar(resources, "UI/Widget/Mana", {0.45f, 0.7f, 1.0f, 1}, {0.1f, 0.3f, 0.8f, 1});
  AddBar(resources, "UI/Widget/Channel", {1.0f, 0.95f, 0.5f, 1}, {0.8f, 0.6f, 0.1f, 1});
  AddBar(resources, "UI/Widget/LvBg2", {0.75f, 0.78f, 0.85f, 1}, {0.45f, 0.48f, 0.55f, 1});
  AddBar(resources, "UI/Widget/LvBg3", {1.0f, 0.85f, 0.4f, 1}, {0.7f, 0.5f, 0.1f, 1});
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  // Tries each number from 0 to 255 and skips those for which the table has no row.
  for (int spec = 0; spec < 256; ++spec)
    if (const TableSynergyData* row = config.GetTableSynergy().GetSynergyData(static_cast<eUnitSpec>(spec)))
      AddStandInIcon(resources, "Icon/Card/" + row->Ref().m_Icon);
  for (int id : config.GetAllItemIds())
    if (const TableItemData* row = config.GetItemData(id)) AddStandInIcon(resources, "Icon/Items/" + row->Ref().m_Icon);
  // Goes through the row of each level, since levels may have icons of their own; where they share
  // one, AddStandInIcon returns early for the repeats.
  for (const auto& [id, levels] : config.GetSkillIds())
    for (const auto& [lv, row] : levels) AddStandInIcon(resources, "Icon/skill/" + row->Ref().IconName);
  TableUnit& units = config.GetTableUnit();
  for (int id : units.GetUnitIdList())
    for (const TableUnit::TableUnitData* row : units.GetUnitData(id)) AddStandInIcon(resources, "Icon/Unit/" + row->Ref().m_Icon);
}

UIMgr* InstallWidgetViews(plat::Engine& engine, const std::filesystem::path& dataFolder, std::string& error) {
  plat::ComponentTypes& types = engine.Service<plat::ComponentTypes>();
  // Each group of types is recognised by one of its names, so a group that was registered earlier
  // is not registered again. Removing one of these three names from its group would defeat the
  // check.
  if (!types.Has("Canvas")) plat::RegisterUITypes(types);
  if (!types.Has("UILTxt")) RegisterViewTypes(types);
  if (!types.Has("FloatingView")) RegisterWidgetTypes(types);
  // Has to come before the templates, whose FloatingView loads its sprites as it is built.
  RegisterWidgetStandIns(engine.Service<plat::Resources>());
  // Loads the general templates before the widgets' own, and the first folder that fails ends the
  // installation with its path in the error.
  for (const char* folder : {"ui", "ui/widgets"})
    if (!LoadViewTemplates(engine, dataFolder / folder)) {
      error = "the view templates of " + (dataFolder / folder).string() + " did not load";
      return nullptr;
    }
  // The language is loaded after the text files were added, and not at all when none were found.
  // Either failure gives the same message. What was registered up to here stays registered.
  if (AddTextResources(engine.Service<plat::Resources>(), dataFolder / "texts") == 0 ||
      !TextManager::Instance().LoadLanguage(TextManager::EN)) {
    error = "no texts in " + (dataFolder / "texts").string();
    return nullptr;
  }
  // Created last, so a failed installation leaves no manager behind. The component lives on an
  // engine object, so the caller gets a pointer to use, not to delete; error is left untouched on
  // success.
  return &engine.CreateObject("UIMgr").AddComponent<UIMgr>();
}
