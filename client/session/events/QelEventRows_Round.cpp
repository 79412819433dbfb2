// The event handler's rows for the round cycle, the players' results and the end of the match:
// none yet; these events reach the handler and change nothing.
#include "client/session/events/QelEditorEventHandler.h"
#include "client/session/events/QelEventRows.h"

namespace qelrows {

std::int64_t OnRoundEvent(const EventArgs&) { return QelEditorEventHandler::kNoAnswer; }

}  // namespace qelrows
