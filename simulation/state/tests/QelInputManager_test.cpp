// Input scheduling: filing by frame, the last arrival winning, the late input that rolls back,
// "rollback failed", inputs that are refused, and the replay text written and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelInputManager.h"
#include "simulation/state/QelInputReplayText.h"
#include "simulation/state/tests/QelInputTestLog.h"

namespace {

// Inputs go into a fresh manager through AddWaiting, and UpdateWaiting files them against a fake
// match whose frame it reads and may roll back. The outcome is checked in the manager's schedule
// and debug list, in the error log, and in the text from GetReplayStr, which QelParseReplayText
// reads back. Times are raw values with 500 to a frame, so an input's frame is its raw time
// divided by 500, rounded down. The last test gives broken texts straight to the parser and checks
// which line it names.
QelFloat Raw(int64_t raw) { return QelFloat::FromScaledValue(raw); }
// Frame 100 starts at raw 50000. The LL makes the product 64 bits wide, so a large frame number
// does not overflow an int.
QelFloat FrameTime(int frame) { return Raw(500LL * frame); }

// Sets only the two fields that the input types share and leaves the body at its defaults. The
// concrete type is returned, so a caller can go on to fill in the body, as Card does.
template <typename T>
std::shared_ptr<T> Input(int64_t brainId, int64_t timeRaw) {
    auto input = std::make_shared<T>();
    input->m_BrainId = brainId;
    input->m_Time = Raw(timeRaw);
    return input;
}

std::shared_ptr<QelInput_PickUpCard> Card(int64_t brainId, int64_t timeRaw, int16_t index) {
    auto input = Input<QelInput_PickUpCard>(brainId, timeRaw);
    input->m_CardIndex = index;
    return input;
}

// Stands in for the match: a current frame, the rollback switch, and snapshots every 30 frames
// back to a given oldest one.
class FakeLockstep : public QelInputManager::Lockstep {
public:
    int m_Frame = 0;
    bool m_Enabled = true;
    // Raising this puts old times out of reach: with frame 400 and a value of 240, the snapshots
    // are 390, 360 and so on down to 240.
    int m_OldestSnapshot = 0;
    std::vector<int64_t> m_RollBackRequests;  // raw times asked for

    QelFloat CurrentFrameTime() const override { return FrameTime(m_Frame); }
    bool RollbackEnabled() const override { return m_Enabled; }
    // Restores the newest snapshot that starts no later than the asked time. From frame 100 and
    // raw 43500, snapshot 90 (45000) is too new, so frame 60 (30000) is taken. If even the oldest
    // is too new, it logs, returns false and leaves the frame as it was.
    bool RollBack(QelFloat time) override {
        // Noted before the search, so requests that fail are in the list too.
        m_RollBackRequests.push_back(time.i());
        // Integer division rounds down to a multiple of 30: frame 100 starts the search at 90, and
        // frame 90 would start it at itself.
        for (int snapshot = m_Frame / 30 * 30; snapshot >= m_OldestSnapshot; snapshot -= 30) {
            if (FrameTime(snapshot).i() <= time.i()) {
                m_Frame = snapshot;
                return true;
            }
        }
        QelDebug::LogError("rollback failed");
        return false;
    }
};

// Splits at line feeds and keeps empty lines. A tail with no line feed behind it is not returned.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(QelInputManager, ReplayTextOfOnePickUp) {
    QelInputManager manager;
    FakeLockstep lockstep;
    lockstep.m_Frame = 40;
    // Raw 21600 is 43 whole frames and 100 over, so the card belongs to frame 43. With frame 40
    // current the next frame starts at 20500, so the card is on time.
    manager.AddWaiting(Card(3, 21600, 2));
    manager.UpdateWaiting(lockstep);

    // The record is type 3, player 3, the time in four bytes with the lowest first (96 + 84 * 256
    // = 21600), and card index 2 in two bytes. It appears once under its frame key 43, and once in
    // the received list with 40, the frame that was current when it was filed.
    const std::vector<std::string> expected = {
        "43", "\t\t3,3,96,84,0,0,2,0,", "====", "====", "====", "##40\t\t3,3,96,84,0,0,2,0,",
        "====", "====", "===="};
    const std::string text = manager.GetReplayStr();
    EXPECT_EQ(Lines(text), expected);
    // Lines leaves out an unfinished tail, so this catches stray text behind the last separator.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_TRUE(lockstep.m_RollBackRequests.empty());
}

