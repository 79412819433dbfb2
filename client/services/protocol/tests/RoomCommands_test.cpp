// The friend-room, chat and PvP-room commands: the senders' guards and parameters, both forms
// of the invite list, the seat strings, chat history against new lines, invitations, leaving,
// the start, the invitation poll for guest and host, and the answers about random rooms.
#include <gtest/gtest.h>

#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/tests/SocialTestKit.h"
#include "client/ui/framework/TextIdx.h"

using nlohmann::json;
using ServicesRoomCommands = SocialTest;

namespace {
// Checks the room commands from both ends: what a sender queues, and what its answer does to
// FriendManager, the queue and the screens. A test sends, takes the request, answers it, then
// takes the follow-up requests and screen calls, which also empties them for the next step.
// FriendManager's RoomId and the view flags steer most branches, so the tables set them before
// sending. These helpers build answer rows with the numbers written as strings, the form the
// handlers are given here.
json Row(int uid, int status) { return json{{"uid", std::to_string(uid)}, {"name", "P"}, {"status", std::to_string(status)}}; }

// The inviter and the room inside an invite list answer; a from_uid of 0 stands for no inviter.
json Invited(int fromUid, int roomId) { return json{{"from_uid", std::to_string(fromUid)}, {"room_id", std::to_string(roomId)}}; }
}  // namespace

