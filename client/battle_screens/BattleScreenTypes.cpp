// Factories of the battle screens' components for asset data files.
#include "client/battle_screens/BattleScreenTypes.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "client/battle_screens/BattleEndViews.h"
#include "client/battle_screens/BattleSettingView.h"
#include "client/battle_screens/BattleTransLoading.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewPopupInfo.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/battle_screens/BattleViewDpsRank.h"
#include "client/battle_screens/BattleViewItemSlot.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/UIComponents.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/screens/StandInPictures.h"
#include "client/ui/screens/ViewFields.h"
#include "platform/assets/DataValues.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/assets/AssetData.h"
#include "platform/anim/Animation.h"
#include "platform/assets/Resources.h"
#include "config/ConfigLibInterface.h"
#include "platform/ui/Layout.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/Widgets.h"

namespace {

using Json = nlohmann::json;
using viewfields::Kind;

// Lets callers loop over an optional list without a test of their own: a missing key yields one
// shared empty array, while a value that is present but not an array, null included, throws with
// the key's name. The result is a reference, either into p or to the static, so it must not be
// kept longer than p.
const Json& Array(const Json& p, const char* key) {
  static const Json empty = Json::array();
  if (!p.contains(key)) return empty;
  if (!p.at(key).is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array");
  return p.at(key);
}

std::vector<plat::Color> Colors(const Json& p, const char* key) {
  std::vector<plat::Color> out;
  for (const Json& v : Array(p, key)) {
    // Alpha is optional and defaults to 1, so [1, 0.5, 0] becomes {1, 0.5, 0, 1}. An entry of
    // another length makes the whole property throw instead of being skipped, so positions in the
    // result equal positions in the data.
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw std::runtime_error(std::string("\"") + key + "\" holds a colour that is not [r, g, b(, a)]");
    out.push_back({plat::DataFloatValue(v[0], key), plat::DataFloatValue(v[1], key), plat::DataFloatValue(v[2], key),
                   v.size() == 4 ? plat::DataFloatValue(v[3], key) : 1.0f});
  }
  return out;
}

// Each binding fills the component it is handed (a copy binds its own fields).
template <class Owner, class Member>
void Rect(Owner& owner, const Json& p, const char* key, plat::Ref<plat::RectTransform> Member::*field) {
  // A missing key leaves the field as it is. Member is deduced apart from Owner because a pointer
  // to an inherited field has the base class's type; with a single parameter the two deductions
  // would conflict for such a field.
  if (!p.contains(key)) return;
  // The lambda captures the pointer to member and not the owner, and writes through self.
  // Capturing owner here would make a copied component write into the one it was copied from.
  owner.template BindChildOf<Owner>(viewfields::PathOf(p, key), [field](Owner& self, plat::GameObject& o) {
    self.*field = &plat::RectTransform::Of(o);
    return true;
  });
}

template <class Owner, class Member>
void Transform(Owner& owner, const Json& p, const char* key, plat::Ref<plat::Transform> Member::*field) {
  // The same scheme as Rect, for members that hold the plain transform and not the rect transform.
  if (!p.contains(key)) return;
  owner.template BindChildOf<Owner>(viewfields::PathOf(p, key), [field](Owner& self, plat::GameObject& o) {
    self.*field = &o.GetTransform();
    return true;
  });
}

template <class Owner, class Member>
void Rects(Owner& owner, const Json& p, const char* key, std::vector<plat::Ref<plat::RectTransform>> Member::*fields) {
  // The vector gets its final length first and each callback then fills the one slot whose index
  // it captured, so the result does not depend on the order in which the callbacks run. With three
  // paths, slots 0, 1 and 2 exist before any child is bound. A missing key resizes the vector to
  // zero.
  const Json& list = Array(p, key);
  (owner.*fields).resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
    owner.template BindChildOf<Owner>(list[i].get<std::string>(), [fields, i](Owner& self, plat::GameObject& o) {
      // self may be another object than the owner that was resized above, so the index is checked
      // against its own vector before the write.
      if (i >= (self.*fields).size()) return false;
      (self.*fields)[i] = &plat::RectTransform::Of(o);
      return true;
    });
  }
}

// Sprites named by a property, loaded from the resources (none for a missing name).
std::vector<std::shared_ptr<plat::Sprite>> Sprites(plat::Component& c, const Json& p, const char* key) {
  // Gets one entry for each name in the order of the data, so an index into the result is also an
  // index into the property.
  std::vector<std::shared_ptr<plat::Sprite>> out;
  for (const std::string& name : viewfields::Names(p, key)) out.push_back(c.GetEngine().Service<plat::Resources>().Load<plat::Sprite>(name));
  return out;
}

// A hint that pops in, rises by `rise` canvas units over `length` seconds and fades out over the
// last `fade` seconds (on a canvas group or graphic of its object), from `alpha` to nothing.
std::shared_ptr<plat::AnimationClip> HintClip(const std::string& name, float length, float rise, float fade, float alpha) {
  return std::make_shared<plat::AnimationClip>(name, length, false, [=](float t) {
    plat::Pose pose;
    // The pop-in takes 0.2 s. Its curve starts at 0.7 and reaches 0.7 + 0.38 - 0.08 = 1 at u = 1,
    // so it meets the constant branch without a jump. Halfway, at u = 0.5, the scale is 0.87.
    const float u = std::min(t / 0.2f, 1.0f);
    const float s = u < 1 ? 0.7f + 0.38f * u - 0.08f * u * u : 1.0f;
    pose.m_Scale = {s, s, 1};
    // Divides by length, which must therefore be above zero. The min holds the hint at its full
    // rise if the clip is sampled past its end.
    pose.m_Position = {0, rise * std::min(t / length, 1.0f), 0};
    pose.m_HasAlpha = true;
    // With length 1.2 and fade 0.4 the alpha holds until 0.8 s, and at 1.0 s it is down to 1 - 0.2
    // / 0.4, half its value. A fade longer than the clip puts fadeFrom below zero, so the hint
    // starts partly faded: length 1 and fade 2 give half at t = 0. The floor of 0.001 avoids a
    // division by zero when fade is 0.
    const float fadeFrom = length - fade;
    pose.m_Alpha = t <= fadeFrom ? alpha : alpha * std::max(0.0f, 1 - (t - fadeFrom) / std::max(fade, 0.001f));
    return pose;
  });
}

// A banner's clip: it pops in over 0.2 s, stands, and shrinks away in the last 0.2 s of its length.
std::shared_ptr<plat::AnimationClip> BannerClip(const std::string& name, float length) {
  return std::make_shared<plat::AnimationClip>(name, length, false, [length](float t) {
    plat::Pose pose;
    float s = 1;
    if (t < 0.2f) {
      const float u = t / 0.2f;
      // Grows from 0.6 to 0.6 + 0.56 - 0.16 = 1, where the standing scale takes over without a
      // jump. At t = 0.1, u is 0.5 and the scale 0.84.
      s = 0.6f + 0.56f * u - 0.16f * u * u;
    } else if (t > length - 0.2f) {
      // In a clip of 2 s the shrinking starts at 1.8 s, and at 1.9 s the scale is 0.1 / 0.2 = 0.5.
      // The max keeps the scale from going negative past the end. In a clip shorter than 0.4 s the
      // two windows overlap, and the pop-in wins because it is tested first.
      s = std::max(0.0f, (length - t) / 0.2f);
    }
    pose.m_Scale = {s, s, 1};
    return pose;
  });
}

// A property that is left out gives a null sprite and no error, so the member this is assigned to
// ends up empty.
std::shared_ptr<plat::Sprite> SpriteOf(plat::Component& c, const Json& p, const char* key) {
  if (!p.contains(key)) return nullptr;
  return c.GetEngine().Service<plat::Resources>().Load<plat::Sprite>(viewfields::PathOf(p, key));
}

// Does the job of SpriteOf from an engine instead of a component, and checks the type itself, so a
// value that is not a string is reported under its key. A missing key is again null.
std::shared_ptr<plat::Sprite> SpriteAt(plat::Engine& e, const Json& p, const char* key) {
  if (!p.contains(key)) return nullptr;
  if (!p.at(key).is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a sprite name");
  return e.Service<plat::Resources>().Load<plat::Sprite>(p.at(key).get<std::string>());
}

// The counterpart of Sprites for callers that pass the engine; it keeps the order of the names in
// the same way.
std::vector<std::shared_ptr<plat::Sprite>> SpritesAt(plat::Engine& e, const Json& p, const char* key) {
  std::vector<std::shared_ptr<plat::Sprite>> out;
  for (const std::string& name : viewfields::Names(p, key)) out.push_back(e.Service<plat::Resources>().Load<plat::Sprite>(name));
  return out;
}

template <class Owner, class T, class Member>
void Component(Owner& owner, const Json& p, const char* key, plat::Ref<T> Member::*field) {
  if (!p.contains(key)) return;
  owner.template BindChildOf<Owner>(viewfields::PathOf(p, key), [field](Owner& self, plat::GameObject& o) {
    T* c = o.GetComponent<T>();
    // The field is assigned before the result is judged, so an object without a T leaves it null
    // and not pointing at an earlier target. The false return then reports the failure to the
    // binding code.
    self.*field = c;
    return c != nullptr;
  });
}

template <class Owner, class T, class Member>
void Components(Owner& owner, const Json& p, const char* key, std::vector<plat::Ref<T>> Member::*fields) {
  // Sized up front like the list in Rects, with one slot for each path, whether or not the
  // component is found later.
  const Json& list = Array(p, key);
  (owner.*fields).resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
    owner.template BindChildOf<Owner>(list[i].get<std::string>(), [fields, i](Owner& self, plat::GameObject& o) {
      if (i >= (self.*fields).size()) return false;
      // A child without the component still has its slot written, as null. The vector is not
      // shortened, so the entries after it keep their index, and users of the list have to check
      // each entry.
      T* c = o.GetComponent<T>();
      (self.*fields)[i] = c;
      return c != nullptr;
    });
  }
}

template <class Owner, class Member>
void Objects(Owner& owner, const Json& p, const char* key, std::vector<plat::Ref<plat::GameObject>> Member::*fields) {
  // The version for whole objects. There is no component to look up, so the callback returns false
  // only for an index outside the vector.
  const Json& list = Array(p, key);
  (owner.*fields).resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
    owner.template BindChildOf<Owner>(list[i].get<std::string>(), [fields, i](Owner& self, plat::GameObject& o) {
      if (i >= (self.*fields).size()) return false;
      (self.*fields)[i] = &o;
      return true;
    });
  }
}

