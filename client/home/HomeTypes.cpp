// The home screens' template kinds, the home view's animators, and the slots the home screens
// fill in the client services.
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/home/CreateRoomView.h"
#include "client/home/GauntletView.h"
#include "client/home/HomePopups.h"
#include "client/home/HomeSettingView.h"
#include "client/home/HomeView.h"
#include "client/home/MatchMakingView.h"
#include "client/home/ProfileViews.h"
#include "client/home/SocialItems.h"
#include "client/home/SocialView.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/protocol/ProfileProtocol.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/network/NetworkHooks.h"
#include "client/session/RoomnetLogic.h"
#include "client/session/RoomnetSession.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/NewAndEmailView.h"
#include "client/ui/screens/StandInPictures.h"
#include "client/ui/screens/ViewFields.h"
#include "client/ui/widgets/CardDetailView.h"
#include "client/home/CyclopediaView.h"
#include "client/effects/RenderSetting.h"
#include "platform/anim/Animation.h"
#include "platform/app/Device.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/DataValues.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/DrawList.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIParticles.h"
#include "platform/ui/Widgets.h"

using namespace viewfields;

namespace {

// Paths into a list of objects; an empty path leaves its entry empty.
template <class View, class Owner>
void OptionalObjects(View& view, const Json& p, const char* key, std::vector<plat::Ref<plat::GameObject>> Owner::*field) {
  // A missing key is no error: the view's list then stays as it was, which is why this check comes
  // before the resize.
  if (!p.contains(key)) return;
  const Json& list = p.at(key);
  // A value of the wrong shape throws with the key's name in the message, so a mistake in the
  // template data surfaces while the component is being set up and not later as an empty field.
  if (!list.is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
  (view.*field).resize(list.size());
  // The list already has its full length here, so the index of a path in the data is the index of
  // its object in the field. An empty path still uses up its index: for "a", "", "c" the entries 0
  // and 2 get objects and entry 1 stays empty.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of paths");
    const std::string path = list[i].get<std::string>();
    if (path.empty()) continue;
    // The binder captures only the member pointer and the index, never the view in hand. It writes
    // to whatever view is passed to it, so it also works for a copy made from the template.
    view.template BindChildOf<View>(path, [field, i](View& self, plat::GameObject& o) {
      // The view handed in may hold a list of another length than the one resized above, so the
      // index is checked again before the write; false reports that nothing was bound.
      if (i >= (self.*field).size()) return false;
      (self.*field)[i] = &o;
      return true;
    });
  }
}

// The rect transform at a path into a field.
template <class View, class Owner>
void BindRect(View& view, const Json& p, const char* key, plat::Ref<plat::RectTransform> Owner::*field) {
  // Without the key the field keeps its value and no binder is added.
  if (!p.contains(key)) return;
  view.template BindChildOf<View>(PathOf(p, key), [field](View& v, plat::GameObject& o) {
    // The object may carry a plain transform instead of a rect transform. The field is then left
    // untouched and the binder returns false, so the path counts as not bound.
    plat::RectTransform* r = plat::RectTransform::Get(&o.GetTransform());
    if (r) v.*field = r;
    return r != nullptr;
  });
}

// Reads an array of numbers under a key. A missing key gives an empty list, so a caller that needs
// a certain length has to check it, as the tab marker's animator does for its five positions.
// Anything but an array of numbers throws.
std::vector<float> Numbers(const Json& p, const char* key) {
  std::vector<float> out;
  if (!p.contains(key)) return out;
  if (!p.at(key).is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of numbers");
  for (const Json& n : p.at(key)) {
    if (!n.is_number()) throw std::runtime_error(std::string("\"") + key + "\" must be an array of numbers");
    out.push_back(plat::DataFloatValue(n, key));
  }
  return out;
}

// A transform at a slash path from an object: ".." steps to the parent, "." stays.
plat::Transform* Resolve(plat::Transform& from, const std::string& path) {
  // The path is taken step by step between slashes. For "../Icon" the first step is "..", found up
  // to index 2, and moves to the parent; i becomes 3, no further slash is found, the step "Icon"
  // runs to the end at 7 and looks up the child; i becomes 8 and the loop ends.
  plat::Transform* t = &from;
  std::size_t i = 0;
  // The walk stops as soon as a step finds nothing and then returns null. An empty path makes one
  // round with an empty step and returns the starting transform itself; a trailing slash likewise
  // adds just an empty step.
  while (t && i <= path.size()) {
    // find gives npos when no slash is left, and min turns that into the end of the string, so the
    // last step needs no case of its own.
    const std::size_t slash = std::min(path.find('/', i), path.size());
    const std::string step = path.substr(i, slash - i);
    if (step == "..") t = t->Parent();
    else if (!step.empty() && step != ".") t = t->Find(step);
    i = slash + 1;
  }
  return t;
}

// Points animators at their targets once the object's tree is built (animators are no template
// fields of their own); a path that finds nothing is logged.
class AnimatorTarget : public plat::Component, public TemplateFields {
 public:
  // Animators waiting for their target, with the path to it from this object. The pointers do not
  // own the animators. Several animators on one object share this list, since TargetAt adds this
  // component only once.
  std::vector<std::pair<plat::Animator*, std::string>> m_Targets;

 protected:
  void OnCreate() override {
    // The component can also carry bindings that others added to it: the CountDownDigits factory
    // hangs its text binding here. They are resolved before the animators get their targets.
    ResolveFields(GetGameObject());
    for (const auto& [animator, path] : m_Targets) {
      // The path starts at this object's own transform. A failed lookup does not end the loop, so
      // the remaining animators still get their targets.
      if (plat::Transform* t = Resolve(GetTransform(), path)) animator->SetTarget(t);
      else plat::Log::Error("\"" + GetGameObject().Name() + "\": the animator has no target at \"" + path + "\"");
    }
  }
};

// Notes an animator's target for later. The factories call this while the object is still being
// put together, when the target may not exist yet, so only the path is stored and AnimatorTarget
// looks it up in OnCreate. Without a "target" key nothing is added and no target is set from here.
void TargetAt(plat::Animator& a, const Json& p, plat::GameObject& o) {
  if (!p.contains("target")) return;
  // Looked up first, so that a second animator on the same object joins the existing list instead
  // of adding a second AnimatorTarget.
  AnimatorTarget* targets = o.GetComponent<AnimatorTarget>();
  if (!targets) targets = &o.AddComponent<AnimatorTarget>();
  targets->m_Targets.emplace_back(&a, PathOf(p, "target"));
}

// A pose lifted by rise along y and scaled evenly in x and y; z keeps the scale 1. With rise 0 it
// is a pure change of size, which is how the reward box uses it.
plat::Pose Raised(float rise, float scale) {
  plat::Pose pose;
  pose.m_Position = {0, rise, 0};
  pose.m_Scale = {scale, scale, 1};
  return pose;
}

// A pose moved along x only, for the tab marker; y and z are 0, so the marker's height cannot be
// set through these poses.
plat::Pose AtX(float x) {
  plat::Pose pose;
  pose.m_Position = {x, 0, 0};
  return pose;
}

// The countdown's big line: empty while the drums beat, then 3, 2, 1 and the start's word.
class CountDownDigits : public plat::Component {
 public:
  // Set by the binder in the "CountDownDigits" factory. While it is empty, Show does nothing.
  plat::Ref<plat::Text> m_Text;
  // Time since the component was last enabled, the sum of the frame times.
  float m_Time = 0;
  // The copy takes over the text reference and the time as they are. OnEnable sets the time back
  // to 0, and the factory's binder looks up the copy's own object to set its text.
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<CountDownDigits>(*this); }

 protected:
  void OnEnable() override {
    // Starting from 0 on each enable lets the same object serve for several countdowns. Show
    // follows at once, so that the last line of the previous run does not stay visible until the
    // next Update.
    m_Time = 0;
    Show();
  }
  void Update() override {
    m_Time += GetEngine().Time().DeltaTime();
    Show();
  }

 private:
  void Show() {
    plat::Text* t = m_Text.Get();
    if (!t) return;
    // The limits are tested from the latest to the earliest, so the first match wins; in the other
    // order "3" would hide the rest. At 5.0 the line is "3", at 6.7 it is "1", and below 4.5 it
    // stays empty. The digits last one second each, while the start's word stays until the
    // component is disabled or enabled anew.
    std::string line;
    if (m_Time >= 7.5f) line = UIUtils::GetText("Battle_GO");
    else if (m_Time >= 6.5f) line = "1";
    else if (m_Time >= 5.5f) line = "2";
    else if (m_Time >= 4.5f) line = "3";
    t->SetText(line);
  }
};

}  // namespace