// The guards differ: the seat request stops -1 but lets room 0 through, while agreeing and
// refusing stop 0 as well.
TEST_F(ServicesRoomCommands, SendersGuardTheirIdsAndWriteTheirParameters) {
  NetworkRequests::RequestFriendAttackGetSeatInfo(-1);
  NetworkRequests::RequestFriendAttackAgreeBattle(0);
  NetworkRequests::RequestFriendAttackRefuseBattle(0);
  EXPECT_TRUE(Take().empty());

  // Each sender is wrapped in a function so that it runs inside the loop, one at a time; called
  // while the table is built, all the requests would be queued together.
  struct Case {
    std::function<void()> send;
    int cmd;
    // Compared with their JSON types, so an id must be the string "7" and not the number 7.
    // Quitting sends an empty map even though it is given a room id.
    json params;
  } cases[] = {
      {[] { NetworkRequests::RequestFriendAttackGetSeatInfo(0); }, 14010, {{"roomId", "0"}}},
      {[] { NetworkRequests::RequestFriendAttackAgreeBattle(7); }, 15002, {{"roomId", "7"}}},
      {[] { NetworkRequests::RequestFriendAttackRefuseBattle(7); }, 15003, {{"roomId", "7"}}},
      {[] { NetworkRequests::RequestFriendAttacQuitRoom(7); }, 15004, json::object()},
      {[] { NetworkRequests::RequestFriendAttackInviteBattle(9); }, 15001, {{"fuid", "9"}}},
      {[] { NetworkRequests::BattlePvpStartFight({5, 17, 9}); }, 15008, {{"players", "5,17,9"}}},
      {[] { NetworkRequests::BattlePvpStartFight({5}); }, 15008, {{"players", "5"}}},
      {[] { NetworkRequests::BattlePvpStartFight({}); }, 15008, {{"players", ""}}},
      {[] { NetworkRequests::RequestFriendAttacChatInfo(7, 12); }, 16001, {{"roomId", "7"}, {"startId", "12"}}},
      {[] { NetworkRequests::RequestPvpChatInfo(8, 1); }, 16001, {{"roomId", "8"}, {"startId", "1"}}},
      {[] { NetworkRequests::RequestFriendAttacSentChat(7, "hi"); }, 16002, {{"roomId", "7"}, {"msg", "hi"}}},
      {[] { NetworkRequests::RequestPvpSentChat(8, "gl"); }, 16002, {{"roomId", "8"}, {"msg", "gl"}}},
      {[] { NetworkRequests::RequestGetRoomStatus("p12"); }, 15005, {{"roomId", "p12"}}},
      {[] { NetworkRequests::JoinPvpRoom(4); }, 15007, {{"roomId", "4"}}},
      {[] { NetworkRequests::BattlePvpSynchResult("5,1,1001:2|9,2,"); }, 15011, {{"data", "5,1,1001:2|9,2,"}}},
      {[] { NetworkRequests::BattleFinishPvpFight("12"); }, 15013, {{"roomId", "12"}}},
      {[] { NetworkRequests::CreatePvpRoom(); }, 15006, json::object()},
      {[] { NetworkRequests::RequestGetRoomType(); }, 15010, json::object()},
      {[] { NetworkRequests::RequestFriendAttackStart(); }, 15009, json::object()},
      {[] { NetworkRequests::RequestLoopFriendlyInvite(); }, 10002, json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    c.send();
    const auto r = TakeOne();
    // Stops the test before a missing request is dereferenced in the two checks below.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CmdId, c.cmd);
    EXPECT_EQ(Params(*r), c.params);
  }
}

// Runs one answer per case and checks everything it can touch: the follow-up requests, the message
// box, the room id, the room view and the offered friends. Coming from no room, the view opens
// when there is a friend to offer or an inviter. From inside a room it is not opened again, and
// with nobody to offer and no inviter the room is left through 15004.
TEST_F(ServicesRoomCommands, TheInviteListOpensTheRoomOrSaysWhyNot) {
  const json noOne = {Row(0, 1), Row(9, -2)};  // a row without a uid, a friend unable to join
  // Only 10 and 11 are offered: uid 0 is dropped, and so is status -2, but status -1 stays.
  const json someone = {Row(0, 1), Row(9, -2), Row(10, -1), Row(11, 1)};
  struct Case {
    const char* name;
    std::int32_t roomBefore;
    json answer;
    // The commands the answer itself queues, in order; empty when it asks for nothing further.
    std::vector<int> sent;
    int box;  // text id, 0 for none
    std::int32_t roomAfter;
    bool opened;
    // The uids expected in m_FriendRoomData, in the order of the answer's list.
    std::vector<int> offered;
  } cases[] = {
      {"no room, nobody to invite", 0, {{"roomId", "12"}, {"invited", Invited(0, 0)}, {"list", noOne}}, {}, TextIdx::MsgBox_NoFriendOnline, 12, false, {}},
      {"no room, friends to invite", 0, {{"roomId", "12"}, {"invited", Invited(0, 0)}, {"list", someone}}, {16001, 14010}, 0, 12, true, {10, 11}},
      {"no room yet on the server", 0, {{"roomId", "0"}, {"invited", Invited(0, 0)}, {"list", someone}}, {}, 0, 0, true, {10, 11}},
      {"invited in, nobody to invite", 0, {{"roomId", "12"}, {"invited", Invited(101, 12)}, {"list", noOne}}, {16001, 14010}, 0, 12, true, {}},
      {"no friends at all", 0, {{"roomId", "0"}, {"list", json::array()}}, {}, TextIdx::MsgBox_NoFriendOnline, 0, false, {}},
      {"in a room, friends to invite", 12, {{"roomId", "12"}, {"invited", Invited(0, 12)}, {"list", someone}}, {14010}, 0, 12, false, {10, 11}},
      {"in a room, nobody and no inviter", 12, {{"roomId", "12"}, {"invited", Invited(0, 12)}, {"list", noOne}}, {15004}, TextIdx::MsgBox_NoFriendBattle, 12, false, {}},
      {"in a room, an empty list", 12, {{"roomId", "12"}, {"list", json::array()}}, {15004}, 0, 12, false, {}},
      {"an answer that is no map", 0, json::array(), {}, TextIdx::MsgBox_NoFriendOnline, 0, false, {}},
  };
  FriendManager& f = FriendManager::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Reset();
    m_RoomViewOpen = false;
    f.RoomId = c.roomBefore;
    // A leftover chat line, there to show that a new invite request drops it.
    f.m_FriendMessageData = {"1|2|3"};
    NetworkRequests::RequestFriendAttackGetInvitationList();
    // Checked before the answer is given, so it is the sender that clears the chat, not the
    // handler.
    EXPECT_TRUE(f.m_FriendMessageData.empty());
    Answer(*TakeOne(), c.answer);
    const auto sent = Take();
    // Ends the test on a wrong count, as the loop below indexes both lists by the same i.
    ASSERT_EQ(sent.size(), c.sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i]->CmdId, c.sent[i]);
    if (c.sent == std::vector<int>{16001, 14010}) {
      EXPECT_EQ(Params(*sent[0]), (json{{"roomId", "12"}, {"startId", "0"}}));
      EXPECT_EQ(Params(*sent[1]), (json{{"roomId", "12"}}));
    }
    // TakeBox also closes the box, so one case's message cannot be taken for the next one's.
    EXPECT_EQ(TakeBox(), c.box ? Text(c.box) : "");
    EXPECT_EQ(f.RoomId, c.roomAfter);
    EXPECT_EQ(m_RoomViewOpen, c.opened);
    EXPECT_EQ(UidsOf(f.m_FriendRoomData), c.offered);
    // Drops the recorded calls without comparing them; this test judges the view by its flag
    // alone.
    TakeCalls();
  }
}

