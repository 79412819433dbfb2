// The version notes of the mail manager.
#include "client/services/data/MailManager.h"

#include "client/services/boot/ClientScreens.h"

void MailManager::InitVersionData(const std::vector<VastelProtocol::VersionUpData>* list) {
  mVersionData.clear();
  if (list) mVersionData = *list;
  if (ClientScreens::Query(ClientScreens::IsHomeOpen)) ClientScreens::Call(ClientScreens::HomeRebuildUpdateNotes);
}
