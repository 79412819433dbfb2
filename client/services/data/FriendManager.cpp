// The friend manager's queries, its room reset and the chat line parser.
#include "client/services/data/FriendManager.h"

#include <algorithm>
#include <limits>

#include "client/services/data/CommonManager.h"
#include "client/services/network/VastelRequest.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"

namespace {
using Rows = std::vector<std::shared_ptr<VastelProtocol::FriendData>>;

// Edits the friend lists by uid and turns chat and seat strings into values. The list edits share
// one search that skips null rows and takes the first match; a uid that is not found leaves the
// list as it was. StringToChatData cuts a line at its bars, reads its numbers through IntField and
// fills one ChatMessageData according to the line's kind, raising MaxChatId on the way. The cut
// fields are views into the given text, so that text must outlive them.
Rows::iterator FindUid(Rows& rows, std::int32_t uid) {
  return std::find_if(rows.begin(), rows.end(), [uid](const auto& row) { return row && row->uid == uid; });
}

std::string Text(int id) { return TextManager::Instance().GetText(id); }
}  // namespace

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t bar = line.find('|', start);
    // Empty fields are kept, so positions stay fixed: "5||7" gives "5", "" and "7", and an empty
    // line gives one empty field.
    fields.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return fields;
    start = bar + 1;
  }
}

std::int32_t IntField(const std::vector<std::string_view>& fields, std::size_t i) {
  if (i >= fields.size()) return 0;
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(AnswerField::ParseDecimal(fields[i], kMin, kMax).value_or(0));
}

std::int32_t SeatUid(std::string_view seat) { return IntField(SplitFields(seat), 0); }

void FriendManager::Reset() {
  RoomId = 0;
  m_FriendRoomSeat.clear();
  m_FriendMessageData.clear();
  m_FriendNewMessageData.clear();
  m_FriendRoomData.clear();
  InvitationData.reset();
  MaxChatId = 0;
}

bool FriendManager::IsMyFriendBy(std::int32_t uid) const {
  if (uid == CommonManager::Instance().Uid()) return true;
  return std::any_of(m_FriendData.begin(), m_FriendData.end(), [uid](const auto& f) { return f && f->uid == uid; });
}

std::int32_t FriendManager::GetFriendScoreByUid(std::int32_t id) const {
  for (const auto& f : m_FriendData)
    if (f && f->uid == id) return f->trophy;
  return 0;
}

void FriendManager::AddFriendByRequestUid(std::int32_t uid) {
  const auto it = FindUid(m_FriendRequestData, uid);
  if (it == m_FriendRequestData.end()) return;
  // The row is copied before the erase, which invalidates the iterator.
  m_FriendData.push_back(*it);
  m_FriendRequestData.erase(it);
}

void FriendManager::RemoveFriendByFriendUid(std::int32_t uid) {
  if (const auto it = FindUid(m_FriendData, uid); it != m_FriendData.end()) m_FriendData.erase(it);
}

void FriendManager::RmoveSearchDataByUid(std::int32_t uid) {
  if (const auto it = FindUid(m_FriendSearchData, uid); it != m_FriendSearchData.end()) m_FriendSearchData.erase(it);
}

ChatMessageData FriendManager::StringToChatData(std::string_view s) {
  ChatMessageData data;
  const std::vector<std::string_view> f = SplitFields(s);
  const auto field = [&f](std::size_t i) { return i < f.size() ? std::string(f[i]) : std::string(); };
  data.Id = IntField(f, 0);
  // This comes before the kind is looked at, so a line of an unknown kind raises the mark too.
  MaxChatId = std::max(MaxChatId, data.Id);
  switch (IntField(f, 1)) {
    case static_cast<std::int32_t>(ChatType::Normal):
      data.mType = ChatType::Normal;
      data.Uid = IntField(f, 2);
      data.Name = field(3);
      data.Avatar = field(4);
      // A '|' typed into a message (by a client that let one through) must not shift the
      // fields: the message is everything between the avatar and the last field, the time.
      if (f.size() > 7) {
        // Puts fields 5 to the last but one back together with their bars: "9|1|42|N|3|a|b|12:00"
        // has 8 fields and gives the message "a|b" and the time "12:00".
        for (std::size_t i = 5; i + 1 < f.size(); ++i) {
          if (i > 5) data.Message += '|';
          data.Message.append(f[i]);
        }
        data.Time = std::string(f.back());
      } else {
        data.Message = field(5);
        data.Time = field(6);
      }
      break;
    case static_cast<std::int32_t>(ChatType::System):
      data.mType = ChatType::System;
      // A number outside the enum is kept as it is; it reaches the default below and leaves
      // Message empty.
      data.sType = static_cast<ChatSystemType>(IntField(f, 2));
      // The player's fields are read only from a line of exactly 7 fields. With another count Uid
      // stays 0 and the message is built with an empty name.
      if (f.size() == 7) {
        data.Uid = IntField(f, 3);
        data.Name = field(4);
        data.Avatar = field(5);
        data.Time = field(6);
      }
      switch (data.sType) {
        case ChatSystemType::EnterRoom: data.Message = StringFormatter::Format(Text(TextIdx::FriendlyBattle_JoinRoom), data.Name); break;
        case ChatSystemType::LeaveRoom: data.Message = data.Name + " " + Text(TextIdx::FriendlyBattle_Warnning_Title); break;
        case ChatSystemType::BattleStart:
          data.Message = StringFormatter::Format(Text(TextIdx::FriendlyBattle_StartBattleMsg), data.Name);
          break;
        default: break;
      }
      break;
    // Only Id is filled for an unknown kind, and mType stays 0.
    default: break;
  }
  return data;
}
