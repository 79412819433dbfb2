// Frames: the fixed brain order, slots and ids, additions and removals at the frame step,
// references between brains, and record copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/tests/QelBrainTestKit.h"

namespace {

using namespace brain_test;
using Log = std::vector<std::pair<eQelAIType, int64_t>>;

// Collects error lines for the lifetime of the object. The handler holds this, so the destructor
// must remove it before the vector goes away.
struct ErrorCapture {
    std::vector<std::string> lines;
    ErrorCapture() { QelDebug::LogErrorHandler([this](const std::string& s) { lines.push_back(s); }); }
    ~ErrorCapture() { QelDebug::LogErrorHandler(nullptr); }
};

// Members are built in declaration order and destroyed in reverse: frame is bound to the context
// above it, and installed outlives the context. SetUp resets the scripted flag and the update log
// because both are shared by the tests in the process and would otherwise carry over.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTestBrains();
        ScriptedIdle::s_Scripted = false;
        UpdateLog().clear();
    }
    TestBrainsInstalled installed;
    QelContext context;
    QelFrameData& frame = context.CurrentFrame();
};

TEST_F(FrameTest, UpdatesKindByKindSettledThenAddedInAscendingIds) {
    Spawn(context, eQelAIType::Level, 255);
    Spawn(context, eQelAIType::Player, 2);
    Spawn(context, eQelAIType::Unit, 30);
    Spawn(context, eQelAIType::Unit, 10);
    Spawn(context, eQelAIType::Ammo, 1);
    Spawn(context, eQelAIType::Skill, 1);
    // This step settles the first six brains; the three spawned after it stay on the add lists
    // during the update.
    frame.UpdateFrame(context);
    Spawn(context, eQelAIType::Unit, 20);
    Spawn(context, eQelAIType::Unit, 5);
    Spawn(context, eQelAIType::Player, 1);
    frame.UpdateAllBrain(context);
    // Within a kind the two groups are sorted separately and not merged: settled units 10 and 30
    // run first, then the added 5 and 20. For the same reason player 2 runs before player 1. The
    // order of kinds does not follow the order of spawning.
    const Log expected = {{eQelAIType::Unit, 10},  {eQelAIType::Unit, 30},   {eQelAIType::Unit, 5},
                          {eQelAIType::Unit, 20},  {eQelAIType::Skill, 1},   {eQelAIType::Ammo, 1},
                          {eQelAIType::Player, 2}, {eQelAIType::Player, 1},  {eQelAIType::Level, 255}};
    EXPECT_EQ(UpdateLog(), expected);
}

