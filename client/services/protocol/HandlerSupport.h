// What the answer handlers of the profile, friend and room commands share: whether the home
// view is open, the OK box titled "Oops", and the decimal ids the requests carry as texts.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "client/services/boot/ClientScreens.h"
#include "client/services/network/VastelRequest.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"

namespace handlers {

inline bool HomeOpen() { return ClientScreens::Query(ClientScreens::IsHomeOpen); }

// An OK box with title text 10 and the body text of that id.
inline void OopsBox(int bodyTextId) {
  const TextManager& texts = TextManager::Instance();
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, texts.GetText(TextIdx::MsgBox_Oops), texts.GetText(bodyTextId));
}

// A request's id text as a number; 0 when it is none.
inline std::int32_t IdOf(std::string_view text) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(AnswerField::ParseDecimal(text, kMin, kMax).value_or(0));
}

// Calls a screen's slot with arguments when the slot is filled.
template <class Slot, class... A>
void Tell(const Slot& slot, A&&... args) {
  if (slot) slot(std::forward<A>(args)...);
}

}  // namespace handlers