// The rows are refilled whether or not the room view is open, but only an open view is told to
// redraw. Status 0 is offered like 1, while -3 is left out.
TEST_F(ServicesRoomCommands, TheRoomViewsPollRefillsTheInviteRows) {
  FriendManager& f = FriendManager::Instance();
  for (const bool open : {false, true}) {
    m_RoomViewOpen = open;
    NetworkRequests::RequestFriendAttackGetInvitationList1();
    Answer(*TakeOne(), {{"roomId", "12"}, {"list", {Row(11, 1), Row(12, -3), Row(13, 0)}}});
    EXPECT_EQ(UidsOf(f.m_FriendRoomData), (std::vector<int>{11, 13}));
    EXPECT_EQ(TakeCalls(), open ? std::vector<std::string>{"OnFreshInviteFriendList"} : std::vector<std::string>{});
  }
}

TEST_F(ServicesRoomCommands, SeatStringsAreKeptInSeatOrderWithoutTheFreeOnes) {
  FriendManager& f = FriendManager::Instance();
  // Seat 2 is empty and leaves no gap: seat 3 becomes the second entry. A position in
  // m_FriendRoomSeat is therefore not a seat number.
  const json seats = {{"seat_1", "101|3|1"}, {"seat_2", ""}, {"seat_3", "205|7|0"}};
  // In no room: the seats of a room the player is invited to.
  NetworkRequests::RequestFriendAttackGetSeatInfo(44);
  Answer(*TakeOne(), seats);
  EXPECT_EQ(f.m_FriendRoomSeat, (std::vector<std::string>{"101|3|1", "205|7|0"}));
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ShowInvitation"});
  // In a room: the room view, opened again when it was closed.
  f.RoomId = 12;
  NetworkRequests::RequestFriendAttackGetSeatInfo(12);
  Answer(*TakeOne(), {{"seat_8", "305|1|1"}});
  // The new answer replaces the two earlier seats instead of adding to them, and seat 8 alone ends
  // up at index 0.
  EXPECT_EQ(f.m_FriendRoomSeat, std::vector<std::string>{"305|1|1"});
  // The fixture starts with the room view closed, so it has to be opened before its play status
  // can be refreshed.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"OpenCreateRoom", "OnFreshPlayStatus"}));
}

TEST_F(ServicesRoomCommands, ChatFromLineOneIsTheHistoryAndAnyOtherStartBringsNewLines) {
  FriendManager& f = FriendManager::Instance();
  m_RoomViewOpen = true;
  m_LobbyOpen = true;
  struct Case {
    bool lobby;
    int startId;
    bool history;
  } cases[] = {{false, 1, true}, {false, 0, false}, {false, 12, false}, {true, 1, false}, {true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startId) + (c.lobby ? " lobby" : " room"));
    // Both lists are emptied for each case, because the one that should not be filled is expected
    // to be empty.
    f.m_FriendMessageData.clear();
    f.m_FriendNewMessageData.clear();
    if (c.lobby) NetworkRequests::RequestPvpChatInfo(8, c.startId);
    else NetworkRequests::RequestFriendAttacChatInfo(7, c.startId);
    Answer(*TakeOne(), {{"list", {"3|1|9|Ann|2|hi|10:00", "", 4, "4|2|3"}}});
    // The empty string and the number 4 are skipped. "4|2|3" has fewer fields than a full line but
    // is kept, as the lines are stored unsplit.
    const std::vector<std::string> lines = {"3|1|9|Ann|2|hi|10:00", "4|2|3"};
    EXPECT_EQ(f.m_FriendMessageData, c.history ? lines : std::vector<std::string>{});
    EXPECT_EQ(f.m_FriendNewMessageData, c.history ? std::vector<std::string>{} : lines);
    const std::string shown = c.lobby ? "Lobby.SetMessageView" : c.history ? "SetMessageView(history)" : "SetMessageView(new)";
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{shown});
  }
  // An answer without a list brings nothing.
  f.m_FriendNewMessageData.clear();
  NetworkRequests::RequestFriendAttacChatInfo(7, 3);
  // A string is not a list, so not even a well-formed chat line in it is taken.
  Answer(*TakeOne(), {{"list", "3|1|9|Ann|2|hi|10:00"}});
  EXPECT_TRUE(f.m_FriendNewMessageData.empty());
}