TEST(QelInputManager, EmptyScheduleGivesSixSeparators) {
    QelInputManager manager;
    // Three separators close the schedule and three close the received list, and both groups are
    // written even when nothing stands before them.
    EXPECT_EQ(manager.GetReplayStr(), "====\n====\n====\n====\n====\n====\n");
    const QelReplayText replay = QelParseReplayText(manager.GetReplayStr());
    EXPECT_TRUE(replay.m_Frames.empty());
    EXPECT_TRUE(replay.m_Received.empty());
}

TEST(QelInputManager, FramesHoldOneInputPerPlayerAndTypeInSortOrder) {
    QelInputManager manager;
    FakeLockstep lockstep;
    // All for frame 13 (raw 6500..6999), handed over out of order; player 2's card arrives twice.
    manager.AddWaiting(Card(2, 6500, 1));
    manager.AddWaiting(Input<QelInput_BuyExp>(1, 6600));
    manager.AddWaiting(Card(1, 6999, 4));
    manager.AddWaiting(Card(2, 6700, 3));
    manager.AddWaiting(Input<QelInput_PickUpCard>(3, 7000));  // frame 14
    // The fake match is still at frame 0, so all five inputs lie ahead and no rollback disturbs
    // the filing.
    manager.UpdateWaiting(lockstep);

    ASSERT_EQ(manager.m_InputList.size(), 2u);
    const auto& frame = manager.m_InputList.at(13);
    // Four inputs fall into frame 13, but player 2's second card takes the place of the first.
    ASSERT_EQ(frame.size(), 3u);
    // The keys are 259, 260 and 515. Player 1's BuyExp arrived before the card and still comes
    // after it, because type 4 sorts above type 3.
    EXPECT_EQ(frame[0]->GetSortOrder(), 1 * 256 + 3);
    EXPECT_EQ(frame[1]->GetSortOrder(), 1 * 256 + 4);
    EXPECT_EQ(frame[2]->GetSortOrder(), 2 * 256 + 3);
    // The first delivery had index 1. Casting to a reference throws if the slot holds another
    // input type.
    EXPECT_EQ(dynamic_cast<const QelInput_PickUpCard&>(*frame[2]).m_CardIndex, 3);  // the last one

    const QelReplayText replay = QelParseReplayText(manager.GetReplayStr());
    ASSERT_EQ(replay.m_Frames.size(), 2u);
    EXPECT_EQ(replay.m_Frames[0].m_Key, 13);
    EXPECT_EQ(replay.m_Frames[0].m_Inputs.size(), 3u);
    EXPECT_EQ(replay.m_Received.size(), 5u);  // both of player 2's cards are listed as received
}

TEST(QelInputManager, LateTestIsStrictlyBeforeTheNextFrame) {
    struct Case {
        int64_t stampRaw;
        bool late;
    };
    // Current frame 100 (time 5.0): the next frame starts at raw 50500.
    for (const Case c : {Case{50500, false}, Case{50499, true}, Case{50000, true}, Case{60000, false}}) {
        // Each case needs its own manager and match, because a rollback moves the frame that the
        // next stamp would be compared with.
        QelInputManager manager;
        FakeLockstep lockstep;
        lockstep.m_Frame = 100;
        manager.AddWaiting(Card(1, c.stampRaw, 0));
        manager.UpdateWaiting(lockstep);
        if (c.late) {
            // Fatal on failure, because the next line reads element 0.
            ASSERT_EQ(lockstep.m_RollBackRequests.size(), 1u) << c.stampRaw;
            // One frame earlier than the stamp: 50499 asks for 49999. A state that starts at or
            // before that has its next frame no later than the stamp, so the input is on time
            // again.
            EXPECT_EQ(lockstep.m_RollBackRequests[0], c.stampRaw - 500);
            EXPECT_EQ(lockstep.m_Frame, 90);
            EXPECT_EQ(manager.m_InputListForDebug.at(0).m_FrameWhenAdd, 90);  // the restored frame
        } else {
            EXPECT_TRUE(lockstep.m_RollBackRequests.empty()) << c.stampRaw;
            EXPECT_EQ(manager.m_InputListForDebug.at(0).m_FrameWhenAdd, 100);
        }
    }
}