TEST_F(FrameTest, AddedBrainIsFoundAtOnceButSettlesAtTheNextStep) {
    EXPECT_EQ(frame.GetBrainIdSuggestion(eQelAIType::Skill), 1);
    QelBrainData* skill = Spawn(context, eQelAIType::Skill, 1);
    EXPECT_EQ(skill->m_ConstData->m_InputStruct.m_ArrayIndex, 0);
    // The suggestion already counts a brain that is still waiting to settle, so two additions in
    // one step do not get the same id.
    EXPECT_EQ(frame.GetBrainIdSuggestion(eQelAIType::Skill), 2);
    EXPECT_EQ(Spawn(context, eQelAIType::Skill, 2)->m_ConstData->m_InputStruct.m_ArrayIndex, 1);
    EXPECT_EQ(frame.GetBrainByBrainId(1, eQelAIType::Skill), skill);
    int visited = 0;
    frame.IterateAllBrain_AIType(eQelAIType::Skill, [&](QelBrainData&) {
        ++visited;
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    // Iteration by kind walks settled brains, and both skills are still on the add list, whereas
    // the lookup by id above already finds them.
    EXPECT_EQ(visited, 0);
    frame.UpdateFrame(context);
    EXPECT_EQ(frame.GetIndexList(eQelAIType::Skill)->size(), 2u);

    // Removal takes effect at the next frame step; until then the brain is found and updated.
    frame.DelBrain(skill);
    EXPECT_EQ(frame.GetBrainByBrainId(1, eQelAIType::Skill), skill);
    frame.UpdateAllBrain(context);
    // Nothing was updated before this point, so the two entries are one run of each skill,
    // including the one marked for removal.
    EXPECT_EQ(UpdateLog().size(), 2u);
    frame.UpdateFrame(context);
    EXPECT_EQ(frame.GetBrainByBrainId(1, eQelAIType::Skill), nullptr);
    // Removal empties the slot and does not close the gap. The list keeps its size of 2, so the
    // slot index held by skill 2 and by references to it stays right.
    EXPECT_EQ(frame.GetBrainList(eQelAIType::Skill)->m_List[0], nullptr);
    EXPECT_EQ(frame.BrainListSize(eQelAIType::Skill), 2);
}

TEST_F(FrameTest, BrainRemovedInTheStepThatAddedItLeavesOtherSlotsAlone) {
    QelBrainData* settled = Spawn(context, eQelAIType::Unit, 7);
    frame.UpdateFrame(context);
    QelBrainData* fresh = Spawn(context, eQelAIType::Unit, 8);
    ASSERT_EQ(fresh->m_ConstData->m_InputStruct.m_ArrayIndex, 1);
    frame.DelBrain(fresh);
    // One step has to handle a brain that is on the add list and marked for removal at once. If it
    // settled without being removed, or left its entry behind, the index list or the add list
    // would still name slot 1, which is now empty.
    frame.UpdateFrame(context);
    EXPECT_EQ(frame.GetBrainByBrainId(7, eQelAIType::Unit), settled);
    EXPECT_EQ(frame.GetBrainByBrainId(8, eQelAIType::Unit), nullptr);
    EXPECT_EQ(frame.GetBrainList(eQelAIType::Unit)->m_List[1], nullptr);
    EXPECT_EQ(frame.GetIndexList(eQelAIType::Unit)->size(), 1u);
    EXPECT_TRUE(frame.GetAddList(eQelAIType::Unit)->empty());
}

TEST_F(FrameTest, FullKindFailsInsteadOfProbingForever) {
    // Ids 1 to 1024 take slots 0 to 1023 in order, so id n sits in slot n - 1.
    for (int64_t id = 1; id <= QelFrameData::kMaxSlots; ++id) Spawn(context, eQelAIType::Ammo, id);
    frame.UpdateFrame(context);
    ErrorCapture errors;
    try {
        // Id 5000 is not in use, so the lack of a free slot is what makes this fail.
        Spawn(context, eQelAIType::Ammo, 5000);
        ADD_FAILURE() << "a 1025th brain found a slot";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("all 1024 slots are taken"), std::string::npos);
    }
    // After holes appear, the next brain takes the first empty slot at or after counter mod 1024.
    frame.DelBrain(eQelAIType::Ammo, 3);    // slot 2
    frame.DelBrain(eQelAIType::Ammo, 100);  // slot 99
    frame.UpdateFrame(context);
    // Read before the spawn, because adding a brain can move the counter. Taking the actual value
    // also avoids assuming how far the failed attempt advanced it.
    const int32_t counter = frame.GetBrainList(eQelAIType::Ammo)->m_Index;
    QelBrainData* next = Spawn(context, eQelAIType::Ammo, 6000);
    const int32_t start = counter % QelFrameData::kMaxSlots;
    // Holes are at 2 and 99. A start of 0 finds slot 2, a start of 50 finds 99, and a start of 500
    // finds nothing up to 1023, wraps round and ends at 2.
    EXPECT_EQ(next->m_ConstData->m_InputStruct.m_ArrayIndex, start <= 2 ? 2 : (start <= 99 ? 99 : 2));
}

TEST_F(FrameTest, MoreThanSixtyFourAdditionsOfOneKindAreAllUpdatedInOrder) {
    // Spawning runs from 100 down to 1 with no frame step, so the whole batch is still on the add
    // list and the ascending log proves that it gets sorted.
    for (int64_t id = 100; id > 0; --id) Spawn(context, eQelAIType::Skill, id);
    frame.UpdateAllBrain(context);
    ASSERT_EQ(UpdateLog().size(), 100u);
    for (int64_t i = 0; i < 100; ++i) EXPECT_EQ(UpdateLog()[static_cast<std::size_t>(i)].second, i + 1);
}

TEST_F(FrameTest, ReferenceOutlivesItsBrain) {
    QelBrainData* unit = Spawn(context, eQelAIType::Unit, 41);
    frame.UpdateFrame(context);
    QelBrainInfo ref;
    ref.Set(unit);
    EXPECT_EQ(ref.Get(&context), unit);
    frame.DelBrain(unit);
    frame.UpdateFrame(context);
    ErrorCapture errors;
    EXPECT_EQ(ref.Get(&context), nullptr);
    // An emptied slot is an ordinary outcome for a reference and logs nothing, unlike a slot taken
    // over by another brain, checked below.
    EXPECT_TRUE(errors.lines.empty());

    // Once the slot holds a newcomer, the old reference still resolves to nothing (logged).
    for (int i = 0; i < QelFrameData::kMaxSlots; ++i) {
        // New brains take slots from a moving counter, so the freed slot may be refilled only
        // after the counter has come round. One unit is added per pass until that slot is
        // occupied, with kMaxSlots passes as the upper bound.
        if (frame.GetBrainList(eQelAIType::Unit)->m_List.size() <= static_cast<std::size_t>(ref.m_ArrayIndex) ||
            frame.GetBrainList(eQelAIType::Unit)->m_List[static_cast<std::size_t>(ref.m_ArrayIndex)]) {
            break;
        }
        Spawn(context, eQelAIType::Unit, 1000 + i);
        frame.UpdateFrame(context);
    }
    ASSERT_NE(frame.GetBrainList(eQelAIType::Unit)->m_List[static_cast<std::size_t>(ref.m_ArrayIndex)], nullptr);
    // The slot now holds a unit with an id of 1000 or more, while the reference remembers 41.
    // Comparing ids is what stops it from returning the wrong brain.
    EXPECT_EQ(ref.Get(&context), nullptr);
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_EQ(errors.lines.back(), "data.ConstData.SpawnStruct.m_BrainId != id Unit");

    // Empty references never look anything up; Set(null) keeps the kind.
    QelBrainInfo empty;
    empty.m_TypeAI = eQelAIType::Skill;
    empty.Set(static_cast<const QelBrainData*>(nullptr));
    EXPECT_EQ(empty.m_TypeAI, eQelAIType::Skill);
    EXPECT_EQ(empty.Get(&context), nullptr);
    empty.m_BrainId = -5;
    EXPECT_EQ(empty.Get(&context), nullptr);
    // The single line is the id mismatch; neither empty reference, not even the one with a
    // negative id, added another.
    EXPECT_EQ(errors.lines.size(), 1u);
}

TEST_F(FrameTest, CopyKeepsNullAndEmptyApartAndSharesOnlyConstData) {
    auto* a = static_cast<TestBrain*>(Spawn(context, eQelAIType::Unit, 1));
    a->m_DynamicStruct.m_Values = std::vector<int32_t>{1, 2, 3};
    // Passing false asks for a record without a reset, so CopyFrom has to supply the whole
    // content.
    std::unique_ptr<QelBrainData> copy = context.GenerateBrainData(eQelAIType::Unit, false);
    copy->CopyFrom(*a);
    auto& b = static_cast<TestBrain&>(*copy);
    EXPECT_EQ(b.m_ConstData, a->m_ConstData);
    b.m_DynamicStruct.m_Values->clear();
    EXPECT_EQ(a->m_DynamicStruct.m_Values->size(), 3u);

    // The target starts with old content so that each copy has something to replace. A null source
    // must make it null, a filled one must replace the values, and an empty one must leave a list
    // that exists but has no elements.
    std::optional<std::vector<int32_t>> dst = std::vector<int32_t>{9};
    TestBrain::CopyList(std::optional<std::vector<int32_t>>(), dst);
    EXPECT_FALSE(dst.has_value());
    TestBrain::CopyList(a->m_DynamicStruct.m_Values, dst);
    EXPECT_EQ(*dst, (std::vector<int32_t>{1, 2, 3}));
    TestBrain::CopyList(std::optional<std::vector<int32_t>>(std::vector<int32_t>{}), dst);
    ASSERT_TRUE(dst.has_value());
    EXPECT_TRUE(dst->empty());

    // A pooled record handed out with reset has no const data, state None and null collections.
    context.EnqueueBrainData(copy);
    // Handing the record back takes ownership and nulls the caller's pointer. The object itself
    // lives on in the pool, which is why b can still be compared by address below.
    EXPECT_EQ(copy, nullptr);
    std::unique_ptr<QelBrainData> again = context.GenerateBrainData(eQelAIType::Unit, true);
    EXPECT_EQ(again.get(), &b);
    EXPECT_EQ(again->m_ConstData, nullptr);
    EXPECT_EQ(again->m_StaticStruct, QelStaticStruct{});
    EXPECT_FALSE(static_cast<TestBrain&>(*again).m_DynamicStruct.m_Values.has_value());
    EXPECT_THROW(context.GenerateBrainData(eQelAIType::Count_Update, true), std::exception);
}

TEST_F(FrameTest, CopyToMakesAnEqualIndependentFrame) {
    ScriptedIdle::s_Scripted = true;
    Spawn(context, eQelAIType::Unit, 3);
    Spawn(context, eQelAIType::Player, 1);
    for (int i = 0; i < 12; ++i) {
        frame.UpdateFrame(context);
        frame.UpdateAllBrain(context);
    }
    QelFrameData copy;
    frame.CopyTo(copy);
    // The default dump includes const-data addresses, so equal dumps also show that both frames
    // share their const data.
    EXPECT_EQ(DumpFrame(copy), DumpFrame(frame));
    EXPECT_EQ(copy.Hash(), frame.Hash());
    EXPECT_EQ(copy.UpdateHashes(), frame.UpdateHashes());
    // Equal contents could also come from sharing the brains themselves; different addresses rule
    // that out.
    EXPECT_NE(copy.GetBrainByBrainId(3, eQelAIType::Unit), frame.GetBrainByBrainId(3, eQelAIType::Unit));
    ScriptedIdle::s_Scripted = false;
}

// Snapshots overwrite the records of the frame they copy into: copying over an older copy, whose
// slots hold other brains, longer lists and records of brains since removed, must give the same
// frame as a copy into an empty one, and so must the rollback that copies the old one back. The
// same holds for frames with snapshot storage (records of their own, kept from copy to copy), also
// when an older frame with fewer slots is copied over a newer one.
TEST_F(FrameTest, CopyOverAnOlderCopyEqualsAFreshCopy) {
    for (const bool snapshotStorage : {false, true}) {
        SCOPED_TRACE(snapshotStorage ? "snapshot storage" : "plain frames");
        // These two hide the fixture's members, so the second pass does not start from brains left
        // by the first.
        QelContext context;
        QelFrameData& frame = context.CurrentFrame();
        ScriptedIdle::s_Scripted = true;
        for (int64_t id = 1; id <= 4; ++id) Spawn(context, eQelAIType::Unit, id);
        Spawn(context, eQelAIType::Player, 1);
        frame.UpdateFrame(context);
        for (QelBrainData* brain : frame.SettledBrains(eQelAIType::Unit)) {
            // Long lists go into both copies, so that the later copy has to shorten or null lists
            // that are already filled.
            static_cast<TestBrain&>(*brain).m_DynamicStruct.m_Values = std::vector<int32_t>(40, 7);
        }
        QelFrameData old;
        old.SetSnapshotStorage(snapshotStorage);
        frame.CopyTo(old);
        QelFrameData kept;
        kept.SetSnapshotStorage(snapshotStorage);
        frame.CopyTo(kept);

        // Units 2 and 4 leave holes between the survivors, while old and kept still have records
        // there.
        frame.DelBrain(eQelAIType::Unit, 2);
        frame.DelBrain(eQelAIType::Unit, 4);
        frame.UpdateFrame(context);
        Spawn(context, eQelAIType::Unit, 9);
        Spawn(context, eQelAIType::Ammo, 5);
        // Unit 3 goes from forty values to null, which catches a copy that overwrites elements but
        // forgets whether the list exists.
        static_cast<TestBrain&>(*frame.GetBrainByBrainId(3, eQelAIType::Unit)).m_DynamicStruct.m_Values.reset();
        for (int i = 0; i < 3; ++i) {
            frame.UpdateFrame(context);
            frame.UpdateAllBrain(context);
        }

        frame.CopyTo(kept);
        QelFrameData fresh;
        frame.CopyTo(fresh);
        EXPECT_EQ(DumpFrame(kept), DumpFrame(fresh));
        EXPECT_EQ(kept.Hash(), fresh.Hash());
        // Units 1, 3 and 9 remain, so the newcomer is at index 2.
        ASSERT_EQ(kept.SettledBrains(eQelAIType::Unit).size(), 3u);
        EXPECT_EQ(kept.SettledBrains(eQelAIType::Unit)[2]->BrainId(), 9);
        EXPECT_EQ(kept.SettledBrains(eQelAIType::Ammo).size(), 1u);

        // The older frame, with fewer slots, over the newer copy, and back into the match.
        const std::string before = DumpFrame(old);
        old.CopyTo(kept);
        EXPECT_EQ(DumpFrame(kept), before);
        EXPECT_EQ(kept.GetBrainList(eQelAIType::Unit)->m_List.size(), 4u);
        EXPECT_EQ(kept.GetBrainByBrainId(9, eQelAIType::Unit), nullptr);
        // This is the rollback direction. The copy writes into the existing frame object, so the
        // frame reference and the context stay usable.
        old.CopyTo(frame);
        EXPECT_EQ(DumpFrame(frame), before);
        EXPECT_EQ(frame.Hash(), old.Hash());
        EXPECT_EQ(frame.SettledBrains(eQelAIType::Unit).size(), 4u);
        // The ammo was spawned after old was taken, so restoring old has to make it disappear.
        EXPECT_EQ(frame.SettledBrains(eQelAIType::Ammo).size(), 0u);
        // And forward again: the snapshot's records of brains since gone are reused.
        fresh.CopyTo(kept);
        EXPECT_EQ(DumpFrame(kept), DumpFrame(fresh));
        ScriptedIdle::s_Scripted = false;
    }
}

}  // namespace