TEST_F(ServicesRoomCommands, TheFirstInvitationGivesTheHostHisRoom) {
  FriendManager& f = FriendManager::Instance();
  m_RoomViewOpen = true;
  NetworkRequests::RequestFriendAttackInviteBattle(9);
  // RoomId goes from 0 to 12 here, which is what sets off the seat request and the chat setup; the
  // second invitation finds room 12 already set and only resets the status time.
  Answer(*TakeOne(), {{"status", "1"}, {"roomId", "12"}});
  EXPECT_EQ(f.RoomId, 12);
  const auto seats = TakeOne();
  ASSERT_TRUE(seats);
  EXPECT_EQ(Params(*seats), (json{{"roomId", "12"}}));
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetChatInfo", "ResetStatusTime"}));

  NetworkRequests::RequestFriendAttackInviteBattle(10);
  Answer(*TakeOne(), {{"status", "1"}, {"roomId", "12"}});
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ResetStatusTime"});
  // Discards whatever the second invitation queued, so that the refused one below can be checked
  // for queuing nothing.
  Take();
  // A refused invitation is shown on the friend's row; the room stays.
  NetworkRequests::RequestFriendAttackInviteBattle(11);
  // The refusal carries room 0, which must not overwrite the 12 the host already has.
  Answer(*TakeOne(), {{"status", "-2"}, {"roomId", "0"}});
  EXPECT_EQ(f.RoomId, 12);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"OnChangeItemStatus(11,-2)"});
}

TEST_F(ServicesRoomCommands, AcceptingLeavingAndStartingActOnStatusOne) {
  FriendManager& f = FriendManager::Instance();
  NetworkRequests::RequestFriendAttackAgreeBattle(44);
  Answer(*TakeOne(), {{"status", "-1"}});
  EXPECT_TRUE(Take().empty());
  NetworkRequests::RequestFriendAttackAgreeBattle(44);
  Answer(*TakeOne(), {{"status", "1"}});
  // Only the accepted answer leads to a follow-up, command 14009; status -1 above queued nothing.
  EXPECT_EQ(TakeCmds(), std::vector<int>{14009});

  // Both views are open, so the room's and the lobby's chat answers can each reach their own
  // screen.
  m_RoomViewOpen = m_LobbyOpen = true;
  f.RoomId = 12;
  f.m_FriendRoomSeat = {"305|1|1"};
  NetworkRequests::RequestFriendAttacQuitRoom(12);
  // Status 0 does not count as leaving: the room id and the view stay until the answer with status
  // 1 further down.
  Answer(*TakeOne(), {{"status", "0"}});
  EXPECT_EQ(f.RoomId, 12);
  EXPECT_TRUE(m_RoomViewOpen);
  NetworkRequests::RequestFriendAttackStart();
  Answer(*TakeOne(), {{"status", "1"}});
  NetworkRequests::RequestFriendAttacSentChat(12, "gg");
  Answer(*TakeOne(), {{"status", "-1"}});
  NetworkRequests::RequestFriendAttacSentChat(12, "hi");
  Answer(*TakeOne(), {{"status", "1"}});
  NetworkRequests::RequestPvpSentChat(8, "gl");
  Answer(*TakeOne(), {{"status", "1"}});
  NetworkRequests::RequestFriendAttacQuitRoom(12);
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_EQ(f.RoomId, 0);
  EXPECT_TRUE(f.m_FriendRoomSeat.empty());
  EXPECT_FALSE(m_RoomViewOpen);
  // Holds every screen call since the test began, so the order matters. The accepted texts "hi"
  // and "gl" come back in their calls, the refused "gg" does not, and the view closes last.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"ResetChatTimeCd", "OnResetChatCd(hi)", "Lobby.OnResetChatCd(gl)", "CloseCreateRoom"}));
}

