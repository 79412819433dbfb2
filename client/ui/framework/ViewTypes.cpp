// Factories of the framework's components for asset data files.
#include "client/ui/framework/ViewTypes.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/UIComponents.h"
#include "platform/anim/Animation.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/DataValues.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/Widgets.h"

namespace {

using Json = nlohmann::json;

// A missing key makes `at` throw, so callers test for the key first. The check on the type gives
// an error that names the property instead of the JSON library's general one.
std::string Path(const Json& p, const char* key) {
  const Json& v = p.at(key);
  if (!v.is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a path");
  return v.get<std::string>();
}

// Binds the component T on the object at the property's path into `field`, when the property is there.
template <class T, class Owner>
void Field(Owner& owner, const Json& p, const char* key, plat::Ref<T> Owner::*field) {
  // A property left out is allowed and leaves the field empty without an error. A path that is
  // given but finds no T is different: the setter answers false and ResolveFields logs it.
  if (!p.contains(key)) return;
  // Only the member pointer is captured, not `owner`, so a copied component that carries this
  // binding fills its own field.
  owner.template BindChildOf<Owner>(Path(p, key), [field](Owner& self, plat::GameObject& o) {
    T* c = o.GetComponent<T>();
    if (c) self.*field = c;
    return c != nullptr;
  });
}

// Registers a factory that adds a T to the object and lets `props` read its properties. Errors
// thrown by `props` pass through to whoever called the factory.
template <class T>
void Simple(plat::ComponentTypes& types, const char* name, std::function<void(T&, const Json&)> props) {
  types.Register(name, [props](plat::GameObject& o, const Json& p) -> plat::Component* {
    T& c = o.AddComponent<T>();
    props(c, p);
    return &c;
  });
}

// Pops in (from 70 % size with a little overshoot) in the first 0.2 s, then rises evenly.
std::shared_ptr<plat::AnimationClip> PopupClip(const std::string& name, float length, float rise) {
  return std::make_shared<plat::AnimationClip>(name, length, false, [length, rise](float t) {
    plat::Pose pose;
    // u runs from 0 to 1 over the first 0.2 s. At t = 0.1, u is 0.5 and the scale is 0.7 + 0.19 -
    // 0.02 = 0.87. The curve gives exactly 1.0 at u = 1, so there is no jump to the constant that
    // follows.
    const float u = std::min(t / 0.2f, 1.0f);
    const float s = u < 1 ? 0.7f + 0.38f * u - 0.08f * u * u : 1.0f;
    pose.m_Scale = {s, s, 1};
    // With length 2.5 and rise 100, t = 0.5 gives a height of 20. The clamp holds the object at
    // the full rise once t passes the length.
    pose.m_Position = {0, rise * std::min(t / length, 1.0f), 0};
    return pose;
  });
}

}  // namespace

// The names registered here are the "type" strings of the asset files. LoadViewTemplates takes
// "UILTxt" as the sign that the whole set is present, so a new kind belongs in this function and
// not in a separate registration.
void RegisterViewTypes(plat::ComponentTypes& types) {
  Simple<UILTxt>(types, "UILTxt", [](UILTxt& c, const Json& p) { c.TxtKey = p.value("key", std::string()); });
  Simple<UIPlaySound>(types, "UIPlaySound", [](UIPlaySound& c, const Json& p) {
    // The clip is a resource path and is loaded while the component is being built, unlike the
    // child paths of Field, which wait for ResolveFields.
    if (p.contains("clip")) c.audioClip = c.GetEngine().Service<plat::Resources>().Load<plat::AudioClip>(Path(p, "clip"));
    const std::string t = p.value("trigger", std::string("OnClick"));
    static const std::pair<const char*, UIPlaySound::Trigger> kTriggers[] = {
        {"OnClick", UIPlaySound::OnClick}, {"OnMouseOver", UIPlaySound::OnMouseOver}, {"OnMouseOut", UIPlaySound::OnMouseOut},
        {"OnEnabled", UIPlaySound::OnEnabled}, {"OnDisabled", UIPlaySound::OnDisabled}};
    // The match is exact, including case. An unknown trigger is an error instead of falling back
    // to OnClick, which applies only when the property is left out.
    const auto it = std::find_if(std::begin(kTriggers), std::end(kTriggers), [&](const auto& k) { return t == k.first; });
    if (it == std::end(kTriggers)) throw std::runtime_error("\"trigger\" has no choice \"" + t + "\"");
    c.trigger = it->second;
    c.volume = plat::DataFloat(p, "volume", 1.0f, 0, 1);
    c.pitch = plat::DataFloat(p, "pitch", 1.0f, -3, 3);
  });
  Simple<UIProgressBar>(types, "UIProgressBar", [](UIProgressBar& c, const Json& p) {
    Field(c, p, "image", &UIProgressBar::m_imgProgress);
  });
  Simple<PointerClickEvent>(types, "PointerClickEvent", [](PointerClickEvent&, const Json&) {});
  Simple<FeatureHandler>(types, "FeatureHandler", [](FeatureHandler& c, const Json& p) {
    Field(c, p, "button", &FeatureHandler::BtnFeature);
    Field(c, p, "icon", &FeatureHandler::RImgIcon);
    Field(c, p, "cd", &FeatureHandler::ImgCD);
    Field(c, p, "cdText", &FeatureHandler::TxtCD);
    Field(c, p, "tierText", &FeatureHandler::TxtTierPrg);
    if (p.contains("tiers")) {
      if (!p.at("tiers").is_array()) throw std::runtime_error("\"tiers\" must be an array of paths");
      // The list gets its full size before any path is bound, so each pip keeps its index even if
      // another path finds nothing; that slot just stays empty.
      c.Tiers.resize(p.at("tiers").size());
      for (std::size_t i = 0; i < p.at("tiers").size(); ++i) {
        if (!p.at("tiers")[i].is_string()) throw std::runtime_error("\"tiers\" must be an array of paths");
        c.BindChildOf<FeatureHandler>(p.at("tiers")[i].get<std::string>(), [i](FeatureHandler& self, plat::GameObject& o) {
          // The setter may run on a copy, so the index is checked against that component's own
          // list.
          if (i >= self.Tiers.size()) return false;
          self.Tiers[i] = &o;
          return true;
        });
      }
    }
  });
  Simple<plat::Animator>(types, "UIPopAnimator", [](plat::Animator& a, const Json& p) {
    // The lower bound passed for the length matters because PopupClip divides by it.
    const float length = plat::DataFloat(p, "length", 2.5f, 0.01, 3600), rise = plat::DataFloat(p, "rise", 0.0f);
    auto controller = std::make_shared<plat::AnimatorController>(a.GetGameObject().Name() + "Popup");
    // The tests run in this order so that `at` is reached only when the key exists. An empty list
    // is refused too, since it would leave the animator without a state.
    if (!p.contains("states") || !p.at("states").is_array() || p.at("states").empty())
      throw std::runtime_error("\"states\" must name the animator's states");
    // The states differ in name only: each gets a clip of its own with the same length and rise.
    // An entry that isn't a string makes `get` throw.
    for (const Json& s : p.at("states")) {
      const std::string name = s.get<std::string>();
      controller->AddState({name, PopupClip(name, length, rise), 1});
    }
    a.SetController(controller);
  });
  Simple<MessageBoxView>(types, "MessageBoxView", [](MessageBoxView& v, const Json& p) {
    Field(v, p, "title", &MessageBoxView::Text_Title);
    Field(v, p, "content", &MessageBoxView::Text_Content);
    Field(v, p, "close", &MessageBoxView::Btn_Close);
    Field(v, p, "yes", &MessageBoxView::Btn_Yes);
    Field(v, p, "no", &MessageBoxView::Btn_NO);
    Field(v, p, "ok", &MessageBoxView::Btn_OK);
  });
  Simple<MsgPopUpView>(types, "MsgPopUpView", [](MsgPopUpView& v, const Json& p) {
    Field(v, p, "content", &MsgPopUpView::TxtContent);
    Field(v, p, "benchContent", &MsgPopUpView::TxtContent_BenchSlot);
  });
  Simple<BattleloadingView>(types, "BattleloadingView", [](BattleloadingView& v, const Json& p) {
    Field(v, p, "background", &BattleloadingView::ImgBg);
    Field(v, p, "tips", &BattleloadingView::TxtTips);
  });
}

// The component kinds must be registered before the first file is read, because the files refer to
// them by name. "Canvas" and "UILTxt" each stand for their whole set, which keeps a second call on
// the same engine from registering again.
bool LoadViewTemplates(plat::Engine& engine, const std::filesystem::path& folder) {
  plat::ComponentTypes& types = engine.Service<plat::ComponentTypes>();
  if (!types.Has("Canvas")) plat::RegisterUITypes(types);
  if (!types.Has("UILTxt")) RegisterViewTypes(types);
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // The error_code overloads report a missing or unreadable folder without throwing. A failure
  // halfway also ends the walk, and the function then returns before any file is loaded.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  if (ec) {
    plat::Log::Error("Cannot read the view template folder " + folder.string());
    return false;
  }
  // Directory iteration has no guaranteed order, so sorting makes the load order repeatable.
  std::sort(files.begin(), files.end());
  bool ok = true;
  // The load stands left of && so that it runs for each file even after one has failed. A folder
  // without .json files gives true.
  for (const auto& f : files) ok = plat::LoadAssetFile(engine.Service<plat::Resources>(), f) && ok;
  return ok;
}