template <class Owner, class Member>
void ObjectAt(Owner& owner, const Json& p, const char* key, plat::Ref<plat::GameObject> Member::*field) {
  if (!p.contains(key)) return;
  owner.template BindChildOf<Owner>(viewfields::PathOf(p, key), [field](Owner& self, plat::GameObject& o) {
    self.*field = &o;
    return true;
  });
}

// A pose of a key: "scale" [x, y, z], "position" [x, y, z], "alpha", "color".
plat::Pose PoseOf(const Json& k) {
  // Starts from a default pose, so whatever the key leaves out keeps the defaults of plat::Pose;
  // nothing is carried over from the key before it. The arrays are read with at(), so a scale or
  // position with fewer than three numbers throws instead of reading past the end.
  plat::Pose pose;
  if (k.contains("scale")) {
    const Json& v = k.at("scale");
    pose.m_Scale = {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>()};
  }
  if (k.contains("position")) {
    const Json& v = k.at("position");
    pose.m_Position = {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>()};
  }
  // Alpha and colour have a flag beside their value, set only when the key names them. This tells
  // a key that asks for alpha 1 apart from one that says nothing about alpha.
  if (k.contains("alpha")) {
    pose.m_HasAlpha = true;
    pose.m_Alpha = k.at("alpha").get<float>();
  }
  if (k.contains("color")) {
    const Json& v = k.at("color");
    pose.m_HasColor = true;
    // The fourth number is optional here too: [1, 0, 0] is an opaque red.
    pose.m_Color = {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>(), v.size() > 3 ? v.at(3).get<float>() : 1.0f};
  }
  return pose;
}

}  // namespace