// Ties the kind names used in template data to the C++ types and to the code that fills their
// fields. The strings passed to Field, Object, Fields and the like are the keys of that data, so
// renaming one here means changing the templates that use it. The animators further down are built
// by hand with Register, because their clips are computed from the data.
void RegisterHomeViewTypes(plat::ComponentTypes& types) {
  Kind<HomeView>(types, "HomeView", [](HomeView& v, const Json& p) {
    Objects(v, p, "pages", &HomeView::ViewRects);
    Objects(v, p, "backgrounds", &HomeView::HomeBgs);
    // The result replaces the whole list, so a template without this key leaves HomeBgTimes empty,
    // whatever it held before.
    v.HomeBgTimes = Numbers(p, "backgroundTimes");
    v.HomeBgCurves = Names(p, "backgroundCurves");
    // Read with OptionalObjects, so an empty path is allowed and the list can have gaps: code that
    // uses ImgBg has to expect empty entries.
    OptionalObjects(v, p, "pageBackgrounds", &HomeView::ImgBg);
    v.SpHintRedOrGreed = Names(p, "friendBadgeSprites");
    v.PageTemplates = Names(p, "pageTemplates");
    Field(v, p, "start", &HomeView::BtnStart);
    Field(v, p, "startFour", &HomeView::BtnStartWithFour);
    Field(v, p, "startEight", &HomeView::BtnStartWithEight);
    Field(v, p, "offline", &HomeView::BtnOffline);
    Field(v, p, "shop", &HomeView::BtnShop);
    Field(v, p, "units", &HomeView::BtnUnits);
    Field(v, p, "battle", &HomeView::BtnBattle);
    Field(v, p, "social", &HomeView::BtnSocial);
    Field(v, p, "events", &HomeView::BtnEvents);
    Field(v, p, "friends", &HomeView::BtnFriends);
    Field(v, p, "playerInfo", &HomeView::BtnPlayerInfo);
    Field(v, p, "addCandy", &HomeView::BtnAddCandy);
    Field(v, p, "showModelDetail", &HomeView::BtnShowModelDetail);
    Field(v, p, "arenaInfo", &HomeView::BtnArenaInfo);
    Field(v, p, "settings", &HomeView::BtnSettings);
    Field(v, p, "unitsBack", &HomeView::BtnUnitsBack);
    Field(v, p, "nickName", &HomeView::TxtNickName);
    Field(v, p, "trophy", &HomeView::TxtTrophy);
    Field(v, p, "gem", &HomeView::TxtGem);
    Field(v, p, "candy", &HomeView::TxtCandy);
    Field(v, p, "league", &HomeView::TxtLeague);
    Field(v, p, "leagueExp", &HomeView::TxtLeagueExp);
    Field(v, p, "leagueCon", &HomeView::TxtLeagueCon);
    Field(v, p, "candyLeft", &HomeView::TxtCandyLeft);
    Field(v, p, "playerLv", &HomeView::TxtPlayerLv);
    Field(v, p, "playerExp", &HomeView::TxtPlayerExp);
    Field(v, p, "scrapeTimes", &HomeView::ScrapeTimes);
    Field(v, p, "version", &HomeView::TxtVersion);
    Field(v, p, "leagueBar", &HomeView::SdLeagueExp);
    Field(v, p, "playerBar", &HomeView::SldPlayerExp);
    Field(v, p, "avatar", &HomeView::RwAvatar);
    Field(v, p, "leagueIcon", &HomeView::RWLeagueIcon);
    Field(v, p, "friendBadge", &HomeView::ImgHintBg);
    Object(v, p, "scrapeDot", &HomeView::ScrapeRedDot);
    Object(v, p, "tabMarker", &HomeView::ImgTop);
    Object(v, p, "top", &HomeView::HomePageTop);
    Object(v, p, "bottom", &HomeView::HomePageBottom);
    Object(v, p, "fx", &HomeView::HomePageFx);
    Object(v, p, "modelRoot", &HomeView::GoRoot);
  });

  Kind<GauntletView>(types, "GauntletView", [](GauntletView& v, const Json& p) {
    Object(v, p, "bottom", &GauntletView::m_BottomUI);
    Field(v, p, "timeSpeed", &GauntletView::m_BtnTimeSpeed);
    Field(v, p, "candy", &GauntletView::m_Candy);
    Field(v, p, "questionMark", &GauntletView::m_BtnQuestionMark);
    Field(v, p, "timeLeft", &GauntletView::m_TimeLeft);
    Field(v, p, "enter", &GauntletView::m_BtnEnterGauntlet);
    Field(v, p, "enterPrice", &GauntletView::m_TxtEnterGauntletPrice);
    Field(v, p, "fixFight", &GauntletView::m_BtnFixFight);
    Field(v, p, "hint", &GauntletView::m_Hint);
    Field(v, p, "countDown", &GauntletView::AnimCountDown);
    Field(v, p, "lvUp", &GauntletView::StarLvUp);
    Field(v, p, "lvUpText", &GauntletView::TextStarLvUp);
    const std::vector<std::string> sprites = Names(p, "markSprites");  // chosen, not chosen, two stars, three stars
    // The four names are taken by position, so their order in the data matters. With fewer than
    // four none is taken over, and the view keeps what it had for all of them; names after the
    // fourth are ignored.
    if (sprites.size() >= 4) {
      v.m_Choosen = sprites[0];
      v.m_NotChoosen = sprites[1];
      v.m_TwoStar = sprites[2];
      v.m_ThreeStar = sprites[3];
    }
    v.SpStar = Names(p, "starSprites");
    const std::vector<std::string> slots = Names(p, "champions");
    // Both limits count: paths beyond kSlots are ignored, which keeps the index inside
    // m_ChampionInfo, and with fewer paths the remaining slots are not touched.
    for (std::size_t i = 0; i < slots.size() && i < GauntletView::kSlots; ++i) {
      // One binder fills a whole slot. The data names only the slot's root object; the parts are
      // found below it by the fixed names used here, so renaming a child such as "Bar" or "Lock"
      // in the template empties the matching field. The index is captured by value because the
      // binder outlives this round of the loop.
      v.BindChildOf<GauntletView>(slots[i], [i](GauntletView& view, plat::GameObject& o) {
        GauntletView::ChampionInfo& c = view.m_ChampionInfo[i];
        // Gives null for a child that is not there, so that the callers below can treat the parts
        // of a slot as optional.
        const auto at = [&o](const char* path) -> plat::GameObject* {
          plat::Transform* t = o.GetTransform().Find(path);
          return t ? &t->GetGameObject() : nullptr;
        };
        // Null when the child is missing or has no Image. The results are stored unchecked, so
        // users of the stars, the lock and the other marks have to test them.
        const auto image = [&at](const char* path) -> plat::Image* {
          plat::GameObject* g = at(path);
          return g ? g->GetComponent<plat::Image>() : nullptr;
        };
        // The button sits on the slot's root itself, not on a child. It is the one part a slot
        // must have: the return at the end reports failure without it, while a missing bar or star
        // passes.
        c.m_Button = o.GetComponent<plat::Button>();
        // The data counts the stars from 1 and the array from 0: k = 0 reads "Stars/Star1" into
        // m_Star[0], k = 2 reads "Stars/Star3" into m_Star[2]. The temporary string lives until
        // the call to image is over, so passing its c_str is fine.
        for (int k = 0; k < 3; ++k) c.m_Star[static_cast<std::size_t>(k)] = image(("Stars/Star" + std::to_string(k + 1)).c_str());
        if (plat::GameObject* bar = at("Bar")) c.m_Slider = bar->GetComponent<plat::Slider>();
        if (plat::GameObject* num = at("Bar/Num")) c.m_Num = num->GetComponent<plat::Text>();
        c.m_BarStar = image("Bar/BarStar");
        c.m_Choosen = image("Chosen");
        c.m_Lock = image("Lock");
        c.m_ZZZ = image("ZZZ");
        return c.m_Button.Get() != nullptr;
      });
    }
  });
  Kind<GauntletInfoView>(types, "GauntletInfoView", [](GauntletInfoView& v, const Json& p) { Field(v, p, "close", &GauntletInfoView::m_BtnClose); });

  Kind<HomeSettingView>(types, "HomeSettingView", [](HomeSettingView& v, const Json& p) {
    Field(v, p, "close", &HomeSettingView::m_btnClose);
    Field(v, p, "service", &HomeSettingView::m_btnService);
    Field(v, p, "privacy", &HomeSettingView::m_btnPrivacy);
    Field(v, p, "language", &HomeSettingView::m_btnLanguage);
    Field(v, p, "languageText", &HomeSettingView::m_txtLanguage);
    Field(v, p, "sfx", &HomeSettingView::m_sldSfx);
    Field(v, p, "bgm", &HomeSettingView::m_sldBgm);
    Field(v, p, "googlePlay", &HomeSettingView::m_togGooglePlayLogin);
    Field(v, p, "googlePlayText", &HomeSettingView::m_txtGooglePlayLogin);
    Object(v, p, "googlePlayPad", &HomeSettingView::m_goGooglePlayLoginPad);
    Field(v, p, "facebook", &HomeSettingView::m_togFacebookLogin);
    Field(v, p, "facebookText", &HomeSettingView::m_txtFacebookLogin);
    Object(v, p, "facebookPad", &HomeSettingView::m_goFacebookLoginPad);
    Field(v, p, "uid", &HomeSettingView::m_txtPlayerUid);
    Object(v, p, "languagePanel", &HomeSettingView::m_goLanguageRoot);
    // The order of these paths is the numbering of the languages: the toggle at index 0 stands for
    // language 0. Reordering them in the template changes which language a toggle selects.
    Fields(v, p, "languages", &HomeSettingView::m_aryLanguageTogs);
    Field(v, p, "allowPush", &HomeSettingView::m_togAllowPush);
    Object(v, p, "allowPushLight", &HomeSettingView::m_AllowPushLight);
    Field(v, p, "allowPushText", &HomeSettingView::m_AllowPushText);
    Field(v, p, "reportBug", &HomeSettingView::m_btnReportBug);
  });

  Kind<GradeScoreView>(types, "GradeScoreView", [](GradeScoreView& v, const Json& p) {
    Field(v, p, "yes", &GradeScoreView::Btn_Yes);
    Field(v, p, "no", &GradeScoreView::Btn_NO);
  });
  Kind<GainRewardView>(types, "GainRewardView", [](GainRewardView& v, const Json& p) {
    Field(v, p, "ok", &GainRewardView::BtnOk);
    Fields(v, p, "bonusIcons", &GainRewardView::ImgBouns);
    Fields(v, p, "bonusTexts", &GainRewardView::TxtBouns);
  });
  Kind<ArenaInfoView>(types, "ArenaInfoView", [](ArenaInfoView& v, const Json& p) {
    Field(v, p, "close", &ArenaInfoView::m_btnClose);
    Objects(v, p, "slots", &ArenaInfoView::m_InfoSlots);
  });
  Kind<RankInfoView>(types, "RankInfoView", [](RankInfoView& v, const Json& p) {
    Field(v, p, "close", &RankInfoView::m_btnClose);
    Object(v, p, "row", &RankInfoView::m_goRankInfoListItem);
    Object(v, p, "content", &RankInfoView::m_tranInfoItemRoot);
  });
  Kind<ChatItemView>(types, "ChatItemView", [](ChatItemView& v, const Json& p) {
    Field(v, p, "name1", &ChatItemView::TxtName1);
    Field(v, p, "name2", &ChatItemView::TxtName2);
    Field(v, p, "content1", &ChatItemView::TxtContent1);
    Field(v, p, "content2", &ChatItemView::TxtContent2);
    Field(v, p, "avatar1", &ChatItemView::RWAvatar1);
    Field(v, p, "avatar2", &ChatItemView::RWAvatar2);
    // The two backgrounds differ only in key and field, and their pairs have the same type, so one
    // loop binds both. The member pointer is copied into field first, because the binder is kept
    // after the loop's entry is gone.
    for (const auto& entry : {std::pair{"contentBg1", &ChatItemView::RTContentBg1}, std::pair{"contentBg2", &ChatItemView::RTContentBg2}})
      if (const auto field = entry.second; p.contains(entry.first))
        v.BindChildOf<ChatItemView>(PathOf(p, entry.first), [field](ChatItemView& self, plat::GameObject& o) {
          // An object without a rect transform leaves the field as it is and reports failure, the
          // same rule as in BindRect.
          plat::RectTransform* r = plat::RectTransform::Get(&o.GetTransform());
          if (r) self.*field = r;
          return r != nullptr;
        });
  });
  Kind<SocailItemView>(types, "SocailItemView", [](SocailItemView& v, const Json& p) {
    Field(v, p, "name", &SocailItemView::TxtName);
    Field(v, p, "trophy", &SocailItemView::TxtTrophy);
    Field(v, p, "ready", &SocailItemView::TxtReady);
    Field(v, p, "icon", &SocailItemView::RWIcon);
    Field(v, p, "yes", &SocailItemView::BtnYes);
    Field(v, p, "no", &SocailItemView::BtnNo);
    Field(v, p, "invite", &SocailItemView::BtnInvite);
    Field(v, p, "add", &SocailItemView::BtnAdd);
    Field(v, p, "self", &SocailItemView::BtnSelf);
    v.SpOnlineNames = Names(p, "online");
  });
  Kind<InvitationMessageView>(types, "InvitationMessageView", [](InvitationMessageView& v, const Json& p) {
    Field(v, p, "title", &InvitationMessageView::TxtTitle);
    Field(v, p, "waiting", &InvitationMessageView::TxtWaitIngNum);
    Field(v, p, "info", &InvitationMessageView::TxtInfo);
    Field(v, p, "refuse", &InvitationMessageView::BtnRefuse);
    Field(v, p, "accept", &InvitationMessageView::BtnAccept);
  });
  Kind<CreateRoomView>(types, "CreateRoomView", [](CreateRoomView& v, const Json& p) {
    Field(v, p, "invite", &CreateRoomView::BtnInvite);
    Field(v, p, "chat", &CreateRoomView::BtnChat);
    Field(v, p, "close", &CreateRoomView::BtnClose);
    Field(v, p, "sent", &CreateRoomView::BtnSent);
    Field(v, p, "start", &CreateRoomView::BtnStart);
    Fields(v, p, "tabLights", &CreateRoomView::ImgOn);
    Objects(v, p, "seats", &CreateRoomView::GPlayData);
    Object(v, p, "chatPanel", &CreateRoomView::GChatView);
    Object(v, p, "invitePanel", &CreateRoomView::GInviteView);
    Field(v, p, "row", &CreateRoomView::SocialItem);
    Object(v, p, "inviteContent", &CreateRoomView::TSContent);
    Field(v, p, "input", &CreateRoomView::InputText);
    Field(v, p, "bubble", &CreateRoomView::ChatItem);
    Object(v, p, "chatContent", &CreateRoomView::TSChatContent);
    Field(v, p, "players4", &CreateRoomView::TglPlayers4);
    Field(v, p, "players6", &CreateRoomView::TglPlayers6);
    Field(v, p, "players8", &CreateRoomView::TglPlayers8);
    Field(v, p, "players4Text", &CreateRoomView::TxtTglPlayers4);
    Field(v, p, "players6Text", &CreateRoomView::TxtTglPlayers6);
    Field(v, p, "players8Text", &CreateRoomView::TxtTglPlayers8);
    Object(v, p, "toggleTip", &CreateRoomView::ObjTglTip);
  });
  Kind<MatchMakingView>(types, "MatchMakingView", [](MatchMakingView& v, const Json& p) {
    Field(v, p, "leave", &MatchMakingView::BtnLeave);
    Field(v, p, "sent", &MatchMakingView::BtnSent);
    Fields(v, p, "avatars", &MatchMakingView::AvatarList);
    Field(v, p, "bubble", &MatchMakingView::ChatItem);
    Object(v, p, "chatContent", &MatchMakingView::TSChatContent);
    Field(v, p, "input", &MatchMakingView::InputText);
  });
  Kind<SocialItemTitle>(types, "SocialItemTitle", [](SocialItemTitle& v, const Json& p) {
    Field(v, p, "refresh", &SocialItemTitle::BtnRefresh);
    Field(v, p, "title", &SocialItemTitle::TxtTitle);
  });
  Kind<SocialView>(types, "SocialView", [](SocialView& v, const Json& p) {
    // The tab lists are members of the base HomeTabPage, which the cyclopedia page shares, so the
    // member pointers name the base and not SocialView.
    Fields(v, p, "tabs", &HomeTabPage::TabBtnList);
    Fields(v, p, "tabImages", &HomeTabPage::TabImgList);
    Fields(v, p, "tabTexts", &HomeTabPage::TabTxtList);
    Object(v, p, "friends", &SocialView::GOListView);
    Object(v, p, "search", &SocialView::GOListSearch);
    Object(v, p, "rank", &SocialView::GOListRank);
    Object(v, p, "noFriends", &SocialView::GoNotFriendInfo);
    Field(v, p, "requestHint", &SocialView::TxtRequestHint);
    Field(v, p, "row", &SocialView::SocialItem);
    Field(v, p, "title", &SocialView::SocialTitle);
    Object(v, p, "content", &SocialView::TSContent);
    Field(v, p, "searchRow", &SocialView::SocialItemRearch);
    Fields(v, p, "defaultRows", &SocialView::SocialItemDefault);
    Field(v, p, "uid", &SocialView::TxtUid);
    Field(v, p, "searchButton", &SocialView::BtnSearchGray);
    Field(v, p, "copy", &SocialView::BtnCopy);
    Field(v, p, "input", &SocialView::InputTxt);
    Field(v, p, "goSearch", &SocialView::BtnGoAndSearch);
    Field(v, p, "searchAgain", &SocialView::BtnSearchAgain);
    // Only the path is stored, with no object bound to it. Without the key the view keeps the
    // value it was constructed with.
    if (p.contains("leaderboard")) v.LeaderBoardTemplate = PathOf(p, "leaderboard");
  });

  Kind<PlayerProfileView>(types, "PlayerProfileView", [](PlayerProfileView& v, const Json& p) {
    Field(v, p, "return", &PlayerProfileView::BtnReturn);
    Field(v, p, "changeAvatar", &PlayerProfileView::BtnChangeAvatar);
    Field(v, p, "editName", &PlayerProfileView::BtnEditName);
    Field(v, p, "avatar", &PlayerProfileView::RWImgAvatar);
    Field(v, p, "input", &PlayerProfileView::InputTxt);
    Field(v, p, "uid", &PlayerProfileView::TxtUid);
    Field(v, p, "nameCost", &PlayerProfileView::TxtEditNameCostNum);
    Field(v, p, "trophyMax", &PlayerProfileView::TxtTrophyMax);
    Field(v, p, "favourite", &PlayerProfileView::TxtLikeCardName);
    Object(v, p, "grid", &PlayerProfileView::GAvatar);
    // The cell is kept as a path, not as a bound object; the grid it belongs to is bound by the
    // line before.
    if (p.contains("cell")) v.GItem = PathOf(p, "cell");
    Object(v, p, "gridContent", &PlayerProfileView::RTContent);
    Field(v, p, "avatarFrame", &PlayerProfileView::RWImgAvatarFrame);
    Field(v, p, "wins", &PlayerProfileView::TxtWins);
    Field(v, p, "tops", &PlayerProfileView::TxtTops);
    Objects(v, p, "cards", &PlayerProfileView::mGoCard);
    Object(v, p, "scrapeRoot", &PlayerProfileView::ScrapeRoot);
    Object(v, p, "noScrapeRoot", &PlayerProfileView::NoScrapeRoot);
    Field(v, p, "scrapeInfo", &PlayerProfileView::TxtScrapeInfo);
    Field(v, p, "scrape", &PlayerProfileView::BtnScrape);
    Object(v, p, "newAvatarPopup", &PlayerProfileView::GetAvatarRoot);
    Field(v, p, "confirmAvatar", &PlayerProfileView::BtnConfirmAvatar);
    Field(v, p, "newAvatar", &PlayerProfileView::TextureNewAvatar);
    Field(v, p, "noScrapeTips", &PlayerProfileView::TxtNoScrapeTips);
    Object(v, p, "redDot", &PlayerProfileView::RedDotHint);
    Field(v, p, "scrapeTimes", &PlayerProfileView::ScrapeTimes);
    Field(v, p, "newAvatarAnimated", &PlayerProfileView::TextureAniNewAvatar);
    Field(v, p, "newAvatarAnimator", &PlayerProfileView::NewAvatarAnimator);
    Field(v, p, "level", &PlayerProfileView::TxtLv);
    Field(v, p, "exp", &PlayerProfileView::TxtExp);
    Field(v, p, "expBar", &PlayerProfileView::SExp);
    Object(v, p, "renamePanel", &PlayerProfileView::GoChangeName);
    Field(v, p, "renameOk", &PlayerProfileView::BtnChangeNameOk);
    Field(v, p, "renameNo", &PlayerProfileView::BtnChangeNameNo);
    Field(v, p, "name", &PlayerProfileView::InputChangeName);
  });
  Kind<OtherPlayerProfileView>(types, "OtherPlayerProfileView", [](OtherPlayerProfileView& v, const Json& p) {
    Field(v, p, "avatar", &OtherPlayerProfileView::RWImgAvatar);
    Field(v, p, "avatarFrame", &OtherPlayerProfileView::RWImgAvatarFrame);
    Field(v, p, "uid", &OtherPlayerProfileView::TxtUid);
    Field(v, p, "name", &OtherPlayerProfileView::TxtNickName);
    Field(v, p, "leagueScore", &OtherPlayerProfileView::TxtLeagueScore);
    Field(v, p, "league", &OtherPlayerProfileView::RWImgLeague);
    Field(v, p, "wins", &OtherPlayerProfileView::TxtWins);
    Field(v, p, "tops", &OtherPlayerProfileView::TxtTops);
    Field(v, p, "trophyMax", &OtherPlayerProfileView::TxtTrophyMax);
    Field(v, p, "favourite", &OtherPlayerProfileView::TxtLikeCardName);
    Field(v, p, "return", &OtherPlayerProfileView::BtnReturn);
    Field(v, p, "addFriend", &OtherPlayerProfileView::BtnAddFriend);
    Objects(v, p, "cards", &OtherPlayerProfileView::mGoCard);
  });
  Kind<ItemAvatarView>(types, "ItemAvatarView", [](ItemAvatarView& v, const Json& p) {
    Field(v, p, "icon", &ItemAvatarView::RWAvatar);
    Field(v, p, "light", &ItemAvatarView::ImgLight);
    Field(v, p, "choose", &ItemAvatarView::BtnChoose);
  });
  // The draw's reward box: "PP_rewardbox_shark" rocks it gently, "PP_rewardoppen" pops it open.
  types.Register("ProfileDrawAnimator", [](plat::GameObject& o, const Json& p) -> plat::Component* {
    // The factory returns the animator itself as the component of this kind. The two state names
    // are what other code has to play, so they must keep their exact spelling.
    auto& a = o.AddComponent<plat::Animator>();
    auto controller = std::make_shared<plat::AnimatorController>(o.Name() + "Draw");
    // One full sine wave in 1.2: the angle is 0 at the start, 6 at 0.3, 0 at 0.6, -6 at 0.9 and 0
    // again at 1.2. Beginning and ending at 0 lets the clip repeat without a jump.
    controller->AddState({"PP_rewardbox_shark", std::make_shared<plat::AnimationClip>("PP_rewardbox_shark", 1.2f, true, [](float t) {
                            plat::Pose pose;
                            pose.m_Rotation = plat::Quat::Euler({0, 0, 6 * std::sin(t / 1.2f * 6.2831853f)});
                            return pose;
                          }),
                          1});
    // The box grows from its own size to 1.3 times that at 0.3 and is back at 1 at 0.6, so it ends
    // in the pose it started from and nothing has to reset it.
    controller->AddState({"PP_rewardoppen", plat::AnimationClip::Keyed("PP_rewardoppen", false, {{0, Raised(0, 1)}, {0.3f, Raised(0, 1.3f)}, {0.6f, Raised(0, 1)}}), 1});
    a.SetController(controller);
    TargetAt(a, p, o);
    return &a;
  });
  Kind<CyclopediaView>(types, "CyclopediaView", [](CyclopediaView& v, const Json& p) {
    Fields(v, p, "tabs", &HomeTabPage::TabBtnList);
    Fields(v, p, "tabImages", &HomeTabPage::TabImgList);
    Fields(v, p, "tabTexts", &HomeTabPage::TabTxtList);
    // These two go through BindRect, so an object without a rect transform is refused and leaves
    // the field alone.
    BindRect(v, p, "list", &CyclopediaView::ScrollListRoot);
    BindRect(v, p, "cache", &CyclopediaView::CacheRoot);
    Field(v, p, "scroll", &CyclopediaView::ScrollRect);
    Object(v, p, "infoWindow", &CyclopediaView::ObjInfoWindow);
    Field(v, p, "infoTitle", &CyclopediaView::TxtInfoWindowTitle);
    Field(v, p, "infoText", &CyclopediaView::TxtInfoWindowDesc);
    Field(v, p, "infoClose", &CyclopediaView::BtnInfoWindow);
    // The three templates are stored as paths only; a key left out keeps the view's own value.
    if (p.contains("titleTemplate")) v.m_TemplateTitle = PathOf(p, "titleTemplate");
    if (p.contains("rowTemplate")) v.m_TemplateEmptyCard = PathOf(p, "rowTemplate");
    if (p.contains("cardTemplate")) v.m_TemplateCard = PathOf(p, "cardTemplate");
  });
  Kind<CyclopediaViewTitle>(types, "CyclopediaViewTitle", [](CyclopediaViewTitle& v, const Json& p) {
    Field(v, p, "title", &CyclopediaViewTitle::TxtTitle);
    Field(v, p, "num", &CyclopediaViewTitle::TxtNum);
    Field(v, p, "quality", &CyclopediaViewTitle::TxtQuality);
    Field(v, p, "desc", &CyclopediaViewTitle::BtnDesc);
    Field(v, p, "icon", &CyclopediaViewTitle::Icon);
  });
  // The row has no fields to fill, but the kind has to be registered all the same so that a
  // template can name it.
  Kind<CyclopediaViewEmptyCard>(types, "CyclopediaViewEmptyCard", [](CyclopediaViewEmptyCard&, const Json&) {});
  Kind<CyclopediaViewCard>(types, "CyclopediaViewCard", [](CyclopediaViewCard& v, const Json& p) {
    Field(v, p, "detail", &CyclopediaViewCard::BtnDetail);
    Field(v, p, "species1", &CyclopediaViewCard::ImgSpec1);
    Field(v, p, "species2", &CyclopediaViewCard::ImgSpec2);
    Field(v, p, "class", &CyclopediaViewCard::ImgClass);
    Field(v, p, "name", &CyclopediaViewCard::TxtName);
    Field(v, p, "spawnFx", &CyclopediaViewCard::SpawnFx);
    if (p.contains("modelRoot"))
      v.BindChildOf<CyclopediaViewCard>(PathOf(p, "modelRoot"), [](CyclopediaViewCard& c, plat::GameObject& o) {
        // Any transform will do here, so the binder succeeds whenever the object is found; a rect
        // transform is not required as it is for the page's list.
        c.m_3DRoot = &o.GetTransform();
        return true;
      });
  });

  // The tab buttons' animators: "homebtn_in" lifts the target and grows it a little, "homebtn_out"
  // sets it down again.
  types.Register("HomeTabAnimator", [](plat::GameObject& o, const Json& p) -> plat::Component* {
    auto& a = o.AddComponent<plat::Animator>();
    // The values are used when a key is left out: a lift of 18, a growth to 1.1 and a length of
    // 0.2. The lower bound of 0.01 for the length keeps the clips' two keys at different times.
    const float rise = plat::DataFloat(p, "rise", 18.0f), scale = plat::DataFloat(p, "scale", 1.1f, 0, 100),
                length = plat::DataFloat(p, "length", 0.2f, 0.01, 60);
    auto controller = std::make_shared<plat::AnimatorController>(o.Name() + "Tab");
    // With the default values the target goes from its rest pose at 0 to y = 18 and scale 1.1 at
    // 0.2, and stays at the last key since the clip is not repeated.
    controller->AddState({"homebtn_in", plat::AnimationClip::Keyed("homebtn_in", false, {{0, plat::Pose{}}, {length, Raised(rise, scale)}}), 1});
    // The same two poses the other way round. The clip begins at the raised pose wherever the
    // target is at that moment, so playing it on a tab that is already down makes the tab jump up
    // first.
    controller->AddState({"homebtn_out", plat::AnimationClip::Keyed("homebtn_out", false, {{0, Raised(rise, scale)}, {length, plat::Pose{}}}), 1});
    a.SetController(controller);
    // The animator begins in "homebtn_in" from its first key, that is from the rest pose.
    a.Play("homebtn_in", -1, 0);
    TargetAt(a, p, o);
    return &a;
  });
  // The tab marker's animator: one state per pair of tabs, "home_tap_btn_<from>-<to>", sliding the
  // target from the first tab's place to the second's.
  types.Register("HomeTopAnimator", [](plat::GameObject& o, const Json& p) -> plat::Component* {
    auto& a = o.AddComponent<plat::Animator>();
    const std::vector<float> x = Numbers(p, "positions");
    // The loops below index x from 0 to 4, so any other count has to stop here. The order of the
    // positions must be that of kWords: shop, units, battle, social, ranking.
    if (x.size() != 5) throw std::runtime_error("\"positions\" must hold the five tabs' places");
    // Without a "length" in the data the slide takes the time the home view itself defines, so
    // view and marker work from one constant.
    const float length = p.value("length", HomeView::TapMoveTime);
    // These words become part of the state names, so code that plays a state has to spell the tabs
    // in the same way. The index of a word is also the index of its position in x.
    static constexpr const char* kWords[] = {"shop", "units", "battle", "social", "ranking"};
    auto controller = std::make_shared<plat::AnimatorController>(o.Name() + "Top");
    // Every ordered pair of different tabs gets a state, 5 x 5 - 5 = 20 in all. Staying on a tab
    // has none, so no one may ask for a state such as "battle-battle".
    for (int from = 0; from < 5; ++from)
      for (int to = 0; to < 5; ++to) {
        if (from == to) continue;
        // For from = 0 and to = 2 the name is "home_tap_btn_shop-battle", and its clip runs from
        // x[0] to x[2].
        const std::string name = std::string("home_tap_btn_") + kWords[from] + "-" + kWords[to];
        controller->AddState({name, plat::AnimationClip::Keyed(name, false, {{0, AtX(x[from])}, {length, AtX(x[to])}}), 1});
      }
    a.SetController(controller);
    // Playing from the normalized time 1 starts the clip at its end, so the marker stands on the
    // battle tab at once without sliding in from the shop.
    a.Play("home_tap_btn_shop-battle", -1, 1);
    TargetAt(a, p, o);
    return &a;
  });
  // A slow bob of the target (the current tab's own animator).
  types.Register("HomeIdleAnimator", [](plat::GameObject& o, const Json& p) -> plat::Component* {
    auto& a = o.AddComponent<plat::Animator>();
    // The period is a divisor in the clip's function, and the lower bound of 0.01 keeps it away
    // from zero.
    const float amplitude = plat::DataFloat(p, "amplitude", 6.0f), period = plat::DataFloat(p, "period", 1.6f, 0.01, 600);
    auto controller = std::make_shared<plat::AnimatorController>(o.Name() + "Idle");
    // One sine wave per period: with the default values the target is 6 up at 0.4, back at 0.8, 6
    // down at 1.2 and at rest again at 1.6, so the repeat is seamless. Amplitude and period are
    // captured by value because the clip goes on using them after this factory has returned.
    controller->AddState({"idle", std::make_shared<plat::AnimationClip>("idle", period, true, [amplitude, period](float t) {
                            plat::Pose pose;
                            pose.m_Position = {0, amplitude * std::sin(t / period * 6.2831853f), 0};
                            return pose;
                          }),
                          1});
    a.SetController(controller);
    TargetAt(a, p, o);
    return &a;
  });
  types.Register("CountDownDigits", [](plat::GameObject& o, const Json& p) -> plat::Component* {
    auto& c = o.AddComponent<CountDownDigits>();
    // CountDownDigits has no template fields of its own, so its text binding is put on an
    // AnimatorTarget, which resolves bindings in OnCreate. One that an animator on the same object
    // has already added is reused.
    AnimatorTarget* found = o.GetComponent<AnimatorTarget>();
    auto& fields = found ? *found : o.AddComponent<AnimatorTarget>();
    if (p.contains("text")) {
      // The digits on the object of the fields handed in (a copy's own).
      fields.BindChildOf<AnimatorTarget>(PathOf(p, "text"), [](AnimatorTarget& owner, plat::GameObject& g) {
        // The digits are looked up through the owner passed in. Capturing c instead would make a
        // copy write into the component of the object it was copied from.
        CountDownDigits* self = owner.GetGameObject().GetComponent<CountDownDigits>();
        if (self == nullptr) return false;
        // The path has to lead to an object with a Text; without one the reference is empty and
        // the binding reports failure.
        self->m_Text = g.GetComponent<plat::Text>();
        return self->m_Text.Get() != nullptr;
      });
    }
    return &c;
  });
}

