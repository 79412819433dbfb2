// The gauntlet's exhibition fight, played out locally: the game server picks the winner of a
// fight between the season's champions, and this flow shows the champions as cards on the
// gauntlet page, takes the answers to an entry, runs the count-down and the fight as a
// simulation in game mode Gacha with no room, and cleans up once the winner is shown. Also the
// champions' card row (GachaHomeDisplayer) and what the flow asks of the gauntlet page
// (GachaPage), which the page registers while it exists.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/ui/widgets/CardDisplayer.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"
#include "scene/bridge/TarnSingleton.h"

namespace plat {
class Camera;
class Text;
class Transform;
}  // namespace plat
class QelBrainData_Unit;
class QelContext;

// What the flow drives on the gauntlet page.
class GachaPage {
 public:
  virtual ~GachaPage() = default;
  // The page leaves the fix-fight choice.
  virtual void SetNormalState() = 0;
  virtual void RefreshButtons(bool interactable) = 0;
  virtual void RefreshLv() = 0;
  virtual void DisplayNotEnoughMoney() = 0;
  virtual void ShowCandy(int candy) = 0;
  // A fixed fight's marks on champion slot i: its lock hidden; the chosen winner unmarked, every
  // other champion marked as not chosen.
  virtual void MarkChampion(int index, bool winner) = 0;
  virtual void ShowTimeSpeedButton(bool shown) = 0;
  virtual void SetShowLvUp(bool show) = 0;
  // The count-down object shown with its state "Gauntlet_321fight" from the start; hidden again.
  virtual void StartCountDown() = 0;
  virtual void HideCountDown() = 0;
};

// The champions as 3D cards standing over the gauntlet's ground, facing the camera; a card to be
// highlighted stands where the champion camera (drawn over the page) sees it.
class GachaHomeDisplayer : public CardDisplayerBase {
 public:
  static constexpr float kCardStep = 1.077f;
  static constexpr float kHighlightLine = 150, kHighlightShift = 100;
  static constexpr float kLvUpFxSeconds = 3, kLvUpFxScale = 0.8f;

  float xInterval() override { return 1; }
  plat::Vec3 getOffset() override { return {201.4f, 3, -4.6f}; }
  eModelRotationMode ModelRotationMode() override { return eFaceCamera; }
  std::string GetModelLayer() override { return "Default"; }
  bool ShouldListenToClick() override { return true; }
  void OnModelClicked(int, plat::Vec2, bool) override {}
  plat::Vec3 GetPos(int idx) override { return getOffset() + plat::Vec3{static_cast<float>(idx) * kCardStep, 0, 0}; }
  // A card as the base shows it, turned to face the gauntlet's camera.
  void DisplayCard(int idx, CardInfo card, int stack) override;

  // Card i: the i-th season champion at its mastery star, one copy.
  void DisplayCards();
  // Moves the card's model 100 in x across x = 150: right of it (where the champion camera sees
  // it) when highlighted; a card shown again stands highlighted until the next call.
  void HighlightCard(int idx, bool highlight);
  bool IsHighlighted(int idx) const;
  // The level-up effect "fx_StarLevelUp_<lv>" on card i for 3 s (with the unit sound "LeveUp_<lv>"
  // for lv 2 and 3) and the banner text 731 with the unit's name; nothing for a card or level
  // out of range.
  void ShowCardLvUp(int i, int lv, plat::Text* textStarLvUp);
  // Every card's effects: all children of its collider but the first.
  void RemoveLvUpFx();
};

class GachaFlow : public TarnSingleton<GachaFlow> {
 public:
  enum class eBattleMode : std::int32_t { Normal = 0, Hardcore = 1 };
  static constexpr std::int32_t kNotEnoughCandy = -1;
  static constexpr std::int32_t kAccepted = 1;
  static constexpr std::int16_t kDummyUnitId = 9999;
  // The count-down, in seconds of the engine's game clock.
  static constexpr float kDrumTimes[4] = {0, 1, 2, 3};
  static constexpr float kCutdownTime = 4, kSpawnTime = 5.5f, kStartTime = 8.5f;
  static constexpr float kEndingDelay = 3, kWinnerFxSeconds = 2;
  static constexpr const char* kCountDownState = "Gauntlet_321fight";
  static constexpr const char* kMenuMusic = "Menu-Epic_Fantasy_Theme";

  // Set in the gauntlet's scene: the camera, where it stands and the ground it looks at.
  plat::Ref<plat::Camera> m_Camera;
  plat::Ref<plat::Transform> m_CameraPos;
  plat::Ref<plat::GameObject> m_CameraLookAt;
  plat::Ref<GachaHomeDisplayer> m_HomeDisplayer;
  plat::Ref<plat::Camera> m_ChampionCamera;
  std::int16_t m_WinnerId = 0;
  std::vector<std::int16_t> m_IdList;

  // The gauntlet page while it exists (it registers and unregisters itself).
  static inline GachaPage* s_Page = nullptr;
  // The scene camera the views are drawn by (none while there is none); the client fills it.
  static inline std::function<plat::Camera*()> s_SceneCamera;

  // Builds the gauntlet's scene objects (the flow at (100, 0, 0), its camera, the camera's
  // place and the ground) unless the flow exists; the flow.
  static GachaFlow& CreateScene(plat::Engine& engine);

  // Hardcore when every champion has mastery 3 or more (also with no champions).
  static eBattleMode GetBattleMode();
  // The fighters of a fight in champion order: those with mastery 9 or less in Hardcore, 2 or
  // less in Normal; one alone gets unit 9999 as its opponent.
  static std::vector<std::int16_t> Fighters(const std::vector<std::int32_t>& champions,
                                            const std::map<std::int32_t, std::int32_t>& mastery);

  void Refresh();
  void RefreshGround();
  // An entry's answer: -1 the page's not-enough box; 1 the fight (a paid entry, takemoney 1,
  // takes the cost; a fixed fight, takemoney 0, marks the chosen champion); else an "Error" box.
  void NetworkResponse(std::int32_t status, std::int32_t winner, std::int32_t takemoney);
  void StartBattle(std::int32_t winner);
  // The fight's end with its last unit (none when none is left): the winner's effect, then 3 s
  // later everything back as it was. Once per fight.
  void BattleResult(QelBrainData_Unit* winner);
  // From the answer to the end of the ending.
  bool FightRunning() const { return m_Fighting; }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  plat::Routine CountDown(QelContext* context, std::int16_t winner);
  plat::Routine Ending();
  void SetSceneCameraForGauntlet(bool gauntlet);
  bool m_Fighting = false;
  bool m_Ending = false;
};