// Ties each type name used in the asset data to a function that fills a component from its JSON
// properties. The strings are what the data files spell and the members are what the views read,
// and the two often differ, so a member can be renamed freely. A changed string is riskier: the
// helpers above accept a missing key, so old data would leave the field unbound without an error.
// Values of the wrong type throw.
void RegisterBattleScreenTypes(plat::ComponentTypes& types) {
  Kind<BattleView>(types, "BattleView", [](BattleView& v, const Json& p) {
    // Assigned without a test for the key, so data that omits it leaves an empty list, in place of
    // any default the class may have. An index into these lists is valid only as far as the data
    // goes.
    v.CoinColors = Colors(p, "coinColors");
    v.SellAreaColors = Colors(p, "sellAreaColors");
    viewfields::Field(v, p, "synergyView", &BattleView::SynergyView);
    viewfields::Field(v, p, "detailInfo", &BattleView::DetailInfo);
    viewfields::Field(v, p, "playerRank", &BattleView::PlayerRank);
    viewfields::Field(v, p, "recordView", &BattleView::RecordView);
    viewfields::Field(v, p, "popupInfo", &BattleView::PopupInfo);
    viewfields::Object(v, p, "watchingBg", &BattleView::WatchingBg);
    viewfields::Field(v, p, "btnTopLeft", &BattleView::BtnTopLeft);
    viewfields::Field(v, p, "btnTopRight", &BattleView::BtnTopRight);
    viewfields::Field(v, p, "btnBackToSelf", &BattleView::BtnBackToSelf);
    viewfields::Object(v, p, "watchingBg", &BattleView::WatchingBg);
    viewfields::Object(v, p, "aniWin", &BattleView::AniWin);
    viewfields::Object(v, p, "aniLose", &BattleView::AniLose);
    viewfields::Field(v, p, "animWinStreak", &BattleView::AnimWinStreak);
    viewfields::Field(v, p, "textWinStreakNum", &BattleView::TextWinStreakNum);
    viewfields::Field(v, p, "textWinStreakTitle", &BattleView::TextWinStreakTitle);
    viewfields::Field(v, p, "aniBattleReady", &BattleView::AniBattleReady);
    viewfields::Field(v, p, "textReadyEnemy", &BattleView::TextReadyEnemy);
    viewfields::Field(v, p, "textReadyState", &BattleView::TextReadyState);
    // The member's spelling differs from the key's; the data has to use the key as written here.
    Rect(v, p, "synergyEnemyParent", &BattleView::SynergEmeyParent);
    viewfields::Field(v, p, "btnReturn", &BattleView::BtnReturn);
    viewfields::Field(v, p, "btnItem", &BattleView::BtnItem);
    viewfields::Field(v, p, "btnExit", &BattleView::BtnExit);
    viewfields::Field(v, p, "sellArea", &BattleView::ImgSellArea);
    viewfields::Field(v, p, "sellPrice", &BattleView::TextSellPrice);
    viewfields::Object(v, p, "itemTopParent", &BattleView::ItemTopParent);
    viewfields::Object(v, p, "cardTopParent", &BattleView::CardTopParent);
    viewfields::Object(v, p, "cardCostParent", &BattleView::CardCostParent);
    viewfields::Object(v, p, "dps", &BattleView::GODps);
    Rect(v, p, "cardParent", &BattleView::CardParent);
    Rect(v, p, "candidateCard", &BattleView::CandidateCard);
    Rects(v, p, "cardCosts", &BattleView::CardCosts);
    Rects(v, p, "cardSynergies", &BattleView::CardSynergies);
    viewfields::Fields(v, p, "cardBaseBgs", &BattleView::CardBaseBgs);
    // The item bag, the damage meter and the synergy celebration.
    v.QualityColors = Colors(p, "qualityColors");
    Rect(v, p, "frontVfxCanvas", &BattleView::FrontVfxCanvas);
    Component(v, p, "itemNumText", &BattleView::ItemNumText);
    // Loaded by resource name while the component is being filled, unlike the children around it,
    // which are named by their path. The resources therefore have to know these sprites before
    // this runs.
    v.BtnItemSprites = SpritesAt(v.GetEngine(), p, "btnItemSprites");
    Component(v, p, "candidateItem", &BattleView::CandidateItem);
    Component(v, p, "scrollItems", &BattleView::ScrollItems);
    Rect(v, p, "itemParent", &BattleView::ItemParent);
    Rect(v, p, "itemSelectedPre", &BattleView::ItemSelectedPre);
    Component(v, p, "imgFlySynergyPre", &BattleView::ImgFlySynergyPre);
    Component(v, p, "dpsRank", &BattleView::DpsRank);
  });
  Kind<BattleViewItemSlot>(types, "BattleViewItemSlot", [](BattleViewItemSlot& s, const Json& p) {
    Component(s, p, "button", &BattleViewItemSlot::BtnItem);
    Component(s, p, "equip", &BattleViewItemSlot::BtnEquip);
    Component(s, p, "icon", &BattleViewItemSlot::ImgIcon);
    Component(s, p, "num", &BattleViewItemSlot::TextNum);
    Component(s, p, "bg", &BattleViewItemSlot::ImgBg);
    ObjectAt(s, p, "highlight", &BattleViewItemSlot::HighLight);
    // Written on each fill, so leaving the key out sets the flag to false and does not keep a
    // value from the class.
    s.FromInventory = p.value("fromInventory", false);
  });
  Kind<BattleViewSynergySlot>(types, "BattleViewSynergySlot", [](BattleViewSynergySlot& s, const Json& p) {
    Component(s, p, "bg", &BattleViewSynergySlot::ImgBg);
    Component(s, p, "button", &BattleViewSynergySlot::Btn);
    Component(s, p, "icon", &BattleViewSynergySlot::ImgIcon);
    Component(s, p, "count", &BattleViewSynergySlot::TextCount);
    ObjectAt(s, p, "highlight", &BattleViewSynergySlot::Highlight);
    ObjectAt(s, p, "highlight2", &BattleViewSynergySlot::Highlight2);
    Component(s, p, "animHighlight2", &BattleViewSynergySlot::AnimHighlight2);
    Objects(s, p, "dots", &BattleViewSynergySlot::LvDots);
    Objects(s, p, "highDots", &BattleViewSynergySlot::LvHighDots);
    Component(s, p, "slider", &BattleViewSynergySlot::ImgSlider);
    // The position in the data is the position in SpExp, so reordering the names in a data file
    // changes which picture an index selects.
    s.SpExp = SpritesAt(s.GetEngine(), p, "expSprites");
    Component(s, p, "exp", &BattleViewSynergySlot::ImgExp);
    Component(s, p, "animLvUp", &BattleViewSynergySlot::AnimLvUp);
    s.SliderColors = Colors(p, "sliderColors");
  });
  Kind<BattleViewDpsRank>(types, "BattleViewDpsRank", [](BattleViewDpsRank& d, const Json& p) {
    Component(d, p, "layout", &BattleViewDpsRank::Layout);
    Rect(d, p, "parent", &BattleViewDpsRank::Parent);
    Component(d, p, "row", &BattleViewDpsRank::DpsUnitSlotPre);
    // The fallback is a literal, so data without the key gets -60 whatever the class itself sets.
    // BattleViewPlayerRank below falls back to its own member instead; a changed class default
    // takes effect there but not here.
    d.ShowingHeight = p.value("showingHeight", -60.0f);
  });
  Kind<BattleViewDpsUnitSlot>(types, "BattleViewDpsUnitSlot", [](BattleViewDpsUnitSlot& s, const Json& p) {
    Component(s, p, "button", &BattleViewDpsUnitSlot::Btn);
    Component(s, p, "icon", &BattleViewDpsUnitSlot::ImgIcon);
    Component(s, p, "num", &BattleViewDpsUnitSlot::TextDpsNum);
    Component(s, p, "bar", &BattleViewDpsUnitSlot::ImgDpsBar);
    Component(s, p, "rank", &BattleViewDpsUnitSlot::TextRank);
    Component(s, p, "name", &BattleViewDpsUnitSlot::TextName);
    // As above, 104 overrides the class's value when the key is absent, while BattleViewPlayerSlot
    // keeps its own.
    s.HpLength = p.value("hpLength", 104.0f);
    Components(s, p, "stars", &BattleViewDpsUnitSlot::Stars);
    Component(s, p, "lv", &BattleViewDpsUnitSlot::TxtLv);
    // Each of the three is optional and becomes null when its key is absent. The silver key fills
    // the member spelled SpSliver, here and in the other views with star sprites.
    s.SpBronze = SpriteAt(s.GetEngine(), p, "bronze");
    s.SpSliver = SpriteAt(s.GetEngine(), p, "silver");
    s.SpGold = SpriteAt(s.GetEngine(), p, "gold");
  });
  Kind<ChessInfoItem>(types, "ChessInfoItem", [](ChessInfoItem& c, const Json& p) {
    ObjectAt(c, p, "icon", &ChessInfoItem::Icon);
    Component(c, p, "bg", &ChessInfoItem::ImgBg);
    Component(c, p, "iconImage", &ChessInfoItem::ImgIcon);
    Component(c, p, "addImage", &ChessInfoItem::ImgBtnAdd);
    ObjectAt(c, p, "highlight", &ChessInfoItem::Highlight);
    Component(c, p, "button", &ChessInfoItem::BtnItem);
    Component(c, p, "addButton", &ChessInfoItem::BtnItemAdd);
  });
  Kind<ChessInfoItemView>(types, "ChessInfoItemView", [](ChessInfoItemView& v, const Json& p) {
    Rect(v, p, "window", &ChessInfoItemView::RectWindow);
    Rect(v, p, "parent", &ChessInfoItemView::ItemParent);
    Component(v, p, "candidate", &ChessInfoItemView::CandidateItem);
    Component(v, p, "scroll", &ChessInfoItemView::ScrollItems);
  });
  // Builds an Animator whose motion comes wholly from data. Each state has a name, an optional
  // loop flag and a list of keys, and each key has a time "t" and a pose read by PoseOf. The same
  // component type is registered under two more names below, where the motion is fixed in code and
  // the data gives only names and a few numbers. Without "states" the controller stays empty, but
  // a state that lacks its name or its keys throws.
  Kind<plat::Animator>(types, "UIKeyedAnimator", [](plat::Animator& a, const Json& p) {
    // Each animator gets a controller of its own, named after its object: on an object "Card" it
    // is "CardKeyed". States added here are not shared with other animators.
    auto controller = std::make_shared<plat::AnimatorController>(a.GetGameObject().Name() + "Keyed");
    for (const Json& st : Array(p, "states")) {
      std::vector<std::pair<float, plat::Pose>> keys;
      for (const Json& k : st.at("keys")) keys.emplace_back(k.at("t").get<float>(), PoseOf(k));
      const std::string name = st.at("name").get<std::string>();
      // The clip carries the state's name. The keys are moved into it, so the vector must not be
      // read after this line; each state starts a fresh one.
      controller->AddState({name, plat::AnimationClip::Keyed(name, st.value("loop", false), std::move(keys)), 1});
    }
    a.SetController(controller);
  });
  Kind<CardHandler>(types, "CardHandler", [](CardHandler& h, const Json& p) {
    viewfields::Field(h, p, "button", &CardHandler::BtnCard);
    Rect(h, p, "rect", &CardHandler::RectT);
    // One path fills two members, the Transform here and the RectTransform on the next line, so
    // both refer to the same object and a change of the path moves both.
    Transform(h, p, "modelRoot", &CardHandler::m_3DRoot);
    Rect(h, p, "modelRoot", &CardHandler::m_3DRootRect);
    Transform(h, p, "fxRoot", &CardHandler::m_FxRoot);
    viewfields::Fields(h, p, "refreshFx", &CardHandler::RefreshFx);
  });
  Kind<ChessInfoView>(types, "ChessInfoView", [](ChessInfoView& v, const Json& p) {
    Rect(v, p, "window", &ChessInfoView::RectWindow);
    Component(v, p, "animator", &ChessInfoView::AnimWindow);
    Component(v, p, "itemView", &ChessInfoView::ItemView);
    // The price key fills TextPowerLv, so the label has to be traced by its key and not by the
    // member's name.
    Component(v, p, "price", &ChessInfoView::TextPowerLv);
    Component(v, p, "name", &ChessInfoView::TxtUnitName);
    Components(v, p, "stars", &ChessInfoView::Stars);
    v.SpBronze = SpriteAt(v.GetEngine(), p, "bronze");
    v.SpSliver = SpriteAt(v.GetEngine(), p, "silver");
    v.SpGold = SpriteAt(v.GetEngine(), p, "gold");
    ObjectAt(v, p, "avatarParent", &ChessInfoView::AvatarParent);
    Component(v, p, "avatar", &ChessInfoView::ImgUnitAvatar);
    Components(v, p, "stats", &ChessInfoView::TextStats);
    v.TextStateColor = Colors(p, "statColors");
    ObjectAt(v, p, "items", &ChessInfoView::Items);
    Components(v, p, "equipItems", &ChessInfoView::EquipItems);
    Components(v, p, "synergies", &ChessInfoView::Synergies);
    Objects(v, p, "synergyLights", &ChessInfoView::SynergyLights);
    Component(v, p, "skillCd", &ChessInfoView::ImgSkillCd);
    Component(v, p, "skillCdText", &ChessInfoView::TextSkillCd);
    Component(v, p, "background", &ChessInfoView::BtnClose);
    ObjectAt(v, p, "pageRoot", &ChessInfoView::GoPageRoot);
    ObjectAt(v, p, "pageIndicators", &ChessInfoView::PageIndicatorRoot);
    Component(v, p, "pageLeft", &ChessInfoView::BtnPageLeft);
    Component(v, p, "pageRight", &ChessInfoView::BtnPageRight);
  });
  Kind<BattleViewSynergy>(types, "BattleViewSynergy", [](BattleViewSynergy& v, const Json& p) {
    Component(v, p, "slot", &BattleViewSynergy::SlotPre);
    const Json& parents = Array(p, "parents");
    // The callback below writes into SynergyParents by index with no check of its own, so a third
    // path is refused before anything is bound. One path or none is accepted, and then the
    // remaining entries stay as they were.
    if (parents.size() > 2) throw std::runtime_error("\"parents\" names the two columns");
    for (std::size_t i = 0; i < parents.size(); ++i) {
      if (!parents[i].is_string()) throw std::runtime_error("\"parents\" must be an array of paths");
      v.BindChildOf<BattleViewSynergy>(parents[i].get<std::string>(), [i](BattleViewSynergy& self, plat::GameObject& o) {
        self.SynergyParents[i] = &plat::RectTransform::Of(o);
        return true;
      });
    }
  });
  Kind<BattleSettingView>(types, "BattleSettingView", [](BattleSettingView& v, const Json& p) {
    viewfields::Field(v, p, "close", &BattleSettingView::m_btnClose);
    viewfields::Field(v, p, "quit", &BattleSettingView::m_btnQuitGame);
    viewfields::Field(v, p, "bgm", &BattleSettingView::m_sldBgm);
    viewfields::Field(v, p, "sfx", &BattleSettingView::m_sldSfx);
  });
  Kind<BattleTransLoading>(types, "BattleTransLoading", [](BattleTransLoading& v, const Json& p) {
    viewfields::Field(v, p, "anim", &BattleTransLoading::Anim);
  });
  // An Animator with the ready-made motion of HintClip. With no numbers in the data a hint lasts
  // 1.2 s, does not rise, and fades from full alpha over its last 0.4 s. HintClip divides by
  // length, hence the lower limit of 0.01 passed for it, while fade may be 0.
  Kind<plat::Animator>(types, "UIHintAnimator", [](plat::Animator& a, const Json& p) {
    const float length = plat::DataFloat(p, "length", 1.2f, 0.01, 60), rise = plat::DataFloat(p, "rise", 0.0f),
                fade = plat::DataFloat(p, "fade", 0.4f, 0, 60), alpha = plat::DataFloat(p, "alpha", 1.0f, 0, 1);
    auto controller = std::make_shared<plat::AnimatorController>(a.GetGameObject().Name() + "Hint");
    const std::vector<std::string> states = viewfields::Names(p, "states");
    // Unlike the keyed animator, this one refuses an empty list, so it can't end up with a
    // controller that has no state to play.
    if (states.empty()) throw std::runtime_error("\"states\" must name the animator's states");
    // All the states share the same numbers and so look alike; they differ only in the name under
    // which they can be played. Each gets its own clip.
    for (const std::string& state : states) controller->AddState({state, HintClip(state, length, rise, fade, alpha), 1});
    a.SetController(controller);
  });
  using HUD = BattleViewDetailInfo;
  Kind<HUD>(types, "BattleViewDetailInfo", [](HUD& h, const Json& p) {
    viewfields::Field(h, p, "gold", &HUD::TextPlayerGold);
    viewfields::Field(h, p, "addGoldAnim", &HUD::AnimAddGold);
    viewfields::Field(h, p, "addGoldText", &HUD::TextAnimAddGold);
    viewfields::Field(h, p, "btnGold", &HUD::BtnGold);
    viewfields::Fields(h, p, "interestCoins", &HUD::ImgInterestCoins);
    viewfields::Field(h, p, "pop", &HUD::TextPlayerPop);
    viewfields::Field(h, p, "addExpAnim", &HUD::AnimAddExp);
    viewfields::Field(h, p, "addExpText", &HUD::TextAnimAddExp);
    viewfields::Field(h, p, "expTitle", &HUD::TextExpTitle);
    viewfields::Field(h, p, "btnAddExp", &HUD::BtnAddExp);
    viewfields::Field(h, p, "expGoldHint", &HUD::ImgExpGoldHint);
    viewfields::Field(h, p, "btnExp", &HUD::BtnExp);
    viewfields::Field(h, p, "addExpGold", &HUD::TextAddExpGold);
    viewfields::Field(h, p, "expSlider", &HUD::ImgExpSlider);
    viewfields::Field(h, p, "expSliderInt", &HUD::ImgExpSliderInt);
    viewfields::Field(h, p, "expDivide", &HUD::ImgExpDivide);
    // The names are kept in order, so the data decides which picture each index stands for. The
    // same holds for the lock sprites and colours further down.
    h.ImgExpDivideSprites = Sprites(h, p, "expDivideSprites");
    viewfields::Field(h, p, "lvUpAnim", &HUD::AnimLvUp);
    // Tested for the key first, so data without it keeps the codes the class starts with. The
    // sprite and colour lists of this view have no such test and become empty.
    if (p.contains("popColorCodes")) h.PopColorCodes = viewfields::Names(p, "popColorCodes");
    viewfields::Field(h, p, "btnRefresh", &HUD::BtnRefreshCards);
    viewfields::Field(h, p, "refreshIcon", &HUD::ImgRefreshIcon);
    viewfields::Field(h, p, "refreshGold", &HUD::TextRefreshGold);
    h.BtnLockSprites = Sprites(h, p, "lockSprites");
    h.BtnLockColors = Colors(p, "lockColors");
    viewfields::Field(h, p, "btnLock", &HUD::BtnLockCards);
    viewfields::Field(h, p, "imgLock", &HUD::ImgLock);
    viewfields::Field(h, p, "imgUnlock", &HUD::ImgUnlock);
    viewfields::Object(h, p, "reduceHpPre", &HUD::AniReduceHpPre);
    viewfields::Field(h, p, "round", &HUD::TxtRound);
    viewfields::Field(h, p, "phaseTimer", &HUD::TxtPhaseTimer);
    viewfields::Field(h, p, "roundHintAnim", &HUD::AnimRoundHint);
    viewfields::Field(h, p, "roundTimerAnim", &HUD::AnimRountTimer);
    viewfields::Object(h, p, "lowHp", &HUD::LowHpRemind);
    viewfields::Field(h, p, "fight", &HUD::ImgFight);
    viewfields::Object(h, p, "waiting", &HUD::GoWaiting);
  });
  Kind<BattleViewPopupInfo>(types, "BattleViewPopupInfo", [](BattleViewPopupInfo& v, const Json& p) {
    viewfields::Field(v, p, "btnClick", &BattleViewPopupInfo::BtnClick);
    viewfields::Object(v, p, "expWindow", &BattleViewPopupInfo::ExpWindow);
    viewfields::Field(v, p, "expTitle", &BattleViewPopupInfo::TextExpTitle);
    viewfields::Field(v, p, "expInfo", &BattleViewPopupInfo::TextExpInfo);
    viewfields::Object(v, p, "goldWindow", &BattleViewPopupInfo::GoldWindow);
    viewfields::Field(v, p, "goldTitle", &BattleViewPopupInfo::TextGoldTitle);
    viewfields::Field(v, p, "goldInfo1", &BattleViewPopupInfo::TextGoldInfo1);
    viewfields::Field(v, p, "goldInfo2", &BattleViewPopupInfo::TextGoldInfo2);
  });
  Kind<BattlePopView>(types, "BattlePopView", [](BattlePopView& v, const Json& p) {
    viewfields::Field(v, p, "pop", &BattlePopView::TxtPop);
    viewfields::Field(v, p, "popMax", &BattlePopView::TxtPopMax);
  });
  using Rank = BattleViewPlayerRank;
  Kind<Rank>(types, "BattleViewPlayerRank", [](Rank& r, const Json& p) {
    Rect(r, p, "rect", &Rank::Rect);
    viewfields::Field(r, p, "layout", &Rank::Layout);
    Transform(r, p, "parent", &Rank::Parent);
    // The member's present value is passed as the fallback, so the class's default survives when
    // the data says nothing.
    r.ShowingHeight = plat::DataFloat(p, "showingHeight", r.ShowingHeight);
    viewfields::Field(r, p, "slotPre", &Rank::PlayerSlotPre);
  });
  using Row = BattleViewPlayerSlot;
  Kind<Row>(types, "BattleViewPlayerSlot", [](Row& r, const Json& p) {
    r.HpLength = plat::DataFloat(p, "hpLength", r.HpLength);
    viewfields::Field(r, p, "btnClick", &Row::BtnClick);
    viewfields::Field(r, p, "avatar", &Row::ImgAvatar);
    viewfields::Field(r, p, "rank", &Row::TextRank);
    viewfields::Field(r, p, "rankImage", &Row::ImgRank);
    r.RankSprites = Sprites(r, p, "rankSprites");
    viewfields::Field(r, p, "unitNum", &Row::TextUnitNum);
    viewfields::Field(r, p, "hpBar", &Row::ImgHpBar);
    viewfields::Field(r, p, "hpBarRed", &Row::ImgHpBarRed);
    viewfields::Field(r, p, "hp", &Row::TextHp);
    viewfields::Field(r, p, "name", &Row::TextPlayerName);
    viewfields::Field(r, p, "frame", &Row::ImgFrame);
    viewfields::Object(r, p, "frameSelf", &Row::FrameSelf);
    viewfields::Object(r, p, "watching", &Row::ObjWatching);
    viewfields::Object(r, p, "atking", &Row::Atking);
    viewfields::Object(r, p, "fighting", &Row::Fighting);
    viewfields::Field(r, p, "atkingAnim", &Row::AtkingAnim);
    viewfields::Field(r, p, "fightingAnim", &Row::FightingAnim);
    viewfields::Object(r, p, "lowHp", &Row::LowHpRemind);
  });
  Kind<BattleViewRecord>(types, "BattleViewRecord", [](BattleViewRecord& r, const Json& p) {
    Rect(r, p, "parent", &BattleViewRecord::Parent);
    viewfields::Field(r, p, "slotPre", &BattleViewRecord::RecordSlotPre);
  });
  using Entry = BattleViewRecordSlot;
  Kind<Entry>(types, "BattleViewRecordSlot", [](Entry& e, const Json& p) {
    viewfields::Field(e, p, "canvasGroup", &Entry::CanvasGroup);
    Rect(e, p, "rect", &Entry::RectT);
    viewfields::Object(e, p, "unitLvUp", &Entry::ObjUnitLvUp);
    viewfields::Field(e, p, "unitPlayerName", &Entry::TextUnitPlayerName);
    viewfields::Field(e, p, "unitIcon", &Entry::ImgUnitIcon);
    viewfields::Field(e, p, "unitName", &Entry::TextUnitName);
    viewfields::Fields(e, p, "unitStars", &Entry::UnitStars);
    viewfields::Object(e, p, "playerBattle", &Entry::ObjPlayerBattle);
    viewfields::Field(e, p, "battlePlayerName", &Entry::TextBattlePlayerName);
    viewfields::Field(e, p, "battleEnemyName", &Entry::TextBattleEnemyName);
    viewfields::Field(e, p, "win", &Entry::ImgBattleWin);
    viewfields::Field(e, p, "lose", &Entry::ImgBattleLose);
    viewfields::Field(e, p, "hpLost", &Entry::TxtHpLost);
    viewfields::Object(e, p, "winStreak", &Entry::ObjWinStreak);
    viewfields::Field(e, p, "winStreakName", &Entry::TxtWinStreak);
    // A record without these keys has null sprites for its stars, since SpriteOf does not treat a
    // missing key as an error.
    e.SpBronze = SpriteOf(e, p, "bronze");
    e.SpSliver = SpriteOf(e, p, "silver");
    e.SpGold = SpriteOf(e, p, "gold");
  });
  // An Animator with the motion of BannerClip. Only the length can be set, 2 s by default, and it
  // applies to each named state.
  Kind<plat::Animator>(types, "BannerAnimator", [](plat::Animator& a, const Json& p) {
    const float length = plat::DataFloat(p, "length", 2.0f, 0.01, 60);
    auto controller = std::make_shared<plat::AnimatorController>(a.GetGameObject().Name() + "Banner");
    // Stricter than Array: an absent list, a value that is no array and an empty list all throw,
    // so the banner has at least one state once this has passed.
    if (!p.contains("states") || !p.at("states").is_array() || p.at("states").empty())
      throw std::runtime_error("\"states\" must name the banner's states");
    for (const Json& s : p.at("states")) {
      if (!s.is_string()) throw std::runtime_error("\"states\" must be names");
      controller->AddState({s.get<std::string>(), BannerClip(s.get<std::string>(), length), 1});
    }
    a.SetController(controller);
  });
  Kind<BattleDefeatView>(types, "BattleDefeatView", [](BattleDefeatView& v, const Json& p) {
    // Without the key the class keeps its own value; 0 and 600 are the limits given for a value
    // from the data.
    v.m_cd = plat::DataFloat(p, "cd", v.m_cd, 0, 600);
    viewfields::Field(v, p, "close", &BattleDefeatView::m_close);
    viewfields::Field(v, p, "rank", &BattleDefeatView::m_rank);
  });
  Kind<BattleVictoryView>(types, "BattleVictoryView", [](BattleVictoryView& v, const Json& p) {
    v.m_cd = plat::DataFloat(p, "cd", v.m_cd, 0, 600);
    viewfields::Field(v, p, "close", &BattleVictoryView::m_close);
  });
  Kind<BattleResultView>(types, "BattleResultView", [](BattleResultView& v, const Json& p) {
    viewfields::Field(v, p, "btnReturn", &BattleResultView::BtnReturn);
    viewfields::Fields(v, p, "rows", &BattleResultView::ItemViewData);
    // The row count is limited to 0 to 8 here, and falls back to the class's own number.
    v.RowCount = plat::DataInt(p, "rowCount", v.RowCount, 0, 8);
    v.RowStep = plat::DataFloat(p, "rowStep", v.RowStep);
  });
  Kind<BattleResultItemView>(types, "BattleResultItemView", [](BattleResultItemView& v, const Json& p) {
    viewfields::Field(v, p, "self", &BattleResultItemView::BtnSelf);
  });
  Kind<BattleDetailView>(types, "BattleDetailView", [](BattleDetailView& v, const Json& p) {
    viewfields::Field(v, p, "avatar", &BattleDetailView::RWImgAvatar);
    viewfields::Field(v, p, "avatarFrame", &BattleDetailView::RWImgAvatarFrame);
    viewfields::Field(v, p, "league", &BattleDetailView::RWImgLeague);
    viewfields::Field(v, p, "name", &BattleDetailView::TxtName);
    viewfields::Field(v, p, "rank", &BattleDetailView::TxtRankNum);
    viewfields::Field(v, p, "leagueText", &BattleDetailView::TxtLeague);
    viewfields::Field(v, p, "btnReturn", &BattleDetailView::BtnReturn);
    viewfields::Objects(v, p, "cards", &BattleDetailView::ItemCardData);
    v.SpBronze = SpriteOf(v, p, "bronze");
    v.SpSliver = SpriteOf(v, p, "silver");
    v.SpGold = SpriteOf(v, p, "gold");
  });
}