// The clean-up happens in the sender: the table's cases are checked without any answer. An open
// room view is closed and the room dropped for host and guest alike, but only the guest gets a
// message. With the view closed, the host keeps room 12 and others lose it.
TEST_F(ServicesRoomCommands, TheInvitationPollLetsGoOfARoomTheServerNoLongerHas) {
  FriendManager& f = FriendManager::Instance();
  struct Case {
    const char* name;
    bool viewOpen;
    // The first seat tells host from guest. With player 305, {"305|1|1", "101|3|1"} is the host's
    // room and the reverse order a guest's; an empty list counts as not being the host.
    std::vector<std::string> seats;
    int box;
    std::int32_t roomAfter;
    std::vector<std::string> calls;
  } cases[] = {
      {"a guest with the room open", true, {"101|3|1", "305|1|1"}, TextIdx::MsgBox_CreatorClosed, 0, {"CloseCreateRoom"}},
      {"the host with the room open", true, {"305|1|1", "101|3|1"}, 0, 0, {"CloseCreateRoom"}},
      {"the host, the room closed", false, {"305|1|1"}, 0, 12, {}},
      {"a guest, the room closed", false, {"101|3|1", "305|1|1"}, 0, 0, {}},
      {"no seats, the room closed", false, {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Reset();
    f.RoomId = 12;
    f.m_FriendRoomSeat = c.seats;
    m_RoomViewOpen = c.viewOpen;
    NetworkRequests::RequestLoopFriendlyInvite();
    EXPECT_EQ(TakeBox(), c.box ? Text(c.box) : "");
    EXPECT_EQ(f.RoomId, c.roomAfter);
    EXPECT_EQ(TakeCalls(), c.calls);
    // The poll itself goes out in each case, whatever was done about the room. Taking it here also
    // leaves the queue empty for the next round.
    EXPECT_EQ(TakeCmds(), std::vector<int>{10002});
  }

  // An invitation found: its room's seats are asked for; none found: the popup closes.
  f.Reset();
  NetworkRequests::RequestLoopFriendlyInvite();
  Answer(*TakeOne(), {{"room_id", "44"}, {"from_uid", "101"}, {"time", "1700000000"}});
  EXPECT_EQ(f.InviteRoomId, 44);
  EXPECT_EQ(f.InviteUid, 101);
  const auto seats = TakeOne();
  ASSERT_TRUE(seats);
  EXPECT_EQ(Params(*seats), (json{{"roomId", "44"}}));
  // Set by hand, because the popup opens only on the seat answer, which this test does not give.
  m_InvitationOpen = true;
  NetworkRequests::RequestLoopFriendlyInvite();
  // Room "0" means no invitation: the popup closes and no seats are asked for.
  Answer(*TakeOne(), {{"room_id", "0"}, {"from_uid", "0"}, {"time", ""}});
  EXPECT_FALSE(m_InvitationOpen);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ServicesRoomCommands, RandomRoomAnswers) {
  NetworkRequests::CreatePvpRoom();
  // Room "0" means none was made: it leaves no call, so the list below holds room 12 alone.
  Answer(*TakeOne(), {{"roomId", "0"}});
  NetworkRequests::CreatePvpRoom();
  Answer(*TakeOne(), {{"roomId", "12"}});
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"CreatePvpRoom(12,closed)"});  // the first battle is not done

  NetworkRequests::RequestGetRoomStatus("12");
  Answer(*TakeOne(), {{"status", "1"}});
  EXPECT_TRUE(Take().empty());
  NetworkRequests::RequestGetRoomStatus("12");
  Answer(*TakeOne(), {{"status", "0"}});
  // Status 0 goes on to ask for the room type, command 15010; status 1 above asked for nothing.
  EXPECT_EQ(TakeCmds(), std::vector<int>{15010});
}
