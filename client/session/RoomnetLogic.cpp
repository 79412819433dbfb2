// The stand-in room session.
#include "client/session/RoomnetLogic.h"

#include "client/ui/framework/MsgBox.h"
#include "platform/core/Log.h"

void RoomnetLogic::Rejoin(const std::string& roomName) {
  plat::Log::Warning("Rejoining the room " + roomName + " needs the room session, which this client does not have");
  MsgBox::CloseLoading();
}

