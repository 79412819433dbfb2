// The friend manager: chat lines of every kind (with missing and extra fields), the highest
// line id, the room reset and the friend queries.
#include <gtest/gtest.h>

#include "client/services/data/FriendManager.h"
#include "client/services/protocol/tests/SocialTestKit.h"

using ServicesFriendManager = SocialTest;


TEST_F(ServicesFriendManager, ChatLinesAreReadByKindAndAMissingFieldIsEmpty) {
  // System lines take their message from the English texts 158, 163 and 168.
  struct Case {
    // The expected values stand in the order of the checks below, with 0 or an empty text for
    // whatever the line does not supply.
    const char* line;
    int type, system, id, uid;
    const char *name, *avatar, *message, *time;
  } cases[] = {
      {"12|1|305|Player7|4|hello|12:30", 1, 0, 12, 305, "Player7", "4", "hello", "12:30"},
      {"13|2|2|305|Player7|4|12:31", 2, 2, 13, 305, "Player7", "4", "Player7 Leaving", "12:31"},
      {"14|2|3", 2, 3, 14, 0, "", "", " started the battle!", ""},
      {"15|2|1|9|Ann|2|10:00", 2, 1, 15, 9, "Ann", "2", "Ann joined the room.", "10:00"},
      {"16|2|9|9|Ann|2|10:00", 2, 9, 16, 9, "Ann", "2", "", "10:00"},
      // Six fields: a system line names a player only in its seven-field form.
      {"17|2|1|9|Ann|2", 2, 1, 17, 0, "", "", " joined the room.", ""},
      {"18|1|305|Bob", 1, 0, 18, 305, "Bob", "", "", ""},
      // A "|" in a message stays in it: the time is the last field.
      {"19|1|305|Bob|4|a|b|12:00", 1, 0, 19, 305, "Bob", "4", "a|b", "12:00"},
      {"20|3|1|2|3|4|5", 0, 0, 20, 0, "", "", "", ""},
      {"x|1", 1, 0, 0, 0, "", "", "", ""},
      {"", 0, 0, 0, 0, "", "", "", ""},
  };
  FriendManager& friends = FriendManager::Instance();
  for (const Case& c : cases) {
    // Names the failing line in the output, as all the cases share the same checks.
    SCOPED_TRACE(c.line);
    const ChatMessageData d = friends.StringToChatData(c.line);
    EXPECT_EQ(static_cast<int>(d.mType), c.type);
    EXPECT_EQ(static_cast<int>(d.sType), c.system);
    EXPECT_EQ(d.Id, c.id);
    EXPECT_EQ(d.Uid, c.uid);
    EXPECT_EQ(d.Name, c.name);
    EXPECT_EQ(d.Avatar, c.avatar);
    EXPECT_EQ(d.Message, c.message);
    EXPECT_EQ(d.Time, c.time);
  }
  // The 20 comes from the line of kind 3. Its kind is not known and its fields are dropped, but
  // its id still counts. The two lines after it have the id 0 and do not lower the maximum.
  EXPECT_EQ(friends.MaxChatId, 20);
}

TEST_F(ServicesFriendManager, TheHighestLineIdOnlyRisesAndResetKeepsFriendsAndThePendingInvitation) {
  FriendManager& f = FriendManager::Instance();
  f.StringToChatData("14|2|3");
  // An older line arriving late: it is read as usual, but 5 does not replace 14.
  f.StringToChatData("5|1|305|Bob|4|old|12:00");
  EXPECT_EQ(f.MaxChatId, 14);

  // Every field checked after the reset gets a value other than its empty one first, so both the
  // cleared and the kept ones can be told apart.
  f.m_FriendData = {Friend(9)};
  f.m_FriendRequestData = {Friend(10)};
  f.RoomId = 12;
  f.InvitationData = std::make_shared<VastelProtocol::FriendAttackInvitattionData>();
  f.m_FriendRoomData = {Friend(9)};
  f.m_FriendRoomSeat = {"305|1|1"};
  f.m_FriendMessageData = {"1|2|3"};
  f.m_FriendNewMessageData = {"2|2|3"};
  f.InviteRoomId = 44;
  f.InviteUid = 101;
  f.OnLineNum = 3;
  f.FriendRefreshTime = 7;
  f.Reset();
  EXPECT_EQ(f.RoomId, 0);
  EXPECT_EQ(f.MaxChatId, 0);
  EXPECT_EQ(f.InvitationData, nullptr);
  EXPECT_TRUE(f.m_FriendRoomData.empty() && f.m_FriendRoomSeat.empty() && f.m_FriendMessageData.empty() && f.m_FriendNewMessageData.empty());
  EXPECT_EQ(f.m_FriendData.size(), 1u);
  EXPECT_EQ(f.m_FriendRequestData.size(), 1u);
  // The invitation's ids outlive the reset, while the InvitationData object is dropped with the
  // room.
  EXPECT_EQ(f.InviteRoomId, 44);
  EXPECT_EQ(f.InviteUid, 101);
  EXPECT_EQ(f.OnLineNum, 3);
  EXPECT_EQ(f.FriendRefreshTime, 7);
}

TEST_F(ServicesFriendManager, FriendQueries) {
  FriendManager& f = FriendManager::Instance();
  EXPECT_TRUE(f.IsMyFriendBy(kMe));  // the player himself, with no friends at all
  EXPECT_FALSE(f.IsMyFriendBy(9));
  f.m_FriendData = {Friend(9, 450)};
  EXPECT_TRUE(f.IsMyFriendBy(9));
  EXPECT_EQ(f.GetFriendScoreByUid(9), 450);
  // A uid that is no friend gives 0, the same as a friend whose score is 0; IsMyFriendBy is what
  // tells them apart.
  EXPECT_EQ(f.GetFriendScoreByUid(10), 0);

  // Two applications with one uid, told apart by their pointers, show which of them is moved.
  const auto first = Friend(10, 1), second = Friend(10, 2);
  f.m_FriendRequestData = {first, second};
  f.AddFriendByRequestUid(10);
  // Nobody with uid 77 has applied, so nothing is added and the size below stays at 2.
  f.AddFriendByRequestUid(77);
  ASSERT_EQ(f.m_FriendData.size(), 2u);
  EXPECT_EQ(f.m_FriendData[1], first);  // the record itself, moved
  // Only the first match leaves the applications; the second record for uid 10 stays.
  EXPECT_EQ(f.m_FriendRequestData, std::vector<std::shared_ptr<VastelProtocol::FriendData>>{second});
  f.RemoveFriendByFriendUid(9);
  EXPECT_FALSE(f.IsMyFriendBy(9));
  f.m_FriendSearchData = {Friend(11), Friend(12), Friend(11)};
  f.RmoveSearchDataByUid(11);
  // Again only the first match goes: 11, 12, 11 becomes 12, 11.
  ASSERT_EQ(f.m_FriendSearchData.size(), 2u);
  EXPECT_EQ(f.m_FriendSearchData[0]->uid, 12);
}
