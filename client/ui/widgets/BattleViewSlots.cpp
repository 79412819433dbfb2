// The battle view's slots.
#include "client/ui/widgets/BattleViewSlots.h"

#include "simulation/state/QelBrainData_Player.h"

// Answers name and colour queries through the battle view's slots, falling back to the player's
// spawn name (or "") and to white while a slot is empty, which is the state Clear restores.
std::string BattleViewSlots::GetPlayerName(const QelBrainData_Player* player) {
  if (PlayerName) return PlayerName(player);
  return player && player->m_ConstData ? player->m_ConstData->m_SpawnStruct.m_Name : std::string();
}

plat::Color BattleViewSlots::GetColorByQuality(int quality) {
  return ColorByQuality ? ColorByQuality(quality) : plat::Color::White();
}

void BattleViewSlots::Clear() {
  ViewObject = {};
  SynergyShowHighlights = {};
  SynergyCloseHighlights = {};
  AddSynergyCell = {};
  ClickSynergyCell = {};
  PlayerName = {};
  ColorByQuality = {};
  ShowChooseItemView = {};
  ShowFloatChooseItem = {};
  ShowPrepareAnimation = {};
}