namespace {
// The order has no meaning, since the names are handed to StandInSprite one at a time. A name has
// to match the one used by the templates letter by letter.
constexpr const char* kHomeSprites[] = {
    "UI/Home/Tab_Gauntlet_swords", "UI/Home/Tab_Units_cards", "UI/Home/Tab_Battle_star", "UI/Home/Tab_Social_people",
    "UI/Home/Tab_Events_mail", "UI/Home/Trophy_trophy", "UI/Home/Candy_candy", "UI/Home/Settings_gear",
    "UI/Home/FriendBadge_none", "UI/Home/FriendBadge_online_people", "UI/Gauntlet/Star_1_star", "UI/Gauntlet/Star_2_star",
    "UI/Gauntlet/Star_3_star", "UI/Gauntlet/BarStar_two_star", "UI/Gauntlet/BarStar_three_star", "UI/Gauntlet/Chosen_check",
    "UI/Gauntlet/NotChosen_cross", "UI/Gauntlet/Lock_lock", "UI/Gauntlet/Resting_moon", "UI/Home/ShowcaseFx_frame", "UI/Room/Invited_hourglass",
    "UI/Profile/RewardBox_gift"};

// Builds one coloured mesh object below a parent and returns it. The position is relative to the
// parent, and the engine is the parent's, so the piece lands in the same scene.
plat::GameObject& Part(plat::GameObject& parent, const char* name, std::shared_ptr<plat::Mesh> mesh, plat::Color colour, plat::Vec3 at) {
  plat::Engine& engine = parent.GetEngine();
  plat::GameObject& o = engine.CreateObject(name);
  // With false the new object keeps its local pose under the parent instead of its place in the
  // world, so that the arena can be set up wherever its root stands.
  o.GetTransform().SetParent(&parent.GetTransform(), false);
  o.GetTransform().SetLocalPosition(at);
  o.AddComponent<plat::MeshFilter>(std::move(mesh));
  // The material is named after the part, so "Floor" gets "GachaFloor". The request is made once
  // per part, hence four times under the same name for the pillars.
  auto material = plat::MakeMaterial(engine, std::string("Gacha") + name, "Custom/Toon", colour);
  o.AddComponent<plat::MeshRenderer>().SetSharedMaterial(material);
  return o;
}
}  // namespace