TEST(QelInputManager, OnlyTheEarliestWaitingInputDecidesTheRollback) {
    QelInputManager manager;
    FakeLockstep lockstep;
    lockstep.m_Frame = 100;
    manager.AddWaiting(Card(1, 48000, 0));
    manager.AddWaiting(Card(2, 44000, 0));
    manager.AddWaiting(Card(3, 60000, 0));
    manager.UpdateWaiting(lockstep);
    // The earliest stamp, 44000, gives the one request. After the return to frame 60 (raw 30000)
    // the card at 48000 lies ahead as well, so it needs no request of its own.
    EXPECT_EQ(lockstep.m_RollBackRequests, std::vector<int64_t>{43500});
    EXPECT_EQ(lockstep.m_Frame, 60);
    EXPECT_EQ(manager.m_InputListForDebug.size(), 3u);
}

TEST(QelInputManager, LateInputWithoutRollbackIsFatal) {
    QelInputManager manager;
    FakeLockstep lockstep;
    lockstep.m_Frame = 100;
    lockstep.m_Enabled = false;
    // Made before the failing call, so the line logged on the way to the exception is caught.
    QelInputTestLog log;
    manager.AddWaiting(Card(1, 40000, 0));
    EXPECT_ANY_THROW(manager.UpdateWaiting(lockstep));
    // The failed condition is logged by its own text as well as thrown.
    EXPECT_EQ(log.m_Errors, std::vector<std::string>{"m_RollbackEnabled"});
}

TEST(QelInputManager, InputsOlderThanEverySnapshotAreLoggedAndDropped) {
    QelInputManager manager;
    FakeLockstep lockstep;
    lockstep.m_Frame = 400;
    // Snapshot 240 starts at raw 120000, so a request for 99500 cannot be met, while 149500
    // reaches snapshot 270 at 135000.
    lockstep.m_OldestSnapshot = 240;
    QelInputTestLog log;
    manager.AddWaiting(Card(1, 100000, 0));              // frame 200: too old
    manager.AddWaiting(Input<QelInput_BuyExp>(2, 100000));  // same time: dropped as well
    manager.AddWaiting(Card(3, 150000, 0));              // frame 300: reachable from snapshot 270
    manager.AddWaiting(Card(4, 300000, 0));              // on time
    manager.UpdateWaiting(lockstep);

    // The failure at 99500 drops both inputs of that time at once. Then the next earliest stamp is
    // tried, 150000 - 500.
    EXPECT_EQ(lockstep.m_RollBackRequests, (std::vector<int64_t>{99500, 149500}));
    EXPECT_EQ(lockstep.m_Frame, 270);
    // The failed rollback left the match at frame 400, so the dropped inputs are logged with that
    // time and not with the time of frame 270.
    const std::string now = FrameTime(400).ToString();
    const std::string stamp = Raw(100000).ToString();
    // The two dropped inputs are logged in the reverse of the order in which they were added.
    EXPECT_EQ(log.m_Errors, (std::vector<std::string>{"rollback failed",
                                                      "QelInput_BuyExp  " + stamp + "  " + now,
                                                      "QelInput_PickUpCard  " + stamp + "  " + now}));
    ASSERT_EQ(manager.m_InputListForDebug.size(), 2u);
    EXPECT_EQ(manager.m_InputListForDebug[0].m_Input->m_BrainId, 3);
    EXPECT_EQ(manager.m_InputList.count(200), 0u);
    EXPECT_TRUE(manager.m_InputWaiting.empty());
}

