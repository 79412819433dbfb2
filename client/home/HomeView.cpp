// The stand-in home view: the player's figures and the offline start.
#include "client/home/HomeView.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/utils/Utils.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/assets/AssetData.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {
void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}
}  // namespace

void HomeView::OnStart() {
  const plat::Ref<HomeView> self(this);
  if (plat::Button* b = BtnPlay.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickPlayOffline();
    });
  ShowPlayInfo();
}

void HomeView::ShowPlayInfo() {
  const CommonManager& common = CommonManager::Instance();
  if (plat::Text* t = TxtNickName.Get()) t->m_RichText = false;  // the player's own words, never markup
  SetText(TxtNickName, common.NickName);
  SetText(TxtTrophy, Utils::GetFormatStringFromInt(common.Trophy()));
  SetText(TxtCandy, Utils::GetFormatStringFromInt(common.Candy()));
  SetText(TxtGems, Utils::GetFormatStringFromInt(common.Gem()));
}

// The loading view covers the home view at once; the room session's offline routine makes the
// room, whose network object starts the match.
void HomeView::OnClickPlayOffline() {
  if (UIMgr* mgr = UIMgr::Instance())
    if (BattleloadingView* loading = mgr->CreateUIViewInstance<BattleloadingView>()) loading->SetBg(false);
  RoomnetLogic::JoinOffline(4);
}

void RegisterHomeViewTypes(plat::ComponentTypes& types) {
  using Json = nlohmann::json;
  types.Register("HomeView", [](plat::GameObject& o, const Json& p) -> plat::Component* {
    HomeView& v = o.AddComponent<HomeView>();
    auto bind = [&v, &p](const char* key, auto setter) {
      if (!p.contains(key)) return;
      if (!p.at(key).is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a path");
      v.BindChild(p.at(key).get<std::string>(), setter);
    };
    auto text = [](plat::Ref<plat::Text>& field) {
      return [&field](plat::GameObject& g) { return (field = g.GetComponent<plat::Text>()) != nullptr; };
    };
    auto button = [](plat::Ref<plat::Button>& field) {
      return [&field](plat::GameObject& g) { return (field = g.GetComponent<plat::Button>()) != nullptr; };
    };
    bind("name", text(v.TxtNickName));
    bind("trophy", text(v.TxtTrophy));
    bind("candy", text(v.TxtCandy));
    bind("gems", text(v.TxtGems));
    bind("play", button(v.BtnPlay));
    return &v;
  });
}

namespace {
HomeView* OpenHome() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<HomeView>() : nullptr;
}
}  // namespace

void InstallHomeStandIn() {
  ClientScreens::OpenHome = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<HomeView>();
  };
  ClientScreens::IsHomeOpen = [] { return OpenHome() != nullptr; };
  ClientScreens::CloseHome = [] {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<HomeView>();
  };
  ClientScreens::HomeShowPlayInfo = [] {
    if (HomeView* home = OpenHome()) home->ShowPlayInfo();
  };
  ClientScreens::HomeRefreshExp = [] {
    if (HomeView* home = OpenHome()) home->RefreshExp();
  };
}