// The arena and the ground picture are added only while their names are still free. Whatever was
// registered under them before this call therefore stays in use, which makes the order of
// registration matter.
void RegisterHomeStandInPictures(plat::Resources& resources) {
  for (const char* name : kHomeSprites) StandInSprite(resources, name);
  // A friend-room seat nobody has taken yet: its ring, for the avatar picture to replace.
  StandInTexture(resources, "UI/Room/Seat_empty");
  // The gauntlet's arena around the board of the fight (the board's cells are 0 to 6 by 0 to 8).
  if (!resources.Contains(GauntletView::kGroundTemplate))
    resources.Add(GauntletView::kGroundTemplate, std::make_shared<plat::Template>("Ground", [](plat::GameObject& root) {
                    // The centre (3, 4) is the middle of a board of 6 by 8. The floor lies
                    // slightly below height 0, so that it does not share a plane with things
                    // standing at 0.
                    Part(root, "Floor", plat::Primitives::Cylinder(6.2f, 0.04f, 32), {0.2f, 0.24f, 0.3f, 1}, {3, -0.06f, 4});
                    // The ring starts at 6.2, exactly the floor's radius, and ends at 6.7, so it
                    // frames the floor without a gap. A change to the floor's radius has to be
                    // made here as well.
                    Part(root, "Rim", plat::Primitives::Ring(6.2f, 6.7f, 40), {0.79f, 0.64f, 0.29f, 1}, {3, -0.01f, 4});
                    // The corners lie 1.2 outside the board in x and 0.6 in z. From the centre
                    // that is 4.2 and 4.6, a distance of about 6.23, which puts the pillars on the
                    // rim between 6.2 and 6.7.
                    const plat::Vec3 corners[] = {{-1.2f, 0, -0.6f}, {7.2f, 0, -0.6f}, {-1.2f, 0, 8.6f}, {7.2f, 0, 8.6f}};
                    for (const plat::Vec3& c : corners) Part(root, "Pillar", plat::Primitives::Cylinder(0.35f, 1.6f, 12), {0.45f, 0.4f, 0.5f, 1}, c);
                  }));
  if (!resources.Contains("Gacha/GroundNormal"))
    resources.Add("Gacha/GroundNormal", std::make_shared<plat::PixelTexture>("GroundNormal", 4, 4, plat::Color{0.24f, 0.31f, 0.27f, 1}));
}