// A negative stamp would make the earliest time negative and switch the late test off for the
// whole batch; such an input is dropped first.
TEST(QelInputManager, NegativeStampIsDroppedAndDoesNotHideALateInput) {
    QelInputManager manager;
    FakeLockstep lockstep;
    lockstep.m_Frame = 100;
    QelInputTestLog log;
    manager.AddWaiting(Card(1, -500, 0));
    manager.AddWaiting(Card(2, 40000, 0));
    manager.UpdateWaiting(lockstep);
    EXPECT_EQ(lockstep.m_RollBackRequests, std::vector<int64_t>{39500});
    ASSERT_EQ(log.m_Errors.size(), 1u);
    EXPECT_NE(log.m_Errors[0].find("QelInput_PickUpCard"), std::string::npos);
    ASSERT_EQ(manager.m_InputListForDebug.size(), 1u);
    EXPECT_EQ(manager.m_InputListForDebug[0].m_Input->m_BrainId, 2);
    // Raw -500 is one frame before zero, so -1 is the key it would have been filed under.
    EXPECT_EQ(manager.m_InputList.count(-1), 0u);
}

// What could not be written into the replay text is never accepted, so writing it cannot fail.
TEST(QelInputManager, InputsThatCannotBeEncodedAreRefused) {
    QelInputManager manager;
    QelInputTestLog log;
    // The player takes one byte in a record, so 255 is the highest id accepted. The time takes
    // four, which 1 << 40 exceeds. Each refusal returns false and logs one line, the null input
    // included.
    EXPECT_FALSE(manager.AddWaiting(Card(256, 1000, 0)));
    EXPECT_FALSE(manager.AddWaiting(Card(-1, 1000, 0)));
    EXPECT_FALSE(manager.AddWaiting(Card(1, 1LL << 40, 0)));
    EXPECT_FALSE(manager.AddWaiting(nullptr));
    EXPECT_TRUE(manager.AddWaiting(Card(255, 1000, 0)));
    EXPECT_EQ(manager.m_InputWaiting.size(), 1u);
    EXPECT_EQ(log.m_Errors.size(), 4u);
    EXPECT_NE(log.m_Errors[0].find("player brain id 256"), std::string::npos);

    // Its holder still has a handle on a filed input; a change that makes it unwritable leaves it
    // out of the replay text instead of failing the text.
    auto held = manager.m_InputWaiting[0];
    // Frame 0 is current, so raw 1000 is on time and goes to frame 2.
    FakeLockstep lockstep;
    manager.UpdateWaiting(lockstep);
    held->m_BrainId = 999;
    std::string text;
    EXPECT_NO_THROW(text = manager.GetReplayStr());
    // Key 2 stays, because the schedule still has that frame. The record under it and its entry in
    // the received list are both left out.
    EXPECT_EQ(text, "2\n====\n====\n====\n====\n====\n====\n");
}

TEST(QelInputManager, ReplayTextReadsBackRecordForRecord) {
    QelInputManager manager;
    FakeLockstep lockstep;
    lockstep.m_Frame = 2;
    auto start = Input<QelInput_StartGame>(0, 1600);
    start->m_Uids = {"alice", "Zo\xC3\xAB"};
    manager.AddWaiting(start);
    manager.AddWaiting(Card(1, 5000, 2));
    // Two batches are filed at frames 2 and 12, so the received entries carry different frames.
    // The schedule keys come from the stamps instead: 1600 gives 3, 5000 gives 10 and 7600 gives
    // 15.
    manager.UpdateWaiting(lockstep);
    lockstep.m_Frame = 12;
    auto items = Input<QelInput_ChooseItem>(2, 7600);
    items->itemIds = {101, -7};
    manager.AddWaiting(items);
    manager.UpdateWaiting(lockstep);

    const std::string text = manager.GetReplayStr();
    const QelReplayText replay = QelParseReplayText(text);
    ASSERT_EQ(replay.m_Frames.size(), 3u);
    EXPECT_EQ(replay.m_Frames[0].m_Key, 3);
    EXPECT_EQ(replay.m_Frames[1].m_Key, 10);
    EXPECT_EQ(replay.m_Frames[2].m_Key, 15);
    ASSERT_EQ(replay.m_Received.size(), 3u);
    EXPECT_EQ(replay.m_Received[0].m_FrameWhenAdd, 2);
    EXPECT_EQ(replay.m_Received[2].m_FrameWhenAdd, 12);
    const auto& chosen = dynamic_cast<const QelInput_ChooseItem&>(*replay.m_Received[2].m_Record.m_Input);
    // The -7 shows that the sign survives the trip through bytes; it is written as 249, 255.
    EXPECT_EQ(chosen.itemIds, (std::vector<int16_t>{101, -7}));
    const auto& started = dynamic_cast<const QelInput_StartGame&>(*replay.m_Frames[0].m_Inputs[0].m_Input);
    EXPECT_EQ(started.m_Uids, start->m_Uids);

    // The same text with CR LF line ends reads the same.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(QelParseReplayText(crlf).m_Received.size(), 3u);
}

