// Input records: the wire form of every command, decoding back to back, and the refusal of
// records that cannot be written or read faithfully.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelInput.h"

namespace {

using Bytes = std::vector<uint8_t>;

QelFloat Raw(int64_t raw) { return QelFloat::FromScaledValue(raw); }

// Body fields are set through a callback on the concrete type, because the result is handed back
// as the base type, where those fields can no longer be reached.
template <typename T>
std::unique_ptr<QelInput> Make(int64_t brainId, int64_t timeRaw, std::function<void(T&)> body = {}) {
    auto input = std::make_unique<T>();
    input->m_BrainId = brainId;
    input->m_Time = Raw(timeRaw);
    // Commands without a body pass no callback, and calling an empty std::function would throw.
    if (body) body(*input);
    return input;
}

// Takes a new stream each time, so the result holds the bytes of this one record.
Bytes Encode(const QelInput& input) {
    QelByteWriteStream stream;
    input.WriteToStream(stream);
    return stream.Result();
}

// Holds a maker and not a record, because the braced list in WireCases copies its elements and a
// unique_ptr cannot be copied.
struct WireCase {
    const char* name;
    std::function<std::unique_ptr<QelInput>()> make;
    Bytes bytes;
};

// Player 3 at time 2.16 s (raw 21600) unless said otherwise.
std::vector<WireCase> WireCases() {
    // Each record is type, player, four bytes of time with the lowest first, then the body; 96,
    // 84, 0, 0 is 96 + 84 * 256 = 21600. The entries must stay in the order of their type numbers,
    // 0 to 14, because the back-to-back test compares each decoded type with a running count.
    return {
        {"StartGame",
         [] {
             return Make<QelInput_StartGame>(0, 1600, [](auto& i) {
                 // A two-byte count comes first, then each name behind its length in bytes. The
                 // last name has length 4 for three characters, since its final letter takes two
                 // bytes in UTF-8.
                 i.m_Uids = {"alice", "IsNullOrEmpty", "Zo\xC3\xAB"};
                 // Pvp is the closing byte 0; Pve would be 1.
                 i.m_GameMode = eGameMode::Pvp;
             });
         },
         {0, 0, 64, 6, 0, 0, 3, 0, 5, 97, 108, 105, 99, 101, 13, 73, 115, 78, 117, 108, 108, 79, 114,
          69, 109, 112, 116, 121, 4, 90, 111, 195, 171, 0}},
        {"MoveHero",
         [] {
             return Make<QelInput_MoveHero>(3, 21600, [](auto& i) {
                 i.m_newGridX = 2, i.m_newGridZ = 1, i.m_curGridX = 0, i.m_curGridZ = 3;
                 // A signed two-byte value, so -1 becomes 255, 255.
                 i.m_benchIdx = -1;
             });
         },
         {1, 3, 96, 84, 0, 0, 2, 0, 1, 0, 0, 0, 3, 0, 255, 255}},
        {"SpawnUnit",
         [] {
             return Make<QelInput_SpawnUnit>(3, 21600, [](auto& i) {
                 // The four numbers take two bytes each and the flag a single one.
                 i.m_Idx = 4, i.m_StackSlotIdx = 0, i.m_GridX = 5, i.m_GridZ = 3, i.m_FromBench = true;
             });
         },
         {2, 3, 96, 84, 0, 0, 4, 0, 0, 0, 5, 0, 3, 0, 1}},
        {"PickUpCard", [] { return Make<QelInput_PickUpCard>(3, 21600, [](auto& i) { i.m_CardIndex = 2; }); },
         {3, 3, 96, 84, 0, 0, 2, 0}},
        {"BuyExp", [] { return Make<QelInput_BuyExp>(3, 21600); }, {4, 3, 96, 84, 0, 0}},
        {"RefreshCards", [] { return Make<QelInput_RefreshCards>(3, 21600); }, {5, 3, 96, 84, 0, 0}},
        {"LockCards", [] { return Make<QelInput_LockCards>(3, 21600, [](auto& i) { i.mLockCards = true; }); },
         {6, 3, 96, 84, 0, 0, 1}},
        {"Cheat", [] { return Make<QelInput_Cheat>(3, 21600); }, {7, 3, 96, 84, 0, 0}},
        {"SellBenchCard", [] { return Make<QelInput_SellBenchCard>(3, 21600, [](auto& i) { i.mIdx = 5; }); },
         {8, 3, 96, 84, 0, 0, 5, 0}},
        {"SellBoardCard",
         [] {
             // The id takes eight bytes. The player stands above the low 24 bits, so the 3 turns
             // up as the fourth byte.
             return Make<QelInput_SellBoardCard>(3, 21600,
                                                 [](auto& i) { i.mUnitBrainId = (3LL << 24) + 1; });
         },
         {9, 3, 96, 84, 0, 0, 1, 0, 0, 3, 0, 0, 0, 0}},
        {"ChooseItem",
         [] { return Make<QelInput_ChooseItem>(3, 21600, [](auto& i) { i.itemIds = {101, 302}; }); },
         {10, 3, 96, 84, 0, 0, 2, 0, 101, 0, 46, 1}},
        {"EquipUnitItem",
         [] {
             return Make<QelInput_EquipUnitItem>(3, 21600, [](auto& i) {
                 // The default is written out too, as 255, 255 ahead of the unit id.
                 i.unitBrainId = (3LL << 24) + 2;  // homeIdx keeps its default -1
                 i.itemId = 207;
             });
         },
         {11, 3, 96, 84, 0, 0, 255, 255, 2, 0, 0, 3, 0, 0, 0, 0, 207, 0}},
        {"SwitchBenchPosition",
         [] {
             return Make<QelInput_SwitchBenchPosition>(3, 21600,
                                                       [](auto& i) { i.m_BenchIdx1 = 0, i.m_BenchIdx2 = 5; });
         },
         {12, 3, 96, 84, 0, 0, 0, 0, 5, 0}},
        {"GachaSpawnUnit",
         [] {
             return Make<QelInput_GachaSpawnUnit>(1, 51600, [](auto& i) {
                 // The count here is a single byte, unlike the two-byte count of ChooseItem. The
                 // ids and the winner behind it take two bytes each.
                 i.m_IdList = {12, 34, 56};
                 i.m_Winner = 34;
             });
         },
         {13, 1, 144, 201, 0, 0, 3, 12, 0, 34, 0, 56, 0, 34, 0}},
        {"GachaStartBattle", [] { return Make<QelInput_GachaStartBattle>(0, 51600); },
         {14, 0, 144, 201, 0, 0}},
    };
}

TEST(QelInput, EveryCommandHasItsWireFormAndReadsBack) {
    for (const WireCase& c : WireCases()) {
        const auto input = c.make();
        ASSERT_EQ(Encode(*input), c.bytes) << c.name;

        QelByteReadStream stream(c.bytes);
        const auto decoded = QelInputFactory::CreateInput(stream);
        // A reader that stopped short or went too far would shift all the records behind this one
        // in a longer stream.
        EXPECT_EQ(stream.Position(), c.bytes.size()) << c.name << ": reads exactly one record";
        EXPECT_EQ(decoded->GetQelInputType(), input->GetQelInputType()) << c.name;
        EXPECT_EQ(std::string(QelInputTypeName(decoded->GetQelInputType())), std::string("QelInput_") + c.name);
        EXPECT_EQ(decoded->m_BrainId, input->m_BrainId) << c.name;
        EXPECT_EQ(decoded->m_Time, input->m_Time) << c.name;
        // Encoding the decoded record again compares the body fields of each type without a
        // separate comparison for each.
        EXPECT_EQ(Encode(*decoded), c.bytes) << c.name << ": same body";
    }
}

TEST(QelInput, MoveHeroPutsTheNewCellFirst) {
    // The four coordinates are all different, so a swap of any two shows up below.
    QelByteReadStream stream(Bytes{1, 3, 96, 84, 0, 0, 2, 0, 1, 0, 0, 0, 3, 0, 255, 255});
    const auto decoded = QelInputFactory::CreateInput(stream);
    const auto& move = dynamic_cast<const QelInput_MoveHero&>(*decoded);
    EXPECT_EQ(move.m_newGridX, 2);
    EXPECT_EQ(move.m_newGridZ, 1);
    EXPECT_EQ(move.m_curGridX, 0);
    EXPECT_EQ(move.m_curGridZ, 3);
    EXPECT_EQ(move.m_benchIdx, -1);
}

TEST(QelInput, RecordsDecodeBackToBackUntilAtMostOneByteIsLeft) {
    Bytes all;
    for (const WireCase& c : WireCases()) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    // 7 is also a valid type number, so this byte would start a record if the stream did not
    // report its end with one byte left.
    all.push_back(7);  // a stray last byte is never taken for a record
    QelByteReadStream stream(all);
    int count = 0;
    while (!stream.ReachedEnd()) {
        const auto input = QelInputFactory::CreateInput(stream);
        EXPECT_EQ(static_cast<int>(input->GetQelInputType()), count);
        ++count;
    }
    // Raising the type count without adding a wire case makes this fail.
    EXPECT_EQ(count, kQelInputTypeCount);
}

TEST(QelInput, EveryRecordCutShortIsADecodeError) {
    for (const WireCase& c : WireCases()) {
        // Length 0 covers the empty stream, and the loop stops one byte short of the full record.
        for (std::size_t length = 0; length < c.bytes.size(); ++length) {
            QelByteReadStream stream(std::span<const uint8_t>(c.bytes.data(), length));
            EXPECT_THROW(QelInputFactory::CreateInput(stream), QelDecodeError)
                << c.name << " cut to " << length << " bytes";
        }
    }
}

TEST(QelInput, MalformedBodiesGiveADecodeError) {
    // Type 15 is one past the last known type. Counts of names and items are signed: 0xFF, 0xFF is
    // -1, and 0xFF, 0x7F is 32767 with a single item behind it. The name length 0xFF, 0xFF, 0xFF,
    // 0xFF, 0x07 holds seven bits per byte and comes to 2147483647, while the over-long prefix
    // spreads its length over six bytes. The gacha count of 200 has two ids behind it.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"unknown type 15", {15, 3, 0, 0, 0, 0}},
        {"unknown type 255", {255, 3, 0, 0, 0, 0}},
        {"negative item count", {10, 3, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"item count beyond the record", {10, 3, 0, 0, 0, 0, 0xFF, 0x7F, 1, 0}},
        {"player id not UTF-8", {0, 0, 0, 0, 0, 0, 1, 0, 1, 0xFF, 0}},
        {"player id longer than the record", {0, 0, 0, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0}},
        {"player id prefix over-long", {0, 0, 0, 0, 0, 0, 1, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0}},
        {"gacha ids beyond the record", {13, 1, 0, 0, 0, 0, 200, 1, 0, 2, 0}},
    };
    for (const auto& [what, bytes] : cases) {
        QelByteReadStream stream(bytes);
        EXPECT_THROW(QelInputFactory::CreateInput(stream), QelDecodeError) << what;
    }
    QelByteReadStream unknown(Bytes{15, 3, 0, 0, 0, 0});
    try {
        QelInputFactory::CreateInput(unknown);
        FAIL();
    } catch (const QelDecodeError& e) {
        // The message has to carry the number of the unknown type.
        EXPECT_STREQ(e.what(), "CreateInput 15");
    }
}

TEST(QelInput, StartGameWithoutPositiveCountReadsNoIds) {
    // 0xFF, 0xFF is a count of -1, which here means no names, although ChooseItem treats a
    // negative count as an error. The 1 behind it is then read as the game mode.
    QelByteReadStream stream(Bytes{0, 0, 64, 6, 0, 0, 0xFF, 0xFF, 1});
    const auto decoded = QelInputFactory::CreateInput(stream);
    const auto& start = dynamic_cast<const QelInput_StartGame&>(*decoded);
    EXPECT_TRUE(start.m_Uids.empty());
    EXPECT_EQ(start.m_GameMode, eGameMode::Pve);
}

TEST(QelInput, RecordsThatCannotBeWrittenFaithfullyAreRefused) {
    // Filled by emplace_back inside a lambda, because a braced list would have to copy the
    // unique_ptrs.
    const std::vector<std::pair<const char*, std::unique_ptr<QelInput>>> refused = [] {
        std::vector<std::pair<const char*, std::unique_ptr<QelInput>>> v;
        v.emplace_back("brain id -1", Make<QelInput_BuyExp>(-1, 0));
        v.emplace_back("brain id 256", Make<QelInput_BuyExp>(256, 0));
        // Refused although it would fit into four signed bytes; 2147483646 is the highest raw time
        // accepted. At the lower end -2147483648 itself is still accepted.
        v.emplace_back("time raw 2147483647", Make<QelInput_BuyExp>(1, 2147483647));
        v.emplace_back("time raw below -2^31", Make<QelInput_BuyExp>(1, -2147483649LL));
        v.emplace_back("256 gacha ids", Make<QelInput_GachaSpawnUnit>(1, 0, [](auto& i) {
                           i.m_IdList.assign(256, 1);
                       }));
        // The count is a signed two-byte value, so 32767 is the highest it can express.
        v.emplace_back("32768 item ids", Make<QelInput_ChooseItem>(1, 0, [](auto& i) {
                           i.itemIds.assign(32768, 1);
                       }));
        // These bytes spell a one-byte character in two bytes, which UTF-8 forbids.
        v.emplace_back("player id not UTF-8", Make<QelInput_StartGame>(0, 0, [](auto& i) {
                           i.m_Uids = {"\xC0\xAF"};
                       }));
        return v;
    }();
    for (const auto& [what, input] : refused) {
        // The two ways of asking must agree: a record with a problem text also makes the writer
        // throw, and an empty text means that it can be written.
        EXPECT_FALSE(input->EncodingProblem().empty()) << what;
        QelByteWriteStream stream;
        EXPECT_ANY_THROW(input->WriteToStream(stream)) << what;
    }

    EXPECT_EQ(Make<QelInput_BuyExp>(255, 2147483646)->EncodingProblem(), "");
    EXPECT_EQ(Make<QelInput_BuyExp>(0, -2147483648LL)->EncodingProblem(), "");
    const auto full = Make<QelInput_GachaSpawnUnit>(1, 0, [](auto& i) { i.m_IdList.assign(255, 7); });
    EXPECT_EQ(full->EncodingProblem(), "");
    // Six bytes of header, one for the count and two for the winner make 9. The ids add 510.
    EXPECT_EQ(Encode(*full).size(), 9u + 2 * 255);
}

TEST(QelInput, SortKeyIsPlayerThenType) {
    // 5 * 256 + 3. Types stay below 256, so player 4's 1027 sorts ahead of anything from player 5.
    EXPECT_EQ(Make<QelInput_PickUpCard>(5, 0)->GetSortOrder(), 1283);
    EXPECT_EQ(Make<QelInput_BuyExp>(5, 0)->GetSortOrder(), 1284);
    EXPECT_EQ(Make<QelInput_PickUpCard>(4, 0)->GetSortOrder(), 1027);
}

TEST(QelInput, TimeIsTheRawValueInFourBytes) {
    const Bytes bytes = Encode(*Make<QelInput_BuyExp>(0, 1600));
    // Skips the type and player bytes. 64 + 6 * 256 = 1600, the raw value without any conversion.
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.end()), (Bytes{64, 6, 0, 0}));
}

}  // namespace
