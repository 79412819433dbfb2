// The gauntlet driver's stand-in: the entries' answers and its slots.
#include "client/session/GachaFlow.h"

#include <string>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"

GachaFlow::GachaFlow() {
  s_Instance = this;
  ClientScreens::IsGachaFlow = [] { return s_Instance != nullptr; };
  ClientScreens::GachaFlowRefresh = [] {
    if (s_Instance) s_Instance->Refresh();
  };
  ClientScreens::GachaFlowNetworkResponse = [](std::int32_t status, std::int32_t winner, bool pay) {
    if (s_Instance) s_Instance->NetworkResponse(status, winner, pay);
  };
}

GachaFlow::~GachaFlow() {
  if (s_Instance != this) return;
  s_Instance = nullptr;
  ClientScreens::IsGachaFlow = {};
  ClientScreens::GachaFlowRefresh = {};
  ClientScreens::GachaFlowNetworkResponse = {};
}

void GachaFlow::NetworkResponse(std::int32_t status, std::int32_t winner, bool pay) {
  const TextManager& texts = TextManager::Instance();
  if (status == kNotEnoughCandy) {
    m_OfferedShop = true;
    MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, texts.GetText(TextIdx::MsgBox_Oops), texts.GetText(TextIdx::Gauntlet_Nomoney));
    return;
  }
  if (status != kAccepted) {
    MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, "Error", std::to_string(status));
    return;
  }
  CommonManager& common = CommonManager::Instance();
  if (pay) common.SetCandy(common.Candy() - common.GachaCost());
  m_Winner = winner;
  ++m_FightsStarted;
}