TEST(QelInputReplayText, MalformedTextsNameTheLine) {
    const std::string seps = "====\n====\n====\n";
    const std::string ok = "43\n\t\t3,3,96,84,0,0,2,0,\n" + seps + "##40\t\t3,3,96,84,0,0,2,0,\n" + seps;
    // Reading the correct text first shows that a case below fails because of its own change and
    // not because of the shared parts.
    ASSERT_NO_THROW(QelParseReplayText(ok));
    struct Case {
        const char* what;
        std::string text;
        int line;
    };
    // Lines count from 1, and an early end is reported one past the last line, so three separators
    // alone give 4. The record used throughout has raw time 21600, which is why key 42 does not
    // suit it. Keys and records must strictly ascend: a repeated 5 is refused, and so is a second
    // record with sort key 771.
    const std::vector<Case> cases = {
        {"no final line feed", seps + "====\n====\n====", 6},
        {"missing separators", seps, 4},
        {"two separators only", seps + "====\n====\n", 6},
        {"text after the end", seps + seps + "x\n", 7},
        {"record before a key", "\t\t4,3,96,84,0,0,\n" + seps + seps, 1},
        {"keys not ascending", "5\n5\n" + seps + seps, 2},
        {"key with a leading zero", "05\n" + seps + seps, 1},
        {"record under another frame", "42\n\t\t3,3,96,84,0,0,2,0,\n" + seps + seps, 2},
        {"records not ascending",
         "43\n\t\t4,3,96,84,0,0,\n\t\t3,3,96,84,0,0,2,0,\n" + seps + seps, 3},
        {"same player and type twice",
         "43\n\t\t3,3,96,84,0,0,2,0,\n\t\t3,3,96,84,0,0,1,0,\n" + seps + seps, 3},
        {"byte above 255", "43\n\t\t3,3,96,84,0,0,256,0,\n" + seps + seps, 2},
        {"no closing comma", "43\n\t\t3,3,96,84,0,0,2,0\n" + seps + seps, 2},
        {"empty piece", "43\n\t\t3,3,,96,84,0,0,2,0,\n" + seps + seps, 2},
        {"no bytes", "43\n\t\t\n" + seps + seps, 2},
        {"bytes after the record", "43\n\t\t3,3,96,84,0,0,2,0,9,\n" + seps + seps, 2},
        {"record cut short", seps + "##40\t\t3,3,96,84,0,0,2,\n" + seps, 4},
        {"unknown type", seps + "##40\t\t99,3,96,84,0,0,\n" + seps, 4},
        {"debug line without tabs", seps + "##40 3,3,96,84,0,0,2,0,\n" + seps, 4},
        {"debug line without ##", seps + "40\t\t3,3,96,84,0,0,2,0,\n" + seps, 4},
        {"debug frame not a number", seps + "##4x\t\t3,3,96,84,0,0,2,0,\n" + seps, 4},
        // The first bad line ends the read, however much follows (nothing further is looked at).
        {"bad first line of many", "x\n" + std::string(4u << 20, '\n'), 1},
        {"over the size cap", std::string(kQelReplayTextMaxBytes + 1, '\n'), 1},
    };
    for (const Case& c : cases) {
        try {
            QelParseReplayText(c.text);
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const QelReplayTextError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.what << ": " << e.what();
        }
    }
}

}  // namespace