// Empties static slots and shared state of the home screens, so that nothing installed or selected
// earlier is used after the home is taken down. A new static slot on one of these views needs its
// reset here too.
void UninstallHome() {
  SocailItemView::FriendRoomOpen = {};
  ChatItemView::ChatScoreOf = {};
  // InstallHome does not fill this slot, so a later InstallHome alone does not bring it back; it
  // has to be set again by whoever provides it.
  HomeView::s_Rooms = {};
  HomeView::s_OpenOwnProfile = {};
  // The chosen avatar cell is shared by the cells through a static reference; dropping it keeps a
  // later profile from starting with a cell of an earlier one.
  ItemAvatarView::SelectedItem.Reset();
  GachaFlow::s_SceneCamera = {};
  // Assigning an empty value clears the detail window's hooks in one go, including ones added to
  // the struct later.
  CardDetailView::s_Home = {};
  NewAndEmailView::s_ChatGroupUrl.clear();
  NewAndEmailView::s_OpenUrl = {};
}

namespace {
// The home view if it is open, otherwise null. A missing UI manager counts as not open, so callers
// have a single case to test.
HomeView* OpenHome() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<HomeView>() : nullptr;
}

// Runs f on the open home view and does nothing when there is none. The calls from the network and
// other screens can come at any time, so a closed home is an ordinary case here. f runs before
// OnHome returns, which allows it to capture local variables by reference.
template <class F>
void OnHome(F f) {
  if (HomeView* home = OpenHome()) f(*home);
}
}  // namespace

