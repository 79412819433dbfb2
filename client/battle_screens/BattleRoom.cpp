// The running match's room.
#include "client/battle_screens/BattleRoom.h"

#include <limits>

#include "client/services/network/VastelRequest.h"
#include "client/session/BattleFlow.h"
#include "platform/room/RoomService.h"

namespace battleroom {

plat::RoomService* Service() { return BattleRoomService(); }

std::optional<AnalyticsRoom> Current() {
  const plat::RoomService* room = Service();
  // Having a service is not enough: outside a room, the name and the count are not read.
  if (!room || !room->InRoom()) return std::nullopt;
  return AnalyticsRoom{room->CurrentRoomName(), room->CurrentRoomPlayerCount()};
}

bool Offline() { return BattleIsOffline(); }

std::optional<std::int32_t> Number() {
  const std::optional<AnalyticsRoom> room = Current();
  // Needs the letter and at least one more character, so "p" alone gives none.
  if (!room || room->m_Name.size() < 2) return std::nullopt;
  // The limits are those of int32, so the narrowing cast below can't lose a value. The view points
  // into room, which outlives the call.
  const auto n = AnswerField::ParseDecimal(std::string_view(room->m_Name).substr(1), std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max());
  if (!n) return std::nullopt;
  return static_cast<std::int32_t>(*n);
}

}  // namespace battleroom