namespace {

// Creates an object in the parent's engine, hangs it under the parent and sets its rectangle.
// Equal anchors pin the child to a point, as for the corner badges below, and anchors that differ
// along an axis stretch it along that axis. The reference returned lets calls be nested, so a
// child can be filled or given children at once.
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

// Adds a new Image on each call, so it is meant to run once for an object. Raycasts are switched
// off so that the decoration does not take pointer hits meant for what it lies on.
plat::Image& Fill(plat::GameObject& o, plat::Color c) {
  plat::Image& img = o.AddComponent<plat::Image>();
  img.SetColor(c);
  img.SetRaycastTarget(false);
  return img;
}

}  // namespace

namespace {

// A stand-in sprite drawn by a function of (x, y) in [0, 1)^2, y up; transparent elsewhere.
void AddDrawnSprite(plat::Resources& resources, const std::string& path, int w, int h,
                    const std::function<plat::Color(float, float)>& at) {
  // A picture already registered under the path wins, and a repeated call draws nothing. Loaded
  // art must therefore be in the resources before this runs to take precedence.
  if (resources.Contains(path)) return;
  auto tex = std::make_shared<plat::PixelTexture>(path, w, h, plat::Color{0, 0, 0, 0});
  // Samples at pixel centres, so the coordinates never reach 0 or 1: for a width of 40 they run
  // from 0.0125 to 0.9875. Row 0 is the lowest y.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) tex->SetPixel(x, y, at((static_cast<float>(x) + 0.5f) / static_cast<float>(w), (static_cast<float>(y) + 0.5f) / static_cast<float>(h)));
  // Registered as a sprite as large as the texture. The sprite shares ownership of the texture, so
  // nothing else has to keep it alive.
  resources.Add(path, std::make_shared<plat::Sprite>(path, tex, plat::Vec2{static_cast<float>(w), static_cast<float>(h)}));
}

constexpr plat::Color kClear{0, 0, 0, 0};

// A five-pointed star (or a plain disc with points 0) in the colour, dark rimmed.
plat::Color StarAt(float x, float y, plat::Color c, int points) {
  const float dx = x - 0.5f, dy = y - 0.5f;
  const float r = std::sqrt(dx * dx + dy * dy);
  float limit = 0.45f;
  if (points > 0) {
    // Subtracting a quarter turn puts one tip straight up, where the angle becomes 0 and the
    // cosine 1. With five points the radius swings between 0.3 + 0.17 = 0.47 at the tips and 0.3 -
    // 0.17 = 0.13 in the notches, 36 degrees away from them.
    const float a = std::atan2(dy, dx) - 1.5707963f;
    const float k = std::cos(static_cast<float>(points) * a);
    limit = 0.3f + 0.17f * k;
  }
  if (r > limit) return kClear;
  // The outer 0.06 of the radius is the rim, at 45 % of the colour. Straight up in a star the
  // limit is 0.47, so the fill goes to 0.41 and the rim from there on. The rim follows the outline
  // because it is measured from the limit at the same angle.
  if (r > limit - 0.06f) return {c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, 1};
  return c;
}

// A picture drawn pixel by pixel from a test of (x, y) in 0..1.
void AddPicture(plat::Resources& resources, const std::string& path, int w, int h,
                const std::function<plat::Color(float x, float y)>& paint) {
  // As in AddDrawnSprite, an existing picture is kept. The texture is created without a background
  // colour, which does not matter because the loops set each pixel.
  if (resources.Contains(path)) return;
  auto tex = std::make_shared<plat::PixelTexture>(path, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      tex->SetPixel(x, y, paint((static_cast<float>(x) + 0.5f) / static_cast<float>(w), (static_cast<float>(y) + 0.5f) / static_cast<float>(h)));
  resources.Add(path, std::make_shared<plat::Sprite>(path, tex, plat::Vec2{static_cast<float>(w), static_cast<float>(h)}));
}

}  // namespace

// Registers drawn pictures for the paths the battle screens use, and the card frames as templates.
// It should run after real art has been added, since the drawing helpers leave a path alone once
// it is taken, and before view templates that name these paths are loaded.
void RegisterBattleScreenStandIns(plat::Resources& resources) {
  // The experience bar's tick marks: 1, 3 and 7 ticks (halves, quarters, eighths).
  const int ticks[3] = {2, 4, 8};
  for (int k = 0; k < 3; ++k) {
    const int parts = ticks[k];
    AddDrawnSprite(resources, "UI/Battle/ExpDivide_" + std::to_string(parts), 256, 16, [parts](float x, float) {
      // f counts in parts, and d is the distance to the nearest whole part. With 4 parts, x = 0.5
      // gives f = 2 and d = 0, the middle of a tick.
      const float f = x * static_cast<float>(parts);
      const float d = std::fabs(f - std::round(f));
      // The threshold grows with the number of parts, which cancels the scaling of f: a tick
      // reaches 0.035 of the picture's width to either side in all three pictures. The tests on
      // the rounded value drop the marks at both ends; with 4 parts, x = 0.01 rounds to 0 and
      // stays clear.
      return d < 0.035f * static_cast<float>(parts) && std::round(f) > 0 && std::round(f) < parts ? plat::Color{0.1f, 0.1f, 0.12f, 0.9f} : kClear;
    });
  }
  // The shop's lock, the bag and the ranking's medals are signs of the art table.
  for (const char* sign : {"UI/Battle/LockOpen", "UI/Battle/LockClosed", "UI/Battle/BagClosed", "UI/Battle/BagOpen", "UI/Battle/Rank_1",
                           "UI/Battle/Rank_2", "UI/Battle/Rank_3"})
    StandInSprite(resources, sign);
  // The stars of the star levels.
  const char* stars[3] = {"Bronze", "Silver", "Gold"};
  // Matched by position with the names above, so both lists have to change together. The lambda
  // takes its own copy of the colour.
  const plat::Color starColors[3] = {{0.85f, 0.55f, 0.3f, 1}, {0.85f, 0.88f, 0.95f, 1}, {1, 0.85f, 0.25f, 1}};
  for (int i = 0; i < 3; ++i)
    AddDrawnSprite(resources, std::string("UI/Battle/Star") + stars[i], 40, 40, [c = starColors[i]](float x, float y) { return StarAt(x, y, c, 5); });
  // The avatars and league frames the ranking rows show, and the end splashes' emblems.
  RegisterStandInPictures(resources);
  for (const char* emblem : {"UI/Battle/Emblem_Defeat", "UI/Battle/Emblem_Victory"}) StandInSprite(resources, emblem);
  // The league table needs game data, and this function must also work without it. The catch
  // covers only this loop, so the pictures and templates after it are still registered, and frames
  // added before an exception stay. The Contains test keeps a frame that is already registered.
  try {
    for (const auto& [id, row] : ConfigLibInterface::Instance().GetTableLeague().GetleagueTable())
      if (!resources.Contains("Icon/Frame/" + row->Ref().m_Frame)) StandInTexture(resources, "Icon/Frame/" + row->Ref().m_Frame);
  } catch (const std::exception&) {
    // No game data: the rows show no frame.
  }
  // The synergy bar's step marks: a step of 2 units (one divider) and of 3 (two).
  for (int n = 2; n <= 3; ++n)
    AddPicture(resources, "UI/Battle/SynergyStep" + std::to_string(n), 60, 8, [n](float x, float) {
      // Runs from 1 to n - 1, so the ends of the bar get no mark. For n = 3 the dividers lie at
      // 1/3 and 2/3 of the width. The casts matter: k / n in integers would be 0 for each k.
      for (int k = 1; k < n; ++k)
        if (std::abs(x - static_cast<float>(k) / static_cast<float>(n)) < 0.025f) return plat::Color{0.05f, 0.05f, 0.08f, 1};
      return plat::Color{0, 0, 0, 0};
    });
  // The bag button's frame, closed and open.
  for (int open = 0; open <= 1; ++open)
    AddPicture(resources, open ? "UI/Battle/BagButtonOpen" : "UI/Battle/BagButton", 32, 32, [open](float x, float y) {
      // At 32 pixels a side the border comes out three pixels wide on each edge: pixel 2 has its
      // centre at 0.078, inside the 0.1 limit, and pixel 3 at 0.109, outside it.
      const bool edge = x < 0.1f || x > 0.9f || y < 0.1f || y > 0.9f;
      if (edge) return open ? plat::Color{1, 0.82f, 0.35f, 1} : plat::Color{0.1f, 0.08f, 0.16f, 1};
      return open ? plat::Color{0.42f, 0.3f, 0.62f, 1} : plat::Color{0.23f, 0.18f, 0.33f, 1};
    });
  // The order is the quality: the loop below uses entry q - 1 for quality q, so "fx_BenchUnit_1"
  // takes the first colour and "fx_BenchUnit_5" the last.
  const plat::Color qualities[5] = {{0.85f, 0.85f, 0.8f, 1}, {0.35f, 0.85f, 0.3f, 1}, {0.25f, 0.55f, 1, 1},
                                    {0.75f, 0.35f, 1, 1}, {1, 0.6f, 0.15f, 1}};
  for (int q = 1; q <= 5; ++q) {
    // Copied into the builder's capture, because the builder is handed to the template and the
    // local array is gone once this function has returned. A reference captured here would dangle.
    const plat::Color c = qualities[q - 1];
    const std::string name = "fx_BenchUnit_" + std::to_string(q);
    resources.Add(name, std::make_shared<plat::Template>(name, [c](plat::GameObject& root) {
      // Inside the card once scaled by 1.4.
      plat::RectTransform& r = plat::RectTransform::Of(root);
      // Scaled by 1.4 this is 196 by 274.4, so a change of the card's size has to be carried over
      // here by hand.
      r.SetSizeDelta({140, 196});
      // Covers the whole card and paints nothing itself; it groups the two badges under one
      // object, apart from the frame strips.
      plat::GameObject& marks = UiChild(root, "Marks", {0, 0}, {1, 1}, {0, 0}, {0, 0});
      // Both badges are pinned to the top right corner and the second one is larger, so they
      // overlap if both are shown. Nothing in this builder hides either of them.
      Fill(UiChild(marks, "Owned", {1, 1}, {1, 1}, {16, 16}, {-12, -12}), {0.35f, 0.95f, 0.45f, 1});
      plat::GameObject& hint = UiChild(marks, "Combine", {1, 1}, {1, 1}, {22, 22}, {-14, -14});
      Fill(hint, {1, 0.82f, 0.25f, 1});
      plat::Text& three = UiChild(hint, "Text", {0, 0}, {1, 1}, {0, 0}, {0, 0}).AddComponent<plat::Text>();
      three.SetText("3");
      three.m_FontSize = 16;
      three.m_Bold = true;
      three.m_Alignment = plat::TextAnchor::MiddleCenter;
      three.SetColor({0.25f, 0.12f, 0, 1});
      // The text is not created through Fill, so its raycasts have to be switched off separately.
      three.SetRaycastTarget(false);
      // The frame in the quality's colour.
      const plat::Color edge{c.r, c.g, c.b, 0.9f};
      // Four strips 3 units thick, each stretched along one edge. The offset of 1.5 is half the
      // thickness and points inwards, which is why top and right are negative and bottom and left
      // positive; it keeps the strips inside the card.
      Fill(UiChild(root, "Top", {0, 1}, {1, 1}, {0, 3}, {0, -1.5f}), edge);
      Fill(UiChild(root, "Bottom", {0, 0}, {1, 0}, {0, 3}, {0, 1.5f}), edge);
      Fill(UiChild(root, "Left", {0, 0}, {0, 1}, {3, 0}, {1.5f, 0}), edge);
      Fill(UiChild(root, "Right", {1, 0}, {1, 1}, {3, 0}, {-1.5f, 0}), edge);
    }));
  }
}

// Prepares an engine for the battle views in the order the steps depend on each other: component
// types, pictures, the result slot, then the templates, which refer to the types by name. On
// failure it returns false with the folder in error; on success error is left untouched. What was
// registered before a failure stays registered.
bool InstallBattleScreenViews(plat::Engine& engine, const std::filesystem::path& dataFolder, std::string& error) {
  plat::ComponentTypes& types = engine.Service<plat::ComponentTypes>();
  // One name answers for its whole group: if "Canvas" is known, all the basic UI types are taken
  // as registered. This lets the function run again, or after another screen's setup, without
  // registering a group twice. A group registered only in part would be skipped whole.
  if (!types.Has("Canvas")) plat::RegisterUITypes(types);
  if (!types.Has("UILTxt")) RegisterViewTypes(types);
  if (!types.Has("FloatingView")) RegisterWidgetTypes(types);
  if (!types.Has("BattleView")) RegisterBattleScreenTypes(types);
  // Has to come before the templates are loaded, because the fillers above load sprites by name
  // while they run.
  RegisterBattleScreenStandIns(engine.Service<plat::Resources>());
  // The same slot and target as in InstallBattleScreens, so UninstallBattleScreens empties this
  // one too. The slot that opens the battle view is not set here. The assignment stays in place
  // even if the templates fail to load.
  BattleResultManager::OpenResultView = &BattleResultView::Open;
  if (!LoadViewTemplates(engine, dataFolder / "ui" / "battle")) {
    error = "the view templates of " + (dataFolder / "ui" / "battle").string() + " did not load";
    return false;
  }
  return true;
}
