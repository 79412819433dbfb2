// Stand-in for the home screen, until the home and meta screens exist: it shows the player's
// name, trophies, candy and gems from the player-data manager, and one button that watches an
// offline match of bots through the scene layer (with the round and a way back).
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
  plat::Ref<plat::Button> BtnWatch;
  // Shown while a match is watched: its round and the way back.
  plat::Ref<plat::GameObject> WatchPanel;
  plat::Ref<plat::Text> TxtRound;
  plat::Ref<plat::Button> BtnBack;

  // Redraws the player's figures from the player-data manager.
  void ShowPlayInfo();
  // The stand-in shows no experience bar; the figures are redrawn.
  void RefreshExp() { ShowPlayInfo(); }
  void OnClickWatch();
  void OnClickBack();
  // The home view keeps every back key.
  bool HandleEscape() override { return true; }

 protected:
  void OnStart() override;
  void onUpdate() override;

 private:
  void ShowWatching(bool watching);
  int m_ShownRound = -1;
};

// The home view's template kind ("HomeView": name, trophy, candy, gems, watch, watchPanel,
// round, back as paths) and its slots in the client services.
namespace plat {
class ComponentTypes;
}
void RegisterHomeViewTypes(plat::ComponentTypes& types);
void InstallHomeStandIn();
