// Stand-in for the home screen, until the home and meta screens exist: it shows the player's
// name, trophies, candy and gems from the player-data manager, and one button that starts an
// offline match of the player against three bots.
#pragma once
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class GameObject;
class Text;
}  // namespace plat

class HomeView : public UIView {
 public:
  plat::Ref<plat::Text> TxtNickName, TxtTrophy, TxtCandy, TxtGems;
  plat::Ref<plat::Button> BtnPlay;

  // Redraws the player's figures from the player-data manager.
  void ShowPlayInfo();
  // The stand-in shows no experience bar; the figures are redrawn.
  void RefreshExp() { ShowPlayInfo(); }
  // The offline match: the loading view, then the match against three bots.
  void OnClickPlayOffline();
  // The home view keeps every back key.
  bool HandleEscape() override { return true; }

 protected:
  void OnStart() override;
};

// The home view's template kind ("HomeView": name, trophy, candy, gems, play as paths) and its
// slots in the client services.
namespace plat {
class ComponentTypes;
}
void RegisterHomeViewTypes(plat::ComponentTypes& types);
void InstallHomeStandIn();