// Connects the home screens to slots that other code calls. The functions look up the UI manager
// and the views at each call and keep no pointer to them, so views may open and close freely after
// this. The resources and the community page's address are different: they are handled during this
// call, so a change to that setting reaches the news page only with the next install.
void InstallHome(plat::Resources& resources) {
  RegisterHomeStandInPictures(resources);
  GachaFlow::s_SceneCamera = []() -> plat::Camera* {
    // s_GameCamera is itself a slot that may be empty, and it may also answer with nothing. Both
    // cases end up as an empty optional and so as a null camera.
    const std::optional<UIView::GameCamera> game = UIView::s_GameCamera ? UIView::s_GameCamera() : std::nullopt;
    return game ? game->m_Cam.Get() : nullptr;
  };
  ClientScreens::OpenHome = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<HomeView>();
  };
  ClientScreens::IsHomeOpen = [] { return OpenHome() != nullptr; };
  ClientScreens::CloseHome = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<HomeView>();
  };
  ClientScreens::HomeShowPlayInfo = [] { OnHome([](HomeView& h) { h.ShowPlayInfo(); }); };
  ClientScreens::HomeRefreshExp = [] { OnHome([](HomeView& h) { h.RefreshExp(); }); };
  ClientScreens::HomeFriendOnlineHint = [](std::int32_t num) { OnHome([num](HomeView& h) { h.FriendOnlineHint(num); }); };
  ClientScreens::HomeSetEventHint = [](std::int32_t num) { OnHome([num](HomeView& h) { h.SetEventHint(num); }); };
  ClientScreens::HomeSetNickNameAndGem = [](const std::string& name, const std::string& gem) {
    // Capturing by reference is fine because OnHome calls the function before the two strings go
    // out of scope.
    OnHome([&](HomeView& h) {
      h.SetNickName(name);
      // The same string goes into both counters, and either text may be missing from the template
      // without affecting the other.
      if (plat::Text* t = h.TxtGem.Get()) t->SetText(gem);
      if (plat::Text* t = h.TxtCandy.Get()) t->SetText(gem);
    });
  };
  // Starts a mode by number through the view's own click methods, so a start from outside runs the
  // same code. The numbers are an agreement with the callers: 1 to 5 are known, any other number
  // does nothing.
  ClientScreens::HomeStartMode = [](int mode) {
    OnHome([mode](HomeView& h) {
      switch (mode) {
        case 1: h.onClickStart(); break;
        case 2: h.onClickStartFour(); break;
        case 3: h.onClickStartEight(); break;
        case 4: h.onClickOffline(); break;
        case 5: h.OnClickFriendAttack(); break;
        default: break;
      }
    });
  };
  // Asks for the view to be created, not for one that is open already, and fills it only if the
  // creation gave one.
  ClientScreens::OpenGainReward = [](std::int32_t candy) {
    UIMgr* mgr = UIMgr::Instance();
    if (GainRewardView* view = mgr ? mgr->CreateUIViewInstance<GainRewardView>() : nullptr) view->SetData(candy);
  };
  // Uses the lookup and not the creation: a changed link state must not open the settings. When
  // they are closed there is nothing to refresh.
  ClientScreens::RefreshSettingsLoginState = [] {
    UIMgr* mgr = UIMgr::Instance();
    if (HomeSettingView* view = mgr ? mgr->GetUIViewInstance<HomeSettingView>() : nullptr) view->RefreshLoginState();
  };
  // This and the following social calls go to the current social page and are dropped when there
  // is none, so the callers need not know which page is showing.
  ClientScreens::SocialSetSearchListData = [] {
    if (SocialView* social = SocialView::Current()) social->SetSearchListData();
  };
  ClientScreens::SocialOnSearchBack = [] {
    if (SocialView* social = SocialView::Current()) social->OnSearchBack();
  };
  ClientScreens::SocialOnRemoveReseachItem = [](std::int32_t uid) {
    if (SocialView* social = SocialView::Current()) social->OnRemoveReseachItem(uid);
  };
  ClientScreens::SocialOnRemoveItem = [](std::int32_t uid, bool isAdd) {
    if (SocialView* social = SocialView::Current()) social->OnRemoveItem(uid, isAdd);
  };
  ClientScreens::SocialOnShowRequest = [] {
    if (SocialView* social = SocialView::Current()) social->OnShowRequest();
  };
  ClientScreens::SocialHideNoFriendTips = [] {
    if (SocialView* social = SocialView::Current()) social->HideNoFriendInfo();
  };
  // The friend room screen and the invitation popup.
  ClientScreens::IsCreateRoomOpen = [] { return CreateRoomView::Current() != nullptr; };
  ClientScreens::OpenCreateRoom = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<CreateRoomView>();
  };
  // Closes through the room's own OnClose and not through the UI manager as the other screens do,
  // so the room's closing code runs; calling it with no room open has no effect.
  ClientScreens::CloseCreateRoom = [] {
    if (CreateRoomView* room = CreateRoomView::Current()) room->OnClose();
  };
  // Turns a member function of the room screen into a function for a slot. The room is looked up
  // when the slot is called, not here, so the slot follows rooms being closed and reopened.
  // Arguments are taken by value and a result is dropped.
  const auto onRoom = [](auto f) {
    return [f](auto... args) {
      if (CreateRoomView* room = CreateRoomView::Current()) (room->*f)(args...);
    };
  };
  ClientScreens::CreateRoomSetChatInfo = onRoom(&CreateRoomView::SetChatInfo);
  ClientScreens::CreateRoomOnFreshInviteFriendList = onRoom(&CreateRoomView::OnFreshInviteFriendList);
  ClientScreens::CreateRoomOnFreshPlayStatus = onRoom(&CreateRoomView::OnFreshPlayStatus);
  ClientScreens::CreateRoomResetChatTimeCd = onRoom(&CreateRoomView::ResetChatTimeCd);
  ClientScreens::CreateRoomResetStatusTime = onRoom(&CreateRoomView::ResetStatusTime);
  ClientScreens::CreateRoomSetMessageView = [](bool isFirst) {
    if (CreateRoomView* room = CreateRoomView::Current()) room->SetMessageView(isFirst);
  };
  ClientScreens::CreateRoomOnResetChatCd = [](const std::string& txt) {
    if (CreateRoomView* room = CreateRoomView::Current()) room->OnResetChatCd(txt);
  };
  ClientScreens::CreateRoomOnChangeItemStatus = [](std::int32_t uid, std::int32_t status) {
    if (CreateRoomView* room = CreateRoomView::Current()) room->OnChangeItemStatus(uid, status);
  };
  // Friend rows ask through a slot of their own whether a room is open; the test is the same as
  // for IsCreateRoomOpen, so the two have to change together.
  SocailItemView::FriendRoomOpen = [] { return CreateRoomView::Current() != nullptr; };
  ClientScreens::IsInvitationOpen = [] {
    UIMgr* mgr = UIMgr::Instance();
    return mgr && mgr->GetUIViewInstance<InvitationMessageView>() != nullptr;
  };
  // A popup that is already open is reused and just gets the invite data set again, so a second
  // invitation does not put another popup on top of the first.
  ClientScreens::ShowInvitation = [] {
    UIMgr* mgr = UIMgr::Instance();
    if (!mgr) return;
    InvitationMessageView* popup = mgr->GetUIViewInstance<InvitationMessageView>();
    if (!popup) popup = mgr->CreateUIViewInstance<InvitationMessageView>();
    if (popup) popup->SetInviteData();
  };
  ClientScreens::CloseInvitation = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<InvitationMessageView>();
  };

  // The matchmaking lobby, on the client's room session.
  ClientScreens::IsMatchMakingOpen = [] { return MatchMakingView::Current() != nullptr; };
  ClientScreens::OpenMatchMaking = [] {
    // The lobby is useless without the session's room, so the session is checked before anything
    // is created.
    RoomnetSession* session = RoomnetLogic::Session();
    UIMgr* mgr = UIMgr::Instance();
    // A lobby that is already open also ends the call: it stays bound to the room it has, and a
    // repeated request does not create a second one.
    if (!session || !mgr || MatchMakingView::Current()) return;
    // The view is created first and then bound to the session's room, so code in the lobby that
    // runs on creation cannot count on having the room yet.
    if (MatchMakingView* lobby = mgr->CreateUIViewInstance<MatchMakingView>()) lobby->Bind(session->Room());
  };
  ClientScreens::CloseMatchMaking = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<MatchMakingView>();
  };
  ClientScreens::MatchMakingSetMessageView = [] {
    if (MatchMakingView* lobby = MatchMakingView::Current()) lobby->SetMessageView();
  };
  ClientScreens::MatchMakingOnResetChatCd = [](const std::string& txt) {
    if (MatchMakingView* lobby = MatchMakingView::Current()) lobby->OnResetChatCd(txt);
  };
  // Gives the chat bubbles a player's score, but only while a lobby is open and watching. In other
  // cases the answer is no value, which callers must keep apart from a score of 0.
  ChatItemView::ChatScoreOf = [](std::int32_t uid) -> std::optional<std::int32_t> {
    MatchMakingView* lobby = MatchMakingView::Current();
    if (!lobby || !lobby->Watching()) return std::nullopt;
    return lobby->GetLinkorPlayerScore(uid);
  };

  // The profiles: the own one made hidden until its record's answer fills and shows it, another
  // player's made and filled by its record.
  HomeView::s_OpenOwnProfile = [] {
    UIMgr* mgr = UIMgr::Instance();
    // Creating the view and hiding it are one step here; PlayerProfileSetData makes it visible
    // again. If no record ever arrives, the profile exists but stays hidden, and
    // IsPlayerProfileOpen still answers true.
    if (PlayerProfileView* view = mgr ? mgr->CreateUIViewInstance<PlayerProfileView>() : nullptr) view->SetVisible(false);
  };
  ClientScreens::IsPlayerProfileOpen = [] {
    UIMgr* mgr = UIMgr::Instance();
    return mgr && mgr->GetUIViewInstance<PlayerProfileView>() != nullptr;
  };
  ClientScreens::PlayerProfileSetData = [](const VastelProtocol::R_GetUserRecord& record) {
    UIMgr* mgr = UIMgr::Instance();
    // Looks for the existing profile and does not create one, so a record that arrives after the
    // player has closed the profile is dropped instead of reopening it.
    if (PlayerProfileView* view = mgr ? mgr->GetUIViewInstance<PlayerProfileView>() : nullptr) {
      view->SetVisible(true);  // first, so that the grid's new cells wake with it
      view->SetData(record);
    }
  };
  ClientScreens::PlayerProfileSetScrapeResult = [](std::int32_t avatar) {
    UIMgr* mgr = UIMgr::Instance();
    // A draw result is likewise shown only if the profile is still there.
    if (PlayerProfileView* view = mgr ? mgr->GetUIViewInstance<PlayerProfileView>() : nullptr) view->SetScrapeResult(avatar);
  };
  ClientScreens::OpenOtherPlayerProfile = [](const VastelProtocol::R_GetUserRecord& record) {
    UIMgr* mgr = UIMgr::Instance();
    if (OtherPlayerProfileView* view = mgr ? mgr->CreateUIViewInstance<OtherPlayerProfileView>() : nullptr) view->SetData(record);
  };
  NetworkHooks::SetSocialHint = [](std::int32_t num) { OnHome([num](HomeView& h) { h.SetSocialHint(num); }); };

  // The news page's community button opens the same page as the settings' one.
  NewAndEmailView::s_ChatGroupUrl = PlayerPrefsManager::Instance().GetString(HomeSettingView::kCommunityUrlKey);
  NewAndEmailView::s_OpenUrl = [](const std::string& url) {
    // The address goes to the device service of the engine that is current at the time of the
    // click; with no engine the click does nothing.
    if (plat::Engine* engine = plat::Engine::Current()) engine->Service<plat::Device>().OpenUrl(url);
  };

  // What the unit detail window does to the home screen.
  CardDetailView::HomeHooks& hooks = CardDetailView::s_Home;
  hooks.m_HomeExists = [] { return OpenHome() != nullptr; };
  hooks.m_ReenableModelDetail = [] {
    OnHome([](HomeView& h) {
      // Only the button's enabled flag is touched, so a second call changes nothing.
      if (plat::Button* b = h.BtnShowModelDetail.Get()) b->SetEnabled(true);
    });
  };
  hooks.m_SwitchHomeView = [](bool show) { OnHome([show](HomeView& h) { h.SwitchHomeView(show, true); }); };
  hooks.m_SwitchCyclopediaView = [](bool show) { OnHome([show](HomeView& h) { h.SwitchCyclopediaView(show); }); };
  // Goes straight to the render settings and not through OnHome, so it also takes effect while no
  // home view is open.
  hooks.m_ShowHomeViewShadow = [](float height) { RenderSetting::ShowHomeViewShadow(height); };
  hooks.m_HomeEscape = [] {
    HomeView* home = OpenHome();
    // True only if the home is open and its HandleEscape says it used the key; with no home the
    // answer is false and the key remains for the caller.
    return home && home->HandleEscape();
  };
  hooks.m_NeighbourUnit = [](CyclopediaViewEmptyCard* row, const TableUnit::TableUnitData& unit, bool next) {
    // With no cyclopedia page the result stays as it is constructed here, so the window has to
    // cope with a neighbour that was never filled in.
    CardDetailView::Neighbour to;
    if (CyclopediaView* page = CyclopediaView::Instance()) {
      // The page does the search from the given row and unit, with next choosing the direction.
      // The result holds the unit found together with its row, and that row is what the following
      // search has to be started from.
      const CyclopediaView::GetNeabyUnitResult found = page->GetNeabyUnit(row, unit, next);
      to = {found.Data, found.Parent};
    }
    return to;
  };
  hooks.m_ShowEncyclopaediaModels = [](bool show) {
    // Shows or hides the models of the whole page at once, and does nothing when the page is not
    // there.
    if (CyclopediaView* page = CyclopediaView::Instance()) page->ShowAll3dModels(show);
  };
  // The battle mode is read at each call, so the window sees a mode that was changed after the
  // install.
  hooks.m_Hardcore = [] { return GachaFlow::GetBattleMode() == GachaFlow::eBattleMode::Hardcore; };
}
